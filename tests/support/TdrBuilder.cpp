/*
 * Turns a tree of folders and files into the bytes of a catalogue image: header, file table,
 * folder table, descriptions, then optional trailing bytes. Walk flattens the tree into two lists,
 * whose lengths fix the table offsets; BuildTdr then fills the tables and, last, the header.
 * Values given in the rows or in TdrDamage replace the derived ones where they are stored, without
 * moving the real layout, so tests can build images that contradict themselves.
 */
#include "tests/support/TdrBuilder.h"

#include <stdexcept>

#include "tests/support/Files.h"

namespace fixture {

namespace {

// Numbers are stored low byte first into space that must already exist: Word(0, 0x1234) writes 34
// 12 in hex and does not grow Data.
struct Bytes {
  std::vector<std::uint8_t> Data;

  void Word(std::size_t at, std::uint32_t value) {
    Data[at] = static_cast<std::uint8_t>(value);
    Data[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void Dword(std::size_t at, std::uint32_t value) {
    Word(at, value & 0xFFFF);
    Word(at + 2, value >> 16);
  }
};

// A folder record holds its depth at 0, an entry at 2 and the file count at 38; bytes 34 to 37
// stay zero.
constexpr std::size_t kHeader = 116, kEntry = 32, kRecord = 40;

// One entry as the tables hold it, with where its description is to go.
struct Placed {
  std::string Name;
  std::uint32_t Size;
  std::uint8_t Attributes;
  std::uint16_t Date, Time;
  // Points into the caller's tree, which must outlive the lists made by Walk.
  const std::optional<std::string>* Description;
  std::optional<std::uint32_t> DescriptionOffset;
};

struct FolderRow {
  std::uint16_t Depth;
  std::uint16_t FileCount;
  Placed Entry;
};

Placed PlaceFile(const TdrFileRow& file) {
  return {file.Name, file.Size, file.Attributes, file.Date, file.Time, &file.Description, file.DescriptionOffset};
}

// Goes depth first, a folder before its children. A root with file A and a subfolder with file B
// gives rows of depth 0 and 1, and files A, B. An overridden Depth or FileCount changes just that
// stored row: children still count from the real nesting.
void Walk(const TdrFolderRow& folder, std::uint16_t depth, std::vector<FolderRow>& rows,
          std::vector<Placed>& files) {
  rows.push_back({folder.Depth.value_or(depth),
                  folder.FileCount.value_or(static_cast<std::uint16_t>(folder.Files.size())),
                  {folder.Name, folder.Size, folder.Attributes, folder.Date, folder.Time, &folder.Description,
                   folder.DescriptionOffset}});
  // The file table follows the folder table's order, so the files go in as their folder does.
  for (const TdrFileRow& file : folder.Files) files.push_back(PlaceFile(file));
  for (const TdrFolderRow& child : folder.Folders) Walk(child, static_cast<std::uint16_t>(depth + 1), rows, files);
}

// Splits at the last dot and pads with spaces to 8 + 3 bytes without the dot: "REPORT.TX" becomes
// "REPORT", two spaces, "TX", one space. Letter case is kept, and longer parts throw.
void WriteName(Bytes& out, std::size_t at, const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.size() > 8 || extension.size() > 3) throw std::invalid_argument("not an 8.3 name: " + name);
  for (std::size_t i = 0; i < 11; ++i) out.Data[at + i] = ' ';
  for (std::size_t i = 0; i < base.size(); ++i) out.Data[at + i] = static_cast<std::uint8_t>(base[i]);
  for (std::size_t i = 0; i < extension.size(); ++i) out.Data[at + 8 + i] = static_cast<std::uint8_t>(extension[i]);
}

}  // namespace

// The modifiers here return a changed copy, so calls can be chained and one row can serve as the
// base of several.
TdrFileRow TdrFileRow::Described(std::string text) const {
  TdrFileRow copy = *this;
  copy.Description = std::move(text);
  return copy;
}

TdrFileRow TdrFileRow::Dated(std::uint16_t date, std::uint16_t time) const {
  TdrFileRow copy = *this;
  copy.Date = date;
  copy.Time = time;
  return copy;
}

TdrFileRow TdrFileRow::WithAttributes(std::uint8_t attributes) const {
  TdrFileRow copy = *this;
  copy.Attributes = attributes;
  return copy;
}

TdrFolderRow TdrFolderRow::Described(std::string text) const {
  TdrFolderRow copy = *this;
  copy.Description = std::move(text);
  return copy;
}

TdrFolderRow TdrFolderRow::Dated(std::uint16_t date, std::uint16_t time) const {
  TdrFolderRow copy = *this;
  copy.Date = date;
  copy.Time = time;
  return copy;
}

TdrFolderRow TdrFolderRow::WithAttributes(std::uint8_t attributes) const {
  TdrFolderRow copy = *this;
  copy.Attributes = attributes;
  return copy;
}

TdrFileRow TdrFile(std::string name, std::uint32_t size) {
  TdrFileRow file;
  file.Name = std::move(name);
  file.Size = size;
  return file;
}

TdrFolderRow TdrFolder(std::string name, std::vector<TdrFileRow> files, std::vector<TdrFolderRow> folders) {
  TdrFolderRow folder;
  folder.Name = std::move(name);
  folder.Files = std::move(files);
  folder.Folders = std::move(folders);
  return folder;
}

std::vector<std::uint8_t> BuildTdr(const TdrTape& tape) {
  std::vector<FolderRow> rows;
  std::vector<Placed> files;
  Walk(tape.Root, 0, rows, files);
  // Walk puts the root first, so front() exists and is the root row.
  if (tape.Damage.NoRoot) rows.front().Depth = 1;

  // With 3 files, 2 folders and no slack, the file table starts at 116, the folder table at 116 +
  // 3 * 32 = 212, and the descriptions at 212 + 2 * 40 = 292.
  const std::size_t fileTable = kHeader;
  const std::size_t folderTable = fileTable + files.size() * kEntry;
  const std::size_t folderTableSize = rows.size() * kRecord + tape.DirTableSlack;
  const std::size_t descriptionBase = folderTable + folderTableSize;

  Bytes out;
  out.Data.assign(descriptionBase, 0);
  // Collected apart, because `out` keeps its size while the tables are being filled.
  std::vector<std::uint8_t> descriptions;
  auto writeEntry = [&](std::size_t at, const Placed& entry) {
    WriteName(out, at, entry.Name);
    out.Data[at + 11] = entry.Attributes;
    std::uint32_t offset = 0;
    if (entry.Description->has_value()) {
      const std::string& text = **entry.Description;
      // Offsets count from 1, since 0 means no description. A first text of 3 bytes gets offset 1
      // and takes 2 + 3 bytes, so the next gets 6. A present but empty text still gets an offset
      // and a zero length.
      offset = static_cast<std::uint32_t>(descriptions.size() + 1);
      descriptions.push_back(static_cast<std::uint8_t>(text.size()));
      descriptions.push_back(static_cast<std::uint8_t>(text.size() >> 8));
      descriptions.insert(descriptions.end(), text.begin(), text.end());
    }
    // An overriding offset replaces the stored number alone; the text itself is still appended.
    out.Dword(at + 16, entry.DescriptionOffset.value_or(offset));
    out.Word(at + 22, entry.Time);
    out.Word(at + 24, entry.Date);
    out.Dword(at + 28, entry.Size);
  };
  // Folders are written first, so their descriptions precede those of the files, although the file
  // table lies earlier in the image.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::size_t at = folderTable + k * kRecord;
    out.Word(at, rows[k].Depth);
    writeEntry(at + 2, rows[k].Entry);
    out.Word(at + 38, rows[k].FileCount);
  }
  for (std::size_t i = 0; i < files.size(); ++i) writeEntry(fileTable + i * kEntry, files[i]);
  out.Data.insert(out.Data.end(), descriptions.begin(), descriptions.end());

