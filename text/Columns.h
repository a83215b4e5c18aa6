// Fixed-width columns of the console programs' lines. Widths count bytes; the result is cut to
// 255 bytes.
#pragma once

#include <string>

namespace text {

// s in a column of exactly `width` bytes: left-aligned, padded with spaces or cut on the right.
std::string FitRight(const std::string& s, int width);
// s in a column of exactly `width` bytes: right-aligned, padded with spaces in front or cut
// on the right (a value too long loses its last characters).
std::string FitLeft(const std::string& s, int width);

}  // namespace text
