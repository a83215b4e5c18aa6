// Browsing one tape: entering folders by path, the listing in tape and direct mode, and what
// the panel reports about the tape.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kasset/frame/ConfigU.h"
#include "kasset/frame/Format.h"
#include "kasset/host/FARLang.h"
#include "kasset/levels/TapeLevelU.h"
#include "tests/kasset/levels/LevelsFixture.h"

namespace levelstest {
namespace {

using kasset::TTapeLevel;

// Opens the plugin straight on a tape file, so the current level is the tape and no list stands
// above it. Paths in these tests therefore start at the tape's root and carry no tape name.
class TapeLevel : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    WriteTape("TAPE07.TDR", SampleTape());
    plugin_ = OpenOnFile("TAPE07.TDR");
    // The cast gives null for a level of another kind, and the check after it stops the test
    // before tape_ is used. The pointer is borrowed from plugin_ and lives as long as it does.
    tape_ = dynamic_cast<TTapeLevel*>(plugin_->CurrentLevel);
    ASSERT_NE(tape_, nullptr);
  }
  std::unique_ptr<kasset::TPlugin> plugin_;
  TTapeLevel* tape_ = nullptr;
};

// The tape's file is read as the host names it: "\\" between components and, on the native
// stand-in, without regard to case.
TEST_F(LevelTest, LoadsTheTapeFromAPathInAnyCase) {
  // Written in lower case and opened in upper case. The image keeps the path it was opened with,
  // not the spelling found on disk.
  WriteTape("tape07.tdr", SampleTape());
  const std::unique_ptr<kasset::TPlugin> plugin = OpenOnFile("TAPE07.TDR");
  const auto& tape = dynamic_cast<const TTapeLevel&>(*plugin->CurrentLevel);
  EXPECT_EQ(tape.Image().Path(), PluginPath("tapes/TAPE07.TDR"));
  EXPECT_EQ(tape.Image().FolderCount(), 8);  // the root, DOCS, OLD, PROGS, TWIN, A, TWIN, B
}

TEST_F(TapeLevel, EntersFoldersByTheirPathFromTheRoot) {
  struct Case {
    const char* Path;
    bool Found;
    // Compared only when Found is true. An empty list in a row that is found, as for TWIN\A, is
    // thus a real expectation: the folder exists and holds nothing.
    std::vector<std::string> Listing;  // of the folder shown afterwards
  } cases[] = {
      {"DOCS", true, {"OLD", "MANUAL.DOC", "AVD12345.LOG"}},
      {"DOCS\\OLD", true, {"OLD.TXT"}},
      {"", true, {"DOCS", "PROGS", "TWIN", "TWIN", "README.TXT", "AVD12345.TXT"}},
      {"README.TXT", false, {}},  // a file is no folder
      {"OLD", false, {}},         // a folder under another parent
      {"PROGS\\OLD", false, {}},
      {"docs", false, {}},        // the path comes upper-cased; folder names match exactly
      {"TWIN", true, {"A"}},      // of two sibling folders of one name, the first
      {"TWIN\\A", true, {}},
      {"TWIN\\B", false, {}},
  };
  for (const Case& c : cases) {
    // Each case starts again from DOCS, which makes two things visible. A refused path must leave
    // DOCS current, and OLD is refused although DOCS has such a folder, because a path counts from
    // the root and not from the folder shown.
    ASSERT_TRUE(tape_->SetDirectory("DOCS", 0));
    EXPECT_EQ(tape_->SetDirectory(c.Path, 0), c.Found) << c.Path;
    if (!c.Found) {
      EXPECT_EQ(tape_->CurrentFolder(), "DOCS") << "a path not found changes nothing: " << c.Path;
      continue;
    }
    EXPECT_EQ(tape_->CurrentFolder(), c.Path);
    EXPECT_EQ(Names(List(*tape_)), c.Listing) << c.Path;
  }
}

