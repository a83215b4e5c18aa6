/*
 * Finds the spelling on disk of a path whose ASCII letter case may be wrong; on Windows the name
 * passes through untouched. The path is rebuilt from left to right, and a component that does not
 * exist as written is searched for in the folder resolved so far. The result is a full path or the
 * name exactly as given, never a half-corrected one.
 */
#include "avt/Files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace avt {

#ifndef _WIN32
namespace {

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(path), error);
}

}  // namespace
#endif

std::string ResolveFileCase(const std::string& name) {
#ifdef _WIN32
  return name;
#else
  if (name.empty() || Exists(name)) return name;
  std::string resolved;
  std::size_t at = 0;
  while (at < name.size()) {
    // Slashes are copied one by one, so a leading one keeps the path absolute.
    if (name[at] == '/') {
      resolved += '/';
      ++at;
      continue;
    }
    // For the last component find gives npos, the largest value, so min picks the end of the name.
    const std::size_t end = std::min(name.find('/', at), name.size());
    const std::string component = name.substr(at, end - at);
    at = end;
    if (component == "." || component == ".." || Exists(resolved + component)) {
      resolved += component;
      continue;
    }
    // The first match in byte order, so that the choice does not depend on the folder's order.
    std::string best;
    bool found = false;
    std::error_code error;
    const std::filesystem::path folder = resolved.empty() ? std::filesystem::path(".") : std::filesystem::path(resolved);
    // A folder that cannot be opened sets error, so nothing is found and the name is returned
    // unchanged.
    for (std::filesystem::directory_iterator it(folder, error), last; !error && it != last; it.increment(error)) {
      const std::string candidate = it->path().filename().string();
      if (EqualIgnoringAsciiCase(candidate, component) && (!found || candidate < best)) {
        best = candidate;
        found = true;
      }
    }
    if (!found) return name;
    resolved += best;
  }
  return resolved;
#endif
}

}  // namespace avt
