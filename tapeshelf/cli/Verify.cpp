// verify CATALOGUE[:FOLDER] DIR: a restored copy (or the original) against a tape folder, entry
// by entry, folder by folder: what is missing in DIR, there with another size or date, or
// there and not on the tape.
#include <sys/stat.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tapeshelf/cli/Records.h"
#include "tapeshelf/cli/RestoreCommands.h"
#include "tapeshelf/engine/Catalogue.h"
#include "tapeshelf/engine/Dates.h"
#include "tapeshelf/engine/LocalTree.h"
#include "tapeshelf/engine/Match.h"

namespace tapeshelf::cli {

namespace {

const std::vector<std::string> kColumns = {"difference", "kind",       "path",      "local_size", "tape_size",
                                           "local_date", "tape_date",  "checked",   "bytes",      "differences",
                                           "extra"};

// The catalogue file named by CATALOGUE, found as every command finds a catalogue named on
// the command line (in any case, ".AVT" or ".TDR" added to a name without an extension), or
// nothing when no such file exists.
std::optional<std::string> CatalogueFileOf(const std::string& name) {
  const std::string found = FindCatalogueFile(name);
  struct stat info;
  if (::stat(found.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return found;
  return std::nullopt;
}

// The catalogue and the folder of "CATALOGUE[:FOLDER]": the whole text when it names a file,
// else split at the last ":" before which a catalogue is found, as FOLDER may hold twin marks
// (DOCS/LETTERS:2); when none is found, at the first ":", so that the catalogue named is the
// one reported missing.
std::pair<std::string, std::string> SplitCatalogue(const std::string& operand) {
  if (const auto whole = CatalogueFileOf(operand)) return {*whole, ""};
  const std::size_t first = operand.find(':');
  if (first == std::string::npos) return {operand, ""};
  for (std::size_t colon = operand.rfind(':'); colon != first; colon = operand.rfind(':', colon - 1))
    if (const auto file = CatalogueFileOf(operand.substr(0, colon))) return {*file, operand.substr(colon + 1)};
  const std::string named = operand.substr(0, first);
  return {CatalogueFileOf(named).value_or(named), operand.substr(first + 1)};
}

Json DateJson(std::uint32_t dosTime) {
  const std::optional<Moment> m = DosMoment(dosTime);
  return m ? Json(IsoText(*m)) : Json(nullptr);
}

class Verifier {
 public:
  Verifier(const Tape& tape, const CommandLine& line, Console& console, const ZoneClock& clock)
      : tape_(tape), console_(console), clock_(clock), writer_(line.Format, kColumns), strict_(line.Restore.Strict) {
    rule_.Dates = !line.Restore.IgnoreDates;
    rule_.DstHour = line.Restore.DstHour;
  }

  // Compares the tape folder (kTapeRoot for the root, or a file) with the local folder.
  void Run(std::uint32_t start, const std::string& dir) {
    out_ = writer_.Header();
    if (start != kTapeRoot && tape_.Entries[start].Kind == EntryKind::File) {
      CompareSingleFile(start, dir);
    } else {
      struct Pending {
        std::uint32_t Folder;
        std::string TapePath, LocalPath, Shown;
      };
      std::vector<Pending> pending{{start, "", dir, ""}};
      while (!pending.empty()) {
        Pending folder = std::move(pending.back());
        pending.pop_back();
        std::vector<Pending> inner;
        CompareFolder(folder.Folder, folder.TapePath, folder.LocalPath, [&](std::uint32_t sub, std::string tapePath,
                                                                           std::string localPath) {
          inner.push_back({sub, std::move(tapePath), std::move(localPath), ""});
        });
        for (auto it = inner.rbegin(); it != inner.rend(); ++it) pending.push_back(std::move(*it));
      }
    }
    Json summary;
    summary["difference"] = "summary";
    summary["checked"] = checked_;
    summary["bytes"] = bytes_;
    summary["differences"] = differences_;
    summary["extra"] = extra_;
    if (writer_.Format() == OutputFormat::Json) summary.erase("difference");
    writer_.Append(out_, std::to_string(checked_) + " entries checked, " + std::to_string(bytes_) + " bytes, " +
                             std::to_string(differences_) + " differences, " + std::to_string(extra_) + " extra",
                   summary);
    Flush();
  }

  bool Equal() const { return differences_ == 0; }
  bool Trouble() const { return trouble_; }

 private:
  void Flush() {
    console_.Out(out_);
    out_.clear();
  }

  void Report(const char* difference, const std::string& path, bool folder, Json object) {
    object["difference"] = difference;
    object["kind"] = folder ? "folder" : "file";
    object["path"] = path;
    // Keys in the order of the columns.
    Json ordered;
    for (const std::string& column : kColumns)
      if (object.contains(column)) ordered[column] = object[column];
    writer_.Append(out_, std::string(difference) + "  " + Printable(path) + (folder ? "/" : ""), ordered);
    if (out_.size() >= kPieceSize) Flush();
  }

  // Counts an entry and everything below it as checked.
  void Count(std::uint32_t index) {
    const Entry& e = tape_.Entries[index];
    if (e.Kind == EntryKind::File) {
      ++checked_;
      bytes_ += e.Size;
      return;
    }
    ++checked_;
    std::vector<std::uint32_t> folders{index};
    while (!folders.empty()) {
      const auto [begin, end] = tape_.Children(folders.back());
      folders.pop_back();
      for (std::uint32_t i = begin; i < end; ++i) {
        ++checked_;
        if (tape_.Entries[i].Kind == EntryKind::File)
          bytes_ += tape_.Entries[i].Size;
        else
          folders.push_back(i);
      }
    }
  }

  void Missing(std::uint32_t index, const std::string& path) {
    Count(index);
    ++differences_;
    Report("missing", path, tape_.Entries[index].Kind == EntryKind::Folder, Json::object());
  }

  // A tape file against the local file found for it.
  void CompareFile(std::uint32_t index, const std::string& path, const LocalEntry& local) {
    const Entry& e = tape_.Entries[index];
    Count(index);
    if (!SizesMatch(local.Size, e.Size)) {
      ++differences_;
      Report("size", path, false, {{"local_size", local.Size}, {"tape_size", e.Size}});
      return;
    }
    const std::int64_t wall = clock_.WallSeconds(local.ModifiedSeconds);
    if (rule_.Dates && CompareDates(wall, e.DosTime, rule_.DstHour) == DateMatch::Differs) {
      ++differences_;
      Report("date", path, false, {{"local_date", WallText(wall)}, {"tape_date", DateJson(e.DosTime)}});
    }
  }

  bool FullyEqual(std::uint32_t index, const LocalEntry& local) const {
    const Entry& e = tape_.Entries[index];
    return SizesMatch(local.Size, e.Size) &&
           (!rule_.Dates ||
            CompareDates(clock_.WallSeconds(local.ModifiedSeconds), e.DosTime, rule_.DstHour) != DateMatch::Differs);
  }

  void CompareSingleFile(std::uint32_t index, const std::string& dir) {
    const std::string name = tape_.Utf8(tape_.EntryName(tape_.Entries[index]));
    std::vector<LocalEntry> locals;
    std::string fault;
    if (!ReadLocalFolder(dir, locals, fault)) {
      console_.Err(FaultLine(dir, "cannot read folder: " + fault));
      trouble_ = true;
      return;
    }
    const std::string folded = FoldedTapeName(tape_, tape_.EntryName(tape_.Entries[index]));
    for (const LocalEntry& local : locals)
      if (local.Kind == LocalKind::File &&
          CompareNames(FoldedLocalName(local.Name), folded, tape_.Format) != NameMatch::None) {
        CompareFile(index, name, local);
        return;
      }
    Missing(index, name);
  }

  template <typename Descend>
  void CompareFolder(std::uint32_t folder, const std::string& tapePath, const std::string& localPath,
                     const Descend& descend) {
    std::vector<LocalEntry> locals;
    std::string fault;
    const auto [begin, end] = tape_.Children(folder);
    if (!ReadLocalFolder(localPath, locals, fault)) {
      // Reported, and the rest is checked; what lies below is not counted as present.
      console_.Err(FaultLine(localPath, "cannot read folder: " + fault));
      trouble_ = true;
      return;
    }
    const auto join = [](const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; };
    std::unordered_map<std::string, std::vector<std::size_t>> byName;
    std::vector<std::string> folded(locals.size());
    for (std::size_t i = 0; i < locals.size(); ++i) {
      folded[i] = FoldedLocalName(locals[i].Name);
      byName[folded[i]].push_back(i);
    }
    std::vector<bool> used(locals.size(), false);
    for (std::uint32_t index = begin; index < end; ++index) {
      const Entry& e = tape_.Entries[index];
      // The N-th of twin folders goes by its name in a path, NAME:N, as ls writes it, both in
      // what is reported and in the local folder it is compared with.
      std::string name = tape_.Utf8(tape_.EntryName(e)), tapeFolded = FoldedTapeName(tape_, tape_.EntryName(e));
      tape_.AppendTwinMark(name, index);
      tape_.AppendTwinMark(tapeFolded, index);
      const std::string path = join(tapePath, name);
      const LocalKind wanted = e.Kind == EntryKind::Folder ? LocalKind::Folder : LocalKind::File;
      std::optional<std::size_t> found;
      if (const auto it = byName.find(tapeFolded); it != byName.end())
        for (const std::size_t i : it->second)
          if (!used[i] && locals[i].Kind == wanted &&
              (!found || (wanted == LocalKind::File && FullyEqual(index, locals[i]) && !FullyEqual(index, locals[*found]))))
            found = i;
      if (!found && wanted == LocalKind::File && tape_.Format == CatalogueFormat::Tdr)
        for (std::size_t i = 0; i < locals.size() && !found; ++i)
          if (!used[i] && locals[i].Kind == LocalKind::File &&
              CompareNames(folded[i], tapeFolded, tape_.Format) == NameMatch::Alias && FullyEqual(index, locals[i]))
            found = i;
      if (!found) {
        Missing(index, path);
        continue;
      }
      used[*found] = true;
      if (wanted == LocalKind::Folder) {
        ++checked_;
        descend(index, path, localPath + "/" + locals[*found].Name);
      } else {
        CompareFile(index, path, locals[*found]);
      }
    }
    for (std::size_t i = 0; i < locals.size(); ++i) {
      if (used[i]) continue;
      ++extra_;
      if (strict_) ++differences_;
      Report("extra", join(tapePath, locals[i].Name), locals[i].Kind == LocalKind::Folder, Json::object());
    }
  }

  const Tape& tape_;
  Console& console_;
  const ZoneClock& clock_;
  RecordWriter writer_;
  MatchRule rule_;
  bool strict_;
  std::string out_;
  std::uint64_t checked_ = 0, bytes_ = 0, differences_ = 0, extra_ = 0;
  bool trouble_ = false;
};

}  // namespace

int RunVerify(const CommandLine& line, Console& console) {
  const auto [catalogue, folder] = SplitCatalogue(line.Catalogue);
  std::optional<ZoneClock> clock;
  try {
    clock.emplace(line.Restore.Zone);
  } catch (const std::invalid_argument& e) {
    console.Err(FaultLine("--tz", e.what()));
    return kExitTrouble;
  }
  std::string fault;
  const std::optional<Tape> tape = LoadCatalogue(catalogue, fault);
  if (!tape) {
    console.Err(FaultLine(catalogue, fault));
    return kExitTrouble;
  }
  const std::optional<std::uint32_t> start = FindEntry(*tape, folder);
  if (!start) {
    console.Err(FaultLine(catalogue, "no folder or file '" + folder + "' on tape " + tape->Name));
    return kExitTrouble;
  }
  struct stat info;
  if (::stat(line.Restore.Dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    console.Err(FaultLine(line.Restore.Dir, "not a folder that can be read"));
    return kExitTrouble;
  }
  Verifier verifier(*tape, line, console, *clock);
  verifier.Run(*start, line.Restore.Dir);
  if (!console.Good() || verifier.Trouble()) return kExitTrouble;
  return verifier.Equal() ? kExitDone : kExitNoMatch;
}

}  // namespace tapeshelf::cli
