// A user recording requests in a tape panel and placing them: copying out with the "Delayed"
// dialog, the requested files in the destination panel, new folders, copying in, cancelling,
// placing with Arvid on this machine (every kind of outcome) and on another machine, and the
// question when the panel closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>

#include "kasset/host/FARLang.h"
#include "kasset/platform/Platform.h"
#include "tests/kasset/scenarios/ScenarioFixture.h"
#include "tests/kasset/scenarios/ScenarioTapes.h"
#include "tests/support/Files.h"

namespace scenario {
namespace {

// Works on its own copy and is harmless when applied twice: "C:\OUT" becomes "C:\OUT\", "C:\OUT\"
// stays as it is, and an empty string becomes "\". The tests need this form because the requested
// files are listed only for a destination that ends in a backslash.
std::string WithBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

// The form of a folder of this machine in a request line: its short form when it has one.
std::string ShortForm(const std::string& folder) {
  // An empty result means there is no short form to use; the folder then stands in for it, so the
  // expected request line never loses its folder field.
  std::string shortPath = platform::ShortPath(folder);
  return shortPath.empty() ? folder : shortPath;
}

// Looks for the text anywhere within a line, and an empty log gives false. TimesDone is the
// stricter check, since it compares whole lines.
bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// How often the simulated Arvid program reports having carried out the request line.
long TimesDone(const std::vector<std::string>& log, const std::string& requestLine) {
  // The whole line has to match, so a request that was cut short or gained a field is not counted.
  // Returning a count lets the tests tell one run from two.
  return std::count(log.begin(), log.end(), "DONE " + requestLine);
}

// Common ground of the scenarios: two tapes, one local file, and helpers that record three
// requests and know how they should look in the menu and in the request file. Tests put extra
// tapes and settings in place first, then call Start, then queue the host's answers before the
// call that will ask for them.
class Requests : public PluginScenario {
 protected:
  void SetUp() override {
    PluginScenario::SetUp();
    WriteTape(tapes_, "TAPE07.TDR", Tape::Tape07);
    WriteTape(tapes_, "TAPE08.TDR", Tape::Tape08);
    // The text is 10 characters long, which agrees with the 10 given for LOCAL.TXT wherever the
    // tests add it as a local item.
    WriteText(JoinPath(source_, "LOCAL.TXT"), "local file");
  }

  // In TAPE07\DOCS: MANUAL.DOC requested to the destination folder, the new folder NEWDIR
  // made silently, and LOCAL.TXT of the source folder copied in.
  FarHandle RecordThree() {
    // The checks in this helper are EXPECT and not ASSERT because the ASSERT macros return without
    // a value, which a function returning a handle cannot do. A failed step is therefore reported
    // and the later steps still run.
    FarHandle panel = OpenFromMenu();
    EXPECT_EQ(Enter(panel, "TAPE07\\DOCS"), -1);
    HostItems manual = ListedItems(panel, {"MANUAL.DOC"});
    EXPECT_EQ(CopyOut(panel, manual, dest_, dest_), -1);
    // MakeDirectory takes a writable buffer, so a string literal would not do. The name goes in as
    // "newdir" and is recorded as NEWDIR, the form that the expected menu and request lines use.
    char name[260] = "newdir";
    EXPECT_EQ(Api().MakeDirectory(panel, name, OPM_SILENT), -1);
    HostItems local;
    local.AddLocalFile("LOCAL.TXT", 0x20, 10);
    EXPECT_EQ(CopyIn(panel, local, source_), -1);
    // PutFiles has no parameter for the source folder, so the plugin can only name it by the
    // current folder. That may be spelled differently from source_, which is why the expected
    // texts are built from this reading, taken after the copy.
    sourceSeen_ = WithBackslash(platform::CurrentFolder());
    // Drops the calls made while recording, so that the caller's counts of menus, dialogs and
    // messages start from zero.
    Host().ClearCalls();
    return panel;
  }

  // One line per request, in the order of recording. The get line names the tape folder as
  // "DOCS\", the other two as "DOCS". Call it only after RecordThree, which fills sourceSeen_.
  std::vector<std::string> MenuLinesOfThree() const {
    return {Fill(Msg(kasset::MMenuGet), {"DOCS\\", "MANUAL.DOC", WithBackslash(dest_)}),
            Fill(Msg(kasset::MMenuNewFolder), {"DOCS", "NEWDIR"}),
            Fill(Msg(kasset::MMenuPut), {sourceSeen_, "LOCAL.TXT", "DOCS"})};
  }

  // The request lines of RecordThree, with the folders of this machine in the form given.
  std::vector<std::string> RequestLinesOfThree(const std::string& destination,
                                               const std::string& source) const {
    // Both folders must arrive with their final backslash and already in the form the Arvid
    // machine is to see. With the destination "W:\OUT\" the first line is
    // "GET-FILE|DOCS\|MANUAL.DOC|W:\OUT\".
    return {"GET-FILE|DOCS\\|MANUAL.DOC|" + destination,
            "MAKE-FOLDER|DOCS|NEWDIR",
            "PUT-FILE|" + source + "|LOCAL.TXT|DOCS"};
  }

  // Whether the panel still holds requests: F2 shows the placing menu only then (no answer
  // is queued, so the host leaves it with Esc).
  bool StillPending(FarHandle panel) {
    // Comparing the count before and after makes earlier menus irrelevant. This presses a real
    // key, however: a menu answer still waiting in the queue would be taken by this menu and could
    // place the requests, so call it only when the queue is used up.
    std::size_t menus = Menus().size();
    // F2 is reported as handled with or without requests, so the return value cannot answer the
    // question and the menu count has to.
    EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
    return Menus().size() > menus;
  }

  std::string sourceSeen_;  // the source folder as the plugin sees it, with "\"
};

// The folder offered to the dialog and the folder typed into it differ, which lets the test see
// that the dialog shows the offer while the request keeps what was typed.
TEST_F(Requests, CopyingOutAsksForTheDestinationAndListsTheRequestInIt) {
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "TAPE07\\DOCS"), -1);
  HostItems chosen = ListedItems(panel, {"OLD", "MANUAL.DOC"});
  // The destination is typed without the final "\".
  ASSERT_EQ(CopyOut(panel, chosen, "C:\\OFFERED", dest_), -1);

  auto dialogs = Dialogs();
  // ASSERT ends the test when no dialog appeared, because the reference taken next would otherwise
  // point outside the vector.
  ASSERT_EQ(dialogs.size(), 1u);
  const harness::HostCall& dialog = dialogs[0];
  EXPECT_EQ(dialog.HelpTopic, "Delayed");
  // In the host's dialog interface -1 for X1 and Y1 asks for centring, and X2 and Y2 are then the
  // width and height. The frame from column 3 to column 72 thus leaves three free columns on each
  // side of the 76.
  EXPECT_EQ(dialog.X1, -1);
  EXPECT_EQ(dialog.Y1, -1);
  EXPECT_EQ(dialog.X2, 76);
  EXPECT_EQ(dialog.Y2, 8);
  struct Row {
    int Type, X1, Y1, X2, Focus;
    unsigned Flags;
    const char* History;
    std::string Data;
    int DefaultButton;
  } rows[] = {
      {DI_DOUBLEBOX, 3, 1, 72, 0, 0, "", Msg(kasset::MDelayedTitle), 0},
      {DI_TEXT, 5, 2, 0, 0, 0, "", Msg(kasset::MDelayedLabel), 0},
      {DI_EDIT, 5, 3, 70, 1, DIF_HISTORY, "KASSET-DestinationPath", "C:\\OFFERED", 0},
      {DI_TEXT, 5, 4, 0, 0, DIF_BOXCOLOR_SEPARATOR, "", "", 0},
      {DI_BUTTON, 0, 5, 0, 0, DIF_CENTERGROUP, "", Msg(kasset::MDelayedButton), 1},
      {DI_BUTTON, 0, 5, 0, 0, DIF_CENTERGROUP, "", Msg(kasset::MCancel), 0},
  };
  // A different item count must stop the test here, since the loop indexes the dialog's items by
  // the rows of this table.
  ASSERT_EQ(dialog.Items.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const harness::DialogItemSeen& item = dialog.Items[i];
    EXPECT_EQ(item.Type, rows[i].Type) << "row " << i;
    EXPECT_EQ(item.X1, rows[i].X1) << "row " << i;
    EXPECT_EQ(item.Y1, rows[i].Y1) << "row " << i;
    EXPECT_EQ(item.X2, rows[i].X2) << "row " << i;
    // Focus and DefaultButton are compared as truth values: the table holds 0 or 1, while the host
    // may be handed any non-zero value.
    EXPECT_EQ(item.Focus != 0, rows[i].Focus != 0) << "row " << i;
    EXPECT_EQ(item.Flags, rows[i].Flags) << "row " << i;
    EXPECT_EQ(item.History, rows[i].History) << "row " << i;
    EXPECT_EQ(item.Data, rows[i].Data) << "row " << i;
    EXPECT_EQ(item.DefaultButton != 0, rows[i].DefaultButton != 0) << "row " << i;
  }

