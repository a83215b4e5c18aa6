// A search across the shelf with the options of `tapeshelf find`, taken from the parameters
// of an address, and one page of its hits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tapeshelf/engine/Query.h"
#include "tapeshelf/serve/Request.h"
#include "tapeshelf/serve/Shelf.h"

namespace tapeshelf::serve {

// The parameters of a search, as the search form names them after the options of find:
// pattern (the name pattern; the whole path with path=1), description, type (f or d), larger,
// smaller (sizes with K, M, G), newer, older (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS); and where to
// look: tape (a tape's address name) and under (a folder of that tape, as its address names it).
inline constexpr std::string_view kSearchParameters[] = {"pattern", "path",  "description", "type", "larger",
                                                         "smaller", "newer", "older",       "tape", "under"};

// Where a search looks: the whole shelf, one tape, or one folder of a tape and all below it.
struct SearchScope {
  std::optional<std::size_t> Tape;    // position on the shelf; nothing for the whole shelf
  std::uint32_t Folder = kTapeRoot;   // with Tape: the folder, kTapeRoot for the whole tape
};

struct SearchHit {
  std::size_t Tape;     // position on the shelf
  std::uint32_t Entry;  // the tape's entry
};

struct SearchPage {
  std::uint64_t Matches = 0;  // hits on the whole shelf
  std::size_t Page = 1, PerPage = 100;
  std::vector<SearchHit> Hits;  // those of this page, in shelf order
  std::size_t Pages() const { return Matches == 0 ? 1 : std::size_t((Matches + PerPage - 1) / PerPage); }
};

class Search {
 public:
  // The search the parameters describe; nothing when they ask for none (neither a pattern nor
  // a description). Throws RequestError (400) saying what is wrong with a pattern, size, date
  // or type.
  static std::optional<Search> FromQuery(const Query& query);

  // The hits of page `page` (from 1) of `perPage` hits within `scope`; a page past the last
  // has none.
  SearchPage Run(const Shelf& shelf, std::size_t page, std::size_t perPage, const SearchScope& scope = {}) const;
  // The scope the parameters tape and under name on this shelf. Throws RequestError: 404 for a
  // tape or folder that is not there, 400 for under without tape.
  SearchScope ScopeOn(const Shelf& shelf) const;

  // The parameters again, in the form's order, for the addresses of other pages; those named
  // in `without` left out.
  std::string QueryString(std::initializer_list<std::string_view> without = {}) const;
  // A parameter's value as given ("" when not given), for filling the form.
  const std::string& Value(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> given_;
  std::shared_ptr<const ShelfQuery> query_;
  // The literal runs of the pattern that the tapes' name indexes look up; none when the
  // search scans every entry.
  std::vector<std::u32string> lookedUp_;
  bool wholePath_ = false;  // the pattern is matched against whole paths
};

}  // namespace tapeshelf::serve
