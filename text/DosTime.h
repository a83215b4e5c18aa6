// DOS packed date and time, as both catalogue formats store them: the date in the upper 16
// bits (year from 1980 in 7 bits, month in 4, day in 5), the time in the lower 16 (hour in 5,
// minute in 6, seconds in steps of two in 5). Decoding never fails; what is decoded need not
// be a calendar date (month 0 or 13, 30 February, hour 24), which the test tells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace text {

struct DosDateTime {
  int Year = 1980, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

constexpr DosDateTime DecodeDosTime(std::uint32_t packed) {
  return DosDateTime{int(1980 + (packed >> 25)), int((packed >> 21) & 0x0F), int((packed >> 16) & 0x1F),
                     int((packed >> 11) & 0x1F), int((packed >> 5) & 0x3F), int((packed & 0x1F) * 2)};
}
// The same from the two halves as a FAT directory entry keeps them.
constexpr DosDateTime DecodeDosTime(std::uint16_t date, std::uint16_t time) {
  return DecodeDosTime(std::uint32_t{date} << 16 | time);
}

// The Gregorian calendar's rules.
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // month 1 to 12
// A day of the calendar (month 1 to 12, day 1 to its last) at a time of day (hour 0 to 23,
// minute and second 0 to 59).
bool IsCalendarDateTime(const DosDateTime& t);
// The decoded date and time when they are a calendar date and time; nothing otherwise.
std::optional<DosDateTime> CalendarDosTime(std::uint32_t packed);
// Days from 1601-01-01 to the date, by the proleptic Gregorian calendar (the epoch of file times).
std::int64_t DaysSince1601(int year, int month, int day);
// A number that orders date-times as time does (not a count of seconds).
std::int64_t OrderKey(const DosDateTime& t);

// The printed forms: "YYYY-MM-DDTHH:MM:SS" (ISO 8601, as the shelf tool writes dates), appended
// to `out` or returned; the console listings' "DD.MM.YYYY" and "HH:MM" are text::DateStr and
// text::TimeStr (text/Numbers.h).
void AppendIsoText(std::string& out, const DosDateTime& t);
std::string IsoText(const DosDateTime& t);

}  // namespace text
