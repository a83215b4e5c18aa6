// Letter case of UTF-8 file names, for finding files without regard to case and for showing
// names in capitals. Only Latin and Cyrillic letters change (the letters of the tapes' users),
// by the simple one-to-one mappings of the character standard; every other character, and
// every byte that is not part of a well-formed UTF-8 sequence, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace files {

// True when the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing
// above U+10FFFF. ASCII text is well-formed.
bool IsUtf8(std::string_view text);

// The folded form of a name: two names that differ only in the case of Latin and Cyrillic
// letters have the same folded form ("Ящик.AVT", "ящик.avt" and "ЯЩИК.AVT" alike).
std::string FoldCase(std::string_view text);

// Latin and Cyrillic letters in capitals ("ящик.avt" -> "ЯЩИК.AVT"; ё -> Ё).
std::string UpperCaseUtf8(std::string_view text);

}  // namespace files
