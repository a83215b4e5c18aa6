/*
 * Takes paths apart and asks the system about them, with no state kept between calls.
 */
#include "kasset/frame/Paths.h"

#include "kasset/frame/Texts.h"
#include "kasset/platform/Platform.h"

namespace kasset {

std::string FileTitleUpper(const std::string& path) {
  const std::size_t folderEnd = path.find_last_of("\\/:");
  std::string name = folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
  const std::size_t dot = name.rfind('.');
  // The folder is already gone, so a dot in a folder name is not mistaken for an extension. Only
  // the last dot counts: "a.b.tdr" gives "A.B".
  if (dot != std::string::npos) name.erase(dot);
  return OemUpperCase(name);
}

std::string ShortPathName(const std::string& path) {
  std::string shortPath = platform::ShortPath(path);
  return shortPath.empty() ? path : shortPath;
}

void SplitFirstComponent(std::string& path, std::string& first) {
  const std::size_t separator = path.find('\\');
  if (separator == std::string::npos) {
    first = std::move(path);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    path.clear();
  } else {
    first = path.substr(0, separator);
    path.erase(0, separator + 1);
  }
}

void AddTrailingBackslash(std::string& text) {
  if (text.empty() || text.back() != '\\') text += '\\';
}

bool IsDirectory(const std::string& path) {
  const std::uint32_t attributes = platform::FileAttributes(path);
  // A failed query has every bit set, the folder bit included, so it must be ruled out separately.
  return attributes != platform::kInvalidAttributes &&
         (attributes & platform::kAttrDirectory) != 0;
}

bool NotReadOnly(std::uint32_t attributes) {
  return attributes != platform::kInvalidAttributes &&
         (attributes & platform::kAttrReadOnly) == 0;
}

}  // namespace kasset
