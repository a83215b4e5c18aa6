// Message texts, message boxes, dialogs from rows and the error box, as the host sees them.
#include <functional>
#include <regex>
#include <stdexcept>

#include "kasset/host/Errors.h"
#include "kasset/host/FARLang.h"
#include "kasset/host/HelpTopics.h"
#include "tdr/TdrError.h"
#include "tests/kasset/frame/FrameFixture.h"

namespace frametest {
namespace {

using kasset::DialogRow;
using kasset::DialogSelected;

class HostRoutinesTest : public FrameTest {};

TEST_F(HostRoutinesTest, GetMsgGivesTheLanguageFileText) {
  EXPECT_EQ(kasset::GetMsg(kasset::MOk), Msg(kasset::MOk));
  EXPECT_EQ(kasset::GetMsg(kasset::MPluginName), Msg(kasset::MPluginName));
}

TEST_F(HostRoutinesTest, ShowMessageSendsMixedPartsAndReturnsTheButton) {
  // Answers are queued before the call that uses them, and TearDown fails the test if one is left
  // over.
  Host().AnswerMessage(1);
  // Numbers in the list are message numbers, 0 included, and texts go through as they are. The
  // final 2 says that the last two of the five lines, "own text" and the Cancel text, are buttons.
  const int answer = kasset::ShowMessage(FMSG_WARNING, kasset::help::kProblemsWithF5,
                                         {kasset::MNoTranslationTitle, "C:\\a path", 0,
                                          std::string("own text"), kasset::MCancel},
                                         2);
  // Buttons count from 0, so 1 is the second.
  EXPECT_EQ(answer, 1);
  const auto calls = Host().CallsOf("Message");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Flags, 1u);
  EXPECT_EQ(calls[0].HelpTopic, "ProblemsWithF5");
  EXPECT_EQ(calls[0].ButtonsNumber, 2);
  const std::vector<std::string> lines = {Msg(kasset::MNoTranslationTitle), "C:\\a path", Msg(0),
                                          "own text", Msg(kasset::MCancel)};
  EXPECT_EQ(calls[0].Lines, lines);
}

// A dialog of every kind of row: a frame, a check box on a variable, a radio button with a
// fixed state, an edit line with history on a text variable, an empty separator, two buttons.
struct SampleDialog {
  // The rows hold the addresses of these two members: they supply the initial state and receive
  // the result. The object therefore has to outlive the RunDialog call that uses its rows. The
  // radio button has a plain true instead and nothing to write back to.
  bool checked = true;
  std::string text = "typed before";
  std::vector<DialogRow> Rows() {
    return {
        {DI_DOUBLEBOX, 3, 1, 40, false, {}, 0, kasset::MGeneralTitle},
        {DI_CHECKBOX, 5, 2, 0, false, &checked, 0, kasset::MAddToDisksMenu},
        {DI_RADIOBUTTON, 5, 3, 0, false, true, DIF_GROUP, kasset::MSituatedLocally},
        {DI_EDIT, 5, 4, 38, true, DialogSelected::History("KASSET-Sample"), DIF_HISTORY, &text},
        {DI_TEXT, 5, 5, 0, false, {}, DIF_BOXCOLOR_SEPARATOR, {}},
        {DI_BUTTON, 0, 6, 0, false, {}, DIF_CENTERGROUP, kasset::MOk},
        {DI_BUTTON, 0, 6, 0, false, {}, DIF_CENTERGROUP, kasset::MCancel},
    };
  }
};

TEST_F(HostRoutinesTest, RunDialogBuildsTheItemsAsTheHostReceivesThem) {
  SampleDialog dialog;
  // No answer is queued here, and the dialog counts as not confirmed.
  EXPECT_FALSE(kasset::RunDialog(kasset::help::kConfigurationGeneral, dialog.Rows()));

  const auto calls = Host().CallsOf("Dialog");
  ASSERT_EQ(calls.size(), 1u);
  const harness::HostCall& call = calls[0];
  EXPECT_EQ(call.HelpTopic, "ConfigurationGeneral");
  // The size follows from the rows. The last row is at 6, so the frame ends at 7 and the height is
  // 7 + 2 = 9; the frame's right edge at 40 gives a width of 40 + 4 = 44. The two -1 values let
  // the host centre the dialog.
  EXPECT_EQ(std::vector<int>({call.X1, call.Y1, call.X2, call.Y2}),
            std::vector<int>({-1, -1, 44, 9}));

  struct Expected {
    int Type, X1, Y1, X2, Y2, Focus, Selected;
    std::string History;
    unsigned Flags;
    int DefaultButton;
    std::string Data;
  };
  // The items in the order of the rows. The frame gets its bottom edge 7 although its row names
  // none, true for Focus and DefaultButton is passed as -1, and only the first button is the
  // default one. The check box and the edit line show what their variables held.
  const std::vector<Expected> expected = {
      {DI_DOUBLEBOX, 3, 1, 40, 7, 0, 0, "", 0, 0, Msg(kasset::MGeneralTitle)},
      {DI_CHECKBOX, 5, 2, 0, 0, 0, 1, "", 0, 0, Msg(kasset::MAddToDisksMenu)},
      {DI_RADIOBUTTON, 5, 3, 0, 0, 0, 1, "", DIF_GROUP, 0, Msg(kasset::MSituatedLocally)},
      {DI_EDIT, 5, 4, 38, 0, -1, 0, "KASSET-Sample", DIF_HISTORY, 0, "typed before"},
      {DI_TEXT, 5, 5, 0, 0, 0, 0, "", DIF_BOXCOLOR_SEPARATOR, 0, ""},
      {DI_BUTTON, 0, 6, 0, 0, 0, 0, "", DIF_CENTERGROUP, -1, Msg(kasset::MOk)},
      {DI_BUTTON, 0, 6, 0, 0, 0, 0, "", DIF_CENTERGROUP, 0, Msg(kasset::MCancel)},
  };
  // An ASSERT, because the loop indexes both lists by the same number.
  ASSERT_EQ(call.Items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const harness::DialogItemSeen& seen = call.Items[i];
    const Expected& want = expected[i];
    EXPECT_EQ(std::vector<int>({seen.Type, seen.X1, seen.Y1, seen.X2, seen.Y2, seen.Focus}),
              std::vector<int>({want.Type, want.X1, want.Y1, want.X2, want.Y2, want.Focus}));
    EXPECT_EQ(seen.Selected, want.Selected);
    EXPECT_EQ(seen.History, want.History);
    EXPECT_EQ(seen.Flags, want.Flags);
    EXPECT_EQ(seen.DefaultButton, want.DefaultButton);
    EXPECT_EQ(seen.Data, want.Data);
  }
}

TEST_F(HostRoutinesTest, RunDialogWritesBackOnlyWhenTheFirstButtonClosesIt) {
  struct Case {
    const char* name;
    int closedBy;
    bool confirmed;
  };
  // The numbers are item indexes: 5 is the OK button, the first one, 6 is Cancel and 3 is the edit
  // line. Only 5 confirms; -1 stands for Esc.
  for (const Case& c : {Case{"first button", 5, true}, Case{"second button", 6, false},
                        Case{"Esc", -1, false}, Case{"an edit line", 3, false}}) {
    SCOPED_TRACE(c.name);
    SampleDialog dialog;
    // The answer gives the closing item, then the texts typed by item index, then the new check
    // states: item 3 gets "typed now" and item 1 is unchecked. The host reports these changes in
    // every case, so keeping them out of the variables is up to RunDialog.
    Host().AnswerDialog({c.closedBy, {{3, "typed now"}}, {{1, 0}}});
    EXPECT_EQ(kasset::RunDialog(kasset::help::kConfigurationGeneral, dialog.Rows()),
              c.confirmed);
    // The box starts checked and the answer clears it, so it ends unchecked exactly when the
    // dialog was confirmed.
    EXPECT_EQ(dialog.checked, !c.confirmed);
    EXPECT_EQ(dialog.text, c.confirmed ? "typed now" : "typed before");
  }
}

TEST_F(HostRoutinesTest, RunDialogShowsAnEmptyTextAndTakesWhatIsTyped) {
  std::string empty;
  std::vector<DialogRow> rows = {
      {DI_DOUBLEBOX, 3, 1, 72, false, {}, 0, kasset::MGeneralTitle},
      {DI_EDIT, 5, 2, 70, true, {}, 0, &empty},
      {DI_BUTTON, 0, 3, 0, false, {}, DIF_CENTERGROUP, kasset::MOk},
  };
  // Item 2 is the only button, so this confirms the dialog with nothing typed; the variable is
  // written back and stays empty.
  Host().AnswerDialog({2, {}, {}});
  EXPECT_TRUE(kasset::RunDialog(kasset::help::kDelayed, rows));
  EXPECT_EQ(Host().CallsOf("Dialog")[0].Items[1].Data, "");
  EXPECT_EQ(empty, "");

  // The same rows serve a second time, since they refer to the variable and not to a copy of its
  // text.
  Host().AnswerDialog({2, {{1, "new name"}}, {}});
  EXPECT_TRUE(kasset::RunDialog(kasset::help::kDelayed, rows));
  EXPECT_EQ(empty, "new name");
}

TEST_F(HostRoutinesTest, RunDialogCutsALongTextTo511Characters) {
  std::string text(600, 'x');
  Host().AnswerDialog({2, {}, {}});
  EXPECT_TRUE(kasset::RunDialog(kasset::help::kDelayed,
                                {{DI_DOUBLEBOX, 3, 1, 72, false, {}, 0, kasset::MGeneralTitle},
                                 {DI_EDIT, 5, 2, 70, true, {}, 0, &text},
                                 {DI_BUTTON, 0, 3, 0, false, {}, DIF_CENTERGROUP, kasset::MOk}}));
  // An item's text field holds 512 characters including the closing zero, which leaves 511.
  EXPECT_EQ(Host().CallsOf("Dialog")[0].Items[1].Data, std::string(511, 'x'));
  // Confirming writes back what the item held, so the variable is cut as well, although nothing
  // was typed.
  EXPECT_EQ(text, std::string(511, 'x'));
}

TEST_F(HostRoutinesTest, RunDialogWithoutRowsShowsNothing) {
  // With no rows there is no button that could confirm, so the result is false and the host is not
  // called.
  EXPECT_FALSE(kasset::RunDialog(kasset::help::kDelayed, {}));
  EXPECT_TRUE(Host().CallsOf("Dialog").empty());
}

// Raises the error and shows it as an entry point's error guard does.
template <class Raise>
harness::HostCall ErrorBoxOf(harness::ScriptedHost& host, Raise raise) {
  // Earlier calls are cleared so that exactly one message can be expected. In any other case an
  // empty record is returned, and the caller's checks on its lines fail.
  host.ClearCalls();
  try {
    raise();
  } catch (...) {
    // Must be called inside the handler, where the error being handled can still be found; no
    // error object is passed.
    kasset::ShowException();
  }
  const auto calls = host.CallsOf("Message");
  return calls.size() == 1 ? calls[0] : harness::HostCall{};
}

TEST_F(HostRoutinesTest, ShowExceptionCutsTheDescriptionIntoSentences) {
  // The dots of the library name are escaped so that they match only dots. The address may have 8
  // to 16 digits, which covers 32-bit and 64-bit builds.
  const std::string head = "Exception (\\w+) in module " +
                           std::regex_replace(harness::PluginLibraryName(),
                                              std::regex(R"([.])"), R"(\.)") +
                           " at [0-9A-F]{8,16}";
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string kind;
    std::vector<std::string> sentences;  // the lines after the head line
  };
  // A sentence ends at a period followed by a space, and that pair is cut out; the last sentence
  // gets a period only if it has none. "No folder.\nTry again" first becomes "No folder. Try
  // again" and then splits in two, while the period in "A.B" has no space after it and stays.
  const std::vector<Case> cases = {
      {"two sentences", [] { throw kasset::RegistryError("Cannot open file X. Access denied"); },
       "ERegistryError", {"Cannot open file X", "Access denied."}},
      {"own period kept once", [] { throw tdr::TdrError("Broken file."); }, "ETdrError",
       {"Broken file."}},
      {"line feeds become spaces",
       [] { throw kasset::FileError("No folder.\nTry again"); }, "EFileError",
       {"No folder", "Try again."}},
      {"period without space stays", [] { throw kasset::PluginError("See A.B now"); },
       "EPluginError", {"See A.B now."}},
      {"standard error", [] { throw std::runtime_error("vector too long"); }, "EStdError",
       {"vector too long."}},
      {"no memory", [] { throw std::bad_alloc(); }, "EOutOfMemory", {"Out of memory."}},
      {"not an exception", [] { throw 42; }, "EUnknownError", {"Unknown error."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const harness::HostCall box = ErrorBoxOf(Host(), c.raise);
    EXPECT_EQ(box.Flags, 1u);
    EXPECT_EQ(box.HelpTopic, "Exception");
    EXPECT_EQ(box.ButtonsNumber, 1);
    // The three further lines are the title, the head line and the OK button, so two sentences
    // make a box of five lines.
    ASSERT_EQ(box.Lines.size(), c.sentences.size() + 3);
    EXPECT_EQ(box.Lines.front(), "Application Error");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(box.Lines[1], match, std::regex(head))) << box.Lines[1];
    EXPECT_EQ(match[1], c.kind);
    // Skips the title and the head line in front and the button at the end.
    EXPECT_EQ(std::vector<std::string>(box.Lines.begin() + 2, box.Lines.end() - 1), c.sentences);
    EXPECT_EQ(box.Lines.back(), Msg(kasset::MOk));
  }
}

TEST_F(HostRoutinesTest, ShowExceptionKeepsTheDescriptionWithin1023Characters) {
  const harness::HostCall box =
      ErrorBoxOf(Host(), [] { throw kasset::FileError(std::string(5000, 'y')); });
  ASSERT_EQ(box.Lines.size(), 4u);
  // The limit covers the whole description, head line included. The 2 stands for the period and
  // space between head and sentence, which the splitting removed.
  EXPECT_EQ(box.Lines[1].size() + 2 + box.Lines[2].size(), 1023u);
}

TEST_F(HostRoutinesTest, ShowExceptionOutsideAnErrorShowsAnUnknownError) {
  // Called with no error in flight, it must still show a box instead of failing itself.
  kasset::ShowException();
  const auto calls = Host().CallsOf("Message");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Lines[2], "Unknown error.");
}

}  // namespace
}  // namespace frametest
