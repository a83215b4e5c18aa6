/*
 * Runs a parsed command line and turns its outcome into an exit code. Commands that read a whole
 * shelf scan the paths first, report what the scan could not take, and then let ReadShelf call a
 * job per catalogue. Jobs send their text through an OrderedOutput under the catalogue's index and
 * share only atomics or a slot of their own. A catalogue that fails to load is reported and
 * skipped, and the failure shows up in the exit code at the end.
 */
#include "tapeshelf/cli/Commands.h"

#include "tapeshelf/cli/RestoreCommands.h"

#include <atomic>
#include <mutex>

#include "tapeshelf/engine/Catalogue.h"
#include "tapeshelf/engine/Shelf.h"
#include "tapeshelf/engine/Unicode.h"
#include "tapeshelf/mount/Mount.h"
#include "text/TwinMarks.h"

namespace tapeshelf::cli {

namespace {

// What a job may hold while others are ahead.
constexpr std::size_t kHoldLimit = 4 * 1024 * 1024;

}  // namespace

// The newline is part of the result, so it can go to the error stream as it is.
std::string FaultLine(const std::string& path, const std::string& fault) {
  return "tapeshelf: " + path + ": " + fault + "\n";
}

// Reports what the shelf scan could not take; true when something was reported.
bool ReportScanFaults(const ShelfScan& scan, Console& console) {
  for (const ShelfFault& f : scan.Faults) console.Err(FaultLine(f.Path, f.Fault));
  for (const std::string& folder : scan.Empty) console.Err(FaultLine(folder, kNoCatalogueFound));
  return !scan.Faults.empty() || !scan.Empty.empty();
}

// Called first in a job: true means there is no tape and the job must return before touching
// catalogue.Loaded. The message goes through the ordered output under the job's index and not
// straight to the console. The flag is atomic because several jobs may set it.
bool ReportUnread(std::size_t index, const LoadedCatalogue& catalogue, OrderedOutput& output,
                  std::atomic<bool>& unreadable) {
  if (catalogue.Loaded) return false;
  std::string text = FaultLine(catalogue.Path, catalogue.Fault);
  output.Add(index, text, kStderr);
  unreadable = true;
  return true;
}

// Zero means that no job count was asked for.
unsigned JobsOf(const CommandLine& line) { return line.Jobs != 0 ? line.Jobs : DefaultJobs(); }

// The returned object keeps a reference to the console, so the console must outlive it.
OrderedOutput MakeOutput(Console& console) {
  return OrderedOutput(
      [&console](int stream, const std::string& text) {
        if (stream == kStderr)
          console.Err(text);
        else
          console.Out(text);
      },
      kHoldLimit);
}

namespace {

// find and export: the matching entries of every tape, in shelf order.
int RunEntries(const CommandLine& line, Console& console) {
  const ShelfScan scan = ScanShelf(line.Paths);
  bool trouble = ReportScanFaults(scan, console);
  const ShelfQuery query(line.Query);
  const EntryWriter writer(line.Format, EntryLine::Found);
  // Written before ReadShelf starts, so that the header comes ahead of any entry.
  console.Out(writer.Header());
  std::atomic<bool> unreadable{false};
  std::atomic<std::uint64_t> matches{0};
  OrderedOutput output = MakeOutput(console);
  ReadShelf(scan.Catalogues, JobsOf(line), output, [&](std::size_t index, LoadedCatalogue& catalogue) {
    if (ReportUnread(index, catalogue, output, unreadable)) return;
    const Tape& tape = *catalogue.Loaded;
    const CompiledQuery& compiled = query.For(tape);
    EntryPaths paths(tape);
    std::string text;
    std::uint64_t found = 0;
    // Matches are counted in a local and added to the shared total once per tape, which spares an
    // atomic operation per entry. Text is handed over in pieces, so a large tape does not have to
    // be built up whole.
    for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
      if (!compiled.Matches(tape, i, paths)) continue;
      ++found;
      writer.Append(text, tape, i, paths);
      if (text.size() >= kPieceSize) output.Add(index, text);
    }
    output.Add(index, text);
    matches += found;
  }, query.Filter());
  trouble = trouble || unreadable;
  // Failures outrank the match result: a find that matches nothing and also meets an unreadable
  // catalogue returns 2, not 1. An export with no entries still returns 0.
  if (!console.Good()) return kExitTrouble;
  if (trouble) return kExitTrouble;
  if (line.What == Command::Find && matches == 0) return kExitNoMatch;
  return kExitDone;
}

}  // namespace

// Folds both sides to upper case, so names that differ only in case compare equal.
bool SameName(std::string_view a, std::string_view b) {
  return UpperCaseUtf8(a) == UpperCaseUtf8(b);
}

// The entry a folder path inside the tape names ("/" or "\" between components, any case, a
// twin folder as NAME:N), kTapeRoot for the root; nothing when there is none.
std::optional<std::uint32_t> FindEntry(const Tape& tape, const std::string& path) {
  std::uint32_t current = kTapeRoot;
  std::size_t at = 0;
  // Walks one component per round, starting at the root. For "A/B", the first round takes A and
  // moves to 2, the second takes B and moves to 4, past the size of 3, which ends the loop. Empty
  // components are skipped, so "", "/" and "\" give the root, and "A//B/" is the same as "A/B".
  while (at <= path.size()) {
    std::size_t end = path.find_first_of("/\\", at);
    if (end == std::string::npos) end = path.size();
    const std::string_view component(path.data() + at, end - at);
    at = end + 1;
    if (component.empty()) continue;
    // Only a folder can be descended into, so a path that continues below a file finds nothing.
    // The root is tested first because it is not an index into Entries.
    if (current != kTapeRoot && tape.Entries[current].Kind != EntryKind::Folder) return std::nullopt;
    const auto [begin, finish] = tape.Children(current);
    const auto [name, twin] = text::SplitTwinMark(component);
    std::optional<std::uint32_t> found;
    // Both the twin number and the name must agree. The first hit in listing order ends the
    // search.
    for (std::uint32_t i = begin; i < finish && !found; ++i)
      if (tape.Twin(i) == twin && SameName(tape.Utf8(tape.EntryName(tape.Entries[i])), name)) found = i;
    if (!found) return std::nullopt;
    current = *found;
  }
  return current;
}

