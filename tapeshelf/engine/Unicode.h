// The letter case of the shelf: the text kit's, limited to the letters that the catalogues'
// code pages hold (Latin A-Z and the Cyrillic letters of 866 and 1251), so that a pattern
// matches a name as the catalogue's own letters allow.
#pragma once

#include <string>
#include <string_view>

#include "text/Utf8.h"

namespace tapeshelf {

using text::AppendUtf8;
using text::DecodeUtf8;
using text::IsUtf8;

inline char32_t LowerCase(char32_t c) { return text::SmallLetter(c, text::Letters::OfCodePages); }
inline char32_t UpperCase(char32_t c) { return text::CapitalLetter(c, text::Letters::OfCodePages); }
// The form in which patterns and texts of a search compare: lower case, and Ё as Е, since
// Russian users type Е for both letters.
inline char32_t SearchFold(char32_t c) {
  const char32_t lower = LowerCase(c);
  return lower == U'\u0451' ? U'\u0435' : lower;
}
// The text with its letters upper-cased; bytes that are no UTF-8 stay.
inline std::string UpperCaseUtf8(std::string_view s) { return text::UpperCaseUtf8(s, text::Letters::OfCodePages); }

}  // namespace tapeshelf
