// The JSON API beside the pages. Its tape and entry objects carry the fields of
// `tapeshelf stats --json` and `tapeshelf find --json`, and the address of their page ("url").
//
//   /api/tapes                       {"tapes": [...], "total": {...}, "damaged": [...]}
//   /api/ls?tape=T[&path=P]          {"tape", "path", "url", "count", "page", "pages", "per_page", "entries": [...]}
//   /api/find?pattern=...            {"matches", "page", "pages", "per_page", "entries": [...]}
//
// Errors: {"error": message, "status": code}.
#pragma once

#include <string_view>

#include "tapeshelf/serve/Request.h"
#include "tapeshelf/serve/Shelf.h"

namespace tapeshelf::serve {

// Entries in one answer when per_page is not given, and at most.
constexpr std::size_t kApiPageSize = 100;
constexpr std::size_t kApiMaxPageSize = 1000;

Response ApiTapes(const Shelf& shelf, const Query& query);
Response ApiLs(const Shelf& shelf, const Query& query);
Response ApiFind(const Shelf& shelf, const Query& query);

Response ApiError(int status, std::string_view message);

}  // namespace tapeshelf::serve
