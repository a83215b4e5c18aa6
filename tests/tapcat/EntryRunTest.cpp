// The entry lines of the list: name and size columns under each setting, the new mark by
// the clock, the order of entries, sizes beyond 32 bits and damaged catalogues.
#include "tests/tapcat/TapcatRun.h"

namespace tapcat_test {
namespace {

using fixture::Dir;
using fixture::DosTime;
using fixture::File;
using pictures::Oem;
using pictures::Win;

// Day and month differ, so the expected "02-01-99" proves that the list prints the day first.
const std::uint32_t kOld = DosTime(1999, 1, 2);

// One catalogue is listed under four configurations, and lines are compared whole, so a shift of a
// single column fails. Unless PRESERVECASE is yes, files come out in lower case and folders in
// capitals; unless SHOWDOTS is no, sizes have commas.
TEST_F(TapcatRun, EntryLinesFollowTheNameAndSizeSettings) {
  fixture::AvtTape tape;
  const std::string longDescription = "A description longer than the thirty-five bytes of a box, kept whole";
  // Names sit on the limit: ABCDEFGHIJKL just fills MAXNAMELEN 12, while the 13 characters of
  // ABCDEFGHIJKLM are cut to 11 and the mark. Sub gets its size from the file in it.
  tape.Root = {Dir("DOCS", {File("ABCDEFGHIJKLM", 1234567, kOld), File(Win("Яблоко"), 5, kOld, longDescription),
                            Dir("Sub", {File("x", 4294967295u)}, kOld), File("ABCDEFGHIJKL", 0, kOld)})};
  PutAvt("TAPE7.Avt", tape);
  struct Case {
    const char* settings;
    std::vector<std::string> lines;
  };
  // After the name column come a space and a size field of 15 characters, or 13 without commas. A
  // folder's closing bracket takes the last place of the field, which stays blank for a file, so
  // the digits line up.
  const Case cases[] = {
      {"MAXNAMELEN 12",
       {"SUB          <4,294,967,295> 02-01-99  ", "abcdefghijkl              0  02-01-99  ",
        Oem("abcdefghijk►      1,234,567  02-01-99  "), Oem("яблоко                    5  02-01-99  ") + longDescription}},
      {"MAXNAMELEN 20\r\nSHOWDOTS no\r\nPRESERVECASE yes",
       {"Sub                   <4294967295> 02-01-99  ", "ABCDEFGHIJKL                    0  02-01-99  ",
        "ABCDEFGHIJKLM             1234567  02-01-99  ", Oem("Яблоко                          5  02-01-99  ") + longDescription}},
      // 0: names are never cut; the column is as wide as the area's longest name.
      {"MAXNAMELEN 0",
       {"SUB           <4,294,967,295> 02-01-99  ", "abcdefghijkl               0  02-01-99  ",
        "abcdefghijklm      1,234,567  02-01-99  ", Oem("яблоко                     5  02-01-99  ") + longDescription}},
      {"MAXNAMELEN 1",
       {Oem("► <4,294,967,295> 02-01-99  "), Oem("►              0  02-01-99  "),
        Oem("►      1,234,567  02-01-99  "), Oem("►              5  02-01-99  ") + longDescription}},
  };
  for (const Case& c : cases) {
    // The 1 in the third field brings the sub-folders into the list; with the second field empty
    // the area gives no description of its own.
    Put("TAPE7.Ini", std::string(c.settings) + "\r\nAREA DOCS;;1\r\n");
    ASSERT_EQ(Run({"TAPE7"}).ExitCode, 0) << c.settings;
    const auto areas = EntryLinesByArea(Read("TAPE7.Txt"));
    ASSERT_EQ(areas.size(), 1u) << c.settings;
    EXPECT_EQ(areas[0], c.lines) << c.settings;
  }
}

// The expected marks fit an age counted as months × 30 + days: from 31 October to 1 November it is
// (11 × 30 + 1) - (10 × 30 + 31) = 0. The mark goes to ages from 0 up to and including NEWDAYS. An
// entry dated after the clock, such as JAN01 on 1 December, gets none.
TEST_F(TapcatRun, NewMarkCountsThirtyDayMonths) {
  fixture::AvtTape tape;
  tape.Root = {Dir("DOCS", {File("OCT31", 1, DosTime(2026, 10, 31, 23, 59)), File("DEC01", 1, DosTime(2026, 12, 1)),
                            File("JAN01", 1, DosTime(2027, 1, 1))})};
  PutAvt("TAPE7.Avt", tape);
  struct Case {
    const char* clock;
    int newDays;
    const char* marks;  // of DEC01, JAN01, OCT31 in list order
  };
  const Case cases[] = {
      {"2026-11-01 00:00:01", 0, "- - *"},   // 31 October counts as 0 days old on 1 November
      {"2026-12-01 12:00:00", 29, "* - -"},  // and as 30 days on 1 December
      {"2026-12-01 12:00:00", 30, "* - *"},
      {"2027-06-01 12:00:00", 180, "* * -"},  // 180, 150 and 210 days
      {"2027-06-01 12:00:00", 179, "- * -"},
  };
  for (const Case& c : cases) {
    Put("TAPE7.Ini", "NEWDAYS " + std::to_string(c.newDays) + "\r\nAREA DOCS\r\n");
    ASSERT_EQ(Run({"TAPE7"}, c.clock).ExitCode, 0);
    const auto areas = EntryLinesByArea(Read("TAPE7.Txt"));
    ASSERT_EQ(areas.size(), 1u);
    ASSERT_EQ(areas[0].size(), 3u);
    std::string marks;
    for (const std::string& line : areas[0]) {
      if (!marks.empty()) marks += ' ';
      // The mark follows the date, at offset 12 (name) + 1 + 15 (size) + 1 + 8 (date) = 37, which
      // holds only for the default widths. Anything but a star or blanks there becomes '?', which
      // no case expects.
      marks += line.substr(37, 2) == "* " ? '*' : line.substr(37, 2) == "  " ? '-' : '?';
    }
    EXPECT_EQ(marks, c.marks) << c.clock << " NEWDAYS " << c.newDays;
  }
}

TEST_F(TapcatRun, FoldersFirstThenNamesWithTheLatestOfEqualNamesFirst) {
  fixture::AvtTape tape;
  // The listed entries share one date, and their sizes serve as tags: the names A, a and A hold 1,
  // 2 and 3 in catalogue order and must come out as 3, 2, 1. "Latest" thus means last in the
  // catalogue, not newest by date.
  tape.Root = {Dir("DOCS", {File("b", 5, kOld), File("A", 1, kOld), File("a", 2, kOld), File("ab", 4, kOld),
                            Dir("Z", {File("z", 1)}, kOld), Dir("y", {File("z", 1)}, kOld), File("A", 3, kOld)})};
  // PRESERVECASE keeps "A" and "a" apart in the output, although they sort as equal names.
  Put("TAPE7.Ini", "PRESERVECASE yes\r\nSHOWDOTS no\r\nMAXNAMELEN 4\r\nAREA DOCS;;1\r\n");
  const std::vector<std::string> expected = {
      "y              <1> 02-01-99  ", "Z              <1> 02-01-99  ", "A               3  02-01-99  ",
      "a               2  02-01-99  ", "A               1  02-01-99  ", "ab              4  02-01-99  ",
      "b               5  02-01-99  ",
  };
  // The same entries are stored with differently shaped links; the listed order must not depend on
  // them.
  for (const fixture::TreeShape shape :
       {fixture::TreeShape::Balanced, fixture::TreeShape::RightChain, fixture::TreeShape::LeftChain}) {
    PutAvt("TAPE7.Avt", tape, shape);
    ASSERT_EQ(Run({"TAPE7"}).ExitCode, 0);
    const auto areas = EntryLinesByArea(Read("TAPE7.Txt"));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], expected) << static_cast<int>(shape);
  }
}

