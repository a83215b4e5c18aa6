// The records of a TDR file (the directory of one tape): a 116-byte head, a table of 32-byte
// file entries right behind it, a depth-first table of 40-byte folder records and an area of
// description blocks. All numbers are little-endian; offsets count from the file's first byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tdr {

constexpr std::size_t kHeaderSize = 116;
constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kDirRecordSize = 40;
// The first dword of every TDR file: the offset of the file table.
constexpr std::uint32_t kFileTableStart = 116;
constexpr std::uint8_t kFolderAttribute = 0x10;

// Byte offsets of the head's fields.
namespace head {
constexpr std::size_t kFileTableStart = 0;
constexpr std::size_t kDirTableOffset = 4;
constexpr std::size_t kImageLength = 8;
constexpr std::size_t kDirTableSize = 16;
constexpr std::size_t kTapeFormat = 24;
constexpr std::size_t kTapeSeconds = 28;
constexpr std::size_t kRecordedSeconds = 30;
constexpr std::size_t kDescriptionBase = 36;
}  // namespace head

// Byte offsets of an entry's fields (the layout of a FAT directory entry).
namespace entry {
constexpr std::size_t kBaseName = 0;
constexpr std::size_t kExtension = 8;
constexpr std::size_t kAttributes = 11;
constexpr std::size_t kDescriptionOffset = 16;
constexpr std::size_t kDosTime = 22;
constexpr std::size_t kDosDate = 24;
constexpr std::size_t kByteSize = 28;
}  // namespace entry

// Byte offsets of a folder record's fields.
namespace dir {
constexpr std::size_t kDepth = 0;
constexpr std::size_t kEntry = 2;
constexpr std::size_t kFileCount = 38;
}  // namespace dir

struct TdrHeader {
  std::uint32_t FileTableStart = 0;  // always 116
  std::uint32_t DirTableOffset = 0;
  std::uint32_t ImageLength = 0;     // bytes of the file that make up the directory; 0 = all
  std::uint32_t DirTableSize = 0;    // bytes; the folder count is this divided by 40
  std::uint16_t TapeFormat = 0;
  std::uint16_t TapeSeconds = 0;
  std::uint16_t RecordedSeconds = 0;
  std::uint32_t DescriptionBase = 0;
};

// One file or folder. The name fields are as stored, padded with spaces.
struct TdrEntry {
  char BaseName[8] = {};
  char Extension[3] = {};
  std::uint8_t Attributes = 0;
  std::uint32_t DescriptionOffset = 0;  // 0 = none; else the 1-based position in the area
  std::uint16_t DosTime = 0;
  std::uint16_t DosDate = 0;
  std::uint32_t ByteSize = 0;
};

// One folder: its depth (0 for the root), its own entry and the number of its files.
struct TdrDirRecord {
  std::uint16_t Depth = 0;
  TdrEntry Entry;
  std::uint16_t FileCount = 0;
};

// The figures of a tape, derived when its directory is loaded.
struct TapeFigures {
  std::int32_t NominalRate = 0;         // 100 for formats 2 and 4, else 200
  std::int32_t UsedKB = 0;              // all file sizes summed in KB, with the carry
  std::uint16_t RemainingSeconds = 0;   // playing time not yet recorded
  std::int32_t AverageRate = 0;         // KB per recorded second
  std::int32_t FreeKB = 0;              // what the remaining time holds at that rate
};

}  // namespace tdr
