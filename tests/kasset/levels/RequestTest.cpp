// Pending requests of a tape: recording gets, puts and new folders, the requested files in the
// destination panel, refusing what a request line cannot carry, cancelling, the placing menu,
// the request file, Arvid's outcomes and the question when the panel closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kasset/frame/ConfigU.h"
#include "kasset/frame/Format.h"
#include "kasset/frame/Paths.h"
#include "kasset/frame/Texts.h"
#include "kasset/host/FARLang.h"
#include "kasset/levels/TapeLevelU.h"
#include "kasset/platform/Platform.h"
#include "tests/kasset/levels/LevelsFixture.h"

namespace levelstest {
namespace {

using kasset::FormatText;
using kasset::TTapeLevel;

// Indices into a dialog's item array. The get dialog has six items, 0 to 5: the edit line is 2,
// where EditAnswer types, the confirming button 4 and the cancel button 5. The checks of Items[2]
// and Items[4] below rest on the same order.
constexpr int kDialogEdit = 2;
constexpr int kDialogOk = 4;
constexpr int kDialogCancel = 5;

// The system's short form of an existing path (the path itself when it has none).
std::string SystemShortForm(const std::string& path) {
  const std::string shortPath = platform::ShortPath(path);
  return shortPath.empty() ? path : shortPath;
}

// The bytes expected of a request file. The last line gets its CR LF as well, so {"A", "B"} gives
// "A\r\nB\r\n" and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Opens the sample tape in the plugin and leaves each test at the tape's root with no requests
// pending and no host calls logged. The helpers act through the level's own methods, as the host
// would, so recording passes through the same checks as in real use.
class Requests : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    fixture::TdrTape tape = SampleTape();
    // These two entries have a control byte in their names, for the test of refused requests. In
    // "D\x01R" the hex escape ends before R, which is no hex digit, so the name is three bytes
    // long.
    tape.Root.Files.push_back(TapeFile("BAD\rX.TXT"));
    tape.Root.Folders.push_back(TapeFolder("D\x01R"));
    WriteTape("TAPE07.TDR", tape);
    plugin_ = OpenOnFile("TAPE07.TDR");
    // The cast gives null when the file was opened as some other kind of level. The assertion then
    // stops the set-up, and the test body is not run with a null tape_.
    tape_ = dynamic_cast<TTapeLevel*>(plugin_->CurrentLevel);
    ASSERT_NE(tape_, nullptr);
    dest_ = PluginPath("dest");
    std::filesystem::create_directories(NativePath("dest"));
    Host().ClearCalls();  // what opening the panel asked of the host
  }

  // Copies the named items of the current folder out of the panel, typing the destination.
  bool CopyOut(const std::vector<std::string>& names, const std::string& typed) {
    // The copies must outlive the GetFiles call, which gets only a pointer into them and a count.
    HostItems items = Listed(*tape_, names);
    // A name missing from the current folder would just shorten the list, so the count shows a
    // misspelt name here and not as a puzzling failure later.
    EXPECT_EQ(items.Count(), static_cast<int>(names.size()));
    // The answer has to be queued before the call, because the dialog opens and closes inside
    // GetFiles.
    Host().AnswerDialog(EditAnswer(kDialogOk, typed));
    // Differs from the destinations the tests type, so a test can tell the text the host offered
    // from the text that was typed.
    std::string offered = "C:\\OFFERED";
    return tape_->GetFiles(items.Data(), items.Count(), 0, offered, 0);
  }
  // MakeDirectory writes the name back through its argument, so the parameter is a copy of its
  // own. In silent mode the name is taken without a dialog, whereas GetFiles and PutFiles refuse
  // that mode.
  bool MakeFolder(std::string name) { return tape_->MakeDirectory(name, OPM_SILENT); }
  // The folder that a put is recorded with: local items carry bare names, so they belong to the
  // process's current folder, in the OEM character set and ending with a backslash.
  std::string Source() const {
    std::string source = kasset::AnsiToOem(platform::CurrentFolder());
    kasset::AddTrailingBackslash(source);
    return source;
  }

  // The three kinds in DOCS: a get of a file, a new folder and a put of a file.
  void RecordThree() {
    // The path counts from the tape's root, so this works again when DOCS is already current, as
    // in the closing test. The panel is left in DOCS. A failed assertion ends only this helper,
    // not the test that called it.
    ASSERT_TRUE(tape_->SetDirectory("DOCS", 0));
    ASSERT_TRUE(CopyOut({"MANUAL.DOC"}, dest_));
    ASSERT_TRUE(MakeFolder("NEW"));
    HostItems local;
    local.AddLocal("LOCAL.TXT", 0x20);
    ASSERT_TRUE(tape_->PutFiles(local.Data(), local.Count(), 0, 0));
    // Forgets the calls made while recording, so that a test counts only what its own step causes.
    Host().ClearCalls();
  }

  std::unique_ptr<kasset::TPlugin> plugin_;
  // Borrowed from plugin_, whose current level it is; it must not be deleted here or used once
  // plugin_ is gone.
  TTapeLevel* tape_ = nullptr;
  std::string dest_;
};

