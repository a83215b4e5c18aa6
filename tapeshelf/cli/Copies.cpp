// copies PATH...: the redundancy of the shelf. The files of all tapes are grouped by the
// matching rule (folded name, size, date): a first reading keeps a small record per file and
// sorts them into groups, so that memory stays a few dozen bytes per entry; a second reading
// writes every file with its group and the number of tapes that hold it; with --tapes the sums
// per tape come from the records alone.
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
  std::uint32_t File;  // the file's number among its tape's files, in listing order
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
  return a.File < b.File;
}

// Runs work(i) for i in [0, count) on `jobs` threads.
template <typename Work>
void InParallel(std::size_t count, unsigned jobs, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto run = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < std::max(1u, jobs); ++t) threads.emplace_back(run);
  run();
  for (std::thread& t : threads) t.join();
}

// All the records in order: spread over buckets by the top bits of their keys (every bucket
// holds whole groups, and the buckets follow each other in key order), each tape's records by
// a thread of their own, then each bucket sorted on its own. The tapes' records go as they are
// spread.
std::vector<FileRecord> SortedRecords(std::vector<std::vector<FileRecord>>& perTape, unsigned jobs) {
  constexpr int kBucketBits = 10;
  constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
  const auto bucketOf = [](const FileRecord& r) { return static_cast<std::size_t>(r.Key >> (64 - kBucketBits)); };
  // Where each tape's records of each bucket go: counted per tape, then laid out bucket by
  // bucket, tape after tape.
  const std::size_t tapes = perTape.size();
  std::vector<std::uint32_t> counts(tapes * kBuckets, 0);
  InParallel(tapes, jobs, [&](std::size_t t) {
    for (const FileRecord& r : perTape[t]) ++counts[t * kBuckets + bucketOf(r)];
  });
  std::vector<std::size_t> start(kBuckets + 1, 0), at(tapes * kBuckets);
  std::size_t offset = 0;
  for (std::size_t b = 0; b < kBuckets; ++b) {
    start[b] = offset;
    for (std::size_t t = 0; t < tapes; ++t) at[t * kBuckets + b] = offset, offset += counts[t * kBuckets + b];
  }
  start[kBuckets] = offset;
  std::vector<FileRecord> sorted(offset);
  InParallel(tapes, jobs, [&](std::size_t t) {
    for (const FileRecord& r : perTape[t]) sorted[at[t * kBuckets + bucketOf(r)]++] = r;
    std::vector<FileRecord>().swap(perTape[t]);
  });
  InParallel(kBuckets, jobs, [&](std::size_t b) {
    std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(start[b]),
              sorted.begin() + static_cast<std::ptrdiff_t>(start[b + 1]), Before);
  });
  return sorted;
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
  std::vector<std::uint32_t> entryCounts(tapes, 0), fileCounts(tapes, 0);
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
      fileCounts[index] = static_cast<std::uint32_t>(records.capacity());
      const std::array<char32_t, 256>& fold = tape.CodePage == &Oem866() ? oemFold : ansiFold;
      for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
        const Entry& e = tape.Entries[i];
        if (e.Kind != EntryKind::File) continue;
        std::uint32_t time = 0;
        if (dates) time = DosMoment(e.DosTime) ? e.DosTime : 0xFFFFFFFFu;
        records.push_back({NameSizeKey(tape.EntryName(e), fold, e.Size), time, static_cast<std::uint32_t>(e.Size),
                           static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(records.size())});
      }
    });
  }
  trouble = trouble || unreadable;
  std::vector<FileRecord> records = SortedRecords(perTape, JobsOf(line));


  // Each file's group and the number of tapes that hold the group, and each tape's sums,
  // found on several threads, each taking whole groups of its slice of the records. A group is
  // named by the number of its first file among the shelf's files (the first of its sorted
  // records).
  struct FileGroup {
    std::uint32_t Group = 0;
    std::uint32_t Holders = 0;  // tapes
  };
  std::vector<std::uint64_t> firstNumber(tapes + 1, 0);
  for (std::size_t t = 0; t < tapes; ++t) firstNumber[t + 1] = firstNumber[t] + fileCounts[t];
  std::vector<std::vector<FileGroup>> groupOf(tapes);
  for (std::size_t t = 0; t < tapes; ++t) groupOf[t].resize(fileCounts[t]);
  struct TapeSums {
    std::uint64_t Files = 0, Bytes = 0, SingleFiles = 0, SingleBytes = 0;
  };
  const std::size_t workers =
      std::max<std::size_t>(1, std::min<std::size_t>(JobsOf(line), records.size() / 65536 + 1));
  std::vector<std::vector<TapeSums>> sums(workers, std::vector<TapeSums>(o.PerTape ? tapes : 0));
  const auto sameGroup = [&](std::size_t a, std::size_t b) {
    return records[a].Key == records[b].Key && records[a].DosTime == records[b].DosTime;
  };
  {
    // Slice bounds moved forward to the start of a group.
    std::vector<std::size_t> bounds(workers + 1, records.size());
    bounds[0] = 0;
    for (std::size_t w = 1; w < workers; ++w) {
      std::size_t at = std::max(bounds[w - 1], records.size() * w / workers);
      while (at > 0 && at < records.size() && sameGroup(at - 1, at)) ++at;
      bounds[w] = at;
    }
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w)
      threads.emplace_back([&, w] {
        for (std::size_t begin = bounds[w]; begin < bounds[w + 1];) {
          std::size_t end = begin + 1;
          std::uint32_t holders = 1;
          for (; end < records.size() && sameGroup(begin, end); ++end)
            if (records[end].Tape != records[end - 1].Tape) ++holders;
          const auto group = static_cast<std::uint32_t>(firstNumber[records[begin].Tape] + records[begin].File + 1);
          for (std::size_t i = begin; i < end; ++i) {
            const FileRecord& r = records[i];
            groupOf[r.Tape][r.File] = {group, holders};
            if (o.PerTape) {
              TapeSums& sum = sums[w][r.Tape];
              ++sum.Files, sum.Bytes += r.Size;
              if (holders == 1) ++sum.SingleFiles, sum.SingleBytes += r.Size;
            }
          }
          begin = end;
        }
      });
    for (std::thread& t : threads) t.join();
  }
  std::vector<FileRecord>().swap(records);

  if (o.PerTape) {
    // Per tape: its files and bytes, and those no other tape holds.
    const RecordWriter writer(line.Format, kTapeColumns);
    std::string out = writer.Header();
    for (std::size_t t = 0; t < tapes; ++t) {
      if (names[t].empty()) continue;
      TapeSums sum;
      for (const auto& worker : sums)
        sum.Files += worker[t].Files, sum.Bytes += worker[t].Bytes, sum.SingleFiles += worker[t].SingleFiles,
            sum.SingleBytes += worker[t].SingleBytes;
      const bool safe = sum.SingleFiles == 0;
      Json record;
      record["tape"] = names[t];
      record["files"] = sum.Files;
      record["bytes"] = sum.Bytes;
      record["single_files"] = sum.SingleFiles;
      record["single_bytes"] = sum.SingleBytes;
      record["safe"] = safe;
      writer.Append(out,
                    Printable(names[t]) + "  " + std::to_string(sum.Files) + " files, " + std::to_string(sum.Bytes) +
                        " bytes; on no other tape: " + std::to_string(sum.SingleFiles) + " files, " +
                        std::to_string(sum.SingleBytes) + " bytes" +
                        (safe ? "  (every file has a copy elsewhere)" : ""),
                    record);
    }
    console.Out(out);
    if (!console.Good() || trouble) return kExitTrouble;
    return kExitDone;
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
    std::uint32_t file = 0;
    for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
      const Entry& e = tape.Entries[i];
      if (e.Kind != EntryKind::File) continue;
      const FileGroup& group = groupOf[index][file++];
      const std::uint32_t g = group.Group;
      const std::uint32_t holders = group.Holders;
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
