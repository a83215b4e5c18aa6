/*
 * Turns arguments into a list of catalogue paths and reads them on several threads, with the
 * output in list order. ScanShelf settles names, searches folders and gathers faults instead of
 * stopping at them. Each reading thread takes the next index from a shared counter, waits in
 * WaitToStart, loads the catalogue, calls the visit and then Finish. The state of OrderedOutput,
 * guarded by one mutex, tracks the first unfinished job: that job writes directly, later ones
 * queue. A job that is never finished holds back all those after it.
 */
#include "tapeshelf/engine/Shelf.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "files/Lookup.h"
#include "tapeshelf/engine/Catalogue.h"

namespace tapeshelf {

namespace fs = std::filesystem;

namespace {

bool HasCatalogueExtension(const std::string& name) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return false;
  std::string extension = name.substr(name.size() - 3);
  for (char& c : extension)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return extension == "AVT" || extension == "TDR";
}

std::string Describe(const std::error_code& error) { return error.message(); }

// The catalogue files below `folder`, in any order; faults for folders that cannot be read.
void SearchFolder(const fs::path& folder, std::vector<std::string>& found, std::vector<ShelfFault>& faults) {
  std::vector<fs::path> pending{folder};
  while (!pending.empty()) {
    const fs::path current = std::move(pending.back());
    pending.pop_back();
    std::error_code error;
    fs::directory_iterator it(current, error);
    if (error) {
      faults.push_back({current.string(), "cannot read folder: " + Describe(error)});
      continue;
    }
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
      const fs::directory_entry& entry = *it;
      std::error_code statusError;
      const fs::file_status own = entry.symlink_status(statusError);
      // The status of the link itself is asked for, so a link to a folder is not queued and a link
      // back to a parent cannot make the search endless.
      if (own.type() == fs::file_type::directory) {
        pending.push_back(entry.path());
        continue;
      }
      const std::string name = entry.path().filename().string();
      if (!HasCatalogueExtension(name)) continue;
      // A link to a file counts as the file; anything else of a catalogue's name (a broken
      // link, a pipe) cannot be read as one.
      const fs::file_status target = entry.status(statusError);
      if (fs::is_regular_file(target))
        found.push_back(entry.path().string());
      else if (!fs::is_directory(target))
        faults.push_back({entry.path().string(), statusError ? "cannot be read: " + Describe(statusError)
                                                             : "not a regular file"});
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops there; the
    // files found before it are kept.
    if (error) faults.push_back({current.string(), "cannot read folder: " + Describe(error)});
  }
}

// Looks at the link itself, so a broken link counts as existing and FindCatalogueFile returns it
// under its own name.
bool Exists(const std::string& name) {
  std::error_code error;
  return fs::exists(fs::symlink_status(name, error));
}

}  // namespace

std::string FindCatalogueFile(const std::string& name) {
  if (name.empty() || Exists(name)) return name;
  std::string found = files::ResolveFileCase(name);
  if (Exists(found)) return found;
  const std::size_t slash = name.rfind('/');
  const std::string last = name.substr(slash == std::string::npos ? 0 : slash + 1);
  // Only the part after the last slash decides: "shelf.old/JAZZ" is tried with the extensions,
  // "JAZZ.BAK" is not.
  if (last.empty() || last == "." || last == ".." || last.find('.') != std::string::npos) return name;
  for (const char* extension : {".AVT", ".TDR"}) {
    found = files::ResolveFileCase(name + extension);
    if (Exists(found)) return found;
  }
  return name;
}

ShelfScan ScanShelf(const std::vector<std::string>& arguments) {
  ShelfScan scan;
  for (const std::string& given : arguments) {
    const std::string argument = FindCatalogueFile(given);
    std::error_code error;
    const fs::file_status status = fs::status(argument, error);
    if (status.type() == fs::file_type::not_found || (error && status.type() == fs::file_type::none)) {
      scan.Faults.push_back({argument, error ? Describe(error) : "No such file or directory"});
    } else if (status.type() == fs::file_type::directory) {
      std::vector<std::string> found;
      const std::size_t faults = scan.Faults.size();
      SearchFolder(argument, found, scan.Faults);
      std::sort(found.begin(), found.end());
      scan.Catalogues.insert(scan.Catalogues.end(), found.begin(), found.end());
      // The fault count is compared so that a folder whose search failed is not reported as empty
      // too.
      if (found.empty() && scan.Faults.size() == faults) scan.Empty.push_back(argument);
    } else if (status.type() == fs::file_type::regular) {
      scan.Catalogues.push_back(argument);
    } else {
      scan.Faults.push_back({argument, "neither a file nor a folder"});
    }
  }
  return scan;
}

// hardware_concurrency may give 0 when the number is unknown.
unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

struct OrderedOutput::State {
  OrderedOutput::Write Sink;
  std::size_t HoldLimit;
  std::mutex Lock;
  std::condition_variable Turn;
  std::size_t Head = 0;  // the first unfinished job
  std::size_t HeldBytes = 0;  // of all jobs' held pieces
  struct Held {
    std::vector<std::pair<int, std::string>> Pieces;
    std::size_t Bytes = 0;
    bool Finished = false;
  };
  std::map<std::size_t, Held> Waiting;  // jobs after the head with text or finished

