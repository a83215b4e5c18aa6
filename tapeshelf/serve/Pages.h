// The HTML pages: the shelf, a tape's folder, the search. Each takes the shelf and the
// address's parameters and throws RequestError for what it cannot show.
#pragma once

#include <cstdint>

#include "tapeshelf/serve/Request.h"
#include "tapeshelf/serve/Shelf.h"

namespace tapeshelf::serve {

// Entries of a folder on one page, and hits of a search on one page.
constexpr std::size_t kFolderPageSize = 500;
constexpr std::size_t kSearchPageSize = 100;

// The shelf: parameters sort (a column) and order (asc, desc).
Response ShelfPage(const Shelf& shelf, const Query& query);
// A folder of a tape: parameters mark (an entry's name: shown marked, on its page) and page.
Response FolderPage(const ShelfTape& tape, std::uint32_t folder, const Query& query);
// The search form and, when it asks for something, a page of hits: the search parameters and
// page.
Response FindPage(const Shelf& shelf, const Query& query);

// A page number parameter: 1 when absent; RequestError (400) when it is not a number from 1.
std::size_t PageNumber(const Query& query);

}  // namespace tapeshelf::serve
