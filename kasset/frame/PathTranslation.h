// Local paths as the machine running Arvid sees them: the settings' substitution rules
// ("local=remote" or a bare prefix kept as it is) applied to a path that goes into a request.
#pragma once

#include <string>

#include "kasset/frame/ConfigU.h"

namespace kasset {

// The path as the machine running Arvid must see it by the settings' rules (the path itself
// when Arvid runs on this machine); the empty text (after a warning that offers the request
// settings) when no rule translates it.
std::string TranslateRequestPath(const Settings& settings, const std::string& path);

// The same translation without any message: the empty text when no rule applies.
std::string TranslateByRules(const Settings& settings, const std::string& path);

}  // namespace kasset
