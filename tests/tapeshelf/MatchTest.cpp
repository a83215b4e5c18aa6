// The rule by which a file of this machine and a tape's file are the same: names in both cases
// and alphabets and as 8.3 aliases, sizes at the 32-bit edge, dates at the two-second edges and
// across a change of daylight-saving time.
#include <gtest/gtest.h>

#include "tapeshelf/engine/Match.h"
#include "tests/support/AvtBuilder.h"

namespace {

using tapeshelf::CatalogueFormat;
using tapeshelf::CivilSeconds;
using tapeshelf::CompareDates;
using tapeshelf::CompareNames;
using tapeshelf::DateMatch;
using tapeshelf::FoldedLocalName;
using tapeshelf::NameMatch;

// A DOS date and time as a tape entry holds them.
constexpr auto Dos = fixture::DosTime;

// Folds a tape name the way a tape of that format stores it.
std::string TapeFolded(CatalogueFormat format, const std::string& stored) {
  tapeshelf::Tape tape;
  tape.CodePage = format == CatalogueFormat::Tdr ? &tapeshelf::Oem866() : &tapeshelf::Ansi1251();
  return tapeshelf::FoldedTapeName(tape, stored);
}

TEST(MatchRule, Names) {
  const auto tdr = CatalogueFormat::Tdr, avt = CatalogueFormat::Avt;
  const struct {
    const char* Local;     // bytes of the local name
    const char* Stored;    // bytes as the tape stores them
    CatalogueFormat Format;
    NameMatch Expected;
  } cases[] = {
      {"readme.txt", "README.TXT", tdr, NameMatch::Same},
      {"Письмо.doc", "\x8F\x88\x91\x9C\x8C\x8E.DOC", tdr, NameMatch::Same},          // ПИСЬМО.DOC in 866
      {"\xAF\xA8\xE1\xEC\xAC\xAE.doc", "\x8F\x88\x91\x9C\x8C\x8E.DOC", tdr, NameMatch::Same},  // a local 866 name
      {"Ёлка.txt", "\x85\x8B\x8A\x80.TXT", tdr, NameMatch::Same},                   // Ё = Е: ЕЛКА.TXT
      {"ёлка", "\xC5\xEB\xEA\xE0", avt, NameMatch::Same},                         // Елка in 1251
      {"Long report.txt", "LONGRE~1.TXT", tdr, NameMatch::Alias},
      {"Long report.text", "LONGRE~2.TEX", tdr, NameMatch::Alias},
      {"a+b list.txt", "A_BLIS~1.TXT", tdr, NameMatch::Alias},
      {"Long report.txt", "LONGRE~1.DOC", tdr, NameMatch::None},   // another extension
      {"Short report.txt", "LONGRE~1.TXT", tdr, NameMatch::None},  // another basis
      {"Long report.txt", "LONGRE~1.TXT", avt, NameMatch::None},   // AVT tapes hold long names
      {"abc.txt", "ABC~1.TXT", tdr, NameMatch::None},              // 8.3 already: no alias
      {"Long report.txt", "LONGREPO.TXT", tdr, NameMatch::None},   // no "~" and digits
      {"日本.txt", "\x98.TXT", avt, NameMatch::None},              // no 1251 form
      {"\xEF\xBF\xBD.txt", "\x98.TXT", avt, NameMatch::None},      // U+FFFD against 1251's unassigned byte
      {"readme.txt", "README.TX", tdr, NameMatch::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareNames(FoldedLocalName(c.Local), TapeFolded(c.Format, c.Stored), c.Format), c.Expected)
        << c.Local << " / " << c.Stored;
}

TEST(MatchRule, SizesHoldThirtyTwoBits) {
  EXPECT_TRUE(tapeshelf::SizesMatch(0xFFFFFFFFu, 0xFFFFFFFFu));
  EXPECT_FALSE(tapeshelf::SizesMatch(std::uint64_t{1} << 32, std::uint64_t{1} << 32));
  EXPECT_FALSE(tapeshelf::SizesMatch(10, 11));
}

TEST(MatchRule, DatesToTheTwoSecondStep) {
  const std::int64_t at = CivilSeconds(2001, 5, 17, 12, 30, 0);
  const std::uint32_t tape = Dos(2001, 5, 17, 12, 30, 0);
  const struct {
    std::int64_t Local;
    bool Dst;
    DateMatch Expected;
  } cases[] = {
      {at, false, DateMatch::Equal},
      {at + 1, false, DateMatch::Equal},       // the same step
      {at - 1, false, DateMatch::Equal},       // the step before: DOS rounded up
      {at - 2, false, DateMatch::Equal},
      {at - 3, false, DateMatch::Differs},
      {at + 2, false, DateMatch::Differs},
      {at - 3600, false, DateMatch::Differs},
      {at - 3600, true, DateMatch::Equal},
      {at + 3601, true, DateMatch::Equal},
      {at + 3602, true, DateMatch::Differs},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareDates(c.Local, tape, c.Dst), c.Expected) << c.Local - at << (c.Dst ? " dst" : "");
  EXPECT_EQ(CompareDates(at, Dos(2001, 13, 1, 0, 0, 0), false), DateMatch::Undated);
  // A minute's and a day's edge: the step before lies in the minute or day before.
  EXPECT_EQ(CompareDates(CivilSeconds(2000, 12, 31, 23, 59, 59), Dos(2001, 1, 1, 0, 0, 0), false), DateMatch::Equal);
}

TEST(MatchRule, WallClockOfAZoneAroundItsChange) {
  // Central Europe, summer time from 2001-03-25 02:00 (01:00 UTC) to 2001-10-28 03:00.
  const tapeshelf::ZoneClock clock(std::string("CET-1CEST,M3.5.0,M10.5.0/3"));
  const std::int64_t beforeChange = CivilSeconds(2001, 3, 25, 0, 59, 59);  // as UTC
  EXPECT_EQ(clock.WallSeconds(beforeChange), CivilSeconds(2001, 3, 25, 1, 59, 59));
  EXPECT_EQ(clock.WallSeconds(beforeChange + 1), CivilSeconds(2001, 3, 25, 3, 0, 0));
  EXPECT_EQ(CompareDates(clock.WallSeconds(beforeChange + 1), Dos(2001, 3, 25, 2, 0, 0), false), DateMatch::Differs);
  EXPECT_EQ(CompareDates(clock.WallSeconds(beforeChange + 1), Dos(2001, 3, 25, 2, 0, 0), true), DateMatch::Equal);
  EXPECT_THROW(tapeshelf::ZoneClock(std::string("Nowhere/Atlantis")), std::invalid_argument);
}

}  // namespace
