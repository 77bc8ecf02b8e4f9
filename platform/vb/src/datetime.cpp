#include "vb/datetime.h"

#include <time.h>

#include <cmath>
#include <vector>

#include "vb/error.h"
#include "win/ascii_case.h"
#include "win/civil_date.h"

namespace vb {

namespace {

constexpr long long kSerialOfUnixEpoch = 25569;  // 1970-01-01
constexpr double kMinDate = -657434.0;           // 100-01-01
constexpr double kMaxDate = 2958465.0;           // 9999-12-31

// A serial from a day number and a time fraction (the fraction always counts forward).
double Combine(long long days, double time) {
  return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

struct Parts {
  long long days = 0;  // serial day number
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  int dayOfYear = 0;
  int weekday = 0;  // 0 Sunday .. 6 Saturday
};

Parts Decompose(DateTime d) {
  if (std::isnan(d) || d < kMinDate - 1 || d > kMaxDate + 1) Raise(6);
  Parts p;
  double ip = std::trunc(d);
  double frac = std::fabs(d - ip);
  p.days = static_cast<long long>(ip);
  long long secs = std::llround(frac * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    p.days += 1;
  }
  p.hour = static_cast<int>(secs / 3600);
  p.minute = static_cast<int>(secs / 60 % 60);
  p.second = static_cast<int>(secs % 60);
  long long epochDays = p.days - kSerialOfUnixEpoch;
  const win::CivilDate date = win::CivilFromDays(epochDays);
  p.year = static_cast<int>(date.year);
  p.month = static_cast<int>(date.month);
  p.day = static_cast<int>(date.day);
  p.dayOfYear = static_cast<int>(epochDays - win::DaysFromCivil(p.year, 1, 1)) + 1;
  p.weekday = static_cast<int>(((p.days + 6) % 7 + 7) % 7);
  return p;
}

double SerialOf(long long year, long long month, long long day) {
  // Months beyond 1..12 carry into the year; days beyond the month carry into the next.
  long long m0 = month - 1;
  long long y = year + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
  m0 = ((m0 % 12) + 12) % 12;
  if (y < -1000000 || y > 1000000) Raise(5);
  long long days = win::DaysFromCivil(y, static_cast<unsigned>(m0 + 1), 1) + (day - 1) + kSerialOfUnixEpoch;
  return static_cast<double>(days);
}

DateTime FromTm(const struct tm& t, double fraction) {
  double days = SerialOf(t.tm_year + 1900LL, t.tm_mon + 1LL, t.tm_mday);
  double time = (t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec + fraction) / 86400.0;
  return Combine(static_cast<long long>(days), time);
}

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string Two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

enum class Tok { Literal, GeneralDate, Day, Day2, DayName3, DayName, ShortDate, LongDate, WeekDay, Week, Month1,
                 Month2, MonthName3, MonthName, Quarter, DayOfYear, Year2, Year4, Hour1, Hour2, Minute1, Minute2,
                 Second1, Second2, LongTime, AmPm };

struct Token {
  Tok kind;
  std::string text;  // literal text, or the AM/PM designators "AM\nPM"
};

const char kShortDate[] = "m/d/yyyy";
const char kLongDate[] = "dddd, mmmm dd, yyyy";
const char kLongTime[] = "h:mm:ss AM/PM";

std::vector<Token> Tokenize(std::string_view f) {
  std::vector<Token> out;
  auto literal = [&](std::string_view text) {
    if (!out.empty() && out.back().kind == Tok::Literal)
      out.back().text.append(text);
    else
      out.push_back({Tok::Literal, std::string(text)});
  };
  std::size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    char l = win::AsciiLower(c);
    auto run = [&](char letter) {
      std::size_t j = i;
      while (j < f.size() && win::AsciiLower(f[j]) == letter) ++j;
      std::size_t n = j - i;
      i = j;
      return n;
    };
    if (c == '"') {
      std::size_t end = f.find('"', i + 1);
      if (end == std::string_view::npos) end = f.size();
      literal(f.substr(i + 1, end - i - 1));
      i = end < f.size() ? end + 1 : end;
    } else if (c == '\\') {
      if (i + 1 < f.size()) literal(f.substr(i + 1, 1));
      i += 2;
    } else if (l == 'a' && win::StartsWithAsciiNoCase(f.substr(i), "am/pm")) {
      out.push_back({Tok::AmPm, std::string(f.substr(i, 2)) + "\n" + std::string(f.substr(i + 3, 2))});
      i += 5;
    } else if (l == 'a' && win::StartsWithAsciiNoCase(f.substr(i), "a/p")) {
      out.push_back({Tok::AmPm, std::string(f.substr(i, 1)) + "\n" + std::string(f.substr(i + 2, 1))});
      i += 3;
    } else if (l == 'a' && win::StartsWithAsciiNoCase(f.substr(i), "ampm")) {
      out.push_back({Tok::AmPm, "AM\nPM"});
      i += 4;
    } else if (l == 'c') {
      out.push_back({Tok::GeneralDate, {}});
      ++i;
    } else if (l == 'd') {
      std::size_t n = run('d');
      static const Tok kinds[] = {Tok::Day, Tok::Day2, Tok::DayName3, Tok::DayName, Tok::ShortDate, Tok::LongDate};
      for (; n > 6; n -= 6) out.push_back({Tok::LongDate, {}});
      out.push_back({kinds[n - 1], {}});
    } else if (l == 'w') {
      std::size_t n = run('w');
      for (; n > 2; n -= 2) out.push_back({Tok::Week, {}});
      out.push_back({n == 1 ? Tok::WeekDay : Tok::Week, {}});
    } else if (l == 'm') {
      std::size_t n = run('m');
      out.push_back({n == 1 ? Tok::Month1 : n == 2 ? Tok::Month2 : n == 3 ? Tok::MonthName3 : Tok::MonthName, {}});
    } else if (l == 'q') {
      ++i;
      out.push_back({Tok::Quarter, {}});
    } else if (l == 'y') {
      std::size_t n = run('y');
      out.push_back({n == 1 ? Tok::DayOfYear : n < 4 ? Tok::Year2 : Tok::Year4, {}});
    } else if (l == 'h') {
      std::size_t n = run('h');
      out.push_back({n == 1 ? Tok::Hour1 : Tok::Hour2, {}});
    } else if (l == 'n') {
      std::size_t n = run('n');
      out.push_back({n == 1 ? Tok::Minute1 : Tok::Minute2, {}});
    } else if (l == 's') {
      std::size_t n = run('s');
      out.push_back({n == 1 ? Tok::Second1 : Tok::Second2, {}});
    } else if (l == 't' && win::StartsWithAsciiNoCase(f.substr(i), "ttttt")) {
      out.push_back({Tok::LongTime, {}});
      i += 5;
    } else {
      literal(f.substr(i, 1));
      ++i;
    }
  }
  // m or mm right after an hour (separators between) is the minute.
  bool afterHour = false;
  for (Token& t : out) {
    if (t.kind == Tok::Literal) continue;
    if (afterHour && t.kind == Tok::Month1) t.kind = Tok::Minute1;
    if (afterHour && t.kind == Tok::Month2) t.kind = Tok::Minute2;
    afterHour = t.kind == Tok::Hour1 || t.kind == Tok::Hour2;
  }
  return out;
}

std::string Render(const Parts& p, const std::vector<Token>& tokens);

std::string RenderPattern(const Parts& p, std::string_view pattern) { return Render(p, Tokenize(pattern)); }

std::string GeneralDate(const Parts& p) {
  bool hasTime = p.hour || p.minute || p.second;
  if (p.days == 0 && hasTime) return RenderPattern(p, kLongTime);
  if (!hasTime) return RenderPattern(p, kShortDate);
  return RenderPattern(p, kShortDate) + " " + RenderPattern(p, kLongTime);
}

std::string Render(const Parts& p, const std::vector<Token>& tokens) {
  bool twelve = false;
  for (const Token& t : tokens)
    if (t.kind == Tok::AmPm) twelve = true;
  int hour = p.hour;
  if (twelve) {
    hour = p.hour % 12;
    if (hour == 0) hour = 12;
  }
  std::string out;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Tok::Literal: out += t.text; break;
      case Tok::GeneralDate: out += GeneralDate(p); break;
      case Tok::Day: out += std::to_string(p.day); break;
      case Tok::Day2: out += Two(p.day); break;
      case Tok::DayName3: out += std::string(kDayNames[p.weekday]).substr(0, 3); break;
      case Tok::DayName: out += kDayNames[p.weekday]; break;
      case Tok::ShortDate: out += RenderPattern(p, kShortDate); break;
      case Tok::LongDate: out += RenderPattern(p, kLongDate); break;
      case Tok::WeekDay: out += std::to_string(p.weekday + 1); break;
      case Tok::Week: {
        int jan1 = ((p.weekday - (p.dayOfYear - 1)) % 7 + 7) % 7;
        out += std::to_string((p.dayOfYear - 1 + jan1) / 7 + 1);
        break;
      }
      case Tok::Month1: out += std::to_string(p.month); break;
      case Tok::Month2: out += Two(p.month); break;
      case Tok::MonthName3: out += std::string(kMonthNames[p.month - 1]).substr(0, 3); break;
      case Tok::MonthName: out += kMonthNames[p.month - 1]; break;
      case Tok::Quarter: out += std::to_string((p.month - 1) / 3 + 1); break;
      case Tok::DayOfYear: out += std::to_string(p.dayOfYear); break;
      case Tok::Year2: out += Two(((p.year % 100) + 100) % 100); break;
      case Tok::Year4: out += std::to_string(p.year); break;
      case Tok::Hour1: out += std::to_string(hour); break;
      case Tok::Hour2: out += Two(hour); break;
      case Tok::Minute1: out += std::to_string(p.minute); break;
      case Tok::Minute2: out += Two(p.minute); break;
      case Tok::Second1: out += std::to_string(p.second); break;
      case Tok::Second2: out += Two(p.second); break;
      case Tok::LongTime: out += RenderPattern(p, kLongTime); break;
      case Tok::AmPm: {
        std::size_t nl = t.text.find('\n');
        out += p.hour < 12 ? t.text.substr(0, nl) : t.text.substr(nl + 1);
        break;
      }
    }
  }
  return out;
}

