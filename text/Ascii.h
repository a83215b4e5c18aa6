// Single ASCII bytes: the case of a letter and the value of a hexadecimal digit. Every other
// byte, those of code page letters included, is left as it is.
#pragma once

namespace text {

// 'a'-'z' as 'A'-'Z'; every other byte unchanged.
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The value 0-15 of '0'-'9', 'A'-'F' or 'a'-'f'; -1 for every other byte.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace text
