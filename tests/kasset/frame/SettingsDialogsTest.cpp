// The three settings dialogs as the host receives them, what is written after a confirmed
// dialog, and nothing after a cancelled one.
#include <optional>

#include "kasset/frame/ConfigU.h"
#include "kasset/frame/SettingsDialogs.h"
#include "kasset/host/Errors.h"
#include "kasset/host/FARLang.h"
#include "kasset/platform/Platform.h"
#include "tests/kasset/frame/SettingsFixture.h"

namespace frametest {
namespace {

// One dialog row as the host receives it: type, X1, Y1, X2, focus, selected, history, flags,
// data.
struct Row {
  int Type, X1, Y1, X2, Focus, Selected;
  std::string History;
  unsigned Flags;
  std::string Data;
  bool operator==(const Row&) const = default;
};

// Lets GoogleTest print a differing row in readable form. The stream is set back to decimal after
// the flags, or later numbers would come out in hexadecimal.
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.Type << ", " << r.X1 << ", " << r.Y1 << ", " << r.X2 << ", " << r.Focus
             << ", " << r.Selected << ", \"" << r.History << "\", 0x" << std::hex << r.Flags
             << std::dec << ", \"" << r.Data << "\"}";
}

// Compares a dialog row by row with its table, and derives two more fields from the row's position
// instead of listing them. Every table must therefore start with the frame and end with the two
// buttons.
void ExpectRows(const harness::HostCall& call, const std::vector<Row>& expected) {
  ASSERT_EQ(call.Items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const harness::DialogItemSeen& s = call.Items[i];
    EXPECT_EQ((Row{s.Type, s.X1, s.Y1, s.X2, s.Focus, s.Selected, s.History, s.Flags, s.Data}),
              expected[i])
        << "row " << i;
    EXPECT_EQ(s.Y2, i == 0 ? expected.back().Y1 + 1 : 0) << "row " << i;
    // The last row but one is the confirming button, row 14 of 16, and the only default one. The
    // host's flag for it is -1, not 1.
    const bool firstButton = i + 2 == expected.size();
    EXPECT_EQ(s.DefaultButton, firstButton ? -1 : 0) << "row " << i;
  }
}

constexpr unsigned kSep = DIF_BOXCOLOR_SEPARATOR;
constexpr unsigned kHist = DIF_HISTORY;
constexpr unsigned kCentre = DIF_CENTERGROUP;

TEST_F(ConfigTest, TheGeneralDialogAsTheHostReceivesIt) {
  kasset::LoadSettings();
  // No answer has been queued, so the dialog counts as not confirmed and the result is false.
  EXPECT_FALSE(kasset::ShowConfiguration(0));
  const harness::HostCall call = OnlyDialog();
  EXPECT_EQ(call.HelpTopic, "ConfigurationGeneral");
  // With -1, -1 as the first corner Far centres the dialog and takes the other two numbers as
  // width and height. The height is the frame's bottom line plus 2, here 15 + 2 = 17.
  EXPECT_EQ(std::vector<int>({call.X1, call.Y1, call.X2, call.Y2}),
            std::vector<int>({-1, -1, 76, 17}));
  // A row's place in this table is its item number, which the answers in the later tests use: 1 is
  // the check box, 2 the digit, 6 and 8 the two paths, 12 the remote choice, 14 and 15 the
  // buttons. Moving a row means changing those answers as well.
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
  // Index 1 stands for both request dialogs; SituatedLocally, which is on by default, picks the
  // local one.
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
  // Stored before LoadSettings, because the dialog shows the loaded settings and does not read the
  // registry for itself.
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
  // Item 14 is the confirming button; the two empty maps leave every text and selection as the
  // dialog offered them.
  Host().AnswerDialog({14, {}, {}});
  EXPECT_TRUE(kasset::ShowConfiguration(0));
  // Nothing was stored before, so the comparison also shows that settings belonging to the request
  // dialogs are not written.
  EXPECT_EQ(StoredValues(), (std::map<std::string, std::string>{{"AddToDisksMenu", "1"},
                                                                 {"DisksMenuDigit", "4"},
                                                                 {"TapesDirectory", "C:\\Arvid\\TDR"},
                                                                 {"CDDrive", "E:\\"},
                                                                 {"SituatedLocally", "1"}}));
}

TEST_F(ConfigTest, ChangesOfTheGeneralDialogTakeEffectAndAreSaved) {
  kasset::LoadSettings();
  // The answer holds the closing item, then typed texts and then selections, both by item number.
  // Here the digit is emptied, both paths are changed, the check box is cleared and the remote
  // choice is selected.
  Host().AnswerDialog({14, {{2, ""}, {6, "D:\\TDR"}, {8, "F:\\"}}, {{1, 0}, {12, 1}}});
  EXPECT_TRUE(kasset::ShowConfiguration(0));
  EXPECT_FALSE(Config().AddToDisksMenu);
  EXPECT_EQ(Config().DisksMenuDigit, 0);
  EXPECT_EQ(Config().TapesDirectory, "D:\\TDR");
  EXPECT_EQ(Config().CDDrive, "F:\\");
  EXPECT_FALSE(Config().SituatedLocally);
  // An empty digit is 0 in memory but is stored as empty text, not as "0".
  EXPECT_EQ(StoredValues(), (std::map<std::string, std::string>{{"AddToDisksMenu", "0"},
                                                                 {"DisksMenuDigit", ""},
                                                                 {"TapesDirectory", "D:\\TDR"},
                                                                 {"CDDrive", "F:\\"},
                                                                 {"SituatedLocally", "0"}}));
  // Loading again shows that the stored empty digit is read as 0 and does not fall back to the
  // default 4.
  kasset::LoadSettings();
  EXPECT_EQ(Config().DisksMenuDigit, 0);
  EXPECT_FALSE(Config().SituatedLocally);
}

TEST_F(ConfigTest, ConfirmedRequestDialogsWriteTheirValues) {
  kasset::LoadSettings();
  // In the local dialog item 6 confirms, 2 is the command line and 4 the dismount check box.
  Host().AnswerDialog({6, {{2, "D:\\AV\\AV.EXE -Q"}}, {{4, 1}}});
  EXPECT_TRUE(kasset::ShowConfiguration(1));
  EXPECT_EQ(StoredValues(), (std::map<std::string, std::string>{{"AVComStr", "D:\\AV\\AV.EXE -Q"},
                                                                 {"AddDismount", "1"}}));

  // Changed in memory only, to bring up the remote dialog; that is why SituatedLocally does not
  // appear among the stored values below.
  Config().SituatedLocally = false;
  // Item 2 is the request folder, 5 the first rule, 12 the last and 14 the check box; 16 confirms.
  Host().AnswerDialog({16, {{2, "\\\\AV\\IN"}, {5, ""}, {12, "C:=X:"}}, {{14, 0}}});
  EXPECT_TRUE(kasset::ShowConfiguration(1));
  // AVComStr is left from the local dialog, which the remote one does not touch, while AddDismount
  // belongs to both and goes from 1 to 0.
  std::map<std::string, std::string> expected = {
      {"AVComStr", "D:\\AV\\AV.EXE -Q"}, {"AddDismount", "0"}, {"RequestFolder", "\\\\AV\\IN"}};
  // All eight rules are written, the empty ones too. If the emptied first rule were left out, the
  // next load would bring back its default M:. The untouched second rule is written with its
  // default R:.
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
    // Nothing may have been written by the case before, so each load starts again from the
    // defaults.
    kasset::LoadSettings();
    // Set before the copy is taken, so that the copy matches what the dialog starts from.
    Config().SituatedLocally = c.locally;
    const Settings before = Config();
    std::map<int, std::string> typed;
    std::map<int, int> selected;
    // Every row between the frame and the two buttons gets a text and a selection, items 1 to 13
    // of 16. A value taken over in spite of the cancel would then differ from the copy.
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
  // The folder does not exist, so the registry's file cannot be created there. Loading still works
  // and yields defaults; only the write fails.
  SetEnvironment("KASSET_REGISTRY", (Temp() / "no such folder" / "registry").string());
  kasset::LoadSettings();
  Host().AnswerDialog({14, {{6, "D:\\TDR"}}, {{1, 0}}});
  EXPECT_THROW(kasset::ShowConfiguration(0), kasset::RegistryError);
  // The settings in memory change before anything is written, so the new values stay in effect
  // although the save ended with an exception.
  EXPECT_FALSE(Config().AddToDisksMenu);
  EXPECT_EQ(Config().TapesDirectory, "D:\\TDR");
}
#endif

TEST_F(ConfigTest, OtherIndexesShowNothing) {
  // Only 0 and 1 name a dialog; any other index returns false without calling the host.
  for (int index : {-1, 2, 7}) EXPECT_FALSE(kasset::ShowConfiguration(index)) << index;
  EXPECT_TRUE(Host().Calls().empty());
}

}  // namespace
}  // namespace frametest