  // The destination panel shows the requested files as if they were there already.
  std::string upper = WithBackslash(dest_);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // letters outside ASCII can have in a plain char. The upper-case copy then shows that the folder
  // is found whatever its case.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& path : {WithBackslash(dest_), upper}) {
    int result = 0;
    std::vector<SeenItem> shown = VirtualItems(panel, path, &result);
    EXPECT_EQ(result, -1);
    ASSERT_EQ(Names(shown), (std::vector<std::string>{"OLD", "MANUAL.DOC"})) << path;
    for (const SeenItem& item : shown)
      EXPECT_EQ(item.Description, Fill(Msg(kasset::MRequestedFileDescr), {"TAPE07"})) << item.Name;
    // The first row is OLD, a folder, and the bit 0x10 has to survive into the destination panel
    // for it to look like one.
    EXPECT_TRUE(shown[0].Attributes & 0x10);
  }
  EXPECT_TRUE(VirtualItems(panel, dest_).empty()) << "only the folder's form with the final \\";
  EXPECT_TRUE(VirtualItems(panel, WithBackslash(source_)).empty());

  // Esc in the dialog records nothing.
  HostItems more = ListedItems(panel, {"AVD12345.LOG"});
  EXPECT_EQ(CopyOut(panel, more, dest_, std::nullopt), 0);
  // Still the two items of the first copy; a recorded AVD12345.LOG would make three.
  EXPECT_EQ(VirtualItems(panel, WithBackslash(dest_)).size(), 2u);
}

// A copy gets as far as the "Delayed" dialog only without the move flag and without these modes.
// Each case returns 0 and shows no dialog. OPM_VIEW also brings a warning, even together with a
// move, while a plain move, OPM_SILENT and OPM_FIND are refused without a word.
TEST_F(Requests, ViewingMovingAndOtherModesAreRefused) {
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "TAPE07"), -1);
  struct Case {
    int Move, OpMode;
    bool Warns;
  } cases[] = {{0, OPM_VIEW, true}, {1, 0, false}, {0, OPM_SILENT, false}, {0, OPM_FIND, false},
               {1, OPM_VIEW, true}};
  for (const Case& c : cases) {
    // Cleared for each case, so that the number of message boxes belongs to that case alone.
    Host().ClearCalls();
    HostItems readme = ListedItems(panel, {"README.TXT"});
    EXPECT_EQ(CopyOut(panel, readme, dest_, std::nullopt, c.Move, c.OpMode), 0)
        << "move " << c.Move << ", mode " << c.OpMode;
    EXPECT_TRUE(Dialogs().empty());
    auto boxes = Messages();
    ASSERT_EQ(boxes.size(), c.Warns ? 1u : 0u) << "move " << c.Move << ", mode " << c.OpMode;
    if (c.Warns) {
      EXPECT_EQ(boxes[0].HelpTopic, "CantViewFile");
      EXPECT_EQ(boxes[0].Flags, FMSG_WARNING);
      EXPECT_EQ(boxes[0].Lines,
                (std::vector<std::string>{Msg(kasset::MCantViewTitle), Msg(kasset::MCantViewText),
                                          Msg(kasset::MOk)}));
    }
  }
  EXPECT_TRUE(VirtualItems(panel, WithBackslash(dest_)).empty());
}

TEST_F(Requests, NewFoldersAreRecordedSilentlyOrByDialogAndCanBeEntered) {
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "TAPE07\\DOCS"), -1);

  char silent[260] = "old";  // the same name as a folder of the tape
  EXPECT_EQ(Api().MakeDirectory(panel, silent, OPM_SILENT), -1);
  EXPECT_TRUE(Dialogs().empty());

  // The buffer works in both directions: it carries the proposed name into the dialog and the
  // accepted name back out, so it needs room for more than the proposal.
  char typed[260] = "proposed";
  harness::DialogAnswer answer;
  // The numbers are positions in the dialog's item list: 4 is the OK button and 2 the edit line,
  // as the checks of the items further down confirm.
  answer.ClosedBy = 4;
  answer.Typed[2] = "My Scans";
  Host().AnswerDialog(answer);
  EXPECT_EQ(Api().MakeDirectory(panel, typed, 0), -1);
  EXPECT_STREQ(typed, "MY SCANS") << "the host puts its cursor on the name given back";
  auto dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].HelpTopic, "Delayed");
  ASSERT_EQ(dialogs[0].Items.size(), 6u);
  EXPECT_EQ(dialogs[0].Items[0].Data, Msg(kasset::MMakeFolderTitle));
  EXPECT_EQ(dialogs[0].Items[1].Data, Msg(kasset::MMakeFolderLabel));
  EXPECT_EQ(dialogs[0].Items[2].History, "KASSET-FolderName");
  EXPECT_EQ(dialogs[0].Items[2].Data, "proposed");
  EXPECT_EQ(dialogs[0].Items[4].Data, Msg(kasset::MOk));
  EXPECT_EQ(dialogs[0].Items[5].Data, Msg(kasset::MCancel));

  char cancelled[260] = "never";
  EXPECT_EQ(Api().MakeDirectory(panel, cancelled, 0), 0);  // no answer queued: Esc

  std::vector<SeenItem> listed = List(panel);
  // Pending folders come before the tape's own entries and do not replace them, so OLD appears
  // twice: row 0 is the request and row 2 the folder on the tape. The cancelled name is absent.
  EXPECT_EQ(Names(listed), (std::vector<std::string>{"OLD", "MY SCANS", "OLD", "MANUAL.DOC",
                                                     "AVD12345.LOG"}));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(listed[i].Attributes, 0x10u);
    EXPECT_EQ(listed[i].Description, Msg(kasset::MPendingFolderDescr));
    EXPECT_EQ(listed[i].Flags & 1u, 0u) << "a pending folder is not on the tape";
  }

  // The pending folder is entered instead of the tape's folder of the same path.
  ASSERT_EQ(Enter(panel, "OLD"), -1);
  EXPECT_EQ(CurDirOf(panel), "TAPE07\\DOCS\\OLD");
  EXPECT_TRUE(List(panel).empty());
  // The leading backslash makes this a path from the tape list. Without it the name would be
  // looked up below OLD, the folder entered just before.
  ASSERT_EQ(Enter(panel, "\\TAPE07\\DOCS\\MY SCANS"), -1);
  EXPECT_TRUE(List(panel).empty());
}