TEST_F(TapcatRun, SizesBeyond32BitsAreNeverWrappedOrCut) {
  const std::uint32_t kMax = 4294967295u;
  const std::uint32_t kTime = DosTime(2000, 1, 1);
  fixture::AvtTape tape;
  // Folder A adds up to 3 × 4,294,967,295 = 12,884,901,885 bytes; a 32-bit sum would wrap to
  // 4,294,967,293.
  tape.Root = {Dir("BIG", {File("F", kMax, kTime), Dir("A", {File("1", kMax), File("2", kMax), File("3", kMax)}, kTime)})};
  PutAvt("TAPE7.Avt", tape);
  Put("TAPE7.Ini", "STATISTICS no\r\nAREA BIG;;1\r\nAREA BIG;;0\r\n");
  const fixture::RunResult run = Run({"TAPE7"});
  ASSERT_EQ(run.ExitCode, 0);
  // Kbytes are cut, not rounded, and the total is made from bytes: five files of the largest size
  // give 20,971,519, one more than the two rows added. The first row counts only the file directly
  // in BIG, though its size covers all four.
  EXPECT_NE(run.Output.find(pictures::Lines({
                Oem("01 │ BIG             │                               │ 00001 │ 001 │ 16,777,215"),
                Oem("02 │ BIG             │                               │ 00001 │ --- │  4,194,303"),
                Oem("───┼─────────────────┼───────────────────────────────┼───────┼─────┼───────────"),
                Oem("02 │                 │                               │ 00002 │ 001 │ 20,971,519"),
            })),
            std::string::npos)
      << run.Output;
  const std::string list = Read("TAPE7.Txt");
  const auto areas = EntryLinesByArea(list);
  ASSERT_EQ(areas.size(), 2u);
  // A folder text wider than its column is shown whole.
  EXPECT_EQ(areas[0], (std::vector<std::string>{"A            <12,884,901,885> 01-01-00  ",
                                                "f             4,294,967,295  01-01-00  "}));
  EXPECT_NE(list.find(Oem("▓▓║            16,777,215 Kbytes in    1 files and  1 dirs in this area  ║░▓▓░░")),
            std::string::npos);
  EXPECT_NE(list.find(Oem("▓▓║ Total : 2 areas, 2 files, 1 dirs             Size : 20,971,519 Kbytes ║▓▓░░")),
            std::string::npos);
}

