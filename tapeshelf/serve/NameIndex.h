// An index of a tape's names for searches: for every three characters in a row of a name
// (folded as the name matcher folds them: case, and Ё as Е), the entries whose names hold
// them. A pattern with a run of three literal characters or more looks up the entries that
// hold every three of them; those candidates are then checked with the matcher itself, so
// the answer is the one a scan would give.
//
// A whole path holds a run of a pattern with neither "/" nor ":" only inside one of its
// components' names (or, all digits, inside a twin folder's ":N"), so the entries whose path
// may match are those at or below the entries whose names may hold each such run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tapeshelf/engine/Tape.h"

namespace tapeshelf::serve {

class NameIndex {
 public:
  NameIndex() = default;
  explicit NameIndex(const Tape& tape);

  // The entries, in tape order, whose names may hold every run of `runs` (characters folded
  // as the matcher folds them, each run at least three long); a superset of the entries
  // whose names do. Nothing when `runs` is empty or the index was never built (NameIndex()).
  std::optional<std::vector<std::uint32_t>> Candidates(const Tape& tape, const std::vector<std::u32string>& runs) const;

  // The entries, in tape order, whose whole paths (as the matcher sees them: names joined by
  // "/", twin folders marked ":N") may hold every run of `runs` (folded, as above); a superset
  // of those whose paths do. Nothing when no run has three characters in a row that must lie
  // in one name, or the index was never built.
  std::optional<std::vector<std::uint32_t>> PathCandidates(const Tape& tape,
                                                           const std::vector<std::u32string>& runs) const;

  // Bytes held, for the benchmarks.
  std::size_t Bytes() const;

 private:
  std::vector<std::uint32_t> keys_;     // the trigrams present, ascending
  std::vector<std::uint32_t> offsets_;  // keys_.size() + 1 positions in postings_
  std::vector<std::uint8_t> postings_;  // per trigram, its entries as gaps in LEB128
  std::vector<std::uint32_t> counts_;   // per trigram, how many entries
  std::array<std::uint8_t, 256> fold_{};  // a stored byte's folded class (the first byte of it)
};

}  // namespace tapeshelf::serve