TEST_F(Requests, CopyingInRecordsOnlyItemsOfThisMachine) {
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "TAPE07\\DOCS"), -1);
  HostItems items = ListedItems(panel, {"MANUAL.DOC"});  // an item of the tape itself
  items.AddLocalFile("LOCAL.TXT", 0x20, 10);
  items.AddLocalFile("SCANS", 0x10, 0);
  EXPECT_EQ(CopyIn(panel, items, source_), -1);
  std::string source = WithBackslash(platform::CurrentFolder());

  std::vector<SeenItem> listed = List(panel);
  // Three items were handed over but only two were recorded. MANUAL.DOC came from the tape's
  // listing, so it keeps its single row among the tape's entries.
  ASSERT_EQ(Names(listed), (std::vector<std::string>{"LOCAL.TXT", "SCANS", "OLD", "MANUAL.DOC",
                                                     "AVD12345.LOG"}));
  EXPECT_EQ(listed[0].Description, Fill(Msg(kasset::MPendingPutDescr), {source}));
  EXPECT_EQ(listed[1].Attributes & 0x10, 0x10u);

  HostItems tapeOnly = ListedItems(panel, {"OLD"});
  EXPECT_EQ(CopyIn(panel, tapeOnly, source_), -1) << "nothing to record is still a success";
  // The last argument asks for a move. The items are the same as in the call before, so the flag
  // alone turns the success into a refusal.
  EXPECT_EQ(CopyIn(panel, tapeOnly, source_, 1), 0) << "moves are refused";
  // Three entries of the tape and two pending ones; neither of the last two calls added a row.
  EXPECT_EQ(List(panel).size(), 5u);

  // Copying the whole panel out records only what is on the tape.
  HostItems everything = ListedItems(panel);
  // The selection holds all five rows. LOCAL.TXT and SCANS are themselves only requests, so there
  // is nothing on the tape yet to get for them, and three items reach the destination.
  ASSERT_EQ(CopyOut(panel, everything, dest_, dest_), -1);
  EXPECT_EQ(Names(VirtualItems(panel, WithBackslash(dest_))),
            (std::vector<std::string>{"OLD", "MANUAL.DOC", "AVD12345.LOG"}));
}

TEST_F(Requests, RequestsSurviveLeavingTheTapeAndEveryEnteredTapeShowsItsOwn) {
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "TAPE07\\DOCS"), -1);
  HostItems manual = ListedItems(panel, {"MANUAL.DOC"});
  ASSERT_EQ(CopyOut(panel, manual, dest_, dest_), -1);
  ASSERT_EQ(CopyOut(panel, manual, dest_, dest_), -1);  // the same file twice: two requests
  ASSERT_EQ(Enter(panel, "\\TAPE08"), -1);
  HostItems a = ListedItems(panel, {"A.TXT"});
  ASSERT_EQ(CopyOut(panel, a, dest_, dest_), -1);
  ASSERT_EQ(Enter(panel, "\\"), -1);

  // At the tape list, the destination panel gathers the requests of every tape.
  std::vector<SeenItem> shown = VirtualItems(panel, WithBackslash(dest_));
  // Repeated requests are kept side by side and not merged, and the rows of one tape stay
  // together: two for TAPE07, then one for TAPE08.
  ASSERT_EQ(Names(shown), (std::vector<std::string>{"MANUAL.DOC", "MANUAL.DOC", "A.TXT"}));
  EXPECT_EQ(shown[0].Description, Fill(Msg(kasset::MRequestedFileDescr), {"TAPE07"}));
  EXPECT_EQ(shown[2].Description, Fill(Msg(kasset::MRequestedFileDescr), {"TAPE08"}));

  // The lower-case name has to lead back to the tape level entered earlier. A level created anew
  // would have no requests, and F2 would then show no menu at all.
  ASSERT_EQ(Enter(panel, "tape07"), -1);
  // Leaves the menu without confirming, so the requests are only counted and not placed.
  Host().AnswerMenu(-1);
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  auto menus = Menus();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].MenuLines.size(), 2u) << "the same tape level, with both of its requests";
}

TEST_F(Requests, ShiftF2CancelsEveryRequestOfTheTapeAfterAsking) {
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "TAPE07"), -1);
  Host().ClearCalls();
  EXPECT_EQ(Key(panel, KEY_F2, PKF_SHIFT), -1);
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  EXPECT_TRUE(Host().Calls().empty()) << "nothing pending: nothing shown";
  Host().ClearCalls();

  // RecordThree opens another panel, and from here on the variable names that one; the requests
  // and the refreshes checked below belong to it.
  panel = RecordThree();
  // Answers are button positions counted from 0. The expected lines below put the button that
  // cancels the requests first and the one that leaves them alone second, so 1 keeps them.
  Host().AnswerMessage(1);  // keep them
  EXPECT_EQ(Key(panel, KEY_F2, PKF_SHIFT), -1);
  auto boxes = Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].HelpTopic, "CancelRequest");
  EXPECT_EQ(boxes[0].Flags, 0u);
  EXPECT_EQ(boxes[0].Lines, (std::vector<std::string>{
                                Msg(kasset::MCancelRequestsTitle), Msg(kasset::MCancelRequestsText),
                                Msg(kasset::MCancelRequestsButton), Msg(kasset::MCancel)}));
  EXPECT_TRUE(ControlCommands().empty());
  // The tape's three entries plus the pending NEWDIR and LOCAL.TXT. The get of MANUAL.DOC adds no
  // row here; it shows in the destination panel instead.
  EXPECT_EQ(List(panel).size(), 5u);

  Host().ClearCalls();
  Host().AnswerMessage(0);  // cancel them
  EXPECT_EQ(Key(panel, KEY_F2, PKF_SHIFT), -1);
  EXPECT_EQ(ControlCommands(), kBothPanelsRefreshed);
  // The host is addressed through the handle of the panel whose requests were dropped, in each of
  // the refresh calls.
  for (const harness::HostCall& call : Host().CallsOf("Control")) EXPECT_EQ(call.Plugin, panel);
  EXPECT_EQ(Names(List(panel)), (std::vector<std::string>{"OLD", "MANUAL.DOC", "AVD12345.LOG"}));
  EXPECT_TRUE(VirtualItems(panel, WithBackslash(dest_)).empty());
  EXPECT_FALSE(StillPending(panel));
}

// A name or folder that would break a request line (a control byte starts another line that
// Arvid carries out; "|" starts another field) is refused when the request is made.
TEST_F(Requests, RequestsThatWouldBreakTheirLineAreRefusedAndNeverWritten) {
  WriteTape(tapes_, "HOSTILE.TDR", Tape::Hostile);
  // This program would succeed if it were started, so the empty log at the end means that nothing
  // was run and not that a run failed.
  Setting("AVComStr", ArvidCommand(0));
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "HOSTILE"), -1);
  // Offending is the text that the warning has to show. The attempts capture the panel and the
  // test's locals by reference, so they may be called only inside this test.
  struct Case {
    const char* Label;
    std::string Offending;
    std::function<int()> Attempt;
  };
  // Written out as it stands, the CR LF would end the request line and make DISMOUNT a line of its
  // own. The expected warning shows this text with a final backslash, the form in which the
  // destination would have been recorded.
  const std::string injected = dest_ + "\r\nDISMOUNT";
  std::vector<Case> cases = {
      {"name with CR", "EVIL\rX.TXT",
       [&] {
         // GOOD.TXT comes first and could be recorded alone. One unusable name refuses the whole
         // selection, so the items before it must not be left behind as requests.
         HostItems items = ListedItems(panel, {"GOOD.TXT", "EVIL\rX.TXT"});
         return CopyOut(panel, items, dest_, dest_);
       }},
      {"name with |", "PIPE|X.TXT",
       [&] {
         HostItems items = ListedItems(panel, {"PIPE|X.TXT"});
         return CopyOut(panel, items, dest_, dest_);
       }},
      {"typed destination with CR LF", WithBackslash(injected),
       [&] {
         HostItems items = ListedItems(panel, {"GOOD.TXT"});
         return CopyOut(panel, items, dest_, injected);
       }},
      {"typed folder name with |", "A|B",
       [&] {
         char name[260] = "";
         harness::DialogAnswer answer;
         answer.ClosedBy = 4;
         // The warning is expected to show "A|B": the typed name is put into upper case before it
         // is refused, as an accepted name is before it is recorded.
         answer.Typed[2] = "a|b";
         Host().AnswerDialog(answer);
         return Api().MakeDirectory(panel, name, 0);
       }},
  };
  for (const Case& c : cases) {
    Host().ClearCalls();
    EXPECT_EQ(c.Attempt(), 0) << c.Label;
    auto boxes = Messages();
    ASSERT_EQ(boxes.size(), 1u) << c.Label;
    EXPECT_EQ(boxes[0].Flags, FMSG_WARNING) << c.Label;
    ASSERT_GE(boxes[0].Lines.size(), 3u) << c.Label;
    EXPECT_EQ(boxes[0].Lines[1], Msg(kasset::MRequestRefused)) << c.Label;
    EXPECT_EQ(boxes[0].Lines[2], c.Offending) << c.Label;
  }
  EXPECT_TRUE(VirtualItems(panel, WithBackslash(dest_)).empty()) << "not even the sound GOOD.TXT";
  EXPECT_EQ(List(panel).size(), 3u);
  EXPECT_FALSE(StillPending(panel));
  EXPECT_TRUE(ArvidLog().empty());
}

