// Start-up of TAPCAT: the names it derives and finds, the checks before the list is
// written, and the failures of the list and title files. Every failure is one message line
// after the banner (and after the configuration report once the catalogue is open).
#include "tests/tapcat/TapcatRun.h"

namespace tapcat_test {
namespace {

using fixture::Dir;
using fixture::File;

// Runs the tapcat program in a temporary folder and compares its exit code, output and standard
// error with exact expected texts. Each test writes the configuration, catalogue and title files
// through the fixture, starts the program once per case and then looks at which list file exists
// and how it begins. Tables of cases call FreshFolder first, because Put, Path and Run all work on
// the current folder. Lists are compared by their opening bytes only, since a creation time
// follows.
const std::string kBanner = " Tapelister. Version 1.2  (printable lists of Arvid tape catalogues)\r\n";

// The single folder DOCS is what the AREA DOCS line of the configurations names, so a run that
// should succeed has one area to list.
fixture::AvtTape SmallTape() {
  fixture::AvtTape tape;
  tape.Root = {Dir("DOCS", {File("A.TXT", 10)})};
  return tape;
}

// The codes follow the order of the checks. The "no area" case writes no catalogue either, yet
// expects code 6 and not 3, so the areas are checked before the catalogue is opened.
TEST_F(TapcatRun, StartupFailuresEndWithTheirCodeBeforeTheListIsTouched) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string ini;      // written as TAPE7.Ini unless empty
    bool writeAvt;        // a valid TAPE7.Avt
    // As an empty string means no file, the "empty catalogue" case has to store one zero byte.
    std::string avtBytes; // else these bytes as TAPE7.Avt, unless empty
    std::string message;
    int code;
    std::string error;    // standard error: the file named and why, for scripts
  };
  const std::string areas = "AREA DOCS\r\n";
  std::string binary;
  // Repeatable bytes: 7, 138, 18 and so on, running through every value from 0 to 250. Neighbours
  // differ by +131 or -120, so a CR is never followed by LF and no keyword such as AREA can turn
  // up by chance.
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>((i * 131 + 7) % 251);
  // With no CR in the file, AREA DOCS stays part of the SHOWDOTS line, which is why a
  // configuration that seems to name an area ends with code 6.
  const std::string lfWarning = "tapcat: TAPE7.Ini: has LF line ends; TAPCAT reads lines ended by CR LF (or CR)\n";
  const Case cases[] = {
      {"no argument", {}, areas, true, "", "Use : TAPCAT <inifile>", 1, ""},
      {"no configuration", {"TAPE7"}, "", true, "", "TAPE7.Ini not found.", 2,
       "tapcat: TAPE7.Ini: No such file or directory\n"},
      {"configuration named with its extension", {"OTHER.CFG"}, areas, true, "", "OTHER.CFG not found.", 2,
       "tapcat: OTHER.CFG: No such file or directory\n"},
      {"configuration that is a folder", {"DOCS.INI"}, areas, true, "", "DOCS.INI not found.", 2,
       "tapcat: DOCS.INI: Is a directory\n"},
      {"no area", {"TAPE7"}, "SHOWDOTS no\r\n", false, "", "No areas defined", 6, ""},
      {"binary configuration", {"TAPE7"}, binary, true, "", "No areas defined", 6, ""},
      // Still one line, as the file format has it; standard error says why.
      {"one line of LF ends", {"TAPE7"}, "SHOWDOTS no\nAREA DOCS\n", true, "", "No areas defined", 6, lfWarning},
      {"no catalogue", {"TAPE7"}, areas, false, "", "Error opening file TAPE7.Avt", 3,
       "tapcat: TAPE7.Avt: No such file or directory\n"},
      {"empty FILENAME", {"TAPE7"}, "FILENAME\r\n" + areas, true, "", "Error opening file ", 3,
       "tapcat: : No such file or directory\n"},
      {"no signature", {"TAPE7"}, areas, false, "avtp" + std::string(60, '\0'), "AVT signature not found", 5, ""},
      {"empty catalogue", {"TAPE7"}, areas, false, std::string(1, '\0'), "AVT signature not found", 5, ""},
  };
  for (const Case& c : cases) {
    FreshFolder();
    // Made for every case, though only the one that passes DOCS.INI as its argument opens it.
    std::filesystem::create_directories(Path("DOCS.INI"));
    if (!c.ini.empty()) Put("TAPE7.Ini", c.ini);
    if (c.writeAvt) PutAvt("TAPE7.Avt", SmallTape());
    if (!c.avtBytes.empty()) Put("TAPE7.Avt", c.avtBytes);
    const fixture::RunResult run = Run(c.args);
    EXPECT_EQ(run.ExitCode, c.code) << c.what;
    // Equality over the whole output also shows that no configuration report was printed. For the
    // empty FILENAME the message keeps its trailing space, as the name after it is empty.
    EXPECT_EQ(run.Output, kBanner + c.message + "\r\n") << c.what;
    // Only standard error goes through NativeLines; the CR LF ends of the output are part of what
    // is tested.
    EXPECT_EQ(NativeLines(run.Error), c.error) << c.what;
    EXPECT_FALSE(Exists("TAPE7.Txt")) << c.what;
  }
}

