#include "tapeshelf/mount/MountPoint.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tapeshelf::mount {

namespace {

// A path of the mount table with its escapes ("\040" for a space) undone.
std::string Unescaped(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
      out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Whether the mount table of this process names `path` (a real path) as a mount point.
bool InMountTable(const std::string& path) {
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    if (fields >> id >> parent >> device >> root >> point && Unescaped(point) == path) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> MountPointFault(const std::string& path) {
  // A mount whose program has gone answers nothing: ENOTCONN, at once or (when the kernel
  // still keeps the folder's attributes) on reading the folder.
  const char* const dead = "a file system mounted there no longer answers (unmount it with fusermount3 -u)";
  struct stat own {};
  if (::stat(path.c_str(), &own) != 0) {
    const int error = errno;
    if (error == ENOENT) return "no such folder";
    if (error == ENOTCONN) return dead;
    return std::strerror(error);
  }
  if (!S_ISDIR(own.st_mode)) return "not a folder";
  DIR* folder = ::opendir(path.c_str());
  if (!folder) return errno == ENOTCONN ? dead : std::strerror(errno);
  bool empty = true;
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  const int readError = errno;
  ::closedir(folder);
  if (readError == ENOTCONN) return dead;
  struct stat parent {};
  char real[PATH_MAX];
  const bool resolved = ::realpath(path.c_str(), real) != nullptr;
  if ((::stat((path + "/..").c_str(), &parent) == 0 && parent.st_dev != own.st_dev) ||
      (resolved && InMountTable(real)))
    return "already a mount point";
  if (!empty) return "not empty";
  return std::nullopt;
}

std::optional<std::string> FuseDeviceFault() {
  const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (device < 0) return std::string("FUSE is not available on this machine (/dev/fuse: ") + std::strerror(errno) + ")";
  ::close(device);
  return std::nullopt;
}

}  // namespace tapeshelf::mount
