// Whole runs of TAPCAT: the console output and the list file, byte for byte.
#include "tests/tapcat/TapcatRun.h"

namespace tapcat_test {
namespace {

using fixture::Dir;
using fixture::DosTime;
using fixture::File;
using pictures::Lines;
using pictures::Oem;
using pictures::Rep;
using pictures::Win;

// A small tape: a game folder with a sub-folder of levels, a music folder with Cyrillic names
// and a sub-folder that the area leaves out.
fixture::AvtTape Tape7() {
  fixture::AvtTape tape;
  tape.TapeName = "TAPE7";
  // The expected sizes come from these numbers: the two files directly in DOOM hold 11,869,745
  // bytes (11,591 K), with LEVELS 12,918,321 (12,615 K), and the two directly in MUSIC 4,501,234
  // (4,395 K). A change here alters the expected text of several tests.
  tape.Root = {
      Dir("GAMES",
          {Dir("DOOM",
               {File("DOOM.EXE", 709905, DosTime(1994, 12, 10, 12, 0)),
                File("DOOM.WAD", 11159840, DosTime(1995, 6, 1), "Shareware levels"),
                Dir("LEVELS", {File("E1M1.WAD", 524288), File("E1M2.WAD", 524288)},
                    DosTime(1997, 11, 1), "Extra levels")},
               DosTime(1997, 11, 1), "Doom"),
           Dir("QUAKE", {File("QUAKE.EXE", 100)})},
          0, "All games"),
      Dir("MUSIC",
          {File("readme.txt", 1234, DosTime(2026, 12, 15), "Read me first"),
           File(Win("Группа крови.mp3"), 4500000, DosTime(2026, 11, 16), Win("Кино, 1988")),
           Dir(Win("Архив"), {File("old.mp3", 1000000)})},
          0, Win("Музыка")),
  };
  return tape;
}

// The console lines of the configuration report for TAPE7 with the given values.
std::string Report(const std::string& comment, const std::string& areas) {
  // Only the comment and the number of areas vary; the other values are those of a configuration
  // that does not set them. The last empty string is the blank line in front of the table.
  return Lines({"", "Current configuration", "   Configuration file : TAPE7.Ini",
                "   Source file        : TAPE7.Avt", "   Output file        : TAPE7.Txt",
                "   Title  file        : TAPE7.Tit", "   Comment            : " + comment,
                "   Show dots          : TRUE", "   Include dirs       : FALSE",
                "   New files age      : 30 days", "   Preserve case      : FALSE",
                "   Statistics         : TRUE", "   Areas to proceed   : " + areas, ""});
}

const std::string kBanner = " Tapelister. Version 1.2  (printable lists of Arvid tape catalogues)\r\n";

// The caller pads the columns, to 10 characters for the Kbytes, 4 for the files and 2 for the
// folders; with other widths the right edge of the frame would move.
std::string AreaFoot(const std::string& kbytesColumn, const std::string& filesColumn,
                     const std::string& dirsColumn) {
  return Lines({
      Oem("▓▓║            " + kbytesColumn + " Kbytes in " + filesColumn + " files and " + dirsColumn +
          " dirs in this area  ║░▓▓░░"),
      Oem("▓▓╙") + Rep("─", 70) + Oem("╜░▓▓░░"),
      Oem("▓▓▓") + Rep("░", 72) + Oem("▓▓░░"),
      Rep("▓", 77) + Oem("░░"),
      " " + Rep("░", 78),
      "",  // the foot ends with an empty line; the entry lines follow it
  });
}

// The middle line is passed whole. The comment field has 11 characters, which with the stroke on
// either side fill the 13 of the number column, so "Games" is centred as "───Games───".
std::string AreaHead(const std::string& numberDescriptionPath, const std::string& commentField) {
  return Lines({
      Rep("▓", 77),
      Oem("▓▓╓") + Rep("─", 13) + Oem("╥ Desc ") + Rep("─", 30) + Oem("╥ Dir ") + Rep("─", 14) +
          Oem("╖▓▓▓░░"),
      Oem(numberDescriptionPath),
      Oem("▓▓╟─" + commentField + "─╨") + Rep("─", 36) + Oem("╨") + Rep("─", 19) + Oem("╢░▓▓░░"),
  });
}

// The caller passes the whole line, including the padding in front of "Size" that brings the right
// edge under the corner.
std::string TotalBox(const std::string& totalLine) {
  return Lines({
      Rep("▓", 77),
      Oem("▓▓╔") + Rep("═", 71) + Oem("╗▓▓░░"),
      Oem(totalLine),
      Oem("▓▓╚") + Rep("═", 71) + Oem("╝▓▓░░"),
      Rep("▓", 77) + Oem("░░"),
      " " + Rep("░", 78),
  });
}

// The runs match the column widths of the table rows, so the borders differ only in their joint:
// "┬" and "┴" close the table in the list file, while the console table has just the inner "┼"
// lines.
std::string Border(const char* joint) {
  const std::string j = Oem(joint);
  return Rep("─", 3) + j + Rep("─", 17) + j + Rep("─", 31) + j + Rep("─", 7) + j + Rep("─", 5) + j +
         Rep("─", 11);
}

const std::string kTableHead = Oem("## │       Dir       │          Description          │ Files │ Dir │  Size (K)");

TEST_F(TapcatRun, WritesTheSummaryTableAndTheListFile) {
  PutAvt("TAPE7.AVT", Tape7());  // found as TAPE7.Avt without regard to case
  // The areas cover three situations: a description and sub-folders asked for, neither given, and
  // a folder that the tape lacks. The report counts all three, found or not.
  PutIni("TAPE7.INI", {"; tape 7", "COMMENT Games", "AREA GAMES\\DOOM;Doom levels;1", "AREA MUSIC",
                       "AREA VIDEO;Films"});
  Put("TAPE7.TIT", "TAPE 7\r\n");
  Put("TAPE7.Txt", "an old list that must go");

  const fixture::RunResult run = Run({"TAPE7"});

  // The file count takes in only the two files directly in DOOM, while the size also covers the
  // contents of LEVELS.
  const std::string row1 = Oem("01 │ GAMES\\DOOM      │ Doom levels                   │ 00002 │ 001 │     12,615");
  // The AREA line gives no description, so the folder's own is shown. Sub-folders were not asked
  // for, hence "---" in place of a count and no trace of the 1,000,000 bytes of old.mp3.
  const std::string row2 = Oem("02 │ MUSIC           │ Музыка                        │ 00002 │ --- │      4,395");
  // The total is divided once, from bytes: 17,419,555 / 1024 gives 17,011, whereas the two rows
  // add up to 17,010.
  const std::string totals = Oem("02 │                 │                               │ 00004 │ 001 │     17,011");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output,
            kBanner + Report("Games", "3") +
                Lines({kTableHead, Border("┼"), row1, row2,
                       Oem("   │ VIDEO           │ <Not found>                   │       │     │"),
                       Border("┼"), totals, "", "Work time : 00:00:04"}));

