/*
 * Works on a tape held as a flat list of entries with one shared text store. Paths are built by
 * following Parent indexes up to kTapeRoot, and repeated folder names are told apart through the
 * sorted Twins list. The sums are computed per tape and then added into totals.
 */
#include "tapeshelf/engine/Tape.h"

#include <algorithm>

#include "tapeshelf/engine/Dates.h"
#include "text/TwinMarks.h"

namespace tapeshelf {

const char* FormatName(CatalogueFormat format) { return format == CatalogueFormat::Avt ? "AVT" : "TDR"; }

const char* KindName(EntryKind kind) { return kind == EntryKind::File ? "file" : "folder"; }

std::string Tape::StoredPath(std::uint32_t index) const {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t at = index; at != kTapeRoot; at = Entries[at].Parent) chain.push_back(at);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // The second test keeps the slash after a first component with an empty name.
    if (!path.empty() || it != chain.rbegin()) path += '/';
    path += EntryName(Entries[*it]);
    AppendTwinMark(path, *it);
  }
  return path;
}

std::uint32_t Tape::Twin(std::uint32_t index) const {
  // Needs Twins sorted by entry. With {(3,2), (7,3)}, index 7 gives 3, while index 5 lands on the
  // pair for 7, does not match and gives 1.
  const auto it = std::lower_bound(Twins.begin(), Twins.end(), std::pair<std::uint32_t, std::uint32_t>(index, 0));
  return it != Twins.end() && it->first == index ? it->second : 1;
}

void Tape::AppendTwinMark(std::string& out, std::uint32_t index) const {
  if (Twins.empty()) return;
  text::AppendTwinMark(out, Twin(index));
}

void Tape::AppendTwinNumber(std::string& out, std::uint32_t index) const {
  if (Twins.empty()) return;
  if (const std::uint32_t twin = Twin(index); twin > 1) {
    out += " (";
    out += std::to_string(twin);
    out += ')';
  }
}

std::pair<std::uint32_t, std::uint32_t> Tape::Children(std::uint32_t folder) const {
  if (folder == kTapeRoot) return {0, RootEnd};
  return {Entries[folder].ChildrenBegin, Entries[folder].ChildrenEnd};
}

// The description must directly follow the name, as EntryDescription finds it at TextAt plus
// NameLength. An offset is returned because appending may move the store.
std::uint64_t AddTexts(Tape& tape, std::string_view name, std::string_view description) {
  const std::uint64_t at = tape.Texts.size();
  tape.Texts.append(name);
  tape.Texts.append(description);
  return at;
}

TapeStats ComputeStats(const Tape& tape) {
  TapeStats stats;
  for (const Entry& e : tape.Entries) {
    ++stats.Entries;
    if (e.Kind == EntryKind::File) {
      ++stats.Files;
      // Folder sizes are left out: they already include everything below, so adding them would
      // count files twice.
      stats.Bytes += e.Size;
    } else {
      ++stats.Folders;
    }
    if (const std::optional<Moment> m = DosMoment(e.DosTime)) {
      const std::int64_t key = MomentKey(*m);
      // The strict comparison keeps the first of equally dated entries. Undated ones count in the
      // sums but not here.
      if (!stats.OldestKey || key < *stats.OldestKey) stats.OldestKey = key, stats.Oldest = e.DosTime;
      if (!stats.NewestKey || key > *stats.NewestKey) stats.NewestKey = key, stats.Newest = e.DosTime;
    }
  }
  return stats;
}

void AddStats(TapeStats& total, const TapeStats& tape) {
  total.Entries += tape.Entries;
  total.Files += tape.Files;
  total.Folders += tape.Folders;
  total.Bytes += tape.Bytes;
  // A total without a date yet takes the tape's; a tape without dated entries changes nothing.
  if (tape.OldestKey && (!total.OldestKey || *tape.OldestKey < *total.OldestKey))
    total.OldestKey = tape.OldestKey, total.Oldest = tape.Oldest;
  if (tape.NewestKey && (!total.NewestKey || *tape.NewestKey > *total.NewestKey))
    total.NewestKey = tape.NewestKey, total.Newest = tape.Newest;
}

TapeSummary Summarize(const Tape& tape) {
  return TapeSummary{tape.Name, tape.Catalogue, tape.Format, tape.Figures, ComputeStats(tape)};
}

void AddFigures(std::optional<TdrTapeFigures>& total, const TdrTapeFigures& tape) {
  // The total stays empty until a first tape with figures is added.
  if (!total) total.emplace();
  total->TapeMinutes += tape.TapeMinutes;
  total->RecordedMinutes += tape.RecordedMinutes;
  total->UsedMB += tape.UsedMB;
  total->FreeMB += tape.FreeMB;
  total->TotalMB += tape.TotalMB;
}

}  // namespace tapeshelf
