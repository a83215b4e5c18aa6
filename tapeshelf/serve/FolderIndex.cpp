#include "tapeshelf/serve/FolderIndex.h"

#include <algorithm>
#include <numeric>

#include "avt/Text.h"

namespace tapeshelf::serve {

namespace {

// Names of code page 866 (TDR texts) compared as the lister compares them: upper-cased byte
// by byte, a name before the longer names it begins.
bool ListerLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = avt::UpperCaseByte(static_cast<unsigned char>(a[i]));
    const unsigned char y = avt::UpperCaseByte(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

std::string_view LastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ParentPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

FolderIndex::FolderIndex(const Tape& tape) : order_(tape.Entries.size()) {
  std::iota(order_.begin(), order_.end(), 0u);
  if (tape.Format == CatalogueFormat::Avt) return;
  const auto holdsSomething = [&](std::uint32_t e) {
    const Entry& entry = tape.Entries[e];
    return entry.Kind == EntryKind::Folder && entry.ChildrenEnd > entry.ChildrenBegin;
  };
  // The lister inserts each entry in front of those of an equal name already listed, so
  // equal names end up in the reverse of the catalogue's order.
  const auto sortRange = [&](std::uint32_t begin, std::uint32_t end) {
    std::sort(order_.begin() + begin, order_.begin() + end, [&](std::uint32_t a, std::uint32_t b) {
      const bool fa = holdsSomething(a), fb = holdsSomething(b);
      if (fa != fb) return fa;
      const std::string_view na = tape.EntryName(tape.Entries[a]), nb = tape.EntryName(tape.Entries[b]);
      if (ListerLess(na, nb)) return true;
      if (ListerLess(nb, na)) return false;
      return a > b;
    });
  };
  sortRange(0, tape.RootEnd);
  for (const Entry& e : tape.Entries)
    if (e.Kind == EntryKind::Folder && e.ChildrenEnd > e.ChildrenBegin && e.ChildrenEnd <= order_.size())
      sortRange(e.ChildrenBegin, e.ChildrenEnd);
}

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
    std::optional<std::uint32_t> next;
    for (std::uint32_t e : Entries(tape, current)) {
      const Entry& entry = tape.Entries[e];
      if (entry.Kind == EntryKind::Folder && tape.Utf8(tape.EntryName(entry)) == component) {
        next = e;
        break;
      }
    }
    if (!next) return std::nullopt;
    current = *next;
  }
  return current;
}

}  // namespace tapeshelf::serve
