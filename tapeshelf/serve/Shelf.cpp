#include "tapeshelf/serve/Shelf.h"


namespace tapeshelf::serve {

ServedTape::ServedTape(TapeData tape) : Tape(std::move(tape)), Folders(Tape.Entries, Tape.Format != "AVT") {}

const ShelfTape* Shelf::FindTape(const std::string& id) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &Tapes[it->second];
}

void Shelf::Complete() {
  byId_.clear();
  Totals = {};
  for (std::size_t i = 0; i < Tapes.size(); ++i) {
    ShelfTape& slot = Tapes[i];
    slot.Id = slot.Tape().Name;
    for (int n = 2; byId_.count(slot.Id) != 0; ++n) slot.Id = slot.Tape().Name + "~" + std::to_string(n);
    byId_.emplace(slot.Id, i);
    const TapeData& t = slot.Tape();
    ++Totals.Tapes;
    Totals.Entries += t.Entries.size();
    Totals.Files += t.Files;
    Totals.Folders += t.Folders;
    Totals.Bytes += t.Bytes;
    if (t.Oldest && (!Totals.Oldest || *t.Oldest < *Totals.Oldest)) Totals.Oldest = t.Oldest;
    if (t.Newest && (!Totals.Newest || *t.Newest > *Totals.Newest)) Totals.Newest = t.Newest;
    if (t.Figures) {
      if (!Totals.Figures) Totals.Figures = TdrFiguresData{};
      Totals.Figures->TapeMinutes += t.Figures->TapeMinutes;
      Totals.Figures->RecordedMinutes += t.Figures->RecordedMinutes;
      Totals.Figures->UsedMb += t.Figures->UsedMb;
      Totals.Figures->FreeMb += t.Figures->FreeMb;
      Totals.Figures->TotalMb += t.Figures->TotalMb;
    }
  }
}

}  // namespace tapeshelf::serve
