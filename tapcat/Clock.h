// The local date and time as the list generator sees it, and the date arithmetic of the
// list: weekdays, the age of an entry and the work time of a run.
#pragma once

#include <optional>
#include <string_view>

namespace tapcat {

struct DateTime {
  int Year = 0;  // full year, such as 1997
  int Month = 0; // 1-12
  int Day = 0;   // 1-31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

// Environment variable that replaces the system clock for tests: a comma-separated list of
// "YYYY-MM-DD HH:MM:SS" values, one per reading of the clock, the last one repeating.
inline constexpr const char* kClockVariable = "TAPCAT_CLOCK";

// The current local date and time. Every reading of the program goes through here; the
// n-th reading takes the n-th value of TAPCAT_CLOCK when that is set (a value that does
// not parse falls back to the system clock).
DateTime ReadClock();

// Parses one "YYYY-MM-DD HH:MM:SS" value (spaces around it allowed).
std::optional<DateTime> ParseClockValue(std::string_view text);

// 0 for Sunday to 6 for Saturday, in the proleptic Gregorian calendar.
int WeekDay(int year, int month, int day);

// Age in days of an entry dated (year, month, day) on the date of now, counting months as
// 30 days and years as 365; an entry dated after now gets about a century.
int AgeInDays(int year, int month, int day, const DateTime& now);

struct Duration {
  int Hours = 0;
  int Minutes = 0;
  int Seconds = 0;
};

// The clock difference end - start on hours, minutes and seconds only, so a run across
// midnight still shows its duration (whole days are lost).
Duration WorkTime(const DateTime& start, DateTime end);

}  // namespace tapcat
