// The records of an AVT file: the directory of one tape, written by the tape software and only
// read here. All integers are little-endian; records are linked by absolute file offsets, and
// an offset of 0 means "none" (offset 0 holds the signature).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace avt {

constexpr char kAvtSignature[4] = {'A', 'V', 'T', 'P'};

constexpr std::size_t kAvtHeaderSize = 36;
constexpr std::size_t kAvtTapeRecordSize = 40;
constexpr std::size_t kAvtEntrySize = 40;
constexpr std::size_t kAvtTextBlockSize = 40;
constexpr std::size_t kAvtTextPieceSize = 36;

// Offsets at or above this read like offsets past the end of the file (negative as int32;
// no valid file holds them).
constexpr std::uint32_t kAvtFirstBadOffset = 0x80000000u;

// Entry flags.
constexpr std::uint8_t kAvtDirFlag = 0x10;
constexpr std::uint8_t kAvtTextKindMask = 0x0C;
constexpr int kAvtTextKindShift = 2;

// Where an entry keeps its name and description (bits 2 and 3 of the flags).
enum AvtTextKind : int {
  kTextInline16 = 0,      // name inline, up to 16 bytes; no description
  kTextInline12 = 1,      // name inline, up to 12 bytes; no description
  kTextInline12Desc = 2,  // name inline, up to 12 bytes; description chain
  kTextChained = 3,       // name chain and description chain
};

// At offset 0.
struct AvtHeader {
  char Signature[4] = {};
  std::int32_t Version = 0;
  std::int32_t Checksum = 0;
  std::uint32_t Reserved0C = 0;
  std::uint32_t Reserved10 = 0;
  std::uint32_t RootOffset = 0;  // top entry of the root folder's tree; 0 = empty root
  std::int32_t UsedSectors = 0;
  std::uint32_t Reserved1C = 0;
  std::uint32_t TapeOffset = 0;  // the tape record
};

// At the header's TapeOffset.
struct AvtTapeRecord {
  std::int32_t Next = 0;      // expected 0; never followed
  std::uint16_t Format = 0;   // 8 or less: the tape has a name; above 8: a numeric id
  std::uint16_t Length = 0;
  std::uint8_t NameOrId[8] = {};
  std::uint8_t Reserved[24] = {};

  bool HasName() const { return Format <= 8; }
  // Up to 8 bytes, ending at the first zero byte; as stored, no code-page conversion.
  std::string TapeName() const {
    std::size_t n = 0;
    while (n < sizeof NameOrId && NameOrId[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(NameOrId), n);
  }
  std::uint32_t TapeId() const {
    return std::uint32_t(NameOrId[0]) | std::uint32_t(NameOrId[1]) << 8 |
           std::uint32_t(NameOrId[2]) << 16 | std::uint32_t(NameOrId[3]) << 24;
  }
};

// One file or folder, as read from the file.
struct AvtEntry {
  std::uint32_t Offset = 0;       // where it was read
  std::uint32_t Left = 0;         // other entries of the same folder; 0 = none
  std::uint32_t Right = 0;
  std::uint32_t SizeOrChild = 0;  // a file's size, or a folder's top entry (0 = empty)
  std::uint32_t Time = 0;         // DOS packed date (upper 16 bits) and time
  std::uint8_t Flags = 0;
  std::uint8_t TextArea[16] = {};

  bool IsDir() const { return (Flags & kAvtDirFlag) != 0; }
  int TextKind() const { return (Flags & kAvtTextKindMask) >> kAvtTextKindShift; }
  std::uint32_t Size() const { return SizeOrChild; }
  std::uint32_t Child() const { return IsDir() ? SizeOrChild : 0; }
  // Text area fields by text kind.
  std::uint32_t TextAreaU32(std::size_t at) const {
    return std::uint32_t(TextArea[at]) | std::uint32_t(TextArea[at + 1]) << 8 |
           std::uint32_t(TextArea[at + 2]) << 16 | std::uint32_t(TextArea[at + 3]) << 24;
  }
  std::uint32_t NameOffset() const { return TextKind() == kTextChained ? TextAreaU32(0) : 0; }
  std::uint32_t DescOffset() const { return TextKind() >= kTextInline12Desc ? TextAreaU32(12) : 0; }
};

// Entry field positions within the 40 bytes.
constexpr std::size_t kAvtEntryLeft = 0x00;
constexpr std::size_t kAvtEntryRight = 0x04;
constexpr std::size_t kAvtEntrySizeOrChild = 0x08;
constexpr std::size_t kAvtEntryTime = 0x0C;
constexpr std::size_t kAvtEntryFlags = 0x15;
constexpr std::size_t kAvtEntryTextArea = 0x18;

// One link of a chained text (a long name or a description).
struct AvtTextBlock {
  std::uint32_t Next = 0;  // 0 = last block
  std::uint8_t Text[kAvtTextPieceSize] = {};
};

}  // namespace avt