  // Writes what the jobs from the head on hold, and moves the head past finished jobs.
  void Advance() {
    // The caller holds Lock. Example: with Head 0, job 1 finished and job 2 holding text but still
    // running, Finish(0) moves Head to 1, writes and erases job 1, writes what job 2 holds and
    // stops with Head 2.
    for (;;) {
      const auto it = Waiting.find(Head);
      if (it == Waiting.end()) return;
      for (const auto& [stream, text] : it->second.Pieces) Sink(stream, text);
      it->second.Pieces.clear();
      if (it->second.Bytes != 0) {
        HeldBytes -= it->second.Bytes;
        it->second.Bytes = 0;
        // WaitToStart also waits for HeldBytes to fall, so a wake-up is due here even when Head
        // stays put.
        Turn.notify_all();
      }
      if (!it->second.Finished) return;
      Waiting.erase(it);
      ++Head;
      Turn.notify_all();
    }
  }
};

OrderedOutput::OrderedOutput(Write write, std::size_t holdLimit)
    : state_(std::make_unique<State>()) {
  state_->Sink = std::move(write);
  state_->HoldLimit = holdLimit;
}

OrderedOutput::~OrderedOutput() = default;

std::size_t OrderedOutput::HoldLimit() const { return state_->HoldLimit; }

void OrderedOutput::Add(std::size_t job, std::string& text, int stream) {
  if (text.empty()) return;
  std::unique_lock<std::mutex> lock(state_->Lock);
  // The first job has nothing queued at this point: Advance writes a job's held pieces under the
  // same lock that made it the head, so a direct write cannot overtake older text.
  if (job == state_->Head) {
    state_->Sink(stream, text);
    text.clear();
    return;
  }
  State::Held& held = state_->Waiting[job];
  held.Bytes += text.size();
  state_->HeldBytes += text.size();
  held.Pieces.emplace_back(stream, std::move(text));
  text.clear();
  // With a limit of 100, pieces of 60 and 50 bytes make 110 and the job waits. The wait releases
  // the lock, so the jobs ahead can go on; the head itself returned above and never waits here.
  if (held.Bytes > state_->HoldLimit) {
    state_->Turn.wait(lock, [&] { return state_->Head == job; });
    state_->Advance();
  }
}

void OrderedOutput::Finish(std::size_t job) {
  std::lock_guard<std::mutex> lock(state_->Lock);
  // Creates the record for a job that held no text. Advance stops at a head without a record, so
  // the mark is needed even then.
  state_->Waiting[job].Finished = true;
  state_->Advance();
}

void OrderedOutput::WaitToStart(std::size_t job, std::size_t heldBudget) {
  std::unique_lock<std::mutex> lock(state_->Lock);
  // The head may start whatever the held amount is; otherwise a full budget would block the one
  // job that can empty it.
  state_->Turn.wait(lock, [&] { return job == state_->Head || state_->HeldBytes < heldBudget; });
}

void ReadShelf(const std::vector<std::string>& catalogues, unsigned jobs, OrderedOutput& output,
               const CatalogueVisit& visit, const FileFilter& keep) {
  const std::size_t threads = std::max<std::size_t>(1, std::min<std::size_t>(jobs, catalogues.size()));
  // The product is capped at SIZE_MAX, since a limit such as the one LoadShelf passes would
  // overflow when multiplied.
  const std::size_t heldBudget =
      output.HoldLimit() > SIZE_MAX / threads ? SIZE_MAX : output.HoldLimit() * threads;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (;;) {
      // Indexes are handed out in rising order, so the first unfinished job has been taken by some
      // thread before any later one waits.
      const std::size_t index = next.fetch_add(1);
      if (index >= catalogues.size()) return;
      output.WaitToStart(index, heldBudget);
      LoadedCatalogue catalogue;
      catalogue.Path = catalogues[index];
      catalogue.Loaded = LoadCatalogue(catalogue.Path, catalogue.Fault, keep);
      visit(index, catalogue);
      // Frees the tape before Finish, which may spend time writing other jobs' held text.
      catalogue.Loaded.reset();
      output.Finish(index);
    }
  };
  if (threads == 1) {
    work();
    return;
  }
  std::vector<std::thread> pool;
  for (std::size_t i = 0; i < threads; ++i) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
}

std::vector<LoadedCatalogue> LoadShelf(const std::vector<std::string>& catalogues, unsigned jobs) {
  std::vector<LoadedCatalogue> loaded(catalogues.size());
  OrderedOutput none([](int, const std::string&) {}, SIZE_MAX);
  ReadShelf(catalogues, jobs, none, [&](std::size_t index, LoadedCatalogue& catalogue) {
    // Each index is visited once and has its own slot, sized beforehand, so the threads need no
    // lock here.
    loaded[index] = std::move(catalogue);
  });
  return loaded;
}

}  // namespace tapeshelf
