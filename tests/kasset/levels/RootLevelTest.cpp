// The tape list and the panel object over it: building the list, entering tapes by path,
// the requested files of every entered tape, the information message and the closing question.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kasset/frame/ConfigU.h"
#include "kasset/frame/Format.h"
#include "kasset/frame/PluginU.h"
#include "kasset/host/Errors.h"
#include "kasset/host/FARLang.h"
#include "kasset/levels/RootLevelU.h"
#include "kasset/levels/TapeLevelU.h"
#include "tdr/TdrError.h"
#include "tests/kasset/levels/LevelsFixture.h"

namespace levelstest {
namespace {

using kasset::TRootLevel;
using kasset::TTapeLevel;

// A tape with one file and a DOCS folder in its root. The file name differs from tape to tape,
// while DOCS is the same on each, so a test can use one folder name on whichever tape it has
// entered.
fixture::TdrTape SmallTape(const std::string& fileName) {
  fixture::TdrTape tape;
  tape.Root.Files = {TapeFile(fileName, 100)};
  tape.Root.Folders = {TapeFolder("DOCS")};
  return tape;
}

// The tapes are written before the plugin is opened, and a test that adds a tape or changes the
// tapes folder later opens a plugin of its own. TAPE07 and A.B take the default of WriteTape,
// which leaves them outside direct mode; DIRECT is written with false and comes up in direct mode.
class TapeList : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    WriteTape("TAPE07.TDR", SampleTape());
    WriteTape("direct.tdr", SmallTape("D.TXT"), false);
    WriteTape("A.B.TDR", SmallTape("AB.TXT"));
    // A folder whose name fits the tape mask and a file whose name does not: neither may appear in
    // the list, which the first test checks by comparing the complete set of names.
    std::filesystem::create_directories(NativePath("tapes/FOLDER.TDR"));
    fixture::WriteText(NativePath("tapes/NOTES.TXT"), "not a tape");
    plugin_ = OpenFromMenu();
    root_ = plugin_->RootLevel.get();
    ASSERT_NE(root_, nullptr);
  }
  // Null has two meanings here: no tape of that name is listed, or the tape is listed but has no
  // level yet because nobody has entered it. The tests of late loading rely on the second.
  TTapeLevel* TapeLevelOf(const std::string& name) {
    kasset::TTapeItem* item = root_->FindTape(name);
    return item ? item->Level.get() : nullptr;
  }
  // Goes through the plugin and not through a level, because it is the plugin that keeps CurDir
  // and CurrentLevel in step with the folder entered.
  bool Enter(const std::string& dir) { return plugin_->SetDirectory(dir, 0); }

  std::unique_ptr<kasset::TPlugin> plugin_;
  // Borrowed from plugin_, which owns the level; it must not be used after plugin_ is replaced or
  // reset.
  TRootLevel* root_ = nullptr;
};

TEST_F(TapeList, ListsEveryTdrFileAsAFolderNamedAfterTheTape) {
  std::vector<SeenItem> tapes = List(*root_);
  ASSERT_EQ(Names(tapes), (std::vector<std::string>{"A.B", "DIRECT", "TAPE07"}));
  // The listed name has lost the extension and the case of the file, as direct.tdr becomes DIRECT,
  // so the file on disk cannot be derived from it. In A.B.TDR the last extension alone is dropped.
  const std::map<std::string, std::string> files = {
      {"A.B", "tapes/A.B.TDR"}, {"DIRECT", "tapes/direct.tdr"}, {"TAPE07", "tapes/TAPE07.TDR"}};
  for (const SeenItem& tape : tapes) {
    EXPECT_EQ(tape.Attributes & 0x10u, 0x10u) << tape.Name;
    EXPECT_EQ(tape.ShortName, "") << tape.Name;
    EXPECT_EQ(tape.Size, std::filesystem::file_size(NativePath(files.at(tape.Name))))
        << "the size of the TDR file";
    EXPECT_NE(tape.LastWrite, 0u);
  }
  EXPECT_EQ(tapes[0].Description, Msg(kasset::MTapeReadOnlyDescr));
  EXPECT_EQ(tapes[1].Description, Msg(kasset::MTapeDirectDescr));
  EXPECT_EQ(tapes[1].Attributes & 0x01u, 0u);

  OpenPluginInfo info{};
  root_->GetOpenPluginInfo(info);
  EXPECT_EQ(info.StructSize, 64);
  EXPECT_EQ(info.Flags, 0x60Fu);
  EXPECT_EQ(std::string(info.CurDir), "");
  EXPECT_EQ(std::string(info.Format), "");
  EXPECT_EQ(std::string(info.PanelTitle), " " + Msg(kasset::MPluginName) + " ");
  EXPECT_EQ(info.HostFile, nullptr);
  EXPECT_EQ(info.InfoLinesNumber, 0);
  // Key titles count from zero, so index 2 is F3 and index 1 is F2. The tape list offers Shift+F3
  // but gives F2 no title of its own.
  EXPECT_EQ(std::string(info.KeyBar->ShiftTitles[2]), Msg(kasset::MKeyViewLogs));
  EXPECT_EQ(info.KeyBar->Titles[1], nullptr);

  // The first path has no leading backslash because the panel is still on the list. The second
  // needs one: by then the panel is inside DIRECT, and the name has to be looked up from the top.
  Enter("DIRECT");
  EXPECT_TRUE(TapeLevelOf("DIRECT")->DirectAccess()) << "a writable TDR file: direct mode";
  Enter("\\TAPE07");
  EXPECT_FALSE(TapeLevelOf("TAPE07")->DirectAccess());
}

