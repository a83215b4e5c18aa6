// The loaded plugin library, reached only through its exports and the scripted host: menu
// registration, the general settings dialog as the host receives it and what confirming it
// leaves in the registry, and the error box of a setting that cannot be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kasset/host/FARIntf.h"
#include "kasset/host/FARLang.h"
#include "kasset/host/HelpTopics.h"
#include "kasset/platform/Platform.h"
#include "tests/kasset/harness/ScriptedHost.h"
#include "tests/support/Environment.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using SetStartupInfoFn = void(FARAPI*)(const PluginStartupInfo*);
using GetPluginInfoFn = void(FARAPI*)(PluginInfo*);
using ConfigureFn = int(FARAPI*)(int);

// The save test looks up each of these names in the registry, so a setting left out here is not
// checked there. Each name must also be a key of the expected values, because at() throws on a
// missing one.
const char* const kGeneralValues[] = {"AddToDisksMenu", "DisksMenuDigit", "TapesDirectory",
                                      "CDDrive", "SituatedLocally"};

// One loaded plugin over a scripted host and registry settings of the test's own: natively a
// registry file of its own, under Windows a root key of its own, removed before and after.
class LoadedPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name goes into both the registry key and the file name, so tests do not see each
    // other's settings.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    rootKey_ = "Software\\KassetTests\\" + name;
    settingsKey_ = rootKey_ + "\\KASSET";
    registry_ = ::testing::TempDir() + "kasset_registry_" + name;
    fixture::SetEnvironment("KASSET_REGISTRY", registry_);
    // Removes what an interrupted earlier run may have left, since its TearDown did not get to
    // run.
    ClearRegistry();
    host_ = std::make_unique<harness::ScriptedHost>(harness::PluginFile("KassetEng.lng"));
    plugin_ = std::make_unique<harness::PluginModule>(
        harness::PluginFile(harness::PluginLibraryName()));
    setStartupInfo_ = plugin_->Export<SetStartupInfoFn>("SetStartupInfo");
    getPluginInfo_ = plugin_->Export<GetPluginInfoFn>("GetPluginInfo");
    configure_ = plugin_->Export<ConfigureFn>("Configure");
    // A missing export ends SetUp here and the test body is skipped, so no test calls through a
    // null pointer; TearDown still runs.
    ASSERT_TRUE(setStartupInfo_ && getPluginInfo_ && configure_);
  }
  void TearDown() override {
    // front() is evaluated only when the check fails, that is, when the list holds something. The
    // count after it catches an answer that was queued for a dialog which never asked for it.
    EXPECT_TRUE(host_->Faults().empty()) << host_->Faults().front();
    EXPECT_EQ(host_->UnusedAnswers(), 0u);
    // The plugin goes first, while the host it was started with still exists and before its
    // settings are deleted.
    plugin_.reset();
    ClearRegistry();
  }

  void ClearRegistry() {
    std::remove(registry_.c_str());
#ifdef _WIN32
    // RegDeleteKeyA refuses a key that has subkeys, so the KASSET key has to go before its parent.
    // The results are ignored, because a key that is not there is a normal case.
    RegDeleteKeyA(HKEY_CURRENT_USER, settingsKey_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, rootKey_.c_str());
#endif
  }

  void Start() {
    // startup_ is a member so that the record outlives the call. The plugin is given the root key,
    // while its settings lie one level below, in settingsKey_. Calling Start again makes it read
    // the registry afresh, which the tests with several cases rely on.
    startup_ = host_->StartupInfo(rootKey_);
    setStartupInfo_(&startup_);
  }
  void Store(const std::string& name, const std::string& text) {
    ASSERT_TRUE(platform::RegistryWriteText(settingsKey_, name, text));
  }
  PluginInfo Registration() {
    // Cleared first, so a field that the plugin does not set reads as zero or null.
    PluginInfo info{};
    info.Flags = 0xABCD;  // the plugin leaves Flags alone
    getPluginInfo_(&info);
    return info;
  }
  // Keeps a missing value apart from one stored as empty text: nullopt for the first, "" for the
  // second. The cleared digit in the save test depends on this difference.
  std::optional<std::string> StoredText(const std::string& name) {
    std::optional<platform::RegValue> value = platform::RegistryRead(settingsKey_, name);
    if (!value) return std::nullopt;
    EXPECT_EQ(value->Type, platform::RegValueType::Text) << name;
    return value->Data;
  }

  std::string rootKey_, settingsKey_, registry_;
  std::unique_ptr<harness::ScriptedHost> host_;
  std::unique_ptr<harness::PluginModule> plugin_;
  PluginStartupInfo startup_{};
  SetStartupInfoFn setStartupInfo_ = nullptr;
  GetPluginInfoFn getPluginInfo_ = nullptr;
  ConfigureFn configure_ = nullptr;
};