// Records a folder and two gets, checks the dialog and the request list, then asks for the listing
// of several destination paths, as the host does for the other panel. Clearing the requests must
// empty that listing and refresh both panels.
TEST_F(Requests, CopyingOutRecordsTheTapesItemsAndTheDestinationPanelListsThem) {
  ASSERT_TRUE(tape_->SetDirectory("DOCS", 0));
  // Recorded before the gets, yet expected after them in the menu lines: the list is grouped by
  // kind, not by time of recording.
  ASSERT_TRUE(MakeFolder("NEW"));
  // The pending folder is listed too, but only items of the tape are requested.
  ASSERT_TRUE(CopyOut({"NEW", "OLD", "MANUAL.DOC"}, dest_));

  auto dialogs = Host().CallsOf("Dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].HelpTopic, "Delayed");
  ASSERT_EQ(dialogs[0].Items.size(), 6u);
  EXPECT_EQ(dialogs[0].Items[0].Data, Msg(kasset::MDelayedTitle));
  EXPECT_EQ(dialogs[0].Items[2].Data, "C:\\OFFERED");
  EXPECT_EQ(dialogs[0].Items[2].History, "KASSET-DestinationPath");
  EXPECT_TRUE(dialogs[0].Items[2].Focus);
  EXPECT_EQ(dialogs[0].Items[4].Data, Msg(kasset::MDelayedButton));
  EXPECT_NE(dialogs[0].Items[4].DefaultButton, 0);

  const std::string stored = dest_ + "\\";  // typed without the final "\"
  // The tape folder is written in two ways: a get carries it with a final backslash ("DOCS\"), a
  // new folder without one ("DOCS").
  EXPECT_EQ(
      tape_->Requests().MenuLines(),
      (std::vector<std::string>{FormatText(Msg(kasset::MMenuGet), {"DOCS\\", "OLD", stored}),
                                FormatText(Msg(kasset::MMenuGet), {"DOCS\\", "MANUAL.DOC", stored}),
                                FormatText(Msg(kasset::MMenuNewFolder), {"DOCS", "NEW"})}));

  struct Case {
    std::string Path;
    std::size_t Shown;
  } cases[] = {
      {stored, 2},
      {kasset::OemUpperCase(stored), 2},  // the folder matches regardless of case
      {dest_, 0},                          // the host's folder form ends with "\"
      {PluginPath("other") + "\\", 0},
  };
  for (const Case& c : cases) {
    std::vector<SeenItem> shown = Virtual(*tape_, c.Path);
    ASSERT_EQ(shown.size(), c.Shown) << c.Path;
    // An empty listing has no second item, so the checks of shown[1] must be skipped.
    if (c.Shown == 0) continue;
    EXPECT_EQ(Names(shown), (std::vector<std::string>{"OLD", "MANUAL.DOC"}));
    EXPECT_EQ(shown[1].Description,
              FormatText(Msg(kasset::MRequestedFileDescr), {"TAPE07"}));
    // The size comes from the tape's own entry; no file needs to exist in the destination folder
    // for it to be listed.
    EXPECT_EQ(shown[1].Size, 2048u);
  }

  Host().ClearCalls();
  tape_->Requests().Clear();
  EXPECT_TRUE(Virtual(*tape_, stored).empty());
  EXPECT_EQ(tape_->Requests().Count(), 0);
  auto controls = Host().CallsOf("Control");
  ASSERT_EQ(controls.size(), 4u);
  // Pairs with kBothPanelsRefreshed by position: each update command gets 1 and each redraw
  // command 0.
  const std::intptr_t params[] = {1, 0, 1, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(controls[i].Command, kBothPanelsRefreshed[i]);
    EXPECT_EQ(controls[i].Param, params[i]);
    EXPECT_EQ(controls[i].Plugin, plugin_.get());
  }
}

// Every way in which a copy out must record nothing. Only viewing explains itself with a message;
// the other refusals are silent. The list is never cleared between cases, so one wrongly recorded
// request would fail the later cases too.
TEST_F(Requests, CopyingOutIsRefusedForMovesOtherModesAndACancelledDialog) {
  struct Case {
    const char* Label;
    int Move, OpMode;
    std::optional<int> ClosedBy;  // the dialog's answer, when it is shown
    bool ViewWarning;
  } cases[] = {
      {"move", 1, 0, std::nullopt, false},
      {"view", 0, OPM_VIEW, std::nullopt, true},
      {"silent", 0, OPM_SILENT, std::nullopt, false},
      {"find", 0, OPM_FIND, std::nullopt, false},
      {"Esc", 0, 0, -1, false},
      {"cancel button", 0, 0, kDialogCancel, false},
  };
  for (const Case& c : cases) {
    Host().ClearCalls();
    if (c.ClosedBy) Host().AnswerDialog(EditAnswer(*c.ClosedBy, dest_));
    HostItems items = Listed(*tape_, {"README.TXT"});
    // A fresh string for each case, so that nothing GetFiles may do to its argument reaches the
    // next case.
    std::string destination = dest_;
    EXPECT_FALSE(tape_->GetFiles(items.Data(), items.Count(), c.Move, destination, c.OpMode))
        << c.Label;
    EXPECT_EQ(tape_->Requests().Count(), 0) << c.Label;
    auto messages = Messages();
    ASSERT_EQ(messages.size(), c.ViewWarning ? 1u : 0u) << c.Label;
    if (c.ViewWarning) {
      EXPECT_EQ(messages[0].HelpTopic, "CantViewFile");
      EXPECT_EQ(messages[0].Flags, FMSG_WARNING);
      EXPECT_EQ(messages[0].Lines,
                (std::vector<std::string>{Msg(kasset::MCantViewTitle), Msg(kasset::MCantViewText),
                                          Msg(kasset::MOk)}));
    }
  }
}

TEST_F(Requests, CopyingInRecordsOnlyItemsOfThisMachineAndListsThemInTheTapeFolder) {
  ASSERT_TRUE(tape_->SetDirectory("DOCS", 0));
  // The same list is used throughout: first with a tape item alone, then with two local items
  // behind it. The tape item must be passed over both times without making the call fail.
  HostItems items = Listed(*tape_, {"MANUAL.DOC"});
  ASSERT_TRUE(tape_->PutFiles(items.Data(), items.Count(), 0, 0))
      << "only items of the tape: nothing recorded, still true";
  EXPECT_EQ(tape_->Requests().Count(), 0);

  items.AddLocal("SCANS", 0x10);
  items.AddLocal("Long file name.txt", 0x20, "LONGFI~1.TXT");
  // The third argument is the move flag. Had this call or the silent one recorded anything, the
  // count of 0 below would show it.
  EXPECT_FALSE(tape_->PutFiles(items.Data(), items.Count(), 1, 0)) << "a move is refused";
  EXPECT_FALSE(tape_->PutFiles(items.Data(), items.Count(), 0, OPM_SILENT));
  EXPECT_EQ(tape_->Requests().Count(), 0);
  ASSERT_TRUE(tape_->PutFiles(items.Data(), items.Count(), 0, 0));
  // Three items were handed in and two recorded, as MANUAL.DOC is the tape's own.
  EXPECT_EQ(tape_->Requests().Count(), 2);

  std::vector<SeenItem> docs = List(*tape_);
  // Only a lower bound, since the tape's own entries follow the pending ones. The assertion also
  // guards the two indexed reads below.
  ASSERT_GE(docs.size(), 2u);
  EXPECT_EQ(docs[0].Name, "SCANS");
  EXPECT_EQ(docs[1].Name, "Long file name.txt");
  EXPECT_EQ(docs[1].Description, FormatText(Msg(kasset::MPendingPutDescr), {Source()}));
  EXPECT_EQ(docs[1].Flags, 0u);
  ASSERT_TRUE(tape_->SetDirectory("", 0));
  EXPECT_EQ(List(*tape_)[0].Name, "DOCS") << "puts are shown only in their tape folder";
}

// Runs MakeDirectory with its dialog. An accepted dialog writes the typed name back in upper case,
// while a cancelled one leaves the host's buffer alone. The empty name shows that these are
// separate steps: the buffer becomes "" although nothing is recorded.
TEST_F(Requests, NewFoldersAreNamedInTheDialogAndWrittenBackUpperCased) {
  ASSERT_TRUE(tape_->SetDirectory("DOCS", 0));
  struct Case {
    int ClosedBy;
    const char* Typed;
    bool Recorded;
    const char* NameAfter;  // the host's buffer afterwards
  } cases[] = {
      {kDialogOk, "new one", true, "NEW ONE"},
      {-1, "esc", false, "offered"},
      {kDialogCancel, "cancel", false, "offered"},
      {kDialogOk, "", false, ""},  // a folder needs a name
  };
  for (const Case& c : cases) {
    Host().ClearCalls();
    // The first case leaves its request pending, so each case is measured against the count before
    // it: 0 to 1, then 1 to 1 three times.
    const int before = tape_->Requests().Count();
    Host().AnswerDialog(EditAnswer(c.ClosedBy, c.Typed));
    std::string name = "offered";
    EXPECT_EQ(tape_->MakeDirectory(name, 0), c.Recorded) << c.Typed;
    EXPECT_EQ(name, c.NameAfter) << c.Typed;
    EXPECT_EQ(tape_->Requests().Count(), before + (c.Recorded ? 1 : 0)) << c.Typed;
    auto dialogs = Host().CallsOf("Dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].HelpTopic, "Delayed");
    EXPECT_EQ(dialogs[0].Items[0].Data, Msg(kasset::MMakeFolderTitle));
    EXPECT_EQ(dialogs[0].Items[2].Data, "offered");
    EXPECT_EQ(dialogs[0].Items[2].History, "KASSET-FolderName");
    EXPECT_EQ(dialogs[0].Items[4].Data, Msg(kasset::MOk));
  }
  EXPECT_EQ(
      tape_->Requests().MenuLines(),
      (std::vector<std::string>{FormatText(Msg(kasset::MMenuNewFolder), {"DOCS", "NEW ONE"})}));
}

// "|" separates a request line's fields and a control byte would break the line into others
// that the Arvid software carries out: such requests are refused and never written.
TEST_F(Requests, ARequestWhoseTextsCannotGoIntoARequestLineIsRefused) {
  // Offending is the text the message must name, in the form that was tested. For the typed
  // destination that is "C:\A|B\", so the final backslash is added before the test is made.
  struct Case {
    const char* Label;
    std::function<bool()> Record;
    std::string Offending;
  } cases[] = {
      {"typed destination with |", [&] { return CopyOut({"README.TXT"}, "C:\\A|B"); }, "C:\\A|B\\"},
      {"tape name with CR", [&] { return CopyOut({"BAD\rX.TXT"}, dest_); }, "BAD\rX.TXT"},
      {"local name with LF",
       [&] {
         HostItems local;
         local.AddLocal("A\nB.TXT", 0x20);
         return tape_->PutFiles(local.Data(), local.Count(), 0, 0);
       },
       "A\nB.TXT"},
      {"folder name with DEL", [&] { return MakeFolder("X\x7FY"); }, "X\x7FY"},
      {"folder name with a tab", [&] { return MakeFolder("X\tY"); }, "X\tY"},
      {"tape folder with a control byte",
       [&] { return tape_->SetDirectory("D\x01R", 0) && MakeFolder("NEW"); }, "D\x01R"},
  };
  for (const Case& c : cases) {
    // README.TXT and BAD\rX.TXT are listed only at the root, and the last case enters the badly
    // named folder itself, so every case has to start from the root.
    ASSERT_TRUE(tape_->SetDirectory("", 0));
    Host().ClearCalls();
    EXPECT_FALSE(c.Record()) << c.Label;
    EXPECT_EQ(tape_->Requests().Count(), 0) << c.Label;
    auto messages = Messages();
    // Exactly one message for one refused request; the log was cleared above, so messages of
    // earlier cases do not count.
    ASSERT_EQ(messages.size(), 1u) << c.Label;
    EXPECT_EQ(messages[0].HelpTopic, "RequestProblems");
    EXPECT_EQ(messages[0].Flags, FMSG_WARNING);
    EXPECT_EQ(messages[0].Lines, (std::vector<std::string>{Msg(kasset::MRequestProblemTitle),
                                                           Msg(kasset::MRequestRefused),
                                                           c.Offending, Msg(kasset::MOk)}))
        << c.Label;
  }
}

// Records gets, then puts, then a new folder, and expects the folder line ahead of the puts. The
// lines are therefore ordered by kind when they are built, and within a kind they keep the order
// of recording.
TEST_F(Requests, TheRequestFileHoldsGetsNewFoldersPutsAndTheDismountLineInThatOrder) {
  ASSERT_TRUE(CopyOut({"README.TXT"}, dest_));
  ASSERT_TRUE(tape_->SetDirectory("DOCS", 0));
  // Typed with the final backslash this time, without it above; both must give the same
  // destination field, ending with a single backslash.
  ASSERT_TRUE(CopyOut({"OLD", "MANUAL.DOC"}, dest_ + "\\"));
  HostItems local;
  local.AddLocal("SCANS", 0x10);
  // The third argument is the short name, and it is this one that goes into the PUT-FILE line.
  // SCANS has none given and goes under its ordinary name.
  local.AddLocal("Long file name.txt", 0x20, "LONGFI~1.TXT");
  ASSERT_TRUE(tape_->PutFiles(local.Data(), local.Count(), 0, 0));
  ASSERT_TRUE(MakeFolder("NEW"));

  // The folders of this machine in their short form: the system's for the scratch folder and
  // the working folder, which the test does not choose; "dest" is a short name already.
  const std::string destination = SystemShortForm(PluginPath()) + "\\dest\\";
  const std::string source = SystemShortForm(Source());
  // An item at the tape's root has an empty folder field, hence the two separators side by side in
  // the first line. Gets write the tape folder as "DOCS\", the other kinds as "DOCS".
  std::vector<std::string> expected = {
      "GET-FILE||README.TXT|" + destination,
      "GET-FOLDER|DOCS\\|OLD|" + destination,
      "GET-FILE|DOCS\\|MANUAL.DOC|" + destination,
      "MAKE-FOLDER|DOCS|NEW",
      "PUT-FOLDER|" + source + "|SCANS|DOCS",
      "PUT-FILE|" + source + "|LONGFI~1.TXT|DOCS",
  };
  EXPECT_EQ(tape_->Requests().RequestLines(), expected);
  // The setting is read each time the lines are built, not when a request is recorded, so the same
  // pending list now ends with one more line.
  kasset::Config().AddDismount = true;
  expected.push_back("DISMOUNT");
  EXPECT_EQ(tape_->Requests().RequestLines(), expected);

  const std::string path = PluginPath("REQUEST.000");
  ASSERT_TRUE(tape_->Requests().WriteRequestFile(path));
  EXPECT_EQ(fixture::ReadText(NativePath("REQUEST.000")), Joined(expected));
  fixture::WriteText(NativePath("OTHER.000"), "another panel's requests");
  // WriteRequestFile reports failure when the name is taken and leaves the file's contents alone.
  EXPECT_FALSE(tape_->Requests().WriteRequestFile(PluginPath("OTHER.000"))) << "never replaced";
  EXPECT_EQ(fixture::ReadText(NativePath("OTHER.000")), "another panel's requests");
}

// Covers F2 and Shift+F2 with an empty list and with four requests, leaving the menu by Esc, and
// both answers to the question whether to cancel.
TEST_F(Requests, F2ShowsEveryRequestInThePlacingMenuAndShiftF2CancelsThemAfterAsking) {
  struct Key {
    int Code;
    unsigned State;
  };
  for (const Key key : {Key{KEY_F2, 0}, Key{KEY_F2, PKF_SHIFT}}) {
    // True means the key counts as handled, even with nothing to do; the false below leaves F2
    // with Ctrl to the host.
    EXPECT_TRUE(tape_->ProcessKey(key.Code, key.State));
    EXPECT_TRUE(Host().Calls().empty()) << "nothing pending, nothing shown";
  }
  EXPECT_FALSE(tape_->ProcessKey(KEY_F2, 2)) << "F2 with Ctrl is not a request key";

  RecordThree();
  // Recorded last but shown second, next to the other get. Its destination alone is over 200
  // characters, which makes the line longer than the 127 that the menu shows.
  ASSERT_TRUE(CopyOut({"MANUAL.DOC"}, "C:\\" + std::string(200, 'X')));
  Host().ClearCalls();
  Host().AnswerMenu(-1);
  EXPECT_TRUE(tape_->ProcessKey(KEY_F2, 0));
  auto menus = Host().CallsOf("Menu");
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].Title, FormatText(Msg(kasset::MPlaceMenuTitle), {"TAPE07"}));
  EXPECT_EQ(menus[0].Bottom, Msg(kasset::MPlaceMenuBottom));
  EXPECT_EQ(menus[0].HelpTopic, "PlaceRequest");
  EXPECT_EQ(menus[0].Flags, FMENU_SHOWAMPERSAND_AUTOHIGHLIGHT);
  ASSERT_EQ(menus[0].MenuLines.size(), 4u);
  // MenuLines keeps the full text; the cut is made only when the menu is built, so the comparison
  // has to shorten lines[1] itself.
  std::vector<std::string> lines = tape_->Requests().MenuLines();
  EXPECT_EQ(menus[0].MenuLines[0], lines[0]);
  EXPECT_EQ(menus[0].MenuLines[1], lines[1].substr(0, 127)) << "cut to the menu's width";
  EXPECT_EQ(menus[0].MenuLines[1].size(), 127u);
  EXPECT_EQ(menus[0].MenuLines[2], FormatText(Msg(kasset::MMenuNewFolder), {"DOCS", "NEW"}));
  EXPECT_EQ(menus[0].MenuLines[3],
            FormatText(Msg(kasset::MMenuPut), {Source(), "LOCAL.TXT", "DOCS"}));
  EXPECT_EQ(menus[0].MenuSelected, (std::vector<int>{0, 0, 0, 1})) << "the cursor on the last";
  EXPECT_EQ(tape_->Requests().Count(), 4) << "Esc places nothing";

  Host().ClearCalls();
  // Answers count the buttons from 0, leaving out the title and text lines. Here 0 is
  // MCancelRequestsButton, which forgets the requests, and 1 is MCancel, which keeps them.
  Host().AnswerMessage(1);  // keep them
  EXPECT_TRUE(tape_->ProcessKey(KEY_F2, PKF_SHIFT));
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].HelpTopic, "CancelRequest");
  EXPECT_EQ(messages[0].Flags, 0u);
  EXPECT_EQ(
      messages[0].Lines,
      (std::vector<std::string>{Msg(kasset::MCancelRequestsTitle), Msg(kasset::MCancelRequestsText),
                                Msg(kasset::MCancelRequestsButton), Msg(kasset::MCancel)}));
  EXPECT_EQ(tape_->Requests().Count(), 4);
  EXPECT_TRUE(ControlCommands().empty());

  Host().ClearCalls();
  Host().AnswerMessage(0);  // forget them
  EXPECT_TRUE(tape_->ProcessKey(KEY_F2, PKF_SHIFT));
  EXPECT_EQ(tape_->Requests().Count(), 0);
  EXPECT_EQ(ControlCommands(), kBothPanelsRefreshed);
}

