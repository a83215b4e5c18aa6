// The native stand-in for the Windows file services: files and folders with Windows-like
// names, attributes and listing order, and the names of the machine, its temporary folder and
// the current folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/Lookup.h"
#include "kasset/platform/Platform.h"
#include "kasset/platform/PosixInternal.h"
#include "text/Ascii.h"

namespace platform {

namespace posix {

namespace {

using text::AsciiUpper;

// The entries of a folder, "." and ".." included, sorted by name without regard to case
// (the order in which the Windows file system returns them), then by bytes.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  // An empty folder name means the current folder. One that cannot be opened yields an empty list,
  // not an error.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
      const char ua = AsciiUpper(a[i]), ub = AsciiUpper(b[i]);
      // Compared as unsigned so that bytes from 0x80 up sort after ASCII, whether or not char is
      // signed.
      if (ua != ub) return static_cast<unsigned char>(ua) < static_cast<unsigned char>(ub);
    }
    // When one name is the start of the other, the shorter goes first: "ab" before "ABC".
    if (a.size() != b.size()) return a.size() < b.size();
    // Names that differ only in case need this tie-break for a fixed order: "A" comes before "a".
    return a < b;
  });
  return names;
}

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

bool MaskMatches(const std::string& mask, const std::string& name) {
  // Taken literally, "*.*" would demand a dot and miss a name such as "Makefile".
  if (mask == "*.*" || mask == "*") return true;
  // Iterative wildcard match with one backtracking point: linear in practice, no recursion.
  std::size_t m = 0, n = 0, starMask = std::string::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      // The star first stands for nothing; its place in the mask and in the name is kept for a
      // retry.
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || AsciiUpper(mask[m]) == AsciiUpper(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string::npos) {
      // Lets the last star take one more byte and tries again. With "*ab" and "aab", the "b" fails
      // at the second "a"; the star then takes the first "a" and the rest matches. Earlier stars
      // need no retry, because the last one can absorb whatever they would.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Stars left over match nothing, so "a*" fits "a". Anything else left in the mask means that the
  // name was too short.
  return m == mask.size();
}

std::string NativePath(const std::string& path) {
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return files::ResolveFileCase(slashed);
}

// A path in short form names the same file as in its long form.
std::string NativeLongPath(const std::string& path) { return NativePath(LongForm(path)); }

}  // namespace posix


namespace {

// The low half comes first: 0x100000005 is split into 5 and 1.
FarFileTime SplitFileTime(std::uint64_t time) {
  return FarFileTime{static_cast<std::uint32_t>(time), static_cast<std::uint32_t>(time >> 32)};
}

// "/tmp/dir/" gives "dir". The root "/" keeps its slash in the loop and gives an empty name.
std::string LastComponent(const std::string& nativePath) {
  std::string trimmed = nativePath;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::uint32_t AttributesOf(const struct stat& info, const std::string& name) {
  std::uint32_t attributes = 0;
  if (S_ISDIR(info.st_mode))
    attributes |= kAttrDirectory;
  else
    attributes |= kAttrArchive;
  // Judged by the owner's write bit alone, not by what the running process may do.
  if ((info.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  // Names with a leading dot count as hidden, except "." (ruled out by its length) and "..".
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kAttrHidden;
  return attributes;
}

// Writes all bytes to the open descriptor; false on any failure.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal arrived before anything was written, so the same bytes are tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    // write may take only part of the bytes; the next round continues after them.
    done += static_cast<std::size_t>(written);
  }
  return true;
}

bool WriteNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string native = posix::NativeLongPath(path);
  if (native.empty()) return false;
  // O_EXCL makes the check for an existing name and the creation one step. An existing file is
  // therefore neither overwritten nor reached by the unlink below.
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  // Closing can report a write error that was held back, so its result counts too.
  const bool closed = ::close(fd) == 0;
  if (written && closed) return true;
  ::unlink(native.c_str());
  return false;
}

}  // namespace

std::uint32_t FileAttributes(const std::string& path) {
  const std::string native = posix::NativeLongPath(path);
  struct stat info;
  // stat follows symbolic links, so a link reports the attributes of its target.
  if (native.empty() || ::stat(native.c_str(), &info) != 0) return kInvalidAttributes;
  return AttributesOf(info, LastComponent(native));
}