using PluginExports = LoadedPlugin;

TEST_F(PluginExports, ExportsOnlyTheEntryPointsUnderPlainNames) {
  EXPECT_EQ(plugin_->Export<void*>("LoadSettings"), nullptr);
  // The decorated form of a 32-bit stdcall function: a leading underscore, then "@" and the bytes
  // of its arguments, 4 for one pointer. SetUp looks the function up by its plain name.
  EXPECT_EQ(plugin_->Export<void*>("_SetStartupInfo@4"), nullptr);
  EXPECT_EQ(plugin_->Export<void*>("DeleteFiles"), nullptr);
}

TEST_F(PluginExports, RegistersItsMenus) {
  struct Case {
    std::map<std::string, std::string> Stored;
    int DiskStrings;
    int HotNumber;
  };
  // The stored texts show how settings are read: "0" turns the entry off, while "0x10" and even
  // "abc" leave it on. "9x" gives 9, so what follows the digit does not count.
  const Case cases[] = {
      {{}, 1, 4},                                           // the defaults
      {{{"AddToDisksMenu", "0"}}, 0, 4},
      {{{"AddToDisksMenu", "0x10"}, {"DisksMenuDigit", "7"}}, 1, 7},
      {{{"DisksMenuDigit", ""}}, 1, 0},                      // no digit
      {{{"DisksMenuDigit", " "}}, 1, 0},                     // below "0"
      {{{"AddToDisksMenu", "abc"}, {"DisksMenuDigit", "9x"}}, 1, 9},
  };
  for (const Case& c : cases) {
    ClearRegistry();
    for (const auto& [name, text] : c.Stored) Store(name, text);
    Start();
    PluginInfo info = Registration();
    // Names the case by its first value in key order: for "0x10" with "7" that is "0x10", because
    // AddToDisksMenu sorts before DisksMenuDigit.
    std::string label = c.Stored.empty() ? "defaults" : c.Stored.begin()->second;
    EXPECT_EQ(info.StructSize, 36) << label;  // the size of the host's 32-bit record, on every build
    EXPECT_EQ(info.Flags, 0xABCDu) << label;
    EXPECT_EQ(info.DiskMenuStringsNumber, c.DiskStrings) << label;
    // Both arrays have to be set even when DiskMenuStringsNumber is 0, as in the second case,
    // because the checks that follow read element 0 whatever the count is.
    ASSERT_TRUE(info.DiskMenuStrings && info.DiskMenuNumbers) << label;
    EXPECT_EQ(info.DiskMenuStrings[0], host_->Msg(kasset::MDisksMenuString)) << label;
    EXPECT_EQ(info.DiskMenuNumbers[0], c.HotNumber) << label;
    ASSERT_EQ(info.PluginMenuStringsNumber, 1) << label;
    EXPECT_EQ(info.PluginMenuStrings[0], host_->Msg(kasset::MPluginName)) << label;
    ASSERT_EQ(info.PluginConfigStringsNumber, 2) << label;
    EXPECT_EQ(info.PluginConfigStrings[0], host_->Msg(kasset::MConfigGeneralMenu)) << label;
    EXPECT_EQ(info.PluginConfigStrings[1], host_->Msg(kasset::MConfigRequestMenu)) << label;
  }
  EXPECT_TRUE(host_->Calls().empty());  // registering shows nothing
}

