/*
 * Lists one folder through the POSIX directory calls and, on top of that, walks a whole tree.
 * WalkLocalFiles keeps a stack of folder paths relative to the root; it takes one off, lets
 * ReadLocalFolder refill the shared entry list, appends the files to the result and pushes the
 * folders for later. A folder that fails becomes a fault, and its partly read entries are not
 * used.
 */
#include "tapeshelf/engine/LocalTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tapeshelf {

namespace {

struct FolderCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

bool ReadLocalFolder(const std::string& path, std::vector<LocalEntry>& entries, std::string& fault) {
  entries.clear();
  const std::unique_ptr<DIR, FolderCloser> folder(::opendir(path.c_str()));
  if (!folder) {
    fault = std::strerror(errno);
    return false;
  }
  const int fd = ::dirfd(folder.get());
  for (;;) {
    // readdir returns null both at the end and on an error, and only an error sets errno, so errno
    // must be zero before each call.
    errno = 0;
    const dirent* found = ::readdir(folder.get());
    if (found == nullptr) {
      if (errno != 0) {
        fault = std::strerror(errno);
        return false;
      }
      break;
    }
    const char* name = found->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    LocalEntry entry;
    entry.Name = name;
    struct stat info;
    // When this fails, or a link leads nowhere or to a folder, the entry is still listed, as
    // Other.
    if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(info.st_mode)) {
        // A link to a file is the file; a link to a folder is not followed.
        struct stat target;
        if (::fstatat(fd, name, &target, 0) == 0 && S_ISREG(target.st_mode)) info = target;
      }
      if (S_ISREG(info.st_mode)) entry.Kind = LocalKind::File;
      else if (S_ISDIR(info.st_mode)) entry.Kind = LocalKind::Folder;
      entry.Size = static_cast<std::uint64_t>(info.st_size);
      entry.ModifiedSeconds = info.st_mtim.tv_sec;
    }
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(),
            [](const LocalEntry& a, const LocalEntry& b) { return a.Name < b.Name; });
  return true;
}

void WalkLocalFiles(const std::string& root, std::vector<LocalFile>& files, std::vector<LocalFault>& faults) {
  std::vector<std::string> pending{""};
  std::vector<LocalEntry> entries;
  while (!pending.empty()) {
    const std::string relative = std::move(pending.back());
    pending.pop_back();
    const std::string path = relative.empty() ? root : root + "/" + relative;
    std::string fault;
    if (!ReadLocalFolder(path, entries, fault)) {
      faults.push_back({path, fault});
      continue;
    }
    const std::size_t firstFolder = pending.size();
    for (LocalEntry& e : entries) {
      std::string inner = relative.empty() ? e.Name : relative + "/" + e.Name;
      if (e.Kind == LocalKind::File)
        files.push_back({std::move(inner), std::move(e.Name), e.Size, e.ModifiedSeconds});
      else if (e.Kind == LocalKind::Folder)
        pending.push_back(std::move(inner));
    }
    // The stack is taken from its back, so the folders just pushed are turned round: "a", "b"
    // becomes "b", "a", and "a" is walked next, with all below it before "b".
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstFolder), pending.end());
  }
}

}  // namespace tapeshelf
