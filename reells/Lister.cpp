#include "reells/Lister.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "avt/AvtWalk.h"
#include "console/Output.h"
#include "text/CodePages.h"
#include "text/Columns.h"
#include "text/DosTime.h"
#include "text/ListingOrder.h"
#include "text/Numbers.h"
#include "text/Texts.h"

namespace reells {

namespace {

// The longest item line without its line end: the name column, a size of up to 32 bytes
// (wider than its column of 15, it is written whole), the date and time, two spaces and a
// description of 255 bytes.
constexpr std::size_t kMaxItemLine = 20 + 32 + 1 + 10 + 1 + 5 + 2 + text::kMaxText;

void WriteDos(char* out, std::string_view stored) {
  for (const char c : stored) *out++ = static_cast<char>(text::WinToDosByte(static_cast<unsigned char>(c)));
}

void WriteTwoDigits(char*& out, int value) {
  *out++ = char('0' + value / 10 % 10);
  *out++ = char('0' + value % 10);
}

// Writes the item line into `line` (room for kMaxItemLine bytes) and returns its length, the
// line end left to the writer. The columns are those the text kit gives, written in one pass as
// this runs for every listed entry: text::FitLeftAligned(name, 20); text::PadRightAligned(size,
// 15) (a wider size is written whole), the size grouped by
// text::ThousandSep, a folder's in angle brackets and a file's followed by a space;
// text::DateStr and text::TimeStr of the time stamp (fields of the DOS packed time never pass
// two digits, its years four); then two spaces and the description when there is one.
// Texts are converted from the catalogue's code page to the console's as they are written.
std::size_t WriteItemLine(char* line, const avt::FolderList& list, const avt::FolderItem& item) {
  char* out = line;
  const std::string_view name = list.Name(item);
  const std::size_t nameBytes = std::min<std::size_t>(name.size(), 20);
  WriteDos(out, name.substr(0, nameBytes));
  std::memset(out + nameBytes, ' ', 20 - nameBytes);
  out += 20;

  char size[32];
  char* const sizeEnd = size + sizeof size;
  char* sizeAt = sizeEnd;
  const bool folder = item.Child != 0;
  *--sizeAt = folder ? '>' : ' ';
  // As a signed 64-bit figure, as text::IntToStr writes it: only sums gone round give a sign.
  const auto signedSize = static_cast<std::int64_t>(item.Size);
  std::uint64_t value = signedSize < 0 ? 0 - std::uint64_t(signedSize) : std::uint64_t(signedSize);
  for (int digits = 0; digits == 0 || value != 0; ++digits, value /= 10) {
    if (digits > 0 && digits % 3 == 0) *--sizeAt = ',';
    *--sizeAt = char('0' + value % 10);
  }
  if (signedSize < 0) *--sizeAt = '-';
  if (folder) *--sizeAt = '<';
  const std::size_t sizeBytes = std::size_t(sizeEnd - sizeAt);
  if (sizeBytes >= 15) {
    std::memcpy(out, sizeAt, sizeBytes);
    out += sizeBytes;
  } else {
    std::memset(out, ' ', 15 - sizeBytes);
    std::memcpy(out + 15 - sizeBytes, sizeAt, sizeBytes);
    out += 15;
  }

  const text::DosDateTime time = text::DecodeDosTime(item.Time);
  *out++ = ' ';
  WriteTwoDigits(out, time.Day);
  *out++ = '.';
  WriteTwoDigits(out, time.Month);
  *out++ = '.';
  WriteTwoDigits(out, time.Year / 100);
  WriteTwoDigits(out, time.Year);
  *out++ = ' ';
  WriteTwoDigits(out, time.Hour);
  *out++ = ':';
  WriteTwoDigits(out, time.Minute);

  const std::string_view description = list.Description(item);
  if (!description.empty()) {
    *out++ = ' ';
    *out++ = ' ';
    WriteDos(out, description);
    out += description.size();
  }
  return std::size_t(out - line);
}

// How many items ahead of the one being written the listing fetches texts.
constexpr std::size_t kTextsAhead = 16;

// Lists each folder as the walk hands it out: its heading, its items and either the total of
// their sizes or (recursive) nothing, its subfolders following.
class Listing : public avt::FolderVisitor {
 public:
  Listing(const std::string& path, const ListOptions& options) : options_(options) { paths_.push_back(path); }

  bool KeepFile(std::string_view) override { return !options_.DirsOnly; }

  bool VisitFolder(std::uint32_t tag, avt::FolderList& folder) override {
    const std::string path = std::move(paths_[tag]);
    paths_[tag] = std::string();
    console::WriteLine(path.empty() ? "[Root]" : path);
    std::uint64_t total = 0;
    const std::span<avt::FolderItem> items = folder.Items();
    if (!options_.DirsOnly) {
      char line[kMaxItemLine];
      for (std::size_t i = 0; i < items.size(); ++i) {
#if defined(__GNUC__)
        // In listing order the texts are read far apart: ask for them ahead of time.
        if (i + kTextsAhead < items.size()) __builtin_prefetch(folder.Name(items[i + kTextsAhead]).data());
#endif
        console::WriteLine(std::string_view(line, WriteItemLine(line, folder, items[i])));
        total += items[i].Size;
      }
      console::WriteLine();
    }
    if (!options_.Recursive) {
      console::Write(text::FitLeftAligned("Total :", 20));
      std::string totalText = "<";
      totalText += text::ThousandSep(text::BigIntToStr(std::int64_t(total), 0));
      totalText += ">";
      console::WriteLine(text::PadRightAligned(totalText, 15));
      return false;
    }
    for (avt::FolderItem& item : items) {
      if (item.Child == 0) continue;
      item.Tag = static_cast<std::uint32_t>(paths_.size());
      std::string sub = path + "\\";
      const std::string_view name = folder.Name(item);
      for (const char c : name) sub += static_cast<char>(text::WinToDosByte(static_cast<unsigned char>(c)));
      paths_.push_back(text::CutText(std::move(sub)));
    }
    return true;
  }

 private:
  const ListOptions& options_;
  std::vector<std::string> paths_;  // the headings of the folders handed out, by tag
};

}  // namespace

void ShowAvtInfo(const avt::AvtImage& image) {
  const avt::AvtHeader& header = image.Header();
  const avt::AvtTapeRecord& tape = image.TapeRecord();
  console::WriteLine("AVT file info");
  console::WriteLine("AVT version  : " + text::IntToStr(header.Version));
  console::WriteLine("AVT checksum : " + text::IntToStr(header.Checksum));
  if (tape.Next != 0) console::WriteLine("Warning! NEXT field is not zero");
  console::WriteLine("Tape format  : " + text::IntToStr(tape.Format));
  console::WriteLine("Tape length  : " + text::IntToStr(tape.Length));
  if (tape.HasName())
    console::WriteLine("Tape name    : " + tape.TapeName());
  else
    console::WriteLine("Tape ID      : " + text::HexStr(tape.TapeId(), 8));
  console::WriteLine("Used sectors : " + text::ThousandSep(text::IntToStr(header.UsedSectors)));
  console::WriteLine();
}

void ListDir(avt::AvtImage& image, const std::string& path, std::uint32_t offset, const ListOptions& options) {
  Listing listing(path, options);
  avt::WalkFolders(image, offset, 0, listing);
}

}  // namespace reells
