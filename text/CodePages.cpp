/*
 * Converts text between code pages 866 and 1251 and UTF-8, and changes the case of 866 letters.
 * Each page is a table from byte to character: conversion to UTF-8 indexes it, conversion from
 * UTF-8 decodes a character and searches the table for its byte. The direct way from 1251 to 866
 * uses a separate byte table and never passes through Unicode. WinToDos and UpperCase end in
 * CutText, while the other conversions keep the whole length.
 */
#include "text/CodePages.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/Texts.h"
#include "text/Utf8.h"

namespace text {

namespace {

// Filled at compile time from WinToDosByte, so the table and the single-byte function cannot
// disagree.
constexpr std::array<unsigned char, 256> kWinToDos = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned b = 0; b < 256; ++b) table[b] = WinToDosByte(static_cast<unsigned char>(b));
  return table;
}();

// The characters of the bytes 0x80 to 0xFF.
constexpr std::uint16_t kOemHigh[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 8_
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 9_
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A_
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B_
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C_
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D_
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E_
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F_
};
// Byte 0x98 holds U+FFFD here; ByteOf refuses that same value, so the two must change together.
constexpr std::uint16_t kAnsiHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 8_
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 9_
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A_
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B_
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C_
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D_
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E_
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F_
};

// Entry 0 of the given half belongs to byte 0x80, hence the subtraction.
constexpr CodePage WithAsciiBelow(const std::uint16_t (&high)[128]) {
  CodePage page{};
  for (unsigned b = 0; b < 0x80; ++b) page[b] = b;
  for (unsigned b = 0x80; b < 0x100; ++b) page[b] = high[b - 0x80];
  return page;
}

}  // namespace

// The extern declarations in the header give both pages external linkage in spite of constexpr,
// and being constant they are ready before any start-up code runs.
constexpr CodePage kOem866 = WithAsciiBelow(kOemHigh);
constexpr CodePage kAnsi1251 = WithAsciiBelow(kAnsiHigh);

// Writes one to three bytes a character, which is enough because the page tables hold 16-bit
// values. U+0416 takes two: 0xC0 | 0x10 gives 0xD0, and 0x80 | 0x16 gives 0x96.
std::string ToUtf8(std::string_view s, const CodePage& page) {
  std::string out;
  // Two bytes suit Cyrillic letters; box drawing takes three, and the string then grows by itself.
  out.reserve(s.size() * 2);
  for (const char c : s) {
    // Plain char may be signed, so without the cast a byte from 0x80 up could become a negative
    // index.
    const char32_t point = page[static_cast<unsigned char>(c)];
    if (point < 0x80) {
      out += static_cast<char>(point);
      continue;
    }
    if (point < 0x800) {
      out += static_cast<char>(0xC0 | point >> 6);
    } else {
      out += static_cast<char>(0xE0 | point >> 12);
      out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    }
    // The lowest six bits end both the two-byte and the three-byte form.
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  return out;
}

std::string WinToDos(std::string s) {
  for (char& c : s) c = static_cast<char>(kWinToDos[static_cast<unsigned char>(c)]);
  return CutText(std::move(s));
}

void WinToDosInPlace(std::span<char> s) {
  for (char& c : s) c = static_cast<char>(kWinToDos[static_cast<unsigned char>(c)]);
}

std::optional<std::string> FromUtf8(std::string_view utf8, const CodePage& page) {
  std::string out;
  // A character takes at least one byte in UTF-8, so the result is never longer than the input.
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    // The loop has no step of its own: DecodeUtf8 moves `at` past the character it reads.
    const std::optional<char32_t> c = DecodeUtf8(utf8, at);
    if (!c) return std::nullopt;
    const std::optional<unsigned char> byte = ByteOf(*c, page);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

std::string OemToUtf8(std::string_view s) { return ToUtf8(s, kOem866); }

std::optional<unsigned char> ByteOf(char32_t c, const CodePage& page) {
  // Both pages keep ASCII in their lower half.
  if (c < 0x80) return static_cast<unsigned char>(c);
  // U+FFFD stands for 1251's unassigned byte, which holds no character of its own.
  if (c == 0xFFFD) return std::nullopt;
  // Searches the upper half in order, up to 128 entries a character. The distance from the start
  // of the page is the byte itself: U+0401 is found at 0xF0 in 866 and at 0xA8 in 1251.
  const auto byte = std::find(page.begin() + 0x80, page.end(), c);
  if (byte == page.end()) return std::nullopt;
  return static_cast<unsigned char>(byte - page.begin());
}

std::optional<unsigned char> OemByte(char32_t c) { return ByteOf(c, kOem866); }

std::string AnsiToUtf8(std::string_view s) { return ToUtf8(s, kAnsi1251); }

std::string UpperCase(std::string s) {
  for (char& c : s) c = static_cast<char>(UpperCaseByte(static_cast<unsigned char>(c)));
  return CutText(std::move(s));
}

// Small Cyrillic letters lie in two runs with box drawing between them, so the capitals need two
// offsets: 0x8F becomes 0xAF, but 0x90 becomes 0xE0. Yo at 0xF0 stays, as its small form does in
// UpperCase.
std::string LowerCase(std::string s) {
  for (char& b : s) {
    const auto c = static_cast<unsigned char>(b);
    if (c >= 'A' && c <= 'Z')
      b = static_cast<char>(c + 0x20);
    else if (c >= 0x80 && c <= 0x8F)
      b = static_cast<char>(c + 0x20);
    else if (c >= 0x90 && c <= 0x9F)
      b = static_cast<char>(c + 0x50);
  }
  return s;
}

}  // namespace text
