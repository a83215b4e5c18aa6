// Runs a program of this build and captures its standard output, for tests of the console
// programs. Works natively and for the Windows build (under Windows or wine).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/Files.h"  // ProgramPath, TempFolder

namespace fixture {

struct RunResult {
  int ExitCode;        // -1 when the program could not be started or did not end normally
  std::string Output;  // standard output, bytes exactly as written
};

// Runs `program` with `args` (passed as they are, no shell), in `workingFolder` when given,
// with the variables of `env` set on top of the current environment. Standard input is empty;
// standard error is not captured.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingFolder = {},
                     const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace fixture
