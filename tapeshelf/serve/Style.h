// The one style sheet of the pages, served at /style.css.
#pragma once

#include <string_view>

namespace tapeshelf::serve {

std::string_view StyleSheet();

}  // namespace tapeshelf::serve
