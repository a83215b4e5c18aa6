#include "text/ListingOrder.h"

#include "text/CodePages.h"

namespace text {

std::uint64_t NamePrefix(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i)
    prefix = prefix << 8 | (i < name.size() ? UpperCaseByte(static_cast<unsigned char>(name[i])) : 0);
  return prefix;
}

int CompareListingKeys(const ListingKey& a, const ListingKey& b) {
  if (a.Folder != b.Folder) return a.Folder ? -1 : 1;
  if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix ? -1 : 1;
  // Equal prefixes: the first 8 bytes agree (a zero byte counting as the end), so the rest and
  // then the lengths decide.
  const std::size_t common = std::min(a.Name.size(), b.Name.size());
  for (std::size_t i = 8; i < common; ++i) {
    const unsigned char x = UpperCaseByte(static_cast<unsigned char>(a.Name[i]));
    const unsigned char y = UpperCaseByte(static_cast<unsigned char>(b.Name[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.Name.size() != b.Name.size()) return a.Name.size() < b.Name.size() ? -1 : 1;
  return 0;
}

}  // namespace text
