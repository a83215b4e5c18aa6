// The shelf as a tree of numbered nodes, as a file system shows it: the top folder holds one
// folder per tape (named as the web view names them), each tape folder the tape's folders and
// files. A node's number (its inode) is computed, not stored: the tape's slot in the upper 32
// bits and the entry's index plus one in the lower (0 for the tape's own folder), so that a
// million entries cost no memory beyond the tapes themselves.
//
// A tape keeps its slot while the catalogue stays as it is; a catalogue read again gets a new
// slot, and the numbers of its old nodes become stale instead of naming other entries.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tapeshelf/serve/Shelf.h"

namespace tapeshelf::mount {

using Inode = std::uint64_t;
constexpr Inode kTopInode = 1;

// The names of the extended attributes.
inline constexpr std::string_view kDescriptionAttribute = "user.tape.description";
inline constexpr std::string_view kCatalogueAttribute = "user.tape.catalogue";
inline constexpr std::string_view kBytesAttribute = "user.tape.bytes";

// Who owns the nodes, and the time the top folder shows.
struct Owner {
  uid_t User = 0;
  gid_t Group = 0;
  std::time_t Started = 0;
};

// One tape as the tree holds it, with what lookups learn about its folders. Twin folders are
// numbered in the tape model (Tape::Twins).
struct MountedTape {
  std::shared_ptr<const serve::ServedTape> Served;
  std::uint32_t Slot = 0;
  // For the folders whose entries were looked up by name: the entries sorted by name, in the
  // folder's own range of places. Made on the first lookup into a large folder.
  std::vector<std::uint32_t> ByName;
  std::vector<bool> Sorted;  // per folder entry, and one for the root at the end
};

class ShelfTree {
 public:
  // The tree of `shelf`; tapes also in `previous` keep their slots (and what was learnt).
  ShelfTree(std::shared_ptr<const serve::Shelf> shelf, const ShelfTree* previous, Owner owner);

  std::uint64_t Generation() const { return shelf_->Generation; }
  const serve::Shelf& Shelf() const { return *shelf_; }

  bool IsFolder(Inode node) const;
  // The node's attributes; false when the node is stale.
  bool Attributes(Inode node, struct stat& attributes) const;
  // The node named `name` in the folder `parent`, or nothing.
  std::optional<Inode> Lookup(Inode parent, std::string_view name);

  // The folder's entries from place `from` on ("." and ".." first, at 0 and 1): `take` gets
  // each one's name, node, attributes and the place after it, and returns false when it can
  // take no more. False when the folder is stale.
  using Take = std::function<bool(const std::string& name, Inode node, const struct stat& attributes, std::size_t next)>;
  bool List(Inode folder, std::size_t from, const Take& take) const;

  // The value of an extended attribute, or nothing when the node has none of that name.
  std::optional<std::string> Attribute(Inode node, std::string_view name) const;
  // The names of the node's extended attributes.
  std::vector<std::string> AttributeNames(Inode node) const;

  // The tapes' folders: name and node, in shelf order.
  std::vector<std::pair<std::string, Inode>> TapeFolders() const;
  // The nodes of every folder (the tapes' own included) of the tapes that `next` does not
  // hold: what a kernel may keep of them is out of date once `next` is in service.
  std::vector<Inode> FoldersLeftOutOf(const ShelfTree& next) const;

  // The name an entry has in its folder: as stored in UTF-8, the second of twin folders
  // "NAME (2)" (Tape::AppendTwinNumber).
  static std::string EntryName(const MountedTape& tape, std::uint32_t entry);

 private:
  struct Place {
    MountedTape* Tape = nullptr;  // nullptr: the top folder
    std::uint32_t Entry = kTapeRoot;
  };
  std::optional<Place> Resolve(Inode node) const;
  Inode NodeOf(const MountedTape& tape, std::uint32_t entry) const;
  void FillAttributes(const Place& place, Inode node, struct stat& attributes) const;
  std::optional<std::uint32_t> FindInFolder(MountedTape& tape, std::uint32_t folder, std::string_view name);

  std::shared_ptr<const serve::Shelf> shelf_;
  Owner owner_;
  std::vector<std::shared_ptr<MountedTape>> tapes_;  // in shelf order
  std::unordered_map<std::uint32_t, std::size_t> bySlot_;
  std::uint32_t nextSlot_ = 1;
};

// The modification time of a DOS date and time read as local time; 0 for none.
std::time_t LocalTime(std::uint32_t dosTime);

}  // namespace tapeshelf::mount
