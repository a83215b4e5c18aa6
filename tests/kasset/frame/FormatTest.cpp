// Filling the language file's formats.
#include <gtest/gtest.h>

#include <cstdint>

#include "kasset/frame/Format.h"

namespace {

using kasset::FormatArg;
using kasset::FormatText;

TEST(FormatTextTest, FillsThePlaceholdersInOrder) {
  struct Case {
    const char* format;
    std::vector<FormatArg> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Tape %s", {"TAPE07"}, "Tape TAPE07"},
      {" %s%s ", {"TAPE07", "\\DOCS"}, " TAPE07\\DOCS "},
      {"%d minutes", {183}, "183 minutes"},
      {"%d", {-5}, "-5"},
      {"%s%s.%.3d", {"C:\\TEMP\\", "COMP", 7}, "C:\\TEMP\\COMP.007"},
      {"%.3d", {1000}, "1000"},
      {"%.3d", {-7}, "-007"},
      {"%.0d", {0}, "0"},
      {"100%% of %s", {"X"}, "100% of X"},
      {"%s and %s", {"one"}, "one and "},          // a missing argument gives the empty text
      {"%d|%.2d", {}, "|"},
      {"%s", {"a", "surplus"}, "a"},
      {"%s", {42}, "42"},                          // a number where a text is asked
      {"%d", {"text"}, "text"},                    // a text where a number is asked
      {"%x %5s %", {"unused"}, "%x %5s %"},        // not ours: copied as they stand
      {"%.d %.3", {}, "%.d %.3"},
      {"", {"x"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatText(c.format, c.args), c.expected);
  }
}

TEST(FormatTextTest, NeverReadsAnArgumentAsAFormat) {
  EXPECT_EQ(FormatText("Get %s to %s", {"%s%d%n%%", "D:\\100%\\"}), "Get %s%d%n%% to D:\\100%\\");
}

TEST(FormatTextTest, WritesTheSmallestNumber) {
  EXPECT_EQ(FormatText("%d", {std::int64_t{INT64_MIN}}), "-9223372036854775808");
}

}  // namespace
