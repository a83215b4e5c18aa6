// The folder-by-folder walk: the order of folders and of their entries, what a visitor leaves
// out, twin folders, and a visitor that does not go on into a folder's folders.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "avt/AvtWalk.h"
#include "tests/support/AvtBuilder.h"

namespace {

using fixture::Dir;
using fixture::File;

// Each folder as "TAG: NAME(SIZE) ..." in the order the walk hands them out; folder items get
// the tag of their path.
class Recorder : public avt::FolderVisitor {
 public:
  bool FilesToo = true;
  bool GoOn = true;
  std::vector<std::string> Folders;

  bool KeepFile(std::string_view) override { return FilesToo; }
  bool VisitFolder(std::uint32_t tag, avt::FolderList& folder) override {
    std::string line = paths_[tag] + ":";
    for (avt::FolderItem& item : folder.Items()) {
      line += " " + std::string(folder.Name(item)) + "(" + std::to_string(item.Size) + ")";
      if (item.Twin > 1) line += "#" + std::to_string(item.Twin);
      if (item.Child != 0) {
        item.Tag = static_cast<std::uint32_t>(paths_.size());
        paths_.push_back(paths_[tag] + "/" + std::string(folder.Name(item)));
      }
    }
    Folders.push_back(line);
    return GoOn;
  }

 private:
  std::vector<std::string> paths_{""};
};

std::vector<std::string> Walk(Recorder& recorder, std::vector<fixture::AvtNode> root) {
  fixture::AvtTape tape;
  tape.Root = std::move(root);
  std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::FromBytes(fixture::BuildAvt(tape));
  avt::AvtImage& image = std::get<avt::AvtImage>(opened);
  avt::WalkFolders(image, image.Header().RootOffset, 0, recorder);
  return recorder.Folders;
}

std::vector<fixture::AvtNode> Sample() {
  return {File("b.txt", 2), Dir("Zeta", {File("z.dat", 30)}), Dir("empty", {}),
          Dir("alpha", {Dir("Inner", {File("i.dat", 4)}), File("a.dat", 5)}), File("A.TXT", 1)};
}

TEST(AvtWalk, FoldersWithEntriesFirstThenByNameDepthFirst) {
  Recorder recorder;
  EXPECT_EQ(Walk(recorder, Sample()),
            (std::vector<std::string>{": alpha(9) Zeta(30) A.TXT(1) b.txt(2) empty(0)", "/alpha: Inner(4) a.dat(5)",
                                      "/alpha/Inner: i.dat(4)", "/Zeta: z.dat(30)"}));
}

TEST(AvtWalk, FilesLeftOutAndFoldersNotEntered) {
  Recorder dirsOnly;
  dirsOnly.FilesToo = false;
  EXPECT_EQ(Walk(dirsOnly, Sample()),
            (std::vector<std::string>{": alpha(9) Zeta(30) empty(0)", "/alpha: Inner(4)", "/alpha/Inner:", "/Zeta:"}));
  Recorder oneLevel;
  oneLevel.GoOn = false;
  EXPECT_EQ(Walk(oneLevel, Sample()).size(), 1u);
}

TEST(AvtWalk, TwinFoldersNumberedInListingOrder) {
  Recorder recorder;
  const std::vector<std::string> folders =
      Walk(recorder, {Dir("SAME", {File("one", 1)}), Dir("SAME", {File("two", 2)}), File("SAME", 3)});
  ASSERT_FALSE(folders.empty());
  // Equal names list in the reverse of their walk order; the file of that name is no twin.
  EXPECT_EQ(folders[0], ": SAME(2) SAME(1)#2 SAME(3)");
  // Empty names too (the zero entries of a damaged file).
  Recorder empty;
  EXPECT_EQ(Walk(empty, {File("", 1), File("", 2), File("", 3)}), (std::vector<std::string>{": (3) (2) (1)"}));
}

}  // namespace
