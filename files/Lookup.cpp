#include "files/Lookup.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <optional>

#include "text/CodePages.h"
#include "text/Utf8.h"
#endif

namespace files {

#ifdef _WIN32

namespace {

// The volume and file index of an existing file or folder.
struct FileIdentity {
  DWORD Volume, IndexHigh, IndexLow;
};

bool Identify(const std::string& name, FileIdentity& identity) {
  // No access asked: only the file's information is read. Folders open with backup semantics.
  HANDLE handle = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (known) identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return known;
}

}  // namespace

std::string ResolveFileCase(const std::string& name) { return name; }

bool SameFile(const std::string& a, const std::string& b) {
  FileIdentity x{}, y{};
  if (a.empty() || b.empty() || !Identify(a, x) || !Identify(b, y)) return false;
  return x.Volume == y.Volume && x.IndexHigh == y.IndexHigh && x.IndexLow == y.IndexLow;
}

#else

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// A name without its letter case, and in which encoding it was read: a UTF-8 name by the
// Latin and Cyrillic letters, any other as code page 866 by its letters, so that names of
// both kinds match only names of their own kind.
struct FoldedName {
  bool Utf8;
  std::string Letters;
  bool operator==(const FoldedName&) const = default;
};

FoldedName Fold(const std::string& name) {
  if (text::IsUtf8(name)) return {true, text::FoldCase(name)};
  std::string letters = name;
  for (char& c : letters) c = static_cast<char>(text::UpperCaseByte(static_cast<unsigned char>(c)));
  return {false, letters};
}

// The entry of the folder that equals the name without regard to case; the first in byte
// order when several do, so that the choice does not depend on the folder's own order.
std::optional<std::string> MatchInFolder(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  const FoldedName wanted = Fold(name);
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (Fold(candidate) == wanted && (!best || candidate < *best)) best = candidate;
  }
  ::closedir(dir);
  return best;
}

}  // namespace

std::string ResolveFileCase(const std::string& name) {
  if (name.empty() || Exists(name)) return name;
  std::string resolved;
  std::size_t at = 0;
  bool searching = true;  // false once a component matched nothing: nothing below it exists
  while (at < name.size()) {
    if (name[at] == '/') {
      resolved += '/';
      ++at;
      continue;
    }
    const std::size_t end = std::min(name.find('/', at), name.size());
    const std::string component = name.substr(at, end - at);
    at = end;
    if (!searching || Exists(resolved + component)) {
      resolved += component;
      continue;
    }
    const std::optional<std::string> match = MatchInFolder(resolved, component);
    searching = match.has_value();
    resolved += match.value_or(component);
  }
  return resolved;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  if (a.empty() || b.empty() || ::stat(a.c_str(), &x) != 0 || ::stat(b.c_str(), &y) != 0) return false;
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

#endif

}  // namespace files
