// The frame every page shares: the document head, the top bar with the quick search, and
// the error page.
#pragma once

#include <string>
#include <string_view>

#include "tapeshelf/serve/Request.h"

namespace tapeshelf::serve {

// A whole HTML document around `body` (already HTML). `title` is plain text; `pattern` fills
// the quick search field.
std::string RenderPage(std::string_view title, std::string_view body, std::string_view pattern = {});

// The page that answers a request error: status, message and the way back.
Response ErrorPage(int status, std::string_view message);

// The reason phrase of a status code ("Not Found").
std::string_view StatusText(int status);

}  // namespace tapeshelf::serve
