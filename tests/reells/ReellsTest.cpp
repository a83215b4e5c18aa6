/*
 * Runs the reells program as a child process on AVT images and compares its exit code, standard
 * output and standard error with expected texts, mostly byte for byte. A test describes a tape for
 * the AVT builder or writes records one at a time, stores the image in the fixture's temporary
 * folder and starts the program there. The expected rows near the top belong to the sample tape,
 * so the two must change together. Later tests make the output fail, damage images, and build
 * cyclic, shared, very long or very deep trees to check that the program still ends as expected.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/AvtBuilder.h"
#include "tests/support/RunProgram.h"

namespace {

using fixture::AvtNode;
using fixture::AvtTape;
using fixture::Dir;
using fixture::DosTime;
using fixture::File;

const std::string kBanner = "ReelLs. Version 1.2  (c) 2026 Arvid Tape Tools";

// Ends each line with CR LF, the last one too, so an empty string among the lines stands for an
// empty line of output: Lines({"a", ""}) gives "a\r\n\r\n".
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Standard error as written on Linux: lines ended by LF (the C runtime of Windows writes CR LF).
std::string NativeLines(std::string text) {
  // Each pass drops the CR of the first CR LF and searches again from the start, so the loop ends
  // once no pair is left. A CR without an LF stays in the text and would show up as a difference.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// The banner, the "Processing file" line and the empty line before the output proper.
std::string Opened(const std::string& shownName = "TAPE.AVT") {
  // The default fits runs given "tape", "Tape" or "tape.avt", as the name is expected in upper
  // case, with .AVT added where it is missing.
  return Lines({kBanner, "Processing file " + shownName, ""});
}

// GoogleTest makes a new object of this class for each test, so each one starts with its own
// folder. Within a test a later Write under the same name replaces the image, and Run sees the
// last one written.
class Reells : public ::testing::Test {
 protected:
  // Writes the tape as tape.avt into the working folder.
  void Write(const std::vector<std::uint8_t>& bytes, const std::string& name = "tape.avt") {
    fixture::WriteBytes(folder_.File(name), bytes);
  }
  void Write(const AvtTape& tape, fixture::TreeShape shape = fixture::TreeShape::Balanced) {
    Write(fixture::BuildAvt(tape, shape));
  }
  // The temporary folder is the program's working folder, which lets the tests pass bare names
  // such as "tape".
  fixture::RunResult Run(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return fixture::RunProgram(fixture::ProgramPath("reells"), args, folder_.Path(), env);
  }

  fixture::TempFolder folder_;
};

// Children stand in no sorted order, so the expected rows also depend on the program's sorting.
// The two files in music add up to 5,000,000,000, above the 4,294,967,295 that 32 bits hold, so
// folder sums need a wider type.
AvtTape SampleTape() {
  AvtTape tape;
  tape.Root = {
      Dir("GAMES",
          {Dir("DEMOS", {File("demo1.dem", 1000, DosTime(1998, 3, 1, 11, 0))}, DosTime(1998, 3, 2, 12, 0),
               "Demo recordings"),
           File("README.TXT", 1234567, DosTime(2001, 2, 3, 4, 5), "Read me"),
           Dir("EMPTY", {}, DosTime(2004, 4, 4, 4, 4))},
          DosTime(1999, 6, 5, 10, 20)),
      File("autoexec.bat", 0, DosTime(2026, 12, 20, 8, 30)),
      Dir("music",
          {File("b.mp3", 2000000000, DosTime(2020, 1, 1)), File("a.mp3", 3000000000u, DosTime(2020, 1, 1))},
          DosTime(2025, 12, 31, 23, 59), "Songs"),
      File("A very long file name here.txt", 5, DosTime(1996, 1, 1),
           "A description that runs on well past the columns of the listing and is never cut"),
  };
  return tape;
}

// Folders come before files, and each group is sorted without regard to case. A name takes 20
// columns and is cut there; a size ends in column 34 and a folder's closing bracket takes the
// column after it, so the digits line up. GAMES is 1,000 + 1,234,567 = 1,235,567, which counts the
// file in its subfolder DEMOS.
const std::string kRootRows = Lines({
    "GAMES                   <1,235,567> 05.06.1999 10:20",
    "music               <5,000,000,000> 31.12.2025 23:59  Songs",
    "A very long file nam             5  01.01.1996 00:00  A description that runs on well past the columns of "
    "the listing and is never cut",
    "autoexec.bat                     0  20.12.2026 08:30",
});
// EMPTY has child offset 0 in the image, and its row shows a plain 0 as a file's would, not <0>;
// the brackets belong to folders that hold entries.
const std::string kGamesRows = Lines({
    "DEMOS                       <1,000> 02.03.1998 12:00  Demo recordings",
    "EMPTY                            0  04.04.2004 04:04",
    "README.TXT               1,234,567  03.02.2001 04:05  Read me",
});
const std::string kDemosRows = Lines({"demo1.dem                    1,000  01.03.1998 11:00"});
// Sorted by name, though the tape gives b.mp3 first. 3,000,000,000 fits in 32 bits only when they
// are read as unsigned.
const std::string kMusicRows = Lines({
    "a.mp3                3,000,000,000  01.01.2020 00:00",
    "b.mp3                2,000,000,000  01.01.2020 00:00",
});

TEST_F(Reells, ListingsByOption) {
  Write(SampleTape());
  // Of the three texts only the flat one closes with a total: 1,235,567 + 5,000,000,000 + 0 + 5 =
  // 5,001,235,572.
  const std::string flat = Opened() + "[Root]\r\n" + kRootRows + "\r\n" + Lines({"Total :             <5,001,235,572>"});
  // A folder's section comes before that of its subfolder, and EMPTY, without entries, gets no
  // section.
  const std::string recursive = Opened() + "[Root]\r\n" + kRootRows + "\r\n" + "\\GAMES\r\n" + kGamesRows + "\r\n" +
                                "\\GAMES\\DEMOS\r\n" + kDemosRows + "\r\n" + "\\music\r\n" + kMusicRows + "\r\n";
  const std::string dirsOnly = Opened() + Lines({"[Root]", "\\GAMES", "\\GAMES\\DEMOS", "\\music"});
  // The first letter after / or - decides, in either case: /RI is expected to list recursively and
  // not to show the tape info, and /DR to list folders only. /D wins over /R when both are given,
  // while /T, an unknown /x and a stray word leave the flat listing as it is.
  struct Case {
    std::vector<std::string> Args;
    std::string Want;
  } cases[] = {
      {{"tape"}, flat},
      {{"tape", "/T"}, flat},
      {{"tape", "/x", "junk"}, flat},
      {{"tape", "/R"}, recursive},
      {{"tape", "-r"}, recursive},
      {{"tape", "/Recursive"}, recursive},
      {{"tape", "/RI"}, recursive},
      {{"tape", "-t", "/r"}, recursive},
      {{"tape", "/D"}, dirsOnly},
      {{"tape", "/d", "/R"}, dirsOnly},
      {{"tape.avt", "/DR"}, dirsOnly},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.Args);
    EXPECT_EQ(result.ExitCode, 0) << c.Args.back();
    EXPECT_EQ(result.Output, c.Want) << c.Args.back();
  }
}

// Up to format 8 the tape is identified by a name, above it by a number shown as eight hexadecimal
// digits, so 0x1E240 appears as 0001E240. The expected output has no listing, even with /R given
// beside -i.
TEST_F(Reells, InfoDisplay) {
  AvtTape named;
  named.Version = 1;
  named.Checksum = -5;
  named.Format = 8;
  named.Length = 180;
  named.TapeName = "MYTAPE01";
  named.UsedSectors = 1234567;
  // The copy keeps TapeName, but WriteTapeRecord ignores it once Format is above 8 and stores
  // TapeId in its place.
  AvtTape numbered = named;
  numbered.Format = 9;
  numbered.TapeId = 0x1E240;
  numbered.Next = 1;
  numbered.UsedSectors = 999;
  struct Case {
    AvtTape Tape;
    std::vector<std::string> Args;
    std::vector<std::string> Want;
  } cases[] = {
      {named, {"tape", "/I"},
       {"AVT file info", "AVT version  : 1", "AVT checksum : -5", "Tape format  : 8", "Tape length  : 180",
        "Tape name    : MYTAPE01", "Used sectors : 1,234,567", ""}},
      {numbered, {"tape", "-i", "/R"},
       {"AVT file info", "AVT version  : 1", "AVT checksum : -5", "Warning! NEXT field is not zero", "Tape format  : 9",
        "Tape length  : 180", "Tape ID      : 0001E240", "Used sectors : 999", ""}},
  };
  for (const auto& c : cases) {
    Write(c.Tape);
    const auto result = Run(c.Args);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, Opened() + Lines(c.Want));
  }
}

TEST_F(Reells, UsageAndFileNames) {
  // The folder has a dot in its name: a dot in the folder part is enough to keep .AVT from being
  // added, so shelf.1/nothing is looked up as it stands.
  std::filesystem::create_directories(folder_.File("shelf.1"));
  Write(SampleTape());
  Write(fixture::BuildAvt(SampleTape()), "shelf.1/tape07");
  const std::string usage = Lines({kBanner, "Use : ReelLs <FileName> [Options]", "Valid options are:", "  /R : Recursive",
                                   "  /D : Display only dirs without contents", "  /T : Tree (NOT IMPLEMENTED YET)",
                                   "  /I : Info only"});
  // The first argument is taken as the file name even when it looks like an option, so {"/I",
  // "tape"} looks for /I.AVT. A file that cannot be opened is reported twice, by a line in the
  // output and by one with the system's reason on standard error. Without arguments the usage text
  // goes to standard output and the code is 1.
  struct Case {
    std::vector<std::string> Args;
    int Code;
    std::string Want;   // the output, or its beginning when it ends with "..."
    std::string Error;  // standard error: the file named and why, for scripts
  } cases[] = {
      {{}, 1, usage, ""},
      {{"missing"}, 2, Lines({kBanner, "MISSING.AVT not found."}), "reells: MISSING.AVT: No such file or directory\n"},
      {{"missing.x"}, 2, Lines({kBanner, "MISSING.X not found."}), "reells: MISSING.X: No such file or directory\n"},
      {{"/I", "tape"}, 2, Lines({kBanner, "/I.AVT not found."}), "reells: /I.AVT: No such file or directory\n"},
      {{"shelf.1/nothing"}, 2, Lines({kBanner, "SHELF.1/NOTHING not found."}),
       "reells: SHELF.1/NOTHING: No such file or directory\n"},
      {{"shelf.1"}, 2, Lines({kBanner, "SHELF.1 not found."}), "reells: SHELF.1: Is a directory\n"},  // no file
      {{"Tape"}, 0, Opened("TAPE.AVT") + "...", ""},
      {{"shelf.1/tape07", "/D"}, 0, Opened("SHELF.1/TAPE07") + "...", ""},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.Args);
    const std::string label = c.Args.empty() ? "(none)" : c.Args[0];
    EXPECT_EQ(result.ExitCode, c.Code) << label;
    EXPECT_EQ(NativeLines(result.Error), c.Error) << label;
    // The three dots are a mark of this table, not output: they are cut off and only the beginning
    // is compared, because ListingsByOption already checks listings in full.
    if (c.Want.ends_with("...")) {
      EXPECT_TRUE(result.Output.starts_with(c.Want.substr(0, c.Want.size() - 3))) << label << "\n" << result.Output;
    } else {
      EXPECT_EQ(result.Output, c.Want) << label;
    }
  }
}

#ifndef _WIN32
// A terminal of its own for a program is a pseudo-terminal, which Windows programs lack.
TEST_F(Reells, NoLineOnStandardErrorWhenTheOutputIsATerminal) {
  // On a terminal standard error must stay empty, unlike in UsageAndFileNames, where the same
  // argument gives a line there. The message is searched for and not compared whole, because a
  // terminal may change line ends on the way.
  fixture::RunSetup setup;
  setup.WorkingFolder = folder_.Path();
  setup.Output = fixture::OutputTo::Terminal;
  const auto result = fixture::RunProgram(fixture::ProgramPath("reells"), {"missing"}, setup);
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Output.find("MISSING.AVT not found."), std::string::npos) << result.Output;
  EXPECT_EQ(result.Error, "");
}
#endif

TEST_F(Reells, CyrillicNamesAreFoundInAnyCase) {
  // Names on Linux are UTF-8, or code page 866 where they are not UTF-8; Windows hands them
  // over in its ANSI code page (1251). The console shows them in the OEM one (866).
  struct Case {
    // OnDisk is the name as stored, each spelling in Given must find that file, and Shown is the
    // name the program prints, in upper case and in code page 866.
    std::string OnDisk;
    std::vector<std::string> Given;
    std::string Shown;
  };
#ifdef _WIN32
  const Case cases[] = {
      {"\xFF\xF9\xE8\xEA.avt", {"\xFF\xF9\xE8\xEA.avt", "\xDF\xD9\xC8\xCA.AVT", "\xDF\xF9\xE8\xEA"},
       "\x9F\x99\x88\x8A.AVT"},  // ящик.avt
  };
  const std::string missing = "\xB8\xEB\xEA\xE0", missingShown = "\xF1\x8B\x8A\x80.AVT";
#else
  const Case cases[] = {
      {"ящик.avt", {"ящик.avt", "ЯЩИК.AVT", "Ящик"}, "\x9F\x99\x88\x8A.AVT"},
      // "АС.AVT" in code page 866, given as "ас.avt", "Ас" in 866.
      {"\x80\x91.AVT", {"\xA0\xE1.avt", "\x80\xE1"}, "\x80\x91.AVT"},
  };
  const std::string missing = "ёлка", missingShown = "\xF0\x8B\x8A\x80.AVT";  // ЁЛКА.AVT
#endif
  AvtTape tape;
  tape.Root = {File("F", 1)};
  const auto bytes = fixture::BuildAvt(tape);
  for (const Case& c : cases) {
    // Written through the C runtime, which takes the name in the system's code page everywhere.
    std::FILE* file = std::fopen((folder_.Path() + fixture::kSeparator + c.OnDisk).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing writes out what the C library still buffers; the program reads the file right after.
    std::fclose(file);
    for (const std::string& name : c.Given) {
      const auto result = Run({name});
      EXPECT_EQ(result.ExitCode, 0) << name;
      EXPECT_EQ(result.Output.substr(0, Opened(c.Shown).size()), Opened(c.Shown)) << name;
    }
  }
  const auto result = Run({missing});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_EQ(result.Output, Lines({kBanner, missingShown + " not found."}));
}

TEST_F(Reells, StandardOutputThatFailsEndsWithCodeEight) {
  // A row takes 54 bytes with its CR LF, so the 5000 files of the large tape give some 270,000
  // bytes of listing, and a program that buffers less than that meets the failure before it has
  // finished.
  AvtTape small = SampleTape(), large;
  for (int i = 0; i < 5000; ++i) large.Root.push_back(File("FILE" + std::to_string(i), i));
  struct Case {
    const char* What;
    fixture::OutputTo To;
    std::string File;
    bool IgnorePipeSignal;
    // Code -1 goes with a program ended by a signal, whose number is then in Signal; after a
    // normal exit Signal is 0.
    int Code;
    int Signal;
    std::string Error;
  };
  std::vector<Case> cases;
#ifdef _WIN32
  // No device that is always full, and no signal for a closed pipe: the code ends the lister.
  cases.push_back({"a closed pipe", fixture::OutputTo::ClosedPipe, "", false, 8, 0, ""});
#else
  // /dev/full refuses each write with the error for a full disk, so the failure can be had without
  // filling one.
  cases.push_back({"a full disk", fixture::OutputTo::File, "/dev/full", false, 8, 0,
                   "reells: standard output: No space left on device\n"});
  // A reader that has gone ends the lister quietly: by the signal, as every console tool, or
  // where that is ignored, with the code.
  cases.push_back({"a closed pipe", fixture::OutputTo::ClosedPipe, "", false, -1, SIGPIPE, ""});
  cases.push_back({"a closed pipe, its signal ignored", fixture::OutputTo::ClosedPipe, "", true, 8, 0, ""});
#endif
  for (const AvtTape* tape : {&small, &large}) {  // fails at the end, or while the listing runs
    Write(*tape);
    for (const Case& c : cases) {
      fixture::RunSetup setup;
      setup.WorkingFolder = folder_.Path();
      setup.Output = c.To;
      setup.OutputFile = c.File;
#ifndef _WIN32
      setup.IgnorePipeSignal = c.IgnorePipeSignal;
#endif
      const auto result = fixture::RunProgram(fixture::ProgramPath("reells"), {"tape", "/R"}, setup);
      const std::string label = std::string(c.What) + (tape == &large ? ", large" : ", small");
      EXPECT_EQ(result.ExitCode, c.Code) << label;
      EXPECT_EQ(result.Signal, c.Signal) << label;
      EXPECT_EQ(NativeLines(result.Error), c.Error) << label;
    }
  }
}

TEST_F(Reells, FilesThatCannotBeUsed) {
  // The cases are too short for a signature or differ from the AVTP that AvtWriter puts there,
  // once in case and once in the fourth byte, so the match has to be exact. The output still names
  // the file, since it does exist.
  struct Case {
    std::vector<std::uint8_t> Bytes;
    int Code;
    std::string Message;
  } cases[] = {
      {{}, 5, "AVT signature not found"},
      {{'A', 'V', 'T'}, 5, "AVT signature not found"},
      {{'a', 'v', 't', 'p', 0, 0, 0, 0, 0, 0, 0, 0}, 5, "AVT signature not found"},
      {{'A', 'V', 'T', 'Q', 0, 0, 0, 0, 0, 0, 0, 0}, 5, "AVT signature not found"},
  };
  for (const auto& c : cases) {
    Write(c.Bytes);
    const auto result = Run({"tape"});
    EXPECT_EQ(result.ExitCode, c.Code);
    EXPECT_EQ(result.Output, Lines({kBanner, "Processing file TAPE.AVT", c.Message}));
  }
}

#ifndef _WIN32
TEST_F(Reells, NoMemoryForTheImage) {
  // A sparse file far larger than any memory: its image cannot be had.
  std::ofstream(folder_.File("big.avt")).put('A');
  std::filesystem::resize_file(folder_.File("big.avt"), std::uintmax_t(1) << 42);
  // Under AddressSanitizer a request for far too much memory normally ends the program with a
  // report; this option lets the allocation fail instead, so that code 4 can be seen. Without the
  // sanitizer the variable has no effect.
  const auto result = Run({"big"}, {{"ASAN_OPTIONS", "allocator_may_return_null=1"}});
  EXPECT_EQ(result.ExitCode, 4);
  EXPECT_EQ(result.Output, Lines({kBanner, "Processing file BIG.AVT", "Can't initialize memory stream"}));
}
#endif

TEST_F(Reells, ColumnsAndEmptyRoot) {
  // The cases sit on edges: a name of exactly 20 characters and one of 21, which loses its last; a
  // date in 2107, the last year that 7 bits counted from 1980 can hold; a time of 0, shown as
  // 00.00.1980. HOLLOW holds two empty folders, so it has entries and shows <0>, not the plain 0
  // of a folder without any.
  struct Case {
    std::vector<AvtNode> Root;
    std::vector<std::string> Want;
  } cases[] = {
      {{}, {"[Root]", "", "Total :                         <0>"}},
      {{Dir("HOLLOW", {Dir("E1", {}), Dir("E2", {})}, DosTime(2010, 10, 10, 10, 10))},
       {"[Root]", "HOLLOW                          <0> 10.10.2010 10:10", "", "Total :                         <0>"}},
      {{File("exactly_twenty_chars", 999, DosTime(2107, 12, 31, 23, 59)),
        File("twenty_one_characters", 4294967295u, 0)},
       {"[Root]", "exactly_twenty_chars           999  31.12.2107 23:59",
        "twenty_one_character 4,294,967,295  00.00.1980 00:00", "", "Total :             <4,294,968,294>"}},
      // A figure wider than its column is written whole and moves the rest of the line.
      {{Dir("BIG", {File("a", 4294967295u), File("b", 4294967295u), File("c", 4294967295u)}, DosTime(2020, 2, 2, 2, 2))},
       {"[Root]", "BIG                 <12,884,901,885> 02.02.2020 02:02", "", "Total :             <12,884,901,885>"}},
  };
  for (const auto& c : cases) {
    AvtTape tape;
    tape.Root = c.Root;
    Write(tape);
    const auto result = Run({"tape"});
    EXPECT_EQ(result.Output, Opened() + Lines(c.Want));
  }
}

TEST_F(Reells, DirsOnlyHeadingsSkipEmptyFolders) {
  AvtTape tape;
  // A holds nothing but empty folders, yet it has entries and so gets a heading; E1 and E2 have
  // none and get no heading, with /D or with /R.
  tape.Root = {Dir("A", {Dir("E1", {}), Dir("E2", {})}), Dir("B", {File("f", 1)})};
  Write(tape);
  EXPECT_EQ(Run({"tape", "/D"}).Output, Opened() + Lines({"[Root]", "\\A", "\\B"}));
  EXPECT_EQ(Run({"tape", "/R"}).Output,
            Opened() + Lines({"[Root]", "A                               <0> 00.00.1980 00:00",
                              "B                               <1> 00.00.1980 00:00", "", "\\A",
                              "E1                               0  00.00.1980 00:00",
                              "E2                               0  00.00.1980 00:00", "", "\\B",
                              "f                                1  00.00.1980 00:00", ""}));
}

// Names in the first column of the item lines of a flat listing.
std::vector<std::string> NameColumn(const std::string& output) {
  std::vector<std::string> names;
  // Expects a flat listing: "[Root]" with its CR LF is 8 bytes long, and the rows start right
  // behind it.
  std::size_t at = output.find("[Root]\r\n") + 8;
  // The rows end at the empty line, where the next CR LF is found at the very position the search
  // began.
  for (std::size_t end; (end = output.find("\r\n", at)) != at; at = end + 2) {
    std::string name = output.substr(at, 20);
    // For a column of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole text is
    // erased and the name is empty.
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

TEST_F(Reells, SortOrder) {
  AvtTape tape;
  // Each file in the root has its own size, which tells apart rows whose names come out the same.
  tape.Root = {File("b", 1),    File("a", 2),    File("B", 3),     File("ab", 4),    File("A", 5),
               Dir("z", {File("x", 1)}),         File("_", 6),     File("\xFF", 7),  File("\xC1", 8),
               File("\xE0", 9), Dir("Y", {File("x", 1)}), File("\xB8", 10), File("e", 11)};
  // Keys are compared in upper case: '_' is 0x5F, after 'Z' (0x5A) but before 'a' (0x61), so it
  // follows the Latin letters here and would precede them with lower-case keys. Where keys are
  // equal, the entry met later in the walk comes first, so "A" stands before "a".
  const std::vector<std::string> want = {"Y", "z", "A", "a", "ab", "B", "b", "e", "e", "_", "\xA0", "\x81", "\xEF"};
  // Each shape gives the same pre-order walk, and the order of equal keys depends on that walk, so
  // the listing must not change with the shape.
  for (auto shape : {fixture::TreeShape::Balanced, fixture::TreeShape::RightChain, fixture::TreeShape::LeftChain}) {
    Write(tape, shape);
    const auto result = Run({"tape"});
    EXPECT_EQ(NameColumn(result.Output), want);
    // The yo (1251) becomes Latin e (866): equal keys, so the later one in walk order comes first.
    EXPECT_NE(result.Output.find("e                               11 "), std::string::npos);
    EXPECT_LT(result.Output.find("e                               11 "), result.Output.find("e                               10 "));
  }
}

// ---- Damaged files ----------------------------------------------------------------------

TEST_F(Reells, BadOffsetsListAsZeroEntries) {
  AvtTape tape;
  tape.Root = {File("FIRST", 10), File("SECOND", 20), File("THIRD", 30), Dir("D", {File("X", 7)})};
  auto layout = fixture::LayOutAvt(tape);
  // In 32 bits 0xFFFFFFF0 + 40 wraps round to 0x18, so a bounds check done in that width would let
  // the offset pass. FIRST links to SECOND on the left and to THIRD on the right, and THIRD leads
  // on to D.
  fixture::PutU32(layout.Bytes, layout.Entries.at("\\SECOND") + fixture::kEntryLeft, 0xFFFFFFF0u);
  Write(layout.Bytes);
  const std::string zero = "                                 0  00.00.1980 00:00";
  // The two zero rows stand for the bad link and for THIRD, which the walk reads after it; D can
  // be reached only through THIRD and so is missing. FIRST and SECOND were read before the bad
  // offset and stay in the listing, behind the empty names.
  EXPECT_EQ(Run({"tape", "/R"}).Output,
            Opened() + Lines({"[Root]", zero, zero, "FIRST                           10  00.00.1980 00:00",
                              "SECOND                          20  00.00.1980 00:00", ""}));
  // A folder whose Child lies past the end: its size is 0, its listing one zero entry.
  tape.Root = {Dir("D", {File("X", 7)}), File("F", 1)};
  layout = fixture::LayOutAvt(tape, fixture::TreeShape::RightChain);
  fixture::PutU32(layout.Bytes, layout.Entries.at("\\D") + fixture::kEntrySizeOrChild, 0x7FFFFFF0u);
  Write(layout.Bytes);
  // F is read after the bad offset and is expected as a zero entry too; the other zero row is the
  // content of D.
  EXPECT_EQ(Run({"tape", "/R"}).Output,
            Opened() + Lines({"[Root]", "D                               <0> 00.00.1980 00:00", zero, "", "\\D", zero, ""}));
}

TEST_F(Reells, CyclesAndSharedFoldersEnd) {
  // A folder whose tree holds a folder that leads back to that same tree.
  fixture::AvtWriter w;
  // The folders start with child 0 because their targets have no offset yet; SetChild and SetLinks
  // close the circle afterwards.
  const auto a = w.AddEntry("A", true, 0);
  const auto b = w.AddEntry("B", true, 0);
  const auto f = w.AddEntry("F", false, 10);
  w.SetChild(a, b);
  w.SetChild(b, b);
  w.SetLinks(b, 0, f);
  w.SetLinks(f, b, 0);  // and a Left link back as well
  w.SetRoot(a);
  Write(w.Bytes());
  auto result = Run({"tape", "/R"});
  EXPECT_EQ(result.ExitCode, 0);
  // F counts once in each sum, so A and B both show <10>. The tree they share gets one section,
  // under \A, and none under \A\B.
  EXPECT_EQ(result.Output, Opened() + Lines({"[Root]", "A                              <10> 00.00.1980 00:00", "", "\\A",
                                             "B                              <10> 00.00.1980 00:00",
                                             "F                               10  00.00.1980 00:00", ""}));

  // Thirty levels of two folders sharing one tree: 2^30 paths through them.
  const std::vector<std::uint8_t> shared = fixture::SharedTreesCatalogue(30);
  // The image has 61 entries of 40 bytes behind 76 bytes of header and tape record, 2,516 bytes in
  // all, so the limit below is 100 * 3,516 = 351,600 bytes. A row for each path would pass it many
  // times over.
  Write(shared);
  for (const char* option : {"/R", "/D", "/T"}) {
    result = Run({"tape", option});
    EXPECT_EQ(result.ExitCode, 0) << option;
    EXPECT_LT(result.Output.size(), 100u * (shared.size() + 1000)) << option;
  }
}

TEST_F(Reells, MillionEntryChainAndDeepNesting) {
  fixture::AvtWriter chain;
  std::uint32_t previous = 0;
  // Each entry hangs on the Right link of the one before, so a walk that recursed for each link
  // could run out of stack. Names count down from F999999 to F0, so the listing cannot simply keep
  // the order of the walk.
  for (int i = 0; i < 1000000; ++i) {
    const auto e = chain.AddEntry(fixture::Join({"F", std::to_string(999999 - i)}), false, 2);
    // No entry can lie at offset 0, where the header is, so 0 marks the first round.
    if (previous == 0) chain.SetRoot(e);
    else chain.SetLinks(previous, 0, e);
    previous = e;
  }
  Write(chain.Bytes());
  auto result = Run({"tape"});
  EXPECT_EQ(result.ExitCode, 0);
  // Names compare as text, not as numbers, so F10 comes right after F1.
  EXPECT_NE(result.Output.find("[Root]\r\nF0                               2  00.00.1980 00:00\r\n"
                               "F1                               2  00.00.1980 00:00\r\n"
                               "F10                              2  "),
            std::string::npos);
  EXPECT_TRUE(result.Output.ends_with("F999999                          2  00.00.1980 00:00\r\n\r\n"
                                      "Total :                 <2,000,000>\r\n"));

  constexpr int kDepth = 100000;
  fixture::AvtWriter deep;
  // Built from the inside out: each new folder takes the offset of the record made before it as
  // its child, so BOTTOM ends up below 100,000 folders named D.
  std::uint32_t inner = deep.AddEntry("BOTTOM", false, 77);
  for (int i = 0; i < kDepth; ++i) {
    const auto folder = deep.AddEntry("D", true, inner);
    inner = folder;
  }
  deep.SetRoot(inner);
  Write(deep.Bytes());
  result = Run({"tape", "/D"});
  EXPECT_EQ(result.ExitCode, 0);
  std::string want = Opened() + "[Root]\r\n";
  std::string path;
  for (int i = 0; i < kDepth; ++i) {
    // Each level adds two bytes: 127 levels make 254, the 128th is cut to its backslash, and from
    // there on the heading stays the same.
    if (path.size() < 255) path = (path + "\\D").substr(0, 255);  // headings are texts of 255 bytes at most
    want += path + "\r\n";
  }
  EXPECT_EQ(result.Output, want);
  result = Run({"tape", "/R"});
  // Here path still holds the cut heading of the innermost folder, the only one that contains a
  // file.
  EXPECT_TRUE(result.Output.ends_with(path + "\r\nBOTTOM                          77  00.00.1980 00:00\r\n\r\n"));
}

}  // namespace
