// The simulated Arvid program: its strict reading of request files, and whole runs with the
// log and the exit code a test relies on.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kasset/arvidsim/RequestFile.h"
#include "tests/kasset/harness/ScriptedHost.h"

#ifdef _WIN32
#include <direct.h>
#include <process.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using arvidsim::ParseRequestFile;
using arvidsim::RequestKind;

// Fields leave out the kind word but keep empty ones, so "MAKE-FOLDER||TOP" has two fields, the
// first empty. Line holds the request's text without its CR LF, which the log's DONE lines rely
// on.
TEST(RequestFileReading, SoundFileGivesEveryRequestInOrder) {
  arvidsim::RequestFile file = ParseRequestFile(
      "GET-FILE||README.TXT|C:\\INCOMI~1\\\r\n"
      "GET-FOLDER|DOCS\\OLD\\|SUB|D:\\\r\n"
      "MAKE-FOLDER|DOCS|NEW\r\n"
      "MAKE-FOLDER||TOP\r\n"
      "PUT-FILE|C:\\WORK\\|REPORT.DOC|DOCS\\NEW\r\n"
      "PUT-FOLDER|C:\\WORK\\|\x8f\xa0\xaf\xaa\xa0|\r\n"  // a name in code page 866
      "DISMOUNT\r\n");
  EXPECT_TRUE(file.Faults.empty());
  ASSERT_EQ(file.Requests.size(), 7u);
  const RequestKind kinds[] = {RequestKind::GetFile,    RequestKind::GetFolder,
                               RequestKind::MakeFolder, RequestKind::MakeFolder,
                               RequestKind::PutFile,    RequestKind::PutFolder,
                               RequestKind::Dismount};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(file.Requests[i].Kind, kinds[i]) << i;
  EXPECT_EQ(file.Requests[1].Fields, (std::vector<std::string>{"DOCS\\OLD\\", "SUB", "D:\\"}));
  EXPECT_EQ(file.Requests[4].Line, "PUT-FILE|C:\\WORK\\|REPORT.DOC|DOCS\\NEW");
}

// Each case must give exactly one fault, so a line is reported with a single reason. The field
// counts leave out the kind word: "GET-FILE||A|C:\|X" has four fields after it, and "DISMOUNT|"
// has one, which is empty.
TEST(RequestFileReading, FaultyLinesAreReportedWithTheirReason) {
  struct Case {
    const char* Line;
    const char* Reason;
  };
  const Case cases[] = {
      {"FETCH|A|B|C", "unknown line kind"},
      {"get-file||A|C:\\", "unknown line kind"},
      {"GET-FILE||A|C:\\|X", "expected 3 fields, found 4"},
      {"MAKE-FOLDER|NEW", "expected 2 fields, found 1"},
      {"DISMOUNT|", "expected 0 fields, found 1"},
      {"GET-FILE|DOCS|A|C:\\", "tape folder does not end with \\"},
      {"GET-FILE|\\DOCS\\|A|C:\\", "tape folder starts with \\"},
      {"GET-FILE|DOCS\\\\OLD\\|A|C:\\", "empty folder name in tape folder"},
      {"GET-FILE||A|C:\\IN", "folder of this machine does not end with \\"},
      {"GET-FILE||A|", "empty folder of this machine"},
      {"GET-FOLDER|||C:\\", "empty name"},
      {"PUT-FILE|C:\\|A|DOCS\\", "tape folder ends with \\"},
      {"PUT-FILE|C:|A|DOCS", "folder of this machine does not end with \\"},
      {"PUT-FILE|C:\\|SUB\\A|DOCS", "name holds \\"},
      {"MAKE-FOLDER|DOCS|", "empty name"},
      {"GET-FILE||A\tB|C:\\", "control byte in the line"},
      {"", "empty line"},
  };
  for (const Case& c : cases) {
    arvidsim::RequestFile file = ParseRequestFile(std::string(c.Line) + "\r\n");
    ASSERT_EQ(file.Faults.size(), 1u) << c.Line;
    EXPECT_EQ(file.Faults[0].Reason, c.Reason) << c.Line;
    EXPECT_EQ(file.Faults[0].LineNumber, 1) << c.Line;
    EXPECT_TRUE(file.Requests.empty()) << c.Line;
  }
}

TEST(RequestFileReading, FileLevelFaults) {
  struct Case {
    const char* Bytes;
    int LineNumber;
    const char* Reason;
  };
  const Case cases[] = {
      {"", 0, "the request file holds no request"},
      {"DISMOUNT", 1, "line does not end with CR LF"},
      {"MAKE-FOLDER||A\r\nDISMOUNT\n", 2, "line does not end with CR LF"},
      {"MAKE-FOLDER||A\nDISMOUNT\r\n", 1, "control byte in the line"},  // a bare LF
      {"DISMOUNT\r\nMAKE-FOLDER||A\r\n", 1, "DISMOUNT is not the last line"},
  };
  for (const Case& c : cases) {
    arvidsim::RequestFile file = ParseRequestFile(c.Bytes);
    ASSERT_EQ(file.Faults.size(), 1u) << c.Bytes;
    EXPECT_EQ(file.Faults[0].LineNumber, c.LineNumber) << c.Bytes;
    EXPECT_EQ(file.Faults[0].Reason, c.Reason) << c.Bytes;
  }
}

// ---- Whole runs ---------------------------------------------------------------------------

#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

