// DOS packed dates and times: decoding, the calendar test, the day count and the printed form.
#include <gtest/gtest.h>

#include "text/DosTime.h"

namespace {

std::uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
  return std::uint32_t(year - 1980) << 25 | std::uint32_t(month) << 21 | std::uint32_t(day) << 16 |
         std::uint32_t(hour) << 11 | std::uint32_t(minute) << 5 | std::uint32_t(second / 2);
}

TEST(DosTime, CalendarDatesOnly) {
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
      {Dos(2100, 2, 29, 12, 0, 0), nullptr},  // nor is a century not divisible by 400
      {Dos(2001, 13, 1, 0, 0, 0), nullptr},
      {Dos(2001, 4, 31, 0, 0, 0), nullptr},
      {Dos(2001, 4, 30, 24, 0, 0), nullptr},
      {Dos(2001, 4, 30, 23, 60, 0), nullptr},
      {Dos(2001, 4, 30, 23, 59, 60), nullptr},  // seconds/2 of 30
  };
  for (const auto& c : cases) {
    const auto m = text::CalendarDosTime(c.Stored);
    if (c.Expected == nullptr)
      EXPECT_FALSE(m.has_value()) << std::hex << c.Stored;
    else
      EXPECT_EQ(m ? text::IsoText(*m) : "none", c.Expected);
  }
}

TEST(DosTime, DecodesBothHalvesAlike) {
  const text::DosDateTime t = text::DecodeDosTime(0x2C21, 0x4A3F);  // 2002-01-01 09:17:62
  EXPECT_EQ(t.Year, 2002);
  EXPECT_EQ(t.Month, 1);
  EXPECT_EQ(t.Day, 1);
  EXPECT_EQ(t.Hour, 9);
  EXPECT_EQ(t.Minute, 17);
  EXPECT_EQ(t.Second, 62);  // decoded as stored; no calendar time
  EXPECT_FALSE(text::IsCalendarDateTime(t));
  EXPECT_EQ(text::IsoText(text::DecodeDosTime(0x2C214A3Fu)), "2002-01-01T09:17:62");
}

TEST(DosTime, DaysSince1601) {
  const struct {
    int Year, Month, Day;
    std::int64_t Days;
  } cases[] = {
      {1601, 1, 1, 0},
      {1602, 1, 1, 365},
      {1970, 1, 1, 134774},  // the Unix epoch in file time days
      {1980, 3, 1, 138486},  // after a leap February
      {2000, 3, 1, 145791},
  };
  for (const auto& c : cases) EXPECT_EQ(text::DaysSince1601(c.Year, c.Month, c.Day), c.Days) << c.Year;
}

}  // namespace
