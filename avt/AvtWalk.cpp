#include "avt/AvtWalk.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "text/ListingOrder.h"
#include "text/Texts.h"

namespace avt {

class FolderWalker {
 public:
  FolderWalker(AvtImage& image, FolderVisitor& visitor) : image_(image), visitor_(visitor) {}

  // The block to append the next item's texts to, with room for them; `at` is where they start.
  // Each item's texts begin one byte after the end of the previous item's, so that positions
  // grow strictly in walk order even where texts are empty: they tell equal names apart.
  std::string& Room(std::uint32_t& at) {
    constexpr std::size_t kBlock = std::size_t(1) << FolderList::kBlockBits;
    // The most one item takes: a byte apart and two texts of up to 255 bytes.
    constexpr std::size_t kItemRoom = 1 + 2 * text::kMaxText;
    std::vector<std::string>& blocks = list_.blocks_;
    if (list_.blocksUsed_ == 0 || kBlock - blocks[list_.blocksUsed_ - 1].size() < kItemRoom) {
      // Positions are 32 bits: a folder whose texts would pass 4 GB cannot be walked.
      if (list_.blocksUsed_ == std::size_t(1) << (32 - FolderList::kBlockBits)) throw std::bad_alloc();
      if (list_.blocksUsed_ == blocks.size()) blocks.emplace_back().reserve(kBlock);
      blocks[list_.blocksUsed_++].clear();
    }
    std::string& block = blocks[list_.blocksUsed_ - 1];
    block += '\0';
    at = std::uint32_t((list_.blocksUsed_ - 1) << FolderList::kBlockBits | block.size());
    return block;
  }

  // The entries of the tree at `offset`, in listing order, in `list_`.
  void Collect(std::uint32_t offset) {
    std::vector<FolderItem>& items = list_.items_;
    items.clear();
    list_.blocksUsed_ = 0;
    if (items.capacity() == 0) {
      // Room for as many items as the file can hold side by side, where the address space has
      // it: what is never filled costs no memory, and a large folder is never copied.
      try {
        items.reserve(std::size_t(std::min<std::uint64_t>(image_.EntryRoom(), items.max_size())));
      } catch (const std::bad_alloc&) {
      }
    }
    std::uint64_t read = 0;
    image_.WalkTree(offset, [&](const AvtEntry& e) {
      ++read;
      FolderItem item;
      std::string& block = Room(item.TextAt);
      const std::size_t nameAt = block.size();
      image_.AppendEntryName(e, block);
      item.NameLength = static_cast<std::uint8_t>(block.size() - nameAt);
      item.IsDir = e.IsDir();
      const std::string_view name(block.data() + nameAt, item.NameLength);
      if (!item.IsDir && !visitor_.KeepFile(name)) {
        block.resize(nameAt);
        scratch_.clear();
        image_.AppendEntryDescription(e, scratch_);
        return;
      }
      item.Key = text::NamePrefix(name, text::kAnsiListingBytes);
      image_.AppendEntryDescription(e, block);
      item.DescriptionLength = static_cast<std::uint8_t>(block.size() - nameAt - item.NameLength);
      item.Child = e.Child();
      if (!item.IsDir)
        item.Size = e.Size();
      else if (visitor_.SizeFolder(name))
        item.Size = image_.DirSize(item.Child);
      item.Time = e.Time;
      items.push_back(item);
    });
    list_.read_ = read;
    text::SortForListing(
        items, [](const FolderItem& item) { return text::ListingKey{item.Child != 0, item.Key}; },
        [this](const FolderItem& item) { return list_.Name(item); }, [](const FolderItem& item) { return item.TextAt; },
        text::kAnsiListingBytes);
    NumberTwins();
  }

  void NumberTwins() {
    std::vector<FolderItem>& items = list_.items_;
    if (std::count_if(items.begin(), items.end(), [](const FolderItem& item) { return item.IsDir; }) < 2) return;
    std::unordered_map<std::string_view, std::uint32_t> seen;
    for (FolderItem& item : items)
      if (item.IsDir) item.Twin = ++seen[list_.Name(item)];
  }

  // True when the walk ended plain (see WalkFolders).
  bool Run(std::uint32_t offset, std::uint32_t startTag) {
    struct Subfolder {
      std::uint32_t Tag;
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
    const auto visit = [&](std::uint32_t at, std::uint32_t tag) {
      Collect(at);
      read += list_.read_;
      Level level{at, {}};
      if (visitor_.VisitFolder(tag, list_))
        for (const FolderItem& item : list_.items_)
          if (item.Child != 0) level.Subfolders.push_back({item.Tag, item.Child});
      return level;
    };
    const bool plainBefore = !image_.Failed() && !image_.Irregular();
    bool linkedBack = false;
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
      if (!onPath.insert(next.Offset).second) {
        linkedBack = true;
        continue;
      }
      Level inner = visit(next.Offset, next.Tag);
      levels.push_back(std::move(inner));
    }
    return plainBefore && !linkedBack && read <= limit && !image_.Failed() && !image_.Irregular();
  }

 private:
  AvtImage& image_;
  FolderVisitor& visitor_;
  FolderList list_;  // one folder's entries at a time
  std::string scratch_;
};

bool WalkFolders(AvtImage& image, std::uint32_t offset, std::uint32_t startTag, FolderVisitor& visitor) {
  return FolderWalker(image, visitor).Run(offset, startTag);
}

}  // namespace avt
