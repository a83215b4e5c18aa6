// A shelf: the catalogue files named by a list of files and folders, and their reading in
// parallel with the results handed on in the shelf's order.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tapeshelf/engine/Catalogue.h"
#include "tapeshelf/engine/Tape.h"

namespace tapeshelf {

// A file or folder that could not be taken, and why.
struct ShelfFault {
  std::string Path;
  std::string Fault;
};

struct ShelfScan {
  std::vector<std::string> Catalogues;  // in shelf order
  std::vector<ShelfFault> Faults;
  // The folders that hold no catalogue and no fault: the commands report each as a fault
  // (kNoCatalogueFound); a watching view only warns, as catalogues may arrive there.
  std::vector<std::string> Empty;
};

// Why a folder yields nothing.
inline constexpr const char* kNoCatalogueFound = "no AVT or TDR catalogue found";

// The file a catalogue named on the command line is, found as the console programs find
// theirs: the name as it is when it exists, else in any case (files::ResolveFileCase), else,
// for a name without an extension, with ".AVT", then ".TDR", in any case. The name as given
// when nothing is found.
std::string FindCatalogueFile(const std::string& name);

// The catalogues named by the arguments, in their order: a file as it is (taken by its content
// when read), a folder searched through all its subfolders for files named *.AVT and *.TDR in
// any case, those of one argument in the byte order of their paths. Links to folders found
// inside a folder are not followed. A missing argument, an argument that is neither file nor
// folder, a folder that cannot be read and a catalogue's name that is no file (a broken link)
// are faults; the search goes on. A name that does not exist is first looked for as
// FindCatalogueFile does; a folder without catalogues is listed in Empty.
ShelfScan ScanShelf(const std::vector<std::string>& arguments);

// The number of catalogues read at once when nothing else is asked: the machine's cores.
unsigned DefaultJobs();

// One catalogue read: the tape, or the fault that kept it from being read.
struct LoadedCatalogue {
  std::string Path;
  std::optional<tapeshelf::Tape> Loaded;
  std::string Fault;
};

// Output of jobs that run at the same time, written in the jobs' order: the job that is first
// in line writes at once, the others hold their text until their turn; a job holding more
// than `holdLimit` bytes waits for its turn.
class OrderedOutput {
 public:
  // `write` gets each piece of text in order, one piece at a time, with the stream it is
  // meant for (a number of the caller's choice: standard output and standard error, say).
  using Write = std::function<void(int stream, const std::string& text)>;
  OrderedOutput(Write write, std::size_t holdLimit);
  ~OrderedOutput();
  OrderedOutput(const OrderedOutput&) = delete;
  OrderedOutput& operator=(const OrderedOutput&) = delete;

  // Job `job` adds text for a stream (and gives it up). Jobs are numbered from 0 without gaps.
  void Add(std::size_t job, std::string& text, int stream = 0);
  // What one job may hold while others are ahead.
  std::size_t HoldLimit() const;
  // Job `job` has written everything.
  void Finish(std::size_t job);
  // Waits until `job` is the first unfinished one or the text held for jobs not yet written is
  // under `heldBudget` bytes: a job that is held up (its thread waiting for a core, say) does
  // not stop the others while what they gather stays small.
  void WaitToStart(std::size_t job, std::size_t heldBudget);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads the catalogues on `jobs` threads (at most one per catalogue) and calls `visit` for
// each, on the thread that read it, with its number in the shelf; the visit writes through
// `output` under that number. A thread starts a catalogue after the first one not yet
// finished only while the text held for later is under the hold limit for each thread, so
// memory stays bounded by what the threads hold. `keep` leaves out of each tape the files a
// search cannot find.
using CatalogueVisit = std::function<void(std::size_t index, LoadedCatalogue& catalogue)>;
void ReadShelf(const std::vector<std::string>& catalogues, unsigned jobs, OrderedOutput& output,
               const CatalogueVisit& visit, const FileFilter& keep = {});

// Every catalogue read, in shelf order (for views that keep the whole shelf).
std::vector<LoadedCatalogue> LoadShelf(const std::vector<std::string>& catalogues, unsigned jobs);

}  // namespace tapeshelf
