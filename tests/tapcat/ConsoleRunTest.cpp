// TAPCAT on today's consoles: the console output in UTF-8 on a UTF-8 terminal, in code page 866
// elsewhere or when asked, the list file in code page 866 with CR LF whatever the console
// shows, names from the command line shown as given, help and version.
#include "ProjectVersion.h"
#include "tests/tapcat/TapcatRun.h"
#ifndef _WIN32
#include "tests/support/RunOnTerminal.h"
#endif

namespace tapcat_test {
namespace {

using fixture::Dir;
using fixture::DosTime;
using fixture::File;
using pictures::Win;
using Env = std::vector<std::pair<std::string, std::string>>;
using pictures::OemLines;
using pictures::Utf8Lines;

std::string Rule(const char* piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

fixture::AvtTape MusicTape() {
  fixture::AvtTape tape;
  tape.Root = {Dir("MUSIC",
                   {File("readme.txt", 1234, DosTime(2026, 12, 15), "Read me first"),
                    File(Win("Группа крови.mp3"), 4500000, DosTime(2026, 11, 16), Win("Кино, 1988"))},
                   0, Win("Музыка"))};
  return tape;
}

// The console of a run on the configuration `name` (the name as given on the command line,
// the catalogue and list names derived from it) with one area MUSIC, as pictures.
std::vector<std::string> Console(const std::string& name) {
  const std::string separator = Rule("─", 3) + "┼" + Rule("─", 17) + "┼" + Rule("─", 31) + "┼" + Rule("─", 7) +
                                "┼" + Rule("─", 5) + "┼" + Rule("─", 11);
  return {
      " Tapelister. Version 1.2  (printable lists of Arvid tape catalogues)",
      "",
      "Current configuration",
      "   Configuration file : " + name + ".Ini",
      "   Source file        : " + name + ".Avt",
      "   Output file        : " + name + ".Txt",
      "   Title  file        : " + name + ".Tit",
      "   Comment            : Песни",
      "   Show dots          : TRUE",
      "   Include dirs       : FALSE",
      "   New files age      : 30 days",
      "   Preserve case      : FALSE",
      "   Statistics         : TRUE",
      "   Areas to proceed   : 2",
      "",
      "## │       Dir       │          Description          │ Files │ Dir │  Size (K)",
      separator,
      "01 │ MUSIC           │ Музыка                        │ 00002 │ --- │      4,395",
      "   │ VIDEO           │ <Not found>                   │       │     │",
      separator,
      "01 │                 │                               │ 00002 │ 000 │      4,395",
      "",
      "Work time : 00:00:04",
  };
}

class TapcatConsole : public TapcatRun {
 protected:
  void PutTape(const std::string& name) {
    PutAvt(name + ".Avt", MusicTape());
    PutIni(name + ".Ini", {"COMMENT " + pictures::Oem("Песни"), "AREA MUSIC", "AREA VIDEO"});
  }
  Env WithClock(Env env) const {
    env.emplace_back("TAPCAT_CLOCK", kClock);
    return env;
  }
  fixture::RunResult Piped(const std::vector<std::string>& args, const Env& env = {{"LC_ALL", "C"}}) {
    return fixture::RunProgram(fixture::ProgramPath("tapcat"), args, folder_->Path(), WithClock(env));
  }
#ifndef _WIN32
  fixture::RunResult OnTerminal(const std::vector<std::string>& args, const Env& env = {{"LC_ALL", "C.UTF-8"}}) {
    return fixture::RunOnTerminal(fixture::ProgramPath("tapcat"), args, folder_->Path(), WithClock(env));
  }
#endif
};

TEST_F(TapcatConsole, TheOptionsChooseTheEncodingNotOfTheListFile) {
  PutTape("TAPE7");
  const fixture::RunResult piped = Piped({"TAPE7"});
  EXPECT_EQ(piped.ExitCode, 0);
  EXPECT_EQ(piped.Output, OemLines(Console("TAPE7")));
  const std::string list = Read("TAPE7.Txt");
  const std::string head = pictures::Lines({"", "This list created at Tue, 15 Dec 2026, 07:16", "", pictures::Rep("▓", 77)});
  EXPECT_EQ(list.substr(0, head.size()), head);
  EXPECT_NE(list.find(pictures::Oem("\r\nгруппа кров►      4,500,000  16-11-26* Кино, 1988\r\n")), std::string::npos);

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"TAPE7", "--utf8"}, {"--utf8", "TAPE7"}, {"--cp866", "--utf8", "TAPE7"}}) {
    const fixture::RunResult run = Piped(args);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Output, Utf8Lines(Console("TAPE7"))) << testing::PrintToString(args);
    // The list is a page for printing: code page 866 and CR LF, whatever the console shows.
    EXPECT_EQ(Read("TAPE7.Txt"), list) << testing::PrintToString(args);
  }
  EXPECT_EQ(Piped({"TAPE7", "--cp866"}).Output, OemLines(Console("TAPE7")));
}