// Requests with the Arvid machine elsewhere: placing writes a request file into a shared folder
// instead of running a program. Set-up adds that folder and substitution rules on top of the open
// tape.
class RemoteRequests : public Requests {
 protected:
  void SetUp() override {
    Requests::SetUp();
    kasset::Settings& settings = kasset::Config();
    settings.SituatedLocally = false;
    settings.RequestFolder = PluginPath("requests");
    // This test's folders and the current one are seen by the Arvid machine under the same
    // names.
    settings.DriveLettersSubstitution = {PluginPath(),
                                         kasset::AnsiToOem(platform::CurrentFolder())};
    // Request files are named after the computer, with a number as extension. The test must form
    // the name as the plugin does, OEM conversion and fallback included, or it would look for the
    // wrong files.
    computer_ = kasset::AnsiToOem(platform::ComputerName());
    if (computer_.empty()) computer_ = "KASSET";
    std::filesystem::create_directories(NativePath("requests"));
  }
  std::string computer_;
};

TEST_F(RemoteRequests, TheRequestFileGoesUnderTheFirstFreeNameAndTheRequestsAreCleared) {
  // With .000 and .001 taken, the next free name is .002. Both existing files are read again
  // afterwards to show that neither was overwritten.
  fixture::WriteText(NativePath("requests/" + computer_ + ".000"), "first");
  fixture::WriteText(NativePath("requests/" + computer_ + ".001"), "second");
  RecordThree();
  // Taken before placing, because success clears the list the lines are built from.
  const std::vector<std::string> lines = tape_->Requests().RequestLines();

  Host().AnswerMenu(0);
  EXPECT_TRUE(tape_->ProcessKey(KEY_F2, 0));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(fixture::ReadText(NativePath("requests/" + computer_ + ".002")), Joined(lines));
  EXPECT_EQ(fixture::ReadText(NativePath("requests/" + computer_ + ".000")), "first");
  EXPECT_EQ(fixture::ReadText(NativePath("requests/" + computer_ + ".001")), "second");
  OpenPluginInfo info{};
  tape_->GetOpenPluginInfo(info, plugin_->CurDir);
  EXPECT_EQ(std::string(info.HostFile), PluginPath("tapes/TAPE07.TDR"))
      << "the panel goes on showing the tape's file";
  EXPECT_EQ(tape_->Requests().Count(), 0);
  EXPECT_EQ(ControlCommands(), kBothPanelsRefreshed);
}

