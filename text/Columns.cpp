/*
 * Pads and cuts text to column widths counted in bytes. The Fit functions share one helper that
 * gives the exact width up to 255, while the Pad functions and Center return a text that is
 * already wide enough unchanged.
 */
#include "text/Columns.h"

#include <cstddef>

#include "text/Texts.h"

namespace text {

namespace {

std::string Column(const std::string& s, int width, bool alignRight) {
  // A negative width counts as 0 and gives an empty column.
  const std::size_t n = width > 0 ? std::size_t(width) : 0;
  if (s.size() >= n) return CutText(s.substr(0, n));
  const std::string padding(n - s.size(), ' ');
  return CutText(alignRight ? padding + s : s + padding);
}

}  // namespace

std::string FitLeftAligned(const std::string& s, int width) { return Column(s, width, false); }

std::string FitRightAligned(const std::string& s, int width) { return Column(s, width, true); }

std::string PadRightAligned(const std::string& s, int width) {
  // Clamped before the cast, since a negative width would turn into a huge unsigned one.
  const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
  if (s.size() >= w) return s;
  return std::string(w - s.size(), ' ') + s;
}

std::string PadLeftAligned(const std::string& s, int width) {
  const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
  if (s.size() >= w) return s;
  return s + std::string(w - s.size(), ' ');
}

std::string Center(const std::string& s, int width) {
  const int length = static_cast<int>(s.size());
  if (length >= width) return s;
  // An odd space goes behind: "abc" in 8 gets 2 in front and 3 behind.
  const int left = (width - length) / 2;
  return std::string(static_cast<std::size_t>(left), ' ') + s +
         std::string(static_cast<std::size_t>(width - length - left), ' ');
}

std::string Repeat(std::string_view piece, int count) {
  std::string result;
  if (count <= 0) return result;
  result.reserve(piece.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) result += piece;
  return result;
}

}  // namespace text
