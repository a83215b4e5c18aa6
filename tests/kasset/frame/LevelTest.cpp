// The level base: its defaults, Shift+F3, and the one allocation scheme of item arrays.
#include <cstring>
#include <fstream>

#include "kasset/frame/LevelU.h"
#include "tests/kasset/frame/FrameFixture.h"

namespace frametest {
namespace {

// A level that overrides only what every level must provide.
class BareLevel : public kasset::TLevel {
 public:
  BareLevel() : TLevel(kasset::Config()) {}
  void GetOpenPluginInfo(OpenPluginInfo& info, const std::string&) override {
    info.StructSize = sizeof info;
  }
  // Null with a count of 0 and a result of true is a successful but empty listing.
  bool GetFindData(PluginPanelItem*& items, int& count, int) override {
    items = nullptr;
    count = 0;
    return true;
  }
};

class LevelTest : public FrameTest {};

TEST_F(LevelTest, ShiftF3ShowsTheCommandLogAndAnExistingReport) {
  // The folder is set before the level is created, and the next test's SetUp puts the default
  // back.
  kasset::Config().TapesDirectory = PluginPath(Temp());
  const std::string log = PluginPath(Temp()) + "\\AVCOMSTR.LOG";
  const std::string report = PluginPath(Temp()) + "\\Arvid.RPT";
  BareLevel level;

  // The log is handed to the viewer even when it does not exist, whereas the report is left out
  // until its file is there.
  EXPECT_TRUE(level.ProcessKey(KEY_F3, PKF_SHIFT));  // neither file exists
  std::vector<harness::HostCall> views = Host().CallsOf("Viewer");
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].FileName, log);
  EXPECT_EQ(views[0].Title, "");
  EXPECT_EQ(std::vector<int>({views[0].X1, views[0].Y1, views[0].X2, views[0].Y2}),
            std::vector<int>({0, 0, -1, -1}));
  EXPECT_EQ(views[0].Flags, 0u);

  // The temporary stream closes at once, so the report exists when the key is pressed again; it is
  // shown after the log.
  std::ofstream(Temp() / "Arvid.RPT") << "report";
  Host().ClearCalls();
  EXPECT_TRUE(level.ProcessKey(KEY_F3, PKF_SHIFT));
  views = Host().CallsOf("Viewer");
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].FileName, log);
  EXPECT_EQ(views[1].FileName, report);
}

TEST_F(LevelTest, OtherKeysAndTheOtherOperationsAreNotTaken) {
  BareLevel level;
  // The state must be Shift and nothing else: adding bit 1 or 2 to it already makes the level
  // refuse the key, so the host can handle it.
  const std::pair<int, unsigned> keys[] = {
      {KEY_F3, 0}, {KEY_F3, PKF_SHIFT | 1}, {KEY_F3, PKF_SHIFT | 2}, {KEY_F2, PKF_SHIFT}, {KEY_F8, 0}};
  for (const auto& [key, state] : keys) EXPECT_FALSE(level.ProcessKey(key, state)) << key << "/" << state;
  EXPECT_TRUE(Host().Calls().empty());

  PluginPanelItem item{};
  std::string text = "X";
  PluginPanelItem* items = nullptr;
  int count = 0;
  EXPECT_FALSE(level.PutFiles(&item, 1, 0, 0));
  EXPECT_FALSE(level.GetFiles(&item, 1, 0, text, 0));
  EXPECT_FALSE(level.GetVirtualFindData(items, count, "C:\\"));
  EXPECT_FALSE(level.MakeDirectory(text, 0));
  // A refused listing leaves the caller's items and count as they were.
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(count, 0);
}

TEST(PanelItemsTest, FreeingNothingOrItemsWithAndWithoutDescriptions) {
  kasset::FreePanelItems(nullptr, 0);
  // A null block is accepted whatever the count says, so callers need not check for it.
  kasset::FreePanelItems(nullptr, 5);
  kasset::FreePanelItems(kasset::AllocPanelItems(3), 0);  // a count of 0 still frees the block
  EXPECT_EQ(kasset::AllocPanelItems(0), nullptr);

  PluginPanelItem* items = kasset::AllocPanelItems(3);
  const PluginPanelItem zero{};
  // New items are zero in every byte, which makes their descriptions null. Freeing relies on that
  // for items that never got one, such as items[1] here.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&items[i], &zero, sizeof zero), 0);
  items[0].Description = kasset::AllocText("first");
  items[2].Description = kasset::AllocText("");
  kasset::FreePanelItems(items, 3);  // sanitizers see any double or missing release
}

