/*
 * Decides whether a local file and a tape entry are the same, with MatchFile testing kind and size
 * first, then names, then dates, and stopping at the first that fails. Names come in already
 * folded, by FoldedLocalName or FoldedTapeName, so that one local file can be held against many
 * entries without folding again. Dates meet as wall-clock seconds counted from 1970: ZoneClock
 * makes them from the file's time, DosWallSeconds from the tape's packed value. ZoneClock sets the
 * zone of the whole process, so it has to be built before any time is converted, and the last one
 * built holds for all.
 */
#include "tapeshelf/engine/Match.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "tapeshelf/engine/Dates.h"
#include "tapeshelf/engine/Unicode.h"
#include "text/DosTime.h"

namespace tapeshelf {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// A byte no UTF-8 text holds: what a tape character without a character of its own folds to.
constexpr char kNoCharacter = '\xFF';

// Bytes that do not decode are copied one at a time as they are, so the loop moves on whatever the
// input.
void AppendFolded(std::string& out, std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> c = DecodeUtf8(utf8, at);
    if (!c) {
      out += utf8[at++];
      continue;
    }
    AppendUtf8(out, SearchFold(*c));
  }
}

std::u32string Characters(std::string_view utf8) {
  std::u32string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> c = DecodeUtf8(utf8, at);
    // The cast by way of unsigned char keeps a byte such as FF at 255; a signed char would widen
    // to a huge value.
    out += c ? *c : char32_t(static_cast<unsigned char>(utf8[at++]));
  }
  return out;
}

