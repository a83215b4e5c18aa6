// A search across the shelf with the options of `tapeshelf find`, taken from the parameters
// of an address, and one page of its hits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tapeshelf/serve/Request.h"
#include "tapeshelf/serve/Shelf.h"

namespace tapeshelf::serve {

// The parameters of a search address, as the search form names them.
inline constexpr std::initializer_list<std::string_view> kSearchParameters = {
    "pattern", "path", "description", "type", "larger", "smaller", "newer", "older"};

struct SearchHit {
  std::size_t Tape;     // position on the shelf
  std::uint32_t Entry;  // position among the tape's entries
};

struct SearchPage {
  std::uint64_t Matches = 0;  // hits on the whole shelf
  std::size_t Page = 1, PerPage = 100;
  std::vector<SearchHit> Hits;  // those of this page, in shelf order
  std::size_t Pages() const { return Matches == 0 ? 1 : std::size_t((Matches + PerPage - 1) / PerPage); }
};

class Search {
 public:
  // The search the parameters describe; nothing when they ask for none (no pattern and no
  // description). Throws RequestError (400) with the reason for a bad pattern, size, date
  // or type.
  static std::optional<Search> FromQuery(const Query& query);

  // The hits of page `page` (1-based) of `perPage` hits; a page past the last has none.
  SearchPage Run(const Shelf& shelf, std::size_t page, std::size_t perPage) const;

  // The parameters again, in the form's order, for the links of other pages.
  std::string QueryString() const;

  // The values as given, for filling the form.
  const std::string& Value(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> given_;
  struct Matcher;
  std::shared_ptr<const Matcher> matcher_;
};

}  // namespace tapeshelf::serve