TEST_F(TapcatRun, DamagedCataloguesEndNormally) {
  fixture::AvtTape tape;
  tape.Root = {Dir("DOCS", {File("A.TXT", 10, kOld), Dir("SUB", {File("B.TXT", 20, kOld)}, kOld)}),
               Dir("MORE", {File("C.TXT", 30, kOld)})};
  const fixture::AvtLayout layout = fixture::LayOutAvt(tape);
  const std::uint32_t a = layout.Entries.at("\\DOCS\\A.TXT");
  const std::uint32_t sub = layout.Entries.at("\\DOCS\\SUB");
  const std::uint32_t docs = layout.Entries.at("\\DOCS");
  struct Case {
    const char* what;
    std::uint32_t at, value;
    const char* firstRowEnd;
  };
  // As signed 32-bit numbers 0x7FFFFFF0 is positive and 0x90000000 negative, so a bad link is
  // tried both ways. The last three cases form loops, in which a walk that merely followed the
  // links would never end; for these only the exit code and the closing line are checked.
  const Case cases[] = {
      {"a link past the end", a + fixture::kEntryLeft, 0x7FFFFFF0u, "00003 │ 000 │          0"},
      {"a link beyond 2^31", a + fixture::kEntryRight, 0x90000000u, "00002 │ 000 │          0"},
      {"a link back to the folder's first entry", a + fixture::kEntryRight, a, nullptr},
      {"a sub-folder holding its own parent", sub + fixture::kEntrySizeOrChild, docs, nullptr},
      {"a sub-folder holding itself", sub + fixture::kEntrySizeOrChild, sub, nullptr},
  };
  for (const Case& c : cases) {
    // Each case starts from an undamaged copy, so it carries one changed field only.
    std::vector<std::uint8_t> bytes = layout.Bytes;
    fixture::PutU32(bytes, c.at, c.value);
    Put("TAPE7.Avt", Bytes(bytes));
    Put("TAPE7.Ini", "AREA DOCS;;1\r\nAREA MORE\r\n");
    const fixture::RunResult run = Run({"TAPE7"});
    EXPECT_EQ(run.ExitCode, 0) << c.what;
    const std::string end = "\r\nThis list created by TAPCAT v1.2\r\n";
    const std::string list = Read("TAPE7.Txt");
    // For a list shorter than the closing line the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(list.size(), end.size()) << c.what;
    EXPECT_EQ(list.substr(list.size() - end.size()), end) << c.what;
    if (c.firstRowEnd != nullptr) {
      EXPECT_NE(run.Output.find(Oem(c.firstRowEnd)), std::string::npos) << c.what << run.Output;
    }
  }
}

}  // namespace
}  // namespace tapcat_test
