// The directory of one tape, loaded from its TDR file into memory once and read from there.
// Loading checks that every table, description block and the root record lie inside the
// image, so that no later read can leave it. An image holds no state beyond its bytes and is
// never changed after loading: images, and one image, may be read from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tdr/TdrError.h"
#include "tdr/TdrFormat.h"

namespace tdr {

// The test made on a file that the host offers to open: its extension is ".TDR" (in any
// case), at least 4 bytes of it are given and its first dword is 116.
bool IsTdrFile(const std::string& fileName, const unsigned char* data, std::size_t size);

// The name shown for an entry: the base name up to its first space, then "." and the
// extension up to its first space when that is not empty ("README  " + "TXT" = README.TXT).
std::string EntryName(const TdrEntry& entry);
// The same written into `out`, for readers of many entries: gives its length.
constexpr std::size_t kShownNameRoom = 12;
std::size_t WriteEntryName(const TdrEntry& entry, char (&out)[kShownNameRoom]);
// The name a folder record is matched by in a path: base name and extension each without
// trailing spaces and control characters, joined by "." when the extension is not empty.
std::string FolderMatchName(const TdrEntry& entry);
// The tape figures from the head's values and the used space. No recorded time gives an
// average rate and free space of 0; a recorded time beyond the tape's gives no remaining time.
TapeFigures ComputeFigures(std::uint16_t tapeFormat, std::uint16_t tapeSeconds,
                           std::uint16_t recordedSeconds, std::int32_t usedKB);

// True for the Arvid log files that the tape's panel leaves out of the root folder: the 11
// stored name bytes (base name and extension, spaces included) match "AVD?????LOG", "?" any
// byte. The same names in other folders are shown.
bool IsHiddenRootLog(const TdrEntry& entry);
// Megabytes as the tape's information panel shows KB figures: ceil(kb / 1024), computed as
// (kb + 1023) div 1024 in wrapping 32-bit arithmetic.
std::int32_t CeilMegabytes(std::int32_t kb);
// The panel's total: used and free KB summed in wrapping 32-bit arithmetic.
std::int32_t TotalKB(const TapeFigures& figures);

class TdrImage {
 public:
  // Reads the file (other programs may read and write it meanwhile) and keeps its first
  // ImageLength bytes, all of them when that is 0. Throws TdrError naming the file and the
  // fault when the file cannot be read, is shorter than ImageLength or is damaged.
  explicit TdrImage(const std::string& path);
  // The same from the bytes of a whole file read by the caller (nothing: the file could not be
  // read); name stands for the file in error messages.
  static TdrImage FromBytes(std::optional<std::vector<std::uint8_t>> fileBytes, const std::string& name);

  const std::string& Path() const { return path_; }
  const TdrHeader& Header() const { return header_; }
  const TapeFigures& Figures() const { return figures_; }
  std::size_t ImageSize() const { return image_.size(); }

  // Folder records: 0 is the root; the others follow in depth-first order.
  std::uint16_t FolderCount() const { return folderCount_; }
  TdrDirRecord DirRecord(std::uint32_t k) const;
  // Cheap reads of single fields, for walks over the folder table.
  std::uint16_t DirDepth(std::uint32_t k) const;
  std::uint16_t DirFileCount(std::uint32_t k) const;

  // File entries: those of record 0 first, then those of record 1, and so on.
  std::uint32_t FileEntryCount() const { return fileEntryCount_; }
  TdrEntry FileEntry(std::uint32_t i) const;

  // The entry's description text as stored; nothing when it has none (or, for an entry not
  // read from this image, when its block lies outside the image).
  std::optional<std::string> Description(const TdrEntry& entry) const;
  // The same as a view of the image; empty when it has none.
  std::string_view DescriptionText(const TdrEntry& entry) const;

  // Out-of-range record or entry numbers throw std::out_of_range.

 private:
  TdrImage(std::vector<std::uint8_t> fileBytes, std::string path);
  [[noreturn]] void Refuse(const std::string& fault) const;
  std::size_t DirRecordOffset(std::uint32_t k) const;

  std::string path_;
  std::vector<std::uint8_t> image_;
  TdrHeader header_;
  TapeFigures figures_;
  std::uint16_t folderCount_ = 0;
  std::uint32_t fileEntryCount_ = 0;
};

}  // namespace tdr