TEST(PanelItemsTest, CopyPanelItemCopiesTheDescriptionReference) {
  PluginPanelItem source{};
  std::strcpy(source.FindData.cFileName, "README.TXT");
  source.FindData.nFileSizeLow = 1234;
  source.Flags = 1;
  char description[] = "text";
  source.Description = description;
  PluginPanelItem copy;
  kasset::CopyPanelItem(source, copy);
  // Comparing all bytes includes the description pointer, so both records refer to the same text.
  // Only one of them may own it; freeing the descriptions of both would release it twice.
  EXPECT_EQ(std::memcmp(&copy, &source, sizeof copy), 0);
  const char* copied = copy.Description;  // read out of the packed record before comparing
  EXPECT_EQ(copied, description);
}

TEST(PanelItemsTest, AnArrayCollectsItemsAndHandsThemOver) {
  kasset::PanelItemArray array;
  PluginPanelItem hostItem{};
  std::strcpy(hostItem.FindData.cFileName, "HOST.TXT");
  hostItem.Flags = 1;
  char hostText[] = "host's own";
  hostItem.Description = hostText;
  hostItem.Owner = hostText;

  // The array will free its descriptions itself, so it must not take over pointers that belong to
  // the host. The name and flags are kept, and Description and Owner are cleared.
  PluginPanelItem& copy = array.AddCopy(hostItem);
  EXPECT_STREQ(copy.FindData.cFileName, "HOST.TXT");
  // The braces make a copy of the packed field, because EXPECT_EQ would otherwise bind a reference
  // to it.
  EXPECT_EQ(std::uint32_t{copy.Flags}, 1u);
  EXPECT_TRUE(copy.Description == nullptr);  // never the host's text
  EXPECT_TRUE(copy.Owner == nullptr);
  copy.Description = kasset::AllocText("replaced");
  // The reference from AddCopy is not used after this loop, since growing the array may move its
  // items.
  for (int i = 0; i < 100; ++i) array.Add().Description = kasset::AllocText(std::to_string(i));

  PluginPanelItem* items = nullptr;
  int count = -1;
  array.Release(items, count);
  // One copied item and 100 added ones, so the last index is 100 and holds the text "99". From
  // here on the caller owns the block and has to free it.
  ASSERT_EQ(count, 101);
  EXPECT_EQ(array.Count(), 0);
  EXPECT_STREQ(items[0].Description, "replaced");
  EXPECT_STREQ(items[100].Description, "99");
  kasset::FreePanelItems(items, count);

  kasset::PanelItemArray empty;
  // An empty array must also overwrite what it is given: items still points to the block freed
  // just above.
  empty.Release(items, count);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(count, 0);
}

TEST(PanelItemsTest, AppendingToAnArrayHandedIn) {
  PluginPanelItem* items = nullptr;
  int count = 0;
  // Tape 0 adds nothing, tape 1 one item and tape 2 two, so 0 + 1 + 2 = 3 in all. The first round
  // appends an empty array to a null block.
  for (int tape = 0; tape < 3; ++tape) {  // as the tape list gathers the tapes' requested files
    kasset::PanelItemArray more;
    for (int i = 0; i < tape; ++i)
      more.Add().Description = kasset::AllocText("tape " + std::to_string(tape));
    kasset::AppendPanelItems(items, count, std::move(more));
  }
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(items[0].Description, "tape 1");
  EXPECT_STREQ(items[2].Description, "tape 2");

  // Until Release hands back a new block and count, the adopted array owns the items, and the old
  // pointer must not be freed or used.
  kasset::PanelItemArray adopted(items, count);  // takes the array over and grows it
  adopted.Add().Description = kasset::AllocText("fourth");
  adopted.Release(items, count);
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(items[1].Description, "tape 2");
  EXPECT_STREQ(items[3].Description, "fourth");
  kasset::FreePanelItems(items, count);
}

TEST(PanelItemsTest, ALargeArrayGrowsInLinearTime) {
  kasset::PanelItemArray array;
  // If each step copied the whole array, 200000 items would cost about 20 billion item copies, so
  // a growth scheme that adds one place at a time would show as a very slow test.
  for (int i = 0; i < 200000; ++i) array.Add().FindData.nFileSizeLow = static_cast<std::uint32_t>(i);
  ASSERT_EQ(array.Count(), 200000);
  EXPECT_EQ(std::uint32_t{array[199999].FindData.nFileSizeLow}, 199999u);
}

}  // namespace
}  // namespace frametest