namespace {

int RunLs(const CommandLine& line, Console& console) {
  std::string fault;
  std::optional<Tape> tape = LoadCatalogue(FindCatalogueFile(line.Catalogue), fault);
  if (!tape) {
    console.Err(FaultLine(line.Catalogue, fault));
    return kExitTrouble;
  }
  // An unset folder becomes the empty path, which FindEntry resolves to the root. A failed lookup
  // therefore means that Folder was given, and the message below may dereference it.
  const std::optional<std::uint32_t> start = FindEntry(*tape, line.Folder.value_or(""));
  if (!start) {
    console.Err(FaultLine(line.Catalogue, "no folder or file '" + *line.Folder + "' on tape " + tape->Name));
    return kExitTrouble;
  }
  const EntryWriter writer(line.Format, EntryLine::Listing);
  std::string text = writer.Header();
  EntryPaths paths(*tape);
  auto flush = [&] {
    console.Out(text);
    text.clear();
  };
  // A path that names a file lists just that file.
  if (*start != kTapeRoot && tape->Entries[*start].Kind == EntryKind::File) {
    writer.Append(text, *tape, *start, paths);
  } else {
    // Folder by folder in listing order: a folder's entries, then its folders' in turn.
    std::vector<std::uint32_t> folders{*start};
    // The vector serves as a stack, so deep nesting uses no recursion. Without -R nothing is
    // pushed, and the loop ends after the starting folder.
    while (!folders.empty()) {
      const std::uint32_t folder = folders.back();
      folders.pop_back();
      const auto [begin, end] = tape->Children(folder);
      for (std::uint32_t i = begin; i < end; ++i) {
        writer.Append(text, *tape, i, paths);
        if (text.size() >= kPieceSize) flush();
      }
      // Pushed from last to first, so the first subfolder is popped next. With subfolders X and Y,
      // Y is pushed before X; X and everything below it are listed before Y.
      if (line.Recursive)
        for (std::uint32_t i = end; i-- > begin;)
          if (tape->Entries[i].Kind == EntryKind::Folder) folders.push_back(i);
    }
  }
  flush();
  return console.Good() ? kExitDone : kExitTrouble;
}

int RunStats(const CommandLine& line, Console& console) {
  const ShelfScan scan = ScanShelf(line.Paths);
  bool trouble = ReportScanFaults(scan, console);
  // Sized before the jobs start and never resized, so each job can write its own slot without a
  // lock. A slot left empty marks a catalogue that could not be read.
  std::vector<std::optional<TapeSummary>> summaries(scan.Catalogues.size());
  OrderedOutput output = MakeOutput(console);
  std::atomic<bool> unreadable{false};
  ReadShelf(scan.Catalogues, JobsOf(line), output, [&](std::size_t index, LoadedCatalogue& catalogue) {
    if (ReportUnread(index, catalogue, output, unreadable)) return;
    summaries[index] = Summarize(*catalogue.Loaded);
  });
  trouble = trouble || unreadable;

  TapeWriter writer(line.Format);
  std::string text = writer.Header();
  TapeStats total;
  std::optional<TdrTapeFigures> figures;
  // Runs after the reading is over, on one thread, so rows come in shelf order whatever order the
  // jobs finished in. Unread catalogues add neither a row nor anything to the total.
  for (const std::optional<TapeSummary>& s : summaries) {
    if (!s) continue;
    writer.Append(text, *s);
    AddStats(total, s->Stats);
    // The total figures start out empty, and tapes without figures are not added to them.
    if (s->Figures) AddFigures(figures, *s->Figures);
  }
  writer.AppendTotal(text, total, figures);
  // For text the writer's own table is printed instead of the collected text; JSON and CSV use the
  // collected text.
  console.Out(line.Format == OutputFormat::Text ? writer.Table() : text);
  if (!console.Good()) return kExitTrouble;
  return trouble ? kExitTrouble : kExitDone;
}

}  // namespace

int RunCommand(const CommandLine& line, Console& console) {
  switch (line.What) {
    case Command::Help:
      console.Out(HelpText());
      return kExitDone;
    case Command::Version:
      console.Out(VersionText());
      return kExitDone;
    case Command::Find:
    case Command::Export:
      // The --mtree option is accepted for export only, so find always ends up in RunEntries.
      return line.Mtree ? RunMtreeExport(line, console) : RunEntries(line, console);
    case Command::Ls:
      return RunLs(line, console);
    case Command::Stats:
      return RunStats(line, console);
    case Command::Verify:
      return RunVerify(line, console);
    case Command::Check:
      return RunCheck(line, console);
    case Command::Copies:
      return RunCopies(line, console);
    case Command::Request:
      return RunRequest(line, console);
    case Command::Mount:
      return mount::RunMount({line.Paths, line.MountPoint, line.Jobs, line.Daemon});
  }
  // Reached only if What holds none of the values handled above.
  return kExitTrouble;
}

}  // namespace tapeshelf::cli