// The rules make the folders that the request lines carry: each field is tested in that
// written form when the request is recorded and again when the file is written, as the rules
// may change in between (here set directly, as no dialog or stored value lets such a rule in).
TEST_F(RemoteRequests, FieldsAreTestedInTheirWrittenFormWhenRecordedAndWhenSent) {
  kasset::Settings& settings = kasset::Config();
  // A copy, not a reference: the loop overwrites the setting, and these rules are needed again
  // below.
  const auto soundRules = settings.DriveLettersSubstitution;
  // One text would add a field to the line, the other would end it and start a DISMOUNT line of
  // its own.
  for (const std::string& remote : {std::string("W:|X"), std::string("W:\r\nDISMOUNT")}) {
    const std::string current = kasset::AnsiToOem(platform::CurrentFolder());
    // A rule "path=remote" replaces that leading path by the remote text. The first rule touches
    // the get's destination, the second the put's source, so each request meets a bad text of its
    // own and two messages are expected.
    settings.DriveLettersSubstitution = {PluginPath() + "=" + remote, current + "=" + remote};
    Host().ClearCalls();
    EXPECT_FALSE(CopyOut({"README.TXT"}, dest_)) << remote;
    HostItems local;
    local.AddLocal("LOCAL.TXT", 0x20);
    EXPECT_FALSE(tape_->PutFiles(local.Data(), local.Count(), 0, 0)) << remote;
    EXPECT_EQ(tape_->Requests().Count(), 0);
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u) << remote;
    for (const harness::HostCall& message : messages) {
      EXPECT_EQ(message.HelpTopic, "RequestProblems");
      EXPECT_EQ(message.Lines[1], Msg(kasset::MRequestRefused));
      // rfind with position 0 tries only the start of the string, so a result of 0 means "begins
      // with". Only the start is compared, since the rest of the path follows the replaced part.
      EXPECT_EQ(message.Lines[2].rfind(remote, 0), 0u) << "names the written form";
    }
  }

  // Without sound rules RecordThree would be refused, and there would be nothing pending to send.
  settings.DriveLettersSubstitution = soundRules;
  RecordThree();
  // Only the rule for the test's own folder is bad now. The put's source still gets a sound form,
  // so the refusal must come from the get's destination, and that one field is enough to hold back
  // the whole file.
  settings.DriveLettersSubstitution = {PluginPath() + "=W:\r\nDISMOUNT",
                                       kasset::AnsiToOem(platform::CurrentFolder()) + "=W:"};
  Host().AnswerMenu(0);
  EXPECT_TRUE(tape_->ProcessKey(KEY_F2, 0));
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Lines[1], Msg(kasset::MRequestRefused));
  EXPECT_EQ(messages[0].Lines[2].rfind("W:\r\nDISMOUNT", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(NativePath("requests"))) << "no file is written";
  EXPECT_EQ(tape_->Requests().Count(), 3) << "the requests stay as they are";
  EXPECT_TRUE(ControlCommands().empty());
}

