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

enum class Command { Find, Ls, Export, Stats, Verify, Check, Copies, Request, Mount, Help, Version };

// What verify, check, copies and request are given beyond the shelf.
struct RestoreOptions {
  std::string Dir;                       // verify, check: the folder of this machine
  std::optional<std::string> Zone;       // --tz
  bool DstHour = false, IgnoreDates = false;
  bool Strict = false;                   // verify: extra files count
  bool MissingOnly = false;              // check --missing
  bool NamesInRule = true;               // check --by size drops the names
  bool Single = false, PerTape = false;  // copies --single, --tapes
  std::vector<std::string> Gets;         // request --get TAPE:/path
  std::optional<std::string> From;       // request --from FILE ("-": standard input)
  std::string RequestFolder, Destination;
  std::optional<std::string> Computer;
  bool Dismount = false;
};

struct CommandLine {
  Command What = Command::Help;
  OutputFormat Format = OutputFormat::Text;
  unsigned Jobs = 0;                 // 0: one per core
  std::vector<std::string> Paths;    // find, export, stats: catalogues and folders
  EntryQuery Query;                  // find
  std::string Catalogue;             // ls
  std::optional<std::string> Folder; // ls: the folder inside the tape
  bool Recursive = false;            // ls -R
  bool Mtree = false;                // export --mtree
  RestoreOptions Restore;
  std::string MountPoint;            // mount: after the catalogues and folders
  bool Daemon = false;               // mount --daemon
};

using tapeshelf::UsageError;

// Options may stand anywhere after the command, "--NAME=VALUE" or "--NAME VALUE"; "--" ends
// them. Throws UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();
std::string VersionText();

}  // namespace tapeshelf::cli
