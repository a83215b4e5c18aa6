// When a file of this machine and an entry of a tape are the same file. Catalogues hold names,
// sizes and DOS dates, no checksums, so the rule is: equal names (without regard to case, or a
// TDR tape's 8.3 alias of a long name), equal sizes, and dates equal to DOS's two-second grain.
// verify, check and copies all decide by this one rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tapeshelf/engine/Tape.h"

namespace tapeshelf {

// What the rule compares; check --by and --ignore-dates leave parts out.
struct MatchRule {
  bool Names = true;
  bool Dates = true;
  bool DstHour = false;  // also a difference of exactly one hour (a copy across a DST change)
};

// The folded form of a name, by which names are compared: UTF-8 with Latin and Cyrillic
// letters in small letters and ё as е.
// A name of this machine: UTF-8 as it is, any other bytes taken as code page 866.
std::string FoldedLocalName(std::string_view bytes);
// A tape's stored name. A character the tape's code page cannot hold never appears in it; the
// byte 1251 leaves unassigned folds to a byte no local name holds.
std::string FoldedTapeName(const Tape& tape, std::string_view stored);

enum class NameMatch : std::uint8_t { None, Same, Alias };
// Same when the folded names are equal; on a TDR tape (8.3 names), Alias when the tape's name
// could be the 8.3 alias of the long local name: the first letters of the local basis, "~"
// and digits, and the first three letters of its extension.
NameMatch CompareNames(std::string_view foldedLocal, std::string_view foldedTape, CatalogueFormat format);

// Tapes hold 32-bit sizes: a local file of 4 GiB or more matches no tape file.
inline bool SizesMatch(std::uint64_t local, std::uint64_t tape) {
  return local < (std::uint64_t{1} << 32) && local == tape;
}

// Seconds of a wall-clock time counted from 1970-01-01T00:00:00 of the same clock.
std::int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second);
// "YYYY-MM-DDTHH:MM:SS" of such seconds.
std::string WallText(std::int64_t seconds);
// The wall-clock time a DOS date stands for, or nothing when it is no calendar date.
std::optional<std::int64_t> DosWallSeconds(std::uint32_t dosTime);

enum class DateMatch : std::uint8_t { Equal, Differs, Undated };
// The local file's modification time as the zone's wall clock (whole seconds) against the
// tape's DOS date: equal when the local time lies in the two-second step of the tape's date
// or in the step before it (DOS rounds up on some systems); with DstHour, also one hour off.
// A tape date that is no calendar date gives Undated.
DateMatch CompareDates(std::int64_t localWall, std::uint32_t dosTime, bool dstHour);

// The wall clock of a time zone: the local zone, or one named (a zone of the system's time
// zone database, or a POSIX TZ text such as "MSK-3").
class ZoneClock {
 public:
  // Throws std::invalid_argument for a zone that is neither.
  explicit ZoneClock(const std::optional<std::string>& zone);
  // The wall-clock seconds of a time in seconds since the epoch.
  std::int64_t WallSeconds(std::int64_t unixSeconds) const;
};

// A file of this machine as the rule sees it.
struct LocalFacts {
  std::string Folded;  // FoldedLocalName of its name
  std::uint64_t Size = 0;
  std::int64_t Wall = 0;  // ZoneClock::WallSeconds of its modification time
};

// How a tape file matched: by its name or its 8.3 alias, and with or without a date.
struct Match {
  bool ByAlias = false;
  bool Undated = false;
};

// The whole rule for a file: nothing when they are not the same file.
std::optional<Match> MatchFile(const MatchRule& rule, const LocalFacts& local, std::string_view foldedTape,
                               const Entry& entry, CatalogueFormat format);

}  // namespace tapeshelf