TEST_F(RemoteRequests, AMissingRequestFolderIsTestedAgainOrLeadsToTheSettings) {
  kasset::Config().RequestFolder = PluginPath("missing");
  RecordThree();
  // The answers are queued in the order in which they are used up: the menu, the first box, then
  // the box shown again after the retry.
  Host().AnswerMenu(0);
  Host().AnswerMessage(0);  // try again: still missing
  Host().AnswerMessage(1);  // the request settings
  EXPECT_TRUE(tape_->ProcessKey(KEY_F2, 0));
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].HelpTopic, "RequestProblems");
  EXPECT_EQ(messages[0].Flags, FMSG_WARNING);
  EXPECT_EQ(messages[0].Lines,
            (std::vector<std::string>{Msg(kasset::MRequestProblemTitle),
                                      Msg(kasset::MRequestFolderMissing), PluginPath("missing"),
                                      Msg(kasset::MRetry), Msg(kasset::MRequestSettingsButton),
                                      Msg(kasset::MCancel)}));
  auto dialogs = Host().CallsOf("Dialog");
  // One settings dialog and no third message: opening the settings ends this attempt to place the
  // requests.
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].HelpTopic, "ConfigurationRequestRemote");
  EXPECT_EQ(tape_->Requests().Count(), 3) << "the requests stay pending";
}

