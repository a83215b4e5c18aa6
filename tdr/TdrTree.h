// The folders and files of a TDR catalogue as the tape's panel shows them, built once from a
// loaded image: every program that shows a TDR tape (the plugin's tape level, the shelf's TDR
// tapes) shows the same folders, the same files, in the same order, under the same names.
//
// The folder table is depth-first: a folder's child folders are the records behind it one level
// deeper, up to the next record at its own level or above. A record below a missing level
// (depth 3 right behind depth 1) belongs to no folder and cannot be reached. A record's files
// are the file entries that follow those of the records before it, as many as its file count.
// In a folder the panel shows its child folders first, then its files, both in table order;
// the root leaves out the Arvid log files (IsHiddenRootLog).
//
// Twin folders (two child folders of one shown name in one folder): the first in table order
// keeps its name, the next are its second, third, ... twin. Paths name the N-th as NAME:N
// (":" is in no stored name); the plain name is the first.
//
//   const tdr::TdrTree tree(image);
//   for (std::uint32_t k : tree.ChildFolders(tdr::TdrTree::kRoot)) ... tree.Twin(k) ...
//   tree.ForEachFile(k, [&](std::uint32_t fileIndex, const tdr::TdrEntry& file) { ... });
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tdr/TdrImage.h"

namespace tdr {

class TdrTree {
 public:
  static constexpr std::uint32_t kRoot = 0;
  static constexpr std::uint32_t kNoFolder = 0xFFFFFFFFu;

  // Reads the folder table of `image`, which must outlive the tree.
  explicit TdrTree(const TdrImage& image);

  const TdrImage& Image() const { return image_; }
  // The child folders of folder record `record`, in table order (none for a record that
  // cannot be reached).
  std::span<const std::uint32_t> ChildFolders(std::uint32_t record) const;
  // The folder holding record `record`; kNoFolder for the root and for records that cannot be
  // reached.
  std::uint32_t Parent(std::uint32_t record) const { return folders_[record].Parent; }
  bool Reachable(std::uint32_t record) const { return record == kRoot || folders_[record].Parent != kNoFolder; }
  // 1 for a folder that is the first of its shown name in its folder, 2 for the second, ...
  std::uint32_t Twin(std::uint32_t record) const { return folders_[record].Twin; }
  // The index of the record's first file entry and its number of file entries, as stored
  // (the root's hidden log files included).
  std::uint32_t FirstFile(std::uint32_t record) const { return folders_[record].FirstFile; }
  std::uint32_t FileCount(std::uint32_t record) const { return image_.DirFileCount(record); }
  // Whether the panel shows file entry `fileIndex` of record `record`.
  bool Shows(std::uint32_t record, const TdrEntry& file) const { return record != kRoot || !IsHiddenRootLog(file); }
  // Calls visit(fileIndex, entry) for each file the panel shows in the folder, in table order.
  template <typename Visit>
  void ForEachFile(std::uint32_t record, Visit&& visit) const {
    const std::uint32_t first = FirstFile(record), count = FileCount(record);
    for (std::uint32_t i = first; i < first + count; ++i) {
      const TdrEntry file = image_.FileEntry(i);
      if (Shows(record, file)) visit(i, file);
    }
  }

  // The name a folder is shown by in a path: its shown name, with ":N" for its N-th twin.
  std::string PathName(std::uint32_t record) const;

  // The folder the plugin's path names: components (code page 866) separated by "\", a trailing
  // "\" ignored, "" the root. A component names a child folder by the name it is matched by
  // (FolderMatchName) or, failing that, by its shown name (a stored name with an inner space,
  // "MY DIR", shows as "MY"); the first in table order that matches. Nothing when a component
  // names no child folder.
  std::optional<std::uint32_t> FindFolder(const std::string& path) const;
  // The folder a path typed in any case names: components (code page 866) separated by "/" or
  // "\", empty ones skipped; each the shown name of a child folder in any case (Latin and
  // Cyrillic letters), NAME:N its N-th twin. Nothing when a component names no child folder.
  std::optional<std::uint32_t> FindFolderAnyCase(std::string_view path) const;

 private:
  struct Folder {
    std::uint32_t Parent = kNoFolder;
    std::uint32_t FirstFile = 0;
    std::uint32_t Twin = 1;
    std::uint32_t ChildrenAt = 0;  // in children_
    std::uint32_t ChildCount = 0;
  };
  const TdrImage& image_;
  std::vector<Folder> folders_;
  std::vector<std::uint32_t> children_;  // each folder's child folders side by side
};

}  // namespace tdr