TEST_F(TapcatRun, NamesAreDerivedFromEitherSeparatorAndFoundWithoutRegardToCase) {
  // The command names lists/tape7; the files on disk are spelt in other cases.
  Put("lists/TAPE7.INI", "COMMENT x\r\nAREA DOCS\r\n");
  PutAvt("lists/tape7.avt", SmallTape());
  Put("lists/Tape7.TIT", "Title of tape 7\r\n");
  const fixture::RunResult run = Run({"lists/tape7"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  // The report shows the names as derived from the argument, with its spelling and the extensions
  // Ini, Avt, Txt and Tit, and not as the files are spelt on disk.
  EXPECT_NE(run.Output.find("   Configuration file : lists/tape7.Ini\r\n"
                            "   Source file        : lists/tape7.Avt\r\n"
                            "   Output file        : lists/tape7.Txt\r\n"
                            "   Title  file        : lists/tape7.Tit\r\n"),
            std::string::npos)
      << run.Output;
  // rfind with position 0 can match only at the start, so this is a prefix test; the time that
  // follows is left out.
  EXPECT_EQ(Read("lists/tape7.Txt").rfind("Title of tape 7\r\n\r\nThis list created at ", 0), 0u);
}

TEST_F(TapcatRun, CyrillicNamesAreFoundInAnyCase) {
  // Names on Linux are UTF-8; Windows hands them over in its ANSI code page (1251).
#ifdef _WIN32
  const auto native = [](const std::string& utf8) { return pictures::Win(utf8); };
#else
  const auto native = [](const std::string& utf8) { return utf8; };
#endif
  // Each spelling of the command equals the stem of just one of the three files below, so every
  // run has to find the other two by ignoring the case of Cyrillic letters.
  for (const char* command : {"ЯЩИК", "ящик", "Ящик"}) {
    FreshFolder();
    // Written through the C runtime, which takes the name in the system's code page everywhere.
    const auto put = [&](const std::string& name, const std::string& bytes) {
      std::FILE* file = std::fopen((folder_->Path() + fixture::kSeparator + native(name)).c_str(), "wb");
      // A failed ASSERT returns from this lambda only, not from the test, and it needs the lambda
      // to return void.
      ASSERT_NE(file, nullptr) << name;
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    };
    put("ящик.ini", "AREA DOCS\r\n");
    put("Ящик.AVT", Bytes(fixture::BuildAvt(SmallTape())));
    put("ЯЩИК.tit", "Title\r\n");
    const fixture::RunResult run = Run({native(command)});
    EXPECT_EQ(run.ExitCode, 0) << command << "\n" << run.Output;
    // The list takes the spelling of the command, not that of a file found on disk.
    std::FILE* list = std::fopen((folder_->Path() + fixture::kSeparator + native(command) + ".Txt").c_str(), "rb");
    ASSERT_NE(list, nullptr) << command;
    // One byte more than is read: "Title" with CR LF is 7 bytes, and the zero left in the eighth
    // ends the string built from it.
    char start[8] = {};
    EXPECT_EQ(std::fread(start, 1, 7, list), 7u) << command;
    std::fclose(list);
    EXPECT_EQ(std::string(start), "Title\r\n") << command;
  }
}

TEST_F(TapcatRun, ConfigurationWithAnExtensionIsReadAsNamed) {
  Put("TAPE7.CFG", "FILENAME cat.bin\r\nOUTFILE out/list.txt\r\nTITLE\r\nAREA DOCS\r\n");
  PutAvt("cat.bin", SmallTape());
  Put("TAPE7.Tit", "not used: TITLE is empty\r\n");
  // Put creates parent folders for its own files, but the program writes this list itself, and a
  // list in a missing folder is a failure with code 7.
  std::filesystem::create_directories(Path("out"));
  const fixture::RunResult run = Run({"TAPE7.CFG"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  // Without a title the list opens with the empty line that otherwise follows the title.
  EXPECT_EQ(Read("out/list.txt").rfind("\r\nThis list created at ", 0), 0u);
  EXPECT_FALSE(Exists("TAPE7.Txt"));
}

// Configuration areas and catalogue are valid in every case, so the run gets past the earlier
// checks. Reading the title and writing the list share code 7, and only the message tells them
// apart.
TEST_F(TapcatRun, ListAndTitleFailuresEndWithCodeSeven) {
  struct Case {
    const char* what;
    std::string ini;
    std::string message;
    std::string error;  // on standard error
  };
  // Not const, because the cases for /dev/full are appended below on systems other than Windows.
  std::vector<Case> cases = {
      {"list in a missing folder", "OUTFILE no/such/folder/list.txt", "Error writing file no/such/folder/list.txt",
       "tapcat: no/such/folder/list.txt: No such file or directory\n"},
      {"list named by a folder", "OUTFILE afolder", "Error writing file afolder", "tapcat: afolder: Is a directory\n"},
      {"empty OUTFILE", "OUTFILE", "Error writing file ", "tapcat: : No such file or directory\n"},
      {"title that is a folder", "TITLE afolder", "Error reading file afolder", "tapcat: afolder: Is a directory\n"},
      {"title to a list in a missing folder", "OUTFILE no/list.txt\r\nTITLE TAPE7.Tit",
       "Error writing file no/list.txt", "tapcat: no/list.txt: No such file or directory\n"},
  };
#ifndef _WIN32  // Windows has no device that is always full
  // /dev/full can be opened, but writes to it fail for lack of space, so this covers a failure
  // that comes after the list was opened.
  cases.push_back({"full disk", "OUTFILE /dev/full", "Error writing file /dev/full",
                   "tapcat: /dev/full: No space left on device\n"});
  // With a readable title named, the failure must still be reported against the list and not as a
  // title that can't be read.
  cases.push_back({"full disk after a title", "OUTFILE /dev/full\r\nTITLE TAPE7.Tit", "Error writing file /dev/full",
                   "tapcat: /dev/full: No space left on device\n"});
#endif
  for (const Case& c : cases) {
    FreshFolder();
    PutAvt("TAPE7.Avt", SmallTape());
    Put("TAPE7.Tit", "title\r\n");
    std::filesystem::create_directories(Path("afolder"));
    // The ini texts of the cases have no final line end, so the CR LF added here closes their last
    // line. Without the area the run would stop with code 6.
    Put("TAPE7.Ini", c.ini + "\r\nAREA DOCS\r\n");
    const fixture::RunResult run = Run({"TAPE7"});
    EXPECT_EQ(run.ExitCode, 7) << c.what;
    const std::string end = "   Areas to proceed   : 1\r\n\r\n" + c.message + "\r\n";
    // Guards the subtraction below: with a shorter output the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(run.Output.size(), end.size()) << c.what;
    EXPECT_EQ(run.Output.substr(run.Output.size() - end.size()), end) << c.what << "\n" << run.Output;
    EXPECT_EQ(NativeLines(run.Error), c.error) << c.what;
    // A failed run must not have removed the folder or put a file in its place.
    EXPECT_TRUE(std::filesystem::is_directory(Path("afolder"))) << c.what;
  }
}

}  // namespace
}  // namespace tapcat_test
