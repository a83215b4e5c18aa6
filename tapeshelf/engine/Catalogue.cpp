#include "tapeshelf/engine/Catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <sys/stat.h>

#include "tapeshelf/engine/Unicode.h"

namespace tapeshelf {

namespace {

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path, std::string& fault) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    fault = std::strerror(errno);
    return std::nullopt;
  }
  // One read of the size the file has now, then on in pieces should it have grown meanwhile.
  struct stat status {};
  std::size_t expected = 0;
  if (fstat(fileno(file.get()), &status) == 0 && status.st_size > 0) expected = std::size_t(status.st_size);
  std::vector<std::uint8_t> bytes(expected);
  std::size_t got = std::fread(bytes.data(), 1, expected, file.get());
  bytes.resize(got);
  if (got == expected) {
    constexpr std::size_t kChunk = 1 << 16;
    for (;;) {
      const std::size_t at = bytes.size();
      bytes.resize(at + kChunk);
      got = std::fread(bytes.data() + at, 1, kChunk, file.get());
      bytes.resize(at + got);
      if (got < kChunk) break;
    }
  }
  if (std::ferror(file.get())) {
    fault = std::strerror(errno != 0 ? errno : EIO);
    return std::nullopt;
  }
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
