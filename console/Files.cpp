#include "console/Files.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <sys/types.h>

namespace console {

namespace {

bool IsFolder(const std::string& name) {
#ifdef _WIN32
  struct _stati64 status;
  return _stati64(name.c_str(), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR;
#else
  struct stat status;
  return ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

}  // namespace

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
  const bool isFile = fstat(fileno(file), &status) == 0 && !S_ISDIR(status.st_mode);
#endif
  std::fclose(file);
  return isFile;
}

int ReadError(const std::string& name) {
  if (name.empty()) return ENOENT;
  // A folder first: some systems open one for reading, and others refuse it as "no access".
  if (IsFolder(name)) return EISDIR;
  errno = 0;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return errno != 0 ? errno : ENOENT;
  std::fclose(file);
  return 0;
}

}  // namespace console
