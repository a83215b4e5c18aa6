// The native stand-in for the Windows time services: the clock and the conversion of a DOS
// date and time to a file time.
#include <ctime>

#include "kasset/platform/Platform.h"
#include "kasset/platform/PosixInternal.h"
#include "text/DosTime.h"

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
  const text::DosDateTime t = text::DecodeDosTime(dosDate, dosTime);
  if (!text::IsCalendarDateTime(t)) return std::nullopt;
  const std::int64_t seconds =
      text::DaysSince1601(t.Year, t.Month, t.Day) * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
  return static_cast<std::uint64_t>(seconds) * 10000000ull;
}

}  // namespace platform
