// Runs a program of this build and captures its standard output, for tests of the console
// programs. Works natively and for the Windows build (under Windows or wine).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixture {

struct RunResult {
  int ExitCode;        // -1 when the program could not be started or did not end normally
  std::string Output;  // standard output, bytes exactly as written
};

// "reells" -> the program beside the running test executable ("reells" natively,
// "REELLS.EXE" or "reells.exe" on Windows).
std::string ProgramPath(const std::string& baseName);

// Runs `program` with `args` (passed as they are, no shell), in `workingFolder` when given,
// with the variables of `env` set on top of the current environment. Standard input is empty;
// standard error is not captured.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingFolder = {},
                     const std::vector<std::pair<std::string, std::string>>& env = {});

// A fresh empty folder, removed with its content when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Path() + separator + name.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace fixture