// The host keeps the arrays it was given until it frees them, while it goes on calling the
// plugin: the items and their texts must not depend on the requests they show.
TEST_F(Requests, ArraysHandedToTheHostOutliveTheRequestsTheyShow) {
  Start();
  FarHandle panel = RecordThree();
  PluginPanelItem* listed = nullptr;
  int listedCount = 0;
  // Both arrays are fetched through the plugin's own entry points because the test has to hold
  // them itself while other calls run. They are given back only at the end.
  ASSERT_EQ(Api().GetFindData(panel, &listed, &listedCount, 0), -1);
  PluginPanelItem* requested = nullptr;
  int requestedCount = 0;
  std::string destination = WithBackslash(dest_);
  ASSERT_EQ(Api().GetVirtualFindData(panel, &requested, &requestedCount, destination.c_str()), -1);

  // Answer 0 confirms the cancelling. Together with the change to another tape it takes away both
  // the requests and the folder that the two arrays were built from.
  Host().AnswerMessage(0);
  ASSERT_EQ(Key(panel, KEY_F2, PKF_SHIFT), -1);  // every request goes
  ASSERT_EQ(Enter(panel, "\\TAPE08"), -1);

  ASSERT_EQ(listedCount, 5);
  const char* putDescription = listed[0].Description;
  ASSERT_NE(putDescription, nullptr);
  // Row 0 is LOCAL.TXT although NEWDIR was recorded before it: pending copies are listed ahead of
  // pending folders. Its description must still read in full now that the request is gone.
  EXPECT_EQ(std::string(putDescription), Fill(Msg(kasset::MPendingPutDescr), {sourceSeen_}));
  EXPECT_STREQ(listed[0].FindData.cFileName, "LOCAL.TXT");
  ASSERT_EQ(requestedCount, 1);
  const char* requestedDescription = requested[0].Description;
  ASSERT_NE(requestedDescription, nullptr);
  EXPECT_EQ(std::string(requestedDescription), Fill(Msg(kasset::MRequestedFileDescr), {"TAPE07"}));
  // Each array goes back through the free call that matches the call it came from, with the count
  // that was returned beside it.
  Api().FreeVirtualFindData(panel, requested, requestedCount);
  Api().FreeFindData(panel, listed, listedCount);
}

// ---- Placing with Arvid on this machine ----------------------------------------------------

enum class Outcome { Success, ArvidError, StartProblem };

// Result chooses both the answer queued in advance and the message box expected. Explanation is
// read only for ArvidError, so the other rows leave it at 0. The label becomes part of the test's
// name and may therefore hold only letters, digits and underscores.
struct ArvidCase {
  const char* Label;
  int ExitCode;  // -1: a program that does not exist
  Outcome Result;
  int Explanation;  // the message that explains an error code
};

// GoogleTest finds this function through the argument's namespace and prints the label for a
// failing case, where it would otherwise dump the bytes of the struct.
void PrintTo(const ArvidCase& c, std::ostream* out) { *out << c.Label; }

// WithParamInterface is mixed in because Requests already derives from the GoogleTest base class;
// TestWithParam would bring in a second copy of that base.
class PlacingLocally : public Requests, public ::testing::WithParamInterface<ArvidCase> {};

TEST_P(PlacingLocally, ArvidRunsWithTheRequestFileAndItsExitCodeDecides) {
  const ArvidCase& c = GetParam();
  // The missing program is given an argument too, so the start problem box has to show the whole
  // command line and not just the program's name.
  std::string command = c.ExitCode < 0 ? JoinPath(work_, "no-such-arvid") + " -Y" : ArvidCommand(c.ExitCode);
  Setting("AVComStr", command);
  Start();
  FarHandle panel = RecordThree();

  // All answers are queued before the key is pressed, because the menu, the run and the message
  // box all happen inside that one call.
  Host().AnswerMenu(0);
  if (c.Result == Outcome::ArvidError) Host().AnswerMessage(1);    // do not try again
  if (c.Result == Outcome::StartProblem) Host().AnswerMessage(2);  // nor start it again
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);

  auto menus = Menus();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].Title, Fill(Msg(kasset::MPlaceMenuTitle), {"TAPE07"}));
  EXPECT_EQ(menus[0].Bottom, Msg(kasset::MPlaceMenuBottom));
  EXPECT_EQ(menus[0].HelpTopic, "PlaceRequest");
  EXPECT_EQ(menus[0].Flags, FMENU_SHOWAMPERSAND_AUTOHIGHLIGHT);
  EXPECT_EQ(menus[0].MenuLines, MenuLinesOfThree());
  EXPECT_EQ(menus[0].MenuSelected, (std::vector<int>{0, 0, 1})) << "the cursor starts on the last";

  auto boxes = Messages();
  ASSERT_EQ(boxes.size(), 1u);
  switch (c.Result) {
    case Outcome::Success:
      EXPECT_EQ(boxes[0].HelpTopic, "AVOK");
      EXPECT_EQ(boxes[0].Flags, 0u);
      EXPECT_EQ(boxes[0].Lines,
                (std::vector<std::string>{Msg(kasset::MArvidOkTitle), Msg(kasset::MArvidOkText),
                                          Msg(kasset::MOk)}));
      break;
    case Outcome::ArvidError:
      EXPECT_EQ(boxes[0].HelpTopic, "AVError");
      EXPECT_EQ(boxes[0].Flags, FMSG_WARNING);
      EXPECT_EQ(boxes[0].Lines,
                (std::vector<std::string>{Msg(kasset::MArvidErrorTitle),
                                          Msg(kasset::MArvidErrorText), Msg(c.Explanation),
                                          Msg(kasset::MRetry), Msg(kasset::MCancel)}));
      break;
    case Outcome::StartProblem:
      EXPECT_EQ(boxes[0].HelpTopic, "StartAVProblem");
      EXPECT_EQ(boxes[0].Flags, FMSG_WARNING);
      EXPECT_EQ(boxes[0].Lines,
                (std::vector<std::string>{
                    Msg(kasset::MArvidStartTitle), Msg(kasset::MArvidStartText), command,
                    Msg(kasset::MRetry), Msg(kasset::MArvidStartSettings), Msg(kasset::MCancel)}));
      break;
  }
  // The screen is saved and restored once in every case, also when the program could not be
  // started, so the two calls stay paired on the failing paths.
  EXPECT_EQ(Host().CallsOf("SaveScreen").size(), 1u);
  EXPECT_EQ(Host().CallsOf("RestoreScreen").size(), 1u);
#ifndef _WIN32
  // The native console records its titles: message 65 during the run, the old one after it.
  std::vector<std::string> console = FileLines(JoinPath(work_, "console.log"));
  std::vector<std::string> titles;
  // Only lines that begin with "title " count, and those six characters are cut off to leave the
  // title itself.
  for (const std::string& line : console)
    if (line.rfind("title ", 0) == 0) titles.push_back(line.substr(6));
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], Msg(kasset::MArvidConsoleTitle));
  // The earlier title is not known to the test, so all it can require is that the last one set is
  // no longer the title used during the run.
  EXPECT_NE(titles[1], Msg(kasset::MArvidConsoleTitle));
