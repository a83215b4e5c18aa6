// Dates and sizes of the command line.
#include <gtest/gtest.h>

#include "tapeshelf/engine/Dates.h"

namespace {

using tapeshelf::ParseMoment;
using tapeshelf::ParseSize;

// Checks the two parsers of command-line values, ParseMoment for dates and ParseSize for byte
// counts, with tables of accepted and refused texts. Both return an optional, and a refused text
// must give an empty one.
TEST(ParseMoment, DaysAndMoments) {
  const struct {
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"2001-05-17", "2001-05-17T00:00:00"},
      {"2001-05-17T12:30:01", "2001-05-17T12:30:01"},
      {"2000-02-29", "2000-02-29T00:00:00"},
      {"1900-02-29", nullptr},
      {"2001-5-17", nullptr},
      {"2001-05-17 12:30:01", nullptr},
      {"2001-05-17T12:30", nullptr},
      {"2001-05-32", nullptr},
      {"2001-05-17T24:00:00", nullptr},
      {"", nullptr},
      {"yesterday", nullptr},
  };
  for (const auto& c : cases) {
    const auto m = ParseMoment(c.Text);
    // A null Expected means refusal and must be handled first, since a string can't be compared
    // with a null pointer. In the other branch "none" keeps an empty result from being
    // dereferenced and makes the comparison fail.
    if (c.Expected == nullptr)
      EXPECT_FALSE(m.has_value()) << c.Text;
    else
      EXPECT_EQ(m ? IsoText(*m) : "none", c.Expected) << c.Text;
  }
}

TEST(ParseSize, SuffixesOf1024) {
  // The edge is 64 bits: 2^64 - 1 is taken and 2^64 refused, also when only the suffix takes it
  // there, as 2^34 times 2^30 does for 17179869184G.
  const struct {
    const char* Text;
    std::optional<std::uint64_t> Expected;
  } cases[] = {
      {"0", 0},
      {"1500", 1500},
      {"1K", 1024},
      {"2k", 2048},
      {"3M", 3u << 20},
      {"4G", std::uint64_t{4} << 30},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"17179869184G", std::nullopt},  // 2^64 bytes
      {"", std::nullopt},
      {"K", std::nullopt},
      {"1.5M", std::nullopt},
      {"-1", std::nullopt},
      {"10T", std::nullopt},
      {"1KB", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSize(c.Text), c.Expected) << c.Text;
}

}  // namespace