// Runs the program, waits for it and returns its exit code. The pointers in argv lead into the
// strings of all, so all must not change once they are taken, and the list has to end with a null
// pointer.
int RunProgram(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
#ifdef _WIN32
  // The runtime joins the arguments with spaces; none of these holds one.
  return static_cast<int>(_spawnv(_P_WAIT, program.c_str(), argv.data()));
#else
  pid_t child = fork();
  if (child == 0) {
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit ends the child at once, so it neither goes on running
    // the tests nor flushes output buffers copied from the parent; 127 differs from the codes the
    // tests expect.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit code; -1 keeps it apart from real codes, which are 0 to
  // 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

// Binary mode keeps CR LF as written, which the log comparisons need. A file that cannot be opened
// reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test its own folder, named after the test, holding the request file, the log and the
// copy. SetUp fixes folder_ first, because Path builds on it.
class ArvidSimRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = ::testing::TempDir() + "arvidsim_" + name;
    while (!folder_.empty() && (folder_.back() == '/' || folder_.back() == '\\')) folder_.pop_back();
    // The folder outlives the test run and the log is only appended to, so leftovers would spoil
    // exact comparisons and let a missing request file seem present. Removing a file that is not
    // there does no harm.
    for (const char* file : {"AVCOMSTR.LOG", "COMP.000", "COPY"}) std::remove(Path(file).c_str());
#ifdef _WIN32
    _mkdir(folder_.c_str());
#else
    // Fails harmlessly when the folder is left from an earlier run.
    mkdir(folder_.c_str(), 0777);
#endif
    program_ = harness::ProgramFolder() + kSeparator + "arvidsim";
#ifdef _WIN32
    program_ += ".exe";
#endif
  }
  std::string Path(const std::string& file) const { return folder_ + kSeparator + file; }
  void WriteRequest(const std::string& bytes) const {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the program starts. Binary mode stops Windows from turning LF into CR LF a second time.
    std::ofstream(Path("COMP.000"), std::ios::binary) << bytes;
  }
  std::string folder_, program_;
};

TEST_F(ArvidSimRun, SoundFileIsDoneAndEndsWithTheChosenCode) {
  const std::string request = "GET-FILE||README.TXT|C:\\IN\\\r\nDISMOUNT\r\n";
  WriteRequest(request);
  std::vector<std::string> args{"-T" + folder_, "-Y_AVCOMST.EXE", "-E5", "-C" + Path("COPY"),
                                "@" + Path("COMP.000")};
  EXPECT_EQ(RunProgram(program_, args), 5);
  // The whole log is compared: the RUN line repeats the arguments joined by single spaces,
  // including -Y, which has no other effect. Tests that change the argument order must change this
  // text too.
  EXPECT_EQ(ReadAll(Path("AVCOMSTR.LOG")),
            "RUN " + args[0] + " " + args[1] + " " + args[2] + " " + args[3] + " " + args[4] +
                "\r\n"
                "DONE GET-FILE||README.TXT|C:\\IN\\\r\n"
                "DONE DISMOUNT\r\n"
                "EXIT 5\r\n");
  EXPECT_EQ(ReadAll(Path("COPY")), request);

  // A second run appends; without -E the code is 0.
  EXPECT_EQ(RunProgram(program_, {"-T" + folder_, "@" + Path("COMP.000")}), 0);
  std::string log = ReadAll(Path("AVCOMSTR.LOG"));
  // "EXIT 0" with CR LF is 8 bytes, so this looks at the last line only, past the account of the
  // first run.
  EXPECT_EQ(log.substr(log.size() - 8), "EXIT 0\r\n");
}

TEST_F(ArvidSimRun, FaultyFileIsRefusedWithItsOwnCode) {
  WriteRequest("MAKE-FOLDER||NEW\r\nCOPY|A|B\r\n");
  EXPECT_EQ(RunProgram(program_, {"-T" + folder_, "-E0", "@" + Path("COMP.000")}), 2);
  std::string log = ReadAll(Path("AVCOMSTR.LOG"));
  EXPECT_NE(log.find("BAD 2: unknown line kind: COPY|A|B\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("DONE"), std::string::npos) << log;
  EXPECT_NE(log.find("EXIT 2\r\n"), std::string::npos) << log;
}

TEST_F(ArvidSimRun, MissingRequestFileOrBadCommandLineGiveCodeOne) {
  // SetUp removed COMP.000, so this run must come before WriteRequest. The three runs share one
  // log, which is read once at the end for a reason from each.
  EXPECT_EQ(RunProgram(program_, {"-T" + folder_, "@" + Path("COMP.000")}), 1);
  EXPECT_EQ(RunProgram(program_, {"-T" + folder_}), 1);
  WriteRequest("DISMOUNT\r\n");
  // "five" has no leading digits, so the number does not reach the end of the text and the option
  // is refused. That happens before the request file is opened, so its sound content makes no
  // difference.
  EXPECT_EQ(RunProgram(program_, {"-T" + folder_, "-Efive", "@" + Path("COMP.000")}), 1);
  std::string log = ReadAll(Path("AVCOMSTR.LOG"));
  EXPECT_NE(log.find("BAD request file cannot be read"), std::string::npos) << log;
  EXPECT_NE(log.find("BAD command line: no request file"), std::string::npos) << log;
  EXPECT_NE(log.find("BAD command line: exit code five"), std::string::npos) << log;
}

#ifndef _WIN32
TEST_F(ArvidSimRun, PathsInThePluginsFormAreMappedNatively) {
  WriteRequest("DISMOUNT\r\n");
  std::string request = Path("COMP.000");
  // Only the request path gets backslashes; the -T folder stays native, so the log is found where
  // the test looks for it. Code 0 shows the file was opened under the converted name.
  for (char& c : request)
    if (c == '/') c = '\\';
  EXPECT_EQ(RunProgram(program_, {"-T" + folder_, "@" + request}), 0);
  EXPECT_NE(ReadAll(Path("AVCOMSTR.LOG")).find("DONE DISMOUNT"), std::string::npos);
}
#endif

}  // namespace