#endif

  // The program read every request, whatever it answered.
  std::vector<std::string> log = ArvidLog();
  if (c.ExitCode >= 0) {
    // On this machine the folders are expected in their short form where they have one, so the
    // lines are built from ShortForm and not from the paths the test typed.
    for (const std::string& line :
         RequestLinesOfThree(ShortForm(WithBackslash(dest_)), ShortForm(sourceSeen_)))
      EXPECT_EQ(TimesDone(log, line), 1) << "AVCOMSTR.LOG lacks " << line;
    EXPECT_EQ(std::count(log.begin(), log.end(), "EXIT " + std::to_string(c.ExitCode)), 1);
    EXPECT_TRUE(Mentions(log, "@")) << "started with \"@\" and the request file";
    EXPECT_TRUE(Mentions(log, platform::ComputerName() + ".000"));
  } else {
    EXPECT_TRUE(log.empty());
  }
  EXPECT_TRUE(FilesIn(temp_).empty()) << "the request file is deleted after the run";

  // Only a success clears the requests, and only then are the panels refreshed. After a failure
  // the requests stay for another attempt, so the destination panel still shows its one requested
  // file, MANUAL.DOC.
  bool cleared = c.Result == Outcome::Success;
  const std::vector<int> refreshes = cleared ? kBothPanelsRefreshed : std::vector<int>{};
  EXPECT_EQ(ControlCommands(), refreshes);
  // This comes after the checks of menus and refreshes because it presses F2 itself and may add
  // another menu to the recorded calls.
  EXPECT_EQ(StillPending(panel), !cleared);
  EXPECT_EQ(VirtualItems(panel, WithBackslash(dest_)).size(), cleared ? 0u : 1u);
}

// The explanations of the low exit codes follow one another from code 1, so code 3 is at
// MArvidExitCode1 + 2. Codes 120 and 127 share a single text. Code 200 is handled like a program
// that could not be started, although the program did run and read its requests.
INSTANTIATE_TEST_SUITE_P(
    ExitCodes, PlacingLocally,
    ::testing::Values(ArvidCase{"Success", 0, Outcome::Success, 0},
                      ArvidCase{"Code3", 3, Outcome::ArvidError, kasset::MArvidExitCode1 + 2},
                      ArvidCase{"Code120", 120, Outcome::ArvidError, kasset::MArvidExitCodeHigh},
                      ArvidCase{"Code127", 127, Outcome::ArvidError, kasset::MArvidExitCodeHigh},
                      ArvidCase{"Code200", 200, Outcome::StartProblem, 0},
                      ArvidCase{"NotStarted", -1, Outcome::StartProblem, 0}),
    [](const ::testing::TestParamInfo<ArvidCase>& info) { return std::string(info.param.Label); });

TEST_F(Requests, TryingAgainRunsArvidAgainWithTheSameRequests) {
  Setting("AVComStr", ArvidCommand(3));
  Start();
  FarHandle panel = RecordThree();
  Host().AnswerMenu(0);
  // The answers are used in the order queued. The first error box gets button 0 and leads to a
  // second run, which fails with code 3 again; the second box gets button 1 and ends the placing.
  Host().AnswerMessage(0);  // try again
  Host().AnswerMessage(1);  // give up
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  EXPECT_EQ(Messages().size(), 2u);
  // Each run saves the screen for itself, so two runs give two saves within the one key press.
  EXPECT_EQ(Host().CallsOf("SaveScreen").size(), 2u);
  std::vector<std::string> log = ArvidLog();
  std::string get =
      "GET-FILE|DOCS\\|MANUAL.DOC|" + ShortForm(WithBackslash(dest_));
  EXPECT_EQ(TimesDone(log, get), 2)
      << "both runs read the same request file";
  EXPECT_TRUE(FilesIn(temp_).empty());
  EXPECT_TRUE(StillPending(panel));
}

TEST_F(Requests, TheStartProblemOffersTheRequestSettings) {
  std::string missing = JoinPath(work_, "no-such-arvid");
  Setting("AVComStr", missing);
  Start();
  FarHandle panel = RecordThree();
  Host().AnswerMenu(0);
  Host().AnswerMessage(1);  // the settings
  harness::DialogAnswer settings;
  // The numbers are positions in the settings dialog: 6 is the button that confirms it, and 2 is
  // the edit line of the command, which is seen below to hold the old value when the dialog opens.
  settings.ClosedBy = 6;  // confirmed with a working command line
  settings.Typed[2] = ArvidCommand(0);
  Host().AnswerDialog(settings);
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  auto dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].HelpTopic, "ConfigurationRequestLocal");
  EXPECT_EQ(dialogs[0].Items[2].Data, missing);
  // Confirming the settings does not start the program again. The new command line is used only
  // when F2 is pressed a second time, below.
  EXPECT_TRUE(StillPending(panel)) << "the run ended unsuccessfully";

  Host().ClearCalls();
  Host().AnswerMenu(0);
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].HelpTopic, "AVOK") << "the new command line took effect at once";
  EXPECT_FALSE(StillPending(panel));
}

// The request file's path reaches Arvid as "@" and the file's short form, which holds no
// space: a program that splits its command line by the usual rules and one that takes the
// text after " @" as it stands both find the file. Only a volume without short names gives
// the long path, and then the whole "@path" is quoted.
struct CommandLineCase {
  const char* Label;
  const char* TemporaryFolder;  // the system's temporary folder, inside the scenario's own
  bool ShortNames;              // false: the volume gives no short names (native stand-in only)
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.Label; }

class ArvidCommandLine : public Requests, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(ArvidCommandLine, NamesTheRequestFileSoThatEveryReadingFindsIt) {
  const CommandLineCase& c = GetParam();
#ifdef _WIN32
  if (!c.ShortNames) GTEST_SKIP() << "short names cannot be switched off for one test here";
#endif
  UseTemporaryFolder(c.TemporaryFolder);
  if (!c.ShortNames) SetEnvironment("KASSET_SHORT_NAMES", "off");
  Setting("AVComStr", ArvidCommand(0) + " -R");  // -R: the program logs its raw command line
  Start();
  FarHandle panel = RecordThree();
  Host().AnswerMenu(0);
  Host().AnswerMessage(0);
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].HelpTopic, "AVOK") << "Arvid read the request file by that path";

  const std::vector<std::string> log = ArvidLog();
  std::string argument, raw;  // the request argument as split, the command line as it stands
  // The " @" is found together with its space, and adding 1 drops the space: "RUN a @b" gives
  // "@b". The argument is the rest of the line, so a space inside the path is kept.
  for (const std::string& line : log) {
    if (line.rfind("RUN ", 0) == 0 && line.find(" @") != std::string::npos)
      argument = line.substr(line.find(" @") + 1);
    if (line.rfind("LINE ", 0) == 0) raw = line.substr(5);
  }
  const std::string folder = c.ShortNames ? ShortForm(temp_) : temp_;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // ties the argument to the expected folder before the path is taken from it.
  ASSERT_EQ(argument.rfind("@" + folder + fixture::kSeparator, 0), 0u) << argument;
  const std::string path = argument.substr(1);
  // The longest ending compared below is the path plus four characters: a space, an opening quote,
  // the "@" and a closing quote. With a shorter line the unsigned subtraction in substr would wrap
  // round to a huge position.
  ASSERT_GT(raw.size(), path.size() + 4);
  if (c.ShortNames) {
    EXPECT_EQ(path.find(' '), std::string::npos) << path;
    // Two characters more than the path, the space and the "@", taken from the end of the line.
    // The match shows that the argument is unquoted and that nothing follows it.
    EXPECT_EQ(raw.substr(raw.size() - path.size() - 2), " @" + path) << raw;
  } else {
    const std::string name = platform::ComputerName() + ".000";
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    // The opening quote stands before the "@" and not after it, so a program that splits by the
    // usual rules gets "@" and the path as one argument in spite of the space.
    EXPECT_EQ(raw.substr(raw.size() - path.size() - 4), " \"@" + path + "\"") << raw;
  }
  for (const std::string& line :
       RequestLinesOfThree(ShortForm(WithBackslash(dest_)), ShortForm(sourceSeen_)))
    EXPECT_EQ(TimesDone(log, line), 1) << "AVCOMSTR.LOG lacks " << line;
  EXPECT_TRUE(FilesIn(temp_).empty());
  EXPECT_FALSE(StillPending(panel));
}

