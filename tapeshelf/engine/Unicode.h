// UTF-8 and the letter cases of the shelf: Latin and Cyrillic letters have an upper and a
// lower form, every other character is its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tapeshelf {

// The code point that starts at text[at], advancing `at` past it; nothing (and `at`
// unchanged) when the bytes there are no well-formed UTF-8 sequence.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at);
void AppendUtf8(std::string& out, char32_t c);
bool IsValidUtf8(std::string_view text);

// Latin A-Z and Cyrillic letters (U+0400..U+042F, U+0490) to lower case, and back.
char32_t LowerCase(char32_t c);
char32_t UpperCase(char32_t c);
// The text with its Latin and Cyrillic letters upper-cased; bytes that are no UTF-8 stay.
std::string UpperCaseUtf8(std::string_view text);

}  // namespace tapeshelf
