/*
 * Splits a console program's command line into switches and plain arguments, applies the output
 * encoding they lead to, and builds the version line.
 */
#include "avt/ConsoleOptions.h"

#include "ProjectVersion.h"

namespace avt {

ConsoleOptions ReadConsoleOptions(int argc, char** argv) {
  ConsoleOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Only the first request counts: once Asked is no longer Run, a later --help or --version
    // changes nothing.
    const auto ask = [&](ConsoleOptions::Request request) {
      if (options.Asked == ConsoleOptions::Request::Run) options.Asked = request;
    };
    // With encoding switches the last one wins, as each overwrites the value before it.
    if (arg == "--utf8") options.Encoding = ConsoleEncoding::Utf8;
    else if (arg == "--cp866") options.Encoding = ConsoleEncoding::Cp866;
    else if (arg == "--help" || arg == "-h" || arg == "/?") ask(ConsoleOptions::Request::Help);
    else if (arg == "--version") ask(ConsoleOptions::Request::Version);
    else options.Args.emplace_back(arg);
  }
  return options;
}

void StartConsole(const ConsoleOptions& options) {
  SetConsoleEncoding(options.Encoding.value_or(AutomaticConsoleEncoding()));
}

std::string VersionLine(std::string_view program, std::string_view formatRelease) {
  return std::string(program) + " (Arvid tape tools) " + tape::kProjectVersion + ", file formats of release " +
         std::string(formatRelease);
}

}  // namespace avt
