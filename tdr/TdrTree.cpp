/*
 * Builds the folder hierarchy from the flat, depth-first folder table and finds folders in it by
 * path. The constructor works in passes: it links each record to its parent and counts children,
 * lays all child lists end to end in one array, then numbers siblings that share a shown name.
 * Both lookups walk down from the root through ChildFolders, one path component at a time, and
 * give nothing as soon as a component has no match.
 */
#include "tdr/TdrTree.h"

#include <unordered_map>

#include "text/CodePages.h"
#include "text/TwinMarks.h"

namespace tdr {

namespace {

bool SameInAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (text::UpperCaseByte(static_cast<unsigned char>(a[i])) != text::UpperCaseByte(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

TdrTree::TdrTree(const TdrImage& image) : image_(image), folders_(image.FolderCount()) {
  const std::uint32_t count = image.FolderCount();
  // The nearest record before each one at a lower level is its folder, when it is one level up
  // and can be reached itself.
  struct Open {
    std::uint32_t Record;
    std::uint16_t Depth;
  };
  std::vector<Open> open;
  std::uint64_t files = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    // A running sum, since file entries lie in the order of the records: file counts 3, 0 and 5
    // give first files 0, 3 and 3.
    folders_[k].FirstFile = static_cast<std::uint32_t>(files);
    files += image.DirFileCount(k);
    const std::uint16_t depth = image.DirDepth(k);
    while (!open.empty() && open.back().Depth >= depth) open.pop_back();
    // With depths 0, 1, 3, 2 the record at 3 skips a level and gets no parent, and whatever lies
    // beneath it is unreachable too. The one at 2 then pops it and becomes a child of the record
    // at 1.
    if (k != 0 && !open.empty() && Reachable(open.back().Record) && open.back().Depth + 1 == depth) {
      folders_[k].Parent = open.back().Record;
      ++folders_[open.back().Record].ChildCount;
    }
    open.push_back({k, depth});
  }
  std::uint32_t at = 0;
  for (Folder& folder : folders_) {
    folder.ChildrenAt = at;
    at += folder.ChildCount;
    // The count has served to reserve the space and now restarts as the fill position; the next
    // loop brings it back to the same value. Counts 2, 0, 1 give starts 0, 2, 2.
    folder.ChildCount = 0;
  }
  children_.resize(at);
  // Going up through the records keeps each child list in table order.
  for (std::uint32_t k = 1; k < count; ++k)
    if (const std::uint32_t parent = folders_[k].Parent; parent != kNoFolder) {
      Folder& folder = folders_[parent];
      children_[folder.ChildrenAt + folder.ChildCount++] = k;
    }
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::span<const std::uint32_t> children = ChildFolders(k);
    if (children.size() < 2) continue;
    std::unordered_map<std::string, std::uint32_t> seen;
    // The first child with a given name gets 1, the next one 2; names in different letter case are
    // counted apart.
    for (const std::uint32_t child : children) folders_[child].Twin = ++seen[EntryName(image.DirRecord(child).Entry)];
  }
}

std::span<const std::uint32_t> TdrTree::ChildFolders(std::uint32_t record) const {
  const Folder& folder = folders_[record];
  return std::span<const std::uint32_t>(children_).subspan(folder.ChildrenAt, folder.ChildCount);
}

std::string TdrTree::PathName(std::uint32_t record) const {
  std::string name = EntryName(image_.DirRecord(record).Entry);
  text::AppendTwinMark(name, folders_[record].Twin);
  return name;
}

std::optional<std::uint32_t> TdrTree::FindFolder(const std::string& path) const {
  std::uint32_t current = kRoot;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t separator = rest.find('\\');
    const std::string_view component = rest.substr(0, separator);
    rest = separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);
    std::optional<std::uint32_t> byShownName;
    std::optional<std::uint32_t> found;
    for (const std::uint32_t child : ChildFolders(current)) {
      const TdrEntry entry = image_.DirRecord(child).Entry;
      // An exact match wins even over an earlier shown name: with "MY DIR" (shown as "MY") before
      // a folder "MY", the path "MY" finds the second.
      if (FolderMatchName(entry) == component) {
        found = child;
        break;
      }
      if (!byShownName && EntryName(entry) == component) byShownName = child;
    }
    if (!found) found = byShownName;
    if (!found) return std::nullopt;
    current = *found;
  }
  return current;
}

std::optional<std::uint32_t> TdrTree::FindFolderAnyCase(std::string_view path) const {
  std::uint32_t current = kRoot;
  while (!path.empty()) {
    const std::size_t separator = path.find_first_of("/\\");
    const std::string_view component = path.substr(0, separator);
    path = separator == std::string_view::npos ? std::string_view() : path.substr(separator + 1);
    // Leading, doubled and trailing separators are skipped here, so "/A//B/" finds the same folder
    // as "A\B". FindFolder looks an empty component up as a name.
    if (component.empty()) continue;
    const auto [name, twin] = text::SplitTwinMark(component);
    std::optional<std::uint32_t> found;
    for (const std::uint32_t child : ChildFolders(current))
      if (folders_[child].Twin == twin && SameInAnyCase(EntryName(image_.DirRecord(child).Entry), name)) {
        found = child;
        break;
      }
    if (!found) return std::nullopt;
    current = *found;
  }
  return current;
}

}  // namespace tdr
