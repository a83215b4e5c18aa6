/*
 * Tests tape entries against a search. The name pattern and description text are prepared once per
 * code page, so stored texts are compared as they are, without conversion to UTF-8. For picks the
 * compiled form by the tape's code page, and Filter hands the same name pattern to the reading of
 * catalogues.
 */
#include "tapeshelf/engine/Query.h"

namespace tapeshelf {

CompiledQuery::CompiledQuery(const EntryQuery& query, const CodePageTable& table) : query_(query) {
  // A pattern that matches everything is dropped, so NamePattern gives null and Filter stays
  // empty.
  if (query.Pattern && !query.Pattern->MatchesAll()) pattern_ = query.Pattern->ForCodePage(table);
  if (query.Description) description_ = query.Description->ForCodePage(table);
  if (query.Newer) newer_ = MomentKey(*query.Newer);
  if (query.Older) older_ = MomentKey(*query.Older);
}

bool CompiledQuery::Matches(const Tape& tape, std::uint32_t index, EntryPaths& paths) const {
  const Entry& e = tape.Entries[index];
  if (query_.Kind && e.Kind != *query_.Kind) return false;
  if (query_.Larger && !(e.Size > *query_.Larger)) return false;
  if (query_.Smaller && !(e.Size < *query_.Smaller)) return false;
  if (newer_ || older_) {
    const std::optional<Moment> m = DosMoment(e.DosTime);
    // With either date limit set, an entry without a valid date is left out.
    if (!m) return false;
    const std::int64_t key = MomentKey(*m);
    if (newer_ && key < *newer_) return false;
    if (older_ && key >= *older_) return false;
  }
  if (pattern_ && !pattern_->Matches(query_.WholePath ? std::string_view(paths.Stored(index)) : tape.EntryName(e)))
    return false;
  if (description_ && !description_->FoundIn(tape.EntryDescription(e))) return false;
  return true;
}

ShelfQuery::ShelfQuery(EntryQuery query)
    : query_(std::move(query)), ansi_(query_, Ansi1251()), oem_(query_, Oem866()) {}

const CompiledQuery& ShelfQuery::For(const Tape& tape) const {
  return tape.CodePage == &Oem866() ? oem_ : ansi_;
}

FileFilter ShelfQuery::Filter() const {
  if (ansi_.NamePattern() == nullptr) return {};
  // The filter keeps a pointer to this ShelfQuery, which must outlive it.
  return [this](const CodePageTable& table) { return (&table == &Oem866() ? oem_ : ansi_).NamePattern(); };
}

}  // namespace tapeshelf
