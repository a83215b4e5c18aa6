// Columns of the console programs' lines, widths in bytes. "Fit" makes a text exactly as wide
// as its column, cutting what is too long; "Pad" only widens, so a figure wider than its column
// is shown whole.
#pragma once

#include <string>
#include <string_view>

namespace text {

// s in a column of exactly `width` bytes, left-aligned: padded with spaces behind or cut on the
// right. Cut to 255 bytes.
std::string FitLeftAligned(const std::string& s, int width);
// s in a column of exactly `width` bytes, right-aligned: padded with spaces in front, or cut on
// the right (a value too long loses its last characters). Cut to 255 bytes.
std::string FitRightAligned(const std::string& s, int width);

// s left-aligned in at least `width` bytes: spaces behind, never cut.
std::string PadLeftAligned(const std::string& s, int width);
// s right-aligned in at least `width` bytes: spaces in front, never cut.
std::string PadRightAligned(const std::string& s, int width);

// s padded with spaces to width: floor((width - length) / 2) in front, the rest behind; s
// unchanged when it is not shorter than width.
std::string Center(const std::string& s, int width);
// piece repeated count times (nothing for count <= 0).
std::string Repeat(std::string_view piece, int count);

}  // namespace text
