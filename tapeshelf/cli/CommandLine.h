// The command line of tapeshelf: a command, its arguments and options.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tapeshelf/engine/Options.h"
#include "tapeshelf/engine/Output.h"
#include "tapeshelf/engine/Query.h"

namespace tapeshelf::cli {

enum class Command { Find, Ls, Export, Stats, Help, Version };

struct CommandLine {
  Command What = Command::Help;
  OutputFormat Format = OutputFormat::Text;
  unsigned Jobs = 0;                 // 0: one per core
  std::vector<std::string> Paths;    // find, export, stats: catalogues and folders
  EntryQuery Query;                  // find
  std::string Catalogue;             // ls
  std::optional<std::string> Folder; // ls: the folder inside the tape
  bool Recursive = false;            // ls -R
};

using tapeshelf::UsageError;

// Options may stand anywhere after the command, "--NAME=VALUE" or "--NAME VALUE"; "--" ends
// them. Throws UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();
std::string VersionText();

}  // namespace tapeshelf::cli
