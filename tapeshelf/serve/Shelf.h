// The shelf as the server holds it: every tape loaded with its folders indexed, the
// catalogues that could not be read with their faults, and the figures of the total row.
// A shelf is never changed once built: a reload builds a new one and the server swaps it in,
// so a request works on one consistent shelf from start to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tapeshelf/serve/FolderIndex.h"
#include "tapeshelf/serve/ShelfModel.h"

namespace tapeshelf::serve {

struct ServedTape {
  explicit ServedTape(TapeData tape);
  TapeData Tape;
  FolderIndex Folders;
};

// A tape on the shelf with its part of the addresses.
struct ShelfTape {
  std::string Id;
  std::shared_ptr<const ServedTape> Served;
  const TapeData& Tape() const { return Served->Tape; }
};

struct DamagedCatalogue {
  std::string Catalogue;  // the file as found
  std::string Tape;       // the name its tape would have
  std::string Fault;      // what is wrong with it
};

struct ShelfTotals {
  std::uint64_t Tapes = 0, Entries = 0, Files = 0, Folders = 0, Bytes = 0;
  std::optional<std::string> Oldest, Newest;
  std::optional<TdrFiguresData> Figures;  // sums over the TDR tapes, when there are any
};

struct Shelf {
  std::vector<ShelfTape> Tapes;  // in the order of the arguments
  std::vector<DamagedCatalogue> Damaged;
  ShelfTotals Totals;
  std::uint64_t Generation = 0;  // counts the loads, for tests and the pages' footers

  // The tape of that address, or nullptr.
  const ShelfTape* FindTape(const std::string& id) const;

  // Gives each tape its address part (its name; a name several tapes share gets "~2", "~3" in
  // shelf order after its first tape) and sums the totals.
  void Complete();

 private:
  std::map<std::string, std::size_t> byId_;
};

}  // namespace tapeshelf::serve
