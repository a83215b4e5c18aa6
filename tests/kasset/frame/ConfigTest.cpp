// Settings: loading with defaults, the three dialogs as the host receives them, what is
// written after a confirmed dialog (and nothing after a cancelled one), path translation.
#include <optional>

#include "kasset/frame/ConfigU.h"
#include "kasset/frame/PathTranslation.h"
#include "kasset/frame/SettingsDialogs.h"
#include "kasset/host/Errors.h"
#include "kasset/host/FARLang.h"
#include "kasset/platform/Platform.h"
#include "tests/kasset/frame/FrameFixture.h"

namespace frametest {
namespace {

using kasset::Config;
using kasset::Settings;

constexpr const char* kValueNames[] = {
    "AddToDisksMenu", "DisksMenuDigit", "TapesDirectory", "CDDrive", "SituatedLocally",
    "AVComStr", "RequestFolder", "DriveLettersSubstitution0", "DriveLettersSubstitution1",
    "DriveLettersSubstitution2", "DriveLettersSubstitution3", "DriveLettersSubstitution4",
    "DriveLettersSubstitution5", "DriveLettersSubstitution6", "DriveLettersSubstitution7",
    "AddDismount"};

class ConfigTest : public FrameTest {
 protected:
  void Store(const std::string& name, const std::string& text) {
    ASSERT_TRUE(platform::RegistryWriteText(SettingsKeyPath(), name, text));
  }
  std::optional<std::string> Stored(const std::string& name) {
    const std::optional<platform::RegValue> value =
        platform::RegistryRead(SettingsKeyPath(), name);
    if (!value) return std::nullopt;
    EXPECT_EQ(value->Type, platform::RegValueType::Text) << name;
    return value->Data;
  }
  // Every settings value of the registry, by name; absent ones left out.
  std::map<std::string, std::string> StoredValues() {
    std::map<std::string, std::string> values;
    for (const char* name : kValueNames)
      if (std::optional<std::string> text = Stored(name)) values[name] = *text;
    return values;
  }
  // The one dialog the host was shown, as a compact table.
  harness::HostCall OnlyDialog() {
    const auto calls = Host().CallsOf("Dialog");
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? harness::HostCall{} : calls[0];
  }
};

void ExpectDefaults(const Settings& settings) {
  const Settings defaults;
  EXPECT_TRUE(settings.AddToDisksMenu);
  EXPECT_EQ(settings.DisksMenuDigit, '4');
  EXPECT_EQ(settings.TapesDirectory, "C:\\Arvid\\TDR");
  EXPECT_EQ(settings.CDDrive, "E:\\");
  EXPECT_TRUE(settings.SituatedLocally);
  EXPECT_EQ(settings.AVComStr, "C:\\Arvid\\ARVID20.EXE -Y_AVCOMST.EXE");
  EXPECT_EQ(settings.RequestFolder, defaults.RequestFolder);
  EXPECT_EQ(settings.RequestFolder.rfind("\\\\", 0), 0u) << "a network share path";
  EXPECT_EQ(settings.DriveLettersSubstitution,
            (std::array<std::string, 8>{"M:", "R:", "", "", "", "", "", ""}));
  EXPECT_FALSE(settings.AddDismount);
}

TEST_F(ConfigTest, AnEmptyRegistryGivesTheDefaults) {
  Config().TapesDirectory = "changed before loading";
  kasset::LoadSettings();
  ExpectDefaults(Config());
}

TEST_F(ConfigTest, StoredValuesAreRead) {
  Store("AddToDisksMenu", "0");
  Store("DisksMenuDigit", "7x");
  Store("TapesDirectory", "D:\\TAPES");
  Store("CDDrive", "");
  Store("SituatedLocally", "0");
  Store("AVComStr", "D:\\AV\\AV.EXE");
  Store("RequestFolder", "\\\\HOST\\REQ");
  Store("DriveLettersSubstitution0", "");
  Store("DriveLettersSubstitution7", "C:=\\\\PC\\C");
  Store("AddDismount", "1");
  kasset::LoadSettings();
  const Settings& s = Config();
  EXPECT_FALSE(s.AddToDisksMenu);
  EXPECT_EQ(s.DisksMenuDigit, '7');
  EXPECT_EQ(s.TapesDirectory, "D:\\TAPES");
  EXPECT_EQ(s.CDDrive, "");
  EXPECT_FALSE(s.SituatedLocally);
  EXPECT_EQ(s.AVComStr, "D:\\AV\\AV.EXE");
  EXPECT_EQ(s.RequestFolder, "\\\\HOST\\REQ");
  EXPECT_EQ(s.DriveLettersSubstitution,
            (std::array<std::string, 8>{"", "R:", "", "", "", "", "", "C:=\\\\PC\\C"}));
  EXPECT_TRUE(s.AddDismount);
}

TEST_F(ConfigTest, BooleansAreReadAsNumbers) {
  struct Case {
    const char* stored;
    bool dismount;  // AddDismount, default false
    bool disks;     // AddToDisksMenu, default true
  };
  const Case cases[] = {
      {"1", true, true},     {"0", false, false},   {"0x10", true, true},   {"0X0", false, false},
      {"-1", true, true},    {"2", true, true},     {"abc", false, true},   {"", false, true},
      {"0x", false, true},   {"1a", false, true},   {"0xFFFFFFFF", true, true},
      {"99999999999", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Store("AddDismount", c.stored);
    Store("AddToDisksMenu", c.stored);
    kasset::LoadSettings();
    EXPECT_EQ(Config().AddDismount, c.dismount);
    EXPECT_EQ(Config().AddToDisksMenu, c.disks);
  }
}

TEST_F(ConfigTest, AnEmptyDigitTextMeansNoDigit) {
  Store("DisksMenuDigit", "");
  kasset::LoadSettings();
  EXPECT_EQ(Config().DisksMenuDigit, 0);
}

TEST_F(ConfigTest, ANonTextValueStopsLoadingWithAnError) {
  Store("TapesDirectory", "D:\\TAPES");
  ASSERT_TRUE(platform::RegistryWrite(SettingsKeyPath(), "SituatedLocally",
                                      {platform::RegValueType::Number, std::string("\1\0\0\0", 4)}));
  try {
    kasset::LoadSettings();
    FAIL() << "no error";
  } catch (const kasset::RegistryError& error) {
    EXPECT_NE(std::string(error.what()).find("SituatedLocally"), std::string::npos) << error.what();
  }
  const Settings& s = Config();
  EXPECT_TRUE(s.AddToDisksMenu);  // read before the fault
  EXPECT_EQ(s.DisksMenuDigit, '4');
  EXPECT_EQ(s.TapesDirectory, "D:\\TAPES");
  EXPECT_EQ(s.CDDrive, "E:\\");
  EXPECT_FALSE(s.SituatedLocally);  // not read: empty, false, no digit from here on
  EXPECT_EQ(s.AVComStr, "");
  EXPECT_EQ(s.RequestFolder, "");
  EXPECT_EQ(s.DriveLettersSubstitution[0], "");
  EXPECT_FALSE(s.AddDismount);
}

// One dialog row as the host receives it: type, X1, Y1, X2, focus, selected, history, flags,
// data.
struct Row {
  int Type, X1, Y1, X2, Focus, Selected;
  std::string History;
  unsigned Flags;
  std::string Data;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.Type << ", " << r.X1 << ", " << r.Y1 << ", " << r.X2 << ", " << r.Focus
             << ", " << r.Selected << ", \"" << r.History << "\", 0x" << std::hex << r.Flags
             << std::dec << ", \"" << r.Data << "\"}";
}

void ExpectRows(const harness::HostCall& call, const std::vector<Row>& expected) {
  ASSERT_EQ(call.Items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const harness::DialogItemSeen& s = call.Items[i];
    EXPECT_EQ((Row{s.Type, s.X1, s.Y1, s.X2, s.Focus, s.Selected, s.History, s.Flags, s.Data}),
              expected[i])
        << "row " << i;
    EXPECT_EQ(s.Y2, i == 0 ? expected.back().Y1 + 1 : 0) << "row " << i;
    const bool firstButton = i + 2 == expected.size();
    EXPECT_EQ(s.DefaultButton, firstButton ? -1 : 0) << "row " << i;
  }
}

constexpr unsigned kSep = DIF_BOXCOLOR_SEPARATOR;
constexpr unsigned kHist = DIF_HISTORY;
constexpr unsigned kCentre = DIF_CENTERGROUP;

TEST_F(ConfigTest, TheGeneralDialogAsTheHostReceivesIt) {
  kasset::LoadSettings();
  EXPECT_FALSE(kasset::ShowConfiguration(0));
  const harness::HostCall call = OnlyDialog();
  EXPECT_EQ(call.HelpTopic, "ConfigurationGeneral");
  EXPECT_EQ(std::vector<int>({call.X1, call.Y1, call.X2, call.Y2}),
            std::vector<int>({-1, -1, 76, 17}));
  ExpectRows(call, {
      {DI_DOUBLEBOX, 3, 1, 72, 0, 0, "", 0, Msg(kasset::MGeneralTitle)},
      {DI_CHECKBOX, 5, 2, 0, 0, 1, "", 0, Msg(kasset::MAddToDisksMenu)},
      {DI_FIXEDIT, 7, 3, 7, -1, 0, "", 0, "4"},
      {DI_TEXT, 9, 3, 0, 0, 0, "", 0, Msg(kasset::MDisksMenuDigitLabel)},
      {DI_TEXT, 5, 4, 0, 0, 0, "", kSep, ""},
      {DI_TEXT, 5, 5, 0, 0, 0, "", 0, Msg(kasset::MTapesDirectoryLabel)},
      {DI_EDIT, 5, 6, 70, 0, 0, "KASSET-TapesDirectory", kHist, "C:\\Arvid\\TDR"},
      {DI_TEXT, 5, 7, 0, 0, 0, "", 0, Msg(kasset::MCDDriveLabel)},
      {DI_EDIT, 5, 8, 70, 0, 0, "KASSET-CDDrive", kHist, "E:\\"},
      {DI_TEXT, 5, 9, 0, 0, 0, "", kSep, ""},
      {DI_TEXT, 5, 10, 0, 0, 0, "", 0, Msg(kasset::MArvidLocationLabel)},
      {DI_RADIOBUTTON, 5, 11, 0, 0, 1, "", DIF_GROUP, Msg(kasset::MSituatedLocally)},
      {DI_RADIOBUTTON, 5, 12, 0, 0, 0, "", 0, Msg(kasset::MSituatedRemotely)},
      {DI_TEXT, 5, 13, 0, 0, 0, "", kSep, ""},
      {DI_BUTTON, 0, 14, 0, 0, 0, "", kCentre, Msg(kasset::MOk)},
      {DI_BUTTON, 0, 14, 0, 0, 0, "", kCentre, Msg(kasset::MCancel)},
  });
}

TEST_F(ConfigTest, TheLocalRequestDialogAsTheHostReceivesIt) {
  kasset::LoadSettings();
  EXPECT_FALSE(kasset::ShowConfiguration(1));
  const harness::HostCall call = OnlyDialog();
  EXPECT_EQ(call.HelpTopic, "ConfigurationRequestLocal");
  EXPECT_EQ(std::vector<int>({call.X1, call.Y1, call.X2, call.Y2}),
            std::vector<int>({-1, -1, 76, 10}));
  ExpectRows(call, {
      {DI_DOUBLEBOX, 3, 1, 72, 0, 0, "", 0, Msg(kasset::MRequestLocalTitle)},
      {DI_TEXT, 5, 2, 0, 0, 0, "", 0, Msg(kasset::MAVComStrLabel)},
      {DI_EDIT, 5, 3, 70, -1, 0, "KASSET-AVComStr", kHist, "C:\\Arvid\\ARVID20.EXE -Y_AVCOMST.EXE"},
      {DI_TEXT, 5, 4, 0, 0, 0, "", kSep, ""},
      {DI_CHECKBOX, 5, 5, 0, 0, 0, "", 0, Msg(kasset::MAddDismount)},
      {DI_TEXT, 5, 6, 0, 0, 0, "", kSep, ""},
      {DI_BUTTON, 0, 7, 0, 0, 0, "", kCentre, Msg(kasset::MOk)},
      {DI_BUTTON, 0, 7, 0, 0, 0, "", kCentre, Msg(kasset::MCancel)},
  });
}

TEST_F(ConfigTest, TheRemoteRequestDialogAsTheHostReceivesIt) {
  Store("SituatedLocally", "0");
  Store("DriveLettersSubstitution3", "D:=Z:");
  Store("AddDismount", "1");
  kasset::LoadSettings();
  EXPECT_FALSE(kasset::ShowConfiguration(1));
  const harness::HostCall call = OnlyDialog();
  EXPECT_EQ(call.HelpTopic, "ConfigurationRequestRemote");
  EXPECT_EQ(std::vector<int>({call.X1, call.Y1, call.X2, call.Y2}),
            std::vector<int>({-1, -1, 76, 20}));
  const std::string h = "KASSET-DriveLettersSubstitution";
  ExpectRows(call, {
      {DI_DOUBLEBOX, 3, 1, 72, 0, 0, "", 0, Msg(kasset::MRequestRemoteTitle)},
      {DI_TEXT, 5, 2, 0, 0, 0, "", 0, Msg(kasset::MRequestFolderLabel)},
      {DI_EDIT, 5, 3, 70, -1, 0, "KASSET-RequestFolder", kHist, Settings{}.RequestFolder},
      {DI_TEXT, 5, 4, 0, 0, 0, "", kSep, ""},
      {DI_TEXT, 5, 5, 0, 0, 0, "", 0, Msg(kasset::MSubstitutionLabel)},
      {DI_EDIT, 5, 6, 70, 0, 0, h, kHist, "M:"},
      {DI_EDIT, 5, 7, 70, 0, 0, h, kHist, "R:"},
      {DI_EDIT, 5, 8, 70, 0, 0, h, kHist, ""},
      {DI_EDIT, 5, 9, 70, 0, 0, h, kHist, "D:=Z:"},
      {DI_EDIT, 5, 10, 70, 0, 0, h, kHist, ""},
      {DI_EDIT, 5, 11, 70, 0, 0, h, kHist, ""},
      {DI_EDIT, 5, 12, 70, 0, 0, h, kHist, ""},
      {DI_EDIT, 5, 13, 70, 0, 0, h, kHist, ""},
      {DI_TEXT, 5, 14, 0, 0, 0, "", kSep, ""},
      {DI_CHECKBOX, 5, 15, 0, 0, 1, "", 0, Msg(kasset::MAddDismount)},
      {DI_TEXT, 5, 16, 0, 0, 0, "", kSep, ""},
      {DI_BUTTON, 0, 17, 0, 0, 0, "", kCentre, Msg(kasset::MOk)},
      {DI_BUTTON, 0, 17, 0, 0, 0, "", kCentre, Msg(kasset::MCancel)},
  });
}

TEST_F(ConfigTest, ConfirmingTheGeneralDialogUnchangedWritesItsFiveValues) {
  kasset::LoadSettings();
  Host().AnswerDialog({14, {}, {}});
  EXPECT_TRUE(kasset::ShowConfiguration(0));
  EXPECT_EQ(StoredValues(), (std::map<std::string, std::string>{{"AddToDisksMenu", "1"},
                                                                 {"DisksMenuDigit", "4"},
                                                                 {"TapesDirectory", "C:\\Arvid\\TDR"},
                                                                 {"CDDrive", "E:\\"},
                                                                 {"SituatedLocally", "1"}}));
}

TEST_F(ConfigTest, ChangesOfTheGeneralDialogTakeEffectAndAreSaved) {
  kasset::LoadSettings();
  Host().AnswerDialog({14, {{2, ""}, {6, "D:\\TDR"}, {8, "F:\\"}}, {{1, 0}, {12, 1}}});
  EXPECT_TRUE(kasset::ShowConfiguration(0));
  EXPECT_FALSE(Config().AddToDisksMenu);
  EXPECT_EQ(Config().DisksMenuDigit, 0);
  EXPECT_EQ(Config().TapesDirectory, "D:\\TDR");
  EXPECT_EQ(Config().CDDrive, "F:\\");
  EXPECT_FALSE(Config().SituatedLocally);
  EXPECT_EQ(StoredValues(), (std::map<std::string, std::string>{{"AddToDisksMenu", "0"},
                                                                 {"DisksMenuDigit", ""},
                                                                 {"TapesDirectory", "D:\\TDR"},
                                                                 {"CDDrive", "F:\\"},
                                                                 {"SituatedLocally", "0"}}));
  kasset::LoadSettings();
  EXPECT_EQ(Config().DisksMenuDigit, 0);
  EXPECT_FALSE(Config().SituatedLocally);
}

TEST_F(ConfigTest, ConfirmedRequestDialogsWriteTheirValues) {
  kasset::LoadSettings();
  Host().AnswerDialog({6, {{2, "D:\\AV\\AV.EXE -Q"}}, {{4, 1}}});
  EXPECT_TRUE(kasset::ShowConfiguration(1));
  EXPECT_EQ(StoredValues(), (std::map<std::string, std::string>{{"AVComStr", "D:\\AV\\AV.EXE -Q"},
                                                                 {"AddDismount", "1"}}));

  Config().SituatedLocally = false;
  Host().AnswerDialog({16, {{2, "\\\\AV\\IN"}, {5, ""}, {12, "C:=X:"}}, {{14, 0}}});
  EXPECT_TRUE(kasset::ShowConfiguration(1));
  std::map<std::string, std::string> expected = {
      {"AVComStr", "D:\\AV\\AV.EXE -Q"}, {"AddDismount", "0"}, {"RequestFolder", "\\\\AV\\IN"}};
  const char* rules[] = {"", "R:", "", "", "", "", "", "C:=X:"};
  for (int i = 0; i < 8; ++i) expected["DriveLettersSubstitution" + std::to_string(i)] = rules[i];
  EXPECT_EQ(StoredValues(), expected);
  EXPECT_EQ(Config().DriveLettersSubstitution[7], "C:=X:");
  EXPECT_EQ(Config().RequestFolder, "\\\\AV\\IN");
}

TEST_F(ConfigTest, EscOrTheSecondButtonChangesAndWritesNothing) {
  struct Case {
    const char* name;
    int index;
    bool locally;
    int closedBy;
    int items;
  };
  const Case cases[] = {
      {"general, Esc", 0, true, -1, 16},  {"general, cancel", 0, true, 15, 16},
      {"local, Esc", 1, true, -1, 8},     {"local, cancel", 1, true, 7, 8},
      {"remote, Esc", 1, false, -1, 18},  {"remote, cancel", 1, false, 17, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kasset::LoadSettings();
    Config().SituatedLocally = c.locally;
    const Settings before = Config();
    std::map<int, std::string> typed;
    std::map<int, int> selected;
    for (int item = 1; item + 2 < c.items; ++item) {
      typed[item] = "typed";
      selected[item] = 1;
    }
    Host().AnswerDialog({c.closedBy, typed, selected});
    EXPECT_FALSE(kasset::ShowConfiguration(c.index));
    EXPECT_TRUE(StoredValues().empty());
    EXPECT_EQ(Config().AddToDisksMenu, before.AddToDisksMenu);
    EXPECT_EQ(Config().TapesDirectory, before.TapesDirectory);
    EXPECT_EQ(Config().AVComStr, before.AVComStr);
    EXPECT_EQ(Config().RequestFolder, before.RequestFolder);
    EXPECT_EQ(Config().DriveLettersSubstitution, before.DriveLettersSubstitution);
    EXPECT_EQ(Config().AddDismount, before.AddDismount);
  }
}

#ifndef _WIN32  // natively the registry's file can be put where it cannot be written
TEST_F(ConfigTest, AFailedWriteEndsTheSaveWithAnErrorAndKeepsTheNewSettings) {
  SetEnvironment("KASSET_REGISTRY", (Temp() / "no such folder" / "registry").string());
  kasset::LoadSettings();
  Host().AnswerDialog({14, {{6, "D:\\TDR"}}, {{1, 0}}});
  EXPECT_THROW(kasset::ShowConfiguration(0), kasset::RegistryError);
  EXPECT_FALSE(Config().AddToDisksMenu);
  EXPECT_EQ(Config().TapesDirectory, "D:\\TDR");
}
#endif

TEST_F(ConfigTest, OtherIndexesShowNothing) {
  for (int index : {-1, 2, 7}) EXPECT_FALSE(kasset::ShowConfiguration(index)) << index;
  EXPECT_TRUE(Host().Calls().empty());
}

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
    Config().DriveLettersSubstitution = {};
    for (std::size_t i = 0; i < c.rules.size(); ++i) Config().DriveLettersSubstitution[i] = c.rules[i];
    Host().ClearCalls();
    EXPECT_EQ(kasset::TranslateRequestPath(kasset::Config(), c.path), c.expected);
    EXPECT_EQ(Host().CallsOf("Message").size(), c.expected.empty() ? 1u : 0u);
  }
}

TEST_F(ConfigTest, AnUntranslatablePathWarnsAndOffersTheRequestSettings) {
  kasset::LoadSettings();
  Config().SituatedLocally = false;
  Host().AnswerMessage(1);   // the button that opens the request settings
  Host().AnswerDialog({-1, {}, {}});
  EXPECT_EQ(kasset::TranslateRequestPath(kasset::Config(), "D:\\OUT\\"), "");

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