  const TdrDamage& damage = tape.Damage;
  // Taken before the trailing bytes are added, so the stored length does not count them.
  const std::uint32_t imageSize = static_cast<std::uint32_t>(out.Data.size());
  out.Dword(0, damage.FirstDword.value_or(116));
  out.Dword(4, damage.DirTableOffset.value_or(static_cast<std::uint32_t>(folderTable)));
  out.Dword(8, damage.ImageLength.value_or(tape.ImageLengthZero ? 0 : imageSize));
  out.Dword(16, damage.DirTableSize.value_or(static_cast<std::uint32_t>(folderTableSize)));
  out.Word(24, tape.Format);
  out.Word(28, tape.TapeSeconds);
  out.Word(30, tape.RecordedSeconds);
  out.Dword(36, damage.DescriptionBase.value_or(static_cast<std::uint32_t>(descriptionBase)));

  out.Data.insert(out.Data.end(), tape.TrailingBytes, 0xEE);
  // Cutting comes last, so the header still describes the full image; a CutTo beyond the end
  // changes nothing.
  if (damage.CutTo && *damage.CutTo < out.Data.size()) out.Data.resize(*damage.CutTo);
  return out.Data;
}

void WriteTdr(const std::string& path, const TdrTape& tape) { WriteBytes(path, BuildTdr(tape)); }

}  // namespace fixture
