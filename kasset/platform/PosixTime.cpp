// The native stand-in for the Windows time services: the clock and the conversion of a DOS
// date and time to a file time.
#include <ctime>

#include "kasset/platform/Platform.h"
#include "kasset/platform/PosixInternal.h"

namespace platform {

namespace posix {

constexpr std::uint64_t kUnixEpochInFileTime = 116444736000000000ull;  // 1970-01-01 in 100 ns

std::uint64_t FileTimeOf(const timespec& time) {
  return kUnixEpochInFileTime + static_cast<std::uint64_t>(time.tv_sec) * 10000000ull +
         static_cast<std::uint64_t>(time.tv_nsec) / 100u;
}

}  // namespace posix

std::uint64_t SystemTimeNow() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return posix::FileTimeOf(now);
}

std::optional<std::uint64_t> DosToFileTime(std::uint16_t dosDate, std::uint16_t dosTime) {
  const int year = 1980 + (dosDate >> 9);
  const int month = (dosDate >> 5) & 0x0F;
  const int day = dosDate & 0x1F;
  const int hour = dosTime >> 11;
  const int minute = (dosTime >> 5) & 0x3F;
  const int second = (dosTime & 0x1F) * 2;
  static const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12) return std::nullopt;
  const int monthDays = kDaysInMonth[month - 1] + ((month == 2 && leap) ? 1 : 0);
  if (day < 1 || day > monthDays || hour > 23 || minute > 59 || second > 59) return std::nullopt;

  // Days from 1601-01-01 to the date, by the proleptic Gregorian calendar.
  auto daysBeforeYear = [](std::int64_t y) {
    const std::int64_t years = y - 1601;
    return years * 365 + years / 4 - years / 100 + years / 400;
  };
  std::int64_t days = daysBeforeYear(year);
  for (int m = 1; m < month; ++m) days += kDaysInMonth[m - 1] + ((m == 2 && leap) ? 1 : 0);
  days += day - 1;
  const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return static_cast<std::uint64_t>(seconds) * 10000000ull;
}

}  // namespace platform