// A character of a long name as its 8.3 alias holds it: the characters 8.3 names cannot hold
// become "_".
char32_t AliasCharacter(char32_t c) {
  switch (c) {
    case U'+': case U',': case U';': case U'=': case U'[': case U']': return U'_';
    default: return c;
  }
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

std::string FoldedLocalName(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  if (IsUtf8(bytes)) {
    AppendFolded(out, bytes);
  } else {
    AppendFolded(out, ToUtf8(bytes, Oem866()));
  }
  return out;
}

std::string FoldedTapeName(const Tape& tape, std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (const char byte : stored) {
    const char32_t c = (*tape.CodePage)[static_cast<unsigned char>(byte)];
    // Folding U+FFFD itself would make such a byte equal to a local name that really holds that
    // character.
    if (c == kReplacement)
      out += kNoCharacter;
    else
      AppendUtf8(out, SearchFold(c));
  }
  return out;
}

// An alias is checked from the tape's side: "longna~1.txt" gives the prefix "longna" and the
// extension "txt". The local "long name.txt" is reduced to the basis "longname" and the extension
// "txt"; the basis begins with the prefix and the extensions are equal, so the result is Alias.
// The number after "~" is not compared, so "longna~2.txt" fits the same name too.
NameMatch CompareNames(std::string_view foldedLocal, std::string_view foldedTape, CatalogueFormat format) {
  if (foldedLocal == foldedTape) return NameMatch::Same;
  if (format != CatalogueFormat::Tdr) return NameMatch::None;
  // The tape's name as an alias: BASIS~DIGITS[.EXT].
  const std::u32string tape = Characters(foldedTape);
  const std::size_t tapeDot = tape.find(U'.');
  const std::u32string tapeBasis = tape.substr(0, tapeDot);
  const std::u32string tapeExtension = tapeDot == std::u32string::npos ? U"" : tape.substr(tapeDot + 1);
  const std::size_t tilde = tapeBasis.rfind(U'~');
  // The "~" needs at least one character before it and one after it, so "~1" and "abc~" are no
  // aliases.
  if (tilde == std::u32string::npos || tilde == 0 || tilde + 1 == tapeBasis.size()) return NameMatch::None;
  for (std::size_t i = tilde + 1; i < tapeBasis.size(); ++i)
    if (!IsDigit(tapeBasis[i])) return NameMatch::None;
  const std::u32string prefix = tapeBasis.substr(0, tilde);

  // The local name's basis before its last dot without spaces and dots, its extension after it
  // without spaces.
  const std::u32string local = Characters(foldedLocal);
  std::size_t localDot = local.rfind(U'.');
  // A dot in first place starts no extension: ".profile" has the basis "profile" and, because of
  // that dot, counts as long.
  if (localDot == 0) localDot = std::u32string::npos;
  std::u32string basis, extension;
  // Only a name that 8.3 cannot hold as it stands has an alias.
  bool isLong = std::min(localDot, local.size()) > 8 ||
                (localDot != std::u32string::npos && local.size() - localDot - 1 > 3);
  for (std::size_t i = 0; i < std::min(localDot, local.size()); ++i) {
    isLong = isLong || local[i] == U' ' || local[i] == U'.' || AliasCharacter(local[i]) != local[i];
    if (local[i] != U' ' && local[i] != U'.') basis += AliasCharacter(local[i]);
  }
  if (localDot != std::u32string::npos)
    for (std::size_t i = localDot + 1; i < local.size(); ++i) {
      isLong = isLong || local[i] == U' ' || AliasCharacter(local[i]) != local[i];
      // The extension is cut to three characters after spaces are dropped, so "html" is compared
      // as "htm".
      if (local[i] != U' ' && extension.size() < 3) extension += AliasCharacter(local[i]);
    }
  // "readme.txt" fits 8.3 as it stands, so "readme~1.txt" is not taken for it.
  if (!isLong) return NameMatch::None;
  if (basis.compare(0, prefix.size(), prefix) != 0 || basis.size() < prefix.size()) return NameMatch::None;
  return extension == tapeExtension ? NameMatch::Alias : NameMatch::None;
}

std::int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
  static const std::int64_t kDays1970 = text::DaysSince1601(1970, 1, 1);
  // The difference of two day counts moves the start to 1970: 1970-01-02 00:00:10 gives 1 * 86400
  // + 10 = 86410.
  const std::int64_t days = text::DaysSince1601(year, month, day) - kDays1970;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::string WallText(std::int64_t seconds) {
  // Rounds down for times before 1970 as well: -1 second is day -1, which leaves 86399 seconds in
  // the day, 23:59:59. Plain division would give day 0 and a negative time.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  const std::int64_t inDay = seconds - days * 86400;
  // From here days are counted in years that begin on 1 March, so a leap day is the last of its
  // year, and in eras of 400 years, which are 146097 days each. For 1970-01-01 days is 719468,
  // giving era 4, day of era 135080, year of era 369 and day of year 306.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  // Month 0 is March here, so 10 and 11 are January and February and belong to the next calendar
  // year. Day 306 gives shifted 10, hence January, and 369 + 1600 + 1 = 1970.
  const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return IsoText(Moment{year, month, day, int(inDay / 3600), int(inDay / 60 % 60), int(inDay % 60)});
}

std::optional<std::int64_t> DosWallSeconds(std::uint32_t dosTime) {
  const std::optional<text::DosDateTime> m = text::CalendarDosTime(dosTime);
  if (!m) return std::nullopt;
  return CivilSeconds(m->Year, m->Month, m->Day, m->Hour, m->Minute, m->Second);
}

DateMatch CompareDates(std::int64_t localWall, std::uint32_t dosTime, bool dstHour) {
  const std::optional<std::int64_t> tape = DosWallSeconds(dosTime);
  if (!tape) return DateMatch::Undated;
  // The start of the local time's two-second step; the tape's date is that step or the next.
  const std::int64_t step = localWall - (localWall % 2 + 2) % 2;
  const auto near = [&](std::int64_t offset) {
    const std::int64_t d = *tape - step - offset;
    return d == 0 || d == 2;
  };
  if (near(0)) return DateMatch::Equal;
  // The hour is tried both ways, and the two-second tolerance applies around it as well.
  if (dstHour && (near(3600) || near(-3600))) return DateMatch::Equal;
  return DateMatch::Differs;
}

// Without a zone the environment stays as it is. tzset is called in both cases, because
// localtime_r need not look at TZ by itself.
ZoneClock::ZoneClock(const std::optional<std::string>& zone) {
  if (zone) {
    bool known = !zone->empty() && zone->find("..") == std::string::npos;
    if (known) {
      // A zone of the database, or a POSIX TZ text (which holds the offset's digits).
      const char* folder = std::getenv("TZDIR");
      const std::string path = std::string(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") +
                               "/" + (zone->front() == ':' ? zone->substr(1) : *zone);
      struct stat info;
      // An absolute path does not count as a zone of the database, and a leading ":" was dropped
      // for the lookup only. "MSK-3" is no file there and passes by its digit on the next line.
      const bool inDatabase = zone->front() != '/' && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
      known = inDatabase || zone->find_first_of("0123456789") != std::string::npos;
    }
    if (!known) throw std::invalid_argument("unknown time zone '" + *zone + "'");
    ::setenv("TZ", zone->c_str(), 1);
  }
  ::tzset();
}

std::int64_t ZoneClock::WallSeconds(std::int64_t unixSeconds) const {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  // A time whose year does not fit the calendar fields keeps its seconds unshifted.
  if (::localtime_r(&t, &parts) == nullptr) return unixSeconds;
  return CivilSeconds(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                      parts.tm_sec);
}

std::optional<Match> MatchFile(const MatchRule& rule, const LocalFacts& local, std::string_view foldedTape,
                               const Entry& entry, CatalogueFormat format) {
  if (entry.Kind != EntryKind::File || !SizesMatch(local.Size, entry.Size)) return std::nullopt;
  Match match;
  if (rule.Names) {
    const NameMatch names = CompareNames(local.Folded, foldedTape, format);
    if (names == NameMatch::None) return std::nullopt;
    match.ByAlias = names == NameMatch::Alias;
  }
  if (rule.Dates) {
    const DateMatch dates = CompareDates(local.Wall, entry.DosTime, rule.DstHour);
    if (dates == DateMatch::Differs) return std::nullopt;
    // A tape date that is no calendar date does not refuse the match; it is only marked, for the
    // caller to judge.
    match.Undated = dates == DateMatch::Undated;
  }
  return match;
}

}  // namespace tapeshelf