// The root lists four folders and then two files, so README.TXT is at index 4. The count of six
// also shows that a log is held back, while AVD12345.TXT, of the same name but another extension,
// is listed.
TEST_F(TapeLevel, ListsFoldersAndFilesWithTheirFiguresAndHidesArvidLogsInTheRootOnly) {
  std::vector<SeenItem> root = List(*tape_);
  ASSERT_EQ(root.size(), 6u);
  const SeenItem& docs = root[0];
  EXPECT_EQ(docs.Attributes, 0x10u);
  EXPECT_EQ(docs.Description, "Documents");
  const SeenItem& readme = root[4];
  EXPECT_EQ(readme.Name, "README.TXT");
  EXPECT_EQ(readme.Size, 1500u);
  EXPECT_EQ(readme.Attributes, 0x20u);
  EXPECT_EQ(readme.Flags, 1u) << "items of the tape carry flag bit 0";
  EXPECT_EQ(readme.ShortName, "");
  EXPECT_EQ(readme.Description, "Read me first");
  EXPECT_NE(readme.LastWrite, 0u);
  // A file without a description gives no description at all, which differs from an empty one.
  EXPECT_FALSE(root[5].Description.has_value());

  // While the host searches, no description is read.
  for (const SeenItem& item : List(*tape_, OPM_FIND))
    EXPECT_FALSE(item.Description.has_value()) << item.Name;

  ASSERT_TRUE(tape_->SetDirectory("DOCS", 0));
  EXPECT_EQ(List(*tape_).back().Name, "AVD12345.LOG") << "shown outside the root";
}

