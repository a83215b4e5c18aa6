// copies PATH...: the redundancy of the shelf. The files of all tapes are grouped by the
// matching rule (folded name, size, date): a first reading keeps a small record per file and
// sorts them into groups, so that memory stays a few dozen bytes per entry; a second reading
// writes every file with its group and the number of tapes that hold it, or, with --tapes, the
// sums per tape come from the records alone.
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <thread>

#include "tapeshelf/cli/Records.h"
#include "tapeshelf/cli/RestoreCommands.h"
#include "tapeshelf/engine/Dates.h"
#include "tapeshelf/engine/Match.h"
#include "tapeshelf/engine/Unicode.h"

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

// The folded character of each byte of a code page, as FoldedTapeName folds it; the byte that
// stands for no character folds to a value no character has.
std::array<char32_t, 256> FoldTable(const CodePageTable& page) {
  std::array<char32_t, 256> table{};
  Tape probe;
  probe.CodePage = &page;
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const std::string folded = FoldedTapeName(probe, std::string_view(&byte, 1));
    std::size_t at = 0;
    const std::optional<char32_t> c = DecodeUtf8(folded, at);
    table[b] = c && at == folded.size() ? *c : 0xFFFFFFFFu;
  }
  return table;
}

// A hash of the folded name and the size (FNV-1a).
std::uint64_t NameSizeKey(std::string_view stored, const std::array<char32_t, 256>& fold, std::uint64_t size) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  const auto add = [&hash](std::uint64_t value) { hash = (hash ^ value) * 0x100000001B3ull; };
  for (const char c : stored) add(fold[static_cast<unsigned char>(c)]);
  add(0xFFFFFFFFFFull);
  add(size);
  return hash;
}

void AppendNumber(std::string& out, std::uint32_t value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

bool Before(const FileRecord& a, const FileRecord& b) {
  if (a.Key != b.Key) return a.Key < b.Key;
  if (a.DosTime != b.DosTime) return a.DosTime < b.DosTime;
  if (a.Tape != b.Tape) return a.Tape < b.Tape;
  return a.Entry < b.Entry;
}

// Sorts in slices on several threads, then merges neighbouring slices, also in parallel.
void SortInParallel(std::vector<FileRecord>& records, unsigned jobs) {
  const std::size_t slices = std::max<std::size_t>(1, std::min<std::size_t>(jobs, records.size() / 65536 + 1));
  std::vector<std::size_t> bounds(slices + 1);
  for (std::size_t i = 0; i <= slices; ++i) bounds[i] = records.size() * i / slices;
  const auto at = [&](std::size_t i) { return records.begin() + static_cast<std::ptrdiff_t>(i); };
  {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < slices; ++i)
      threads.emplace_back([&, i] { std::sort(at(bounds[i]), at(bounds[i + 1]), Before); });
    for (std::thread& t : threads) t.join();
  }
  for (std::size_t width = 1; width < slices; width *= 2) {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i + width < slices; i += 2 * width) {
      const std::size_t first = bounds[i], middle = bounds[i + width], last = bounds[std::min(i + 2 * width, slices)];
      threads.emplace_back([&, first, middle, last] { std::inplace_merge(at(first), at(middle), at(last), Before); });
    }
    for (std::thread& t : threads) t.join();
  }
}

}  // namespace

