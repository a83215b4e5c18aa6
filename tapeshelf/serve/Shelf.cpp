/*
 * Gives the tapes of a shelf their addresses, finds tapes by address and sums the totals. Complete
 * fills the map that FindTape looks in, so it must run after the last tape is added and before the
 * shelf is used.
 */
#include "tapeshelf/serve/Shelf.h"

#include "tapeshelf/engine/Unicode.h"
#include "tapeshelf/serve/Addresses.h"
#include "tapeshelf/serve/WebText.h"

namespace tapeshelf::serve {

// Members are initialized in the order the struct declares them: Tape must stay first, because the
// other three are built from it.
ServedTape::ServedTape(tapeshelf::Tape tape) : Tape(std::move(tape)), Summary(Summarize(Tape)), Folders(Tape), Names(Tape) {}

std::string ShelfTape::FolderUrl(std::uint32_t folder) const {
  return FolderAddress(Id, Served->Folders.AddressPath(Tape(), folder));
}

std::string ShelfTape::EntryUrl(std::uint32_t entry) const {
  const Entry& e = Tape().Entries[entry];
  if (e.Kind == EntryKind::Folder) return FolderUrl(entry);
  return EntryAddress(Id, Served->Folders.AddressPath(Tape(), e.Parent), Tape().Utf8(Tape().EntryName(e)));
}

const ShelfTape* Shelf::FindTape(const std::string& id) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &Tapes[it->second];
}

const ShelfTape* Shelf::FindTapeIgnoringCase(const std::string& id) const {
  const std::string wanted = UpperCaseUtf8(id);
  const ShelfTape* found = nullptr;
  for (const ShelfTape& t : Tapes) {
    if (UpperCaseUtf8(t.Id) != wanted) continue;
    // Two matches make the address ambiguous: with "Tape" and "tape" on the shelf, "TAPE" finds
    // neither.
    if (found) return nullptr;
    found = &t;
  }
  return found;
}

void Shelf::Complete() {
  byId_.clear();
  Total = {};
  TotalFigures.reset();
  for (std::size_t i = 0; i < Tapes.size(); ++i) {
    ShelfTape& slot = Tapes[i];
    // The name of a file on disk may be no UTF-8; its address must be.
    const std::string name = ValidUtf8(slot.Tape().Name);
    slot.Id = name;
    // Tapes named "A", "A" and "A~2" get "A", "A~2" and "A~2~2", as the third finds its own name
    // taken.
    for (int n = 2; byId_.count(slot.Id) != 0; ++n) slot.Id = name + "~" + std::to_string(n);
    byId_.emplace(slot.Id, i);
    AddStats(Total, slot.Served->Summary.Stats);
    if (slot.Served->Summary.Figures) AddFigures(TotalFigures, *slot.Served->Summary.Figures);
  }
}

}  // namespace tapeshelf::serve
