// The code pages of the catalogues and the console: ANSI 1251, in which AVT catalogues store
// their names and descriptions, OEM 866, in which the console programs write, and UTF-8 for
// today's terminals and files. Also the upper and lower case of code page 866, by which the
// console programs compare and show names.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace text {

// Code page 1251 to code page 866, cut to 255 bytes: the Cyrillic letters move to their 866
// places, yo (0xB8) becomes the Latin "e", the broken bar (0xA6) the small square (0xFE); every
// other byte stays, Yo (0xA8) and the rest of 0x80-0xBF included.
std::string WinToDos(std::string s);
// The same for one byte. Constant, like every table of the kit, so that code of other units
// that runs while the program starts up may use it.
constexpr unsigned char WinToDosByte(unsigned char b) {
  if (b >= 0xC0 && b <= 0xEF) return static_cast<unsigned char>(b - 0x40);
  if (b >= 0xF0) return static_cast<unsigned char>(b - 0x10);
  if (b == 0xB8) return 0x65;
  if (b == 0xA6) return 0xFE;
  return b;
}
// The same in place, not cut: for texts read into a buffer of many.
void WinToDosInPlace(std::span<char> s);

// The character each byte of a code page stands for: bytes below 0x80 are ASCII (control bytes
// stay control characters); 0x98, which 1251 leaves unassigned, stands for U+FFFD.
using CodePage = std::array<char32_t, 256>;
extern const CodePage kOem866;    // DOS Cyrillic (the console, TDR catalogues)
extern const CodePage kAnsi1251;  // Windows Cyrillic (AVT catalogues)

// Bytes of a code page to UTF-8, byte by byte, never cut.
std::string ToUtf8(std::string_view s, const CodePage& page);
std::string OemToUtf8(std::string_view s);
std::string AnsiToUtf8(std::string_view s);
// The byte of the code page that stands for the character; nothing when the page has none.
std::optional<unsigned char> ByteOf(char32_t c, const CodePage& page);
// The same in code page 866.
std::optional<unsigned char> OemByte(char32_t c);

// UTF-8 to the bytes of a code page; nothing when the text is no UTF-8 or holds a character
// the code page has no byte for.
std::optional<std::string> FromUtf8(std::string_view utf8, const CodePage& page);

// Latin and Cyrillic letters of code page 866 to upper case (a-z, 0xA0-0xAF minus 0x20,
// 0xE0-0xEF minus 0x50), cut to 255 bytes; the letter yo (0xF1) stays.
std::string UpperCase(std::string s);
// The same for one byte, for comparing names without building upper-cased copies.
constexpr unsigned char UpperCaseByte(unsigned char c) {
  if ((c >= 0x61 && c <= 0x7A) || (c >= 0xA0 && c <= 0xAF)) return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) return static_cast<unsigned char>(c - 0x50);
  return c;
}
// The mirror for showing names: "A"-"Z", 0x80-0x8F and 0x90-0x9F to small letters; never cut.
std::string LowerCase(std::string s);

}  // namespace text
