// Dates of entries and of the command line, and sizes of the command line.
#include <gtest/gtest.h>

#include "tapeshelf/engine/Dates.h"

namespace {

using tapeshelf::DosMoment;
using tapeshelf::IsoText;
using tapeshelf::ParseMoment;
using tapeshelf::ParseSize;

std::uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
  return std::uint32_t(year - 1980) << 25 | std::uint32_t(month) << 21 | std::uint32_t(day) << 16 |
         std::uint32_t(hour) << 11 | std::uint32_t(minute) << 5 | std::uint32_t(second / 2);
}

TEST(DosMoment, CalendarDatesOnly) {
  const struct {
    std::uint32_t Stored;
    const char* Expected;  // nullptr: no date
  } cases[] = {
      {Dos(1996, 2, 1, 1, 9, 0), "1996-02-01T01:09:00"},
      {Dos(2107, 12, 31, 23, 59, 58), "2107-12-31T23:59:58"},
      {Dos(1980, 1, 1, 0, 0, 0), "1980-01-01T00:00:00"},
      {Dos(2000, 2, 29, 12, 0, 0), "2000-02-29T12:00:00"},
      {0, nullptr},                          // 00.00.1980, the date of a zeroed entry
      {Dos(1999, 2, 29, 12, 0, 0), nullptr},  // not a leap year
      {Dos(2001, 13, 1, 0, 0, 0), nullptr},
      {Dos(2001, 4, 31, 0, 0, 0), nullptr},
      {Dos(2001, 4, 30, 24, 0, 0), nullptr},
      {Dos(2001, 4, 30, 23, 60, 0), nullptr},
      {Dos(2001, 4, 30, 23, 59, 60), nullptr},  // seconds/2 of 30
  };
  for (const auto& c : cases) {
    const auto m = DosMoment(c.Stored);
    if (c.Expected == nullptr)
      EXPECT_FALSE(m.has_value()) << std::hex << c.Stored;
    else
      EXPECT_EQ(m ? IsoText(*m) : "none", c.Expected);
  }
}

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
    if (c.Expected == nullptr)
      EXPECT_FALSE(m.has_value()) << c.Text;
    else
      EXPECT_EQ(m ? IsoText(*m) : "none", c.Expected) << c.Text;
  }
}

TEST(ParseSize, SuffixesOf1024) {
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
