#include "tapeshelf/serve/FolderIndex.h"

#include <algorithm>

namespace tapeshelf::serve {

namespace {

// Latin and Cyrillic letters to upper case, on code points, for ordering names as the lister
// does on its code page: Cyrillic small letters a-ya join the capitals; yo keeps its case.
char32_t UpperCodePoint(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  return c;
}

// The code point at `at` of valid UTF-8, advancing `at`.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (at + std::size_t(length) > text.size()) length = 1;
  char32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[at + std::size_t(k)]) & 0x3F);
  at += std::size_t(length);
  return code;
}

// Position of a code point in the lister's code page (866), so that names sort as there:
// ASCII, then the capitals A-YA, the small letters, box drawing, yo. Code points the code page
// lacks sort after all of them, by value.
std::uint32_t ListerRank(char32_t c) {
  if (c < 0x80) return c;
  if (c >= 0x410 && c <= 0x42F) return 0x80 + (c - 0x410);
  if (c >= 0x430 && c <= 0x43F) return 0xA0 + (c - 0x430);
  if (c >= 0x440 && c <= 0x44F) return 0xE0 + (c - 0x440);
  if (c == 0x401) return 0xF0;
  if (c == 0x451) return 0xF1;
  return 0x100 + c;
}

bool ListerLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const std::uint32_t x = ListerRank(UpperCodePoint(NextCodePoint(a, i)));
    const std::uint32_t y = ListerRank(UpperCodePoint(NextCodePoint(b, j)));
    if (x != y) return x < y;
  }
  return i == a.size() && j < b.size();
}

}  // namespace

std::string_view EntryName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ParentPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

FolderIndex::FolderIndex(const std::vector<EntryData>& entries, bool sortEntries) {
  folders_.emplace_back();
  folderOfEntry_.assign(entries.size(), kNoEntry);
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    const EntryData& entry = entries[i];
    std::uint32_t parent = kRoot;
    if (entry.Parent >= 0 && std::size_t(entry.Parent) < i && folderOfEntry_[std::size_t(entry.Parent)] != kNoEntry)
      parent = folderOfEntry_[std::size_t(entry.Parent)];
    folders_[parent].Entries.push_back(i);
    if (entry.Folder) {
      folderOfEntry_[i] = std::uint32_t(folders_.size());
      Folder folder;
      folder.Entry = i;
      folder.Parent = parent;
      folders_.push_back(std::move(folder));
    }
  }
  // A folder counts as one for the order only when it holds something, as in the lister.
  const auto hasContents = [&](std::uint32_t entry) {
    return folderOfEntry_[entry] != kNoEntry && !folders_[folderOfEntry_[entry]].Entries.empty();
  };
  for (Folder& folder : folders_) {
    if (sortEntries) {
      std::stable_sort(folder.Entries.begin(), folder.Entries.end(), [&](std::uint32_t a, std::uint32_t b) {
        const bool fa = hasContents(a), fb = hasContents(b);
        if (fa != fb) return fa;
        return ListerLess(EntryName(entries[a].Path), EntryName(entries[b].Path));
      });
    }
    for (std::uint32_t e : folder.Entries)
      if (folderOfEntry_[e] != kNoEntry) folder.SubFolders.push_back(folderOfEntry_[e]);
  }
}

std::optional<std::uint32_t> FolderIndex::FolderOfEntry(std::uint32_t entry) const {
  if (entry >= folderOfEntry_.size() || folderOfEntry_[entry] == kNoEntry) return std::nullopt;
  return folderOfEntry_[entry];
}

std::optional<std::uint32_t> FolderIndex::Find(const std::vector<EntryData>& entries, std::string_view path) const {
  std::uint32_t current = kRoot;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (component.empty()) {
      if (path.empty()) break;  // the trailing "/"
      return std::nullopt;      // "//" names nothing
    }
    bool found = false;
    for (std::uint32_t sub : folders_[current].SubFolders) {
      if (EntryName(entries[folders_[sub].Entry].Path) == component) {
        current = sub;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return current;
}

}  // namespace tapeshelf::serve
