// Local paths translated by the substitution rules, and the warning when none applies.
#include "kasset/frame/ConfigU.h"
#include "kasset/frame/PathTranslation.h"
#include "kasset/host/FARLang.h"
#include "tests/kasset/frame/SettingsFixture.h"

namespace frametest {
namespace {

// Sets the substitution rules in memory and checks what TranslateRequestPath makes of a path:
// unchanged for a local Arvid, with the matching prefix replaced for a remote one, and empty with
// one message when it cannot be translated. The first test goes through a table of rules and
// paths; the second looks at the warning itself and at what each answer to it leads to. Both count
// the calls the host has logged, so the log is cleared before each repeated call.
TEST_F(ConfigTest, TranslateRequestPath) {
  struct Case {
    const char* name;
    bool locally;
    std::vector<std::string> rules;
    std::string path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"local Arvid: unchanged", true, {}, "d:\\tapes\\x.req", "d:\\tapes\\x.req"},
      {"prefix regardless of case", false, {"D:=Z:"}, "d:\\tapes\\x.req", "Z:\\tapes\\x.req"},
      {"same drive on both machines", false, {"M:", "R:"}, "M:\\IN\\", "M:\\IN\\"},
      {"first matching rule wins", false, {"", "C:\\A=X:", "C:=Y:"}, "c:\\a\\b", "X:\\b"},
      {"later rule after a miss", false, {"D:=Z:", "C:=Y:"}, "C:\\b", "Y:\\b"},
      {"split at the first equals", false, {"C:=\\\\PC\\A=B"}, "C:\\x", "\\\\PC\\A=B\\x"},
      {"only ASCII letters fold", false, {"\xA0:=Z:"}, "\x80:\\x", ""},
      {"no rule for the drive", false, {"M:", "R:"}, "D:\\tapes\\", ""},
      {"local Arvid, empty path", true, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config() = Settings{};
    Config().SituatedLocally = c.locally;
    // Only the case's own rules may count, and the slots after them stay empty. An empty rule must
    // match nothing: with "", "C:\A=X:" and "C:=Y:" the path c:\a\b skips the first, loses the
    // four characters of C:\A to the second and becomes X:\b.
    Config().DriveLettersSubstitution = {};
    for (std::size_t i = 0; i < c.rules.size(); ++i) Config().DriveLettersSubstitution[i] = c.rules[i];
    Host().ClearCalls();
    EXPECT_EQ(kasset::TranslateRequestPath(kasset::Config(), c.path), c.expected);
    // The empty path of a local Arvid gives an empty result as well, so a message is expected
    // there too.
    EXPECT_EQ(Host().CallsOf("Message").size(), c.expected.empty() ? 1u : 0u);
  }
}

TEST_F(ConfigTest, AnUntranslatablePathWarnsAndOffersTheRequestSettings) {
  kasset::LoadSettings();
  Config().SituatedLocally = false;
  Host().AnswerMessage(1);   // the button that opens the request settings
  // Closes the settings dialog as Esc does; the translation still ends with an empty path and no
  // second warning.
  Host().AnswerDialog({-1, {}, {}});
  EXPECT_EQ(kasset::TranslateRequestPath(kasset::Config(), "D:\\OUT\\"), "");

  // Asserted, since the lines below index both calls.
  ASSERT_EQ(Host().Calls().size(), 2u);
  const harness::HostCall& warning = Host().Calls()[0];
  EXPECT_EQ(warning.Service, "Message");
  EXPECT_EQ(warning.Flags, FMSG_WARNING);
  EXPECT_EQ(warning.HelpTopic, "ProblemsWithF5");
  EXPECT_EQ(warning.ButtonsNumber, 2);
  EXPECT_EQ(warning.Lines,
            (std::vector<std::string>{Msg(kasset::MNoTranslationTitle),
                                      Msg(kasset::MNoTranslationText), "D:\\OUT\\",
                                      Msg(kasset::MCancel), Msg(kasset::MNoTranslationSettings)}));
  EXPECT_EQ(Host().Calls()[1].Service, "Dialog");
  EXPECT_EQ(Host().Calls()[1].HelpTopic, "ConfigurationRequestRemote");

  for (int answer : {0, -1}) {  // the other button or Esc: no dialog
    Host().ClearCalls();
    Host().AnswerMessage(answer);
    EXPECT_EQ(kasset::TranslateRequestPath(kasset::Config(), "D:\\OUT\\"), "");
    EXPECT_EQ(Host().Calls().size(), 1u) << answer;
  }
}

}  // namespace
}  // namespace frametest
