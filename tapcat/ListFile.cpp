#include "tapcat/ListFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace tapcat {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

enum class Found { Nothing, File, Folder, Device };

// What the list's name leads to (after links).
Found WhatIsThere(const std::string& name) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Found::Folder;
  HANDLE handle = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A file there that cannot be looked at is still a file: putting the list in place fails then.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Found::Nothing : Found::File;
  }
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type == FILE_TYPE_DISK ? Found::File : Found::Device;
#else
  struct stat status;
  if (::stat(name.c_str(), &status) != 0) return Found::Nothing;
  if (S_ISDIR(status.st_mode)) return Found::Folder;
  return S_ISREG(status.st_mode) ? Found::File : Found::Device;
#endif
}

// The folder part of the name, separator included; empty for a name in the working folder.
std::string FolderOf(const std::string& name) {
#ifdef _WIN32
  const std::size_t end = name.find_last_of("\\/:");
#else
  const std::size_t end = name.rfind('/');
#endif
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

unsigned long ProcessNumber() {
#ifdef _WIN32
  return static_cast<unsigned long>(_getpid());
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

// Makes a file of a name no file has yet, in the folder of the list, and opens it for writing.
std::FILE* CreateNewFile(const std::string& folder, std::string& made, int& error) {
  const auto stamp = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, "%lx-%lx", ProcessNumber(), (stamp + attempt * 7919u) & 0xFFFFFFu);
    std::string candidate = folder + ".tapcat-" + suffix + ".tmp";
    errno = 0;
#ifdef _WIN32
    const int fd = _open(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = errno != 0 ? errno : EIO;
      return nullptr;
    }
#ifdef _WIN32
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) _close(fd);
#else
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
#endif
    if (file == nullptr) {
      error = errno != 0 ? errno : EIO;
      std::remove(candidate.c_str());
      return nullptr;
    }
    made = std::move(candidate);  // no allocation once the file exists: nothing can leave it behind
    return file;
  }
  error = EEXIST;
  return nullptr;
}

// Puts the new file in place of the old list; 0 or the system's error number.
int PutInPlace(const std::string& made, const std::string& name) {
#ifdef _WIN32
  if (MoveFileExA(made.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  return GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
#else
  return std::rename(made.c_str(), name.c_str()) == 0 ? 0 : (errno != 0 ? errno : EIO);
#endif
}

}  // namespace

ListFile::~ListFile() { GiveUp(); }

void ListFile::GiveUp() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!newName_.empty()) std::remove(newName_.c_str());
  newName_.clear();
}

void ListFile::Fail(int error) {
  if (!failed_) error_ = error != 0 ? error : EIO;
  failed_ = true;
}

bool ListFile::Create(const std::string& name) {
  GiveUp();
  failed_ = false;
  closed_ = false;
  error_ = 0;
  buffer_.clear();
  name_ = name;
  if (name.empty()) {
    Fail(ENOENT);
    return false;
  }
  switch (WhatIsThere(name)) {
    case Found::Folder:
      Fail(EISDIR);
      return false;
    case Found::Device:
      // Written as it is: a device is never deleted or replaced by a file of ours.
      errno = 0;
      file_ = std::fopen(name.c_str(), "wb");
      if (file_ == nullptr) Fail(errno);
      break;
    case Found::Nothing:
    case Found::File: {
      int error = 0;
      file_ = CreateNewFile(FolderOf(name), newName_, error);
      if (file_ == nullptr) Fail(error);
      break;
    }
  }
  if (file_ != nullptr) buffer_.reserve(kBufferSize);
  return file_ != nullptr;
}

void ListFile::Write(std::string_view text) {
  if (failed_ || file_ == nullptr) return;
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize) Flush();
}

void ListFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void ListFile::Flush() {
  if (!failed_ && file_ != nullptr && !buffer_.empty()) {
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) Fail(errno);
  }
  buffer_.clear();
}

bool ListFile::WriteOut() {
  Flush();
  if (!failed_ && file_ != nullptr) {
    errno = 0;
    if (std::fflush(file_) != 0) Fail(errno);
  }
  return !failed_;
}

bool ListFile::Close() {
  if (file_ == nullptr) {
    if (!failed_) Fail(EBADF);
    return false;
  }
  Flush();
  errno = 0;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) Fail(errno);
  closed_ = !failed_;
  return !failed_;
}

bool ListFile::Commit() {
  if (!closed_) Close();
  if (!failed_ && !newName_.empty()) {
    if (const int error = PutInPlace(newName_, name_); error != 0)
      Fail(error);
    else
      newName_.clear();
  }
  if (failed_) GiveUp();
  return !failed_;
}

}  // namespace tapcat