// Only the last case leaves a space in the path that reaches the command line. In the middle one
// the folder has a space too, but its short form does not, so no quotes are expected.
INSTANTIATE_TEST_SUITE_P(
    TemporaryFolders, ArvidCommandLine,
    ::testing::Values(CommandLineCase{"WithoutSpace", "tmp", true},
                      CommandLineCase{"WithSpace", "Temp Dir", true},
                      CommandLineCase{"WithSpaceAndNoShortNames", "Temp Dir", false}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) {
      return std::string(info.param.Label);
    });

// ---- Placing with Arvid on another machine ---------------------------------------------------

class PlacingRemotely : public Requests {
 protected:
  // A folder of this machine in a request line for the Arvid machine: its short form under the
  // drive (W: unless named) when the rule's prefix reaches that form, else the folder as
  // recorded under the drive.
  std::string SeenAsW(const std::string& folder, const std::string& drive = "W:") const {
    // Replaces the scenario's folder at the start of a path by the drive, without regard to case,
    // and gives nothing when the path lies elsewhere. If work_ is "C:\SCN", then "c:\scn\OUT\"
    // becomes "W:\OUT\".
    auto under = [&](const std::string& path) -> std::optional<std::string> {
      // This check must come before the loop, which reads as many characters of the path as work_
      // has.
      if (path.size() < work_.size()) return std::nullopt;
      for (std::size_t i = 0; i < work_.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(path[i])) !=
            std::toupper(static_cast<unsigned char>(work_[i])))
          return std::nullopt;
      return drive + path.substr(work_.size());
    };
    // The short form may shorten the scenario's folder itself and then no longer begins with
    // work_. In that case the folder is translated as recorded; if neither form lies under work_,
    // the short form is returned without a drive.
    if (auto seen = under(ShortForm(folder))) return *seen;
    return under(folder).value_or(ShortForm(folder));
  }
  void SetUp() override {
    Requests::SetUp();
    Setting("SituatedLocally", "0");
    Setting("RequestFolder", requests_);
    // The scenario's folder is seen by the Arvid machine as drive W:.
    Setting("DriveLettersSubstitution0", "");
    // A rule is the local prefix, "=", and what the Arvid machine calls it: "C:\SCN=W:" turns
    // "C:\SCN\OUT\" into "W:\OUT\". Tests that need another rule set this value again before
    // Start.
    Setting("DriveLettersSubstitution1", work_ + "=W:");
    // The plugin's request files are named after the computer with a number for an extension, so
    // the tests need this name to find them.
    computer_ = platform::ComputerName();
  }
  std::string computer_;
};

TEST_F(PlacingRemotely, TheRequestFileGoesUnderTheFirstFreeNameAndTheRequestsAreCleared) {
  Setting("AddDismount", "1");
  Start();
  ASSERT_FALSE(computer_.empty());
  // With 000 and 001 taken, the number goes up to the first free one, and the new file has to end
  // in ".002". Neither of the older files may be reused or overwritten, since their requests may
  // not have been carried out yet.
  WriteText(JoinPath(requests_, computer_ + ".000"), "another panel's requests");
  WriteText(JoinPath(requests_, computer_ + ".001"), "another machine's requests");
  FarHandle panel = RecordThree();

  Host().AnswerMenu(2);  // any line confirms the whole list
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(FilesIn(requests_), (std::vector<std::string>{computer_ + ".000", computer_ + ".001",
                                                           computer_ + ".002"}));
  EXPECT_EQ(FileBytes(JoinPath(requests_, computer_ + ".000")), "another panel's requests");

  // The order of the lines matters: the requests come as they were recorded, and DISMOUNT is added
  // last, since a tape dismounted earlier could not serve the lines after it.
  std::vector<std::string> expected =
      RequestLinesOfThree(SeenAsW(WithBackslash(dest_)), SeenAsW(sourceSeen_));
  expected.push_back("DISMOUNT");
  std::string bytes;
  // Every line ends in CR LF, the last one included. The file is compared byte for byte, so a
  // missing final line end would fail the test.
  for (const std::string& line : expected) bytes += line + "\r\n";
  EXPECT_EQ(FileBytes(JoinPath(requests_, computer_ + ".002")), bytes);
  EXPECT_TRUE(ArvidLog().empty()) << "nothing is run for another machine";
  EXPECT_EQ(ControlCommands(), kBothPanelsRefreshed);
  EXPECT_FALSE(StillPending(panel));
}

TEST_F(PlacingRemotely, FoldersAndFilesHaveTheirOwnLineKinds) {
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "TAPE07"), -1);
  HostItems out = ListedItems(panel, {"DOCS", "README.TXT"});
  ASSERT_EQ(CopyOut(panel, out, dest_, dest_), -1);
  HostItems in;
  in.AddLocalFile("SCANS", 0x10, 0);
  in.AddLocalFile("LOCAL.TXT", 0x20, 10);
  ASSERT_EQ(CopyIn(panel, in, source_), -1);
  std::string source = SeenAsW(WithBackslash(platform::CurrentFolder()));
  std::string destination = SeenAsW(WithBackslash(dest_));
  // SeenAsW falls back to an untranslated path when the folder is not under work_. Checking the
  // drive here keeps the comparison below from passing on paths that were never translated.
  ASSERT_EQ(source.rfind("W:", 0), 0u) << "folders are named as the Arvid machine sees them";
  ASSERT_EQ(destination.rfind("W:", 0), 0u);

  Host().AnswerMenu(0);
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  // The kind of line follows the item: DOCS and SCANS are folders and LOCAL.TXT is a file. A put
  // at the root has an empty last field, so its line still ends in a bar; dropping that bar would
  // change the number of fields.
  EXPECT_EQ(
      FileLines(JoinPath(requests_, computer_ + ".000")),
      (std::vector<std::string>{"GET-FOLDER||DOCS|" + destination,
                                "GET-FILE||README.TXT|" + destination,
                                "PUT-FOLDER|" + source + "|SCANS|",
                                "PUT-FILE|" + source + "|LOCAL.TXT|"}))
      << "gets at the root have an empty tape folder; no dismount line unless asked for";
}

TEST_F(PlacingRemotely, AFolderWithoutATranslationRuleIsRefusedWithAWarning) {
  Setting("DriveLettersSubstitution1", "");
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "TAPE07"), -1);
  HostItems readme = ListedItems(panel, {"README.TXT"});
  Host().AnswerMessage(0);
  // The missing rule is noticed while the copy is being recorded and not later at F2, so the copy
  // itself fails and leaves no request behind.
  EXPECT_EQ(CopyOut(panel, readme, dest_, dest_), 0);
  auto boxes = Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].HelpTopic, "ProblemsWithF5");
  EXPECT_EQ(boxes[0].Flags, FMSG_WARNING);
  // The folder is named as it was typed, without a final backslash. The buttons start with MCancel
  // here, so answer 0 gives up and answer 1 opens the settings.
  EXPECT_EQ(boxes[0].Lines, (std::vector<std::string>{
                                Msg(kasset::MNoTranslationTitle), Msg(kasset::MNoTranslationText),
                                dest_, Msg(kasset::MCancel), Msg(kasset::MNoTranslationSettings)}));
  EXPECT_TRUE(VirtualItems(panel, WithBackslash(dest_)).empty());

  // The second button opens the request settings of a remote Arvid.
  Host().ClearCalls();
  Host().AnswerMessage(1);
  // Opening the settings does not resume the copy. It still returns 0, and the user has to copy
  // again once a rule exists.
  EXPECT_EQ(CopyOut(panel, readme, dest_, dest_), 0);
  auto dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 2u) << "the Delayed dialog, then the request settings";
  EXPECT_EQ(dialogs[1].HelpTopic, "ConfigurationRequestRemote");

  HostItems local;
  local.AddLocalFile("LOCAL.TXT", 0x20, 10);
  Host().ClearCalls();
  Host().AnswerMessage(0);
  // Copying in needs the same translation for the source folder, and it is refused through the
  // same box before anything is recorded.
  EXPECT_EQ(CopyIn(panel, local, source_), 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].HelpTopic, "ProblemsWithF5");
  EXPECT_EQ(Names(List(panel)), (std::vector<std::string>{"DOCS", "PROGS", "README.TXT", "NOTES"}));
}

