#include "dtpicker_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "com/variant.h"
#include "vb/datetime.h"

namespace ui::dtp {

namespace {

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : days[m - 1];
}

struct Parts {
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
};
Parts PartsOf(double v) {
  Parts p;
  com::Date{v}.ToParts(&p.y, &p.mo, &p.d, &p.h, &p.mi, &p.s);
  return p;
}
double SerialOf(Parts p) {
  p.d = std::min(p.d, DaysIn(p.y, p.mo));
  return com::Date::FromParts(p.y, p.mo, p.d, p.h, p.mi, p.s).serial;
}

std::string Number(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

int Wrap(int v, int lo, int hi) { return v < lo ? hi : v > hi ? lo : v; }

// The values a field's digits may give, lowest and highest.
void Bounds(Field f, int* lo, int* hi) {
  switch (f) {
    case Field::Day: *lo = 1, *hi = 31; break;
    case Field::Month: *lo = 1, *hi = 12; break;
    case Field::Hour12: *lo = 1, *hi = 12; break;
    case Field::Hour24: *lo = 0, *hi = 23; break;
    default: *lo = 0, *hi = 59;
  }
}

Field FieldOf(char letter, int width) {
  switch (letter) {
    case 'd': return width >= 3 ? Field::Weekday : Field::Day;
    case 'M': return Field::Month;
    case 'y': return Field::Year;
    case 'h': return Field::Hour12;
    case 'H': return Field::Hour24;
    case 'm': return Field::Minute;
    case 's': return Field::Second;
    case 't': return Field::AmPm;
    default: return Field::Literal;
  }
}

std::string Show(const Token& t, const Parts& p, double serial) {
  switch (t.field) {
    case Field::Day: return Number(p.d, t.width >= 2 ? 2 : 1);
    case Field::Weekday: {
      std::string name = kWeekdays[vb::Weekday(serial) - 1];
      return t.width == 3 ? name.substr(0, 3) : name;
    }
    case Field::Month:
      if (t.width >= 3) return t.width == 3 ? std::string(kMonths[p.mo - 1]).substr(0, 3) : kMonths[p.mo - 1];
      return Number(p.mo, t.width);
    case Field::Year:
      if (t.width == 1) return Number(p.y % 10, 1);
      if (t.width == 2) return Number(p.y % 100, 2);
      return Number(p.y, 4);
    case Field::Hour12: return Number(p.h % 12 == 0 ? 12 : p.h % 12, t.width >= 2 ? 2 : 1);
    case Field::Hour24: return Number(p.h, t.width >= 2 ? 2 : 1);
    case Field::Minute: return Number(p.mi, t.width >= 2 ? 2 : 1);
    case Field::Second: return Number(p.s, t.width >= 2 ? 2 : 1);
    case Field::AmPm: return std::string(p.h < 12 ? "AM" : "PM").substr(0, t.width >= 2 ? 2 : 1);
    case Field::Literal: break;
  }
  return t.text;
}

}  // namespace

std::vector<Token> ParseFormat(const std::string& format) {
  std::vector<Token> out;
  auto literal = [&](const std::string& s) {
    if (s.empty()) return;
    if (out.empty() || out.back().field != Field::Literal) out.push_back({Field::Literal, 0, {}});
    out.back().text += s;
  };
  for (std::size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c == '\'') {
      std::size_t end = format.find('\'', i + 1);
      if (end == std::string::npos) end = format.size();
      literal(end == i + 1 ? std::string("'") : format.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    std::size_t j = i;
    while (j < format.size() && format[j] == c) ++j;
    const int width = static_cast<int>(std::min<std::size_t>(j - i, 4));
    const Field f = FieldOf(c, width);
    if (f == Field::Literal)
      literal(format.substr(i, j - i));
    else
      out.push_back({f, width, {}});
    i = j;
  }
  return out;
}

Editor::Editor(double value)
    : value_(value), min_(vb::DateSerial(1601, 1, 1)), max_(vb::DateSerial(9999, 12, 31)) {}

void Editor::SetFormat(const std::string& format) {
  tokens_ = ParseFormat(format);
  fields_.clear();
  for (std::size_t i = 0; i < tokens_.size(); ++i)
    if (tokens_[i].field != Field::Literal) fields_.push_back(static_cast<int>(i));
  selected_ = 0;
  typed_.clear();
  advanced_ = false;
}

void Editor::SetRange(double min, double max) {
  min_ = min;
  max_ = max;
  Set(value_);
}

void Editor::SetValue(double value) {
  if (value == value_) return;
  value_ = value;
  typed_.clear();
  advanced_ = false;
}

std::string Editor::Text(bool typing, std::vector<Shown>* fields) const {
  std::string out;
  const Parts p = PartsOf(value_);
  if (fields) fields->clear();
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    const Token& t = tokens_[i];
    const bool selected = !fields_.empty() && fields_[selected_] == static_cast<int>(i);
    std::string s = typing && selected && !typed_.empty() && t.field == Field::Year ? typed_ : Show(t, p, value_);
    if (fields && t.field != Field::Literal)
      fields->push_back({static_cast<int>(out.size()), static_cast<int>(s.size())});
    out += s;
  }
  return out;
}

Field Editor::Selection() const { return fields_.empty() ? Field::Literal : tokens_[fields_[selected_]].field; }

bool Editor::Set(double value) {
  value = std::clamp(value, min_, max_);
  if (value == value_) return false;
  value_ = value;
  return true;
}

bool Editor::SetField(Field f, int v) {
  Parts p = PartsOf(value_);
  switch (f) {
    case Field::Day: p.d = std::min(v, DaysIn(p.y, p.mo)); break;
    case Field::Month: p.mo = v; break;
    case Field::Year: p.y = v; break;
    case Field::Hour12: p.h = v % 12 + (p.h >= 12 ? 12 : 0); break;
    case Field::Hour24: p.h = v; break;
    case Field::Minute: p.mi = v; break;
    case Field::Second: p.s = v; break;
    default: return false;
  }
  return Set(SerialOf(p));
}

bool Editor::TakeYear() {
  const int digits = static_cast<int>(typed_.size());
  int y = std::stoi(typed_);
  typed_.clear();
  if (digits <= 2) y += y < 30 ? 2000 : 1900;
  if (y < PartsOf(min_).y || y > PartsOf(max_).y) return false;  // refused
  return SetField(Field::Year, y);
}

void Editor::Advance() {
  if (selected_ + 1 < Fields()) {
    ++selected_;
    advanced_ = true;
  }
}

bool Editor::Finish() {
  if (typed_.empty()) return false;
  if (Selection() == Field::Year) return TakeYear();
  typed_.clear();  // a first digit shows already
  return false;
}

bool Editor::Select(int field) {
  advanced_ = false;
  if (field < 0 || field >= Fields() || field == selected_) return false;
  const bool changed = Finish();
  selected_ = field;
  return changed;
}

bool Editor::Digit(int digit) {
  advanced_ = false;
  const Field f = Selection();
  if (f == Field::Literal || f == Field::Weekday || f == Field::AmPm) return false;
  if (f == Field::Year) {
    typed_ += static_cast<char>('0' + digit);
    if (static_cast<int>(typed_.size()) < (tokens_[fields_[selected_]].width >= 3 ? 4 : 2)) return false;
    const bool changed = TakeYear();
    Advance();
    return changed;
  }
  int lo, hi;
  Bounds(f, &lo, &hi);
  if (typed_.empty()) {
    if (digit * 10 > hi) {  // no two-digit value starts so: the field is complete
      if (digit < lo) return false;
      const bool changed = SetField(f, digit);
      Advance();
      return changed;
    }
    typed_ = std::string(1, static_cast<char>('0' + digit));
    return digit >= lo && SetField(f, digit);
  }
  const int v = (typed_[0] - '0') * 10 + digit;
  typed_.clear();
  if (v < lo || v > hi) return false;  // refused: the field keeps what it shows
  const bool changed = SetField(f, v);
  Advance();
  return changed;
}

bool Editor::Separator(char c) {
  bool separator = false;
  for (const Token& t : tokens_)
    if (t.field == Field::Literal && t.text.find(c) != std::string::npos) separator = true;
  if (!separator) return false;
  if (advanced_) {  // the move this separator asks for is made
    advanced_ = false;
    return false;
  }
  const bool changed = Finish();
  Advance();
  return changed;
}

bool Editor::Next() {
  const bool changed = Finish();
  advanced_ = false;
  if (Fields() > 0) selected_ = (selected_ + 1) % Fields();
  return changed;
}

bool Editor::Previous() {
  const bool changed = Finish();
  advanced_ = false;
  if (Fields() > 0) selected_ = (selected_ + Fields() - 1) % Fields();
  return changed;
}

bool Editor::Step(int delta) {
  bool changed = Finish();
  advanced_ = false;
  Parts p = PartsOf(value_);
  switch (Selection()) {
    case Field::Day: return SetField(Field::Day, Wrap(p.d + delta, 1, DaysIn(p.y, p.mo))) || changed;
    case Field::Weekday: return Set(value_ + delta) || changed;
    case Field::Month: return SetField(Field::Month, Wrap(p.mo + delta, 1, 12)) || changed;
    case Field::Year:
      if (p.y + delta < PartsOf(min_).y || p.y + delta > PartsOf(max_).y) return changed;
      return SetField(Field::Year, p.y + delta) || changed;
    case Field::Hour12:
    case Field::Hour24: return SetField(Field::Hour24, Wrap(p.h + delta, 0, 23)) || changed;
    case Field::Minute: return SetField(Field::Minute, Wrap(p.mi + delta, 0, 59)) || changed;
    case Field::Second: return SetField(Field::Second, Wrap(p.s + delta, 0, 59)) || changed;
    case Field::AmPm: return SetField(Field::Hour24, (p.h + 12) % 24) || changed;
    case Field::Literal: break;
  }
  return changed;
}

bool Editor::Home() {
  bool changed = Finish();
  advanced_ = false;
  Parts p = PartsOf(value_);
  switch (Selection()) {
    case Field::Day: return SetField(Field::Day, 1) || changed;
    case Field::Month: return SetField(Field::Month, 1) || changed;
    case Field::Year: return SetField(Field::Year, PartsOf(min_).y) || changed;
    case Field::Hour12: return SetField(Field::Hour12, 1) || changed;
    case Field::Hour24: return SetField(Field::Hour24, 0) || changed;
    case Field::Minute: return SetField(Field::Minute, 0) || changed;
    case Field::Second: return SetField(Field::Second, 0) || changed;
    case Field::AmPm: return SetField(Field::Hour24, p.h % 12) || changed;
    default: return changed;
  }
}

bool Editor::End() {
  bool changed = Finish();
  advanced_ = false;
  Parts p = PartsOf(value_);
  switch (Selection()) {
    case Field::Day: return SetField(Field::Day, DaysIn(p.y, p.mo)) || changed;
    case Field::Month: return SetField(Field::Month, 12) || changed;
    case Field::Year: return SetField(Field::Year, PartsOf(max_).y) || changed;
    case Field::Hour12: return SetField(Field::Hour12, 12) || changed;
    case Field::Hour24: return SetField(Field::Hour24, 23) || changed;
    case Field::Minute: return SetField(Field::Minute, 59) || changed;
    case Field::Second: return SetField(Field::Second, 59) || changed;
    case Field::AmPm: return SetField(Field::Hour24, p.h % 12 + 12) || changed;
    default: return changed;
  }
}

bool Editor::Letter(char c) {
  advanced_ = false;
  if (Selection() != Field::AmPm) return false;
  const Parts p = PartsOf(value_);
  if (c == 'a' || c == 'A') return SetField(Field::Hour24, p.h % 12);
  if (c == 'p' || c == 'P') return SetField(Field::Hour24, p.h % 12 + 12);
  return false;
}

}  // namespace ui::dtp
