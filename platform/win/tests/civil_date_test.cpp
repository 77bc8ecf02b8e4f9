// Day numbers of Gregorian dates: the epochs the suite counts from, leap days and the ends of the
// ranges its callers use.
#include "win/civil_date.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Day {
  std::int64_t year;
  unsigned month, day;
  std::int64_t days;  // from 1970-01-01
};

constexpr Day kDays[] = {
    {1970, 1, 1, 0},       {1969, 12, 31, -1},      {1899, 12, 30, -25569},  // VB's day 0
    {1601, 1, 1, -134774}, {1980, 1, 1, 3652},      {2107, 12, 31, 50402},   // file times, DOS dates
    {100, 1, 1, -683003},  {9999, 12, 31, 2932896}, {1, 1, 1, -719162},      // VB's first and last dates
    {0, 2, 29, -719469},   {1900, 2, 28, -25509},   {1900, 3, 1, -25508},    // year 0 leaps, 1900 does not
    {2000, 2, 29, 11016},  {2000, 3, 1, 11017},     {2024, 2, 29, 19782},
};

TEST(CivilDate, DatesAndDayNumbersConvertBothWays) {
  for (const Day& d : kDays) {
    SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
    EXPECT_EQ(win::DaysFromCivil(d.year, d.month, d.day), d.days);
    const win::CivilDate back = win::CivilFromDays(d.days);
    EXPECT_EQ(back.year, d.year);
    EXPECT_EQ(back.month, d.month);
    EXPECT_EQ(back.day, d.day);
  }
}

TEST(CivilDate, ADayPastTheMonthIsTheNextMonthsDay) {
  // Callers find "31 February" by converting back and comparing.
  EXPECT_EQ(win::DaysFromCivil(1900, 2, 29), win::DaysFromCivil(1900, 3, 1));
  EXPECT_EQ(win::DaysFromCivil(2023, 2, 31), win::DaysFromCivil(2023, 3, 3));
  EXPECT_NE(win::DaysFromCivil(2024, 2, 29), win::DaysFromCivil(2024, 3, 1));
  // Every day of 400 years (a whole cycle) follows the one before.
  win::CivilDate last = win::CivilFromDays(win::DaysFromCivil(1999, 12, 31));
  for (std::int64_t z = win::DaysFromCivil(2000, 1, 1); z < win::DaysFromCivil(2400, 1, 1); ++z) {
    const win::CivilDate d = win::CivilFromDays(z);
    ASSERT_EQ(win::DaysFromCivil(d.year, d.month, d.day), z);
    const bool nextDay = d.year == last.year && d.month == last.month && d.day == last.day + 1;
    const bool nextMonth = d.day == 1 && ((d.year == last.year && d.month == last.month + 1) ||
                                          (d.year == last.year + 1 && d.month == 1 && last.month == 12));
    ASSERT_TRUE(nextDay || nextMonth) << z;
    last = d;
  }
}

static_assert(win::DaysFromCivil(1899, 12, 30) == -25569, "usable in constant expressions");

}  // namespace
