// UTF-8 and the letter case of today's texts: decoding and encoding, and the case of Latin and
// Cyrillic letters (the letters of the tapes' users) by the simple one-to-one mappings of the
// character standard. Every other character, and every byte that is not part of a well-formed
// UTF-8 sequence, stays as it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The character that starts at text[at], advancing `at` past it; nothing (and `at` unchanged)
// when the bytes there are no well-formed UTF-8 sequence: shortest forms only, no surrogates,
// nothing above U+10FFFF.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at);
void AppendUtf8(std::string& out, char32_t c);
// True when all of the bytes are well-formed UTF-8. ASCII text is well-formed.
bool IsUtf8(std::string_view text);

// Which letters change case: all the Latin and Cyrillic letters, or only those that the
// catalogues' code pages 866 and 1251 hold (A-Z and the Cyrillic letters U+0400-U+045F,
// U+0490, U+0491), by which texts read from catalogues are matched.
enum class Letters { LatinAndCyrillic, OfCodePages };

// The small and the capital letter of a character.
char32_t SmallLetter(char32_t c, Letters letters = Letters::LatinAndCyrillic);
char32_t CapitalLetter(char32_t c, Letters letters = Letters::LatinAndCyrillic);

// The folded form of a name: two names that differ only in the case of Latin and Cyrillic
// letters have the same folded form ("Ящик.AVT", "ящик.avt" and "ЯЩИК.AVT" alike).
std::string FoldCase(std::string_view text);
// The letters in capitals ("ящик.avt" -> "ЯЩИК.AVT"; ё -> Ё).
std::string UpperCaseUtf8(std::string_view text, Letters letters = Letters::LatinAndCyrillic);

}  // namespace text
