/*
 * Builds a shelf from the catalogue files and replaces it when they change. Refresh scans the
 * arguments, reads only new or changed files, assembles a new shelf from these and the tapes it
 * already knows, and swaps it in. Watch repeats this until Stop. Only current_ is guarded by
 * mutex_; the rest of what Refresh remembers has no lock, so two refreshes must not run at once.
 */
#include "tapeshelf/serve/ShelfKeeper.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "tapeshelf/engine/Catalogue.h"
#include "tapeshelf/engine/Shelf.h"

namespace tapeshelf::serve {

// The file's state now; no state (the file just went) counts as a state of its own, so that
// the catalogue is read again and its fault shown.
ShelfKeeper::FileState ShelfKeeper::StateOf(const std::string& path) {
  FileState state;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return state;
  state.Device = std::uint64_t(info.st_dev);
  state.Inode = std::uint64_t(info.st_ino);
  state.Size = std::uint64_t(info.st_size);
  state.ModifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  // The change time also tells of a file rewritten at the same size whose modification time was
  // set back.
  state.ChangedNs = std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  return state;
}

ShelfKeeper::ShelfKeeper(std::vector<std::string> arguments, unsigned jobs)
    : arguments_(std::move(arguments)), jobs_(jobs == 0 ? DefaultJobs() : jobs) {
  Refresh();
  if (!current_) {
    auto empty = std::make_shared<Shelf>();
    empty->Complete();
    current_ = std::move(empty);
  }
}

std::shared_ptr<const Shelf> ShelfKeeper::Current() const {
  // The lock covers just the copying of the pointer. The caller's copy keeps its shelf alive even
  // when a refresh replaces it meanwhile.
  std::lock_guard lock(mutex_);
  return current_;
}

bool ShelfKeeper::Refresh() {
  ShelfScan scan = ScanShelf(arguments_);
  std::vector<std::string> toRead;
  std::vector<FileState> states;
  // This covers the list itself: catalogues added, gone or reordered, and faults of the scan.
  // Changed contents show up in `toRead`.
  bool changed = scan.Catalogues != order_ || scan.Faults.size() != scanFaults_.size();
  for (std::size_t i = 0; !changed && i < scan.Faults.size(); ++i)
    changed = scan.Faults[i].Path != scanFaults_[i].first || scan.Faults[i].Fault != scanFaults_[i].second;
  for (const std::string& path : scan.Catalogues) {
    // Taken before the file is read, so that a write during the reading leaves a different state
    // behind and the next look reads the file again.
    const FileState state = StateOf(path);
    const auto it = known_.find(path);
    if (it == known_.end() || !(it->second.State == state)) {
      toRead.push_back(path);
      states.push_back(state);
    }
  }
  if (!changed && toRead.empty() && current_) return false;

  // An exception here leaves known_ as it was, so the next look tries the same files again. The
  // results are matched to `toRead` and `states` by position.
  std::vector<LoadedCatalogue> loaded = LoadShelf(toRead, jobs_);
  // The tapes' sums and indexes are built on the readers' number of threads too.
  std::vector<std::shared_ptr<const ServedTape>> served(loaded.size());
  // Each index is handed out once, so no two threads write the same element of `served`.
  std::atomic<std::size_t> next{0};
  const auto serve = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < loaded.size();)
      if (loaded[i].Loaded) served[i] = std::make_shared<const ServedTape>(std::move(*loaded[i].Loaded));
  };
  std::vector<std::thread> builders;
  // Counting starts at 1 because this thread builds too: 4 jobs and 10 catalogues start 3 threads,
  // a single catalogue starts none.
  for (std::size_t t = 1; t < std::min<std::size_t>(jobs_, loaded.size()); ++t) builders.emplace_back(serve);
  serve();
  for (std::thread& t : builders) t.join();
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    Known& k = known_[toRead[i]];
    k.State = states[i];
    if (served[i]) {
      k.Tape = std::move(served[i]);
      k.Fault.clear();
    } else {
      // A catalogue that can no longer be read loses its earlier tape and is listed as damaged.
      k.Tape.reset();
      k.Fault = loaded[i].Fault;
    }
  }
  // Forget the catalogues that are gone.
  const std::set<std::string> present(scan.Catalogues.begin(), scan.Catalogues.end());
  std::erase_if(known_, [&](const auto& k) { return present.count(k.first) == 0; });

  auto shelf = std::make_shared<Shelf>();
  for (const ShelfFault& f : scan.Faults) shelf->Damaged.push_back({f.Path, TapeNameOf(f.Path), f.Fault});
  // Goes through all present catalogues, not just those read now; unchanged tapes are shared with
  // the previous shelf, not copied.
  for (const std::string& path : scan.Catalogues) {
    const Known& k = known_.at(path);
    if (k.Tape) shelf->Tapes.push_back({std::string(), k.Tape});
    else shelf->Damaged.push_back({path, TapeNameOf(path), k.Fault});
  }
  shelf->Generation = ++generation_;
  shelf->Complete();

  order_ = scan.Catalogues;
  scanFaults_.clear();
  for (const ShelfFault& f : scan.Faults) scanFaults_.emplace_back(f.Path, f.Fault);
  std::lock_guard lock(mutex_);
  current_ = std::move(shelf);
  return true;
}

void ShelfKeeper::Watch(std::chrono::milliseconds interval) {
  std::unique_lock lock(stopMutex_);
  // The wait gives false when the interval has passed and true once stopping_ is set. The mutex is
  // released during a refresh so that Stop need not wait for it; a stop made meanwhile is noticed
  // before the next sleep.
  while (!stopSignal_.wait_for(lock, interval, [&] { return stopping_; })) {
    lock.unlock();
    // A look that fails (no memory to read a catalogue grown huge) keeps the shelf in service.
    try {
      Refresh();
    } catch (const std::exception&) {
    }
    lock.lock();
  }
}

void ShelfKeeper::Stop() {
  std::lock_guard lock(stopMutex_);
  // Nothing resets the flag, so calling Stop twice is harmless and a later Watch returns at once.
  stopping_ = true;
  stopSignal_.notify_all();
}

}  // namespace tapeshelf::serve
