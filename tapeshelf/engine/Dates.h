// Dates of entries (DOS packed date and time: the date in the upper 16 bits, the year counted
// from 1980, seconds in steps of two) and of the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tapeshelf {

struct Moment {
  int Year, Month, Day, Hour, Minute, Second;
};

// The moment a DOS date and time stand for; nothing when they are no calendar date and time
// (month 0 or 13, 30 February, hour 24, and the like).
std::optional<Moment> DosMoment(std::uint32_t dosTime);
// "YYYY-MM-DDTHH:MM:SS"
std::string IsoText(const Moment& m);
// The same appended to `out`.
void AppendIsoText(std::string& out, const Moment& m);
// A number that orders moments as time does.
std::int64_t MomentKey(const Moment& m);
// "YYYY-MM-DD" (the day's start) or "YYYY-MM-DDTHH:MM:SS", a calendar date and time;
// nothing for anything else.
std::optional<Moment> ParseMoment(std::string_view text);

// A size in bytes: digits with an optional suffix K, M or G (also lower-case), each 1024 times
// the one before; nothing for anything else or a size beyond 64 bits.
std::optional<std::uint64_t> ParseSize(std::string_view text);

}  // namespace tapeshelf
