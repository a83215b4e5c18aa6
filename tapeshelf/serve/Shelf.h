// The shelf as the server holds it: every tape loaded with its sums and its folders indexed,
// the catalogues that could not be read with their faults, and the total row. A shelf is
// never changed once built: a reload builds a new one and the server swaps it in, so that a
// request works on one consistent shelf from start to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tapeshelf/engine/Tape.h"
#include "tapeshelf/serve/FolderIndex.h"
#include "tapeshelf/serve/NameIndex.h"

namespace tapeshelf::serve {

struct ServedTape {
  explicit ServedTape(tapeshelf::Tape tape);
  tapeshelf::Tape Tape;
  TapeSummary Summary;
  FolderIndex Folders;
  NameIndex Names;
};

// A tape on the shelf with its part of the addresses.
struct ShelfTape {
  std::string Id;
  std::shared_ptr<const ServedTape> Served;
  const tapeshelf::Tape& Tape() const { return Served->Tape; }

  // The address of a folder's page (kTapeRoot: the tape's root).
  std::string FolderUrl(std::uint32_t folder) const;
  // A folder's page; a file's folder with the file marked.
  std::string EntryUrl(std::uint32_t entry) const;
};

struct DamagedCatalogue {
  std::string Catalogue;  // the file (or the argument) as found
  std::string Tape;       // the name its tape would have
  std::string Fault;      // what is wrong with it
};

struct Shelf {
  std::vector<ShelfTape> Tapes;  // in the order of the arguments
  std::vector<DamagedCatalogue> Damaged;
  TapeStats Total;
  std::optional<TdrTapeFigures> TotalFigures;  // sums over the TDR tapes, when there are any
  std::uint64_t Generation = 0;                // counts the shelf's loads

  // The tape of that address, or nullptr.
  const ShelfTape* FindTape(const std::string& id) const;
  // The one tape whose address is `id` in another case, or nullptr.
  const ShelfTape* FindTapeIgnoringCase(const std::string& id) const;

  // Gives each tape its part of the addresses (its name; a name several tapes share gets "~2",
  // "~3" in shelf order after its first tape) and sums the total row.
  void Complete();

 private:
  std::map<std::string, std::size_t> byId_;
};

}  // namespace tapeshelf::serve
