// One AVT catalogue loaded into memory, read by offset. Opening gives the image or the reason
// it cannot be had; the image never prints and never ends the process, and it holds no state
// outside itself, so that any number of images may be open at once, each in a thread of its
// own (one image is not shared between threads: its reads move its position and fill its
// folder-size memo).
//
// Reads follow one rule: a read that reaches past the end of the file (an offset of 2^31 or
// more counts as past the end) gives zeros and leaves the image failed, and every later read
// of that image gives zeros too. A zero entry is a file with an empty name, size 0, time 0 and
// no links, so walks end soon after a bad offset. Walks are iterative and never follow a link
// back to an entry on the path being walked, so cyclic files end too; a walk that reads more
// entries than the file can hold side by side (links shared by many entries) stops there.
// Walks may nest: a walk started from a visit has a path of its own.
//
// Texts come back as stored, in the catalogue's code page (ANSI 1251), by the catalogue's own
// rule for chained texts: the pieces of the chain joined up to 255 bytes, then every CR LF pair
// removed. The console programs convert them with the text kit (text/CodePages.h).
//
//   std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::Open(name);
//   if (auto* error = std::get_if<avt::AvtOpenError>(&opened)) { ... }
//   avt::AvtImage& image = std::get<avt::AvtImage>(opened);
//   image.WalkTree(image.Header().RootOffset, [&](const avt::AvtEntry& e) { ... image.EntryName(e) ... });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "avt/AvtFormat.h"

namespace avt {

enum class AvtOpenError {
  NotFound,    // no file of that name
  CannotOpen,  // it is there but cannot be opened for reading (no permission, a folder, ...)
  NoMemory,    // no memory for an image of the file's size
  NotAvt,      // the file does not begin with the signature "AVTP" (a file shorter than 4 bytes neither)
};

class AvtImage {
 public:
  // Loads the whole file under exactly this name (the caller resolves its case). Read errors
  // while loading are not reported: what could not be read stays zero.
  static std::variant<AvtImage, AvtOpenError> Open(const std::string& fileName);
  // The same, loaded into `buffer`, which the caller keeps for the next file: a reader of many
  // files asks the system for their memory once. The image reads from `buffer`, which must
  // outlive it unchanged.
  static std::variant<AvtImage, AvtOpenError> Open(const std::string& fileName, std::vector<std::uint8_t>& buffer);
  // The same for the bytes of a whole file already in memory (NotAvt or NoMemory only).
  static std::variant<AvtImage, AvtOpenError> FromBytes(const std::vector<std::uint8_t>& fileBytes);

  AvtImage(AvtImage&&) noexcept;
  AvtImage& operator=(AvtImage&&) noexcept;
  ~AvtImage();

  // The header and the tape record as read when the image was opened (zeros where they lie
  // past the end of the file).
  const AvtHeader& Header() const { return header_; }
  const AvtTapeRecord& TapeRecord() const { return tape_; }
  // Bytes of the file.
  std::uint64_t Size() const { return size_; }
  // True once a read has reached past the end of the file.
  bool Failed() const { return failed_; }
  // True once a walk of a folder level (WalkTree, FindDir) met a link back into its path or
  // stopped at its limit: signs of a damaged file.
  bool Irregular() const { return irregular_; }
  // The most entries the file holds side by side (one more, so that an empty file has room for
  // its zero entry). In a file where no entry is reached twice, a walk reads no more entries
  // than this; a walk that gets further is going round shared links and stops there.
  std::uint64_t EntryRoom() const { return size_ / kAvtEntrySize + 1; }

  AvtEntry ReadEntry(std::uint32_t offset);
  // The text chained at `offset`, joined up to 255 bytes with CR LF pairs removed; empty for 0.
  // Every block of the chain is read, also past the 255 bytes; a chain that comes back to a
  // block already read ends there.
  std::string ReadText(std::uint32_t offset);
  // The entry's name as stored: inline (up to 16 or 12 bytes, ending at the first zero byte)
  // or chained, by its text kind.
  std::string EntryName(const AvtEntry& e);
  // The entry's description as stored; empty when it has none.
  std::string EntryDescription(const AvtEntry& e);
  // The same three appended to `out`, for readers of many entries that keep their texts in one
  // buffer. The reads are the same: an image fails in the same place either way.
  void AppendText(std::uint32_t offset, std::string& out);
  void AppendEntryName(const AvtEntry& e, std::string& out);
  void AppendEntryDescription(const AvtEntry& e, std::string& out);
  // Sum of the sizes of all files in the tree at `offset` and in all trees below it; 0 for
  // offset 0. Each folder's size is computed once per image; once the image has failed, every
  // non-zero offset gives 0 (as re-reading it would).
  std::uint64_t DirSize(std::uint32_t offset);
  // Calls visit for every entry of the tree at `offset` (one folder level, never its Child) in
  // pre-order: entry, its Left tree, its Right tree. Nothing for offset 0.
  void WalkTree(std::uint32_t offset, const std::function<void(const AvtEntry&)>& visit);
  // Looks a folder up by its path below the root: components in code page 866 (as the console
  // programs' configurations write them), "\" or "/" between them, compared with the names
  // converted to code page 866 without regard to case. Not found for an empty path, a missing
  // component, a file, or a folder with no entries on the way (the last component included).
  std::optional<AvtEntry> FindDir(const std::string& path);

 private:
  class PathMarks;
  class WalkPath;

  AvtImage(std::unique_ptr<std::uint8_t[]> bytes, std::uint64_t size);
  AvtImage(const std::uint8_t* bytes, std::uint64_t size);
  static std::variant<AvtImage, AvtOpenError> Load(AvtImage image);

  void Seek(std::uint32_t position);
  void Read(std::uint8_t* out, std::size_t count);
  // Seeks to `offset` and reads a 40-byte record in place: its bytes in the image, or zeros.
  const std::uint8_t* ReadRecord(std::uint32_t offset);
  template <typename Visit>
  void Walk(std::uint32_t offset, Visit&& visit);

  std::unique_ptr<std::uint8_t[]> owned_;  // the bytes, unless they are the caller's
  const std::uint8_t* bytes_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  bool failed_ = false;
  bool irregular_ = false;
  AvtHeader header_;
  AvtTapeRecord tape_;
  std::unordered_map<std::uint32_t, std::uint64_t> dirSizes_;
  // Walks nest (a folder's size is computed while its parent folder is walked); each open walk
  // has its own marks, kept for reuse and left clear when the walk ends.
  std::vector<std::unique_ptr<PathMarks>> pathPool_;
  std::size_t walksOpen_ = 0;
};

}  // namespace avt
