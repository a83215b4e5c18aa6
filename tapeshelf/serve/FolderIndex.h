// The folders of one tape as the pages walk them: for every folder its entries in the order
// the lister shows them (folders with contents first, then files and empty folders, each
// group by upper-cased name) and its sub-folders, and the way from an address's path to a
// folder. Built once per loaded tape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tapeshelf/serve/ShelfModel.h"

namespace tapeshelf::serve {

class FolderIndex {
 public:
  static constexpr std::uint32_t kRoot = 0;
  static constexpr std::uint32_t kNoEntry = UINT32_MAX;

  struct Folder {
    std::uint32_t Entry = kNoEntry;      // the folder's own entry; kNoEntry for the root
    std::uint32_t Parent = kRoot;        // the folder holding it (the root holds itself)
    std::vector<std::uint32_t> Entries;  // its entries, in listing order
    std::vector<std::uint32_t> SubFolders;  // folder numbers of its folders, in listing order
  };

  // `sortEntries`: the entries' own order within a folder is not the lister's (TDR catalogues):
  // sort them; otherwise (AVT catalogues, already in the lister's order) keep it.
  FolderIndex(const std::vector<EntryData>& entries, bool sortEntries);

  std::size_t FolderCount() const { return folders_.size(); }
  const Folder& At(std::uint32_t folder) const { return folders_[folder]; }
  // The folder number of a folder entry, nothing for a file.
  std::optional<std::uint32_t> FolderOfEntry(std::uint32_t entry) const;
  // The folder at `path` (components joined by "/", "" for the root; a trailing "/" is
  // allowed); nothing when a component names no folder. Of several folders of one name the
  // first in listing order is taken.
  std::optional<std::uint32_t> Find(const std::vector<EntryData>& entries, std::string_view path) const;

 private:
  std::vector<Folder> folders_;
  std::vector<std::uint32_t> folderOfEntry_;  // kNoEntry for files
};

// The last component of a path inside a tape.
std::string_view EntryName(std::string_view path);
// The path without its last component ("" for an entry of the root).
std::string_view ParentPath(std::string_view path);

}  // namespace tapeshelf::serve
