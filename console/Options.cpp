/*
 * Runs a console program from its command line to its exit code. The shared options are split from
 * the program's own arguments, the output encoding is set from them, and then help, version or the
 * program itself runs. Output is buffered, so the closing flush is part of the run.
 */
#include "console/Options.h"

#include "ProjectVersion.h"

namespace console {

Options ReadOptions(int argc, char** argv) {
  Options options;
  const auto ask = [&](Options::Request request) {
    // Only the initial Run is replaced, so "--version --help" stays Version.
    if (options.Asked == Options::Request::Run) options.Asked = request;
  };
  // Starts at 1 to skip the program's own name.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--utf8") options.Output = Encoding::Utf8;
    else if (arg == "--cp866") options.Output = Encoding::Cp866;
    else if (arg == "--help" || arg == "-h" || arg == "/?") ask(Options::Request::Help);
    else if (arg == "--version") ask(Options::Request::Version);
    else options.Args.emplace_back(arg);
  }
  return options;
}

// value_or evaluates the automatic choice even when an option overrides it.
void StartOutput(const Options& options) { SetEncoding(options.Output.value_or(AutomaticEncoding())); }

std::string VersionLine(std::string_view program, std::string_view formatRelease) {
  return std::string(program) + " (Arvid tape tools) " + tape::kProjectVersion + ", file formats of release " +
         std::string(formatRelease);
}

void RunProgram(int argc, char** argv, const Program& program) {
  // Error lines begin with this name, so it is set before anything can fail.
  SetProgramName(program.Name);
  const Options options = ReadOptions(argc, argv);
  // Text is converted as it is appended to the buffer, so the encoding must be set before the
  // first write.
  StartOutput(options);
  try {
    if (options.Asked == Options::Request::Help)
      program.WriteHelp();
    else if (options.Asked == Options::Request::Version)
      WriteLine(VersionLine(program.Name, program.FormatRelease));
    else
      program.Run(options.Args);
  } catch (const OutputFailure& failure) {
    // Does not return: it ends the process with the exit code for failed output.
    ExitOnOutputFailure(failure);
  }
  // Flushes what is still buffered and handles a failure of that flush itself, so it can stand
  // outside the try.
  ExitProgram(0);
}

void WriteCommonOptionsHelp() {
  for (const char* line : {
           "  --utf8     console output in UTF-8, lines ending with LF",
           "  --cp866    console output in code page 866, lines ending with CR LF",
           "  -h, --help, /?  this help",
           "  --version  the version",
           "Without --utf8 or --cp866 the output is UTF-8 when the locale's character set is",
           "UTF-8, to a terminal, a pipe or a file alike; code page 866 otherwise (on Windows",
           "always 866).",
       })
    WriteLine(line);
}

}  // namespace console
