#include "reells/Lister.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "console/Output.h"
#include "text/CodePages.h"
#include "text/Columns.h"
#include "text/ListingOrder.h"
#include "text/Numbers.h"
#include "text/Texts.h"

namespace reells {

namespace {

// One listed entry, 24 bytes: a folder of a million entries costs little more than the
// entries themselves. Its texts are in the list's text store.
struct DirItem {
  std::uint64_t SortKey;   // text::NamePrefix of the name
  std::uint32_t TextAt;    // in the text store; grows in walk order
  std::uint32_t Time;
  std::uint32_t Child;     // not 0: listed as a folder
  std::uint32_t FileSize;  // an item with Child 0: its size (0 for an empty folder)
};

// The texts of a folder's items, each item's together in one block: the name's length and the
// name (code page 866), the description's length and the description, and for a folder the
// 64-bit size of its subtree. Blocks are never moved, so filling the store copies nothing.
class TextStore {
 public:
  static constexpr std::size_t kBlockBits = 20;
  // The most one item takes: two texts of up to 255 bytes, their lengths and a size.
  static constexpr std::size_t kItemRoom = 2 * (1 + text::kMaxText) + 8;

  void Clear() {
    if (!blocks_.empty()) blocks_.resize(1);
    if (!blocks_.empty()) blocks_[0].clear();
  }

  // The block to append the next item to, with room for it; `at` is where the item starts.
  std::string& Room(std::uint32_t& at) {
    if (blocks_.empty() || (std::size_t(1) << kBlockBits) - blocks_.back().size() < kItemRoom) {
      // Positions are 32 bits: a folder whose texts would pass 4 GB cannot be listed.
      if (blocks_.size() == std::size_t(1) << (32 - kBlockBits)) throw std::bad_alloc();
      blocks_.emplace_back();
      blocks_.back().reserve(std::size_t(1) << kBlockBits);
    }
    at = std::uint32_t((blocks_.size() - 1) << kBlockBits | blocks_.back().size());
    return blocks_.back();
  }

  const char* At(std::uint32_t at) const { return blocks_[at >> kBlockBits].data() + (at & ((1u << kBlockBits) - 1)); }

 private:
  std::vector<std::string> blocks_;
};

class DirItemList {
 public:
  // The entries of the tree at `offset`, read in walk order: name, description, then the size
  // of a folder's subtree. Without `keepFiles` only the folders are kept, but every entry is
  // read as when all are kept, so that a damaged file reads the same either way. Returns the
  // number of entries walked.
  std::uint64_t Collect(avt::AvtImage& image, std::uint32_t offset, bool keepFiles) {
    items_.clear();
    store_.Clear();
    if (items_.capacity() == 0) {
      // Room for as many items as the file can hold side by side, where the address space has
      // it: what is never filled costs no memory, and a large folder is never copied.
      const std::uint64_t room = std::min<std::uint64_t>(image.Size() / avt::kAvtEntrySize + 1, items_.max_size());
      try {
        items_.reserve(std::size_t(room));
      } catch (const std::bad_alloc&) {
      }
    }
    std::uint64_t walked = 0;
    image.WalkTree(offset, [&](const avt::AvtEntry& e) {
      ++walked;
      const std::uint32_t child = e.Child();
      if (child == 0 && !keepFiles) {
        scratch_.clear();
        image.AppendEntryName(e, scratch_);
        image.AppendEntryDescription(e, scratch_);
        return;
      }
      DirItem item;
      std::string& block = store_.Room(item.TextAt);
      const std::size_t nameAt = AppendText(block, [&] { image.AppendEntryName(e, block); });
      AppendText(block, [&] { image.AppendEntryDescription(e, block); });
      if (child != 0) {
        const std::uint64_t size = image.DirSize(child);
        block.append(reinterpret_cast<const char*>(&size), sizeof size);
      }
      item.SortKey = text::NamePrefix(std::string_view(block.data() + nameAt, std::uint8_t(block[nameAt - 1])));
      item.Time = e.Time;
      item.Child = child;
      item.FileSize = child == 0 && !e.IsDir() ? e.Size() : 0;
      items_.push_back(item);
    });
    return walked;
  }

  // The console programs' listing order; a folder is an item with entries (Child not 0).
  void Sort() {
    text::SortForListing(
        items_, [](const DirItem& item) { return text::ListingKey{item.Child != 0, item.SortKey}; },
        [this](const DirItem& item) { return Name(item); }, [](const DirItem& item) { return item.TextAt; });
  }