TEST_F(PlacingRemotely, AMissingRequestFolderKeepsTheRequestsUntilItExists) {
  std::string missing = JoinPath(work_, "share");
  Setting("RequestFolder", missing);
  Start();
  // Recording works although the request folder is missing, because that folder is first needed
  // when the requests are placed.
  FarHandle panel = RecordThree();
  Host().AnswerMenu(0);
  Host().AnswerMessage(0);  // test the folder again
  // The buttons are retry, settings and cancel, so 2 gives up. The retry finds the folder still
  // missing and shows the same box again, which is why two are expected.
  Host().AnswerMessage(2);  // give up
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  auto boxes = Messages();
  ASSERT_EQ(boxes.size(), 2u);
  for (const harness::HostCall& box : boxes) {
    EXPECT_EQ(box.HelpTopic, "RequestProblems");
    EXPECT_EQ(box.Flags, FMSG_WARNING);
    EXPECT_EQ(box.Lines,
              (std::vector<std::string>{
                  Msg(kasset::MRequestProblemTitle), Msg(kasset::MRequestFolderMissing), missing,
                  Msg(kasset::MRetry), Msg(kasset::MRequestSettingsButton), Msg(kasset::MCancel)}));
  }
  EXPECT_TRUE(StillPending(panel));

    std::filesystem::create_directories(missing);
  Host().ClearCalls();
  Host().AnswerMenu(0);
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  EXPECT_TRUE(Messages().empty());
  // The number is still 000: the failed attempts used up no file name.
  EXPECT_EQ(FilesIn(missing), (std::vector<std::string>{computer_ + ".000"}));
  EXPECT_FALSE(StillPending(panel));
}

// A substitution rule that would put "|" or a control byte into a request line (another
// field, or another line that Arvid carries out) is unusable: stored so, it counts as empty.
struct RuleCase {
  const char* Label;
  std::string Rule;                   // rule 1; the scenario's folder as its local prefix
  std::string Next;                   // rule 2
  std::optional<std::string> Drive;   // the drive the requests name; nothing: refused
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.Label; }

class SubstitutionRules : public PlacingRemotely, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(SubstitutionRules, NeverPutAnotherFieldOrLineIntoTheRequestFile) {
  const RuleCase& c = GetParam();
  Setting("DriveLettersSubstitution1", work_ + c.Rule);
  // An empty Next has to be stored as an empty value. Joined to work_ it would leave a prefix
  // without "=", which is a different case from having no second rule.
  Setting("DriveLettersSubstitution2", c.Next.empty() ? "" : work_ + c.Next);
  Start();
  FarHandle panel = OpenFromMenu();
  ASSERT_EQ(Enter(panel, "TAPE07"), -1);
  HostItems readme = ListedItems(panel, {"README.TXT"});
  HostItems local;
  local.AddLocalFile("LOCAL.TXT", 0x20, 10);
  // Both copies share one outcome, because the rule translates the destination of the first and
  // the source of the second: -1 when recorded, 0 when refused.
  const int recorded = c.Drive ? -1 : 0;
  EXPECT_EQ(CopyOut(panel, readme, dest_, dest_), recorded);
  EXPECT_EQ(CopyIn(panel, local, source_), recorded);
  const std::string source = WithBackslash(platform::CurrentFolder());
  if (!c.Drive) {
    auto boxes = Messages();
    // One box for the copy out and one for the copy in.
    ASSERT_EQ(boxes.size(), 2u) << "no rule translates the folders";
    for (const harness::HostCall& box : boxes) EXPECT_EQ(box.HelpTopic, "ProblemsWithF5");
    EXPECT_FALSE(StillPending(panel));
    EXPECT_TRUE(FilesIn(requests_).empty());
    return;
  }
  EXPECT_TRUE(Messages().empty());
  Host().AnswerMenu(0);
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  EXPECT_EQ(FileBytes(JoinPath(requests_, computer_ + ".000")),
            "GET-FILE||README.TXT|" + SeenAsW(WithBackslash(dest_), *c.Drive) +
                "\r\n" +
                "PUT-FILE|" + SeenAsW(source, *c.Drive) + "|LOCAL.TXT|" +
                "\r\n");
}

// The first three rules are refused for what follows the drive, although "W:" itself would do. In
// the last case rule 1 is passed over and rule 2 translates the folders, so the lines name V: and
// nothing of rule 1.
INSTANTIATE_TEST_SUITE_P(
    Rules, SubstitutionRules,
    ::testing::Values(RuleCase{"FieldSeparator", "=W:|X", "", std::nullopt},
                      RuleCase{"CrLfAndADismountLine", "=W:\r\nDISMOUNT", "", std::nullopt},
                      RuleCase{"ControlByte", "=W:\x01", "", std::nullopt},
                      RuleCase{"Sound", "=W:", "", "W:"},
                      RuleCase{"UnusableBeforeASoundOne", "=W:|X", "=V:", "V:"}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.Label); });

// The remote request settings take no rule or request folder that a request line could not
// carry: OK names it and brings the dialog back with what was typed.
TEST_F(PlacingRemotely, TheSettingsDialogRefusesRulesAndFoldersThatNoRequestLineCanCarry) {
  // Positions in the dialog's item list. The rules follow one another, so
  // DriveLettersSubstitution0 is item 5 and the rule tried at kFirstRuleItem + 7 is item 12. A
  // change to the dialog's layout has to be repeated here.
  constexpr int kFolderItem = 2, kFirstRuleItem = 5, kOkItem = 16;
  Start();
  struct Case {
    const char* Label;
    int Item;
    std::string Typed;
  } cases[] = {
      {"rule with |", kFirstRuleItem, "Q:=W:|X"},
      {"rule with CR LF", kFirstRuleItem + 3, "Q:=W:\r\nDISMOUNT"},
      {"rule with a control byte", kFirstRuleItem + 7, "Q:\x1f=W:"},
      {"request folder with |", kFolderItem, requests_ + "|X"},
  };
  for (const Case& c : cases) {
    Host().ClearCalls();
    harness::DialogAnswer typed;
    typed.ClosedBy = kOkItem;
    typed.Typed[c.Item] = c.Typed;
    // One answer for one dialog: the dialog that comes back finds the queue empty, so the value
    // typed first can be read from it unchanged.
    Host().AnswerDialog(typed);
    Host().AnswerMessage(0);
    // The dialog comes back; Esc leaves it.
    EXPECT_EQ(Api().Configure(1), 0) << c.Label;
    auto boxes = Messages();
    ASSERT_EQ(boxes.size(), 1u) << c.Label;
    EXPECT_EQ(boxes[0].HelpTopic, "ConfigurationRequestRemote");
    EXPECT_EQ(boxes[0].Flags, FMSG_WARNING);
    EXPECT_EQ(boxes[0].Lines,
              (std::vector<std::string>{Msg(kasset::MRequestRemoteTitle),
                                        Msg(kasset::MSettingRefused), c.Typed, Msg(kasset::MOk)}))
        << c.Label;
    auto dialogs = Dialogs();
    // The second dialog is the one brought back after the refusal, and it must hold the refused
    // text and not the stored setting.
    ASSERT_EQ(dialogs.size(), 2u) << c.Label;
    EXPECT_EQ(dialogs[1].Items[static_cast<std::size_t>(c.Item)].Data, c.Typed)
        << "kept for correcting: " << c.Label;
  }
  EXPECT_EQ(platform::RegistryRead(rootKey_ + "\\KASSET", "DriveLettersSubstitution0")->Data, "")
      << "nothing was saved";
  EXPECT_EQ(platform::RegistryRead(rootKey_ + "\\KASSET", "RequestFolder")->Data, requests_);

  // Corrected, the values are taken and saved.
  Host().ClearCalls();
  // The first answer is refused and the second accepted within a single Configure call, so both
  // dialogs are answered in advance, with one message box between them.
  harness::DialogAnswer wrong;
  wrong.ClosedBy = kOkItem;
  wrong.Typed[kFirstRuleItem] = "Q:=W:|X";
  Host().AnswerDialog(wrong);
  Host().AnswerMessage(0);
  harness::DialogAnswer corrected;
  corrected.ClosedBy = kOkItem;
  corrected.Typed[kFirstRuleItem] = "Q:=W:";
  Host().AnswerDialog(corrected);
  // Configure returns -1 once the values are saved, and 0 when the dialog is left with Esc as in
  // the cases above.
  EXPECT_EQ(Api().Configure(1), -1);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(platform::RegistryRead(rootKey_ + "\\KASSET", "DriveLettersSubstitution0")->Data,
            "Q:=W:");
}

