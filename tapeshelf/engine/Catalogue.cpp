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

// The whole file. Anything but a file (a folder, a pipe that would wait for a writer) is
// refused before a byte is read.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path, std::string& fault) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    fault = std::strerror(errno);
    return std::nullopt;
  }
  struct Closer {
    int Fd;
    ~Closer() { close(Fd); }
  } closer{fd};
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    fault = std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISDIR(status.st_mode)) {
    fault = "is a folder, not a catalogue";
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    fault = "not a regular file";
    return std::nullopt;
  }
  // One read of the size the file has now, then on in pieces should it have grown meanwhile.
  std::vector<std::uint8_t> bytes(std::size_t(status.st_size > 0 ? status.st_size : 0));
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + (1 << 16));
    const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      fault = std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) break;
    filled += std::size_t(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::string TapeNameOf(const std::string& path) {
  const std::size_t folderEnd = path.rfind('/');
  std::string name = folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return UpperCaseUtf8(name);
}

std::optional<Tape> LoadCatalogue(const std::string& path, std::string& fault) {
  try {
    std::optional<std::vector<std::uint8_t>> bytes = ReadFile(path, fault);
    if (!bytes) return std::nullopt;
    return LoadCatalogueBytes(std::move(*bytes), path, fault);
  } catch (const std::bad_alloc&) {
    fault = "not enough memory to read it";
    return std::nullopt;
  }
}

std::optional<Tape> LoadCatalogueBytes(std::vector<std::uint8_t> bytes, const std::string& path,
                                       std::string& fault) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "AVTP", 4) == 0) return LoadAvt(std::move(bytes), path, fault);
  if (bytes.size() >= 4 && bytes[0] == 116 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0)
    return LoadTdr(std::move(bytes), path, fault);
  fault = "not a catalogue (neither the AVT signature nor a TDR head)";
  return std::nullopt;
}

}  // namespace tapeshelf
