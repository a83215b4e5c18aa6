// The native stand-in for the system's code-page services: OEM is code page 866, ANSI code
// page 1251. A character of one page that the other lacks is replaced by a similar one, as
// the system's conversion does (box-drawing lines by "-", "=", "|" and "+"), else by "?".
#include <array>
#include <cstdint>

#include "kasset/platform/Platform.h"

namespace platform {

namespace {

using HighHalf = std::array<char16_t, 128>;  // the characters of bytes 0x80 ... 0xFF

constexpr char16_t kNone = 0;  // a byte without a character

HighHalf Cp866() {
  HighHalf page{};
  for (int i = 0; i < 32; ++i) page[i] = static_cast<char16_t>(0x0410 + i);          // А ... Я
  for (int i = 0; i < 16; ++i) page[0x20 + i] = static_cast<char16_t>(0x0430 + i);   // а ... п
  for (int i = 0; i < 16; ++i) page[0x60 + i] = static_cast<char16_t>(0x0440 + i);   // р ... я
  const char16_t lines[48] = {
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
      0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
      0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
  for (int i = 0; i < 48; ++i) page[0x30 + i] = lines[i];
  const char16_t tail[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                             0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
  for (int i = 0; i < 16; ++i) page[0x70 + i] = tail[i];
  return page;
}

HighHalf Cp1251() {
  const char16_t head[64] = {
      0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
      0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      kNone,  0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
      0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
      0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
      0x0458, 0x0405, 0x0455, 0x0457};
  HighHalf page{};
  for (int i = 0; i < 64; ++i) page[i] = head[i];
  for (int i = 0; i < 64; ++i) page[0x40 + i] = static_cast<char16_t>(0x0410 + i);  // А ... я
  return page;
}

// The replacement for a character that the target page lacks: a similar character of the
// target page when there is one, else a similar ASCII character, else "?".
char BestFit(char16_t c, const HighHalf& target) {
  struct Similar {
    char16_t From;
    char16_t To;
  };
  static const Similar kSimilar[] = {
      {0x2219, 0x00B7}, {0x00B7, 0x2219}, {0x2022, 0x2219}, {0x0490, 0x0413}, {0x0491, 0x0433},
      {0x0403, 0x0413}, {0x0453, 0x0433}, {0x040C, 0x041A}, {0x045C, 0x043A}, {0x0406, 'I'},
      {0x0456, 'i'},    {0x0408, 'J'},    {0x0458, 'j'},    {0x0405, 'S'},    {0x0455, 's'},
      {0x201A, ','},    {0x201E, '"'},    {0x2026, '.'},    {0x2020, '+'},    {0x2021, '+'},
      {0x2030, '%'},    {0x2039, '<'},    {0x203A, '>'},    {0x2018, '\''},   {0x2019, '\''},
      {0x201C, '"'},    {0x201D, '"'},    {0x2013, '-'},    {0x2014, '-'},    {0x00A6, '|'},
      {0x00A9, 'c'},    {0x00AB, '<'},    {0x00BB, '>'},    {0x00AC, '-'},    {0x00AD, '-'},
      {0x00AE, 'R'},    {0x00B1, '+'},    {0x00B5, 'u'},    {0x2122, 'T'}};
  for (const Similar& similar : kSimilar) {
    if (similar.From != c) continue;
    if (similar.To < 0x80) return static_cast<char>(similar.To);
    for (int i = 0; i < 128; ++i)
      if (target[i] == similar.To) return static_cast<char>(0x80 + i);
  }
  if (c >= 0x2500 && c <= 0x256C) {
    if (c == 0x2500) return '-';
    if (c == 0x2550) return '=';
    if (c == 0x2502 || c == 0x2551) return '|';
    return '+';
  }
  return '?';
}

std::array<char, 256> Conversion(const HighHalf& from, const HighHalf& to) {
  std::array<char, 256> table{};
  for (int i = 0; i < 128; ++i) table[i] = static_cast<char>(i);
  for (int i = 0; i < 128; ++i) {
    const char16_t c = from[i];
    char converted = '?';
    bool found = false;
    for (int j = 0; j < 128 && c != kNone; ++j) {
      if (to[j] == c) {
        converted = static_cast<char>(0x80 + j);
        found = true;
        break;
      }
    }
    if (!found && c != kNone) converted = BestFit(c, to);
    table[0x80 + i] = converted;
  }
  return table;
}

std::string Translate(const std::string& text, const std::array<char, 256>& table) {
  std::string result = text;
  for (char& c : result) c = table[static_cast<unsigned char>(c)];
  return result;
}

const std::array<char, 256>& OemToAnsiTable() {
  static const std::array<char, 256> table = Conversion(Cp866(), Cp1251());
  return table;
}

const std::array<char, 256>& AnsiToOemTable() {
  static const std::array<char, 256> table = Conversion(Cp1251(), Cp866());
  return table;
}

// Upper case by the rules of code page 1251: a-z, а-я, and the letter pairs of the upper half.
std::array<char, 256> AnsiUpperTable() {
  std::array<char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<char>(i);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<char>(c - 'a' + 'A');
  for (int c = 0xE0; c <= 0xFF; ++c) table[c] = static_cast<char>(c - 0x20);
  const std::uint8_t pairs[][2] = {{0xB8, 0xA8}, {0x90, 0x80}, {0x83, 0x81}, {0x9A, 0x8A}, {0x9C, 0x8C},
                                   {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F}, {0xA2, 0xA1}, {0xBC, 0xA3},
                                   {0xB4, 0xA5}, {0xBA, 0xAA}, {0xBF, 0xAF}, {0xB3, 0xB2}, {0xBE, 0xBD}};
  for (const auto& pair : pairs) table[pair[0]] = static_cast<char>(pair[1]);
  return table;
}

}  // namespace

std::string OemToAnsiText(const std::string& text) { return Translate(text, OemToAnsiTable()); }

std::string AnsiToOemText(const std::string& text) { return Translate(text, AnsiToOemTable()); }

std::string AnsiUpper(const std::string& text) {
  static const std::array<char, 256> table = AnsiUpperTable();
  return Translate(text, table);
}

}  // namespace platform