TEST_F(TapeList, AMissingTapesFolderGivesAnEmptyList) {
  // A tapes folder that does not exist counts as an empty one: no exception and no message to the
  // user. The plugin from SetUp was opened with the old setting, hence a second one.
  kasset::Config().TapesDirectory = PluginPath("nowhere");
  auto plugin = OpenFromMenu();
  EXPECT_TRUE(List(*plugin->RootLevel).empty());
  EXPECT_TRUE(Messages().empty());
}

// Each step starts where the one before left the panel.
TEST_F(TapeList, PathsEnterTapesAndFoldersFromWhereThePanelIs) {
  // An empty CurDir stands for the tape list. A failed step must leave both CurDir and the level
  // as they were: TAPE07\NOSUCH names a real tape, yet the panel does not stop halfway inside it.
  struct Step {
    const char* Dir;
    bool Result;
    const char* CurDir;
    const char* Level;  // the tape shown, "" for the tape list
  } steps[] = {
      {"..", false, "", ""},
      {"tape07", true, "TAPE07", "TAPE07"},
      {"DOCS\\OLD", false, "TAPE07", "TAPE07"},  // holds "\": from the top, where no tape is
      {"docs", true, "TAPE07\\DOCS", "TAPE07"},
      {"TAPE07\\DOCS\\", true, "TAPE07\\DOCS", "TAPE07"},  // a final "\" names the same folder
      {"\\A.B\\DOCS", true, "A.B\\DOCS", "A.B"},           // a leading "\" starts at the top
      {"..", true, "A.B", "A.B"},
      {"..", true, "", ""},
      {"TAPE07\\NOSUCH", false, "", ""},  // the panel stays on the tape list
      {"..", false, "", ""},
      {"E:\\TAPE07", true, "TAPE07", "TAPE07"},  // a name on the CD drive: its last part
      {"\\", true, "", ""},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Enter(step.Dir), step.Result) << step.Dir;
    EXPECT_EQ(plugin_->CurDir, step.CurDir) << step.Dir;
    // Turned into a string so that the text is tested and not the pointer. For a tape the current
    // level must be the very object held by its list item, not an equal copy.
    const std::string level = step.Level;
    if (level.empty())
      EXPECT_EQ(plugin_->CurrentLevel, root_) << step.Dir;
    else
      EXPECT_EQ(plugin_->CurrentLevel, TapeLevelOf(level)) << step.Dir;
  }
}

// The request for NEW lives in the tape's level, so a level rebuilt on the second visit would lose
// it. The test therefore compares the address of the level as well as the count, and checks that
// A.B, never entered, still has none.
TEST_F(TapeList, ATapeKeepsItsLevelAndRequestsAcrossVisits) {
  EXPECT_EQ(TapeLevelOf("TAPE07"), nullptr) << "no tape is loaded before it is entered";
  ASSERT_TRUE(Enter("TAPE07\\DOCS"));
  TTapeLevel* first = TapeLevelOf("TAPE07");
  ASSERT_NE(first, nullptr);
  std::string name = "NEW";
  ASSERT_TRUE(first->MakeDirectory(name, OPM_SILENT));
  ASSERT_TRUE(Enter("\\"));
  ASSERT_TRUE(Enter("TAPE07"));
  EXPECT_EQ(TapeLevelOf("TAPE07"), first);
  EXPECT_EQ(first->PendingCount(), 1);
  EXPECT_EQ(TapeLevelOf("A.B"), nullptr);
}

