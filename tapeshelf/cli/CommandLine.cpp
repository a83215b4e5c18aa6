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
    "  verify CATALOGUE[:FOLDER] DIR  a restored folder against the tape\n"
    "  check DIR PATH...      which tapes hold each file below DIR\n"
    "  copies PATH...         the files of the shelf and their copies on other tapes\n"
    "  request PATH... --get TAPE:/path --requests FOLDER --to DEST\n"
    "                         request files for the Arvid software\n"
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
    "Options of verify, check and copies (see tapeshelf(1) for the matching rule):\n"
    "      --tz ZONE          dates of this machine in ZONE (default: the local zone)\n"
    "      --dst              also accept dates one hour apart\n"
    "      --ignore-dates     compare names and sizes only\n"
    "      --strict           verify: extra files in DIR count as differences\n"
    "      --missing          check: only the files on no tape\n"
    "      --by name,size|size  check: leave the date, or date and name, out\n"
    "      --single           copies: only files held by one tape\n"
    "      --tapes            copies: per tape, what no other tape holds\n"
    "Options of request:\n"
    "      --get TAPE:/path   an item to get (repeatable)\n"
    "      --from FILE        items from find's output in FILE (- for standard input)\n"
    "      --requests FOLDER  the shared request folder\n"
    "      --to DEST          the destination as the Arvid machine names it\n"
    "      --computer NAME    the computer name of the request files\n"
    "      --dismount         end each file with the dismount line\n"
    "Options of export:\n"
    "      --mtree            the tapes as an mtree(5) specification\n"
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

struct Parser {
  const std::vector<std::string>& Args;
  std::size_t At = 0;
  std::vector<std::string> Operands;
  CommandLine Result;

  // The value of an option: after "=" in the same argument, or the next argument.
  std::string Value(const std::string& name, const std::optional<std::string>& inline_) {
    if (inline_) return *inline_;
    if (At >= Args.size()) throw UsageError("option " + name + " needs a value");
    return Args[At++];
  }
};

