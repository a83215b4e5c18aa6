#include "tapeshelf/engine/Catalogue.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tapeshelf/engine/Unicode.h"

namespace tapeshelf {

namespace {

// A file descriptor closed when it goes.
struct OpenFile {
  int Fd;
  ~OpenFile() {
    if (Fd >= 0) close(Fd);
  }
};

// Opens the file for reading; anything but a file (a folder, a pipe that would wait for a
// writer) is refused before a byte is read.
bool OpenCatalogue(const std::string& path, OpenFile& file, std::string& fault) {
  file.Fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file.Fd < 0) {
    fault = std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (fstat(file.Fd, &status) != 0) {
    fault = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    fault = "is a folder, not a catalogue";
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    fault = "not a regular file";
    return false;
  }
  return true;
}

// The whole file: one read of the size it has now, then on in pieces should it have grown. The
// read that finds the end goes to a small buffer of its own, so that a file that kept its size
// is never copied into a larger one.
std::optional<std::vector<std::uint8_t>> ReadAll(const OpenFile& file, std::string& fault) {
  struct stat status {};
  std::vector<std::uint8_t> bytes(fstat(file.Fd, &status) == 0 && status.st_size > 0 ? std::size_t(status.st_size) : 0);
  std::size_t filled = 0;
  std::uint8_t more[16 * 1024];
  for (;;) {
    const bool room = filled < bytes.size();
    const ssize_t got =
        room ? read(file.Fd, bytes.data() + filled, bytes.size() - filled) : read(file.Fd, more, sizeof more);
    if (got < 0) {
      if (errno == EINTR) continue;
      fault = std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) break;
    if (!room) bytes.insert(bytes.end(), more, more + got);
    filled += std::size_t(got);
  }
  bytes.resize(filled);
  return bytes;
}

bool IsAvtHead(const std::uint8_t* bytes, std::size_t size) { return size >= 4 && std::memcmp(bytes, "AVTP", 4) == 0; }

}  // namespace

std::string TapeNameOf(const std::string& path) {
  const std::size_t folderEnd = path.rfind('/');
  std::string name = folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return UpperCaseUtf8(name);
}

std::optional<Tape> LoadCatalogue(const std::string& path, std::string& fault, const FileFilter& keep) {
  try {
    OpenFile file{-1};
    if (!OpenCatalogue(path, file, fault)) return std::nullopt;
    // An AVT catalogue is loaded by its reader straight from the file.
    std::uint8_t head[4];
    const ssize_t got = pread(file.Fd, head, sizeof head, 0);
    if (got > 0 && IsAvtHead(head, std::size_t(got))) return LoadAvtFile(path, fault, keep);
    std::optional<std::vector<std::uint8_t>> bytes = ReadAll(file, fault);
    if (!bytes) return std::nullopt;
    return LoadCatalogueBytes(std::move(*bytes), path, fault, keep);
  } catch (const std::bad_alloc&) {
    fault = "not enough memory to read it";
    return std::nullopt;
  }
}

std::optional<Tape> LoadCatalogueBytes(std::vector<std::uint8_t> bytes, const std::string& path,
                                       std::string& fault, const FileFilter& keep) {
  if (IsAvtHead(bytes.data(), bytes.size())) return LoadAvt(std::move(bytes), path, fault, keep);
  if (bytes.size() >= 4 && bytes[0] == 116 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0)
    return LoadTdr(std::move(bytes), path, fault, keep);
  fault = "not a catalogue (neither the AVT signature nor a TDR head)";
  return std::nullopt;
}

}  // namespace tapeshelf
