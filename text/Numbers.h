// Number texts of the console programs: decimal, zero-padded and hexadecimal figures, thousands
// groups, the dates and times of listed entries (every text cut to 255 bytes), and the value of
// a number written in a configuration.
#pragma once

#include <cstdint>
#include <string>

namespace text {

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
// DD.MM.YYYY
std::string DateStr(int year, int month, int day);
// HH:MM
std::string TimeStr(int hour, int minute);

// Integer value of s after leading spaces: an optional "+" or "-", then decimal digits,
// or "$" and hexadecimal digits. Anything else (no digits, trailing bytes, a decimal value
// outside 32 bits, more than 8 hexadecimal digits) gives 0.
std::int32_t StrToInt(const std::string& s);

}  // namespace text