// The simulated Arvid program ending with the exit code, its log kept in the tapes folder.
std::string ArvidCommand(const LevelTest& test, int exitCode) {
  const std::string program = fixture::ProgramPath("arvidsim");
#ifdef _WIN32
  // The command runs in the folder that ends its text at the last "\" or ":", parameters
  // included, so the program lies in the tapes folder and logs into the folder it runs in.
  const std::string copy = test.NativePath("tapes/arvidsim.exe");
  // Copied only once, since copy_file throws when the target exists and no option allows replacing
  // it.
  if (!std::filesystem::exists(copy)) std::filesystem::copy_file(program, copy);
  return copy + " -E" + std::to_string(exitCode);
#else
  // Here the log folder is passed with -T, so both systems leave the log in the same place. Exit
  // code 3 gives "-E3".
  return program + " -T" + test.NativePath("tapes") + " -E" + std::to_string(exitCode);
#endif
}

// One outcome of running the program. Topic selects which box is expected, and Explanation counts
// only for "AVError". The button that gives up differs: 1 in the box with two buttons, 2 in the
// one with three; -1 stands for Esc, which gives up as well.
struct ArvidCase {
  const char* Label;
  int ExitCode;  // -1: a program that does not exist
  const char* Topic;
  // Low codes have a text each, numbered from MArvidExitCode1 for code 1: code 3 takes +2 and code
  // 119 takes +118. Codes 120 and 127 share MArvidExitCodeHigh.
  int Explanation;  // the third line of the box
  int Answer;       // the button that gives up
  bool Cleared;
};