  const std::vector<DirItem>& Items() const { return items_; }
  // Starts fetching an item's texts into the cache.
  void Prefetch(const DirItem& item) const {
#if defined(__GNUC__)
    __builtin_prefetch(store_.At(item.TextAt));
#else
    (void)item;
#endif
  }
  std::string_view Name(const DirItem& item) const {
    const char* at = store_.At(item.TextAt);
    return {at + 1, std::uint8_t(at[0])};
  }
  std::string_view Description(const DirItem& item) const {
    const char* at = store_.At(item.TextAt);
    at += 1 + std::uint8_t(at[0]);
    return {at + 1, std::uint8_t(at[0])};
  }
  // A file's size, or the size of a folder's whole subtree.
  std::uint64_t Size(const DirItem& item) const {
    if (item.Child == 0) return item.FileSize;
    const std::string_view description = Description(item);
    std::uint64_t size;
    std::memcpy(&size, description.data() + description.size(), sizeof size);
    return size;
  }

 private:
  // Appends a length byte and the text that `read` appends (as stored, then in code page 866),
  // and sets the length; returns where the text starts. The texts are at most 255 bytes.
  template <typename Read>
  static std::size_t AppendText(std::string& block, Read read) {
    block += '\0';
    const std::size_t start = block.size();
    read();
    text::WinToDosInPlace(std::span<char>(block.data() + start, block.size() - start));
    block[start - 1] = static_cast<char>(block.size() - start);
    return start;
  }

  std::vector<DirItem> items_;
  TextStore store_;
  std::string scratch_;
};

// The longest item line without its line end: the name column, a size of up to 32 bytes
// (wider than its column of 15, it is written whole), the date and time, two spaces and a
// description of 255 bytes.
constexpr std::size_t kMaxItemLine = 20 + 32 + 1 + 10 + 1 + 5 + 2 + text::kMaxText;

void WriteTwoDigits(char*& out, int value) {
  *out++ = char('0' + value / 10 % 10);
  *out++ = char('0' + value % 10);
}

// Writes the item line into `line` (room for kMaxItemLine bytes) and returns its length, the
// line end left to the writer. The columns are those the text kit gives, written in one pass as
// this runs for every listed entry: text::FitLeftAligned(name, 20); text::PadRightAligned(size,
// 15) (a wider size is written whole), the size grouped by
// text::ThousandSep, a folder's in angle brackets and a file's followed by a space;
// text::DateStr and text::TimeStr of the time stamp (fields of the DOS packed time never pass
// two digits, its years four); then two spaces and the description when there is one.
std::size_t WriteItemLine(char* line, const DirItemList& list, const DirItem& item) {
  char* out = line;
  const std::string_view name = list.Name(item);
  const std::size_t nameBytes = std::min<std::size_t>(name.size(), 20);
  std::memcpy(out, name.data(), nameBytes);
  std::memset(out + nameBytes, ' ', 20 - nameBytes);
  out += 20;

  char size[32];
  char* const sizeEnd = size + sizeof size;
  char* sizeAt = sizeEnd;
  const bool folder = item.Child != 0;
  *--sizeAt = folder ? '>' : ' ';
  // As a signed 64-bit figure, as text::IntToStr writes it: only sums gone round give a sign.
  const auto signedSize = static_cast<std::int64_t>(list.Size(item));
  std::uint64_t value = signedSize < 0 ? 0 - std::uint64_t(signedSize) : std::uint64_t(signedSize);
  for (int digits = 0; digits == 0 || value != 0; ++digits, value /= 10) {
    if (digits > 0 && digits % 3 == 0) *--sizeAt = ',';
    *--sizeAt = char('0' + value % 10);
  }
  if (signedSize < 0) *--sizeAt = '-';
  if (folder) *--sizeAt = '<';
  const std::size_t sizeBytes = std::size_t(sizeEnd - sizeAt);
  if (sizeBytes >= 15) {
    std::memcpy(out, sizeAt, sizeBytes);
    out += sizeBytes;
  } else {
    std::memset(out, ' ', 15 - sizeBytes);
    std::memcpy(out + 15 - sizeBytes, sizeAt, sizeBytes);
    out += 15;
  }

  const avt::DosDateTime time = avt::DecodeDosTime(item.Time);
  *out++ = ' ';
  WriteTwoDigits(out, time.Day);
  *out++ = '.';
  WriteTwoDigits(out, time.Month);
  *out++ = '.';
  WriteTwoDigits(out, time.Year / 100);
  WriteTwoDigits(out, time.Year);
  *out++ = ' ';
  WriteTwoDigits(out, time.Hour);
  *out++ = ':';
  WriteTwoDigits(out, time.Minute);

  const std::string_view description = list.Description(item);
  if (!description.empty()) {
    *out++ = ' ';
    *out++ = ' ';
    std::memcpy(out, description.data(), description.size());
    out += description.size();
  }
  return std::size_t(out - line);
}

// How many items ahead of the one being written the listing fetches texts.
constexpr std::size_t kTextsAhead = 16;

struct Subfolder {
  std::string Path;
  std::uint32_t Offset;
};

// Lists one folder; returns its subfolders (in list order) when the listing is recursive.
std::vector<Subfolder> ListOneDir(avt::AvtImage& image, DirItemList& list, const std::string& path,
                                  std::uint32_t offset, const ListOptions& options, std::uint64_t& itemsListed) {
  console::WriteLine(path.empty() ? "[Root]" : path);
  itemsListed += list.Collect(image, offset, !options.DirsOnly);
  list.Sort();

  std::uint64_t total = 0;
  if (!options.DirsOnly) {
    char line[kMaxItemLine];
    const std::vector<DirItem>& items = list.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      // In listing order the texts are read far apart: ask for them ahead of time.
      if (i + kTextsAhead < items.size()) list.Prefetch(items[i + kTextsAhead]);
      console::WriteLine(std::string_view(line, WriteItemLine(line, list, items[i])));
      if (!options.Recursive) total += list.Size(items[i]);
    }
    console::WriteLine();
  }
  std::vector<Subfolder> subfolders;
  if (options.Recursive) {
    for (const DirItem& item : list.Items())
      if (item.Child != 0) subfolders.push_back({text::CutText(path + "\\" + std::string(list.Name(item))), item.Child});
  } else {
    console::Write(text::FitLeftAligned("Total :", 20));
    std::string totalText = "<";
    totalText += text::ThousandSep(text::BigIntToStr(std::int64_t(total), 0));
    totalText += ">";
    console::WriteLine(text::PadRightAligned(totalText, 15));
  }
  return subfolders;
}

}  // namespace

