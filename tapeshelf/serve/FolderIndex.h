// The folders of one tape as the pages walk them: every folder's entries in the order the
// lister shows them, and the way from an address's path to a folder.
//
// Lister order: folders that hold something first, then files and empty folders, each group
// by upper-cased name. AVT tapes come from the engine in that order already; the entries of
// each TDR folder (sub-folders, then files, in table order) are sorted into it here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tapeshelf/engine/Tape.h"

namespace tapeshelf::serve {

class FolderIndex {
 public:
  explicit FolderIndex(const Tape& tape);

  // The entries of a folder (an entry's index, or kTapeRoot), in listing order.
  std::span<const std::uint32_t> Entries(const Tape& tape, std::uint32_t folder) const;
  // Its folders, in listing order.
  std::vector<std::uint32_t> SubFolders(const Tape& tape, std::uint32_t folder) const;
  // The folder at `path`, "" for the root, one trailing "/" allowed: UTF-8 names joined by
  // "/", where a twin folder (Tape::Twins) is named NAME:2, NAME:3 and so on (":" is in no name
  // of either catalogue format). Nothing when a component names no folder.
  std::optional<std::uint32_t> Find(const Tape& tape, std::string_view path) const;
  // The same for a path typed in another case: each component must name exactly one folder
  // without regard to the case of Latin and Cyrillic letters (and have no ":N").
  std::optional<std::uint32_t> FindIgnoringCase(const Tape& tape, std::string_view path) const;
  // For a twin folder: its number among the folders of its name (2, 3...).
  std::optional<std::uint32_t> Repeat(std::uint32_t entry) const;
  // The path Find takes for a folder, "" for the root.
  std::string AddressPath(const Tape& tape, std::uint32_t folder) const;

 private:
  void SortTdrFolders(const Tape& tape);
  std::vector<std::uint32_t> order_;  // for each folder's range of entries, its entries sorted
  // Twin folders: entry -> 2, 3, ...
  std::unordered_map<std::uint32_t, std::uint32_t> repeats_;
};

// The last component of a path inside a tape, and the path without it ("" for the root's).
std::string_view LastComponent(std::string_view path);
std::string_view ParentPath(std::string_view path);

}  // namespace tapeshelf::serve
