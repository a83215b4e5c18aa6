// Running a program behind the saved screen and the console title, in its own folder.
#ifdef _WIN32
#include <windows.h>
#endif

#include <cctype>
#include <fstream>

#include "kasset/frame/Processes.h"
#include "kasset/host/FARLang.h"
#include "kasset/platform/Platform.h"
#include "tests/kasset/frame/FrameFixture.h"

namespace frametest {
namespace {

// Starts a probe program through RunAndWait and checks its exit code, the folder and arguments it
// saw, and that screen and console title are put back, also when the program cannot be started.
// SetUp names a report file in the environment, the probe writes it, and the test reads it once
// RunAndWait has returned. The host's call log shows the screen being saved and restored.
// ProgramOfCommand, which finds the program's name in a command line, is tested on strings alone.
bool SameFolder(const std::string& first, const std::string& second) {
#ifdef _WIN32
  // Folder identities are not always available (wine); the names are compared instead.
  auto plain = [](std::string folder) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    // The cast matters: toupper is undefined for a negative char, which bytes from 0x80 up can be.
    for (char& c : folder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return folder;
  };
  return plain(first) == plain(second);
#else
  return std::filesystem::equivalent(first, second);
#endif
}

class ProcessesTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetEnvironment("KASSET_PROBE_REPORT", (Temp() / "probe.txt").string());
  }
  // The probe program beside this test, in the plugin's own path form.
  static std::string Probe() {
#ifdef _WIN32
    return PluginPath(ProgramFolder() + "kasset_frame_probe.exe");
#else
    return PluginPath(ProgramFolder() + "kasset_frame_probe");
#endif
  }
  // What the probe wrote: its working folder, then its arguments.
  std::vector<std::string> ProbeReport() const {
    // If no program ran, the file does not open and the result is empty; the test of a missing
    // program relies on that.
    std::ifstream in(Temp() / "probe.txt", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  std::vector<std::string> ConsoleLog() const {
    std::ifstream in(Temp() / "console.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Expects exactly two calls in the log, so a test that runs several programs must clear it
  // before each. In Far's API the corner -1, -1 stands for the far edge of the screen.
  void ExpectScreenSavedAndRestored() {
    const auto& calls = Host().Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Service, "SaveScreen");
    EXPECT_EQ(std::vector<int>({calls[0].X1, calls[0].Y1, calls[0].X2, calls[0].Y2}),
              std::vector<int>({0, 0, -1, -1}));
    EXPECT_EQ(calls[1].Service, "RestoreScreen");
    EXPECT_EQ(calls[1].Plugin, calls[0].Plugin);
  }
};

TEST_F(ProcessesTest, RunAndWaitGivesTheExitCodeAndPassesAQuotedParameter) {
  const std::string title = platform::ConsoleTitle();
  // The space in the folder name makes quoting necessary: unquoted, the request would reach the
  // probe as two arguments and the report would have five lines instead of four.
  const std::string request = "@" + PluginPath(Temp() / "request dir" / "COMP.000");
  // The probe's first argument is also the exit code it returns, here 7.
  EXPECT_EQ(kasset::RunAndWait(Probe() + " 7 -Y", request), 7);

  const std::vector<std::string> report = ProbeReport();
  ASSERT_EQ(report.size(), 4u);
  EXPECT_TRUE(SameFolder(report[0], ProgramFolder()))
      << report[0] << " is not " << ProgramFolder();
  EXPECT_EQ(report[1], "7");
  EXPECT_EQ(report[2], "-Y");
  EXPECT_EQ(report[3], request);

  ExpectScreenSavedAndRestored();
  EXPECT_EQ(platform::ConsoleTitle(), title);
#ifndef _WIN32
  const std::vector<std::string> console = ConsoleLog();
  ASSERT_EQ(console.size(), 4u);
  EXPECT_EQ(console[0], "cursor 0 0");
  // Only the start is compared, because the rest of the line may vary with the console.
  EXPECT_EQ(console[1].rfind("fill 0 ", 0), 0u) << console[1];
  EXPECT_EQ(console[2], "title " + Msg(kasset::MArvidConsoleTitle));
  EXPECT_EQ(console[3], "title " + title);
#endif
}

TEST_F(ProcessesTest, RunAndWaitPassesExitCodes) {
  // 127 and 200 must come back as they are: neither may be taken for a failed start, which is -1,
  // nor turn negative.
  for (int code : {0, 3, 127, 200}) {
    Host().ClearCalls();
    EXPECT_EQ(kasset::RunAndWait(Probe(), std::to_string(code)), code);
    ExpectScreenSavedAndRestored();
  }
}

TEST_F(ProcessesTest, RunAndWaitOfAMissingProgramGivesMinusOneAndPutsEverythingBack) {
  const std::string title = platform::ConsoleTitle();
  const std::string missing = PluginPath(Temp() / "no such folder" / "ARVID20.EXE");
  // Two ways to be missing: the whole folder, and just the file in an existing folder.
  for (const std::string& command : {missing + " -Y_AVCOMST.EXE", PluginPath(Temp() / "NONE.EXE")}) {
    SCOPED_TRACE(command);
    Host().ClearCalls();
    EXPECT_EQ(kasset::RunAndWait(command, "@X"), -1);
    ExpectScreenSavedAndRestored();
    EXPECT_EQ(platform::ConsoleTitle(), title);
  }
  EXPECT_TRUE(ProbeReport().empty());
}

TEST_F(ProcessesTest, RunAndWaitRunsInTheProgramsFolderWhateverItsParametersName) {
  const std::string elsewhere = PluginPath(Temp() / "tapes");
  // The parameter holds backslashes of its own, the last one at the very end of the command. A
  // folder cut at the last backslash of the whole command would therefore be wrong; the program's
  // name has to be separated first.
  EXPECT_EQ(kasset::RunAndWait(Probe() + " 3 -T" + elsewhere + "\\", "@X"), 3);
  const std::vector<std::string> report = ProbeReport();
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(SameFolder(report[0], ProgramFolder()))
      << report[0] << " is not " << ProgramFolder();
}

TEST(CommandLineTest, ProgramOfCommand) {
  struct Case {
    std::string Command, Program;
  };
  // A name ending in .EXE, in either case, may contain spaces without quotes: C:\Program
  // Files\Arvid\ARVID20.EXE -Y keeps the one in the folder. D:\AV\avcom -q has no extension and
  // ends at its space. Quotes around a name are dropped.
  const Case cases[] = {
      {"C:\\Arvid\\ARVID20.EXE -Y_AVCOMST.EXE", "C:\\Arvid\\ARVID20.EXE"},
      {"C:\\Arvid\\arvid20.exe -TC:\\TAPES\\", "C:\\Arvid\\arvid20.exe"},
      {"C:\\Program Files\\Arvid\\ARVID20.EXE -Y", "C:\\Program Files\\Arvid\\ARVID20.EXE"},
      {"\"C:\\My Tools\\run.bat\" -x", "C:\\My Tools\\run.bat"},
      {"D:\\AV\\AVCOM.COM", "D:\\AV\\AVCOM.COM"},
      {"D:\\AV\\avcom -q", "D:\\AV\\avcom"},
      {"avcom", "avcom"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kasset::ProgramOfCommand(c.Command), c.Program) << c.Command;
}

}  // namespace
}  // namespace frametest
