// The one option loop of every tapeshelf command: where values stand, where options end, and
// the lines it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tapeshelf/engine/Options.h"

namespace {

using tapeshelf::Option;
using tapeshelf::ReadOptions;
using tapeshelf::UsageError;

// What a line gave: the options taken as "name=value" (a flag as "name"), then the operands.
std::vector<std::string> Read(const std::vector<std::string>& arguments) {
  std::vector<std::string> taken;
  // An option with an empty value is recorded like a flag, by its name alone. The name is the
  // spelling used on the line, so -f and --flag stay apart in the results.
  const auto record = [&taken](const std::string& name, const std::string& value) {
    taken.push_back(value.empty() ? name : name + "=" + value);
  };
  // The last field, false for --other, marks an option that is known but refused for this command,
  // with a message of its own.
  const std::vector<Option> options = {
      {{"--flag", "-f"}, false, record},
      {{"--value", "-v"}, true, record},
      {{"--other"}, false, record, false},
  };
  // Reading starts at index 1, behind the command's name.
  std::vector<std::string> operands = ReadOptions(arguments, 1, options);
  // The bar shows where the operands begin; without it an operand --flag that follows "--" would
  // look like an option taken.
  taken.push_back("|");
  taken.insert(taken.end(), operands.begin(), operands.end());
  return taken;
}

TEST(Options, ValuesAndOperandsTable) {
  // A value is split off at the first "=", so --value=x=y gives x=y. An option that needs a value
  // takes the next argument even if that looks like an option. Only the first "--" ends the
  // options; a second one is an operand.
  const struct {
    std::vector<std::string> Arguments;
    std::vector<std::string> Expected;
  } cases[] = {
      {{"cmd"}, {"|"}},
      {{"cmd", "a", "--flag", "b"}, {"--flag", "|", "a", "b"}},
      {{"cmd", "-f", "-v", "1", "a"}, {"-f", "-v=1", "|", "a"}},
      {{"cmd", "--value=x=y", "a"}, {"--value=x=y", "|", "a"}},
      {{"cmd", "-v7", "a"}, {"-v=7", "|", "a"}},
      {{"cmd", "--value", "--flag"}, {"--value=--flag", "|"}},
      {{"cmd", "-", "a"}, {"|", "-", "a"}},
      {{"cmd", "--", "--flag", "-v"}, {"|", "--flag", "-v"}},
      {{"cmd", "a", "--", "--"}, {"|", "a", "--"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.Arguments), c.Expected) << c.Arguments.back();
}

TEST(Options, RefusedLinesTable) {
  // For --other=1 the refusal of the option itself comes before any complaint about its value.
  const struct {
    std::vector<std::string> Arguments;
    const char* Message;
  } cases[] = {
      {{"cmd", "--nope"}, "unknown option '--nope'"},
      {{"cmd", "-f1"}, "unknown option '-f1'"},
      {{"cmd", "--flag=1"}, "option --flag takes no value"},
      {{"cmd", "a", "--value"}, "option --value needs a value"},
      {{"cmd", "--other"}, "option --other does not apply to this command"},
      {{"cmd", "--other=1"}, "option --other does not apply to this command"},
  };
  for (const auto& c : cases) {
    try {
      Read(c.Arguments);
      // Reached only if nothing was thrown; without it an accepted line would pass unnoticed.
      ADD_FAILURE() << "accepted " << c.Arguments.back();
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST(Options, JobsTakesOneToOneThousandTwentyFour) {
  unsigned jobs = 0;
  // The option stores its result in jobs, so jobs must outlive the options.
  const std::vector<Option> options = {tapeshelf::JobsOption(jobs)};
  EXPECT_TRUE(ReadOptions({"-j1024"}, 0, options).empty());
  EXPECT_EQ(jobs, 1024u);
  ReadOptions({"--jobs", "3"}, 0, options);
  EXPECT_EQ(jobs, 3u);
  // 0 and 1025 lie just outside the range, and 4K shows that size suffixes don't count here.
  for (const char* refused : {"0", "1025", "4K", "", "x"})
    EXPECT_THROW(ReadOptions({std::string("--jobs=") + refused}, 0, options), UsageError) << refused;
}

}  // namespace
