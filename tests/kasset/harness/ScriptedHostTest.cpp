// The scripted host's own behaviour, driven through the startup record it hands out, as the
// plugin reaches it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/kasset/harness/ScriptedHost.h"

namespace {

// Gives each test a language file named after it, so tests running side by side do not overwrite
// each other's, and removes it afterwards.
class LanguageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "harness_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".lng";
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string Write(const std::string& content) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path goes to a reader.
    std::ofstream(path_, std::ios::binary) << content;
    return path_;
  }
  std::string path_;
};

// Zeroing first leaves the fields not set here at 0 and ends Data with a zero byte even when
// strncpy cuts the text.
FarDialogItem Item(int type, unsigned flags, const char* data) {
  FarDialogItem item;
  std::memset(&item, 0, sizeof item);
  item.Type = type;
  item.Flags = flags;
  std::strncpy(item.Data, data, sizeof item.Data - 1);
  return item;
}

using HarnessLanguage = LanguageFixture;

TEST_F(HarnessLanguage, ResolvesTextsBetweenFirstAndLastQuote) {
  // Three texts take the numbers 0 to 2, while the comment and the blank line take none. The
  // spaces before the last one lie outside its quotes and are accepted.
  harness::ScriptedHost host(Write(".Language=English,English\r\n"
                                   "// a comment\r\n"
                                   "\"OK\"\r\n"
                                   "\r\n"
                                   "\"say \"hi\" %s\"\r\n"
                                   "  \"\"\r\n"));
  PluginStartupInfo info = host.StartupInfo("Software\\X", 3);
  EXPECT_STREQ(info.GetMsg(3, 0), "OK");
  EXPECT_STREQ(info.GetMsg(3, 1), "say \"hi\" %s");
  EXPECT_STREQ(info.GetMsg(3, 2), "");
  EXPECT_TRUE(host.Faults().empty());
  EXPECT_STREQ(info.GetMsg(3, 3), "");  // beyond the file
  // Text 0 exists, so it is the module number alone that makes this empty.
  EXPECT_STREQ(info.GetMsg(4, 0), "");  // another module's number
  EXPECT_EQ(host.Faults().size(), 2u);  // both reported
  EXPECT_STREQ(info.RootKey, "Software\\X");
  EXPECT_EQ(info.ModuleNumber, 3);
}

TEST_F(HarnessLanguage, RefusesMalformedFiles) {
  // In turn: no language line, a text without quotes, one with a single quote, and a file without
  // any line. Each pass writes to the same path, and opening it for writing discards the content
  // before.
  const char* cases[] = {"\"no language line\"\r\n", ".Language=English\r\nno quotes\r\n",
                         ".Language=English\r\n\"one quote\r\n", ""};
  for (const char* content : cases)
    EXPECT_THROW(harness::LoadLanguageFile(Write(content)), std::runtime_error) << content;
}

