#include "tapeshelf/engine/Dates.h"

#include <cstdio>

namespace tapeshelf {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsCalendarMoment(const Moment& m) {
  return m.Month >= 1 && m.Month <= 12 && m.Day >= 1 && m.Day <= DaysInMonth(m.Year, m.Month) &&
         m.Hour >= 0 && m.Hour <= 23 && m.Minute >= 0 && m.Minute <= 59 && m.Second >= 0 && m.Second <= 59;
}

// The digits of text[at..at+count) as a number, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<Moment> DosMoment(std::uint32_t dosTime) {
  const Moment m{int(1980 + (dosTime >> 25)), int(dosTime >> 21 & 0x0F), int(dosTime >> 16 & 0x1F),
                 int(dosTime >> 11 & 0x1F),   int(dosTime >> 5 & 0x3F),  int(dosTime & 0x1F) * 2};
  if (!IsCalendarMoment(m)) return std::nullopt;
  return m;
}

void AppendIsoText(std::string& out, const Moment& m) {
  // Written digit by digit: entries of millions of lines each have a date.
  const auto inRange = [](int value, int below) { return value >= 0 && value < below; };
  if (inRange(m.Year, 10000) && inRange(m.Month, 100) && inRange(m.Day, 100) && inRange(m.Hour, 100) &&
      inRange(m.Minute, 100) && inRange(m.Second, 100)) {
    const std::size_t start = out.size();
    out += "0000-00-00T00:00:00";
    const auto put = [&out, start](std::size_t at, int value, int digits) {
      for (std::size_t i = start + at + std::size_t(digits); i-- > start + at; value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
    };
    put(0, m.Year, 4);
    put(5, m.Month, 2);
    put(8, m.Day, 2);
    put(11, m.Hour, 2);
    put(14, m.Minute, 2);
    put(17, m.Second, 2);
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", m.Year, m.Month, m.Day, m.Hour, m.Minute,
                m.Second);
  out += text;
}

std::string IsoText(const Moment& m) {
  std::string text;
  AppendIsoText(text, m);
  return text;
}

std::int64_t MomentKey(const Moment& m) {
  return ((((std::int64_t{m.Year} * 13 + m.Month) * 32 + m.Day) * 24 + m.Hour) * 60 + m.Minute) * 60 + m.Second;
}

std::optional<Moment> ParseMoment(std::string_view text) {
  if (text.size() != 10 && text.size() != 19) return std::nullopt;
  if (text[4] != '-' || text[7] != '-') return std::nullopt;
  Moment m{Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2), 0, 0, 0};
  if (text.size() == 19) {
    if (text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
    m.Hour = Digits(text, 11, 2);
    m.Minute = Digits(text, 14, 2);
    m.Second = Digits(text, 17, 2);
  }
  if (m.Year < 0 || !IsCalendarMoment(m)) return std::nullopt;
  return m;
}

std::optional<std::uint64_t> ParseSize(std::string_view text) {
  std::uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K': case 'k': unit = std::uint64_t{1} << 10; break;
      case 'M': case 'm': unit = std::uint64_t{1} << 20; break;
      case 'G': case 'g': unit = std::uint64_t{1} << 30; break;
      default: break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = std::uint64_t(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value > UINT64_MAX / unit) return std::nullopt;
  return value * unit;
}

}  // namespace tapeshelf
