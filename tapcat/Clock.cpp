/*
 * Supplies the current date and time and does the calendar arithmetic for weekdays, ages and
 * working times. A reading comes from the system's local time unless an environment variable holds
 * a list of values, which is split at commas, indexed by the number of earlier readings and
 * parsed. That count is the only state kept, so the order of ReadClock calls decides which value
 * each gets.
 */
#include "tapcat/Clock.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace tapcat {

namespace {

DateTime SystemClock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  DateTime t;
  // The C library counts years from 1900 and months from 0.
  t.Year = local.tm_year + 1900;
  t.Month = local.tm_mon + 1;
  t.Day = local.tm_mday;
  t.Hour = local.tm_hour;
  t.Minute = local.tm_min;
  t.Second = local.tm_sec;
  return t;
}

// Reads exactly `count` digits at pos; false when there are fewer.
bool ReadDigits(std::string_view text, std::size_t& pos, int count, int& value) {
  value = 0;
  for (int i = 0; i < count; ++i, ++pos) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
    value = value * 10 + (text[pos] - '0');
  }
  return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// Returns at least one element, even for an empty list, and keeps empty ones: "a,,b" gives three.
// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> SplitValues(std::string_view list) {
  std::vector<std::string_view> values;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    values.push_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                        : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return values;
}

}  // namespace

std::optional<DateTime> ParseClockValue(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  DateTime t;
  // The || chain reads strictly left to right, each call moving pos on; the first mismatch ends
  // the parse.
  if (!ReadDigits(text, pos, 4, t.Year) || !Expect(text, pos, '-') ||
      !ReadDigits(text, pos, 2, t.Month) || !Expect(text, pos, '-') ||
      !ReadDigits(text, pos, 2, t.Day) || !Expect(text, pos, ' ') ||
      !ReadDigits(text, pos, 2, t.Hour) || !Expect(text, pos, ':') ||
      !ReadDigits(text, pos, 2, t.Minute) || !Expect(text, pos, ':') ||
      !ReadDigits(text, pos, 2, t.Second))
    return std::nullopt;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos != text.size()) return std::nullopt;
  if (t.Month < 1 || t.Month > 12 || t.Day < 1 || t.Day > 31 || t.Hour > 23 || t.Minute > 59 ||
      t.Second > 59)
    return std::nullopt;
  return t;
}

DateTime ReadClock() {
  static std::size_t readings = 0;
  const std::size_t index = readings++;
  const char* setting = std::getenv(kClockVariable);
  if (setting == nullptr || *setting == '\0') return SystemClock();
  const std::vector<std::string_view> values = SplitValues(setting);
  // Once the list is used up, its last value repeats: with two values, the third and later
  // readings get the second.
  const std::string_view value = values[index < values.size() ? index : values.size() - 1];
  const std::optional<DateTime> parsed = ParseClockValue(value);
  // A value that does not parse falls back to the system clock for this reading alone, and still
  // uses up its place in the list.
  return parsed ? *parsed : SystemClock();
}

int WeekDay(int year, int month, int day) {
  // Days since 1970-01-01 (a Thursday) by the civil-from-days inverse.
  const int y = month <= 2 ? year - 1 : year;
  // Subtracting 399 makes the division round down for negative years: -1 gives era -1, not 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int monthIndex = (month + 9) % 12;  // March = 0
  // Starting the year in March puts the leap day last, so month starts need no leap test: April
  // (1) gives 155 / 5 = 31, May (2) gives 308 / 5 = 61.
  const int dayOfYear = (153 * monthIndex + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const long long days = static_cast<long long>(era) * 146097 + dayOfEra - 719468;
  // Sunday is 0. Day 0 gives 4, Thursday; the added 7 keeps earlier dates from going negative, so
  // day -1 gives 10 % 7 = 3.
  const long long weekday = (days % 7 + 7 + 4) % 7;
  return static_cast<int>(weekday);
}

// Counts months as 30 days and years as 365, borrowing as in written subtraction: 31 January to 1
// March of one year becomes day 31 of month 2, so 30 days.
int AgeInDays(int year, int month, int day, const DateTime& now) {
  int y = now.Year, m = now.Month, d = now.Day;
  if (d < day) {
    d += 30;
    m -= 1;
  }
  if (m < month) {
    m += 12;
    y -= 1;
  }
  if (y < year) y += 100;
  return (y - year) * 365 + (m - month) * 30 + (d - day);
}

// Borrows run from seconds up to hours, as each can push the next unit below its start. An end
// earlier in the day counts as the next day: 23:59:50 to 00:00:10 gives 20 seconds. Dates are not
// looked at.
Duration WorkTime(const DateTime& start, DateTime end) {
  if (end.Second < start.Second) {
    end.Second += 60;
    end.Minute -= 1;
  }
  if (end.Minute < start.Minute) {
    end.Minute += 60;
    end.Hour -= 1;
  }
  if (end.Hour < start.Hour) end.Hour += 24;
  return {end.Hour - start.Hour, end.Minute - start.Minute, end.Second - start.Second};
}

}  // namespace tapcat
