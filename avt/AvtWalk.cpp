#include "avt/AvtWalk.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "text/ListingOrder.h"

namespace avt {

class FolderWalker {
 public:
  FolderWalker(AvtImage& image, FolderVisitor& visitor) : image_(image), visitor_(visitor) {}

  // The entries of the tree at `offset`, in listing order, in `list_`.
  void Collect(std::uint32_t offset) {
    std::vector<FolderItem>& items = list_.items_;
    std::string& texts = list_.texts_;
    items.clear();
    texts.clear();
    std::uint64_t read = 0;
    image_.WalkTree(offset, [&](const AvtEntry& e) {
      ++read;
      FolderItem item;
      item.TextAt = texts.size();
      image_.AppendEntryName(e, texts);
      item.NameLength = static_cast<std::uint8_t>(texts.size() - item.TextAt);
      item.IsDir = e.IsDir();
      if (!item.IsDir && !visitor_.KeepFile(std::string_view(texts.data() + item.TextAt, item.NameLength))) {
        texts.resize(item.TextAt);
        scratch_.clear();
        image_.AppendEntryDescription(e, scratch_);
        return;
      }
      image_.AppendEntryDescription(e, texts);
      item.DescriptionLength = static_cast<std::uint8_t>(texts.size() - item.TextAt - item.NameLength);
      item.Child = e.Child();
      item.Size = item.IsDir ? image_.DirSize(item.Child) : e.Size();
      item.Time = e.Time;
      item.Walk = static_cast<std::uint32_t>(items.size());
      items.push_back(item);
    });
    list_.read_ = read;
    const char* names = texts.data();
    text::SortForListing(
        items,
        [names](const FolderItem& item) {
          return text::ListingKey{item.Child != 0, text::NamePrefix(std::string_view(names + item.TextAt, item.NameLength),
                                                                    text::kAnsiListingBytes)};
        },
        [names](const FolderItem& item) { return std::string_view(names + item.TextAt, item.NameLength); },
        [](const FolderItem& item) { return item.Walk; }, text::kAnsiListingBytes);
    NumberTwins();
  }

  void NumberTwins() {
    std::vector<FolderItem>& items = list_.items_;
    if (std::count_if(items.begin(), items.end(), [](const FolderItem& item) { return item.IsDir; }) < 2) return;
    std::unordered_map<std::string_view, std::uint32_t> seen;
    for (FolderItem& item : items)
      if (item.IsDir) item.Twin = ++seen[list_.Name(item)];
  }

  void Run(std::uint32_t offset, std::uint64_t startTag) {
    struct Subfolder {
      std::uint64_t Tag;
      std::uint32_t Offset;
    };
    // Depth-first without recursion: one level per folder on the current path, holding the
    // folders still to walk.
    struct Level {
      std::uint32_t Offset;
      std::vector<Subfolder> Subfolders;
      std::size_t Next = 0;
    };
    // A whole walk, all its folders together, reads no more entries than the file holds side
    // by side; past that it is going round shared links and ends.
    const std::uint64_t limit = image_.EntryRoom();
    std::uint64_t read = 0;
    const auto visit = [&](std::uint32_t at, std::uint64_t tag) {
      Collect(at);
      read += list_.read_;
      Level level{at, {}};
      if (visitor_.VisitFolder(tag, list_))
        for (const FolderItem& item : list_.items_)
          if (item.Child != 0) level.Subfolders.push_back({item.Tag, item.Child});
      return level;
    };
    std::unordered_set<std::uint32_t> onPath{offset};
    std::vector<Level> levels;
    levels.push_back(visit(offset, startTag));
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.Next == level.Subfolders.size() || read > limit) {
        onPath.erase(level.Offset);
        levels.pop_back();
        continue;
      }
      const Subfolder next = level.Subfolders[level.Next++];
      if (!onPath.insert(next.Offset).second) continue;
      Level inner = visit(next.Offset, next.Tag);
      levels.push_back(std::move(inner));
    }
  }

 private:
  AvtImage& image_;
  FolderVisitor& visitor_;
  FolderList list_;  // one folder's entries at a time
  std::string scratch_;
};

void WalkFolders(AvtImage& image, std::uint32_t offset, std::uint64_t startTag, FolderVisitor& visitor) {
  FolderWalker(image, visitor).Run(offset, startTag);
}

}  // namespace avt
