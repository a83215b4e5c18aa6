// The order in which the console programs list the items of a folder: folders first, then by
// the upper case of the name (code page 866) compared byte by byte as unsigned values, a name
// before the longer names it begins; items with equal keys end up in the reverse of the order
// in which they were found.
//
//   text::SortForListing(items,
//       [](const Item& i) { return text::ListingKey{i.IsFolder, i.Name, i.Prefix}; },
//       [](const Item& i) { return i.FoundAt; });
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace text {

struct ListingKey {
  bool Folder = false;
  std::string_view Name;     // code page 866, as shown
  std::uint64_t Prefix = 0;  // NamePrefix(Name), kept with an item so that most comparisons read nothing else
};

// The first 8 bytes of the upper-cased name, the first byte highest, zeros past its end.
std::uint64_t NamePrefix(std::string_view name);

// Negative, zero or positive as `a` lists before, with or after `b`.
int CompareListingKeys(const ListingKey& a, const ListingKey& b);

// Sorts the items into listing order. keyOf(item) gives an item's key, positionOf(item) a number
// that grows in the order the items were found.
template <typename Item, typename KeyOf, typename PositionOf>
void SortForListing(std::vector<Item>& items, KeyOf keyOf, PositionOf positionOf) {
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    const int order = CompareListingKeys(keyOf(a), keyOf(b));
    if (order != 0) return order < 0;
    return positionOf(a) > positionOf(b);
  });
}

}  // namespace text
