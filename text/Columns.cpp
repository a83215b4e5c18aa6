#include "text/Columns.h"

#include "text/Texts.h"

namespace text {

namespace {

std::string Column(const std::string& s, int width, bool alignRight) {
  const std::size_t n = width > 0 ? std::size_t(width) : 0;
  if (s.size() >= n) return CutText(s.substr(0, n));
  const std::string padding(n - s.size(), ' ');
  return CutText(alignRight ? padding + s : s + padding);
}

}  // namespace

std::string FitRight(const std::string& s, int width) { return Column(s, width, false); }

std::string FitLeft(const std::string& s, int width) { return Column(s, width, true); }

}  // namespace text
