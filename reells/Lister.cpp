#include "reells/Lister.h"

#include <algorithm>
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

// One listed entry. Names and descriptions live in the list's shared text buffer, so that a
// folder of a million entries costs little more than its entries.
struct DirItem {
  std::uint64_t Size;    // a file's size, or the size of a folder's whole subtree
  std::uint64_t SortKey;  // text::NamePrefix of the name
  std::uint32_t TextAt;  // name, then description, in DirItemList::Texts
  std::uint32_t Time;
  std::uint32_t Child;   // not 0: listed as a folder
  std::uint32_t WalkIndex;
  std::uint8_t NameLength;
  std::uint8_t DescriptionLength;
};

class DirItemList {
 public:
  // The entries of the tree at `offset`, read in walk order: name, description, then the
  // size of a folder's subtree.
  void Collect(avt::AvtImage& image, std::uint32_t offset) {
    image.WalkTree(offset, [&](const avt::AvtEntry& e) {
      const std::string name = text::WinToDos(image.EntryName(e));
      const std::string description = text::WinToDos(image.EntryDescription(e));
      DirItem item{};
      item.Size = e.IsDir() ? image.DirSize(e.Child()) : e.Size();
      item.TextAt = std::uint32_t(texts_.size());
      item.Time = e.Time;
      item.Child = e.Child();
      item.WalkIndex = std::uint32_t(items_.size());
      item.SortKey = text::NamePrefix(name);
      item.NameLength = std::uint8_t(name.size());
      item.DescriptionLength = std::uint8_t(description.size());
      texts_ += name;
      texts_ += description;
      items_.push_back(item);
    });
  }

  // The console programs' listing order; a folder is an item with entries (Child not 0).
  void Sort() {
    text::SortForListing(
        items_, [this](const DirItem& item) { return text::ListingKey{item.Child != 0, Name(item), item.SortKey}; },
        [](const DirItem& item) { return item.WalkIndex; });
  }

  const std::vector<DirItem>& Items() const { return items_; }
  std::string_view Name(const DirItem& item) const { return {texts_.data() + item.TextAt, item.NameLength}; }
  std::string_view Description(const DirItem& item) const {
    return {texts_.data() + item.TextAt + item.NameLength, item.DescriptionLength};
  }

 private:
  std::string texts_;
  std::vector<DirItem> items_;
};

void WriteItemLine(const DirItemList& list, const DirItem& item) {
  const std::string size = text::ThousandSep(text::IntToStr(std::int64_t(item.Size)));
  const auto time = avt::DecodeDosTime(item.Time);
  console::Write(text::FitLeftAligned(std::string(list.Name(item)), 20));
  std::string sizeText;
  if (item.Child != 0) {
    sizeText = "<";
    sizeText += size;
    sizeText += ">";
  } else {
    sizeText = size;
    sizeText += " ";
  }
  console::Write(text::FitRightAligned(sizeText, 15));
  console::Write(" ");
  console::Write(text::DateStr(time.Year, time.Month, time.Day));
  console::Write(" ");
  console::Write(text::TimeStr(time.Hour, time.Minute));
  if (!list.Description(item).empty()) {
    console::Write("  ");
    console::Write(list.Description(item));
  }
  console::WriteLine();
}

struct Subfolder {
  std::string Path;
  std::uint32_t Offset;
};

// Lists one folder; returns its subfolders (in list order) when the listing is recursive.
std::vector<Subfolder> ListOneDir(avt::AvtImage& image, const std::string& path, std::uint32_t offset,
                                  const ListOptions& options, std::uint64_t& itemsListed) {
  console::WriteLine(path.empty() ? "[Root]" : path);
  DirItemList list;
  list.Collect(image, offset);
  list.Sort();
  itemsListed += list.Items().size();

  std::uint64_t total = 0;
  if (!options.DirsOnly) {
    for (const DirItem& item : list.Items()) {
      WriteItemLine(list, item);
      if (!options.Recursive) total += item.Size;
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
    console::WriteLine(text::FitRightAligned(totalText, 15));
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
  std::vector<Level> levels;
  levels.push_back({offset, ListOneDir(image, path, offset, options, itemsListed)});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.Next == level.Subfolders.size() || itemsListed > itemLimit) {
      onPath.erase(level.Offset);
      levels.pop_back();
      continue;
    }
    const Subfolder next = std::move(level.Subfolders[level.Next++]);
    if (!onPath.insert(next.Offset).second) continue;
    levels.push_back({next.Offset, ListOneDir(image, next.Path, next.Offset, options, itemsListed)});
  }
}

}  // namespace reells