TEST_F(HarnessLanguage, DialogRecordsItemsAndWritesAnswersBack) {
  harness::ScriptedHost host(Write(".Language=English,English\n\"OK\"\n"));
  PluginStartupInfo info = host.StartupInfo();
  const char* history = "KASSET-CDDrive";
  // The answer below names these by position: 1 is the edit field, 2 and 3 form one radio group, 4
  // is the check box that ends it and 5 is the button.
  FarDialogItem items[] = {
      Item(DI_DOUBLEBOX, 0, "Title"),        Item(DI_EDIT, DIF_HISTORY, "E:\\"),
      Item(DI_RADIOBUTTON, DIF_GROUP, "a"),  Item(DI_RADIOBUTTON, 0, "b"),
      Item(DI_CHECKBOX, 0, "c"),             Item(DI_BUTTON, DIF_CENTERGROUP, "OK"),
  };
  items[1].History = history;
  items[2].Selected = 1;
  items[5].DefaultButton = -1;
  // Closed by item 5, with new text for item 1 and items 3 and 4 switched on. Item 2 is not named,
  // so its clearing below can only come from the group rule.
  host.AnswerDialog({5, {{1, "F:\\"}}, {{3, 1}, {4, 1}}});
  EXPECT_EQ(info.Dialog(7, -1, -1, 76, 9, "Topic", items, 6), 5);
  EXPECT_STREQ(items[1].Data, "F:\\");
  EXPECT_EQ(items[2].Selected, 0);  // the other radio button of the group
  EXPECT_EQ(items[3].Selected, 1);
  EXPECT_EQ(items[4].Selected, 1);

  ASSERT_EQ(host.CallsOf("Dialog").size(), 1u);
  const harness::HostCall& call = host.Calls()[0];
  EXPECT_EQ(call.HelpTopic, "Topic");
  EXPECT_EQ(call.X2, 76);
  EXPECT_EQ(call.Y2, 9);
  ASSERT_EQ(call.Items.size(), 6u);
  EXPECT_EQ(call.Items[1].History, history);
  EXPECT_EQ(call.Items[1].Data, "E:\\");  // as received, before the answer
  EXPECT_EQ(call.Items[2].Selected, 1);
  EXPECT_EQ(call.Items[5].DefaultButton, -1);

  // Nothing queued: Esc, and nothing written.
  EXPECT_EQ(info.Dialog(7, -1, -1, 76, 9, "Topic", items, 6), -1);
  EXPECT_FALSE(host.Calls().back().Scripted);
  EXPECT_STREQ(items[1].Data, "F:\\");
  EXPECT_TRUE(host.Faults().empty());
}

TEST_F(HarnessLanguage, MessageMenuControlScreensAndViewer) {
  harness::ScriptedHost host(Write(".Language=English,English\n\"OK\"\n"));
  PluginStartupInfo info = host.StartupInfo();
  const char* lines[] = {"Title", "Text", "Retry", "Cancel"};
  // One answer for two calls: the second finds the queue empty and gets Esc. Its Scripted flag is
  // what tells this from a queued -1.
  host.AnswerMessage(1);
  EXPECT_EQ(info.Message(7, 1, "Help", lines, 4, 2), 1);
  EXPECT_EQ(info.Message(7, 1, "Help", lines, 4, 2), -1);
  auto messages = host.CallsOf("Message");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].Lines, std::vector<std::string>(lines, lines + 4));
  EXPECT_EQ(messages[0].ButtonsNumber, 2);
  EXPECT_TRUE(messages[0].Scripted);
  EXPECT_FALSE(messages[1].Scripted);

  FarMenuItem menu[2];
  std::memset(menu, 0, sizeof menu);
  std::strcpy(menu[0].Text, "first");
  std::strcpy(menu[1].Text, "second");
  menu[1].Selected = 1;
  host.AnswerMenu(0);
  // Starts at a value other than -1, so the check below proves that the host wrote it.
  int breakCode = 5;
  EXPECT_EQ(info.Menu(7, -1, -1, 0, 1, "T", "B", "Place", nullptr, &breakCode, menu, 2), 0);
  EXPECT_EQ(breakCode, -1);
  harness::HostCall menuCall = host.CallsOf("Menu").at(0);
  EXPECT_EQ(menuCall.MenuLines, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(menuCall.MenuSelected, (std::vector<int>{0, 1}));
  EXPECT_EQ(menuCall.Title, "T");
  EXPECT_EQ(menuCall.Bottom, "B");

  PanelInfo panel;
  std::memset(&panel, 0, sizeof panel);
  int handle = 0;
  // No other panel is set yet, so the command fails, but without counting as a fault.
  EXPECT_EQ(info.Control(&handle, FCTL_GETANOTHERPANELINFO, &panel), 0);
  PanelInfo infoPanel{};
  infoPanel.PanelType = PTYPE_INFOPANEL;
  host.SetOtherPanel(infoPanel);
  EXPECT_EQ(info.Control(&handle, FCTL_GETANOTHERPANELINFO, &panel), 1);
  EXPECT_EQ(panel.PanelType, PTYPE_INFOPANEL);
  // For this command the parameter is only recorded as a number and never followed as a pointer,
  // so 1 will do.
  EXPECT_EQ(info.Control(&handle, FCTL_UPDATEANOTHERPANEL, reinterpret_cast<void*>(1)), 1);
  harness::HostCall control = host.CallsOf("Control").back();
  EXPECT_EQ(control.Command, FCTL_UPDATEANOTHERPANEL);
  EXPECT_EQ(control.Param, 1);
  EXPECT_EQ(control.Plugin, &handle);

  FarHandle screen = info.SaveScreen(0, 0, -1, -1);
  EXPECT_EQ(host.OpenScreens(), 1);
  info.RestoreScreen(screen);
  EXPECT_EQ(host.OpenScreens(), 0);
  EXPECT_EQ(info.Viewer("C:\\Arvid\\TDR\\AVCOMSTR.LOG", nullptr, 0, 0, -1, -1, 0), 1);
  EXPECT_EQ(host.CallsOf("Viewer").at(0).FileName, "C:\\Arvid\\TDR\\AVCOMSTR.LOG");
  // Has to come before the two deliberate faults below. The panel query that failed earlier is not
  // counted.
  EXPECT_TRUE(host.Faults().empty());

  info.RestoreScreen(screen);  // twice
  EXPECT_EQ(info.Control(&handle, 99, nullptr), 0);
  // One for the repeated restore and one for the unknown command 99.
  EXPECT_EQ(host.Faults().size(), 2u);
  EXPECT_EQ(host.UnusedAnswers(), 0u);
}

