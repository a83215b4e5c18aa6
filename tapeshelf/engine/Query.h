// Which entries a search asks for: a name (or path) pattern, a description text, a kind, and
// limits on size and date. Every condition given must hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tapeshelf/engine/Catalogue.h"
#include "tapeshelf/engine/Dates.h"
#include "tapeshelf/engine/Glob.h"
#include "tapeshelf/engine/Output.h"
#include "tapeshelf/engine/Tape.h"

namespace tapeshelf {

struct EntryQuery {
  std::optional<Glob> Pattern;          // on the name, or with WholePath on the whole path
  bool WholePath = false;
  std::optional<TextNeedle> Description;  // held in the description
  std::optional<EntryKind> Kind;
  std::optional<std::uint64_t> Larger;   // size strictly above
  std::optional<std::uint64_t> Smaller;  // size strictly below
  std::optional<Moment> Newer;           // dated at or after
  std::optional<Moment> Older;           // dated strictly before
};

// A query made ready for the texts of one code page.
class CompiledQuery {
 public:
  CompiledQuery(const EntryQuery& query, const CodePageTable& table);
  bool Matches(const Tape& tape, std::uint32_t index, EntryPaths& paths) const;
  // The pattern every file found must have as its stored name; nothing when the query has
  // none on names alone.
  const ByteGlob* NamePattern() const { return query_.WholePath || !pattern_ ? nullptr : &*pattern_; }

 private:
  const EntryQuery& query_;
  std::optional<ByteGlob> pattern_;
  std::optional<TextNeedle::Bytes> description_;
  std::optional<std::int64_t> newer_, older_;
};

// The query for each code page the shelf's catalogues use, compiled once.
class ShelfQuery {
 public:
  explicit ShelfQuery(EntryQuery query);
  const CompiledQuery& For(const Tape& tape) const;
  // What a reading may leave out of a tape for this query (see FileFilter).
  FileFilter Filter() const;

 private:
  EntryQuery query_;
  CompiledQuery ansi_, oem_;
};

}  // namespace tapeshelf
