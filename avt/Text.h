// Text and number routines shared by the console programs. Every output line of the
// lister and the list generator is built from these, so each one is exact to the byte.
//
// Texts are byte strings (code page 866 once converted, 1251 as read from AVT files).
// Every routine keeps at most the first kMaxText bytes of the text it builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace avt {

constexpr std::size_t kMaxText = 255;

// Keeps the first kMaxText bytes.
std::string CutText(std::string s);

// Decimal digits with "-" in front of a negative value.
std::string IntToStr(std::int64_t v);
// Exactly `width` characters: the lowest decimal digits of v with leading zeros; a negative
// value takes "-" as its first character. A width of 0 (or less) gives the empty text.
std::string ZeroPad(std::int64_t v, int width);
// Exactly `digits` upper-case hexadecimal digits (the lowest ones, leading zeros).
std::string HexStr(std::uint32_t v, int digits);
// Decimal text of v, right-aligned with spaces in at least `width` characters.
std::string BigIntToStr(std::int64_t v, int width);
// A number text (digits, optionally one "." decimal point) with "," between groups of three:
// the integer part grouped from the point leftwards, the fraction from the point rightwards.
// A leading "-" stays in front and is not counted in the groups.
std::string ThousandSep(const std::string& number);
// s in a column of exactly `width` bytes: left-aligned, padded with spaces or cut on the right.
std::string FitRight(const std::string& s, int width);
// s in a column of exactly `width` bytes: right-aligned, padded with spaces in front or cut
// on the right (a value too long loses its last characters).
std::string FitLeft(const std::string& s, int width);
// A figure (a size or count text, brackets or label included) right-aligned in a column of
// `width` bytes: padded with spaces in front, and never cut, since a cut figure would be
// wrong. One wider than its column is written whole and moves the rest of its line. Every
// number column of the lister and of the list generator is built with it.
std::string NumberColumn(const std::string& figure, int width);
// Latin and Cyrillic letters of code page 866 to upper case; the letter yo (0xF1) stays.
std::string UpperCase(std::string s);
// The same for one byte, for comparing names without building upper-cased copies.
unsigned char UpperCaseByte(unsigned char c);
// Code page 1251 to code page 866 (Cyrillic letters; yo becomes Latin "e"; the broken bar
// becomes the small square); all other bytes unchanged.
std::string WinToDos(std::string s);
// s with every occurrence of `find` (left to right, never overlapping) replaced by `repl`.
// Text produced by `repl` is not searched again. An empty `find` changes nothing.
std::string ReplaceAll(const std::string& find, const std::string& repl, const std::string& s);
// DD.MM.YYYY
std::string DateStr(int year, int month, int day);
// HH:MM
std::string TimeStr(int hour, int minute);
// True when `name` is a file (not a folder) that can be opened for reading.
bool FileExists(const std::string& name);

}  // namespace avt
