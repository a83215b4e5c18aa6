/*
 * Splits a command line into options and operands by a table the caller supplies. ReadOptions
 * works out the name and any attached value of an option, finds its table entry through Named and
 * calls that entry's Take at once. Options therefore take effect in the order given, and those
 * before a faulty one have already been taken when UsageError is thrown.
 */
#include "tapeshelf/engine/Options.h"

#include <algorithm>
#include <optional>

#include "tapeshelf/engine/Dates.h"

namespace tapeshelf {

namespace {

// The pointer leads into the caller's table and is good only while that table is unchanged.
const Option* Named(const std::vector<Option>& options, const std::string& name) {
  for (const Option& option : options)
    if (std::find(option.Names.begin(), option.Names.end(), name) != option.Names.end()) return &option;
  return nullptr;
}

}  // namespace

std::vector<std::string> ReadOptions(const std::vector<std::string>& arguments, std::size_t first,
                                     const std::vector<Option>& options) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::size_t at = first; at < arguments.size();) {
    const std::string& arg = arguments[at++];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (arg[1] == '-') {
      if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
    } else if (arg.size() > 2) {
      // Only a known letter that takes a value is split: "-j4" becomes "-j" and "4". Anything else
      // keeps its full text, which the error below then quotes.
      const Option* letter = Named(options, arg.substr(0, 2));
      if (letter != nullptr && letter->TakesValue) {
        name = arg.substr(0, 2);
        value = arg.substr(2);
      }
    }
    const Option* option = Named(options, name);
    if (option == nullptr) throw UsageError("unknown option '" + name + "'");
    if (!option->Applies) throw UsageError("option " + name + " does not apply to this command");
    if (!option->TakesValue) {
      if (value) throw UsageError("option " + name + " takes no value");
      option->Take(name, std::string());
      continue;
    }
    if (!value) {
      if (at >= arguments.size()) throw UsageError("option " + name + " needs a value");
      // The next argument is the value whatever it looks like, even "--" or another option.
      value = arguments[at++];
    }
    option->Take(name, *value);
  }
  return operands;
}

// The option keeps a reference to jobs, which must outlive it.
Option JobsOption(unsigned& jobs) {
  return {{"--jobs", "-j"}, true, [&jobs](const std::string&, const std::string& value) {
            // A value ending in a letter, such as "4K", is refused before ParseSize sees it.
            const std::optional<std::uint64_t> count =
                value.empty() || value.back() > '9' ? std::nullopt : ParseSize(value);
            if (!count || *count == 0 || *count > 1024) throw UsageError("invalid number of jobs '" + value + "'");
            jobs = static_cast<unsigned>(*count);
          }};
}

}  // namespace tapeshelf
