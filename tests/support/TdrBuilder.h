// Builds TDR files for tests from a readable description of a tape: its figures and a tree of
// folders with files, each with attributes, DOS date and time, size and description, plus
// ways to damage the result (offsets, counts, a cut image, no root record).
//
//   using fixture::TdrFile; using fixture::TdrFolder;
//   fixture::TdrTape tape;
//   tape.RecordedSeconds = 600;
//   tape.Root = TdrFolder("", {TdrFile("README.TXT", 1500).Described("Read me")},
//                         {TdrFolder("DOCS", {TdrFile("A.DOC", 10)}).Described("Documents")});
//   tape.Root.Folders[0].Files[0].DescriptionOffset = 9999;   // damage: a block outside
//   fixture::WriteTdr(folder.File("TAPE07.TDR"), tape);
//
// Layout of the bytes: the 116-byte head, the file table at 116 (the files of the folders in
// depth-first order, the root's first), the folder table (the root, then each folder followed
// by its subfolders, depth first), the description area (blocks in the order: folder records
// first, then file entries, each in table order), then any trailing bytes. The first
// described entry therefore has DescriptionOffset 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

// The DOS date and time words of a TDR entry (the AVT builder has its own packed form).
constexpr std::uint16_t TdrDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr std::uint16_t TdrTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

struct TdrFileRow {
  // "README.TXT": the part before the last "." is the base name (at most 8 bytes), the part
  // after it the extension (at most 3); both are padded with spaces. Taken as bytes, so
  // "MY FILE" or a control character can be stored as well.
  std::string Name;
  std::uint32_t Size = 0;
  std::uint8_t Attributes = 0x20;
  std::uint16_t Date = TdrDate(2001, 5, 17);
  std::uint16_t Time = TdrTime(12, 30, 0);
  std::optional<std::string> Description;  // a block in the description area
  // Damage: stored as the DescriptionOffset instead of the position of the block.
  std::optional<std::uint32_t> DescriptionOffset;

  // Copies with one field changed, for building trees in one expression.
  TdrFileRow Described(std::string text) const;
  TdrFileRow Dated(std::uint16_t date, std::uint16_t time) const;
  TdrFileRow WithAttributes(std::uint8_t attributes) const;
};

struct TdrFolderRow {
  std::string Name;  // as for files; the root's name is usually empty
  std::uint32_t Size = 0;
  std::uint8_t Attributes = 0x10;
  std::uint16_t Date = TdrDate(2001, 5, 17);
  std::uint16_t Time = TdrTime(12, 0, 0);
  std::optional<std::string> Description;
  std::optional<std::uint32_t> DescriptionOffset;
  std::vector<TdrFileRow> Files;
  std::vector<TdrFolderRow> Folders;
  // Damage or odd tables: stored instead of the number of Files, or of the folder's depth.
  std::optional<std::uint16_t> FileCount;
  std::optional<std::uint16_t> Depth;

  TdrFolderRow Described(std::string text) const;
  TdrFolderRow Dated(std::uint16_t date, std::uint16_t time) const;
  TdrFolderRow WithAttributes(std::uint8_t attributes) const;
};

// A file of that name and size; a folder of that name with those files and subfolders.
TdrFileRow TdrFile(std::string name, std::uint32_t size = 0);
TdrFolderRow TdrFolder(std::string name, std::vector<TdrFileRow> files = {},
                       std::vector<TdrFolderRow> folders = {});

// Ways to damage the file; each field left empty keeps the sound value.
struct TdrDamage {
  std::optional<std::uint32_t> FirstDword;       // else 116
  std::optional<std::uint32_t> DirTableOffset;
  std::optional<std::uint32_t> DirTableSize;
  std::optional<std::uint32_t> ImageLength;
  std::optional<std::uint32_t> DescriptionBase;
  std::optional<std::size_t> CutTo;               // the file ends after this many bytes
  bool NoRoot = false;                            // the root record gets depth 1
};

struct TdrTape {
  std::uint16_t Format = 4;
  std::uint16_t TapeSeconds = 14400;
  std::uint16_t RecordedSeconds = 3600;
  TdrFolderRow Root;
  bool ImageLengthZero = false;       // store ImageLength 0 (the whole file) instead of the size
  std::size_t TrailingBytes = 0;      // bytes (0xEE) behind the image, not counted in ImageLength
  std::uint32_t DirTableSlack = 0;    // zero bytes behind the last record, counted in DirTableSize
  TdrDamage Damage;
};

// The bytes of the TDR file. Throws std::invalid_argument for a name that does not fit.
std::vector<std::uint8_t> BuildTdr(const TdrTape& tape);
// Builds the file and writes it (creating its folders); throws std::runtime_error on failure.
void WriteTdr(const std::string& path, const TdrTape& tape);

}  // namespace fixture
