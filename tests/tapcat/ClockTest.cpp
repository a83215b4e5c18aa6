// The date arithmetic of the list: weekdays, the age of an entry and the work time.
#include <gtest/gtest.h>

#include "tapcat/Clock.h"

namespace tapcat {
namespace {

DateTime Date(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) { return {y, m, d, hh, mm, ss}; }

TEST(AgeInDays, CountsThirtyDayMonthsAndYearsOf365) {
  struct Case {
    DateTime entry, now;
    int age;
  };
  const Case cases[] = {
      {Date(2026, 12, 15), Date(2026, 12, 15), 0},
      {Date(2026, 10, 31), Date(2026, 11, 1), 0},     // 1 + 30 - 31
      {Date(2026, 10, 31), Date(2026, 12, 1), 30},
      {Date(2026, 2, 28), Date(2026, 3, 1), 3},
      {Date(2025, 12, 31), Date(2026, 1, 1), 0},
      {Date(2025, 12, 15), Date(2026, 12, 15), 365},
      {Date(1997, 11, 1), Date(2026, 12, 15), 29 * 365 + 30 + 14},
      {Date(2026, 12, 16), Date(2026, 12, 15), 99 * 365 + 11 * 30 + 29},  // from the future
  };
  for (const Case& c : cases)
    EXPECT_EQ(AgeInDays(c.entry.Year, c.entry.Month, c.entry.Day, c.now), c.age)
        << c.entry.Year << "-" << c.entry.Month << "-" << c.entry.Day;
}

TEST(WorkTime, UsesTheClockOnlyAcrossMidnight) {
  struct Case {
    DateTime start, end;
    Duration work;
  };
  const Case cases[] = {
      {Date(2026, 1, 1, 10, 0, 0), Date(2026, 1, 1, 10, 0, 0), {0, 0, 0}},
      {Date(2026, 1, 1, 10, 59, 58), Date(2026, 1, 1, 11, 0, 3), {0, 0, 5}},
      {Date(2026, 1, 1, 23, 59, 58), Date(2026, 1, 2, 0, 0, 3), {0, 0, 5}},
      {Date(2026, 1, 1, 22, 30, 0), Date(2026, 1, 2, 1, 15, 30), {2, 45, 30}},
      {Date(2026, 1, 1, 8, 0, 0), Date(2026, 1, 3, 9, 0, 0), {1, 0, 0}},  // whole days are lost
  };
  for (const Case& c : cases) {
    const Duration d = WorkTime(c.start, c.end);
    EXPECT_EQ(d.Hours, c.work.Hours);
    EXPECT_EQ(d.Minutes, c.work.Minutes);
    EXPECT_EQ(d.Seconds, c.work.Seconds);
  }
}

TEST(WeekDay, TrueWeekdays) {
  EXPECT_EQ(WeekDay(2026, 12, 15), 2);  // Tuesday
  EXPECT_EQ(WeekDay(1970, 1, 1), 4);
  EXPECT_EQ(WeekDay(2000, 2, 29), 2);
  EXPECT_EQ(WeekDay(1997, 11, 1), 6);
  EXPECT_EQ(WeekDay(2024, 3, 3), 0);
}

TEST(ParseClockValue, AcceptsOnlyWholeValidValues) {
  const auto t = ParseClockValue(" 2026-12-15 07:16:05 ");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Year, 2026);
  EXPECT_EQ(t->Month, 12);
  EXPECT_EQ(t->Day, 15);
  EXPECT_EQ(t->Hour, 7);
  EXPECT_EQ(t->Minute, 16);
  EXPECT_EQ(t->Second, 5);
  for (const char* bad : {"", "2026-12-15", "2026-13-01 00:00:00", "2026-12-15 24:00:00",
                          "2026-12-15T07:16:05", "2026-12-15 07:16:05x", "26-12-15 07:16:05"})
    EXPECT_FALSE(ParseClockValue(bad)) << bad;
}

}  // namespace
}  // namespace tapcat