int RunCopies(const CommandLine& line, Console& console) {
  const RestoreOptions& o = line.Restore;
  const bool dates = !o.IgnoreDates;
  const ShelfScan scan = ScanShelf(line.Paths);
  bool trouble = ReportScanFaults(scan, console);
  const std::size_t tapes = scan.Catalogues.size();

  // First reading: a record per file.
  const std::array<char32_t, 256> oemFold = FoldTable(Oem866()), ansiFold = FoldTable(Ansi1251());
  std::vector<std::vector<FileRecord>> perTape(tapes);
  std::vector<std::string> names(tapes);
  std::vector<std::uint32_t> entryCounts(tapes, 0);
  std::atomic<bool> unreadable{false};
  {
    OrderedOutput output = MakeOutput(console);
    ReadShelf(scan.Catalogues, JobsOf(line), output, [&](std::size_t index, LoadedCatalogue& catalogue) {
      if (ReportUnread(index, catalogue, output, unreadable)) return;
      const Tape& tape = *catalogue.Loaded;
      names[index] = tape.Name;
      entryCounts[index] = static_cast<std::uint32_t>(tape.Entries.size());
      std::vector<FileRecord>& records = perTape[index];
      records.reserve(static_cast<std::size_t>(
          std::count_if(tape.Entries.begin(), tape.Entries.end(), [](const Entry& e) { return e.Kind == EntryKind::File; })));
      const std::array<char32_t, 256>& fold = tape.CodePage == &Oem866() ? oemFold : ansiFold;
      for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
        const Entry& e = tape.Entries[i];
        if (e.Kind != EntryKind::File) continue;
        std::uint32_t time = 0;
        if (dates) time = DosMoment(e.DosTime) ? e.DosTime : 0xFFFFFFFFu;
        records.push_back({NameSizeKey(tape.EntryName(e), fold, e.Size), time, static_cast<std::uint32_t>(e.Size),
                           static_cast<std::uint32_t>(index), i});
      }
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
  SortInParallel(records, JobsOf(line));

  // Each group's number of tapes.
  struct Group {
    std::uint32_t Tapes;
  };
  constexpr std::uint32_t kNoGroup = 0xFFFFFFFFu;  // folders
  std::vector<Group> groups;
  std::vector<std::vector<std::uint32_t>> groupOf(tapes);
  for (std::size_t t = 0; t < tapes; ++t) groupOf[t].assign(entryCounts[t], kNoGroup);
  for (std::size_t begin = 0; begin < records.size();) {
    std::size_t end = begin + 1;
    while (end < records.size() && records[end].Key == records[begin].Key &&
           records[end].DosTime == records[begin].DosTime)
      ++end;
    Group g{0};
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

  // Group numbers in shelf order of their first files; each file's group is turned into its
  // number here, and the tapes of each group are kept by number, so that the second reading
  // goes through both in order.
  std::vector<std::uint32_t> holdersOf(groups.size() + 1, 0);
  {
    std::vector<std::uint32_t> number(groups.size(), 0);
    std::uint32_t next = 0;
    for (std::size_t t = 0; t < tapes; ++t)
      for (std::size_t i = 0; i < groupOf[t].size(); ++i) {
        const std::uint32_t g = groupOf[t][i];
        if (g == kNoGroup) continue;
        if (number[g] == 0) {
          number[g] = ++next;
          holdersOf[next] = groups[g].Tapes;
        }
        groupOf[t][i] = number[g];
      }
    std::vector<Group>().swap(groups);
  }

  // Second reading: every file with its group.
  const RecordWriter writer(line.Format, kFileColumns);
  console.Out(writer.Header());
  OrderedOutput output = MakeOutput(console);
  ReadShelf(scan.Catalogues, JobsOf(line), output, [&](std::size_t index, LoadedCatalogue& catalogue) {
    if (!catalogue.Loaded || catalogue.Loaded->Entries.size() != entryCounts[index]) return;
    const Tape& tape = *catalogue.Loaded;
    EntryPaths paths(tape);
    const std::string shownName = Printable(tape.Name) + ":/";
    std::string text;
    for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
      const Entry& e = tape.Entries[i];
      if (e.Kind != EntryKind::File) continue;
      const std::uint32_t g = groupOf[index][i];
      const std::uint32_t holders = holdersOf[g];
      if (o.Single && holders != 1) continue;
      if (line.Format == OutputFormat::Text) {
        // Written directly: a line per file of the shelf.
        text += shownName;
        const std::size_t pathAt = text.size();
        text += paths.Utf8(i);
        for (std::size_t c = pathAt; c < text.size(); ++c)
          if (static_cast<unsigned char>(text[c]) < 0x20 || text[c] == 0x7F) text[c] = '?';
        text += "  group ";
        AppendNumber(text, g);
        text += "  ";
        AppendNumber(text, holders);
        text += holders == 1 ? " tape\n" : " tapes\n";
      } else {
        const std::optional<Moment> m = DosMoment(e.DosTime);
        Json record;
        record["tape"] = tape.Name;
        record["path"] = paths.Utf8(i);
        record["size"] = e.Size;
        record["date"] = m ? Json(IsoText(*m)) : Json(nullptr);
        record["tapes"] = holders;
        record["group"] = g;
        writer.Append(text, std::string(), record);
      }
      if (text.size() >= kPieceSize) output.Add(index, text);
    }
    output.Add(index, text);
  });
  if (!console.Good() || trouble) return kExitTrouble;
  return kExitDone;
}

}  // namespace tapeshelf::cli
