// Runs a program of this build and captures its standard output and standard error, for tests
// of the console programs. Works natively and for the Windows build (under Windows or wine).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/Files.h"  // ProgramPath, TempFolder

namespace fixture {

struct RunResult {
  int ExitCode;        // -1 when the program could not be started or did not end normally
  std::string Output;  // standard output, bytes exactly as written (when captured)
  std::string Error;   // standard error, bytes exactly as written
  int Signal = 0;      // the signal that ended the program (not on Windows); 0 when none did
};

// Where the program's standard output goes.
enum class OutputTo {
  Captured,    // a pipe read into RunResult::Output
  File,        // the file or device named by RunSetup::OutputFile ("/dev/full", "NUL")
  ClosedPipe,  // a pipe whose reading end is closed before the program starts
#ifndef _WIN32
  Terminal,    // a terminal of its own (a pseudo-terminal), read into RunResult::Output
#endif
};

struct RunSetup {
  std::string WorkingFolder;  // the current one when empty
  // Set on top of the current environment, whose locale is "C" (LC_ALL=C, no LC_CTYPE, no
  // LANG) on POSIX systems: the console programs' encoding follows the locale, so that a
  // test's bytes do not depend on the locale it was started in.
  std::vector<std::pair<std::string, std::string>> Env;
  OutputTo Output = OutputTo::Captured;
  std::string OutputFile;
#ifndef _WIN32
  bool IgnorePipeSignal = false;  // the program starts with SIGPIPE ignored
  long FileSizeLimit = -1;        // bytes a file may grow to (SIGXFSZ ignored); -1: no limit
#endif
};

// Runs `program` with `args` (passed as they are, no shell). Standard input is empty.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const RunSetup& setup);

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingFolder = {},
                     const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace fixture
