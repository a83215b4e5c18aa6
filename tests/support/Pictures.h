// Readable pictures of expected bytes: texts written in UTF-8 in the tests and turned into
// the code page 866 bytes of the list file and the console (Oem), or into the code page
// 1251 bytes of names stored in a catalogue (Win). The example catalogues' texts are written
// so too.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pictures {

namespace detail {

inline std::u32string Decode(std::string_view utf8) {
  std::u32string result;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    result += cp;
    i += static_cast<std::size_t>(length);
  }
  return result;
}

inline int Cyrillic866(char32_t cp) {
  if (cp >= U'А' && cp <= U'П') return 0x80 + int(cp - U'А');
  if (cp >= U'Р' && cp <= U'Я') return 0x90 + int(cp - U'Р');
  if (cp >= U'а' && cp <= U'п') return 0xA0 + int(cp - U'а');
  if (cp >= U'р' && cp <= U'я') return 0xE0 + int(cp - U'р');
  if (cp == U'Ё') return 0xF0;
  if (cp == U'ё') return 0xF1;
  return -1;
}

}  // namespace detail

// UTF-8 picture -> code page 866 bytes.
inline std::string Oem(std::string_view utf8) {
  struct Glyph {
    char32_t cp;
    unsigned char byte;
  };
  static constexpr Glyph kGlyphs[] = {
      {U'░', 0xB0}, {U'▓', 0xB2}, {U'│', 0xB3}, {U'╢', 0xB6}, {U'╖', 0xB7}, {U'║', 0xBA},
      {U'╗', 0xBB}, {U'╝', 0xBC}, {U'╜', 0xBD}, {U'┴', 0xC1}, {U'┬', 0xC2}, {U'─', 0xC4},
      {U'┼', 0xC5}, {U'╟', 0xC7}, {U'╚', 0xC8}, {U'╔', 0xC9}, {U'═', 0xCD}, {U'╨', 0xD0},
      {U'╥', 0xD2}, {U'╙', 0xD3}, {U'╓', 0xD6}, {U'►', 0x10}, {U'■', 0xFE}, {U'№', 0xFC},
  };
  std::string bytes;
  for (char32_t cp : detail::Decode(utf8)) {
    if (cp < 0x80) {
      bytes += static_cast<char>(cp);
      continue;
    }
    int byte = detail::Cyrillic866(cp);
    for (const Glyph& g : kGlyphs)
      if (g.cp == cp) byte = g.byte;
    if (byte < 0) throw std::invalid_argument("no code page 866 byte for a character of a picture");
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

// UTF-8 text -> code page 1251 bytes (ASCII, Cyrillic letters and №).
inline std::string Win(std::string_view utf8) {
  std::string bytes;
  for (char32_t cp : detail::Decode(utf8)) {
    int byte = cp < 0x80 ? int(cp) : -1;
    if (cp >= U'А' && cp <= U'я') byte = 0xC0 + int(cp - U'А');
    if (cp == U'Ё') byte = 0xA8;
    if (cp == U'ё') byte = 0xB8;
    if (cp == U'№') byte = 0xB9;
    if (byte < 0) throw std::invalid_argument("no code page 1251 byte for a character of a text");
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

// The picture's character repeated count times, in code page 866.
inline std::string Rep(std::string_view utf8, int count) {
  std::string one = Oem(utf8), result;
  for (int i = 0; i < count; ++i) result += one;
  return result;
}

// Lines in code page 866, each ended by CR LF.
inline std::string Lines(std::initializer_list<std::string> lines) {
  std::string result;
  for (const std::string& line : lines) result += line + "\r\n";
  return result;
}

// Console texts of UTF-8 pictures, each line ended as the encoding ends it: in UTF-8 by LF, in
// code page 866 (the pictures turned into its bytes) by CR LF.
inline std::string Utf8Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}
inline std::string OemLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += Oem(line) + "\r\n";
  return text;
}

}  // namespace pictures