// What the host receives for the general settings dialog with the default settings.
TEST_F(PluginExports, GeneralDialogRowsAsTheHostReceivesThem) {
  Start();
  // The answer is queued before configure_, because the dialog opens and closes within that call.
  // Its parts are the item that ended the dialog, with -1 for Esc, then the edited texts and the
  // changed marks, both by item number.
  host_->AnswerDialog({-1, {}, {}});
  EXPECT_EQ(configure_(0), 0);
  std::vector<harness::HostCall> dialogs = host_->CallsOf("Dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  const harness::HostCall& dialog = dialogs[0];
  EXPECT_EQ(dialog.HelpTopic, kasset::help::kConfigurationGeneral);
  // With -1 for X1 and Y1 the host centres the dialog, so X2 and Y2 hold a size and not a corner.
  // The frame ends at column 72, and its 73 columns plus a margin of 3 make 76; rows 0 to 15 plus
  // one make 17.
  EXPECT_EQ(dialog.X1, -1);
  EXPECT_EQ(dialog.Y1, -1);
  EXPECT_EQ(dialog.X2, 76);  // width
  EXPECT_EQ(dialog.Y2, 17);  // height

  auto msg = [&](int number) { return host_->Msg(number); };
  const unsigned kSep = DIF_BOXCOLOR_SEPARATOR, kHist = DIF_HISTORY, kCentre = DIF_CENTERGROUP;
  // The position in this list, from 0, is the item number that the scripted answers use: 1 the
  // check box, 2 the digit, 6 and 8 the edit lines, 11 and 12 the radio buttons, 14 OK and 15
  // Cancel. A row added or moved here means changing those numbers too.
  const harness::DialogItemSeen expected[] = {
      // Type, X1, Y1, X2, Y2, Focus, Selected, History, Flags, DefaultButton, Data
      {DI_DOUBLEBOX, 3, 1, 72, 15, 0, 0, "", 0, 0, msg(kasset::MGeneralTitle)},
      {DI_CHECKBOX, 5, 2, 0, 0, 0, 1, "", 0, 0, msg(kasset::MAddToDisksMenu)},
      {DI_FIXEDIT, 7, 3, 7, 0, -1, 0, "", 0, 0, "4"},
      {DI_TEXT, 9, 3, 0, 0, 0, 0, "", 0, 0, msg(kasset::MDisksMenuDigitLabel)},
      {DI_TEXT, 5, 4, 0, 0, 0, 0, "", kSep, 0, ""},
      {DI_TEXT, 5, 5, 0, 0, 0, 0, "", 0, 0, msg(kasset::MTapesDirectoryLabel)},
      {DI_EDIT, 5, 6, 70, 0, 0, 0, "KASSET-TapesDirectory", kHist, 0, "C:\\Arvid\\TDR"},
      {DI_TEXT, 5, 7, 0, 0, 0, 0, "", 0, 0, msg(kasset::MCDDriveLabel)},
      {DI_EDIT, 5, 8, 70, 0, 0, 0, "KASSET-CDDrive", kHist, 0, "E:\\"},
      {DI_TEXT, 5, 9, 0, 0, 0, 0, "", kSep, 0, ""},
      {DI_TEXT, 5, 10, 0, 0, 0, 0, "", 0, 0, msg(kasset::MArvidLocationLabel)},
      {DI_RADIOBUTTON, 5, 11, 0, 0, 0, 1, "", DIF_GROUP, 0, msg(kasset::MSituatedLocally)},
      {DI_RADIOBUTTON, 5, 12, 0, 0, 0, 0, "", 0, 0, msg(kasset::MSituatedRemotely)},
      {DI_TEXT, 5, 13, 0, 0, 0, 0, "", kSep, 0, ""},
      {DI_BUTTON, 0, 14, 0, 0, 0, 0, "", kCentre, -1, msg(kasset::MOk)},
      {DI_BUTTON, 0, 14, 0, 0, 0, 0, "", kCentre, 0, msg(kasset::MCancel)},
  };
  ASSERT_EQ(dialog.Items.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const harness::DialogItemSeen& want = expected[i];
    const harness::DialogItemSeen& got = dialog.Items[i];
    EXPECT_EQ(got.Type, want.Type) << "row " << i;
    EXPECT_EQ(got.X1, want.X1) << "row " << i;
    EXPECT_EQ(got.Y1, want.Y1) << "row " << i;
    EXPECT_EQ(got.X2, want.X2) << "row " << i;
    EXPECT_EQ(got.Y2, want.Y2) << "row " << i;
    EXPECT_EQ(got.Focus, want.Focus) << "row " << i;
    EXPECT_EQ(got.Selected, want.Selected) << "row " << i;
    EXPECT_EQ(got.History, want.History) << "row " << i;
    EXPECT_EQ(got.Flags, want.Flags) << "row " << i;
    EXPECT_EQ(got.DefaultButton, want.DefaultButton) << "row " << i;
    EXPECT_EQ(got.Data, want.Data) << "row " << i;
  }
}

TEST_F(PluginExports, ConfirmedGeneralDialogIsSavedAndEscOrCancelSavesNothing) {
  using Values = std::map<std::string, std::string>;
  struct Case {
    const char* Name;
    harness::DialogAnswer Answer;
    int Result;
    std::optional<Values> Saved;  // nothing: no value written at all
    int DiskStrings, HotNumber;
  };
  // In "changed", item 14 ends the dialog, items 2, 6 and 8 get new texts, item 1 is unchecked and
  // radio button 12 is chosen, so SituatedLocally is stored as "0". Esc and Cancel carry edits as
  // well, to show that these are dropped. "unchanged" still writes all five values.
  const Case cases[] = {
      {"unchanged",
       {14, {}, {}},
       -1,
       Values{{"AddToDisksMenu", "1"}, {"DisksMenuDigit", "4"},
              {"TapesDirectory", "C:\\Arvid\\TDR"}, {"CDDrive", "E:\\"},
              {"SituatedLocally", "1"}},
       1, 4},
      {"changed",
       {14, {{2, "7"}, {6, "D:\\TAPES"}, {8, "F:\\"}}, {{1, 0}, {12, 1}}},
       -1,
       Values{{"AddToDisksMenu", "0"}, {"DisksMenuDigit", "7"}, {"TapesDirectory", "D:\\TAPES"},
              {"CDDrive", "F:\\"}, {"SituatedLocally", "0"}},
       0, 7},
      {"digit cleared",
       {14, {{2, ""}}, {}},
       -1,
       Values{{"AddToDisksMenu", "1"}, {"DisksMenuDigit", ""},
              {"TapesDirectory", "C:\\Arvid\\TDR"}, {"CDDrive", "E:\\"},
              {"SituatedLocally", "1"}},
       1, 0},
      {"Esc", {-1, {{2, "7"}, {6, "X:\\"}}, {{1, 0}}}, 0, std::nullopt, 1, 4},
      {"Cancel button", {15, {{2, "7"}, {6, "X:\\"}}, {{1, 0}}}, 0, std::nullopt, 1, 4},
  };
  for (const Case& c : cases) {
    ClearRegistry();
    // With the registry emptied, starting again brings the defaults back into memory; otherwise a
    // case would begin with what the one before it confirmed.
    Start();
    host_->AnswerDialog(c.Answer);
    EXPECT_EQ(configure_(0), c.Result) << c.Name;
    for (const char* name : kGeneralValues) {
      std::optional<std::string> stored = StoredText(name);
      if (!c.Saved) {
        EXPECT_FALSE(stored) << c.Name << ": " << name;
      } else {
        ASSERT_TRUE(stored) << c.Name << ": " << name;
        EXPECT_EQ(*stored, c.Saved->at(name)) << c.Name << ": " << name;
      }
    }
    // The settings in memory changed with the registry, at once.
    PluginInfo info = Registration();
    // No Start lies between the dialog and this registration, so the figures show what confirming
    // changed in the running plugin.
    EXPECT_EQ(info.DiskMenuStringsNumber, c.DiskStrings) << c.Name;
    EXPECT_EQ(info.DiskMenuNumbers[0], c.HotNumber) << c.Name;
  }
}

// The same Configure item opens a different dialog depending on the location. It is opened once
// with the default, then the general dialog selects the remote radio button, and the second
// opening must show the remote form without a new Start.
TEST_F(PluginExports, RequestSettingsFollowTheArvidLocation) {
  Start();
  host_->AnswerDialog({-1, {}, {}});
  EXPECT_EQ(configure_(1), 0);
  host_->AnswerDialog({14, {}, {{12, 1}}});  // general dialog: Arvid on another machine
  EXPECT_EQ(configure_(0), -1);
  host_->AnswerDialog({-1, {}, {}});
  EXPECT_EQ(configure_(1), 0);
  EXPECT_EQ(configure_(2), 0);  // no such settings
  std::vector<harness::HostCall> dialogs = host_->CallsOf("Dialog");
  // Item 2 opened nothing, hence three dialogs. Index 1 is the general dialog, so the two request
  // dialogs are 0 and 2.
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].HelpTopic, kasset::help::kConfigurationRequestLocal);
  EXPECT_EQ(dialogs[2].HelpTopic, kasset::help::kConfigurationRequestRemote);
  EXPECT_EQ(dialogs[0].Y2, 10);
  EXPECT_EQ(dialogs[2].Y2, 20);
}

