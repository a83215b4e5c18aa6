// The list file never costs the user a file: a list that would overwrite the catalogue, the
// title or the configuration is refused before anything is touched, an old list stays until
// the new one is complete, and devices and pipes are written, never replaced.
#include "tests/tapcat/TapcatRun.h"

#include <csignal>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace tapcat_test {
namespace {

using fixture::Dir;
using fixture::File;

const std::string kBanner = " Tapelister. Version 1.2  (printable lists of Arvid tape catalogues)\r\n";
const std::string kOldList = "the old list, kept until a new one is complete\r\n";

fixture::AvtTape SmallTape() {
  fixture::AvtTape tape;
  tape.Root = {Dir("DOCS", {File("A.TXT", 10), File("B.TXT", 20)})};
  return tape;
}

TEST_F(TapcatRun, OutFileNamingAnInputIsRefusedBeforeAnythingIsTouched) {
  struct Case {
    const char* what;
    std::string settings;  // configuration lines before the area
    std::string outFile;   // as configured
    std::string sameAs;    // the setting it is the same file as, with that setting's value
  };
  // "@" stands for the test's folder, made anew for every case.
  const auto inFolder = [this](std::string text) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, Path(""));
    return text;
  };
  std::vector<Case> cases = {
      {"the catalogue by its name", "", "TAPE7.Avt", "FILENAME TAPE7.Avt"},
      {"the catalogue by another spelling", "", "./sub/../TAPE7.Avt", "FILENAME TAPE7.Avt"},
      {"the catalogue in another case", "", "tape7.AVT", "FILENAME TAPE7.Avt"},
      {"the catalogue by its absolute name", "", "@TAPE7.Avt", "FILENAME TAPE7.Avt"},
      {"the catalogue named absolutely, the list relatively", "FILENAME @TAPE7.Avt\r\n", "TAPE7.Avt",
       "FILENAME @TAPE7.Avt"},
      {"the title", "", "TAPE7.TIT", "TITLE TAPE7.Tit"},
      {"the configuration file", "", "tape7.ini", "the configuration file TAPE7.Ini"},
  };
#ifndef _WIN32
  // Links need privileges on Windows that a user does not have by default.
  cases.push_back({"a link to the catalogue", "", "link.txt", "FILENAME TAPE7.Avt"});
  cases.push_back({"the catalogue through a linked folder", "", "linked/TAPE7.Avt", "FILENAME TAPE7.Avt"});
#endif
  for (const Case& c : cases) {
    FreshFolder();
    PutAvt("TAPE7.Avt", SmallTape());
    Put("TAPE7.Tit", "title\r\n");
    std::filesystem::create_directories(Path("sub"));
#ifndef _WIN32
    std::filesystem::create_symlink("TAPE7.Avt", Path("link.txt"));
    std::filesystem::create_directory_symlink(".", Path("linked"));
#endif
    const std::string outFile = inFolder(c.outFile), sameAs = inFolder(c.sameAs);
    Put("TAPE7.Ini", inFolder(c.settings) + "OUTFILE " + outFile + "\r\nAREA DOCS\r\n");
    const auto before = Snapshot();

    const fixture::RunResult run = Run({"TAPE7"});

    EXPECT_EQ(run.ExitCode, 9) << c.what;
    EXPECT_EQ(run.Output, kBanner + "OUTFILE " + outFile + " is the same file as " + sameAs + "\r\n") << c.what;
    EXPECT_EQ(NativeLines(run.Error), "tapcat: " + outFile + ": the same file as " + sameAs + "\n") << c.what;
    EXPECT_EQ(Snapshot(), before) << c.what;
  }
}

