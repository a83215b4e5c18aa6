// export --mtree: the tapes as an mtree(5) listing, each tape a top folder of its name,
// so that programs that read mtree list a tape as they list an archive. Names are written as
// mtree requires: every byte outside the printable ASCII letters, and the characters mtree
// gives a meaning, as a backslash and three octal digits. Times are the tapes' wall-clock
// dates in the local zone.
#include <atomic>
#include <ctime>

#include "tapeshelf/cli/RestoreCommands.h"
#include "tapeshelf/engine/Dates.h"

namespace tapeshelf::cli {

namespace {

void AppendMtreeName(std::string& out, std::string_view name) {
  static const char kOctal[] = "01234567";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && c != '\\' && c != '#' && c != '*' && c != '?' && c != '[' && c != ']' &&
        c != '=') {
      out += c;
      continue;
    }
    out += '\\';
    out += kOctal[byte >> 6];
    out += kOctal[(byte >> 3) & 7];
    out += kOctal[byte & 7];
  }
}

// The seconds since the epoch of a DOS date as this zone's wall clock; nothing for no date.
std::optional<long long> EpochSeconds(std::uint32_t dosTime) {
  const std::optional<Moment> m = DosMoment(dosTime);
  if (!m) return std::nullopt;
  std::tm parts{};
  parts.tm_year = m->Year - 1900;
  parts.tm_mon = m->Month - 1;
  parts.tm_mday = m->Day;
  parts.tm_hour = m->Hour;
  parts.tm_min = m->Minute;
  parts.tm_sec = m->Second;
  parts.tm_isdst = -1;
  const std::time_t t = std::mktime(&parts);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<long long>(t);
}

// An entry's path in UTF-8 as a file system shows the tape: the N-th of twin folders named
// "NAME (N)" rather than NAME:N, so that a tool that reads the listing into files gets a
// name every system takes. The path of the folder of the entries before is kept, as the entries
// of one folder lie side by side.
class TwinNumberedPaths {
 public:
  explicit TwinNumberedPaths(const Tape& tape) : tape_(tape) {}
  const std::string& Utf8(std::uint32_t index) {
    const Entry& e = tape_.Entries[index];
    if (e.Parent != folder_) {
      folder_ = e.Parent;
      folderPath_.clear();
      if (folder_ != kTapeRoot) {
        folderPath_ = Name(folder_);
        for (std::uint32_t at = tape_.Entries[folder_].Parent; at != kTapeRoot; at = tape_.Entries[at].Parent)
          folderPath_.insert(0, Name(at) + "/");
        folderPath_ += '/';
      }
    }
    path_ = folderPath_ + Name(index);
    return path_;
  }

 private:
  std::string Name(std::uint32_t index) const {
    std::string name = tape_.Utf8(tape_.EntryName(tape_.Entries[index]));
    tape_.AppendTwinNumber(name, index);
    return name;
  }
  const Tape& tape_;
  std::uint32_t folder_ = kTapeRoot - 1;
  std::string folderPath_, path_;
};

}  // namespace

int RunMtreeExport(const CommandLine& line, Console& console) {
  const ShelfScan scan = ScanShelf(line.Paths);
  bool trouble = ReportScanFaults(scan, console);
  ::tzset();
  console.Out("#mtree\n");
  std::atomic<bool> unreadable{false};
  OrderedOutput output = MakeOutput(console);
  ReadShelf(scan.Catalogues, JobsOf(line), output, [&](std::size_t index, LoadedCatalogue& catalogue) {
    if (ReportUnread(index, catalogue, output, unreadable)) return;
    const Tape& tape = *catalogue.Loaded;
    std::string text = "./";
    AppendMtreeName(text, tape.Name);
    text += " type=dir mode=0755\n";
    EntryPaths paths(tape);
    TwinNumberedPaths numbered(tape);
    for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
      const Entry& e = tape.Entries[i];
      text += "./";
      AppendMtreeName(text, tape.Name);
      text += '/';
      AppendMtreeName(text, tape.Twins.empty() ? paths.Utf8(i) : numbered.Utf8(i));
      if (e.Kind == EntryKind::Folder) {
        text += " type=dir mode=0755";
      } else {
        text += " type=file mode=0644 size=";
        text += std::to_string(e.Size);
      }
      if (const std::optional<long long> seconds = EpochSeconds(e.DosTime)) {
        text += " time=";
        text += std::to_string(*seconds);
        text += ".0";
      }
      text += '\n';
      if (text.size() >= kPieceSize) output.Add(index, text);
    }
    output.Add(index, text);
  });
  trouble = trouble || unreadable;
  if (!console.Good() || trouble) return kExitTrouble;
  return kExitDone;
}

}  // namespace tapeshelf::cli
