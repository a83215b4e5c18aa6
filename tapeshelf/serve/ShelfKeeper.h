// Keeps the served shelf up to date: reads every catalogue at the start, in parallel, and
// afterwards, at each look, reads again the catalogues whose file changed (size, time or
// identity), those that appeared in a folder of the shelf, and drops those that went away.
// The shelf in service is swapped whole, so that requests never see a half-read shelf.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tapeshelf/serve/Shelf.h"

namespace tapeshelf::serve {

class ShelfKeeper {
 public:
  // Reads the shelf named by the arguments (catalogue files and folders) on `jobs` threads.
  // `indexNames`: the tapes get the name index of the searches (see ServedTape).
  ShelfKeeper(std::vector<std::string> arguments, unsigned jobs, bool indexNames = true);

  std::shared_ptr<const Shelf> Current() const;

  // Looks at the catalogues again and reads those that changed; true when the shelf changed.
  bool Refresh();

  // Refreshes every `interval` until Stop.
  void Watch(std::chrono::milliseconds interval);
  void Stop();

 private:
  // What identifies one state of a catalogue file.
  struct FileState {
    std::uint64_t Device = 0, Inode = 0, Size = 0;
    std::int64_t ModifiedNs = 0, ChangedNs = 0;
    bool operator==(const FileState&) const = default;
  };
  static FileState StateOf(const std::string& path);
  struct Known {
    FileState State;
    std::shared_ptr<const ServedTape> Tape;  // or, when it could not be read:
    std::string Fault;
  };

  std::vector<std::string> arguments_;
  unsigned jobs_;
  bool indexNames_;
  std::map<std::string, Known> known_;  // by catalogue path
  std::vector<std::string> order_;      // the catalogues of the last look, in shelf order
  std::vector<std::pair<std::string, std::string>> scanFaults_;

  mutable std::mutex mutex_;  // guards current_
  std::shared_ptr<const Shelf> current_;
  std::uint64_t generation_ = 0;

  std::mutex stopMutex_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
};

}  // namespace tapeshelf::serve
