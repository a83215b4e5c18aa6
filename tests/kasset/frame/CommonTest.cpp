// Shared utilities: running a program behind the saved screen, texts, paths, the info panel.
#ifdef _WIN32
#include <windows.h>  // before the plugin's headers, which set aside two of its macros
#endif

#include <cctype>
#include <fstream>
#include <sstream>

#include "kasset/frame/Common.h"
#include "kasset/host/FARLang.h"
#include "kasset/platform/Platform.h"
#include "tests/kasset/frame/FrameFixture.h"

namespace frametest {
namespace {

// The code pages the plugin's users have: OEM 866 and ANSI 1251 (always so natively).
bool RussianCodePages() {
#ifdef _WIN32
  return GetOEMCP() == 866 && GetACP() == 1251;
#else
  return true;
#endif
}

// Under Windows trailing separators are dropped and letters upper-cased before the names are
// compared, so "C:\Out\" and "c:\out" count as one folder. Elsewhere the file system is asked,
// which needs the folders to exist.
bool SameFolder(const std::string& first, const std::string& second) {
#ifdef _WIN32
  // Folder identities are not always available (wine); the names are compared instead.
  auto plain = [](std::string folder) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    // The cast keeps bytes above 0x7F from reaching toupper as negative numbers, for which its
    // behaviour is undefined.
    for (char& c : folder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return folder;
  };
  return plain(first) == plain(second);
#else
  return std::filesystem::equivalent(first, second);
#endif
}

class CommonTest : public FrameTest {
 protected:
  // The base class must run first, since it chooses the folder that Temp() returns. The probe is a
  // separate process and finds its report file through this environment variable, so the variable
  // has to be set before any program is started.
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
    // When the probe never ran there is no file, the stream reads nothing and the result is empty.
    // The test of missing programs relies on this.
    std::ifstream in(Temp() / "probe.txt", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  std::vector<std::string> ConsoleLog() const {
    // The file that FrameTest::SetUp names in KASSET_CONSOLE_LOG; one logged console action per
    // line, in the order they happened.
    std::ifstream in(Temp() / "console.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Expects exactly two calls in the host's record, so a caller that runs several programs has to
  // clear the record before each one. A failed ASSERT leaves only this helper, and the calling
  // test goes on.
  void ExpectScreenSavedAndRestored() {
    const auto& calls = Host().Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Service, "SaveScreen");
    // From 0,0 to -1,-1 is the host's way of naming the whole screen.
    EXPECT_EQ(std::vector<int>({calls[0].X1, calls[0].Y1, calls[0].X2, calls[0].Y2}),
              std::vector<int>({0, 0, -1, -1}));
    EXPECT_EQ(calls[1].Service, "RestoreScreen");
    // The restore has to carry the same handle as the save, or the host would put back some other
    // saved area.
    EXPECT_EQ(calls[1].Plugin, calls[0].Plugin);
  }
};

// The command brings the program and two arguments of its own, and the second parameter of
// RunAndWait must arrive as one further argument. The folder "request dir" has a space in it, so
// without quoting the request would reach the probe in two pieces and the report would have five
// lines instead of four.
TEST_F(CommonTest, RunAndWaitGivesTheExitCodeAndPassesAQuotedParameter) {
  const std::string title = platform::ConsoleTitle();
  const std::string request = "@" + PluginPath(Temp() / "request dir" / "COMP.000");
  // The probe ends with its first argument as exit code, so the 7 written in the command is the 7
  // expected back.
  EXPECT_EQ(kasset::RunAndWait(Probe() + " 7 -Y", request), 7);

  const std::vector<std::string> report = ProbeReport();
  // One line for the working folder and three for the arguments. This has to be an ASSERT, because
  // the lines are indexed below.
  ASSERT_EQ(report.size(), 4u);
  EXPECT_TRUE(SameFolder(report[0], ProgramFolder()))
      << report[0] << " is not " << ProgramFolder();
  EXPECT_EQ(report[1], "7");
  EXPECT_EQ(report[2], "-Y");
  EXPECT_EQ(report[3], request);

  ExpectScreenSavedAndRestored();
  EXPECT_EQ(platform::ConsoleTitle(), title);
#ifndef _WIN32
  // The order matters here: the cursor and the fill come first, then the plugin's title is set,
  // and the old title is put back last.
  const std::vector<std::string> console = ConsoleLog();
  ASSERT_EQ(console.size(), 4u);
  EXPECT_EQ(console[0], "cursor 0 0");
  // rfind from position 0 is a test for a prefix; what follows "fill 0 " is only printed on
  // failure, not checked.
  EXPECT_EQ(console[1].rfind("fill 0 ", 0), 0u) << console[1];
  EXPECT_EQ(console[2], "title " + Msg(kasset::MArvidConsoleTitle));
  EXPECT_EQ(console[3], "title " + title);
#endif
}

TEST_F(CommonTest, RunAndWaitPassesExitCodes) {
  // The command has no arguments of its own, so the number passed as the parameter is the probe's
  // first argument: "200" is turned back into 200 and returned. None of the codes, 127 included,
  // may be mistaken for a failed start, which gives -1.
  for (int code : {0, 3, 127, 200}) {
    Host().ClearCalls();
    EXPECT_EQ(kasset::RunAndWait(Probe(), std::to_string(code)), code);
    ExpectScreenSavedAndRestored();
  }
}

TEST_F(CommonTest, RunAndWaitOfAMissingProgramGivesMinusOneAndPutsEverythingBack) {
  const std::string title = platform::ConsoleTitle();
  const std::string missing = PluginPath(Temp() / "no such folder" / "ARVID20.EXE");
  // Two ways for a program to be missing: a folder that does not exist, with spaces in its name
  // and arguments after the program, and an absent file in a folder that does exist.
  for (const std::string& command : {missing + " -Y_AVCOMST.EXE", PluginPath(Temp() / "NONE.EXE")}) {
    SCOPED_TRACE(command);
    Host().ClearCalls();
    EXPECT_EQ(kasset::RunAndWait(command, "@X"), -1);
    ExpectScreenSavedAndRestored();
    EXPECT_EQ(platform::ConsoleTitle(), title);
  }
  // Looked at after both commands, so it shows that neither of them started the probe.
  EXPECT_TRUE(ProbeReport().empty());
}

TEST_F(CommonTest, RunAndWaitRunsInTheProgramsFolderWhateverItsParametersName) {
  const std::string elsewhere = PluginPath(Temp() / "tapes");
  // The last backslash of this command belongs to the -T parameter. Taking the working folder from
  // the whole command text instead of from the program alone would give the tapes folder, which
  // this test never creates.
  EXPECT_EQ(kasset::RunAndWait(Probe() + " 3 -T" + elsewhere + "\\", "@X"), 3);
  const std::vector<std::string> report = ProbeReport();
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(SameFolder(report[0], ProgramFolder()))
      << report[0] << " is not " << ProgramFolder();
}

TEST(CommonTextTest, ProgramOfCommand) {
  struct Case {
    std::string Command, Program;
  };
  // The rows fix where the program ends. A space inside a folder name does not end it when an
  // extension such as .EXE follows, quotes enclose it and are removed, and without an extension
  // the space before the arguments ends it, as in "D:\AV\avcom -q". The letter case is kept as
  // given.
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

TEST(CommonTextTest, SplitFirstComponent) {
  struct Case {
    std::string path, first, rest;
  };
  // The separator goes to neither part: "TAPE07\" leaves an empty rest, just as "TAPE07" does, and
  // a leading backslash gives an empty first component.
  const Case cases[] = {
      {"TAPE07\\DOCS\\OLD", "TAPE07", "DOCS\\OLD"},
      {"TAPE07", "TAPE07", ""},
      {"TAPE07\\", "TAPE07", ""},
      {"\\DOCS", "", "DOCS"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    // A value left over from before must be overwritten even when the first component is empty.
    std::string first = "old";
    kasset::SplitFirstComponent(path, first);
    EXPECT_EQ(first, c.first) << c.path;
    EXPECT_EQ(path, c.rest) << c.path;
  }
}

TEST(CommonTextTest, FileTitleUpper) {
  struct Case {
    std::string path, title;
  };
  // Only the last extension is cut, so "A.B.TDR" keeps "A.B". A dot in a folder name is not taken
  // for an extension, a drive's colon ends the folder part as a backslash does, and a name that is
  // all extension gives an empty title.
  std::vector<Case> cases = {
      {"C:\\Arvid\\TDR\\tape07.tdr", "TAPE07"},
      {"A.B.TDR", "A.B"},
      {"C:\\Arvid\\noext", "NOEXT"},
      {"C:tape.tdr", "TAPE"},
      {"C:\\dir.x\\name", "NAME"},
      {".tdr", ""},
  };
  // Upper-casing bytes above 0x7F depends on the OEM code page (0xF1 becomes 0xF0 here), so this
  // row is added only where the expected bytes hold.
  if (RussianCodePages())
    cases.push_back({"C:\\\xAB\xA5\xAD\xE2\xA0 \xF1.tdr", "\x8B\x85\x8D\x92\x80 \xF0"});
  for (const Case& c : cases) EXPECT_EQ(kasset::FileTitleUpper(c.path), c.title) << c.path;
}

TEST(CommonTextTest, OemAndAnsiConversions) {
  if (!RussianCodePages()) GTEST_SKIP() << "the system's code pages are not 866 and 1251";
  // The byte 0xE0 stands on both sides with different meanings: as OEM input it becomes 0xF0, and
  // as ANSI output it comes from 0xA0. Converting a text twice, or in the wrong direction,
  // therefore damages it.
  EXPECT_EQ(kasset::OemToAnsi("a\xA0\xE0"), "a\xE0\xF0");
  EXPECT_EQ(kasset::AnsiToOem("a\xE0\xF0"), "a\xA0\xE0");
  EXPECT_EQ(kasset::OemUpperCase("tape07 \xA0\xE0"), "TAPE07 \x80\x90");
}

TEST(CommonTextTest, AddTrailingBackslashAndPreferNonEmpty) {
  // A backslash already present is not doubled, and the empty text becomes a lone "\".
  for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
           {"C:\\OUT\\", "C:\\OUT\\"}, {"C:\\OUT", "C:\\OUT\\"}, {"X", "X\\"}, {"", "\\"}}) {
    std::string changed = text;
    kasset::AddTrailingBackslash(changed);
    EXPECT_EQ(changed, expected) << text;
  }
  // The second text wins whenever it is not empty; the first is only the fallback.
  EXPECT_EQ(kasset::PreferNonEmpty("LONGNAME.TXT", "LONGNA~1.TXT"), "LONGNA~1.TXT");
  EXPECT_EQ(kasset::PreferNonEmpty("LONGNAME.TXT", ""), "LONGNAME.TXT");
}

TEST(CommonTextTest, NotReadOnly) {
  // Bit 0x01 alone decides: 0x20 passes and 0x21 does not. 0xFFFFFFFF, which Windows returns when
  // attributes cannot be read, has that bit set and so counts as read-only.
  const std::pair<std::uint32_t, bool> cases[] = {
      {0x00, true}, {0x20, true}, {0x10, true}, {0x01, false}, {0x21, false}, {0xFFFFFFFF, false}};
  for (const auto& [attributes, expected] : cases)
    EXPECT_EQ(kasset::NotReadOnly(attributes), expected) << attributes;
}

TEST_F(CommonTest, IsDirectoryAndShortPathName) {
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is asked about.
  std::ofstream(Temp() / "file.txt") << "x";
  EXPECT_TRUE(kasset::IsDirectory(PluginPath(Temp())));
  EXPECT_FALSE(kasset::IsDirectory(PluginPath(Temp() / "file.txt")));
  EXPECT_FALSE(kasset::IsDirectory(PluginPath(Temp() / "missing")));

  const std::string missing = PluginPath(Temp() / "no such folder" / "long name.txt");
  // A path that cannot be shortened comes back unchanged rather than empty.
  EXPECT_EQ(kasset::ShortPathName(missing), missing);
  // Whether a separate short name exists depends on the volume, so only a non-empty result can be
  // expected.
  EXPECT_FALSE(kasset::ShortPathName(PluginPath(Temp() / "file.txt")).empty());
}

TEST_F(CommonTest, RefreshInfoPanelUpdatesOnlyAnInformationPanel) {
  struct Case {
    const char* name;
    std::optional<int> otherPanelType;
    // Pairs of command number and parameter in the order sent; a parameter of -1 means that it is
    // not compared.
    std::vector<std::pair<int, std::intptr_t>> commands;
  };
  // Command 2 goes out in every case. Commands 4 and 6 follow only when the other panel reports
  // type 3.
  const std::vector<Case> cases = {
      {"information panel", 3, {{2, -1}, {4, 1}, {6, 0}}},
      {"file panel", 0, {{2, -1}}},
      {"no description", std::nullopt, {{2, -1}}},
  };
  // An arbitrary value, easy to recognise, to check that the handle reaches each host call
  // unchanged.
  FarHandle plugin = reinterpret_cast<FarHandle>(std::intptr_t{0x1234});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<PanelInfo> other;
    if (c.otherPanelType) {
      other = PanelInfo{};
      other->PanelType = *c.otherPanelType;
    }
    Host().SetOtherPanel(other);
    Host().ClearCalls();
    kasset::RefreshInfoPanel(plugin);
    const auto calls = Host().CallsOf("Control");
    ASSERT_EQ(calls.size(), c.commands.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].Plugin, plugin);
      EXPECT_EQ(calls[i].Command, c.commands[i].first);
      if (c.commands[i].second >= 0) {
        EXPECT_EQ(calls[i].Param, c.commands[i].second);
      }
    }
  }
  Host().SetOtherPanel(std::nullopt);
}

}  // namespace
}  // namespace frametest