// A run that ends early leaves the old list as it was and nothing of the new one; a run that
// ends well replaces it whole.
TEST_F(TapcatRun, OldListStaysUntilTheNewOneIsComplete) {
  struct Case {
    const char* what;
    std::string settings;  // configuration lines before the areas
    int areas;             // AREA DOCS lines
    fixture::RunSetup setup;
    int code;
    std::string error;  // on standard error
    int signal = 0;     // that ended the run
  };
  fixture::RunSetup closedConsole;
  closedConsole.Output = fixture::OutputTo::ClosedPipe;
  std::vector<Case> cases = {
      {"a title that cannot be read", "TITLE afolder\r\n", 1, {}, 7, "tapcat: afolder: Is a directory\n"},
      {"a complete run", "", 1, {}, 0, ""},
  };
#ifdef _WIN32
  cases.push_back({"a console whose reader has gone", "", 1, closedConsole, 8, ""});
#else
  // A reader that has gone ends the run quietly: by the signal, or where that is ignored, with
  // the code. (Windows has no such signal, no limit on the size of a process's files and no
  // device that is always full, so its run has only the cases above.)
  cases.push_back({"a console whose reader has gone", "", 1, closedConsole, -1, "", SIGPIPE});
  closedConsole.IgnorePipeSignal = true;
  cases.push_back({"a console whose reader has gone, its signal ignored", "", 1, closedConsole, 8, ""});
  // A limit on the size of files stands in for a full disk: early, and at the last write.
  fixture::RunSetup smallFiles, mediumFiles, fullConsole;
  smallFiles.FileSizeLimit = 1024;
  mediumFiles.FileSizeLimit = 4096;
  fullConsole.Output = fixture::OutputTo::File;
  fullConsole.OutputFile = "/dev/full";
  cases.push_back({"a list that cannot be written at its start", "TITLE big.tit\r\n", 1, smallFiles, 7,
                   "tapcat: TAPE7.Txt: File too large\n"});
  cases.push_back({"a list that cannot be written at its end", "", 20, mediumFiles, 7,
                   "tapcat: TAPE7.Txt: File too large\n"});
  cases.push_back({"a console that cannot be written", "", 1, fullConsole, 8,
                   "tapcat: standard output: No space left on device\n"});
#endif
  for (const Case& c : cases) {
    FreshFolder();
    PutAvt("TAPE7.Avt", SmallTape());
    Put("big.tit", std::string(2000, 'T') + "\r\n");
    std::filesystem::create_directories(Path("afolder"));
    std::string ini = c.settings;
    for (int i = 0; i < c.areas; ++i) ini += "AREA DOCS\r\n";
    Put("TAPE7.Ini", ini);
    Put("TAPE7.Txt", kOldList);
    auto expected = Snapshot();

    const fixture::RunResult run = RunWith({"TAPE7"}, c.setup);

    EXPECT_EQ(run.ExitCode, c.code) << c.what;
    EXPECT_EQ(run.Signal, c.signal) << c.what;
    EXPECT_EQ(NativeLines(run.Error), c.error) << c.what;
    auto after = Snapshot();
    if (c.code == 0) {
      EXPECT_EQ(after["TAPE7.Txt"].rfind("\r\nThis list created at ", 0), 0u) << c.what;
      expected["TAPE7.Txt"] = after["TAPE7.Txt"];
    }
    EXPECT_EQ(after, expected) << c.what;  // no other file made or changed
  }
}

TEST_F(TapcatRun, DevicesAreWrittenAndNeverReplaced) {
#ifdef _WIN32
  const std::string nothing = "NUL";
#else
  const std::string nothing = "/dev/null";
#endif
  PutAvt("TAPE7.Avt", SmallTape());
  Put("TAPE7.Ini", "OUTFILE " + nothing + "\r\nAREA DOCS\r\n");
  const auto before = Snapshot();
  const fixture::RunResult run = Run({"TAPE7"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(Snapshot(), before);
#ifndef _WIN32
  // Run as root too, the device stays a device.
  for (const char* device : {"/dev/null", "/dev/full"})
    EXPECT_EQ(std::filesystem::status(device).type(), std::filesystem::file_type::character) << device;
#endif
}

#ifndef _WIN32
// Named pipes of this kind are a POSIX thing; Windows makes its own only within a process.
TEST_F(TapcatRun, APipeReceivesTheListAndStaysAPipe) {
  PutAvt("TAPE7.Avt", SmallTape());
  Put("TAPE7.Ini", "AREA DOCS\r\n");
  ASSERT_EQ(Run({"TAPE7"}).ExitCode, 0);
  const std::string list = Read("TAPE7.Txt");

  ASSERT_EQ(::mkfifo(Path("pipe.txt").c_str(), 0600), 0);
  Put("TAPE7.Ini", "OUTFILE pipe.txt\r\nAREA DOCS\r\n");
  std::string received;
  std::thread reader([&] {
    std::ifstream in(Path("pipe.txt"), std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  const fixture::RunResult run = Run({"TAPE7"});
  reader.join();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(received, list);
  EXPECT_EQ(std::filesystem::status(Path("pipe.txt")).type(), std::filesystem::file_type::fifo);
}
#endif

}  // namespace
}  // namespace tapcat_test
