// Text operations of the list generator: the small byte-string helpers that the
// configuration reader and the list layout are built from. A "space" is the byte 0x20
// only; positions and counts are in bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tapcat {

struct PathParts {
  std::string Directory;  // up to and including the last "\", "/" or ":"
  std::string BaseName;   // between the directory and the extension
  std::string Extension;  // from the last "." after the directory, dot included; may be empty
};

// Splits a file name. "\", "/" and ":" all end the directory part, so that names written
// for either system split the same way.
PathParts SplitPath(const std::string& name);

std::string Trim(const std::string& s);       // leading and trailing spaces removed
std::string TrimRight(const std::string& s);  // trailing spaces removed

// The n-th (from 1) run of non-space bytes; empty when there are fewer.
std::string WordAt(int n, const std::string& s);

// The n-th (from 1) run of letters and digits: "0"-"9", "A"-"Z", "a"-"z" and the code
// page 866 letters 0x80-0xAF and 0xE0-0xEF; every other byte separates. Empty when there
// are fewer.
std::string AlnumWordAt(int n, const std::string& s);

// Returns the part of s before the first byte c and leaves the part after it in s; when c
// does not occur, returns all of s and leaves s empty.
std::string CutToken(std::string& s, char c);

std::string RemoveChar(std::string s, char c);
std::string ReplaceChar(std::string s, char from, char to);

// s padded with spaces to width: floor((width - length) / 2) on the left, the rest on the
// right; s unchanged when it is not shorter than width.
std::string Center(const std::string& s, int width);

// Integer value of s after leading spaces: an optional "+" or "-", then decimal digits,
// or "$" and hexadecimal digits. Anything else (no digits, trailing bytes, a decimal value
// outside 32 bits, more than 8 hexadecimal digits) gives 0.
std::int32_t StrToInt(const std::string& s);

// Code page 866 lower case: "A"-"Z", 0x80-0x8F and 0x90-0x9F become small letters; the
// mirror of text::UpperCase.
std::string LowerCase(std::string s);

// piece repeated count times (nothing for count <= 0).
std::string Repeat(std::string_view piece, int count);

// s padded on the left with spaces to width; never cut, so a number wider than its
// column is shown whole.
std::string PadLeft(const std::string& s, int width);

// s padded on the right with spaces to width; never cut.
std::string PadRight(const std::string& s, int width);

}  // namespace tapcat
