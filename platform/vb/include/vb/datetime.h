// VB dates: a double counting days since 1899-12-30 00:00, the fraction being the time of day
// (for dates before that day the fraction still counts forward: -1.25 is 1899-12-29 06:00).
// Local time. The system's regional settings are the US defaults: short date "M/d/yyyy",
// long date "dddd, MMMM dd, yyyy", long time "h:mm:ss AM/PM".
#pragma once
#include <string>
#include <string_view>

namespace vb {

using DateTime = double;

constexpr int vbGeneralDate = 0;
constexpr int vbLongDate = 1;
constexpr int vbShortDate = 2;
constexpr int vbLongTime = 3;
constexpr int vbShortTime = 4;

constexpr int vbUseSystemDayOfWeek = 0;
constexpr int vbSunday = 1;
constexpr int vbMonday = 2;
constexpr int vbTuesday = 3;
constexpr int vbWednesday = 4;
constexpr int vbThursday = 5;
constexpr int vbFriday = 6;
constexpr int vbSaturday = 7;

// The system's short date pattern ("M/d/yyyy").
std::string ShortDateFormat();

DateTime Now();
DateTime Date();   // today, no time
DateTime Time();   // the time of day only
double Timer();    // seconds since midnight

// DateSerial normalises out-of-range months and days (month 13 is January of the next year, day 0
// the last day of the previous month); years 0-29 are 2000-2029, 30-99 are 1930-1999. Raises 5
// outside 100-01-01 .. 9999-12-31.
DateTime DateSerial(int year, int month, int day);
DateTime TimeSerial(int hour, int minute, int second);

int Year(DateTime d);
int Month(DateTime d);
int Day(DateTime d);
int Hour(DateTime d);
int Minute(DateTime d);
int Second(DateTime d);
// 1 (the first day of the week) .. 7; firstDayOfWeek vbSunday by default.
int Weekday(DateTime d, int firstDayOfWeek = vbSunday);

// Format(date, format): the named formats ("General Date", "Long Date", "Medium Date", "Short Date",
// "Long Time", "Medium Time", "Short Time") or a pattern of d, dd, ddd, dddd, ddddd (short date),
// dddddd (long date), w, m, mm, mmm, mmmm, q, y, yy, yyyy, h, hh, n, nn, s, ss, ttttt (long time),
// c, AM/PM, am/pm, A/P, a/p, AMPM, "/" and ":" separators, \x and "quoted" literals; letters in any
// case; m right after h or hh is the minute. An empty format is the General Date.
std::string FormatDate(DateTime d, std::string_view format = {});
// FormatDateTime(date, vbGeneralDate | vbLongDate | vbShortDate | vbLongTime | vbShortTime).
std::string FormatDateTime(DateTime d, int namedFormat = vbGeneralDate);

// The local date-time of a moment given in seconds since 1970-01-01 UTC, and back.
DateTime DateFromUnix(long long seconds);
long long UnixFromDate(DateTime d);

}  // namespace vb
