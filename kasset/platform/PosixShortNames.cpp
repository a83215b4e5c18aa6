// Short (8.3) names in the native stand-in. A name that is no valid 8.3 name has a short one
// made of the first two characters of its base name, "~" and five hexadecimal digits of a hash
// of the whole name, then its extension cut to three characters ("Temp Dir" gives TE~xxxxx,
// "report.html" RE~xxxxx.HTM). The short name depends on nothing but the long one, so it stays
// the same while the folder changes, as the system's own do once given; every service of the
// stand-in takes a path in short form as naming the same file. KASSET_SHORT_NAMES=off models a
// volume with short names switched off: no name has a short form then.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kasset/platform/Platform.h"
#include "kasset/platform/PosixInternal.h"
#include "text/Ascii.h"

namespace platform {

namespace posix {

namespace {

bool ShortNamesOn() {
  const char* setting = std::getenv("KASSET_SHORT_NAMES");
  return setting == nullptr || std::strcmp(setting, "off") != 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

using text::AsciiUpper;

// Characters an 8.3 name may hold besides letters and digits; bytes from 128 up are allowed.
bool IsShortNameChar(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("$%'-_@~`!(){}^#&", c) != nullptr && c != '\0';
}

// A base of 1 to 8 characters and an optional extension of 1 to 3, of the allowed characters.
bool IsShortName(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.empty()) return false;
  return std::all_of(base.begin(), base.end(), IsShortNameChar) &&
         std::all_of(extension.begin(), extension.end(), IsShortNameChar);
}

// The short name of an entry that is no valid 8.3 name.
std::string ShortAlias(const std::string& name) {
  std::uint32_t hash = 2166136261u;  // FNV-1a over the upper-cased name
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(AsciiUpper(c));
    hash *= 16777619u;
  }
  auto shortChars = [](const std::string& part, std::size_t limit) {
    std::string kept;
    for (const char c : part) {
      if (kept.size() == limit) break;
      if (c == ' ' || c == '.') continue;
      kept += IsShortNameChar(c) ? AsciiUpper(c) : '_';
    }
    return kept;
  };
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  std::string alias = shortChars(hasExtension ? name.substr(0, dot) : name, 2);
  if (alias.empty()) alias = "_";
  static const char kHex[] = "0123456789ABCDEF";
  alias += '~';
  for (int shift = 16; shift >= 0; shift -= 4) alias += kHex[(hash >> shift) & 0xF];
  const std::string extension = hasExtension ? shortChars(name.substr(dot + 1), 3) : std::string();
  if (!extension.empty()) alias += "." + extension;
  return alias;
}

bool Exists(const std::string& nativePath) {
  struct stat info;
  return ::lstat(nativePath.c_str(), &info) == 0;
}

// The names in the folder (a native path), in byte order.
std::vector<std::string> EntryNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A path cut into its components, each with the separators in front of it.
struct Component {
  std::string Separators;
  std::string Name;
};

std::vector<Component> Components(const std::string& path, std::string& trailing) {
  std::vector<Component> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    Component part;
    while (i < path.size() && IsSeparator(path[i])) part.Separators += path[i++];
    while (i < path.size() && !IsSeparator(path[i])) part.Name += path[i++];
    if (part.Name.empty()) {
      trailing = part.Separators;
      break;
    }
    parts.push_back(part);
  }
  return parts;
}

std::string LastName(const std::string& nativePath) {
  std::string trimmed = nativePath;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

std::string LongForm(const std::string& path) {
  if (path.find('~') == std::string::npos || !ShortNamesOn()) return path;
  std::string trailing;
  std::string result;
  for (const Component& part : Components(path, trailing)) {
    const std::string folder = result.empty() && !part.Separators.empty() ? "/" : result;
    result += part.Separators;
    std::string name = part.Name;
    if (name.find('~') != std::string::npos && !Exists(NativePath(result + name))) {
      const std::string nativeFolder = NativePath(folder);
      for (const std::string& entry : EntryNames(nativeFolder.empty() ? "." : nativeFolder)) {
        if (!IsShortName(entry) && EqualNoCase(ShortAlias(entry), name)) {
          name = entry;
          break;
        }
      }
    }
    result += name;
  }
  return result + trailing;
}

}  // namespace posix

std::string ShortPath(const std::string& path) {
  if (!posix::ShortNamesOn()) return std::string();
  const std::string longPath = posix::LongForm(path);
  if (!posix::Exists(posix::NativePath(longPath))) return std::string();
  std::string trailing;
  std::string given;   // the long path so far
  std::string result;  // its short form
  for (const posix::Component& part : posix::Components(longPath, trailing)) {
    given += part.Separators + part.Name;
    result += part.Separators;
    const std::string stored = posix::LastName(posix::NativePath(given));
    if (part.Name == "." || part.Name == ".." || posix::IsShortName(stored))
      result += part.Name;
    else
      result += posix::ShortAlias(stored);
  }
  return result + trailing;
}

}  // namespace platform