TEST_F(TapcatConsole, LongOptionsOnlyInTheirExactSpelling) {
  struct Case {
    std::vector<std::string> Args;
    std::vector<std::string> Want;
    int Code;
  } cases[] = {
      {{"--UTF8"}, {"--UTF8.Ini not found."}, 2},
      {{"--utf-8", "TAPE7"}, {"--utf-8.Ini not found."}, 2},
      // Beside the long options there is no argument: the usage.
      {{"--utf8", "--cp866"}, {"Use : TAPCAT <inifile>"}, 1},
  };
  for (const Case& c : cases) {
    const fixture::RunResult run = Piped(c.Args);
    std::vector<std::string> want = {" Tapelister. Version 1.2  (printable lists of Arvid tape catalogues)"};
    want.insert(want.end(), c.Want.begin(), c.Want.end());
    EXPECT_EQ(run.ExitCode, c.Code) << testing::PrintToString(c.Args);
    EXPECT_EQ(run.Output, OemLines(want)) << testing::PrintToString(c.Args);
  }
}

TEST_F(TapcatConsole, HelpAndVersion) {
  const fixture::RunResult help = Piped({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  for (const char* part : {"Usage: tapcat NAME\r\n", "  --utf8 ", "  --cp866 ", "--help", "  --version ",
                           "Exit codes: 0 done, 1 no argument", "6 no AREA line", "7 the list file",
                           "man tapcat\r\n"})
    EXPECT_NE(help.Output.find(part), std::string::npos) << part;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-h"}, {"/?"}, {"TAPE7", "--help"}}) {
    const fixture::RunResult run = Piped(args);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Output, help.Output) << testing::PrintToString(args);
  }
  const fixture::RunResult version = Piped({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Output,
            std::string("tapcat (Arvid tape tools) ") + tape::kProjectVersion + ", file formats of release 1.2\r\n");
  EXPECT_FALSE(Exists("TAPE7.Txt"));
}

#ifndef _WIN32

TEST_F(TapcatConsole, TheLocaleChoosesTheEncodingOnPipesAndTerminalsAlike) {
  PutTape("TAPE7");
  Piped({"TAPE7"});
  const std::string list = Read("TAPE7.Txt");
  struct Case {
    Env Locale;
    std::vector<std::string> Args;
    std::string Want;
  } cases[] = {
      {{{"LC_ALL", "C.UTF-8"}}, {"TAPE7"}, Utf8Lines(Console("TAPE7"))},
      {{{"LC_ALL", "C.UTF-8"}}, {"TAPE7", "--cp866"}, OemLines(Console("TAPE7"))},
      {{{"LC_ALL", "C"}}, {"TAPE7"}, OemLines(Console("TAPE7"))},
      {{{"LC_ALL", "C"}}, {"--utf8", "TAPE7"}, Utf8Lines(Console("TAPE7"))},
      {{{"LC_ALL", "POSIX"}}, {"TAPE7"}, OemLines(Console("TAPE7"))},
      {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "ru_RU.UTF-8"}}, {"TAPE7"}, Utf8Lines(Console("TAPE7"))},
      {{{"LC_ALL", "ru_RU.KOI8-R"}}, {"TAPE7"}, OemLines(Console("TAPE7"))},
  };
  for (const Case& c : cases) {
    for (const bool terminal : {false, true}) {
      const fixture::RunResult run = terminal ? OnTerminal(c.Args, c.Locale) : Piped(c.Args, c.Locale);
      const std::string where = testing::PrintToString(c.Locale) + testing::PrintToString(c.Args) +
                                (terminal ? " on a terminal" : " on a pipe");
      EXPECT_EQ(run.ExitCode, 0) << where;
      EXPECT_EQ(run.Output, c.Want) << where;
      EXPECT_EQ(Read("TAPE7.Txt"), list) << where;
    }
  }
}

TEST_F(TapcatConsole, NamesFromTheCommandLineAreShownAsGiven) {
  PutTape("ЛЕНТА");
  const fixture::RunResult run = OnTerminal({"ЛЕНТА"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, Utf8Lines(Console("ЛЕНТА")));
  EXPECT_TRUE(Exists("ЛЕНТА.Txt"));
  const fixture::RunResult missing = OnTerminal({"ЛЕНТА2"});
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_EQ(missing.Output,
            Utf8Lines({" Tapelister. Version 1.2  (printable lists of Arvid tape catalogues)", "ЛЕНТА2.Ini not found."}));
  // In code page 866 output the name typed in UTF-8 is shown in 866.
  const fixture::RunResult piped = Piped({"ЛЕНТА2"});
  EXPECT_EQ(piped.Output,
            OemLines({" Tapelister. Version 1.2  (printable lists of Arvid tape catalogues)", "ЛЕНТА2.Ini not found."}));
}

#endif

}  // namespace
}  // namespace tapcat_test