// The error stops the reading at TapesDirectory: the two settings before it have their defaults,
// while CDDrive and SituatedLocally are not reached and stay empty and false. The plugin still
// answers Configure afterwards.
TEST_F(PluginExports, NonTextSettingShowsTheErrorBoxAndLeavesLaterSettingsEmpty) {
  // The length 4 is given because the data holds zero bytes; without it the string would end at
  // the first of them.
  ASSERT_TRUE(platform::RegistryWrite(settingsKey_, "TapesDirectory",
                                      {platform::RegValueType::Number, std::string("\5\0\0\0", 4)}));
  Start();
  std::vector<harness::HostCall> boxes = host_->CallsOf("Message");
  ASSERT_EQ(boxes.size(), 1u);
  const harness::HostCall& box = boxes[0];
  EXPECT_EQ(box.Flags, FMSG_WARNING);
  EXPECT_EQ(box.HelpTopic, kasset::help::kException);
  ASSERT_GE(box.Lines.size(), 3u);
  EXPECT_EQ(box.Lines.front(), "Application Error");
  EXPECT_EQ(box.Lines.back(), host_->Msg(kasset::MOk));
  EXPECT_EQ(box.ButtonsNumber, 1);

  // The settings read before the faulty one keep their values, the rest stay empty.
  host_->AnswerDialog({-1, {}, {}});
  EXPECT_EQ(configure_(0), 0);
  // A copy and not a reference, so it stays valid even when the list that CallsOf returns is gone
  // at the end of this statement.
  const harness::HostCall dialog = host_->CallsOf("Dialog").at(0);
  EXPECT_EQ(dialog.Items.at(1).Selected, 1);    // AddToDisksMenu
  EXPECT_EQ(dialog.Items.at(2).Data, "4");      // DisksMenuDigit
  EXPECT_EQ(dialog.Items.at(6).Data, "");       // TapesDirectory
  EXPECT_EQ(dialog.Items.at(8).Data, "");       // CDDrive
  EXPECT_EQ(dialog.Items.at(11).Selected, 0);   // SituatedLocally false
  EXPECT_EQ(dialog.Items.at(12).Selected, 1);
}

}  // namespace
