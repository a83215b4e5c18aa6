// `tapeshelf serve [--port N] [--bind ADDRESS] [--jobs N] PATH...`: serves the shelf to a
// browser until interrupted (SIGINT, SIGTERM). Returns the program's exit code: 0 after an
// interruption, 2 for a wrong command line or an address it cannot listen on.
#pragma once

#include <string>
#include <vector>

namespace tapeshelf::serve {

// The port listened on when --port is not given.
constexpr int kDefaultPort = 8740;

// `arguments`: what follows the word "serve".
int RunServe(const std::vector<std::string>& arguments);

}  // namespace tapeshelf::serve