TEST_F(HarnessLanguage, ImprovisedAnswersComeAfterQueuedOnesAndAreChecked) {
  harness::ScriptedHost host(Write(".Language=English,English\n\"OK\"\n"));
  PluginStartupInfo info = host.StartupInfo();
  std::vector<std::string> asked;
  // The function holds a reference to asked, which is destroyed before the host; the host's
  // destructor does not call it.
  host.ImproviseAnswers([&](const harness::HostCall& call) {
    asked.push_back(call.Service + " " + (call.Lines.empty() ? "" : call.Lines[0]));
    harness::DialogAnswer answer;
    // With 2 buttons this gives 2, one past the last button, and so the single fault counted
    // below.
    answer.ClosedBy = call.Service == "Dialog" ? 1 : call.ButtonsNumber;  // the message's is out of range
    if (call.Service == "Dialog") answer.Typed[0] = "typed";
    return answer;
  });
  const char* lines[] = {"Title", "Retry", "Cancel"};
  host.AnswerMessage(0);
  EXPECT_EQ(info.Message(7, 0, "Help", lines, 3, 2), 0);  // the queued answer
  EXPECT_EQ(info.Message(7, 0, "Help", lines, 3, 2), 2);  // improvised, out of range
  // Asked only once, because the first box took its answer from the queue.
  EXPECT_EQ(asked, std::vector<std::string>{"Message Title"});
  EXPECT_EQ(host.Faults().size(), 1u);

  FarDialogItem items[] = {Item(DI_EDIT, 0, "old"), Item(DI_BUTTON, 0, "OK")};
  // The improvised answer closes with item 1, the button, and its text for item 0 takes the same
  // write-back as a queued one.
  EXPECT_EQ(info.Dialog(7, -1, -1, 40, 6, "Help", items, 2), 1);
  EXPECT_STREQ(items[0].Data, "typed");

  // No call asks for these two, so only DropAnswers can bring the count back to 0.
  host.AnswerMenu(0);
  host.AnswerDialog({});
  host.DropAnswers();
  EXPECT_EQ(host.UnusedAnswers(), 0u);
}

}  // namespace
