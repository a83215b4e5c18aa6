// The code pages of the catalogues as tables of the character each byte stands for, as the
// text kit converts them (bytes below 0x80 are ASCII, control bytes included): for matching
// stored texts byte by byte and for converting many short texts.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tapeshelf {

using CodePageTable = std::array<char32_t, 256>;

// Windows Cyrillic 1251 (the texts of AVT catalogues); its one unassigned byte 0x98 stands
// for U+FFFD.
const CodePageTable& Ansi1251();
// DOS Cyrillic 866 (the texts of TDR catalogues).
const CodePageTable& Oem866();

// The bytes as UTF-8.
std::string ToUtf8(std::string_view bytes, const CodePageTable& table);

}  // namespace tapeshelf
