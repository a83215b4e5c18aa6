// Which address shows what: the one place that answers every request, from the method and
// the raw target to the response. Every fault of a request ends here as a 4xx page (or, for
// the API, a JSON error).
//
//   /                      the shelf            /find?...         the search
//   /tape/TAPE/PATH/       a tape's folder      /style.css        the style sheet
//   /api/tapes, /api/ls, /api/find              the JSON API
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "tapeshelf/serve/Request.h"
#include "tapeshelf/serve/Shelf.h"

namespace tapeshelf::serve {

class Site {
 public:
  using ShelfSource = std::function<std::shared_ptr<const Shelf>()>;
  explicit Site(ShelfSource shelf) : shelf_(std::move(shelf)) {}

  Response Answer(std::string_view method, std::string_view target) const;
  // The page (or JSON error) for a status the HTTP library chose for a request to `path`.
  Response LibraryError(int status, std::string_view path) const;

 private:
  Response Route(const std::string& path, const Query& query) const;
  ShelfSource shelf_;
};

}  // namespace tapeshelf::serve
