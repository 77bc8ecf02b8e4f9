// The date and time functions: DATE, TIME, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, TODAY, NOW,
// WEEKDAY, DATEVALUE, TIMEVALUE, DAYS360, EDATE and EOMONTH, and dates and times read from text.
//
// Serials are Excel's 1900 date system: 1 is 1900-01-01 and 1900 is taken for a leap year, so 60 is
// 1900-02-29 and from 61 (1900-03-01) on a serial counts days since 1899-12-30, as com::Date does.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "com/variant.h"
#include "formula_eval_internal.h"
#include "vb/datetime.h"
#include "win/casefold.h"

namespace office::excel::eval {

namespace {

constexpr double kLastSerial = 2958465;  // 9999-12-31

const char* kMonthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                             "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 || y == 1900;
  return m == 2 && leap ? 29 : days[m - 1];
}

// The serial of the first day of a month (of any year; before 1900 the count runs on backwards).
double MonthStart(long long y, long long m) {
  if (y == 1900 && m <= 2) return m == 1 ? 1 : 32;
  double ole = com::Date::FromParts(static_cast<int>(y), static_cast<int>(m), 1).serial;
  return y < 1900 ? ole - 1 : ole;
}

// The serial of a year, a month (any: 13 is January of the next year) and a day (any); false past
// 9999 or before 1900.
bool SerialOfDay(double y, double m, double d, double* out) {
  if (!(std::fabs(y) <= 1e6 && std::fabs(m) <= 1e6 && std::fabs(d) <= 1e8)) return false;
  long long months = static_cast<long long>(y) * 12 + static_cast<long long>(m) - 1;
  long long yy = months >= 0 ? months / 12 : -((-months + 11) / 12);
  long long mm = months - yy * 12 + 1;
  if (yy < 1000 || yy > 9999) return false;
  *out = MonthStart(yy, mm) + d - 1;
  return *out >= 0 && *out <= kLastSerial;
}

// The day of a serial (its fraction dropped); 0 is 1900-01-00.
bool DayOfSerial(double serial, int* y, int* m, int* d) {
  double s = std::floor(serial);
  if (!(s >= 0 && s <= kLastSerial)) return false;
  if (s < 61) {
    *y = 1900;
    *m = s < 32 ? 1 : 2;
    *d = static_cast<int>(s < 32 ? s : s - 31);
    return true;
  }
  int h = 0, mi = 0, sec = 0;
  return com::Date{s}.ToParts(y, m, d, &h, &mi, &sec);
}

// --- dates and times as text

struct Scanner {
  std::string t;  // upper-cased
  std::size_t i = 0;
  void Blanks() {
    while (i < t.size() && t[i] == ' ') ++i;
  }
  bool Number(int* v, int* digits) {
    std::size_t st = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && i - st < 5) ++i;
    if (i == st) return false;
    *v = std::atoi(t.substr(st, i - st).c_str());
    *digits = static_cast<int>(i - st);
    return true;
  }
  // A month's name or its first three letters.
  bool Month(int* m) {
    std::size_t st = i;
    while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) ++i;
    std::string w = t.substr(st, i - st);
    for (int k = 0; k < 12 && w.size() >= 3; ++k) {
      if (std::string(kMonthNames[k]).compare(0, w.size(), w) == 0) {
        *m = k + 1;
        return true;
      }
    }
    i = st;
    return false;
  }
  bool Eat(char c) {
    if (i < t.size() && t[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool AtEnd() const { return i >= t.size(); }
};

int FullYear(int y, int digits) { return digits <= 2 ? (y < 30 ? 2000 + y : 1900 + y) : y; }

int ThisYear() { return vb::Year(vb::Date()); }

// m/d/y, m/d (this year), y-m-d, y/m/d, m-d-y, d-mmm-y, d-mmm, d mmm y, mmm d[,] y, mmm d, mmm-y,
// mmm y (the first of the month).
bool ReadDate(Scanner& s, int* y, int* m, int* d) {
  std::size_t st = s.i;
  int a = 0, b = 0, c = 0, da = 0, db = 0, dc = 0;
  if (s.Month(m)) {  // mmm-y, mmm y (the 1st), mmm d[,] y, mmm d (this year)
    bool dash = s.Eat('-');
    s.Blanks();
    if (!s.Number(&a, &da)) return false;
    if (dash || da == 4) {
      *d = 1;
      *y = FullYear(a, da);
      return true;
    }
    std::size_t after = s.i;
    s.Eat(',');
    s.Blanks();
    *d = a;
    *y = ThisYear();
    if (s.Number(&b, &db) && !(s.i < s.t.size() && s.t[s.i] == ':')) *y = FullYear(b, db);
    else s.i = after;
    return true;
  }
  if (!s.Number(&a, &da)) return false;
  char sep = s.i < s.t.size() ? s.t[s.i] : '\0';
  if (sep == '/' || sep == '-') {
    ++s.i;
    if (sep == '-' && s.Month(m)) {  // d-mmm[-y]
      *d = a;
      *y = ThisYear();
      if (s.Eat('-')) {
        if (!s.Number(&c, &dc)) return false;
        *y = FullYear(c, dc);
      }
      return true;
    }
    if (!s.Number(&b, &db)) return false;
    if (da == 4) {  // y-m-d, y/m/d
      if (!s.Eat(sep) || !s.Number(&c, &dc)) return false;
      *y = a, *m = b, *d = c;
      return true;
    }
    *m = a, *d = b, *y = ThisYear();
    if (sep == '/' && s.Eat('/')) {
      if (!s.Number(&c, &dc)) return false;
      *y = FullYear(c, dc);
    } else if (sep == '-') {
      if (!s.Eat('-') || !s.Number(&c, &dc)) return false;
      *y = FullYear(c, dc);
    }
    return true;
  }
  if (sep == ' ') {  // d mmm y
    s.Blanks();
    if (s.Month(m)) {
      *d = a;
      s.Blanks();
      if (!s.Number(&c, &dc)) return false;
      *y = FullYear(c, dc);
      return true;
    }
  }
  s.i = st;
  return false;
}

// h:mm[:ss[.fff]] [AM|PM], h AM|PM; hours past 23 without AM or PM.
bool ReadTime(Scanner& s, double* fraction) {
  int h = 0, mi = 0, digits = 0;
  double sec = 0;
  if (!s.Number(&h, &digits)) return false;
  bool colon = s.Eat(':');
  if (colon) {
    if (!s.Number(&mi, &digits)) return false;
    if (s.Eat(':')) {
      std::size_t st = s.i;
      while (s.i < s.t.size() && (std::isdigit(static_cast<unsigned char>(s.t[s.i])) || s.t[s.i] == '.')) ++s.i;
      if (s.i == st) return false;
      sec = std::strtod(s.t.substr(st, s.i - st).c_str(), nullptr);
    }
  }
  s.Blanks();
  bool am = s.t.compare(s.i, 2, "AM") == 0, pm = s.t.compare(s.i, 2, "PM") == 0;
  if (am || pm) {
    s.i += 2;
    if (h < 1 || h > 12) return false;
    h = h % 12 + (pm ? 12 : 0);
  } else if (!colon) {
    return false;
  }
  if (mi > 59 || sec >= 60) return false;
  *fraction = (h * 3600 + mi * 60 + sec) / 86400.0;
  return true;
}

// A serial's hour, minute or second: floor of the count of units (approximately, to 15 digits) or the nearest
// second, as LibreOffice takes them.
int ClockOf(double serial, double perDay, int modulo, bool nearest) {
  double x = serial * perDay;
  x = nearest ? std::round(x) : std::floor(Significant(x));
  return static_cast<int>(std::fmod(x, modulo));
}

// --- the functions

Value DateOf(const Values& vs) {
  double y = 0, m = 0, d = 0;
  if (vs.size() != 3 || !ReadNumbers(vs, 3, {&y, &m, &d})) return Value::Err(xlErrValue);
  y = std::trunc(y), m = std::trunc(m), d = std::trunc(d);
  if (!(y >= 0 && y < 10000)) return Value::Err(xlErrNum);
  if (y < 1900) y += 1900;
  double serial = 0;
  return SerialOfDay(y, m, d, &serial) ? Value::Day(serial) : Value::Err(xlErrNum);
}

Value TimeOf(const Values& vs) {
  double h = 0, m = 0, s = 0;
  if (vs.size() != 3 || !ReadNumbers(vs, 3, {&h, &m, &s})) return Value::Err(xlErrValue);
  h = std::trunc(h), m = std::trunc(m), s = std::trunc(s);
  if (!(h <= 32767 && m <= 32767 && s <= 32767)) return Value::Err(xlErrNum);
  double total = h * 3600 + m * 60 + s;
  if (!(total >= 0)) return Value::Err(xlErrNum);
  return Value::Day(std::fmod(total, 86400) / 86400);
}

enum class Field { Year, Month, Day, Hour, Minute, Second };

template <Field F>
Value FieldOf(Evaluator&, const Node&, const Values& vs) {
  if (vs.size() != 1) return Value::Err(xlErrValue);
  double serial = 0;
  int err = 0;
  if (!SerialOf(vs[0], &serial, &err)) return Value::Err(err);
  if (!(serial >= 0 && serial < kLastSerial + 1)) return Value::Err(xlErrNum);
  int y = 0, m = 0, d = 0;
  switch (F) {
    case Field::Year:
    case Field::Month:
    case Field::Day:
      if (!DayOfSerial(serial, &y, &m, &d)) return Value::Err(xlErrNum);
      return Value::Num(F == Field::Year ? y : F == Field::Month ? m : d);
    case Field::Hour: return Value::Num(ClockOf(serial, 24, 24, false));
    case Field::Minute: return Value::Num(ClockOf(serial, 1440, 60, false));
    case Field::Second: return Value::Num(ClockOf(serial, 86400, 60, true));
  }
  return Value::Err(xlErrValue);
}

// WEEKDAY(serial[, type]): 1 Sunday to 7 Saturday, 2 Monday 1 to Sunday 7, 3 Monday 0 to Sunday 6.
Value Weekday(const Values& vs) {
  if (vs.empty() || vs.size() > 2) return Value::Err(xlErrValue);
  double serial = 0, type = 1;
  int err = 0;
  if (!SerialOf(vs[0], &serial, &err)) return Value::Err(err);
  if (vs.size() == 2 && !NumberAt(vs, 1, &type)) return Value::Err(xlErrValue);
  if (!(serial >= 0 && serial < kLastSerial + 1)) return Value::Err(xlErrNum);
  long long s = static_cast<long long>(std::floor(serial));
  switch (TruncatedIndex(type)) {
    case 1: return Value::Num(static_cast<double>((s + 6) % 7 + 1));
    case 2: return Value::Num(static_cast<double>((s + 5) % 7 + 1));
    case 3: return Value::Num(static_cast<double>((s + 5) % 7));
    default: return Value::Err(xlErrNum);
  }
}

// DATEVALUE and TIMEVALUE take text only.
Value FromText(const Values& vs, bool date) {
  if (vs.size() != 1) return Value::Err(xlErrValue);
  double serial = 0;
  if (vs[0].kind != Value::Text || !DateTimeFromText(vs[0].text, &serial)) return Value::Err(xlErrValue);
  double day = std::floor(serial);
  return Value::Num(date ? day : serial - day);
}

// DAYS360(start, end[, European]): months of 30 days. The US way takes a start on the 31st or the
// last day of February as the 30th, and an end on the 31st as the 30th when the start is then on
// the 30th; the European way takes every 31st as the 30th.
Value Days360(const Values& vs) {
  if (vs.size() < 2 || vs.size() > 3) return Value::Err(xlErrValue);
  double a = 0, b = 0;
  int err = 0;
  bool european = false;
  if (!SerialOf(vs[0], &a, &err) || !SerialOf(vs[1], &b, &err)) return Value::Err(err);
  if (vs.size() == 3 && !ToBool(vs[2], &european, &err)) return Value::Err(err);
  int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
  if (!DayOfSerial(a, &y1, &m1, &d1) || !DayOfSerial(b, &y2, &m2, &d2)) return Value::Err(xlErrNum);
  if (european) {
    d1 = std::min(d1, 30);
    d2 = std::min(d2, 30);
  } else {
    if (d1 == 31 || (m1 == 2 && d1 == DaysInMonth(y1, 2))) d1 = 30;
    if (d2 == 31 && d1 == 30) d2 = 30;
  }
  return Value::Num((y2 - y1) * 360.0 + (m2 - m1) * 30.0 + (d2 - d1));
}

// EDATE (the same day months on, the month's last when it has fewer days) and EOMONTH (the last day).
Value MonthsOn(const Values& vs, bool end) {
  if (vs.size() != 2) return Value::Err(xlErrValue);
  double serial = 0, months = 0;
  int err = 0;
  if (!SerialOf(vs[0], &serial, &err)) return Value::Err(err);
  if (!NumberAt(vs, 1, &months)) return Value::Err(xlErrValue);
  int y = 0, m = 0, d = 0;
  if (serial < 0 || !DayOfSerial(serial, &y, &m, &d)) return Value::Err(xlErrNum);
  if (!(std::fabs(months) <= 1e6)) return Value::Err(xlErrNum);
  long long total = static_cast<long long>(y) * 12 + (m - 1) + static_cast<long long>(std::trunc(months));
  long long yy = total / 12, mm = total % 12 + 1;
  if (yy < 1900 || yy > 9999) return Value::Err(xlErrNum);
  int last = DaysInMonth(static_cast<int>(yy), static_cast<int>(mm));
  double out = 0;
  if (!SerialOfDay(static_cast<double>(yy), static_cast<double>(mm), end ? last : std::min(std::max(d, 1), last), &out))
    return Value::Err(xlErrNum);
  return Value::Num(out);
}

}  // namespace

bool DateTimeFromText(const std::string& text, double* serial) {
  Scanner s{win::UpperCaseName(text)};
  s.Blanks();
  int y = 0, m = 0, d = 0;
  double day = 0, fraction = 0;
  bool hasDate = ReadDate(s, &y, &m, &d);
  if (hasDate) {
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    if (!SerialOfDay(y, m, d, &day)) return false;
    s.Blanks();
  }
  bool hasTime = !s.AtEnd() && ReadTime(s, &fraction);
  s.Blanks();
  if (!s.AtEnd() || (!hasDate && !hasTime)) return false;
  *serial = day + fraction;
  return true;
}

bool SerialOf(const Value& v, double* serial, int* err) {
  if (v.kind == Value::Text) {
    if (NumberFromText(v.text, serial)) return true;
    *err = xlErrValue;
    return false;
  }
  return ToNumber(v, serial, err);
}

void AddDateFunctions(Functions& table) {
  table.insert({
      {"DATE", {true, [](Evaluator&, const Node&, const Values& vs) { return DateOf(vs); }}},
      {"TIME", {true, [](Evaluator&, const Node&, const Values& vs) { return TimeOf(vs); }}},
      {"YEAR", {true, FieldOf<Field::Year>}},
      {"MONTH", {true, FieldOf<Field::Month>}},
      {"DAY", {true, FieldOf<Field::Day>}},
      {"HOUR", {true, FieldOf<Field::Hour>}},
      {"MINUTE", {true, FieldOf<Field::Minute>}},
      {"SECOND", {true, FieldOf<Field::Second>}},
      {"TODAY", {true, [](Evaluator&, const Node&, const Values& vs) {
         return vs.empty() ? Value::Day(vb::Date()) : Value::Err(xlErrValue);
       }}},
      {"NOW", {true, [](Evaluator&, const Node&, const Values& vs) {
         return vs.empty() ? Value::Day(vb::Now()) : Value::Err(xlErrValue);
       }}},
      {"WEEKDAY", {true, [](Evaluator&, const Node&, const Values& vs) { return Weekday(vs); }}},
      {"DATEVALUE", {true, [](Evaluator&, const Node&, const Values& vs) { return FromText(vs, true); }}},
      {"TIMEVALUE", {true, [](Evaluator&, const Node&, const Values& vs) { return FromText(vs, false); }}},
      {"DAYS360", {true, [](Evaluator&, const Node&, const Values& vs) { return Days360(vs); }}},
      {"EDATE", {true, [](Evaluator&, const Node&, const Values& vs) { return MonthsOn(vs, false); }}},
      {"EOMONTH", {true, [](Evaluator&, const Node&, const Values& vs) { return MonthsOn(vs, true); }}},
  });
}

}  // namespace office::excel::eval
