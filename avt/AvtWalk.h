// The folder-by-folder walk of an AVT catalogue, as the lister's recursive listing goes: every
// program that shows a catalogue's folders (the lister, the shelf's AVT tapes) shows the same
// entries in the same order, read in the same order.
//
// The walk, from one folder's tree, depth first:
//   - it walks the folder's tree (AvtImage::WalkTree), reading each entry's name and
//     description and, for a folder, the size of everything below it (AvtImage::DirSize);
//   - it sorts the entries in the listing order (text/ListingOrder.h): folders with entries
//     first, then by the upper case of the name as it lists in code page 866, equal names in
//     the reverse of their walk order;
//   - it hands the folder's entries to the visitor, then goes on with each folder with entries
//     in that order, except one whose tree is one of the trees on the path from the start (a
//     link back in a damaged file);
//   - it stops going down once it has read more entries than the file can hold side by side
//     (links shared by many entries in a damaged file).
// The order of reads matters for damaged files: once a read has gone past the end of the file,
// every later read gives zeros, so what a damaged file shows depends on what was read before.
// Files a visitor leaves out are read all the same, so that a damaged file reads the same.
//
// Texts are handed out as stored (code page 1251). Twin folders (two folders of one stored name
// in one folder) are numbered in listing order: the first keeps its name, the next are its
// second, third, ... twin.
//
//   class Printer : public avt::FolderVisitor {
//     bool VisitFolder(std::uint32_t tag, avt::FolderList& folder) override {
//       for (avt::FolderItem& item : folder.Items()) { ... folder.Name(item) ... item.Tag = ...; }
//       return true;  // and go on into its folders
//     }
//   } printer;
//   avt::WalkFolders(image, image.Header().RootOffset, rootTag, printer);
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "avt/AvtImage.h"

namespace avt {

// One entry of a folder as the walk hands it out, 40 bytes: a folder of a million entries costs
// little more than the entries themselves.
struct FolderItem {
  std::uint64_t Size = 0;     // a file's size; a folder's: the sum below it (0 for no entries)
  std::uint64_t Key = 0;      // the first bytes of its name as the listing order compares them
  std::uint32_t Tag = 0;      // the visitor's own: handed back when the walk enters this folder
  std::uint32_t TextAt = 0;   // the item's texts in its FolderList; grows strictly in walk order
  std::uint32_t Time = 0;     // DOS packed date and time, as stored
  std::uint32_t Child = 0;    // not 0: a folder with entries, whose tree this is
  std::uint32_t Twin = 1;     // a folder: 1 for the first of its name in listing order, 2, ...
  std::uint8_t NameLength = 0;
  std::uint8_t DescriptionLength = 0;
  bool IsDir = false;
};

// The entries of one folder, in listing order, and their texts.
class FolderList {
 public:
  std::span<FolderItem> Items() { return items_; }
  std::span<const FolderItem> Items() const { return items_; }
  std::string_view Name(const FolderItem& item) const { return {At(item.TextAt), item.NameLength}; }
  std::string_view Description(const FolderItem& item) const {
    return {At(item.TextAt) + item.NameLength, item.DescriptionLength};
  }
  // How many entries the walk of this folder's tree read, those left out included.
  std::uint64_t Read() const { return read_; }

 private:
  friend class FolderWalker;
  // Texts are kept in blocks that never move, so that a large folder's texts are never copied;
  // an item's texts lie in one block.
  static constexpr std::uint32_t kBlockBits = 20;
  const char* At(std::uint32_t at) const { return blocks_[at >> kBlockBits].data() + (at & ((1u << kBlockBits) - 1)); }
  std::vector<FolderItem> items_;
  std::vector<std::string> blocks_;
  std::size_t blocksUsed_ = 0;
  std::uint64_t read_ = 0;
};

class FolderVisitor {
 public:
  virtual ~FolderVisitor() = default;
  // Whether the walk hands out the file of this stored name (folders are always handed out).
  virtual bool KeepFile(std::string_view storedName) {
    (void)storedName;
    return true;
  }
  // Whether the walk works out the size of the folder of this stored name (the sum below it,
  // a second read of its whole tree); a folder without is handed out with Size 0. A walk that
  // leaves sizes out can be vouched for only when it ends plain (see WalkFolders).
  virtual bool SizeFolder(std::string_view storedName) {
    (void)storedName;
    return true;
  }
  // One folder's entries, in listing order; `tag` is the Tag of the folder's item (the start's
  // tag for the start). The visitor may set the Tag of each folder item. True: the walk goes
  // on into this folder's folders; false: it does not.
  virtual bool VisitFolder(std::uint32_t tag, FolderList& folder) = 0;
};

// Walks the folders from the tree at `offset` (the root's: Header().RootOffset), as above.
// True when the walk ended plain: no read reached past the end of the file, no link led back
// into a path and no limit was reached. Then every read that a folder's size makes was made by
// the walk itself, so leaving sizes out changed nothing else it handed out; otherwise a walk
// that left sizes out is to be done again, with every size, on a freshly opened image.
bool WalkFolders(AvtImage& image, std::uint32_t offset, std::uint32_t startTag, FolderVisitor& visitor);

}  // namespace avt