// Requests already brings in ::testing::Test, so only the parameter interface is added; a second
// Test base would be ambiguous.
class ArvidOutcome : public Requests, public ::testing::WithParamInterface<ArvidCase> {};

TEST_P(ArvidOutcome, ChosenByTheExitCode) {
  const ArvidCase& c = GetParam();
  const std::string command =
      c.ExitCode < 0 ? PluginPath("no-such-arvid") + " -Y" : ArvidCommand(*this, c.ExitCode);
  kasset::Config().AVComStr = command;
  RecordThree();
  // Any line of the menu places the whole list, not just the request on it: on success all three
  // requests go.
  Host().AnswerMenu(1);
  Host().AnswerMessage(c.Answer);
  EXPECT_TRUE(tape_->ProcessKey(KEY_F2, 0));

  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].HelpTopic, c.Topic);
  // Made a string so that == compares the text; comparing the const char* values would compare
  // addresses.
  const std::string topic = c.Topic;
  if (topic == "AVOK") {
    EXPECT_EQ(messages[0].Flags, 0u);
    EXPECT_EQ(messages[0].Lines,
              (std::vector<std::string>{Msg(kasset::MArvidOkTitle), Msg(kasset::MArvidOkText),
                                        Msg(kasset::MOk)}));
  } else if (topic == "AVError") {
    EXPECT_EQ(
        messages[0].Lines,
        (std::vector<std::string>{Msg(kasset::MArvidErrorTitle), Msg(kasset::MArvidErrorText),
                                  Msg(c.Explanation), Msg(kasset::MRetry), Msg(kasset::MCancel)}));
  } else {
    EXPECT_EQ(messages[0].Lines,
              (std::vector<std::string>{Msg(kasset::MArvidStartTitle), Msg(kasset::MArvidStartText),
                                        command, Msg(kasset::MRetry),
                                        Msg(kasset::MArvidStartSettings), Msg(kasset::MCancel)}));
  }
  EXPECT_EQ(tape_->Requests().Count(), c.Cleared ? 0 : 3);
  // Clearing the requests refreshes both panels with four commands. A failed run changes nothing,
  // so no command is expected.
  EXPECT_EQ(ControlCommands().size(), c.Cleared ? 4u : 0u);
  // Checked for every outcome, since a run that fails or never starts must not leave its file
  // behind either.
  EXPECT_TRUE(std::filesystem::is_empty(NativePath("temp"))) << "the request file is deleted";
  EXPECT_EQ(Host().OpenScreens(), 0);
}

