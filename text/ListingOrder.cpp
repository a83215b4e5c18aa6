/*
 * Orders two names from their ninth byte on by upper-cased bytes, then by length; the first eight
 * are never looked at and must already be equal.
 */
#include "text/ListingOrder.h"

#include "text/CodePages.h"

namespace text {

int CompareNamesPastPrefix(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 8; i < common; ++i) {
    const unsigned char x = UpperCaseByte(static_cast<unsigned char>(a[i]));
    const unsigned char y = UpperCaseByte(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

}  // namespace text
