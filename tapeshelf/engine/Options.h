// The options of a tapeshelf command line, read by one loop for every command: each command
// names the options it takes in a table and gets its operands back in order.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tapeshelf {

// A command line that cannot be carried out; the message says why.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// One option a command takes, by every name it has ("--jobs", "-j").
struct Option {
  std::vector<std::string> Names;
  bool TakesValue = false;
  // Takes the option as it was named, and its value (empty for an option without one). May
  // throw UsageError for a value it refuses.
  std::function<void(const std::string& name, const std::string& value)> Take;
  // False for an option of another command: named here, it "does not apply to this command".
  bool Applies = true;
};

// Reads arguments[first...]: an argument that begins with "-" (and is more than "-") is an
// option, anywhere among the operands, until "--" ends them. A value stands after "=" in the
// same argument ("--port=80"), right after a one-letter name ("-j4"), or in the next
// argument. Every other argument is an operand; they are returned in order. Throws UsageError
// for an option of no entry, one that does not apply, one without its value and a value given
// to an option that takes none.
std::vector<std::string> ReadOptions(const std::vector<std::string>& arguments, std::size_t first,
                                     const std::vector<Option>& options);

// "--jobs N" and "-j N": how many catalogues are read at once, 1 to 1024.
Option JobsOption(unsigned& jobs);

}  // namespace tapeshelf
