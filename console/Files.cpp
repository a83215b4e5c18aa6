/*
 * Turns a file name typed in the wrong letter case into the one on disk, and tests whether a name
 * opens as a file. The resolver walks the path from the left, and its result so far is a prefix
 * that the next component is looked up in. A folder is listed only where the exact spelling is
 * missing.
 */
#include "console/Files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#endif

namespace console {

#ifndef _WIN32
namespace {

// Folds only a to z, whatever the locale, so bytes from 0x80 up must be equal as they stand.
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

// With the error code passed in, a path that cannot be examined counts as missing instead of
// throwing.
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
    if (name[at] == '/') {
      resolved += '/';
      ++at;
      continue;
    }
    // The last component has no slash after it; min turns npos into the name's length.
    const std::size_t end = std::min(name.find('/', at), name.size());
    const std::string component = name.substr(at, end - at);
    at = end;
    // A folder listing leaves out "." and "..", so a search would not find them.
    if (component == "." || component == ".." || Exists(resolved + component)) {
      resolved += component;
      continue;
    }
    // The first match in byte order, so that the choice does not depend on the folder's order.
    std::string best;
    bool found = false;
    std::error_code error;
    // A relative name starts with an empty prefix, which cannot be listed; "." stands in for it.
    const std::filesystem::path folder = resolved.empty() ? std::filesystem::path(".") : std::filesystem::path(resolved);
    for (std::filesystem::directory_iterator it(folder, error), last; !error && it != last; it.increment(error)) {
      const std::string candidate = it->path().filename().string();
      // For TAPE.TDR, "Tape.tdr" wins over "tape.tdr", as T (0x54) sorts before t (0x74).
      if (EqualIgnoringAsciiCase(candidate, component) && (!found || candidate < best)) {
        best = candidate;
        found = true;
      }
    }
    // An unreadable folder ends here too; the partly resolved path is dropped.
    if (!found) return name;
    resolved += best;
  }
  return resolved;
#endif
}

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  // fopen shares the file for reading and writing with other processes on every system.
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
#ifdef _WIN32
  struct _stati64 status;
  const bool isFile = _fstati64(_fileno(file), &status) == 0 && (status.st_mode & _S_IFMT) != _S_IFDIR;
#else
  struct stat status;
  // On Linux fopen can open a folder for reading, so the opened handle is checked as well.
  const bool isFile = fstat(fileno(file), &status) == 0 && !S_ISDIR(status.st_mode);
#endif
  std::fclose(file);
  return isFile;
}

}  // namespace console
