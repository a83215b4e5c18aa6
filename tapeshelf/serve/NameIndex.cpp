#include "tapeshelf/serve/NameIndex.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "tapeshelf/engine/Unicode.h"

namespace tapeshelf::serve {

namespace {

std::uint32_t Key(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return std::uint32_t(a) << 16 | std::uint32_t(b) << 8 | c; }

// The distinct trigrams of one name, folded.
void NameTrigrams(std::string_view name, const std::array<std::uint8_t, 256>& fold, std::vector<std::uint32_t>& out) {
  out.clear();
  for (std::size_t i = 0; i + 3 <= name.size(); ++i)
    out.push_back(Key(fold[std::uint8_t(name[i])], fold[std::uint8_t(name[i + 1])], fold[std::uint8_t(name[i + 2])]));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void PutGap(std::vector<std::uint8_t>& out, std::uint32_t gap) {
  while (gap >= 0x80) {
    out.push_back(std::uint8_t(gap | 0x80));
    gap >>= 7;
  }
  out.push_back(std::uint8_t(gap));
}

std::size_t GapBytes(std::uint32_t gap) {
  std::size_t n = 1;
  while (gap >= 0x80) gap >>= 7, ++n;
  return n;
}

}  // namespace

NameIndex::NameIndex(const Tape& tape) {
  const CodePageTable& table = *tape.CodePage;
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t folded = SearchFold(table[b]);
    unsigned first = 0;
    while (SearchFold(table[first]) != folded) ++first;
    fold_[b] = std::uint8_t(first);
  }
  const auto count = static_cast<std::uint32_t>(tape.Entries.size());
  // First the trigrams of every name, as (trigram, entry) pairs gathered by trigram.
  std::vector<std::uint32_t> grams;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  std::size_t nameBytes = 0;
  for (const Entry& e : tape.Entries) nameBytes += e.NameLength;
  pairs.reserve(nameBytes);
  for (std::uint32_t e = 0; e < count; ++e) {
    NameTrigrams(tape.EntryName(tape.Entries[e]), fold_, grams);
    for (const std::uint32_t g : grams) pairs.emplace_back(g, e);
  }
  std::sort(pairs.begin(), pairs.end());
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i)
    bytes += GapBytes(i == 0 || pairs[i - 1].first != pairs[i].first ? pairs[i].second : pairs[i].second - pairs[i - 1].second);
  postings_.reserve(bytes);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const bool first = i == 0 || pairs[i - 1].first != pairs[i].first;
    if (first) {
      keys_.push_back(pairs[i].first);
      offsets_.push_back(static_cast<std::uint32_t>(postings_.size()));
      counts_.push_back(0);
    }
    PutGap(postings_, first ? pairs[i].second : pairs[i].second - pairs[i - 1].second);
    ++counts_.back();
  }
  offsets_.push_back(static_cast<std::uint32_t>(postings_.size()));
  keys_.shrink_to_fit();
  offsets_.shrink_to_fit();
  counts_.shrink_to_fit();
}

std::size_t NameIndex::Bytes() const {
  return keys_.capacity() * 4 + offsets_.capacity() * 4 + counts_.capacity() * 4 + postings_.capacity();
}

std::optional<std::vector<std::uint32_t>> NameIndex::Candidates(const Tape& tape,
                                                                const std::vector<std::u32string>& runs) const {
  // A tape held without its index (a view without searches) is scanned.
  if (runs.empty() || offsets_.empty()) return std::nullopt;
  const CodePageTable& table = *tape.CodePage;
  // The trigrams asked for, by their position among the keys; one not present (or a
  // character this code page lacks) leaves no candidate.
  std::vector<std::size_t> lists;
  for (const std::u32string& run : runs) {
    std::vector<std::uint8_t> folded;
    for (const char32_t c : run) {
      unsigned b = 0;
      while (b < 256 && SearchFold(table[b]) != c) ++b;
      if (b == 256) return std::vector<std::uint32_t>{};
      folded.push_back(fold_[b]);
    }
    for (std::size_t i = 0; i + 3 <= folded.size(); ++i) {
      const std::uint32_t key = Key(folded[i], folded[i + 1], folded[i + 2]);
      const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
      if (at == keys_.end() || *at != key) return std::vector<std::uint32_t>{};
      lists.push_back(std::size_t(at - keys_.begin()));
    }
  }
  // The rarest lists first; a few of them narrow the candidates enough for the matcher.
  std::sort(lists.begin(), lists.end(), [this](std::size_t a, std::size_t b) { return counts_[a] < counts_[b]; });
  lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
  constexpr std::size_t kListsIntersected = 4;
  const auto decode = [this](std::size_t list, std::vector<std::uint32_t>& out) {
    out.clear();
    out.reserve(counts_[list]);
    std::uint32_t entry = 0;
    bool first = true;
    for (std::size_t at = offsets_[list], end = offsets_[list + 1]; at < end;) {
      std::uint32_t gap = 0;
      for (unsigned shift = 0;; shift += 7) {
        const std::uint8_t byte = postings_[at++];
        gap |= std::uint32_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) break;
      }
      entry = first ? gap : entry + gap;
      first = false;
      out.push_back(entry);
    }
  };
  std::vector<std::uint32_t> result, next, both;
  decode(lists[0], result);
  for (std::size_t i = 1; i < lists.size() && i < kListsIntersected && !result.empty(); ++i) {
    // A list far longer than the candidates so far narrows them little.
    if (counts_[lists[i]] > 64 * result.size()) break;
    decode(lists[i], next);
    both.clear();
    std::set_intersection(result.begin(), result.end(), next.begin(), next.end(), std::back_inserter(both));
    result.swap(both);
  }
  return result;
}

