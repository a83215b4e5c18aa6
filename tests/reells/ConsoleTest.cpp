// REELLS on today's consoles: the encoding of its output chosen by option or by the terminal
// and the locale, names from the command line shown as given, help and version.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ProjectVersion.h"
#include "tests/support/AvtBuilder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Pictures.h"
#ifndef _WIN32
#include "tests/support/RunOnTerminal.h"
#endif

namespace {

using fixture::Dir;
using fixture::DosTime;
using fixture::File;
using Env = std::vector<std::pair<std::string, std::string>>;
using pictures::OemLines;
using pictures::Utf8Lines;


// A tape with Cyrillic names (code page 1251 in the catalogue), a name holding the byte 0x10
// and a description holding the broken bar, which becomes the small square of code page 866.
fixture::AvtTape CyrillicTape() {
  fixture::AvtTape tape;
  tape.Root = {
      Dir(pictures::Win("Музыка"), {File(pictures::Win("Песня.mp3"), 1000, DosTime(2020, 1, 1))},
          DosTime(2020, 1, 2, 3, 4), pictures::Win("Песни")),
      File("A\x10" "B", 5, DosTime(1996, 1, 1), "x \xA6 y"),
  };
  return tape;
}

std::string Spaces(int count) { return std::string(std::size_t(count), ' '); }

// The listing of CyrillicTape as the lister writes it, as pictures: name in 20 columns, size
// right-aligned in 15, date, time, description.
const std::vector<std::string> kListing = {
    "ReelLs. Version 1.2  (c) 2026 Arvid Tape Tools",
    "Processing file TAPE.AVT",
    "",
    "[Root]",
    "Музыка" + Spaces(14) + Spaces(8) + "<1,000> 02.01.2020 03:04  Песни",
    "A►B" + Spaces(17) + Spaces(13) + "5  01.01.1996 00:00  x ■ y",
    "",
    "Total :" + Spaces(13) + Spaces(8) + "<1,005>",
};

const Env kUtf8Locale = {{"LC_ALL", "C.UTF-8"}};
const Env kCLocale = {{"LC_ALL", "C"}};

class ReellsConsole : public ::testing::Test {
 protected:
  ReellsConsole() { fixture::WriteBytes(folder_.File("tape.avt"), fixture::BuildAvt(CyrillicTape())); }

  fixture::RunResult Piped(const std::vector<std::string>& args, const Env& env = kCLocale) {
    return fixture::RunProgram(fixture::ProgramPath("reells"), args, folder_.Path(), env);
  }
#ifndef _WIN32
  fixture::RunResult OnTerminal(const std::vector<std::string>& args, const Env& env = kUtf8Locale) {
    return fixture::RunOnTerminal(fixture::ProgramPath("reells"), args, folder_.Path(), env);
  }
#endif

  fixture::TempFolder folder_;
};

TEST_F(ReellsConsole, TheOptionsChooseTheEncoding) {
  struct Case {
    std::vector<std::string> Args;
    std::string Want;
  } cases[] = {
      {{"tape"}, OemLines(kListing)},
      {{"tape", "--cp866"}, OemLines(kListing)},
      {{"tape", "--utf8"}, Utf8Lines(kListing)},
      {{"--utf8", "tape"}, Utf8Lines(kListing)},
      {{"tape", "--cp866", "--utf8"}, Utf8Lines(kListing)},  // the last one counts
      {{"tape", "--utf8", "--cp866"}, OemLines(kListing)},
      // Other spellings are not the long options: an argument starting with "-" that is no
      // option letter changes nothing.
      {{"tape", "--UTF8"}, OemLines(kListing)},
      {{"tape", "--utf-8"}, OemLines(kListing)},
  };
  for (const auto& c : cases) {
    const auto run = Piped(c.Args);
    EXPECT_EQ(run.ExitCode, 0) << testing::PrintToString(c.Args);
    EXPECT_EQ(run.Output, c.Want) << testing::PrintToString(c.Args);
  }
}

TEST_F(ReellsConsole, LongOptionsInOtherSpellingsAreNoOptions) {
  // As the first argument such a word is the file name.
  const auto run = Piped({"--UTF8", "tape"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Output, OemLines({"ReelLs. Version 1.2  (c) 2026 Arvid Tape Tools", "--UTF8.AVT not found."}));
}

TEST_F(ReellsConsole, NoArgumentBesideTheLongOptionsShowsTheUsage) {
  const std::vector<std::string> usage = {
      "ReelLs. Version 1.2  (c) 2026 Arvid Tape Tools",
      "Use : ReelLs <FileName> [Options]",
      "Valid options are:",
      "  /R : Recursive",
      "  /D : Display only dirs without contents",
      "  /T : Tree (NOT IMPLEMENTED YET)",
      "  /I : Info only",
  };
  auto run = Piped({});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, OemLines(usage));
  run = Piped({"--utf8"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, Utf8Lines(usage));
}

TEST_F(ReellsConsole, HelpAndVersion) {
  const auto help = Piped({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  for (const char* part : {"Usage: reells FILENAME [OPTIONS]\r\n", "  /R ", "  /D ", "  /T ", "  /I ", "  --utf8 ",
                           "  --cp866 ", "--help", "  --version ", "Exit codes: 0 done, 1 no argument",
                           "5 not an AVT file", "man reells\r\n"})
    EXPECT_NE(help.Output.find(part), std::string::npos) << part;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-h"}, {"/?"}, {"tape", "/R", "--help"}, {"--help", "--version"}}) {
    const auto run = Piped(args);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Output, help.Output) << testing::PrintToString(args);
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"tape", "--version"}, {"--version", "-h"}}) {
    const auto run = Piped(args);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Output, std::string("reells (Arvid tape tools) ") + tape::kProjectVersion +
                              ", file formats of release 1.2\r\n")
        << testing::PrintToString(args);
  }
  EXPECT_EQ(Piped({"--utf8", "--help"}).Output.find('\r'), std::string::npos);
}

