/*
 * Turns the argument list into a filled CommandLine, or throws UsageError with a message for the
 * user. Help and version requests are picked out first. Then the first argument chooses the
 * command, and tables of options are built for that command, whose handlers write straight into
 * the result. ReadOptions runs those handlers and hands back the operands, which a final switch
 * checks and distributes to the fields the command uses. The order matters: the command must be
 * known before the tables are built, and the options must be read before the operands are judged.
 */
#include "tapeshelf/cli/CommandLine.h"

#include <limits>

namespace tapeshelf::cli {

namespace {

// Adjacent literals are joined into one string, so each line carries its own newline. The text is
// not generated from the option tables below, so a change to an option must be made in both
// places.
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
    "  mount PATH... MOUNTPOINT\n"
    "                         the shelf as a read-only file system (see\n"
    "                         tapeshelf-mount(1))\n"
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
    "      --tz ZONE          verify, check: dates of this machine in ZONE (default:\n"
    "                         the local zone)\n"
    "      --dst              verify, check: also accept dates one hour apart\n"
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
    "      --mtree            the tapes as an mtree(5) listing\n"
    "Options of ls:\n"
    "  -R, --recursive        everything below the folder\n"
    "Options of mount:\n"
    "      --daemon           detach once mounted (unmount: fusermount3 -u)\n"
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

// The match is exact and case-sensitive. Help and Version are never returned from here, because
// they are flags that ParseCommandLine handles before calling this.
Command ParseCommand(const std::string& word) {
  if (word == "find") return Command::Find;
  if (word == "ls") return Command::Ls;
  if (word == "export") return Command::Export;
  if (word == "stats") return Command::Stats;
  if (word == "verify") return Command::Verify;
  if (word == "check") return Command::Check;
  if (word == "copies") return Command::Copies;
  if (word == "request") return Command::Request;
  if (word == "mount") return Command::Mount;
  throw UsageError("unknown command '" + word + "'");
}

// Turns an unparsable size into a usage error that names the option, so that --larger and
// --smaller can share one handler and still give distinct messages.
std::uint64_t SizeValue(const std::string& option, const std::string& text) {
  const std::optional<std::uint64_t> size = ParseSize(text);
  if (!size) throw UsageError("invalid size '" + text + "' for " + option + " (digits, then K, M or G)");
  return *size;
}

// The counterpart of SizeValue for --newer and --older: an empty result from ParseMoment becomes a
// UsageError and never reaches the query.
Moment DateValue(const std::string& option, const std::string& text) {
  const std::optional<Moment> m = ParseMoment(text);
  if (!m) throw UsageError("invalid date '" + text + "' for " + option + " (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)");
  return *m;
}

// The options of verify, check, copies, request and export --mtree.
std::vector<Option> RestoreOptionTable(CommandLine& r) {
  // The handlers built here keep references into r and run only after this function has returned.
  // The CommandLine must therefore stay in place until ReadOptions is done.
  RestoreOptions& o = r.Restore;
  // Decides which rows apply, so r.What must already hold the parsed command.
  const Command what = r.What;
  const bool comparing = what == Command::Verify || what == Command::Check || what == Command::Copies;
  // Takes the target by reference and returns a handler that sets it later, when the option is
  // met. The handler's two parameters, option name and value, are ignored for a plain flag.
  const auto set = [](bool& flag) { return [&flag](const std::string&, const std::string&) { flag = true; }; };
  const auto text = [](std::string& field) {
    return [&field](const std::string&, const std::string& value) { field = value; };
  };
  // An optional field keeps "not given" apart from any given text. The request check relies on
  // this to tell whether --from was used.
  const auto optionalText = [](std::optional<std::string>& field) {
    return [&field](const std::string&, const std::string& value) { field = value; };
  };
  // Each accepted value drops parts of the matching rule: "name,size" drops the date, "size" drops
  // the date and the name, and "name,size,date" is the full rule and changes nothing. Other text,
  // including another order such as "size,name", is rejected.
  const auto by = [&o](const std::string&, const std::string& value) {
    if (value == "name,size") o.IgnoreDates = true;
    else if (value == "size") o.IgnoreDates = true, o.NamesInRule = false;
    else if (value != "name,size,date") throw UsageError("invalid value '" + value + "' for --by (name,size or size)");
  };
  const bool request = what == Command::Request;
  // copies compares tapes with tapes: no local clock takes part.
  const bool local = what == Command::Verify || what == Command::Check;
  // Each row gives the spellings, whether a value follows, the handler, and whether the current
  // command takes the option. With verify, for example, --strict, --dst, --tz and --ignore-dates
  // are on, while --missing and --get are off.
  return {
      {{"--mtree"}, false, set(r.Mtree), what == Command::Export},
      {{"--strict"}, false, set(o.Strict), what == Command::Verify},
      {{"--missing"}, false, set(o.MissingOnly), what == Command::Check},
      {{"--by"}, true, by, what == Command::Check},
      {{"--single"}, false, set(o.Single), what == Command::Copies},
      {{"--tapes"}, false, set(o.PerTape), what == Command::Copies},
      {{"--dst"}, false, set(o.DstHour), local},
      {{"--ignore-dates"}, false, set(o.IgnoreDates), comparing},
      {{"--tz"}, true, optionalText(o.Zone), local},
      {{"--get"}, true, [&o](const std::string&, const std::string& value) { o.Gets.push_back(value); }, request},
      {{"--from"}, true, optionalText(o.From), request},
      {{"--requests"}, true, text(o.RequestFolder), request},
      {{"--to"}, true, text(o.Destination), request},
      {{"--computer"}, true, optionalText(o.Computer), request},
      {{"--dismount"}, false, set(o.Dismount), request},
  };
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine r;
  // Must come first, because arguments[0] is read below without another check.
  if (arguments.empty()) throw UsageError("no command given");
  // Help and version stand alone or after a command.
  for (const std::string& a : arguments) {
    // What follows "--" is an operand, so "find -- --help tapes" looks for entries named "--help"
    // and does not print the help.
    if (a == "--") break;
    // Returns before the command and its operands are checked, so "find --help" works without a
    // pattern or a path. The scan includes the first argument, which lets "--help" stand without a
    // command.
    if (a == "--help" || a == "-h") {
      r.What = Command::Help;
      return r;
    }
    if (a == "--version") {
      r.What = Command::Version;
      return r;
    }
  }
  // Set before any table is built, since the tables switch their rows on and off by it.
  r.What = ParseCommand(arguments[0]);
  bool json = false, csv = false;
  // Kept as plain text while options are read and compiled later together with the pattern, so
  // both report a bad text through the same catch.
  std::optional<std::string> description;
  const bool find = r.What == Command::Find, ls = r.What == Command::Ls;
  const auto set = [](bool& flag) { return [&flag](const std::string&, const std::string&) { flag = true; }; };
  // The handler receives the option's name along with its value and passes both on, so the error
  // can say which option was wrong.
  const auto size = [](std::optional<std::uint64_t>& field) {
    return [&field](const std::string& name, const std::string& value) { field = SizeValue(name, value); };
  };
  const auto date = [](std::optional<Moment>& field) {
    return [&field](const std::string& name, const std::string& value) { field = DateValue(name, value); };
  };
  // Query.Kind is written only when --type is given; otherwise it keeps its initial state.
  const auto type = [&r](const std::string&, const std::string& value) {
    if (value == "f") r.Query.Kind = EntryKind::File;
    else if (value == "d") r.Query.Kind = EntryKind::Folder;
    else throw UsageError("invalid type '" + value + "' (f or d)");
  };
  // These handlers refer to the locals json, csv and description as well as to r, so the table
  // must not be used beyond this function.
  std::vector<Option> options = {
      {{"--json"}, false, set(json)},
      {{"--csv"}, false, set(csv)},
      JobsOption(r.Jobs),
      {{"-R", "--recursive"}, false, set(r.Recursive), ls},
      {{"--daemon"}, false, set(r.Daemon), r.What == Command::Mount},
      {{"--path"}, false, set(r.Query.WholePath), find},
      {{"--description"}, true, [&](const std::string&, const std::string& value) { description = value; }, find},
      {{"--type"}, true, type, find},
      {{"--larger"}, true, size(r.Query.Larger), find},
      {{"--smaller"}, true, size(r.Query.Smaller), find},
      {{"--newer"}, true, date(r.Query.Newer), find},
      {{"--older"}, true, date(r.Query.Older), find},
  };
  // The rows are moved because the table returned by RestoreOptionTable is a temporary. They must
  // be appended before ReadOptions runs, or their options would not be known.
  for (Option& option : RestoreOptionTable(r)) options.push_back(std::move(option));
  // Starts at index 1 to skip the command word. What is left after the options and their values
  // comes back as operands, in order.
  std::vector<std::string> operands = ReadOptions(arguments, 1, options);
  // Checked only after all options are read, so the conflict is found whichever of the two came
  // first.
  if (json && csv) throw UsageError("--json and --csv exclude each other");
  r.Format = json ? OutputFormat::Json : csv ? OutputFormat::Csv : OutputFormat::Text;

  switch (r.What) {
    case Command::Find:
      if (operands.empty()) throw UsageError("find needs a pattern and at least one catalogue or folder");
      // A pattern or description that cannot be compiled throws std::invalid_argument. It is
      // translated here so that callers see a UsageError, as for other command line mistakes.
      try {
        r.Query.Pattern.emplace(operands.front());
        if (description) r.Query.Description.emplace(*description);
      } catch (const std::invalid_argument& e) {
        throw UsageError(std::string("bad pattern or text: ") + e.what());
      }
      // The first operand was the pattern and must not be searched as a path. With "find *.TXT
      // shelf", Paths ends up as just "shelf"; with the pattern alone nothing remains, which the
      // next check catches.
      operands.erase(operands.begin());
      if (operands.empty()) throw UsageError("find needs at least one catalogue or folder");
      r.Paths = operands;
      break;
    case Command::Ls:
      if (operands.empty() || operands.size() > 2) throw UsageError("ls needs a catalogue and at most one folder");
      r.Catalogue = operands[0];
      // Without a second operand Folder stays unset, which RunLs takes as the root of the tape.
      if (operands.size() == 2) r.Folder = operands[1];
      break;
    case Command::Export:
    case Command::Stats:
      if (operands.empty()) throw UsageError("this command needs at least one catalogue or folder");
      r.Paths = operands;
      break;
    case Command::Verify:
      if (operands.size() != 2) throw UsageError("verify needs a catalogue (CATALOGUE[:FOLDER]) and a folder");
      // Stored as typed, with any ":FOLDER" part still attached; nothing is split here.
      r.Catalogue = operands[0];
      r.Restore.Dir = operands[1];
      break;
    case Command::Check:
      if (operands.size() < 2) throw UsageError("check needs a folder and at least one catalogue or folder");
      // The folder on disk comes first and the catalogues follow, so "check restored a.avt b.avt"
      // gives Dir "restored" and two Paths. The size check above guarantees at least one path.
      r.Restore.Dir = operands[0];
      r.Paths.assign(operands.begin() + 1, operands.end());
      break;
    case Command::Copies:
      if (operands.empty()) throw UsageError("this command needs at least one catalogue or folder");
      r.Paths = operands;
      break;
    case Command::Request:
      if (operands.empty()) throw UsageError("request needs at least one catalogue or folder");
      // Either source of items is enough, and both may be given. Only their presence is checked
      // here, not whether the items name anything on a tape.
      if (r.Restore.Gets.empty() && !r.Restore.From) throw UsageError("request needs --get TAPE:/path or --from FILE");
      // RequestFolder and Destination are plain strings, so an empty value counts the same as a
      // missing option.
      if (r.Restore.RequestFolder.empty()) throw UsageError("request needs --requests FOLDER");
      if (r.Restore.Destination.empty()) throw UsageError("request needs --to DEST");
      r.Paths = operands;
      break;
    case Command::Mount:
      if (operands.size() < 2) throw UsageError("mount needs at least one catalogue or folder and a mount point");
      // The mount point is the last operand, unlike check, where the folder comes first. It is
      // taken off before the rest become Paths: "mount a b /mnt" mounts a and b at /mnt.
      r.MountPoint = operands.back();
      operands.pop_back();
      r.Paths = operands;
      break;
    // Both returned early above; the cases are here so that the switch names every command.
    case Command::Help:
    case Command::Version:
      break;
  }
  return r;
}

std::string HelpText() { return kHelp; }

std::string VersionText() {
  // TAPESHELF_VERSION must expand to a string literal, because it is joined with its neighbours at
  // compile time.
  return "tapeshelf (Arvid tape tools) " TAPESHELF_VERSION "\n"
         "Reads AVT and TDR tape catalogues of the Arvid tape system.\n";
}

}  // namespace tapeshelf::cli
