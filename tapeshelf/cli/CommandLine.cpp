#include "tapeshelf/cli/CommandLine.h"

#include <limits>

namespace tapeshelf::cli {

namespace {

const char* const kHelp =
    "Usage: tapeshelf COMMAND [OPTION]... ARGUMENT...\n"
    "Find, list and export the files of a shelf of tape catalogues (AVT, TDR).\n"
    "\n"
    "Commands:\n"
    "  find PATTERN PATH...   entries whose name matches the shell PATTERN (*, ?,\n"
    "                         [...]; Latin and Cyrillic letters in any case)\n"
    "  ls CATALOGUE [FOLDER]  the entries of one folder of a tape (default: root)\n"
    "  export PATH...         every entry of every tape\n"
    "  stats PATH...          one row per tape and a total row\n"
    "  serve PATH...          the shelf as web pages (see tapeshelf serve --help)\n"
    "\n"
    "A PATH is a catalogue file, or a folder searched for *.AVT and *.TDR files\n"
    "in any case; each file is taken by its content.\n"
    "\n"
    "Options of find:\n"
    "      --path             match PATTERN against the whole path in the tape\n"
    "                         (there \"*\" also matches \"/\")\n"
    "      --description TEXT entries whose description holds TEXT, in any case\n"
    "                         (PATTERN may then be \"*\")\n"
    "      --type f|d         only files (f) or only folders (d)\n"
    "      --larger SIZE      size strictly above SIZE bytes (K, M, G: of 1024)\n"
    "      --smaller SIZE     size strictly below SIZE\n"
    "      --newer DATE       dated at or after DATE (YYYY-MM-DD or\n"
    "                         YYYY-MM-DDTHH:MM:SS)\n"
    "      --older DATE       dated strictly before DATE\n"
    "Options of ls:\n"
    "  -R, --recursive        everything below the folder\n"
    "Options of every command:\n"
    "      --json             JSON Lines: one object per entry or tape\n"
    "      --csv              CSV (RFC 4180) with a header line\n"
    "  -j, --jobs N           read N catalogues at once (default: one per core)\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "Exit status: 0 done (find: something matched), 1 find matched nothing,\n"
    "2 a catalogue or folder could not be read, or the command line is wrong.\n"
    "\n"
    "See tapeshelf(1) for the output formats.\n";

Command ParseCommand(const std::string& word) {
  if (word == "find") return Command::Find;
  if (word == "ls") return Command::Ls;
  if (word == "export") return Command::Export;
  if (word == "stats") return Command::Stats;
  throw UsageError("unknown command '" + word + "'");
}

std::uint64_t SizeValue(const std::string& option, const std::string& text) {
  const std::optional<std::uint64_t> size = ParseSize(text);
  if (!size) throw UsageError("invalid size '" + text + "' for " + option + " (digits, then K, M or G)");
  return *size;
}

Moment DateValue(const std::string& option, const std::string& text) {
  const std::optional<Moment> m = ParseMoment(text);
  if (!m) throw UsageError("invalid date '" + text + "' for " + option + " (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)");
  return *m;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine r;
  if (arguments.empty()) throw UsageError("no command given");
  // Help and version stand alone or after a command.
  for (const std::string& a : arguments) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      r.What = Command::Help;
      return r;
    }
    if (a == "--version") {
      r.What = Command::Version;
      return r;
    }
  }
  r.What = ParseCommand(arguments[0]);
  bool json = false, csv = false;
  std::optional<std::string> description;
  const bool find = r.What == Command::Find, ls = r.What == Command::Ls;
  const auto set = [](bool& flag) { return [&flag](const std::string&, const std::string&) { flag = true; }; };
  const auto size = [](std::optional<std::uint64_t>& field) {
    return [&field](const std::string& name, const std::string& value) { field = SizeValue(name, value); };
  };
  const auto date = [](std::optional<Moment>& field) {
    return [&field](const std::string& name, const std::string& value) { field = DateValue(name, value); };
  };
  const auto type = [&r](const std::string&, const std::string& value) {
    if (value == "f") r.Query.Kind = EntryKind::File;
    else if (value == "d") r.Query.Kind = EntryKind::Folder;
    else throw UsageError("invalid type '" + value + "' (f or d)");
  };
  const std::vector<Option> options = {
      {{"--json"}, false, set(json)},
      {{"--csv"}, false, set(csv)},
      JobsOption(r.Jobs),
      {{"-R", "--recursive"}, false, set(r.Recursive), ls},
      {{"--path"}, false, set(r.Query.WholePath), find},
      {{"--description"}, true, [&](const std::string&, const std::string& value) { description = value; }, find},
      {{"--type"}, true, type, find},
      {{"--larger"}, true, size(r.Query.Larger), find},
      {{"--smaller"}, true, size(r.Query.Smaller), find},
      {{"--newer"}, true, date(r.Query.Newer), find},
      {{"--older"}, true, date(r.Query.Older), find},
  };
  std::vector<std::string> operands = ReadOptions(arguments, 1, options);
  if (json && csv) throw UsageError("--json and --csv exclude each other");
  r.Format = json ? OutputFormat::Json : csv ? OutputFormat::Csv : OutputFormat::Text;

  switch (r.What) {
    case Command::Find:
      if (operands.empty()) throw UsageError("find needs a pattern and at least one catalogue or folder");
      try {
        r.Query.Pattern.emplace(operands.front());
        if (description) r.Query.Description.emplace(*description);
      } catch (const std::invalid_argument& e) {
        throw UsageError(std::string("bad pattern or text: ") + e.what());
      }
      operands.erase(operands.begin());
      if (operands.empty()) throw UsageError("find needs at least one catalogue or folder");
      r.Paths = operands;
      break;
    case Command::Ls:
      if (operands.empty() || operands.size() > 2) throw UsageError("ls needs a catalogue and at most one folder");
      r.Catalogue = operands[0];
      if (operands.size() == 2) r.Folder = operands[1];
      break;
    case Command::Export:
    case Command::Stats:
      if (operands.empty()) throw UsageError("this command needs at least one catalogue or folder");
      r.Paths = operands;
      break;
    case Command::Help:
    case Command::Version:
      break;
  }
  return r;
}

std::string HelpText() { return kHelp; }

std::string VersionText() {
  return "tapeshelf (Arvid tape tools) " TAPESHELF_VERSION "\n"
         "Reads AVT and TDR tape catalogues of the Arvid tape system.\n";
}

}  // namespace tapeshelf::cli