#ifndef _WIN32

TEST_F(ReellsConsole, TheLocaleChoosesTheEncodingOnPipesAndTerminalsAlike) {
  const std::string utf8 = Utf8Lines(kListing), cp866 = OemLines(kListing);
  struct Case {
    Env Locale;
    std::vector<std::string> Args;
    std::string Want;
  } cases[] = {
      {kUtf8Locale, {"tape"}, utf8},
      {kUtf8Locale, {"tape", "--cp866"}, cp866},
      {kUtf8Locale, {"--cp866", "tape"}, cp866},
      {{{"LC_ALL", "C"}}, {"tape"}, cp866},
      {{{"LC_ALL", "C"}}, {"tape", "--utf8"}, utf8},
      {{{"LC_ALL", "POSIX"}}, {"tape"}, cp866},
      // LC_ALL first, then LC_CTYPE, then LANG.
      {{{"LC_ALL", "C"}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C.UTF-8"}}, {"tape"}, cp866},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, {"tape"}, utf8},
      {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}}, {"tape"}, utf8},
      {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", ""}}, {"tape"}, cp866},
      // A locale this machine lacks (set up on another machine) is judged by its name; a
      // character set other than UTF-8 gets the tapes' own code page.
      {{{"LC_ALL", "xx_XX.utf8"}}, {"tape"}, utf8},
      {{{"LC_ALL", "ru_RU.KOI8-R"}}, {"tape"}, cp866},
      {{{"LC_ALL", "ru_RU.KOI8-R"}}, {"tape", "--utf8"}, utf8},
  };
  for (const auto& c : cases) {
    for (const bool terminal : {false, true}) {
      const auto run = terminal ? OnTerminal(c.Args, c.Locale) : Piped(c.Args, c.Locale);
      const std::string where = testing::PrintToString(c.Locale) + testing::PrintToString(c.Args) +
                                (terminal ? " on a terminal" : " on a pipe");
      EXPECT_EQ(run.ExitCode, 0) << where;
      EXPECT_EQ(run.Output, c.Want) << where;
    }
  }
}

TEST_F(ReellsConsole, NamesFromTheCommandLineAreShownAsGiven) {
  fixture::WriteBytes(folder_.File("дом.avt"), fixture::BuildAvt(CyrillicTape()));
  std::vector<std::string> found = kListing;
  found[1] = "Processing file ДОМ.AVT";
  // The name in capitals, its UTF-8 bytes written as they are, not converted once more.
  for (const char* given : {"ДОМ.AVT", "дом.avt", "Дом"}) {
    const auto run = OnTerminal({given});
    EXPECT_EQ(run.ExitCode, 0) << given;
    EXPECT_EQ(run.Output, Utf8Lines(found)) << given;
  }
  const auto missing = OnTerminal({"нет.avt"});
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_EQ(missing.Output, Utf8Lines({kListing[0], "НЕТ.AVT not found."}));
  // In code page 866 output a name typed in UTF-8 is shown in 866 like the rest of the line,
  // a character that 866 lacks as "?".
  const auto piped = Piped({"ДОМ.AVT"});
  EXPECT_EQ(piped.Output.substr(0, piped.Output.find("\r\n\r\n")),
            pictures::Oem(kListing[0]) + "\r\n" + pictures::Oem("Processing file ДОМ.AVT"));
  const auto foreign = Piped({"日本.avt"});
  EXPECT_EQ(foreign.ExitCode, 2);
  EXPECT_EQ(foreign.Output, OemLines({kListing[0], "??.AVT not found."}));
}

#endif

}  // namespace