struct timespec WallClock() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

struct tm LocalTm(time_t t) {
  struct tm tm {};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::string ShortDateFormat() { return "M/d/yyyy"; }

DateTime Now() { return FromTm(LocalTm(WallClock().tv_sec), 0.0); }

DateTime Date() { return std::trunc(Now()); }

DateTime Time() {
  struct tm t = LocalTm(WallClock().tv_sec);
  return (t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec) / 86400.0;
}

double Timer() {
  struct timespec ts = WallClock();
  struct tm t = LocalTm(ts.tv_sec);
  return t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec + ts.tv_nsec / 1e9;
}

DateTime DateSerial(int year, int month, int day) {
  long long y = year;
  if (y >= 0 && y <= 29)
    y += 2000;
  else if (y >= 30 && y <= 99)
    y += 1900;
  double serial = SerialOf(y, month, day);
  if (serial < kMinDate || serial > kMaxDate) Raise(5);
  return serial;
}

DateTime TimeSerial(int hour, int minute, int second) {
  long long total = hour * 3600LL + minute * 60LL + second;
  long long days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  long long rem = total - days * 86400;
  double serial = Combine(days, static_cast<double>(rem) / 86400.0);
  if (serial < kMinDate || serial > kMaxDate + 1) Raise(5);
  return serial;
}

int Year(DateTime d) { return Decompose(d).year; }
int Month(DateTime d) { return Decompose(d).month; }
int Day(DateTime d) { return Decompose(d).day; }
int Hour(DateTime d) { return Decompose(d).hour; }
int Minute(DateTime d) { return Decompose(d).minute; }
int Second(DateTime d) { return Decompose(d).second; }

int Weekday(DateTime d, int firstDayOfWeek) {
  if (firstDayOfWeek < 0 || firstDayOfWeek > 7) Raise(5);
  if (firstDayOfWeek == vbUseSystemDayOfWeek) firstDayOfWeek = vbSunday;
  return (Decompose(d).weekday - (firstDayOfWeek - 1) + 7) % 7 + 1;
}

std::string FormatDate(DateTime d, std::string_view format) {
  Parts p = Decompose(d);
  if (format.empty() || win::EqualAsciiNoCase(format, "General Date")) return GeneralDate(p);
  if (win::EqualAsciiNoCase(format, "Long Date")) return RenderPattern(p, kLongDate);
  if (win::EqualAsciiNoCase(format, "Medium Date")) return RenderPattern(p, "dd-mmm-yy");
  if (win::EqualAsciiNoCase(format, "Short Date")) return RenderPattern(p, kShortDate);
  if (win::EqualAsciiNoCase(format, "Long Time")) return RenderPattern(p, kLongTime);
  if (win::EqualAsciiNoCase(format, "Medium Time")) return RenderPattern(p, "hh:mm AM/PM");
  if (win::EqualAsciiNoCase(format, "Short Time")) return RenderPattern(p, "hh:nn");
  return RenderPattern(p, format);
}

std::string FormatDateTime(DateTime d, int namedFormat) {
  switch (namedFormat) {
    case vbGeneralDate: return FormatDate(d, "General Date");
    case vbLongDate: return FormatDate(d, "Long Date");
    case vbShortDate: return FormatDate(d, "Short Date");
    case vbLongTime: return FormatDate(d, "Long Time");
    case vbShortTime: return FormatDate(d, "Short Time");
    default: Raise(5);
  }
}

DateTime DateFromUnix(long long seconds) { return FromTm(LocalTm(static_cast<time_t>(seconds)), 0.0); }

long long UnixFromDate(DateTime d) {
  Parts p = Decompose(d);
  struct tm t {};
  t.tm_year = p.year - 1900;
  t.tm_mon = p.month - 1;
  t.tm_mday = p.day;
  t.tm_hour = p.hour;
  t.tm_min = p.minute;
  t.tm_sec = p.second;
  t.tm_isdst = -1;
  return static_cast<long long>(mktime(&t));
}

}  // namespace vb