  // VIDEO is reported on the console only and leaves nothing in the list. Both entries of MUSIC
  // are starred under the default of 30 days: readme.txt is 0 days old and the song (12 × 30 + 15)
  // - (11 × 30 + 16) = 29. The statistics reuse the row strings of the console, so the two tables
  // must agree.
  const std::string expectedList =
      Lines({"TAPE 7", "", "This list created at Tue, 15 Dec 2026, 07:16", ""}) +
      AreaHead("▓▓║  Area # 01  ║ Doom levels                        ║ GAMES\\DOOM        ║░▓▓░░",
               "───Games───") +
      AreaFoot("    12,615", "   2", " 1") +
      Lines({"LEVELS           <1,048,576> 01-11-97  Extra levels",
             "doom.exe            709,905  10-12-94  ",
             "doom.wad         11,159,840  01-06-95  Shareware levels", ""}) +
      AreaHead("▓▓║  Area # 02  ║ Музыка                             ║ MUSIC             ║░▓▓░░",
               "───Games───") +
      AreaFoot("     4,395", "   2", " 0") +
      Lines({"readme.txt            1,234  15-12-26* Read me first",
             Oem("группа кров►      4,500,000  16-11-26* Кино, 1988"), ""}) +
      TotalBox("▓▓║ Total : 2 areas, 4 files, 1 dirs                 Size : 17,011 Kbytes ║▓▓░░") +
      Lines({"", "", std::string(30, ' ') + "S T A T I S T I C S", "", Border("┬"), kTableHead,
             Border("┼"), row1, row2, Border("┼"), totals, Border("┴"), "",
             "This list created by TAPCAT v1.2"});
  EXPECT_EQ(Read("TAPE7.Txt"), expectedList);
}

TEST_F(TapcatRun, NoAreaFoundGivesAnEmptyTotal) {
  PutAvt("TAPE7.Avt", Tape7());
  // A missing folder, the path of a file and an empty name all count as not found, and none of
  // them makes the run fail.
  PutIni("TAPE7.Ini", {"STATISTICS no", "AREA VIDEO", "AREA GAMES\\DOOM\\DOOM.EXE", "AREA"});

  const fixture::RunResult run = Run({"TAPE7"});

  EXPECT_EQ(run.ExitCode, 0);
  const std::string totals = Oem("00 │                 │                               │ 00000 │ 000 │          0");
  // The path column holds 16 characters; a longer path is cut there without the mark that cut
  // entry names get.
  EXPECT_NE(run.Output.find(Lines({kTableHead, Border("┼"),
                                   Oem("   │ VIDEO           │ <Not found>                   │       │     │"),
                                   Oem("   │ GAMES\\DOOM\\DOOM.│ <Not found>                   │       │     │"),
                                   Oem("   │                 │ <Not found>                   │       │     │"),
                                   Border("┼"), totals, "", "Work time : 00:00:04"})),
            std::string::npos)
      << run.Output;
  // No title file: the list starts with the creation line; without statistics the closing
  // line follows the total box after one empty line.
  EXPECT_EQ(Read("TAPE7.Txt"),
            Lines({"", "This list created at Tue, 15 Dec 2026, 07:16", ""}) +
                TotalBox("▓▓║ Total : 0 areas, 0 files, 0 dirs                      Size : 0 Kbytes ║▓▓░░") +
                Lines({"", "This list created by TAPCAT v1.2"}));
}

TEST_F(TapcatRun, StatisticsOfAreasNotFoundHoldTheFrameAndTotals) {
  PutAvt("TAPE7.Avt", Tape7());
  PutIni("TAPE7.Ini", {"AREA VIDEO"});
  ASSERT_EQ(Run({"TAPE7"}).ExitCode, 0);
  const std::string list = Read("TAPE7.Txt");
  // Only found areas get a row in the list's statistics, so here the two inner borders follow each
  // other directly.
  const std::string expectedEnd =
      Lines({"", "", std::string(30, ' ') + "S T A T I S T I C S", "", Border("┬"), kTableHead, Border("┼"),
             Border("┼"), Oem("00 │                 │                               │ 00000 │ 000 │          0"),
             Border("┴"), "", "This list created by TAPCAT v1.2"});
  ASSERT_GE(list.size(), expectedEnd.size());
  EXPECT_EQ(list.substr(list.size() - expectedEnd.size()), expectedEnd);
}

TEST_F(TapcatRun, AreasAreNumberedInTheOrderFound) {
  PutAvt("TAPE7.Avt", Tape7());
  // Case and the kind of slash do not matter in the search, and the path is shown as written. The
  // space before the last semicolon belongs to the name, so that area is not found. MISSING uses
  // up no number, which makes GAMES/DOOM area 02.
  PutIni("TAPE7.Ini", {"STATISTICS no", "AREA games\\doom", "AREA MISSING", "AREA GAMES/DOOM;Again",
                       "AREA GAMES\\DOOM ;trailing space"});
  const fixture::RunResult run = Run({"TAPE7"});
  EXPECT_EQ(run.ExitCode, 0);
  // A folder named twice counts twice: 2 × 11,869,745 bytes give 23,183 K, not 2 × 11,591 =
  // 23,182.
  EXPECT_NE(run.Output.find(Lines({
                Oem("01 │ games\\doom      │ Doom                          │ 00002 │ --- │     11,591"),
                Oem("   │ MISSING         │ <Not found>                   │       │     │"),
                Oem("02 │ GAMES/DOOM      │ Again                         │ 00002 │ --- │     11,591"),
                Oem("   │ GAMES\\DOOM      │ <Not found>                   │       │     │"),
                Border("┼"),
                Oem("02 │                 │                               │ 00004 │ 000 │     23,183"),
            })),
            std::string::npos)
      << run.Output;
  const std::string list = Read("TAPE7.Txt");
  EXPECT_NE(list.find(Oem("▓▓║  Area # 02  ║ Again                              ║ GAMES/DOOM        ║░▓▓░░")),
            std::string::npos);
}

TEST_F(TapcatRun, AreaNumbersShowTheirLastTwoDigits) {
  PutAvt("TAPE7.Avt", Tape7());
  std::vector<std::string> ini = {"STATISTICS no"};
  for (int i = 0; i < 101; ++i) ini.push_back("AREA GAMES\\DOOM;Doom");
  PutIni("TAPE7.Ini", ini);
  const fixture::RunResult run = Run({"TAPE7"});
  EXPECT_EQ(run.ExitCode, 0);
  // These are areas 99, 100 and 101. The totals line cuts its area count in the same way, but
  // still sums all 101 areas: 202 files and 1,198,844,245 bytes.
  EXPECT_NE(run.Output.find(Lines({Oem("99 │ GAMES\\DOOM      │ Doom                          │ 00002 │ --- │     11,591"),
                                   Oem("00 │ GAMES\\DOOM      │ Doom                          │ 00002 │ --- │     11,591"),
                                   Oem("01 │ GAMES\\DOOM      │ Doom                          │ 00002 │ --- │     11,591"),
                                   Border("┼"),
                                   Oem("01 │                 │                               │ 00202 │ 000 │  1,170,746")})),
            std::string::npos)
      << run.Output;
  const std::string list = Read("TAPE7.Txt");
  EXPECT_NE(list.find(Oem("▓▓║  Area # 00  ║ Doom")), std::string::npos);
  // The total box gives the number of areas in full, unlike the table and the area heads.
  EXPECT_NE(list.find(Oem("▓▓║ Total : 101 areas, 202 files, 0 dirs")), std::string::npos);
}

TEST_F(TapcatRun, WorkTimeAcrossMidnight) {
  PutAvt("TAPE7.Avt", Tape7());
  PutIni("TAPE7.Ini", {"AREA MUSIC"});
  // The clock text holds the start and the end of the run: 2 seconds before midnight and 3 after
  // it make 5. Subtracting the times of day alone would give a negative number. The list carries
  // the first time.
  const fixture::RunResult run = Run({"TAPE7"}, "2026-12-15 23:59:58,2026-12-16 00:00:03");
  EXPECT_EQ(run.ExitCode, 0);
  const std::string end = "\r\nWork time : 00:00:05\r\n";
  ASSERT_GE(run.Output.size(), end.size());
  EXPECT_EQ(run.Output.substr(run.Output.size() - end.size()), end);
  EXPECT_NE(Read("TAPE7.Txt").find("\r\nThis list created at Tue, 15 Dec 2026, 23:59\r\n"), std::string::npos);
}

TEST_F(TapcatRun, TitleWithoutLineEndAndEndOfFileByte) {
  PutAvt("TAPE7.Avt", Tape7());
  PutIni("TAPE7.Ini", {"TITLE head.txt", "STATISTICS no", "AREA VIDEO"});
  Put("head.txt", "Tape 7\r\n\x1A" "hidden\r\nlast line\x1A\x1A");
  ASSERT_EQ(Run({"TAPE7"}).ExitCode, 0);
  // Only the end-of-file bytes at the very end are left out; the title's last line is
  // completed by the empty line in front of the creation line.
  const std::string list = Read("TAPE7.Txt");
  // A title that ends its last line, as in the first test, is followed by a blank line instead,
  // because the same line end then stands alone.
  const std::string start = "Tape 7\r\n\x1A" "hidden\r\nlast line\r\nThis list created at ";
  EXPECT_EQ(list.substr(0, start.size()), start);
}

}  // namespace
}  // namespace tapcat_test