Command ParseCommand(const std::string& word) {
  if (word == "find") return Command::Find;
  if (word == "ls") return Command::Ls;
  if (word == "export") return Command::Export;
  if (word == "stats") return Command::Stats;
  if (word == "verify") return Command::Verify;
  if (word == "check") return Command::Check;
  if (word == "copies") return Command::Copies;
  if (word == "request") return Command::Request;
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

// The options of verify, check, copies, request and export --mtree; false for a name that is
// none of them.
bool ParseRestoreOption(Parser& p, const std::string& name, const std::optional<std::string>& inline_) {
  CommandLine& r = p.Result;
  RestoreOptions& o = r.Restore;
  const Command what = r.What;
  const bool comparing = what == Command::Verify || what == Command::Check || what == Command::Copies;
  const auto applies = [&](bool allowed) {
    if (!allowed) throw UsageError("option " + name + " does not apply to this command");
  };
  const auto flag = [&](bool allowed, bool& target) {
    applies(allowed);
    if (inline_) throw UsageError("option " + name + " takes no value");
    target = true;
  };
  const auto value = [&](bool allowed) {
    applies(allowed);
    return p.Value(name, inline_);
  };
  if (name == "--mtree") flag(what == Command::Export, r.Mtree);
  else if (name == "--strict") flag(what == Command::Verify, o.Strict);
  else if (name == "--missing") flag(what == Command::Check, o.MissingOnly);
  else if (name == "--single") flag(what == Command::Copies, o.Single);
  else if (name == "--tapes") flag(what == Command::Copies, o.PerTape);
  else if (name == "--dismount") flag(what == Command::Request, o.Dismount);
  else if (name == "--dst") flag(comparing, o.DstHour);
  else if (name == "--ignore-dates") flag(comparing, o.IgnoreDates);
  else if (name == "--tz") o.Zone = value(comparing);
  else if (name == "--by") {
    const std::string by = value(what == Command::Check);
    if (by == "name,size") o.IgnoreDates = true;
    else if (by == "size") o.IgnoreDates = true, o.NamesInRule = false;
    else if (by != "name,size,date") throw UsageError("invalid value '" + by + "' for --by (name,size or size)");
  } else if (name == "--get") o.Gets.push_back(value(what == Command::Request));
  else if (name == "--from") o.From = value(what == Command::Request);
  else if (name == "--requests") o.RequestFolder = value(what == Command::Request);
  else if (name == "--to") o.Destination = value(what == Command::Request);
  else if (name == "--computer") o.Computer = value(what == Command::Request);
  else return false;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  Parser p{arguments, 0, {}, {}};
  CommandLine& r = p.Result;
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
  r.What = ParseCommand(arguments[p.At++]);
  const bool isFind = r.What == Command::Find, isLs = r.What == Command::Ls;
  bool json = false, csv = false, optionsEnded = false;
  std::optional<std::string> description;
  while (p.At < arguments.size()) {
    const std::string arg = arguments[p.At++];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      p.Operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inline_;
    if (arg.size() > 2 && arg.compare(0, 2, "-j") == 0) {  // -jN
      name = "-j";
      inline_ = arg.substr(2);
    }
    if (arg.compare(0, 2, "--") == 0) {
      if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        inline_ = arg.substr(eq + 1);
      }
    }
    const auto flag = [&](bool allowed) {
      if (!allowed) throw UsageError("option " + name + " does not apply to this command");
      if (inline_) throw UsageError("option " + name + " takes no value");
    };
    if (name == "--json") {
      flag(true);
      json = true;
    } else if (name == "--csv") {
      flag(true);
      csv = true;
    } else if (name == "--jobs" || name == "-j") {
      const std::string value = p.Value(name, inline_);
      const std::optional<std::uint64_t> jobs = value.empty() || value.back() > '9' ? std::nullopt : ParseSize(value);
      if (!jobs || *jobs == 0 || *jobs > 1024) throw UsageError("invalid number of jobs '" + value + "'");
      r.Jobs = static_cast<unsigned>(*jobs);
    } else if (name == "-R" || name == "--recursive") {
      flag(isLs);
      r.Recursive = true;
    } else if (name == "--path") {
      flag(isFind);
      r.Query.WholePath = true;
    } else if (name == "--description" && isFind) {
      description = p.Value(name, inline_);
    } else if (name == "--type" && isFind) {
      const std::string value = p.Value(name, inline_);
      if (value == "f") r.Query.Kind = EntryKind::File;
      else if (value == "d") r.Query.Kind = EntryKind::Folder;
      else throw UsageError("invalid type '" + value + "' (f or d)");
    } else if (name == "--larger" && isFind) {
      r.Query.Larger = SizeValue(name, p.Value(name, inline_));
    } else if (name == "--smaller" && isFind) {
      r.Query.Smaller = SizeValue(name, p.Value(name, inline_));
    } else if (name == "--newer" && isFind) {
      r.Query.Newer = DateValue(name, p.Value(name, inline_));
    } else if (name == "--older" && isFind) {
      r.Query.Older = DateValue(name, p.Value(name, inline_));
    } else if (ParseRestoreOption(p, name, inline_)) {
    } else if (name == "--description" || name == "--type" || name == "--larger" || name == "--smaller" ||
               name == "--newer" || name == "--older") {
      throw UsageError("option " + name + " does not apply to this command");
    } else {
      throw UsageError("unknown option '" + name + "'");
    }
  }
  if (json && csv) throw UsageError("--json and --csv exclude each other");
  r.Format = json ? OutputFormat::Json : csv ? OutputFormat::Csv : OutputFormat::Text;

  std::vector<std::string>& operands = p.Operands;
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
    case Command::Verify:
      if (operands.size() != 2) throw UsageError("verify needs a catalogue (CATALOGUE[:FOLDER]) and a folder");
      r.Catalogue = operands[0];
      r.Restore.Dir = operands[1];
      break;
    case Command::Check:
      if (operands.size() < 2) throw UsageError("check needs a folder and at least one catalogue or folder");
      r.Restore.Dir = operands[0];
      r.Paths.assign(operands.begin() + 1, operands.end());
      break;
    case Command::Copies:
      if (operands.empty()) throw UsageError("this command needs at least one catalogue or folder");
      r.Paths = operands;
      break;
    case Command::Request:
      if (operands.empty()) throw UsageError("request needs at least one catalogue or folder");
      if (r.Restore.Gets.empty() && !r.Restore.From) throw UsageError("request needs --get TAPE:/path or --from FILE");
      if (r.Restore.RequestFolder.empty()) throw UsageError("request needs --requests FOLDER");
      if (r.Restore.Destination.empty()) throw UsageError("request needs --to DEST");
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