std::vector<FarFindData> FindFiles(const std::string& pattern, std::uint32_t allowedAttributes) {
  std::vector<FarFindData> found;
  std::string slashed = pattern;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::size_t slash = slashed.rfind('/');
  // "docs\*.txt" is split into the folder "docs/" and the mask "*.txt"; wildcards work only in
  // this last part.
  const std::string mask = slash == std::string::npos ? slashed : slashed.substr(slash + 1);
  // A pattern that ends in a slash names no entries.
  if (mask.empty()) return found;
  std::string folder;
  if (slash != std::string::npos) {
    folder = posix::NativeLongPath(slashed.substr(0, slash + 1));
    // An empty folder means the current one further down, so a folder given in the pattern must
    // not end up empty.
    if (folder.empty()) folder = "/";
  }
  struct stat folderInfo;
  if (::stat(folder.empty() ? "." : folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
    return found;

  // Only these bits can keep an entry out, as with the system's own search by attributes.
  const std::uint32_t excluded = ~allowedAttributes & (kAttrHidden | kAttrSystem | 0x08u | kAttrDirectory);
  for (const std::string& name : posix::FolderEntries(folder)) {
    // The name needs room for its ending zero in cFileName; longer names are left out rather than
    // cut.
    if (name.size() >= sizeof(FarFindData{}.cFileName) || !posix::MaskMatches(mask, name)) continue;
    struct stat info;
    const std::string full = folder.empty() ? name : (folder.back() == '/' ? folder + name : folder + "/" + name);
    // An entry that has vanished since the listing, or a link whose target is missing, is skipped
    // without ending the search.
    if (::stat(full.c_str(), &info) != 0) continue;
    const std::uint32_t attributes = AttributesOf(info, name);
    // "." and ".." are directories too, so they appear only when kAttrDirectory is allowed.
    if ((attributes & excluded) != 0) continue;
    FarFindData data;
    // Fields not set below stay zero, including the size of a folder.
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = attributes;
    // The modification time serves as the creation time as well.
    data.ftCreationTime = SplitFileTime(posix::FileTimeOf(info.st_mtim));
    data.ftLastAccessTime = SplitFileTime(posix::FileTimeOf(info.st_atim));
    data.ftLastWriteTime = SplitFileTime(posix::FileTimeOf(info.st_mtim));
    if (!S_ISDIR(info.st_mode)) {
      const auto size = static_cast<std::uint64_t>(info.st_size);
      // A file of 0x140000000 bytes (5 GB) gives 1 here and 0x40000000 in the low half.
      data.nFileSizeHigh = static_cast<std::uint32_t>(size >> 32);
      data.nFileSizeLow = static_cast<std::uint32_t>(size);
    }
    // Copies the ending zero as well; the length check above guarantees that it fits.
    std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
    found.push_back(data);
  }
  return found;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  const std::string native = posix::NativeLongPath(path);
  if (native.empty()) return std::nullopt;
  const int fd = ::open(native.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  struct stat info;
  // A folder can be opened for reading too, so the type is checked, on the open descriptor rather
  // than by name.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  // Only a reservation: the loop reads to the actual end, even if the file has grown.
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  return bytes;
}

bool CreateNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteNewFile(path, bytes);
}

bool RemoveFile(const std::string& path) {
  const std::string native = posix::NativeLongPath(path);
  struct stat info;
  // lstat looks at a link itself, so a link to a folder can be removed and its target stays.
  if (native.empty() || ::lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  return ::unlink(native.c_str()) == 0;
}

std::string TempFolder() {
  const char* folder = std::getenv("TMPDIR");
  std::string result = (folder != nullptr && *folder != '\0') ? folder : "/tmp";
  // Callers can append a file name directly; result is not empty here, so back() is valid.
  if (result.back() != '/') result += '/';
  return result;
}

std::string ComputerName() {
  char name[256] = {};
  // The last byte is held back and stays zero, so even a cut name is terminated.
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  std::string result(name);
  // "build.example" becomes "build" and then "BUILD"; without a dot, find returns npos and the
  // whole name is kept.
  result = result.substr(0, result.find('.'));
  for (char& c : result) c = text::AsciiUpper(c);
  // A Windows computer name has at most 15 characters (MAX_COMPUTERNAME_LENGTH).
  if (result.size() > 15) result.resize(15);
  return result;
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means that the buffer is too small, so it doubles from 4096 to 8192 and on. Other
    // errors, such as a current folder that was deleted, give an empty string.
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

}  // namespace platform
