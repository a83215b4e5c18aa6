// Dates of entries and of the command line, and sizes of the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/DosTime.h"

namespace tapeshelf {

// The dates of entries and of the command line are the text kit's DOS date-time (text/DosTime.h).
using Moment = text::DosDateTime;
using text::AppendIsoText;
using text::IsoText;

// The moment a DOS date and time stand for; nothing when they are no calendar date and time.
inline std::optional<Moment> DosMoment(std::uint32_t dosTime) { return text::CalendarDosTime(dosTime); }
// A number that orders moments as time does.
inline std::int64_t MomentKey(const Moment& m) { return text::OrderKey(m); }
// "YYYY-MM-DD" (the day's start) or "YYYY-MM-DDTHH:MM:SS", a calendar date and time;
// nothing for anything else.
std::optional<Moment> ParseMoment(std::string_view text);

// A size in bytes: digits with an optional suffix K, M or G (also lower-case), each 1024 times
// the one before; nothing for anything else or a size beyond 64 bits.
std::optional<std::uint64_t> ParseSize(std::string_view text);

}  // namespace tapeshelf