TEST_F(PlacingRemotely, StoredRulesAndFoldersThatNoRequestLineCanCarryCountAsEmpty) {
  Setting("RequestFolder", requests_ + "|X");
  Setting("DriveLettersSubstitution0", "Q:=W:\r\nDISMOUNT");
  Start();
  EXPECT_EQ(Api().Configure(1), 0);  // the dialog shows the settings; Esc leaves it
  auto dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Items[2].Data, "");
  EXPECT_EQ(dialogs[0].Items[5].Data, "");
  EXPECT_EQ(dialogs[0].Items[6].Data, work_ + "=W:") << "a sound rule is read as it is";

  // Rule 1 still translates the folders, so recording succeeds in spite of the unusable rule
  // before it. Only the request folder stands in the way when the requests are placed.
  FarHandle panel = RecordThree();
  Host().AnswerMenu(0);
  Host().AnswerMessage(2);
  EXPECT_EQ(Key(panel, KEY_F2, 0), -1);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Lines,
            (std::vector<std::string>{Msg(kasset::MRequestProblemTitle),
                                      Msg(kasset::MRequestFolderMissing), "", Msg(kasset::MRetry),
                                      Msg(kasset::MRequestSettingsButton), Msg(kasset::MCancel)}))
      << "no request folder";
  EXPECT_TRUE(StillPending(panel));
}

// ---- Closing the panel -----------------------------------------------------------------------

struct CloseCase {
  const char* Label;
  int Answer;        // button of the closing question; -1 = Esc
  int EventResult;   // -1: the panel stays open
  bool StillPending;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.Label; }

class ClosingQuestion : public Requests, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingQuestion, EachAnswerDecidesAboutThePanelAndItsRequests) {
  const CloseCase& c = GetParam();
  Setting("AVComStr", ArvidCommand(0));
  Start();
  FarHandle panel = RecordThree();
  // The closing question comes first, so its answer is queued ahead of those for the menu and for
  // the success box that placing leads to.
  Host().AnswerMessage(c.Answer);
  if (c.Answer == 0) {
    Host().AnswerMenu(0);     // placing: confirmed
    Host().AnswerMessage(0);  // Arvid succeeded
  }
  EXPECT_EQ(Api().ProcessEvent(panel, FE_CLOSE + 1, nullptr), 0) << "only closing is an event";
  EXPECT_TRUE(Messages().empty());
  // Placing returns -1 as well: the panel stays open although its requests are gone, and it closes
  // at the next attempt. Only discarding lets it close at once.
  EXPECT_EQ(CloseEvent(panel), c.EventResult);
  auto boxes = Messages();
  // At least one and not exactly one, because the answer that places the requests is followed by
  // the success box from the run.
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].HelpTopic, "CloseQuery");
  EXPECT_EQ(boxes[0].Flags, FMSG_WARNING);
  EXPECT_EQ(
      boxes[0].Lines,
      (std::vector<std::string>{
          Msg(kasset::MCloseQueryTitle), Fill(Msg(kasset::MCloseQueryText), {"TAPE07"}),
          Msg(kasset::MCloseQueryPlace), Msg(kasset::MCloseQueryDiscard), Msg(kasset::MCancel)}));
  // This has to hold before StillPending is called: a leftover answer would be taken by the menu
  // that its F2 opens.
  EXPECT_EQ(Host().UnusedAnswers(), 0u);
  EXPECT_EQ(StillPending(panel), c.StillPending);

  Host().ClearCalls();
  // When the requests are still pending, a second close would ask again, and no answer is queued
  // for that here.
  if (!c.StillPending) {
    EXPECT_EQ(CloseEvent(panel), 0) << "nothing pending any more: the panel closes unasked";
    EXPECT_TRUE(Messages().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ClosingQuestion,
    ::testing::Values(CloseCase{"Place", 0, -1, false}, CloseCase{"Discard", 1, 0, false},
                      CloseCase{"Stay", 2, -1, true}, CloseCase{"Esc", -1, -1, true}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.Label); });

TEST_F(Requests, ClosingAsksEveryEnteredTapeInListOrderAndStopsAtTheFirstRefusal) {
  WriteTape(tapes_, "BROKEN.TDR", Tape::Damaged);  // never entered: never loaded
  Start();
  FarHandle panel = OpenFromMenu();
  // TAPE08 is entered before TAPE07, yet TAPE07 is asked about first below. The questions follow
  // the tape list and not the order of entering.
  for (const char* tape : {"\\TAPE08", "\\TAPE07"}) {
    ASSERT_EQ(Enter(panel, tape), -1);
    HostItems all = ListedItems(panel);
    ASSERT_EQ(CopyOut(panel, all, dest_, dest_), -1);
  }
  ASSERT_EQ(Enter(panel, "\\"), -1);
  Host().ClearCalls();

  Host().AnswerMessage(2);  // TAPE07 stays open
  EXPECT_EQ(CloseEvent(panel), -1);
  auto boxes = Messages();
  ASSERT_EQ(boxes.size(), 1u) << "TAPE08 is not asked once TAPE07 refused";
  EXPECT_EQ(boxes[0].Lines[1], Fill(Msg(kasset::MCloseQueryText), {"TAPE07"}));

  Host().ClearCalls();
  // The refusal above left the requests of both tapes untouched, so closing starts again with
  // TAPE07 and needs two answers this time.
  Host().AnswerMessage(1);  // discard TAPE07's
  Host().AnswerMessage(1);  // and TAPE08's
  // The panel closes only when no tape has objected; a single -1 is enough to keep it open.
  EXPECT_EQ(CloseEvent(panel), 0);
  boxes = Messages();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Lines[1], Fill(Msg(kasset::MCloseQueryText), {"TAPE08"}));
  EXPECT_TRUE(VirtualItems(panel, WithBackslash(dest_)).empty());
}

TEST_F(Requests, APanelOpenedOnATdrFileAsksAboutItsRequestsToo) {
  Start();
  FarHandle panel = OpenOnFile(JoinPath(tapes_, "TAPE07.TDR"));
  // The calls that follow need a working panel, so the test ends here if opening failed.
  ASSERT_FALSE(IsFailureHandle(panel));
  // No Enter is needed: a panel opened on a tape file starts at the root of that tape, where
  // README.TXT is listed.
  HostItems readme = ListedItems(panel, {"README.TXT"});
  ASSERT_EQ(CopyOut(panel, readme, dest_, dest_), -1);
  EXPECT_EQ(Names(VirtualItems(panel, WithBackslash(dest_))),
            (std::vector<std::string>{"README.TXT"}));
  // Button 1 discards the requests, so one question is enough and the panel may close.
  Host().AnswerMessage(1);
  EXPECT_EQ(CloseEvent(panel), 0);
  EXPECT_EQ(Messages().size(), 1u);
}

}  // namespace
}  // namespace scenario
