// copies PATH...: the redundancy of the shelf. The files of all tapes are grouped by the
// matching rule (folded name, size, date): a first reading keeps a small record per file and
// sorts them into groups, so that memory stays a few dozen bytes per entry; a second reading
// writes every file with its group and the number of tapes that hold it, or, with --tapes, the
// sums per tape come from the records alone.
#include <algorithm>
#include <atomic>

#include "tapeshelf/cli/Records.h"
#include "tapeshelf/cli/RestoreCommands.h"
#include "tapeshelf/engine/Dates.h"
#include "tapeshelf/engine/Match.h"

namespace tapeshelf::cli {

namespace {

const std::vector<std::string> kFileColumns = {"tape", "path", "size", "date", "tapes", "group"};
const std::vector<std::string> kTapeColumns = {"tape", "files", "bytes", "single_files", "single_bytes", "safe"};

// One file of the shelf as the grouping sees it.
struct FileRecord {
  std::uint64_t Key;      // of the folded name and the size
  std::uint32_t DosTime;  // 0 when dates are left out; undated files group apart
  std::uint32_t Size;
  std::uint32_t Tape;
  std::uint32_t Entry;
};

std::uint64_t NameSizeKey(std::string_view folded, std::uint64_t size) {
  // FNV-1a over the name, then the size.
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char c : folded) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  for (int i = 0; i < 8; ++i) hash = (hash ^ ((size >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  return hash;
}

}  // namespace

int RunCopies(const CommandLine& line, Console& console) {
  const RestoreOptions& o = line.Restore;
  const bool dates = !o.IgnoreDates;
  const ShelfScan scan = ScanShelf(line.Paths);
  bool trouble = ReportScanFaults(scan, console);
  const std::size_t tapes = scan.Catalogues.size();

  // First reading: a record per file.
  std::vector<std::vector<FileRecord>> perTape(tapes);
  std::vector<std::string> names(tapes);
  std::vector<std::uint32_t> entryCounts(tapes, 0);
  std::atomic<bool> unreadable{false};
  {
    OrderedOutput output = MakeOutput(console);
    ReadShelf(scan.Catalogues, JobsOf(line), output, [&](std::size_t index, LoadedCatalogue& catalogue) {
      if (!catalogue.Loaded) {
        std::string text = FaultLine(catalogue.Path, catalogue.Fault);
        output.Add(index, text, kStderr);
        unreadable = true;
        return;
      }
      const Tape& tape = *catalogue.Loaded;
      names[index] = tape.Name;
      entryCounts[index] = static_cast<std::uint32_t>(tape.Entries.size());
      std::vector<FileRecord>& records = perTape[index];
      std::string folded;
      for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
        const Entry& e = tape.Entries[i];
        if (e.Kind != EntryKind::File) continue;
        folded = FoldedTapeName(tape, tape.EntryName(e));
        std::uint32_t time = 0;
        if (dates) time = DosMoment(e.DosTime) ? e.DosTime : 0xFFFFFFFFu;
        records.push_back({NameSizeKey(folded, e.Size), time, static_cast<std::uint32_t>(e.Size),
                           static_cast<std::uint32_t>(index), i});
      }
      records.shrink_to_fit();
    });
  }
  trouble = trouble || unreadable;
  std::vector<FileRecord> records;
  {
    std::size_t total = 0;
    for (const auto& r : perTape) total += r.size();
    records.reserve(total);
    for (auto& r : perTape) {
      records.insert(records.end(), r.begin(), r.end());
      std::vector<FileRecord>().swap(r);
    }
  }
  std::sort(records.begin(), records.end(), [](const FileRecord& a, const FileRecord& b) {
    if (a.Key != b.Key) return a.Key < b.Key;
    if (a.DosTime != b.DosTime) return a.DosTime < b.DosTime;
    if (a.Tape != b.Tape) return a.Tape < b.Tape;
    return a.Entry < b.Entry;
  });

  // Each group's number of tapes; groups numbered by their first file in shelf order.
  struct Group {
    std::uint32_t Tapes;
    std::uint32_t FirstTape, FirstEntry;
  };
  std::vector<Group> groups;
  std::vector<std::vector<std::uint32_t>> groupOf(tapes);
  for (std::size_t t = 0; t < tapes; ++t) groupOf[t].assign(entryCounts[t], 0);
  for (std::size_t begin = 0; begin < records.size();) {
    std::size_t end = begin + 1;
    while (end < records.size() && records[end].Key == records[begin].Key &&
           records[end].DosTime == records[begin].DosTime)
      ++end;
    Group g{0, records[begin].Tape, records[begin].Entry};
    std::uint32_t lastTape = 0xFFFFFFFFu;
    for (std::size_t i = begin; i < end; ++i) {
      if (records[i].Tape != lastTape) ++g.Tapes, lastTape = records[i].Tape;
      groupOf[records[i].Tape][records[i].Entry] = static_cast<std::uint32_t>(groups.size());
    }
    groups.push_back(g);
    begin = end;
  }

  if (o.PerTape) {
    // Per tape: its files and bytes, and those no other tape holds.
    std::vector<std::uint64_t> files(tapes), bytes(tapes), singleFiles(tapes), singleBytes(tapes);
    for (const FileRecord& r : records) {
      ++files[r.Tape], bytes[r.Tape] += r.Size;
      if (groups[groupOf[r.Tape][r.Entry]].Tapes == 1) ++singleFiles[r.Tape], singleBytes[r.Tape] += r.Size;
    }
    const RecordWriter writer(line.Format, kTapeColumns);
    std::string out = writer.Header();
    for (std::size_t t = 0; t < tapes; ++t) {
      if (names[t].empty()) continue;
      const bool safe = singleFiles[t] == 0;
      Json record;
      record["tape"] = names[t];
      record["files"] = files[t];
      record["bytes"] = bytes[t];
      record["single_files"] = singleFiles[t];
      record["single_bytes"] = singleBytes[t];
      record["safe"] = safe;
      writer.Append(out,
                    Printable(names[t]) + "  " + std::to_string(files[t]) + " files, " + std::to_string(bytes[t]) +
                        " bytes; on no other tape: " + std::to_string(singleFiles[t]) + " files, " +
                        std::to_string(singleBytes[t]) + " bytes" + (safe ? "  (every file has a copy elsewhere)" : ""),
                    record);
    }
    console.Out(out);
    if (!console.Good() || trouble) return kExitTrouble;
    return kExitDone;
  }
  std::vector<FileRecord>().swap(records);

  // Group numbers in shelf order of their first files.
  std::vector<std::uint32_t> order(groups.size());
  for (std::uint32_t g = 0; g < order.size(); ++g) order[g] = g;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return groups[a].FirstTape != groups[b].FirstTape ? groups[a].FirstTape < groups[b].FirstTape
                                                      : groups[a].FirstEntry < groups[b].FirstEntry;
  });
  std::vector<std::uint32_t> number(groups.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) number[order[i]] = i + 1;
  std::vector<std::uint32_t>().swap(order);

