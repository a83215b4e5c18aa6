// Runs a program of this build with its standard output on a pseudo-terminal, for tests of
// what the console programs do when they write to a terminal. POSIX systems only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/RunProgram.h"  // RunResult

namespace fixture {

// Like RunProgram, but standard input and output are the terminal side of a new
// pseudo-terminal. The terminal passes every byte through unchanged (raw mode: no CR is
// added before LF), so Output holds exactly the bytes the program wrote. The variables of
// `env` are set on top of the current environment, in the locale "C" as RunProgram's.
RunResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                        const std::string& workingFolder = {},
                        const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace fixture
