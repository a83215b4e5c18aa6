// check DIR PATH...: every file below DIR against the whole shelf: the copies the tapes hold of
// it, or none. The local files are indexed by size, and the tapes are read one after another
// in parallel, so that only files of a local file's size are compared further.
#include <sys/stat.h>

#include <atomic>
#include <set>
#include <unordered_map>

#include "tapeshelf/cli/Records.h"
#include "tapeshelf/cli/RestoreCommands.h"
#include "tapeshelf/engine/LocalTree.h"
#include "tapeshelf/engine/Match.h"

namespace tapeshelf::cli {

namespace {

// The keys of both kinds of record written below: a file's record fills the first four, the
// closing summary the other six. A key renamed here has to be renamed there as well.
const std::vector<std::string> kColumns = {"path",         "size",          "tapes",       "copies",
                                           "files_on_tape", "bytes_on_tape", "files_on_two", "bytes_on_two",
                                           "files_on_none", "bytes_on_none"};

// One tape entry that matches one local file. Local is the index of that file in both files and
// facts.
struct Copy {
  std::uint32_t Local;
  std::string Text;  // TAPE:/path
  std::string Tape;
  bool ByAlias, Undated, SameName;
};

}  // namespace

// Works in three steps: index the local files by size, let each catalogue collect its matches into
// its own slot, then regroup the matches by local file and write them. Faults in single folders or
// tapes are reported and the run goes on, but the exit code is then kExitTrouble, even when files
// without a copy were found.
int RunCheck(const CommandLine& line, Console& console) {
  const RestoreOptions& o = line.Restore;
  std::optional<ZoneClock> clock;
  try {
    clock.emplace(o.Zone);
  } catch (const std::invalid_argument& e) {
    console.Err(FaultLine("--tz", e.what()));
    return kExitTrouble;
  }
  struct stat info;
  if (::stat(o.Dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    console.Err(FaultLine(o.Dir, "not a folder that can be read"));
    return kExitTrouble;
  }
  MatchRule rule;
  rule.Names = o.NamesInRule;
  rule.Dates = !o.IgnoreDates;
  rule.DstHour = o.DstHour;
  // When names are not part of the rule, a match may have another name, so the output then marks
  // the copies whose name agrees as well.
  const bool bySize = !rule.Names;

  std::vector<LocalFile> files;
  std::vector<LocalFault> faults;
  WalkLocalFiles(o.Dir, files, faults);
  bool trouble = false;
  for (const LocalFault& f : faults) console.Err(FaultLine(f.Path, "cannot read folder: " + f.Fault));
  trouble = !faults.empty();

  std::vector<LocalFacts> facts(files.size());
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> bySizeIndex;
  for (std::uint32_t i = 0; i < files.size(); ++i) {
    facts[i] = {FoldedLocalName(files[i].Name), files[i].Size, clock->WallSeconds(files[i].ModifiedSeconds)};
    // A local file of 4294967296 bytes or more is not indexed; it finds no candidates and is
    // counted under none.
    if (files[i].Size < (std::uint64_t{1} << 32)) bySizeIndex[files[i].Size].push_back(i);
  }

  const ShelfScan scan = ScanShelf(line.Paths);
  // The call stands before the || so that scan faults are reported even when trouble is already
  // set.
  trouble = ReportScanFaults(scan, console) || trouble;
  // One slot per catalogue, made before reading starts: each callback fills only found[index] and
  // needs no lock. The index and facts are only read there, and the flag shared by the callbacks
  // is atomic.
  std::vector<std::vector<Copy>> found(scan.Catalogues.size());
  OrderedOutput output = MakeOutput(console);
  std::atomic<bool> unreadable{false};
  ReadShelf(scan.Catalogues, JobsOf(line), output, [&](std::size_t index, LoadedCatalogue& catalogue) {
    if (ReportUnread(index, catalogue, output, unreadable)) return;
    const Tape& tape = *catalogue.Loaded;
    EntryPaths paths(tape);
    std::vector<Copy>& copies = found[index];
    for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
      const Entry& e = tape.Entries[i];
      if (e.Kind != EntryKind::File) continue;
      // The size lookup comes first so that paths and folded names are worked out only for entries
      // that can match. It uses find because operator[] would insert into a map shared by the
      // callbacks.
      const auto candidates = bySizeIndex.find(e.Size);
      if (candidates == bySizeIndex.end()) continue;
      const std::string folded = FoldedTapeName(tape, tape.EntryName(e));
      for (const std::uint32_t local : candidates->second) {
        const std::optional<Match> match = MatchFile(rule, facts[local], folded, e, tape.Format);
        if (!match) continue;
        const bool sameName = CompareNames(facts[local].Folded, folded, tape.Format) != NameMatch::None;
        copies.push_back({local, tape.Name + ":/" + paths.Utf8(i), tape.Name, match->ByAlias, match->Undated, sameName});
      }
    }
  });
  trouble = trouble || unreadable;

  // Each local file's copies, in shelf order.
  std::vector<std::vector<const Copy*>> copiesOf(files.size());
  // Going through the slots by index gives the same order whichever tape was read first. The
  // pointers lead into found, which must not change until the output is written.
  for (const std::vector<Copy>& copies : found)
    for (const Copy& copy : copies) copiesOf[copy.Local].push_back(&copy);

  const RecordWriter writer(line.Format, kColumns);
  std::string out = writer.Header();
  std::uint64_t onTape[2] = {}, onTwo[2] = {}, onNone[2] = {};
  for (std::uint32_t i = 0; i < files.size(); ++i) {
    const std::vector<const Copy*>& copies = copiesOf[i];
    // A set, because three copies on one tape still count as one tape.
    std::set<std::string> tapes;
    for (const Copy* copy : copies) tapes.insert(copy->Tape);
    // Element 0 counts files and element 1 adds up bytes. A 100-byte file on two tapes adds 1 and
    // 100 to onTape and again to onTwo, so onTape and onNone together cover all files, with onTwo
    // a part of onTape.
    std::uint64_t* sums = copies.empty() ? onNone : onTape;
    ++sums[0], sums[1] += files[i].Size;
    if (tapes.size() >= 2) ++onTwo[0], onTwo[1] += files[i].Size;
    // Skipped only after the sums are updated, so the summary still covers the files left out of
    // the listing.
    if (o.MissingOnly && !copies.empty()) continue;

    std::string text = Printable(files[i].Relative);
    Json list = Json::array();
    std::vector<std::string> csvCopies;
    if (copies.empty()) text += "  none";
    for (const Copy* copy : copies) {
      text += "  " + Printable(copy->Text);
      if (copy->ByAlias) text += " (alias)";
      if (copy->Undated) text += " (undated)";
      if (bySize && copy->SameName) text += " (same name)";
      Json item;
      const std::size_t colon = copy->Tape.size();
      item["tape"] = copy->Tape;
      // Skips the tape name and ":/" by length: for "T01:/DOS/A.TXT" the path starts at 3 + 2. A
      // search for the first colon would go wrong with a colon in the tape name.
      item["path"] = copy->Text.substr(colon + 2);
      item["alias"] = copy->ByAlias;
      item["undated"] = copy->Undated;
      if (bySize) item["same_name"] = copy->SameName;
      list.push_back(item);
      csvCopies.push_back(copy->Text);
    }
    Json record;
    record["path"] = files[i].Relative;
    record["size"] = files[i].Size;
    record["tapes"] = tapes.size();
    // CSV gets the copies as plain TAPE:/path strings, without the alias and undated marks that
    // the objects of the other branch carry.
    if (line.Format == OutputFormat::Csv) {
      Json joined = Json::array();
      for (const std::string& c : csvCopies) joined.push_back(c);
      record["copies"] = joined;
    } else {
      record["copies"] = list;
    }
    writer.Append(out, text, record);
    // Output leaves in pieces, so a large folder doesn't build up its whole listing in memory.
    if (out.size() >= kPieceSize) {
      console.Out(out);
      out.clear();
    }
  }
  const auto sum = [](const std::uint64_t* s) {
    return std::to_string(s[0]) + " files, " + std::to_string(s[1]) + " bytes";
  };
  Json summary;
  summary["files_on_tape"] = onTape[0];
  summary["bytes_on_tape"] = onTape[1];
  summary["files_on_two"] = onTwo[0];
  summary["bytes_on_two"] = onTwo[1];
  summary["files_on_none"] = onNone[0];
  summary["bytes_on_none"] = onNone[1];
  writer.Append(out, "on a tape: " + sum(onTape) + "; on two or more: " + sum(onTwo) + "; on none: " + sum(onNone),
                summary);
  console.Out(out);
  if (!console.Good() || trouble) return kExitTrouble;
  // A folder without files leaves onNone at 0 and so ends with kExitDone.
  return onNone[0] == 0 ? kExitDone : kExitNoMatch;
}

}  // namespace tapeshelf::cli
