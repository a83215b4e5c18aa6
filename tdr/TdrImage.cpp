/*
 * Loads a tape's directory into one block of bytes, checks it once and decodes records from it on
 * request. Both ways in, a path or bytes already read, meet in the private constructor, which
 * trims the image, reads the head, then checks the folder table, the file table and the
 * description blocks, in that order, because each step relies on bounds proved by the one before.
 * Any fault ends in Refuse, so an image that exists has passed every check. The later readers only
 * compare a record number with the counts found here and decode a fresh copy from the bytes. The
 * name and figure helpers work on values alone and need no image.
 */
#include "tdr/TdrImage.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#ifdef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#endif

namespace tdr {

namespace {

std::uint16_t Word(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t Dword(const std::uint8_t* at) {
  // Each byte is widened before its shift: as an int, a top byte of 0x80 or more shifted by 24
  // would run into the sign bit.
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

TdrEntry DecodeEntry(const std::uint8_t* at) {
  TdrEntry decoded;
  std::memcpy(decoded.BaseName, at + entry::kBaseName, sizeof decoded.BaseName);
  std::memcpy(decoded.Extension, at + entry::kExtension, sizeof decoded.Extension);
  decoded.Attributes = at[entry::kAttributes];
  decoded.DescriptionOffset = Dword(at + entry::kDescriptionOffset);
  decoded.DosTime = Word(at + entry::kDosTime);
  decoded.DosDate = Word(at + entry::kDosDate);
  decoded.ByteSize = Dword(at + entry::kByteSize);
  return decoded;
}

std::string TrimmedRight(const char* field, std::size_t width) {
  // The comparison below is made on unsigned bytes, so that letters from 0x80 up are not taken for
  // negative values and trimmed away with the padding.
  std::size_t length = width;
  while (length > 0 && static_cast<unsigned char>(field[length - 1]) <= ' ') --length;
  return std::string(field, length);
}

// The whole file, or nothing when it cannot be opened or read or is not a plain file. The C
// library opens it for reading only, sharing it with other readers and writers on every system.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
  // The pointer closes the file on every way out, and does not call fclose when the open failed.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
#ifdef _WIN32
  struct _stati64 status;
  if (_fstati64(_fileno(file.get()), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
#else
  struct stat status;
  // Asked of the open file and not of the path, so the answer is about the very file that is read
  // next. Some systems let fopen open a folder, which is turned away here.
  if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
#endif
  std::vector<std::uint8_t> bytes;
  // Up to the end as it is now: another program may be writing the file meanwhile.
  std::uint8_t chunk[65536];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.insert(bytes.end(), chunk, chunk + got);
    // A short read means the end or an error; ferror after the loop tells the two apart, so a
    // partly read file is never returned as whole.
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

bool EndsWithTdr(const std::string& fileName) {
  const std::size_t folderEnd = fileName.find_last_of("\\/:");
  const std::size_t dot = fileName.rfind('.');
  // A dot before the last separator belongs to a folder's name: "tapes.tdr\list" has no extension.
  if (dot == std::string::npos || (folderEnd != std::string::npos && dot < folderEnd)) return false;
  const std::string extension = fileName.substr(dot);
  if (extension.size() != 4) return false;
  const char expected[] = ".TDR";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = extension[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != expected[i]) return false;
  }
  return true;
}

}  // namespace

bool IsTdrFile(const std::string& fileName, const unsigned char* data, std::size_t size) {
  // The order matters: the pointer and the size are tested before Dword reads four bytes.
  return EndsWithTdr(fileName) && data != nullptr && size >= 4 && Dword(data) == kFileTableStart;
}

std::size_t WriteEntryName(const TdrEntry& entry, char (&out)[kShownNameRoom]) {
  // 8 + 1 + 3 = 12 characters, with no room for a closing zero: callers must use the returned
  // length.
  static_assert(sizeof entry.BaseName + 1 + sizeof entry.Extension == kShownNameRoom, "room for the longest name");
  std::size_t length = 0;
  // A space inside the base name ends it too: "MY DIR  " is shown as "MY", while FolderMatchName
  // keeps "MY DIR".
  for (std::size_t i = 0; i < sizeof entry.BaseName && entry.BaseName[i] != ' '; ++i) out[length++] = entry.BaseName[i];
  std::size_t extension = 0;
  while (extension < sizeof entry.Extension && entry.Extension[extension] != ' ') ++extension;
  if (extension != 0) {
    out[length++] = '.';
    for (std::size_t i = 0; i < extension; ++i) out[length++] = entry.Extension[i];
  }
  return length;
}

std::string EntryName(const TdrEntry& entry) {
  char name[kShownNameRoom];
  return std::string(name, WriteEntryName(entry, name));
}

std::string FolderMatchName(const TdrEntry& entry) {
  std::string name = TrimmedRight(entry.BaseName, sizeof entry.BaseName);
  const std::string extension = TrimmedRight(entry.Extension, sizeof entry.Extension);
  if (!extension.empty()) name += "." + extension;
  return name;
}

TapeFigures ComputeFigures(std::uint16_t tapeFormat, std::uint16_t tapeSeconds,
                           std::uint16_t recordedSeconds, std::int32_t usedKB) {
  TapeFigures figures;
  figures.NominalRate = (tapeFormat == 2 || tapeFormat == 4) ? 100 : 200;
  figures.UsedKB = usedKB;
  // Tested before subtracting, since a negative difference would turn into a large unsigned number
  // of seconds.
  figures.RemainingSeconds =
      recordedSeconds > tapeSeconds ? 0 : static_cast<std::uint16_t>(tapeSeconds - recordedSeconds);
  if (recordedSeconds != 0) {
    // Whole KB per second, rounded toward zero. With 720000 KB used in 3600 of 10800 seconds the
    // rate is 200, 7200 seconds remain and FreeKB becomes 1440000.
    figures.AverageRate = usedKB / recordedSeconds;
    // Kept in 32 bits as the figure is defined, without overflowing on absurd values.
    const std::int64_t freeKB = static_cast<std::int64_t>(figures.AverageRate) * figures.RemainingSeconds;
    figures.FreeKB = static_cast<std::int32_t>(static_cast<std::uint32_t>(freeKB));
  }
  return figures;
}

bool IsHiddenRootLog(const TdrEntry& entry) {
  static constexpr char kMask[] = "AVD?????LOG";
  char stored[11];
  // The two fields are joined without a dot, as in the mask. Letters are compared exactly, so a
  // name stored in lower case does not match.
  std::memcpy(stored, entry.BaseName, 8);
  std::memcpy(stored + 8, entry.Extension, 3);
  for (int i = 0; i < 11; ++i)
    if (kMask[i] != '?' && kMask[i] != stored[i]) return false;
  return true;
}

std::int32_t CeilMegabytes(std::int32_t kb) {
  // The sum is made unsigned so that it may wrap, then divided as a signed number: 1024 gives 2047
  // / 1024 = 1, and 1025 gives 2048 / 1024 = 2.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(kb) + 1023u) / 1024;
}

std::int32_t TotalKB(const TapeFigures& figures) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(figures.UsedKB) +
                                   static_cast<std::uint32_t>(figures.FreeKB));
}

TdrImage TdrImage::FromBytes(std::optional<std::vector<std::uint8_t>> fileBytes, const std::string& name) {
  // A failed read arrives here as an empty optional, so both ways of loading report it with the
  // same error.
  if (!fileBytes) throw TdrError(name, "file cannot be read");
  return TdrImage(std::move(*fileBytes), name);
}

TdrImage::TdrImage(const std::string& path) : TdrImage(FromBytes(ReadFileBytes(path), path)) {}

TdrImage::TdrImage(std::vector<std::uint8_t> fileBytes, std::string path)
    : path_(std::move(path)), image_(std::move(fileBytes)) {
  // Only the first 12 bytes are needed to read the image length; the full head is checked after
  // trimming, because the length itself may be below 116.
  if (image_.size() < head::kImageLength + 4) Refuse("head lies outside the file");
  const std::uint32_t imageLength = Dword(image_.data() + head::kImageLength);
  if (imageLength > image_.size()) Refuse("file is shorter than its image length");
  if (imageLength != 0) {
    // Bytes behind the image length are dropped before any other check, so a table or description
    // lying there counts as outside.
    image_.resize(imageLength);
    image_.shrink_to_fit();
  }
  if (image_.size() < kHeaderSize) Refuse("head lies outside the file");

  const std::uint8_t* bytes = image_.data();
  header_.FileTableStart = Dword(bytes + head::kFileTableStart);
  header_.DirTableOffset = Dword(bytes + head::kDirTableOffset);
  header_.ImageLength = imageLength;
  header_.DirTableSize = Dword(bytes + head::kDirTableSize);
  header_.TapeFormat = Word(bytes + head::kTapeFormat);
  header_.TapeSeconds = Word(bytes + head::kTapeSeconds);
  header_.RecordedSeconds = Word(bytes + head::kRecordedSeconds);
  header_.DescriptionBase = Dword(bytes + head::kDescriptionBase);
  folderCount_ = static_cast<std::uint16_t>(header_.DirTableSize / kDirRecordSize);

  // All bounds in 64 bits: no sum of offsets and sizes from the file can wrap around.
  const std::uint64_t size = image_.size();
  if (std::uint64_t{header_.DirTableOffset} + std::uint64_t{folderCount_} * kDirRecordSize > size)
    Refuse("folder table lies outside the file");
  // The count is tested first: with no folders DirDepth(0) would throw std::out_of_range and not a
  // TdrError.
  if (folderCount_ == 0 || DirDepth(0) != 0) Refuse("folder table has no root record");

  // The number of file entries is not read from the head but summed from the folder records. At
  // most 65535 folders of 65535 files give 4294836225, which still fits the 32-bit count.
  std::uint64_t files = 0;
  for (std::uint32_t k = 0; k < folderCount_; ++k) files += DirFileCount(k);
  if (kFileTableStart + files * kEntrySize > size) Refuse("file table lies outside the file");
  fileEntryCount_ = static_cast<std::uint32_t>(files);

  auto descriptionInside = [&](const std::uint8_t* entryBytes) {
    const std::uint32_t offset = Dword(entryBytes + entry::kDescriptionOffset);
    if (offset == 0) return true;
    // Offsets start at 1, so with a base of 1000 offset 1 means byte 1000. The block is a 2-byte
    // length and then the text; the length may be read only once its own two bytes are known to be
    // inside.
    const std::uint64_t block = std::uint64_t{header_.DescriptionBase} + offset - 1;
    return block + 2 <= size && block + 2 + Word(bytes + block) <= size;
  };
  for (std::uint32_t k = 0; k < folderCount_; ++k)
    if (!descriptionInside(bytes + DirRecordOffset(k) + dir::kEntry))
      Refuse("description block lies outside the file");

  std::uint64_t remainder = 0;
  std::uint32_t usedKB = 0;
  for (std::uint32_t i = 0; i < fileEntryCount_; ++i) {
    const std::uint8_t* entryBytes = bytes + kFileTableStart + std::size_t{i} * kEntrySize;
    if (!descriptionInside(entryBytes)) Refuse("description block lies outside the file");
    // Bytes short of a full KB carry over to the next file: sizes 1500 and 600 give 1 KB with 476
    // left, then 1076, so 1 KB more with 52 left. The last remainder is dropped, leaving 2 KB.
    const std::uint64_t sum = remainder + Dword(entryBytes + entry::kByteSize);
    usedKB += static_cast<std::uint32_t>(sum >> 10);
    remainder = sum & 1023;
  }
  figures_ = ComputeFigures(header_.TapeFormat, header_.TapeSeconds, header_.RecordedSeconds,
                            static_cast<std::int32_t>(usedKB));
}

void TdrImage::Refuse(const std::string& fault) const { throw TdrError(path_, fault); }

// Does no range check of its own: callers must have compared k with folderCount_.
std::size_t TdrImage::DirRecordOffset(std::uint32_t k) const {
  return std::size_t{header_.DirTableOffset} + std::size_t{k} * kDirRecordSize;
}

TdrDirRecord TdrImage::DirRecord(std::uint32_t k) const {
  if (k >= folderCount_) throw std::out_of_range("folder record number out of range");
  const std::uint8_t* at = image_.data() + DirRecordOffset(k);
  TdrDirRecord record;
  record.Depth = Word(at + dir::kDepth);
  record.Entry = DecodeEntry(at + dir::kEntry);
  record.FileCount = Word(at + dir::kFileCount);
  return record;
}

std::uint16_t TdrImage::DirDepth(std::uint32_t k) const {
  if (k >= folderCount_) throw std::out_of_range("folder record number out of range");
  return Word(image_.data() + DirRecordOffset(k) + dir::kDepth);
}

std::uint16_t TdrImage::DirFileCount(std::uint32_t k) const {
  if (k >= folderCount_) throw std::out_of_range("folder record number out of range");
  return Word(image_.data() + DirRecordOffset(k) + dir::kFileCount);
}

TdrEntry TdrImage::FileEntry(std::uint32_t i) const {
  if (i >= fileEntryCount_) throw std::out_of_range("file entry number out of range");
  return DecodeEntry(image_.data() + kFileTableStart + std::size_t{i} * kEntrySize);
}

std::optional<std::string> TdrImage::Description(const TdrEntry& entry) const {
  if (entry.DescriptionOffset == 0) return std::nullopt;
  // The same sum as in the constructor's check, in 64 bits so that a foreign entry's offset cannot
  // wrap back into the image.
  const std::uint64_t block = std::uint64_t{header_.DescriptionBase} + entry.DescriptionOffset - 1;
  if (block + 2 > image_.size()) return std::nullopt;
  const std::uint16_t length = Word(image_.data() + block);
  if (block + 2 + length > image_.size()) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(image_.data() + block + 2), length);
}

// The view points into the image's bytes and must not outlive them. Unlike Description, it does
// not tell a missing text from one of length 0.
std::string_view TdrImage::DescriptionText(const TdrEntry& entry) const {
  if (entry.DescriptionOffset == 0) return {};
  const std::uint64_t block = std::uint64_t{header_.DescriptionBase} + entry.DescriptionOffset - 1;
  if (block + 2 > image_.size()) return {};
  const std::uint16_t length = Word(image_.data() + block);
  if (block + 2 + length > image_.size()) return {};
  return {reinterpret_cast<const char*>(image_.data() + block + 2), length};
}

}  // namespace tdr