  // Second reading: every file with its group.
  const RecordWriter writer(line.Format, kFileColumns);
  console.Out(writer.Header());
  OrderedOutput output = MakeOutput(console);
  ReadShelf(scan.Catalogues, JobsOf(line), output, [&](std::size_t index, LoadedCatalogue& catalogue) {
    if (!catalogue.Loaded || catalogue.Loaded->Entries.size() != entryCounts[index]) return;
    const Tape& tape = *catalogue.Loaded;
    EntryPaths paths(tape);
    std::string text;
    for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
      const Entry& e = tape.Entries[i];
      if (e.Kind != EntryKind::File) continue;
      const std::uint32_t g = groupOf[index][i];
      const std::uint32_t holders = groups[g].Tapes;
      if (o.Single && holders != 1) continue;
      const std::optional<Moment> m = DosMoment(e.DosTime);
      Json record;
      record["tape"] = tape.Name;
      record["path"] = paths.Utf8(i);
      record["size"] = e.Size;
      record["date"] = m ? Json(IsoText(*m)) : Json(nullptr);
      record["tapes"] = holders;
      record["group"] = number[g];
      writer.Append(text,
                    Printable(tape.Name + ":/" + paths.Utf8(i)) + "  group " + std::to_string(number[g]) + "  " +
                        std::to_string(holders) + (holders == 1 ? " tape" : " tapes"),
                    record);
      if (text.size() >= kPieceSize) output.Add(index, text);
    }
    output.Add(index, text);
  });
  if (!console.Good() || trouble) return kExitTrouble;
  return kExitDone;
}

}  // namespace tapeshelf::cli