// A failed load must leave no trace: the item keeps a null level and the panel stays on the list.
// The second round proves that the failure is not remembered, since the load is tried and throws
// again.
TEST_F(TapeList, ATapeThatCannotBeLoadedIsTriedAgainOnTheNextEntry) {
  fixture::TdrTape broken = SmallTape("X.TXT");
  broken.Damage.CutTo = 50;
  WriteTape("BROKEN.TDR", broken);
  auto plugin = OpenFromMenu();
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(plugin->SetDirectory("BROKEN", 0), tdr::TdrError);
    EXPECT_EQ(plugin->RootLevel->FindTape("BROKEN")->Level, nullptr);
    EXPECT_EQ(plugin->CurrentLevel, plugin->RootLevel.get());
    EXPECT_EQ(plugin->CurDir, "");
  }
}

TEST_F(TapeList, TheDestinationPanelListsTheRequestedFilesOfEveryEnteredTape) {
  const std::string dest = PluginPath("dest") + "\\";
  for (const char* tape : {"TAPE07", "A.B"}) {
    ASSERT_TRUE(Enter(std::string("\\") + tape));
    HostItems items = Listed(plugin_->Current(), {"DOCS"});
    // The answer is queued before GetFiles because the dialog opens and closes within that call.
    Host().AnswerDialog(EditAnswer(4, dest));
    std::string offered = dest;
    ASSERT_TRUE(plugin_->Current().GetFiles(items.Data(), items.Count(), 0, offered, 0));
  }
  // TAPE07 was entered first, yet A.B comes first: the requests are gathered by walking the tape
  // list, not by order of entry. They are matched by destination, so another folder shows none.
  std::vector<SeenItem> shown = Virtual(*root_, dest);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Description, kasset::FormatText(Msg(kasset::MRequestedFileDescr), {"A.B"}))
      << "tapes in list order";
  EXPECT_EQ(shown[1].Description, kasset::FormatText(Msg(kasset::MRequestedFileDescr), {"TAPE07"}));
  EXPECT_TRUE(Virtual(*root_, PluginPath("elsewhere") + "\\").empty());
}

// Three tapes get one pending folder each, and the answers are used up in list order: A.B, DIRECT,
// TAPE07. The answer 2 for DIRECT ends the round before TAPE07. In the second round A.B has
// nothing pending any more, so two answers are enough to let the panel close.
TEST_F(TapeList, ClosingAsksOnlyEnteredTapesAndStopsAtTheFirstThatStays) {
  EXPECT_TRUE(root_->CloseQuery());
  for (const char* tape : {"\\TAPE07", "\\DIRECT", "\\A.B"}) {
    ASSERT_TRUE(Enter(tape));
    std::string name = "NEW";
    ASSERT_TRUE(plugin_->Current().MakeDirectory(name, OPM_SILENT));
  }
  // Drops the calls logged while the tapes were entered, so that the messages counted below come
  // from the closing alone.
  Host().ClearCalls();
  Host().AnswerMessage(1);  // A.B: discard
  Host().AnswerMessage(2);  // DIRECT: stay
  EXPECT_TRUE(plugin_->ProcessEvent(FE_CLOSE)) << "the panel stays open";
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u) << "TAPE07, after the tape that stays, is not asked";
  EXPECT_EQ(messages[0].Lines[1], kasset::FormatText(Msg(53), {"A.B"}));
  EXPECT_EQ(messages[1].Lines[1], kasset::FormatText(Msg(53), {"DIRECT"}));
  EXPECT_FALSE(plugin_->ProcessEvent(4)) << "other events keep nothing open";

  Host().AnswerMessage(1);  // DIRECT: discard
  Host().AnswerMessage(1);  // TAPE07: discard
  EXPECT_FALSE(plugin_->ProcessEvent(FE_CLOSE));
  EXPECT_EQ(TapeLevelOf("TAPE07")->PendingCount(), 0);
}

TEST_F(TapeList, F8WithAnyShiftStateShowsTheInformationMessage) {
  for (unsigned state : {0u, 4u, 8u, 16u}) {
    Host().ClearCalls();
    EXPECT_TRUE(root_->ProcessKey(KEY_F8, state)) << state;
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].HelpTopic, "Author");
    EXPECT_EQ(messages[0].Flags, 0u);
    // The button is the last of the seven lines, as the host takes the buttons from the end of the
    // text.
    ASSERT_EQ(messages[0].Lines.size(), 7u);
    EXPECT_EQ(messages[0].Lines.front(), "KASSET Plugin, Version 1.1");
    EXPECT_EQ(messages[0].Lines.back(), Msg(kasset::MOk));
    EXPECT_EQ(messages[0].ButtonsNumber, 1);
  }
  Host().ClearCalls();
  // A key the list does not handle must give false, which leaves it to the host, and must not call
  // the host on the way.
  EXPECT_FALSE(root_->ProcessKey(KEY_F2, 0));
  EXPECT_FALSE(root_->ProcessKey(KEY_F3, 0));
  EXPECT_TRUE(Host().Calls().empty());
}

}  // namespace
}  // namespace levelstest
