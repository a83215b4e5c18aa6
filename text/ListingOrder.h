// The order in which the console programs list the items of a folder: folders first, then by
// the upper case of the name (code page 866) compared byte by byte as unsigned values, a name
// before the longer names it begins; items with equal keys end up in the reverse of the order
// in which they were found.
//
//   text::SortForListing(items,
//       [](const Item& i) { return text::ListingKey{i.IsFolder, i.Prefix}; },   // Prefix: NamePrefix(Name)
//       [](const Item& i) { return std::string_view(i.Name); },
//       [](const Item& i) { return i.FoundAt; });
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/CodePages.h"

namespace text {

// The byte by which the listing order compares each byte of a name: for names in code page
// 866 its upper case; for names kept in code page 1251 the upper case of its conversion to
// 866, so that they list as they do once converted.
using ListingBytes = std::array<unsigned char, 256>;
inline constexpr ListingBytes kOemListingBytes = [] {
  ListingBytes bytes{};
  for (unsigned b = 0; b < 256; ++b) bytes[b] = UpperCaseByte(static_cast<unsigned char>(b));
  return bytes;
}();
inline constexpr ListingBytes kAnsiListingBytes = [] {
  ListingBytes bytes{};
  for (unsigned b = 0; b < 256; ++b) bytes[b] = UpperCaseByte(WinToDosByte(static_cast<unsigned char>(b)));
  return bytes;
}();

// What decides most comparisons, kept with an item so that its name is read only on a tie.
struct ListingKey {
  bool Folder = false;
  std::uint64_t Prefix = 0;  // NamePrefix of the item's name
};

// The first 8 bytes of the name as compared, the first byte highest, zeros past its end.
inline std::uint64_t NamePrefix(std::string_view name, const ListingBytes& bytes = kOemListingBytes) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i)
    prefix = prefix << 8 | (i < name.size() ? bytes[static_cast<unsigned char>(name[i])] : 0);
  return prefix;
}

// For two names of equal NamePrefix: negative, zero or positive as `a` lists before, with or
// after `b` (their first 8 bytes agree, a zero byte counting as the end, so the rest and then
// the lengths decide).
inline int CompareNamesPastPrefix(std::string_view a, std::string_view b, const ListingBytes& bytes = kOemListingBytes) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 8; i < common; ++i) {
    const unsigned char x = bytes[static_cast<unsigned char>(a[i])];
    const unsigned char y = bytes[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

namespace listing {

// Sorts [first, last) by the prefix bytes from `byte` (7 is the highest) down, in place, one
// byte a round; parts that are small, or whose prefixes are all equal, are sorted by `before`.
template <typename Item, typename PrefixOf, typename Before>
void SplitByPrefix(Item* first, Item* last, int byte, PrefixOf prefixOf, Before before) {
  constexpr std::ptrdiff_t kCompareBelow = 128;
  while (true) {
    if (last - first <= kCompareBelow || byte < 0) {
      std::sort(first, last, before);
      return;
    }
    std::size_t count[256] = {};
    const int shift = 8 * byte;
    for (Item* it = first; it != last; ++it) ++count[prefixOf(*it) >> shift & 0xFF];
    const auto size = static_cast<std::size_t>(last - first);
    std::size_t digit = 0;
    while (count[digit] == 0) ++digit;
    if (count[digit] == size) {  // one value in this byte: on to the next
      --byte;
      continue;
    }
    // Each value's part: where it starts, and how far it is filled.
    Item* end[256];
    Item* next[256];
    Item* at = first;
    for (std::size_t d = 0; d < 256; ++d) {
      next[d] = at;
      at += count[d];
      end[d] = at;
    }
    // Each item not yet in its part is carried round the cycle of places it starts.
    for (std::size_t d = 0; d < 256; ++d) {
      while (next[d] != end[d]) {
        Item carried = std::move(*next[d]);
        std::size_t home = prefixOf(carried) >> shift & 0xFF;
        while (home != d) {
          std::swap(carried, *next[home]++);
          home = prefixOf(carried) >> shift & 0xFF;
        }
        *next[d]++ = std::move(carried);
      }
    }
    Item* start = first;
    for (std::size_t d = 0; d < 256; ++d) {
      if (count[d] > 1) SplitByPrefix(start, start + count[d], byte - 1, prefixOf, before);
      start += count[d];
    }
    return;
  }
}

}  // namespace listing

// Sorts the items into listing order. keyOf(item) gives an item's key, nameOf(item) its name
// (code page 866, or 1251 with kAnsiListingBytes; the key's prefix made with the same bytes),
// positionOf(item) a number that grows in the order the items were found.
template <typename Item, typename KeyOf, typename NameOf, typename PositionOf>
void SortForListing(std::vector<Item>& items, KeyOf keyOf, NameOf nameOf, PositionOf positionOf,
                    const ListingBytes& bytes = kOemListingBytes) {
  // Key, name and position order the items completely, so any way of sorting gives the one
  // order: the folders go in front, then each group is split by the prefix's bytes, highest
  // first, in place, until the parts are small enough for comparing.
  const auto files = std::partition(items.begin(), items.end(), [&](const Item& item) { return keyOf(item).Folder; });
  const auto before = [&](const Item& a, const Item& b) {
    const std::uint64_t x = keyOf(a).Prefix, y = keyOf(b).Prefix;
    if (x != y) return x < y;
    const int order = CompareNamesPastPrefix(nameOf(a), nameOf(b), bytes);
    if (order != 0) return order < 0;
    return positionOf(a) > positionOf(b);
  };
  const auto prefixOf = [&](const Item& item) { return keyOf(item).Prefix; };
  Item* const folders = items.data();
  Item* const rest = folders + (files - items.begin());
  listing::SplitByPrefix(folders, rest, 7, prefixOf, before);
  listing::SplitByPrefix(rest, folders + items.size(), 7, prefixOf, before);
}

}  // namespace text
