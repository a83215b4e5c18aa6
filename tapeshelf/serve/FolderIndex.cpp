/*
 * Keeps one array of entry numbers, permuted only inside each folder's own range, so the range a
 * tape gives for a folder's children also cuts the sorted entries out of the array. The
 * constructor fills and sorts it once; the const lookups then read it together with the table of
 * twin numbers. Path searches go down from the root one component at a time, and AddressPath
 * climbs the parents to write a path. No tape is kept, so calls must pass the tape the index was
 * built from.
 */
#include "tapeshelf/serve/FolderIndex.h"

#include <algorithm>
#include <numeric>

#include "tapeshelf/engine/Unicode.h"
#include "text/ListingOrder.h"
#include "text/TwinMarks.h"

namespace tapeshelf::serve {

std::string_view LastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ParentPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

FolderIndex::FolderIndex(const Tape& tape) : order_(tape.Entries.size()) {
  // Place i starts with entry i, so a range that is never sorted still lists its entries, in the
  // tape's own order.
  std::iota(order_.begin(), order_.end(), 0u);
  if (tape.Format != CatalogueFormat::Avt) SortTdrFolders(tape);
  // Folders of one name side by side, as the tape's reader numbers them.
  for (const auto& [entry, twin] : tape.Twins) repeats_.emplace(entry, twin);
}

void FolderIndex::SortTdrFolders(const Tape& tape) {
  // As the lister: a folder counts as one only when it holds something; names are code page
  // 866 as stored in TDR catalogues; equal names in the reverse of the catalogue's order.
  const auto key = [&](std::uint32_t e) {
    const Entry& entry = tape.Entries[e];
    return text::ListingKey{entry.Kind == EntryKind::Folder && entry.ChildrenEnd > entry.ChildrenBegin,
                            text::NamePrefix(tape.EntryName(entry))};
  };
  const auto name = [&](std::uint32_t e) { return tape.EntryName(tape.Entries[e]); };
  const auto sortRange = [&](std::uint32_t begin, std::uint32_t end) {
    // Sorts a copy and writes it back over the same places, so no entry leaves its folder's range.
    std::vector<std::uint32_t> items(order_.begin() + begin, order_.begin() + end);
    text::SortForListing(items, key, name, [](std::uint32_t e) { return e; });
    std::copy(items.begin(), items.end(), order_.begin() + begin);
  };
  sortRange(0, tape.RootEnd);
  // Ranges that are empty or run past the array are left as they are; Entries returns an empty
  // span for such ranges too.
  for (const Entry& e : tape.Entries)
    if (e.Kind == EntryKind::Folder && e.ChildrenEnd > e.ChildrenBegin && e.ChildrenEnd <= order_.size())
      sortRange(e.ChildrenBegin, e.ChildrenEnd);
}

// The span points into order_, so it is valid only while this index lives.
std::span<const std::uint32_t> FolderIndex::Entries(const Tape& tape, std::uint32_t folder) const {
  const auto [begin, end] = tape.Children(folder);
  if (begin >= end || end > order_.size()) return {};
  return std::span<const std::uint32_t>(order_).subspan(begin, end - begin);
}

std::vector<std::uint32_t> FolderIndex::SubFolders(const Tape& tape, std::uint32_t folder) const {
  std::vector<std::uint32_t> folders;
  for (std::uint32_t e : Entries(tape, folder))
    if (tape.Entries[e].Kind == EntryKind::Folder) folders.push_back(e);
  return folders;
}

// "GAMES/DOOM:2" first finds GAMES in the root, then splits the mark off and looks inside GAMES
// for a folder with both the name DOOM and the twin number 2. An empty component in the middle, as
// in "A//B", gives nothing.
std::optional<std::uint32_t> FolderIndex::Find(const Tape& tape, std::string_view path) const {
  std::uint32_t current = kTapeRoot;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (component.empty()) {
      if (path.empty()) break;  // the one trailing "/"
      return std::nullopt;      // "//" names nothing
    }
    // NAME:N, the N-th twin of that name.
    const auto [name, wanted] = text::SplitTwinMark(component);
    std::optional<std::uint32_t> next;
    for (std::uint32_t e : Entries(tape, current)) {
      const Entry& entry = tape.Entries[e];
      // The kind and the twin number are compared first, so that names are converted to UTF-8 only
      // for entries that can still match.
      if (entry.Kind == EntryKind::Folder && tape.Twin(e) == wanted && tape.Utf8(tape.EntryName(entry)) == name) {
        next = e;
        break;
      }
    }
    if (!next) return std::nullopt;
    current = *next;
  }
  return current;
}

std::optional<std::uint32_t> FolderIndex::FindIgnoringCase(const Tape& tape, std::string_view path) const {
  std::uint32_t current = kTapeRoot;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string wanted = UpperCaseUtf8(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (wanted.empty()) {
      if (path.empty()) break;
      return std::nullopt;
    }
    std::optional<std::uint32_t> next;
    // Goes on after a match, unlike Find, since a second one makes the component ambiguous: with
    // both GAMES and Games in a folder, "games" gives nothing. Twin folders share a name, so they
    // are not found this way either.
    for (std::uint32_t e : Entries(tape, current)) {
      const Entry& entry = tape.Entries[e];
      if (entry.Kind != EntryKind::Folder || UpperCaseUtf8(tape.Utf8(tape.EntryName(entry))) != wanted) continue;
      if (next) return std::nullopt;  // more than one: the case tells them apart
      next = e;
    }
    if (!next) return std::nullopt;
    current = *next;
  }
  return current;
}

std::optional<std::uint32_t> FolderIndex::Repeat(std::uint32_t entry) const {
  const auto it = repeats_.find(entry);
  return it == repeats_.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
}

std::string FolderIndex::AddressPath(const Tape& tape, std::uint32_t folder) const {
  std::vector<std::uint32_t> chain;
  // Collects the folders from the innermost outwards, which is why the path is then built
  // backwards. The walk ends only at kTapeRoot, so each chain of parents has to lead there.
  for (std::uint32_t at = folder; at != kTapeRoot; at = tape.Entries[at].Parent) chain.push_back(at);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += tape.Utf8(tape.EntryName(tape.Entries[*it]));
    // The number goes on each twin along the way, not just the last folder; without it Find could
    // not tell which twin to go down into.
    if (const auto repeat = repeats_.find(*it); repeat != repeats_.end()) path += ":" + std::to_string(repeat->second);
  }
  return path;
}

}  // namespace tapeshelf::serve
