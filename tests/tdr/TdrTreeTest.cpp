// The TDR tree: which records are a folder's child folders and files, the twin numbers, and the
// two lookups of a folder by its path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tdr/TdrTree.h"
#include "tests/support/TdrBuilder.h"

namespace {

using fixture::TdrFile;
using fixture::TdrFolder;
using fixture::TdrTape;

// Records in table order:
//   0 (root)   README.TXT AVD00001.LOG
//   1 DOCS     A.DOC
//   2   OLD    C.DOC
//   3 MY DIR
//   4 DOCS     D.DOC        (the twin of record 1)
//   5 docs
TdrTape SampleTape() {
  TdrTape tape;
  tape.Root = TdrFolder("", {TdrFile("README.TXT", 1), TdrFile("AVD00001.LOG", 2)},
                        {TdrFolder("DOCS", {TdrFile("A.DOC", 3)}, {TdrFolder("OLD", {TdrFile("C.DOC", 4)})}),
                         TdrFolder("MY DIR"), TdrFolder("DOCS", {TdrFile("D.DOC", 5)}), TdrFolder("docs")});
  return tape;
}

tdr::TdrImage Load(std::vector<std::uint8_t> bytes) { return tdr::TdrImage::FromBytes(std::move(bytes), "TAPE.TDR"); }

std::vector<std::string> Files(const tdr::TdrTree& tree, std::uint32_t record) {
  std::vector<std::string> names;
  tree.ForEachFile(record, [&](std::uint32_t, const tdr::TdrEntry& file) { names.push_back(tdr::EntryName(file)); });
  return names;
}

TEST(TdrTree, ChildFoldersFilesAndTwins) {
  const tdr::TdrImage image = Load(fixture::BuildTdr(SampleTape()));
  const tdr::TdrTree tree(image);
  const auto children = tree.ChildFolders(tdr::TdrTree::kRoot);
  EXPECT_EQ(std::vector<std::uint32_t>(children.begin(), children.end()), (std::vector<std::uint32_t>{1, 3, 4, 5}));
  EXPECT_EQ(tree.ChildFolders(1).size(), 1u);
  EXPECT_EQ(tree.Parent(2), 1u);
  EXPECT_EQ(tree.Parent(tdr::TdrTree::kRoot), tdr::TdrTree::kNoFolder);
  // The root hides its log files; the first in table order keeps the plain name.
  EXPECT_EQ(Files(tree, tdr::TdrTree::kRoot), (std::vector<std::string>{"README.TXT"}));
  EXPECT_EQ(Files(tree, 4), (std::vector<std::string>{"D.DOC"}));
  EXPECT_EQ(tree.PathName(1), "DOCS");
  EXPECT_EQ(tree.PathName(4), "DOCS:2");
  EXPECT_EQ(tree.PathName(5), "docs");  // another name: no twin
}

TEST(TdrTree, LookupsByPath) {
  const tdr::TdrImage image = Load(fixture::BuildTdr(SampleTape()));
  const tdr::TdrTree tree(image);
  const std::uint32_t none = tdr::TdrTree::kNoFolder;
  const struct {
    std::string Path;
    std::uint32_t Plugin, AnyCase;
  } cases[] = {
      {"", 0, 0},
      {"DOCS", 1, 1},
      {"DOCS\\OLD", 2, 2},
      {"DOCS\\OLD\\", 2, 2},  // a trailing separator
      {"DOCS/OLD", none, 2},  // "/" only in any case
      {"docs\\old", none, 2},
      {"DOCS:2", none, 4},
      {"docs:2", none, 4},
      {"DOCS:3", none, none},
      {"MY DIR", 3, none},  // the plugin matches the stored name
      {"MY", 3, 3},         // and the shown one
      {"docs", 5, 1},       // the exact name first; in any case the first in table order
      {"DOCS\\\\OLD", none, 2},
      {"GAMES", none, none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tree.FindFolder(c.Path).value_or(none), c.Plugin) << c.Path;
    EXPECT_EQ(tree.FindFolderAnyCase(c.Path).value_or(none), c.AnyCase) << c.Path;
  }
}

TEST(TdrTree, RecordsBelowAMissingLevelCannotBeReached) {
  std::vector<std::uint8_t> bytes = fixture::BuildTdr(SampleTape());
  const std::uint32_t table = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | std::uint32_t(bytes[7]) << 24;
  bytes[table + 2 * 40] = 3;  // OLD one level too deep
  const tdr::TdrImage image = Load(std::move(bytes));
  const tdr::TdrTree tree(image);
  EXPECT_FALSE(tree.Reachable(2));
  EXPECT_TRUE(tree.ChildFolders(1).empty());
  EXPECT_FALSE(tree.FindFolder("DOCS\\OLD").has_value());
  EXPECT_EQ(tree.ChildFolders(tdr::TdrTree::kRoot).size(), 4u);
  EXPECT_EQ(tree.FirstFile(4), 4u);  // behind the files of the records before it, OLD's included
}

}  // namespace