// The codes lie on both sides of the limits: 119 is the last tested with its own text, 120 the
// first with the shared one, and 200 is treated like a program that did not start. Labels become
// part of the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ExitCodes, ArvidOutcome,
    ::testing::Values(ArvidCase{"Success", 0, "AVOK", 0, 0, true},
                      ArvidCase{"Code3", 3, "AVError", kasset::MArvidExitCode1 + 2, 1, false},
                      ArvidCase{"Code119", 119, "AVError", kasset::MArvidExitCode1 + 118, 1, false},
                      ArvidCase{"Code120", 120, "AVError", kasset::MArvidExitCodeHigh, 1, false},
                      ArvidCase{"Code127", 127, "AVError", kasset::MArvidExitCodeHigh, -1, false},
                      ArvidCase{"Code200", 200, "StartAVProblem", 0, 2, false},
                      ArvidCase{"NotStarted", -1, "StartAVProblem", 0, -1, false}),
    [](const ::testing::TestParamInfo<ArvidCase>& info) { return std::string(info.param.Label); });

TEST_F(Requests, TryingAgainRunsArvidAgainOnTheSameRequestFile) {
  // Code 3 leads to the box with Retry as button 0 and Cancel as button 1, which the two answers
  // below press in turn.
  kasset::Config().AVComStr = ArvidCommand(*this, 3);
  RecordThree();
  Host().AnswerMenu(0);
  Host().AnswerMessage(0);  // try again
  Host().AnswerMessage(1);  // give up
  EXPECT_TRUE(tape_->ProcessKey(KEY_F2, 0));
  const std::string log = fixture::ReadText(NativePath("tapes/AVCOMSTR.LOG"));
  std::vector<std::string> runs;
  // Collects each "RUN " entry up to its CR. If an entry had no CR, find would return npos and the
  // oversized length would simply take the rest of the log.
  for (std::size_t at = log.find("RUN "); at != std::string::npos; at = log.find("RUN ", at + 1))
    runs.push_back(log.substr(at, log.find('\r', at) - at));
  ASSERT_EQ(runs.size(), 2u) << log;
  // The entries must be the same text, so the second run was not started on something different
  // from the first.
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(tape_->Requests().Count(), 3);
  EXPECT_TRUE(std::filesystem::is_empty(NativePath("temp")));
}

// CloseQuery returns whether the panel may close. Discarding is the only answer that lets it close
// here; placing and then leaving the menu by Esc sends nothing, so the panel must stay with its
// requests.
TEST_F(Requests, TheClosingQuestionPlacesDiscardsOrKeepsTheRequests) {
  EXPECT_TRUE(tape_->CloseQuery()) << "nothing pending: the panel closes without a word";
  EXPECT_TRUE(Host().Calls().empty());

  struct Case {
    const char* Label;
    int Answer;
    bool Closes;
    int PendingAfter;
  } cases[] = {
      {"place (menu left by Esc)", 0, false, 3},
      {"discard", 1, true, 0},
      {"stay", 2, false, 3},
      {"Esc", -1, false, 3},
  };
  for (const Case& c : cases) {
    // Only "discard" empties the list, so the requests are recorded for the first case and again
    // for "stay"; the other cases go on with the same three.
    if (tape_->Requests().Count() == 0) RecordThree();
    Host().ClearCalls();
    Host().AnswerMessage(c.Answer);
    // Placing opens the menu inside CloseQuery, so its answer must be queued too. The other
    // answers open no menu, as the last check of the loop confirms.
    if (c.Answer == 0) Host().AnswerMenu(-1);
    EXPECT_EQ(tape_->CloseQuery(), c.Closes) << c.Label;
    EXPECT_EQ(tape_->Requests().Count(), c.PendingAfter) << c.Label;
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].HelpTopic, "CloseQuery");
    EXPECT_EQ(messages[0].Flags, FMSG_WARNING);
    EXPECT_EQ(
        messages[0].Lines,
        (std::vector<std::string>{
            Msg(kasset::MCloseQueryTitle), FormatText(Msg(kasset::MCloseQueryText), {"TAPE07"}),
            Msg(kasset::MCloseQueryPlace), Msg(kasset::MCloseQueryDiscard), Msg(kasset::MCancel)}));
    EXPECT_EQ(Host().CallsOf("Menu").size(), c.Answer == 0 ? 1u : 0u) << c.Label;
  }
}

}  // namespace
}  // namespace levelstest
