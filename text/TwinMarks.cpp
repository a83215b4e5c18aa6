/*
 * Splits a path component at its last colon into name and number, and writes that mark back; the
 * returned name is a view into the caller's text.
 */
#include "text/TwinMarks.h"

namespace text {

TwinName SplitTwinMark(std::string_view component) {
  const std::size_t colon = component.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == component.size() || component.size() - colon - 1 > 6)
    return {component, 1};
  std::uint32_t n = 0;
  for (const char c : component.substr(colon + 1)) {
    if (c < '0' || c > '9') return {component, 1};
    n = n * 10 + std::uint32_t(c - '0');
  }
  // Endings ":0" and ":1" are no marks, so they stay in the name.
  if (n < 2) return {component, 1};
  return {component.substr(0, colon), n};
}

void AppendTwinMark(std::string& out, std::uint32_t twin) {
  if (twin < 2) return;
  out += ':';
  out += std::to_string(twin);
}

}  // namespace text
