/*
 * Checks, orders and prints decoded DOS dates and times. Decoding accepts any bits, so
 * CalendarDosTime passes its result through the calendar test, while OrderKey and the ISO text
 * take the fields as they come.
 */
#include "text/DosTime.h"

#include <cstdio>

namespace text {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsCalendarDateTime(const DosDateTime& t) {
  // The month must be tested before the day, because DaysInMonth uses it as an array index.
  return t.Month >= 1 && t.Month <= 12 && t.Day >= 1 && t.Day <= DaysInMonth(t.Year, t.Month) && t.Hour >= 0 &&
         t.Hour <= 23 && t.Minute >= 0 && t.Minute <= 59 && t.Second >= 0 && t.Second <= 59;
}

std::optional<DosDateTime> CalendarDosTime(std::uint32_t packed) {
  const DosDateTime t = DecodeDosTime(packed);
  if (!IsCalendarDateTime(t)) return std::nullopt;
  return t;
}

std::int64_t DaysSince1601(int year, int month, int day) {
  const std::int64_t years = std::int64_t{year} - 1601;
  // 1601 begins a 400-year cycle, so plain divisions count the leap days of the years gone by. For
  // 1970-01-01: 369 * 365 + 92 - 3 + 0 = 134774.
  std::int64_t days = years * 365 + years / 4 - years / 100 + years / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

std::int64_t OrderKey(const DosDateTime& t) {
  // Each factor is larger than the highest calendar value of the field added after it, so a later
  // minute never outweighs an earlier hour. The product needs 64 bits.
  return ((((std::int64_t{t.Year} * 13 + t.Month) * 32 + t.Day) * 24 + t.Hour) * 60 + t.Minute) * 60 + t.Second;
}

void AppendIsoText(std::string& out, const DosDateTime& t) {
  // Written digit by digit: entries of millions of lines each have a date.
  const auto inRange = [](int value, int below) { return value >= 0 && value < below; };
  // This tests the number of digits, not the calendar: month 13 is still written here.
  if (inRange(t.Year, 10000) && inRange(t.Month, 100) && inRange(t.Day, 100) && inRange(t.Hour, 100) &&
      inRange(t.Minute, 100) && inRange(t.Second, 100)) {
    const std::size_t start = out.size();
    out += "0000-00-00T00:00:00";
    const auto put = [&out, start](std::size_t at, int value, int digits) {
      // Fills from the last digit back, so 7 in two digits becomes "07".
      for (std::size_t i = start + at + std::size_t(digits); i-- > start + at; value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
    };
    put(0, t.Year, 4);
    put(5, t.Month, 2);
    put(8, t.Day, 2);
    put(11, t.Hour, 2);
    put(14, t.Minute, 2);
    put(17, t.Second, 2);
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second);
  out += text;
}

std::string IsoText(const DosDateTime& t) {
  std::string text;
  AppendIsoText(text, t);
  return text;
}

}  // namespace text