// The folder is entered through the plugin, yet CurDir is plain DOCS: opened on a file, the panel
// has no tape list whose name would come first. The title adds a backslash before the folder.
TEST_F(TapeLevel, ReportsTheTapeInThePanelAndTheInfoLines) {
  ASSERT_TRUE(plugin_->SetDirectory("DOCS", 0));
  OpenPluginInfo info{};
  tape_->GetOpenPluginInfo(info);
  EXPECT_EQ(info.StructSize, 64);
  EXPECT_EQ(info.Flags, 0x60Fu);
  EXPECT_EQ(std::string(info.CurDir), "DOCS");
  EXPECT_EQ(std::string(info.HostFile), PluginPath("tapes/TAPE07.TDR"));
  EXPECT_EQ(std::string(info.Format), kasset::FormatText(Msg(kasset::MTapeFormat), {"TAPE07"}));
  EXPECT_EQ(std::string(info.PanelTitle),
            kasset::FormatText(" " + Msg(kasset::MTapePanelTitle) + " ", {"TAPE07", "\\DOCS"}));
  // One separator line with the title and eight lines of figures. The separator still has a data
  // text, "-", so the indexes of the table and of the lines agree. The free time is derived: 240
  // minutes less 60 recorded gives 180.
  ASSERT_EQ(info.InfoLinesNumber, 9);
  EXPECT_EQ(std::string(info.InfoLines[0].Text),
            kasset::FormatText(Msg(kasset::MInfoTitleTape), {"TAPE07"}));
  EXPECT_TRUE(info.InfoLines[0].Separator);
  // Format 4, 240 minutes of tape, 60 recorded, 7 KB used at a rate of 0 KB/s.
  const char* data[] = {"-", "100", "0", "60", "180", "240", "1", "0", "1"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(std::string(info.InfoLines[i].Data), data[i]) << i;
  ASSERT_NE(info.KeyBar, nullptr);
  EXPECT_EQ(std::string(info.KeyBar->Titles[1]), Msg(kasset::MKeyPlace));
  EXPECT_EQ(std::string(info.KeyBar->ShiftTitles[1]), Msg(kasset::MKeyCancelRequests));
  EXPECT_EQ(std::string(info.KeyBar->ShiftTitles[2]), Msg(kasset::MKeyViewLogs));
}

// No common SetUp, because the CD drive has to be set before the plugin is opened and differs from
// case to case.
class DirectTape : public LevelTest {};

TEST_F(DirectTape, NamesItemsByTheirPathOnTheCdDriveAndShowsOnlyTheUsedSpace) {
  WriteTape("DIRECT.TDR", SampleTape(), false);
  // The drive may be given with or without a final backslash, and the joined name has exactly one
  // at that place. An empty folder adds no component: "E:\" and "" give E:\README.TXT, not
  // E:\\README.TXT.
  struct Case {
    const char* CdDrive;
    const char* Folder;
    const char* FirstFile;
  } cases[] = {
      {"E:", "DOCS", "E:\\DOCS\\MANUAL.DOC"},
      {"E:\\", "DOCS", "E:\\DOCS\\MANUAL.DOC"},
      {"E:\\", "", "E:\\README.TXT"},
      {"F:\\CD\\", "DOCS\\OLD", "F:\\CD\\DOCS\\OLD\\OLD.TXT"},
  };
  for (const Case& c : cases) {
    kasset::Config().CDDrive = c.CdDrive;
    auto plugin = OpenOnFile("DIRECT.TDR");
    auto& tape = dynamic_cast<TTapeLevel&>(*plugin->CurrentLevel);
    EXPECT_TRUE(tape.DirectAccess());
    ASSERT_TRUE(tape.SetDirectory(c.Folder, 0));
    std::vector<std::string> names = Names(List(tape));
    // Searched for by name, since the folders and other files listed beside it are of no interest
    // here.
    EXPECT_NE(std::find(names.begin(), names.end(), c.FirstFile), names.end())
        << c.CdDrive << " " << c.Folder;
  }
  auto plugin = OpenOnFile("DIRECT.TDR");
  OpenPluginInfo info{};
  plugin->Current().GetOpenPluginInfo(info);
  // The same flags as for a tape outside direct mode, 0x60F, with the bits 0x860 added.
  EXPECT_EQ(info.Flags, 0xE6Fu);
  ASSERT_EQ(info.InfoLinesNumber, 2);
  EXPECT_EQ(std::string(info.InfoLines[0].Text),
            kasset::FormatText(Msg(kasset::MInfoTitleDirect), {"DIRECT"}));
  EXPECT_EQ(std::string(info.InfoLines[1].Text), Msg(kasset::MInfoUsedMB));
  EXPECT_EQ(std::string(info.InfoLines[1].Data), "1");
  // F2 and Shift+F2 have no titles here, in step with ProcessKey, which refuses both keys below.
  // Shift+F3 keeps its title, so it is the request keys alone that go away.
  EXPECT_EQ(info.KeyBar->Titles[1], nullptr);
  EXPECT_EQ(info.KeyBar->ShiftTitles[1], nullptr);
  EXPECT_NE(info.KeyBar->ShiftTitles[2], nullptr);

  // The request keys are not the tape level's in direct mode.
  EXPECT_FALSE(plugin->Current().ProcessKey(KEY_F2, 0));
  EXPECT_FALSE(plugin->Current().ProcessKey(KEY_F2, PKF_SHIFT));
}

// The new name is given as "old" and stored as OLD, which puts two folders of one name into DOCS.
// The pending one is listed first, and its flags of 0, against 1 for items of the tape, tell them
// apart.
TEST_F(TapeLevel, APendingNewFolderIsEnteredInsteadOfTheTapesFolderOfThatPath) {
  ASSERT_TRUE(tape_->SetDirectory("DOCS", 0));
  std::string name = "old";
  ASSERT_TRUE(tape_->MakeDirectory(name, OPM_SILENT));
  EXPECT_EQ(name, "old") << "a silent call leaves the host's name alone";

  std::vector<SeenItem> docs = List(*tape_);
  ASSERT_EQ(Names(docs), (std::vector<std::string>{"OLD", "OLD", "MANUAL.DOC", "AVD12345.LOG"}));
  EXPECT_EQ(docs[0].Attributes, 0x10u);
  EXPECT_EQ(docs[0].Flags, 0u) << "a pending folder is not on the tape";
  EXPECT_EQ(docs[0].Description, Msg(kasset::MPendingFolderDescr));
  EXPECT_NE(docs[0].LastWrite, 0u);

  // The tape's own DOCS\OLD holds OLD.TXT, so an empty listing proves that the pending folder was
  // entered.
  ASSERT_TRUE(tape_->SetDirectory("DOCS\\OLD", 0));
  EXPECT_TRUE(List(*tape_).empty()) << "the pending folder holds only pending items";
  std::string inner = "INNER";
  ASSERT_TRUE(tape_->MakeDirectory(inner, OPM_SILENT));
  EXPECT_EQ(Names(List(*tape_)), (std::vector<std::string>{"INNER"}));
  // A pending folder inside a pending folder is reached by its full path from the root, just like
  // one on the tape.
  EXPECT_TRUE(tape_->SetDirectory("DOCS\\OLD\\INNER", 0));
}

}  // namespace
}  // namespace levelstest
