// The commands of tapeshelf; each returns the program's exit code.
#pragma once

#include "tapeshelf/cli/CommandLine.h"

namespace tapeshelf::cli {

constexpr int kExitDone = 0;
constexpr int kExitNoMatch = 1;
constexpr int kExitTrouble = 2;

// Where the commands write: standard output and standard error, or a test's strings.
class Console {
 public:
  virtual ~Console() = default;
  virtual void Out(const std::string& text) = 0;
  virtual void Err(const std::string& text) = 0;
  // False once a write to standard output has failed.
  virtual bool Good() const = 0;
};

int RunCommand(const CommandLine& line, Console& console);

}  // namespace tapeshelf::cli
