#include "vb/datetime.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cmath>
#include <functional>

#include "vb/error.h"

namespace {

long ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}

TEST(DateSerial, SerialNumbers) {
  EXPECT_EQ(vb::DateSerial(1899, 12, 30), 0);
  EXPECT_EQ(vb::DateSerial(1900, 1, 1), 2);
  EXPECT_EQ(vb::DateSerial(2005, 12, 13), 38699);
  EXPECT_EQ(vb::DateSerial(2000, 2, 29), 36585);
  EXPECT_EQ(vb::DateSerial(100, 1, 1), -657434);
  EXPECT_EQ(vb::DateSerial(9999, 12, 31), 2958465);
  EXPECT_EQ(ErrorNumberOf([] { vb::DateSerial(10000, 1, 1); }), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::DateSerial(9999, 12, 32); }), 5);
}

TEST(DateSerial, NormalisesOutOfRangeParts) {
  struct Case {
    int y, m, d;
    int ey, em, ed;
  };
  const Case cases[] = {
      {2005, 13, 1, 2006, 1, 1},  {2005, 3, 0, 2005, 2, 28},  {2004, 3, 0, 2004, 2, 29},
      {2005, 1, -1, 2004, 12, 30}, {2005, 0, 1, 2004, 12, 1}, {2005, -1, 1, 2004, 11, 1},
      {2005, 1, 32, 2005, 2, 1},  {2005, 25, 1, 2007, 1, 1},  {5, 1, 1, 2005, 1, 1},
      {29, 6, 1, 2029, 6, 1},     {30, 6, 1, 1930, 6, 1},     {99, 13, 1, 2000, 1, 1},
      {1900, 2, 29, 1900, 3, 1},  {2000, 2, 29, 2000, 2, 29},
  };
  for (const Case& c : cases) {
    vb::DateTime d = vb::DateSerial(c.y, c.m, c.d);
    EXPECT_EQ(vb::Year(d), c.ey) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(vb::Month(d), c.em) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(vb::Day(d), c.ed) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(TimeSerial, FractionsAndCarry) {
  EXPECT_DOUBLE_EQ(vb::TimeSerial(12, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(vb::TimeSerial(0, 90, 0), 1.5 / 24);
  EXPECT_DOUBLE_EQ(vb::TimeSerial(25, 0, 0), 1 + 1.0 / 24);
  vb::DateTime before = vb::TimeSerial(-1, 0, 0);  // 11 PM of the day before day 0
  EXPECT_EQ(vb::Day(before), 29);
  EXPECT_EQ(vb::Hour(before), 23);
  EXPECT_EQ(vb::Hour(vb::TimeSerial(15, 4, 5)), 15);
  EXPECT_EQ(vb::Minute(vb::TimeSerial(15, 4, 5)), 4);
  EXPECT_EQ(vb::Second(vb::TimeSerial(15, 4, 5)), 5);
}

TEST(Parts, NegativeDatesCountTheTimeForward) {
  vb::DateTime d = -1.25;  // 1899-12-29 06:00
  EXPECT_EQ(vb::Year(d), 1899);
  EXPECT_EQ(vb::Month(d), 12);
  EXPECT_EQ(vb::Day(d), 29);
  EXPECT_EQ(vb::Hour(d), 6);
  EXPECT_EQ(vb::FormatDate(d), "12/29/1899 6:00:00 AM");
}

TEST(Parts, TimeRoundsToTheSecond) {
  vb::DateTime d = vb::DateSerial(2005, 12, 31) + 0.999999999;
  EXPECT_EQ(vb::Year(d), 2006);
  EXPECT_EQ(vb::Hour(d), 0);
  EXPECT_EQ(vb::FormatDate(vb::DateSerial(2005, 1, 2) + (30.6 / 86400)), "1/2/2005 12:00:31 AM");
}

TEST(Weekday, FirstDayOfWeek) {
  vb::DateTime tuesday = vb::DateSerial(2005, 12, 13);
  EXPECT_EQ(vb::Weekday(tuesday), 3);
  EXPECT_EQ(vb::Weekday(tuesday, vb::vbMonday), 2);
  EXPECT_EQ(vb::Weekday(tuesday, vb::vbTuesday), 1);
  EXPECT_EQ(vb::Weekday(tuesday, vb::vbWednesday), 7);
  EXPECT_EQ(vb::Weekday(0), 7);  // 1899-12-30 was a Saturday
  EXPECT_EQ(vb::Weekday(-1), 6);
  EXPECT_EQ(ErrorNumberOf([&] { vb::Weekday(tuesday, 8); }), 5);
}

TEST(FormatDate, Patterns) {
  const vb::DateTime jan2 = vb::DateSerial(2005, 1, 2);
  const vb::DateTime afternoon = jan2 + vb::TimeSerial(15, 4, 5);
  struct Case {
    vb::DateTime date;
    const char* format;
    const char* expected;
  };
  const Case cases[] = {
      {vb::DateSerial(2005, 12, 13), "", "12/13/2005"},
      {vb::DateSerial(2005, 12, 13), "Short Date", "12/13/2005"},
      {jan2, "", "1/2/2005"},
      {jan2, "short date", "1/2/2005"},
      {jan2, "mm/dd/yyyy", "01/02/2005"},
      {jan2, "MM/DD/YYYY", "01/02/2005"},
      {jan2, "M/d/yyyy", "1/2/2005"},
      {jan2, "yyyymmdd", "20050102"},
      {jan2, "dd-mmm-yy", "02-Jan-05"},
      {jan2, "Medium Date", "02-Jan-05"},
      {jan2, "dddd, mmmm d, yyyy", "Sunday, January 2, 2005"},
      {jan2, "Long Date", "Sunday, January 02, 2005"},
      {jan2, "ddd d mmm", "Sun 2 Jan"},
      {jan2, "ddddd", "1/2/2005"},
      {jan2, "q", "1"},
      {jan2, "y", "2"},
      {jan2, "w", "1"},
      {jan2, "ww", "2"},
      {jan2, "\\d\\a\\y d", "day 2"},
      {jan2, "\"on\" d", "on 2"},
      {afternoon, "", "1/2/2005 3:04:05 PM"},
      {afternoon, "General Date", "1/2/2005 3:04:05 PM"},
      {afternoon, "c", "1/2/2005 3:04:05 PM"},
      {afternoon, "hh:mm:ss", "15:04:05"},
      {afternoon, "h:m:s", "15:4:5"},
      {afternoon, "hh:nn", "15:04"},
      {afternoon, "h:mm AM/PM", "3:04 PM"},
      {afternoon, "hh:nn am/pm", "03:04 pm"},
      {afternoon, "h A/P", "3 P"},
      {afternoon, "h AMPM", "3 PM"},
      {afternoon, "ttttt", "3:04:05 PM"},
      {afternoon, "Long Time", "3:04:05 PM"},
      {afternoon, "Medium Time", "03:04 PM"},
      {afternoon, "Short Time", "15:04"},
      {afternoon, "yyyy-mm-dd hh:nn:ss", "2005-01-02 15:04:05"},
      {afternoon, "mm/dd/yyyy hh:mm", "01/02/2005 15:04"},
      {jan2, "h AM/PM", "12 AM"},
      {jan2 + 0.5, "h AM/PM", "12 PM"},
      {vb::TimeSerial(9, 30, 0), "", "9:30:00 AM"},
      {0, "", "12/30/1899"},
      {vb::DateSerial(100, 1, 1), "", "1/1/100"},
  };
  for (const Case& c : cases) EXPECT_EQ(vb::FormatDate(c.date, c.format), c.expected) << c.format;
}

TEST(FormatDateTime, NamedFormats) {
  const vb::DateTime d = vb::DateSerial(2005, 12, 13) + vb::TimeSerial(8, 5, 9);
  EXPECT_EQ(vb::FormatDateTime(d), "12/13/2005 8:05:09 AM");
  EXPECT_EQ(vb::FormatDateTime(d, vb::vbShortDate), "12/13/2005");
  EXPECT_EQ(vb::FormatDateTime(d, vb::vbLongDate), "Tuesday, December 13, 2005");
  EXPECT_EQ(vb::FormatDateTime(d, vb::vbLongTime), "8:05:09 AM");
  EXPECT_EQ(vb::FormatDateTime(d, vb::vbShortTime), "08:05");
  EXPECT_EQ(ErrorNumberOf([&] { vb::FormatDateTime(d, 9); }), 5);
  EXPECT_EQ(vb::ShortDateFormat(), "M/d/yyyy");
}

TEST(Clock, NowDateTimeAgreeWithTheSystem) {
  vb::DateTime now = vb::Now();
  vb::DateTime fromSystem = vb::DateFromUnix(static_cast<long long>(::time(nullptr)));
  EXPECT_LT(std::fabs(now - fromSystem), 5.0 / 86400);
  vb::DateTime today = vb::Date();
  EXPECT_EQ(today, std::floor(today));
  EXPECT_LE(std::fabs(today - std::trunc(now)), 1.0);
  vb::DateTime t = vb::Time();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 1.0);
  EXPECT_GE(vb::Timer(), 0.0);
  EXPECT_LT(vb::Timer(), 86400.0);
}

TEST(Clock, UnixRoundTrip) {
  for (long long s : {0LL, 1134470000LL, 1700000000LL, -86400LL * 365}) {
    vb::DateTime d = vb::DateFromUnix(s);
    EXPECT_EQ(vb::UnixFromDate(d), s) << s;
  }
}

}  // namespace