namespace {

// The parts of the runs that a path holds inside one name: split where a run holds "/" or ":"
// (the separators of a path's components and of a twin mark), at least three characters
// long, and not all digits on a tape whose twin marks might hold them.
std::vector<std::u32string> NamePieces(const Tape& tape, const std::vector<std::u32string>& runs) {
  std::vector<std::u32string> pieces;
  const auto keep = [&](std::u32string piece) {
    if (piece.size() < 3) return;
    const bool digits = std::all_of(piece.begin(), piece.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; });
    if (digits && !tape.Twins.empty()) return;
    pieces.push_back(std::move(piece));
  };
  for (const std::u32string& run : runs) {
    std::u32string piece;
    for (const char32_t c : run) {
      if (c == U'/' || c == U':') keep(std::exchange(piece, {}));
      else piece += c;
    }
    keep(std::move(piece));
  }
  std::sort(pieces.begin(), pieces.end());
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
  return pieces;
}

}  // namespace

std::optional<std::vector<std::uint32_t>> NameIndex::PathCandidates(const Tape& tape,
                                                                    const std::vector<std::u32string>& runs) const {
  const std::vector<std::u32string> pieces = NamePieces(tape, runs);
  if (pieces.empty()) return std::nullopt;
  // The entries whose names may hold each piece, the rarest pieces first; a few of them
  // narrow the candidates enough for the matcher.
  std::vector<std::vector<std::uint32_t>> holders;
  for (const std::u32string& piece : pieces) {
    std::optional<std::vector<std::uint32_t>> named = Candidates(tape, {piece});
    if (!named) return std::nullopt;
    if (named->empty()) return std::vector<std::uint32_t>{};
    holders.push_back(std::move(*named));
  }
  std::sort(holders.begin(), holders.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  constexpr std::size_t kPiecesIntersected = 3;
  if (holders.size() > kPiecesIntersected) holders.resize(kPiecesIntersected);

  // Each piece counts once for every entry at or below one of its holders. A folder's entries
  // lie after it, side by side, so each holder's subtree is walked range by range; an entry
  // reached before (below an earlier holder) has had its subtree walked already.
  const auto count = static_cast<std::uint32_t>(tape.Entries.size());
  std::vector<std::uint8_t> pieceCounts(count, 0);
  std::vector<bool> reached;
  std::vector<std::uint32_t> folders;
  for (const std::vector<std::uint32_t>& holding : holders) {
    reached.assign(count, false);
    const auto reach = [&](std::uint32_t e) {
      reached[e] = true;
      ++pieceCounts[e];
      if (tape.Entries[e].Kind == EntryKind::Folder) folders.push_back(e);
    };
    for (const std::uint32_t holder : holding) {
      if (reached[holder]) continue;
      reach(holder);
      while (!folders.empty()) {
        const std::uint32_t folder = folders.back();
        folders.pop_back();
        const Entry& f = tape.Entries[folder];
        // Entries lie after their folder; a range that does not is no subtree to walk.
        const std::uint32_t begin = std::max(f.ChildrenBegin, folder + 1), end = std::min(f.ChildrenEnd, count);
        for (std::uint32_t e = begin; e < end; ++e)
          if (!reached[e]) reach(e);
      }
    }
  }
  std::vector<std::uint32_t> result;
  for (std::uint32_t e = 0; e < count; ++e)
    if (pieceCounts[e] == holders.size()) result.push_back(e);
  return result;
}

}  // namespace tapeshelf::serve
