// The options that the console programs know beside their own: the encoding of the console
// output, help and version. They are recognised only in their exact spelling, anywhere on the
// command line, and taken out before a program reads its own arguments, which keep their
// rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Output.h"

namespace console {

struct Options {
  enum class Request { Run, Help, Version };

  std::vector<std::string> Args;    // every other argument, in its order
  std::optional<Encoding> Output;   // --utf8 or --cp866; the last one given counts
  Request Asked = Request::Run;      // --help (-h, /?) or --version; the first one given
};

Options ReadOptions(int argc, char** argv);

// Sets the encoding of the output: the one the options name, otherwise the automatic choice.
void StartOutput(const Options& options);

// The --version line: the program's name, the project's version and the release of the
// file formats the program writes, e.g. "reells (Arvid tape tools) 1.3.0, file formats of
// release 1.2".
std::string VersionLine(std::string_view program, std::string_view formatRelease);

// The lines of a program's --help on the options above and the automatic choice of encoding.
void WriteCommonOptionsHelp();

// A console program as its main runs it.
struct Program {
  std::string_view Name;           // on standard error and in the --version line
  std::string_view FormatRelease;  // in the --version line
  void (*WriteHelp)();
  void (*Run)(const std::vector<std::string>& args);  // the other arguments; may end the run itself
};

// The main of every console program: reads the options, sets the output's encoding, writes the
// help or the version or runs the program, and ends with exit code 0 unless the run has ended
// the process before; an output that cannot be written ends it as ExitOnOutputFailure.
[[noreturn]] void RunProgram(int argc, char** argv, const Program& program);

}  // namespace console