void ShowAvtInfo(const avt::AvtImage& image) {
  const avt::AvtHeader& header = image.Header();
  const avt::AvtTapeRecord& tape = image.TapeRecord();
  console::WriteLine("AVT file info");
  console::WriteLine("AVT version  : " + text::IntToStr(header.Version));
  console::WriteLine("AVT checksum : " + text::IntToStr(header.Checksum));
  if (tape.Next != 0) console::WriteLine("Warning! NEXT field is not zero");
  console::WriteLine("Tape format  : " + text::IntToStr(tape.Format));
  console::WriteLine("Tape length  : " + text::IntToStr(tape.Length));
  if (tape.HasName())
    console::WriteLine("Tape name    : " + tape.TapeName());
  else
    console::WriteLine("Tape ID      : " + text::HexStr(tape.TapeId(), 8));
  console::WriteLine("Used sectors : " + text::ThousandSep(text::IntToStr(header.UsedSectors)));
  console::WriteLine();
}

void ListDir(avt::AvtImage& image, const std::string& path, std::uint32_t offset, const ListOptions& options) {
  // Depth-first without recursion: one entry per folder on the current path, holding the
  // subfolders still to list. A subfolder whose tree is one of the trees on the path (a link
  // back in a damaged file) is not listed again.
  struct Level {
    std::uint32_t Offset;
    std::vector<Subfolder> Subfolders;
    std::size_t Next = 0;
  };
  // In a file where no entry is reached twice, a whole listing holds no more items than the file
  // holds entries side by side; past that the listing is going round shared links and ends.
  const std::uint64_t itemLimit = image.Size() / avt::kAvtEntrySize + 1;
  std::uint64_t itemsListed = 0;
  std::unordered_set<std::uint32_t> onPath{offset};
  DirItemList list;  // one folder's items at a time
  std::vector<Level> levels;
  levels.push_back({offset, ListOneDir(image, list, path, offset, options, itemsListed)});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.Next == level.Subfolders.size() || itemsListed > itemLimit) {
      onPath.erase(level.Offset);
      levels.pop_back();
      continue;
    }
    const Subfolder next = std::move(level.Subfolders[level.Next++]);
    if (!onPath.insert(next.Offset).second) continue;
    levels.push_back({next.Offset, ListOneDir(image, list, next.Path, next.Offset, options, itemsListed)});
  }
}

}  // namespace reells
