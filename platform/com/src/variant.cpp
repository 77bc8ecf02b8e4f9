#include "com/variant.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "com/dispatch.h"
#include "vb/convert.h"
#include "win/ascii_case.h"
#include "win/civil_date.h"

namespace com {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void Overflow() { RaiseError(err::Overflow); }
[[noreturn]] void Mismatch() { RaiseError(err::TypeMismatch); }
[[noreturn]] void NullUse() { RaiseError(err::InvalidUseOfNull); }

constexpr std::int64_t kEpoch = win::DaysFromCivil(1899, 12, 30);
constexpr double kMinDate = -657434.0;   // 100-01-01
constexpr double kMaxDate = 2958465.99999;  // 9999-12-31 23:59:59

int MonthFromName(std::string_view w) {
  static const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                "jul", "aug", "sep", "oct", "nov", "dec"};
  std::string l = win::ToAsciiLower(w);
  if (l.size() < 3) return 0;
  for (int i = 0; i < 12; ++i)
    if (l.compare(0, 3, names[i]) == 0) return i + 1;
  return 0;
}

// Dates in the forms VB accepts most often: m/d/yyyy, yyyy-mm-dd, d mmm yyyy, mmm d, yyyy, each with
// an optional time h:mm[:ss] [AM|PM]; a time alone.
bool ParseDate(std::string_view text, double* serial) {
  std::string_view t = Trim(text);
  if (t.empty()) return false;
  // split off the time part
  std::vector<std::string> tokens;
  std::string cur;
  for (char c : t) {
    if (c == ' ' || c == ',') {
      if (!cur.empty()) tokens.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) tokens.push_back(cur);
  int hour = -1, minute = 0, second = 0;
  std::vector<std::string> dateTokens;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& tok = tokens[i];
    std::string l = win::ToAsciiLower(tok);
    if (l == "am" || l == "pm") {
      if (hour < 0 || hour > 12) return false;
      if (l == "pm" && hour < 12) hour += 12;
      if (l == "am" && hour == 12) hour = 0;
      continue;
    }
    if (tok.find(':') != std::string::npos) {
      int h = 0, m = 0, s = 0;
      char ampm[3] = {0};
      int n = std::sscanf(tok.c_str(), "%d:%d:%d%2s", &h, &m, &s, ampm);
      if (n < 2) return false;
      if (n == 2) {
        // "h:mmPM"
        char tail[3] = {0};
        std::sscanf(tok.c_str(), "%d:%d%2s", &h, &m, tail);
        std::memcpy(ampm, tail, 3);
      }
      std::string ap = win::ToAsciiLower(ampm);
      if (ap == "pm" && h < 12) h += 12;
      if (ap == "am" && h == 12) h = 0;
      if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
      hour = h, minute = m, second = s;
      continue;
    }
    dateTokens.push_back(tok);
  }
  int y = 1899, mo = 12, d = 30;
  if (!dateTokens.empty()) {
    std::vector<std::string> parts;
    if (dateTokens.size() == 1) {
      std::string s = dateTokens[0];
      std::string p;
      for (char c : s) {
        if (c == '/' || c == '-' || c == '.') parts.push_back(p), p.clear();
        else p += c;
      }
      parts.push_back(p);
    } else {
      parts = dateTokens;
    }
    if (parts.size() != 3) return false;
    auto num = [](const std::string& s, int* v) {
      if (s.empty() || s.size() > 4) return false;
      for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      *v = std::atoi(s.c_str());
      return true;
    };
    int a = 0, b = 0, c = 0;
    int ma = MonthFromName(parts[0]), mb = MonthFromName(parts[1]);
    if (ma && num(parts[1], &b) && num(parts[2], &c)) {
      mo = ma, d = b, y = c;
    } else if (mb && num(parts[0], &a) && num(parts[2], &c)) {
      d = a, mo = mb, y = c;
    } else if (num(parts[0], &a) && num(parts[1], &b) && num(parts[2], &c)) {
      if (parts[0].size() == 4) y = a, mo = b, d = c;
      else mo = a, d = b, y = c;
      if (parts[2].size() <= 2 && parts[0].size() != 4) y = y < 30 ? 2000 + y : 1900 + y;
    } else {
      return false;
    }
    if (mo < 1 || mo > 12 || d < 1 || y < 100 || y > 9999) return false;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int maxd = mdays[mo - 1] + ((mo == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) ? 1 : 0);
    if (d > maxd) return false;
  } else if (hour < 0) {
    return false;
  }
  if (hour < 0) hour = 0;
  *serial = Date::FromParts(y, mo, d, hour, minute, second).serial;
  return true;
}

std::string TwoDigits(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string FormatDate(double serial) {
  Date dt{serial};
  int y, mo, d, h, mi, s;
  if (!dt.ToParts(&y, &mo, &d, &h, &mi, &s)) return FormatNumber(serial);
  double datePart = std::trunc(serial);
  bool hasTime = std::fabs(serial - datePart) > 1e-9 && (h || mi || s);
  std::string out;
  if (datePart != 0 || !hasTime) out = std::to_string(mo) + "/" + std::to_string(d) + "/" + std::to_string(y);
  if (hasTime) {
    if (!out.empty()) out += ' ';
    int h12 = h % 12 == 0 ? 12 : h % 12;
    out += std::to_string(h12) + ":" + TwoDigits(mi) + ":" + TwoDigits(s) + (h < 12 ? " AM" : " PM");
  }
  return out;
}

std::string FormatCurrency(std::int64_t scaled) {
  bool neg = scaled < 0;
  std::uint64_t v = neg ? static_cast<std::uint64_t>(-(scaled + 1)) + 1 : static_cast<std::uint64_t>(scaled);
  std::string s = std::to_string(v / 10000);
  unsigned frac = static_cast<unsigned>(v % 10000);
  if (frac) {
    char b[8];
    std::snprintf(b, sizeof b, "%04u", frac);
    std::string f = b;
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return neg ? "-" + s : s;
}

Variant DefaultValue(const Object& o) {
  if (o.IsNothing()) RaiseError(err::ObjectNotSet);
  Variant v = InvokeId(o, DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {});
  if (v.IsObject()) Mismatch();
  return v;
}

}  // namespace

// Currency and Date ---------------------------------------------------------------------------
Currency Currency::FromDouble(double value) {
  double s = vb::RoundHalfEven(value * 10000.0);
  if (!(s >= -9.2233720368547758e18 && s < 9.2233720368547758e18)) Overflow();
  return Currency{static_cast<std::int64_t>(s)};
}

Date Date::FromParts(int year, int month, int day, int hour, int minute, int second) {
  double days =
      static_cast<double>(win::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
  double t = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  return Date{days >= 0 ? days + t : days - t};
}

bool Date::ToParts(int* year, int* month, int* day, int* hour, int* minute, int* second) const {
  if (!(serial >= kMinDate - 1 && serial <= kMaxDate + 1)) return false;
  double datePart = std::trunc(serial);
  double frac = std::fabs(serial - datePart);
  std::int64_t secs = std::llround(frac * 86400.0);
  std::int64_t days = static_cast<std::int64_t>(datePart);
  if (secs >= 86400) {
    secs -= 86400;
    days += serial >= 0 ? 1 : -1;
  }
  const win::CivilDate date = win::CivilFromDays(days + kEpoch);
  *year = static_cast<int>(date.year);
  *month = static_cast<int>(date.month);
  *day = static_cast<int>(date.day);
  *hour = static_cast<int>(secs / 3600);
  *minute = static_cast<int>(secs / 60 % 60);
  *second = static_cast<int>(secs % 60);
  return *year >= 100 && *year <= 9999;
}

// Numbers as text ------------------------------------------------------------------------------
std::string FormatNumber(double value) { return vb::CStr(value); }

bool ParseNumber(std::string_view text, double* value) { return vb::ParseNumber(text, value) == 0; }

// Variant ------------------------------------------------------------------------------------
Variant::Variant(long v) : Variant(static_cast<long long>(v)) {}
Variant::Variant(long long v) {
  if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
    type_ = vbLong;
    i_ = v;
  } else {
    type_ = vbDouble;
    d_ = static_cast<double>(v);
  }
}
Variant::Variant(unsigned v) : Variant(static_cast<long long>(v)) {}
Variant::Variant(SafeArray v) : type_(vbArray), a_(std::make_shared<SafeArray>(std::move(v))) {}

Variant::Variant(const Variant& o) : type_(o.type_), i_(o.i_), d_(o.d_), s_(o.s_), o_(o.o_) {
  if (o.a_) a_ = std::make_shared<SafeArray>(*o.a_);
}
Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    Variant copy(o);
    *this = std::move(copy);
  }
  return *this;
}

Variant Variant::Null() {
  Variant v;
  v.type_ = vbNull;
  return v;
}
Variant Variant::Missing() { return Error(DISP_E_PARAMNOTFOUND); }
Variant Variant::Error(std::int32_t scode) {
  Variant v;
  v.type_ = vbError;
  v.i_ = scode;
  return v;
}
Variant Variant::Array(std::vector<Variant> items, std::int32_t lowerBound) {
  SafeArray a(vbVariant, {{lowerBound, static_cast<std::uint32_t>(items.size())}});
  a.data() = std::move(items);
  return Variant(std::move(a));
}

std::uint16_t Variant::Type() const {
  if (type_ == vbArray) return static_cast<std::uint16_t>(vbArray | (a_ ? a_->elementType() : vbVariant));
  return type_;
}

bool Variant::IsNumeric() const {
  switch (type_) {
    case vbEmpty: case vbBoolean: case vbByte: case vbInteger: case vbLong: case vbSingle:
    case vbDouble: case vbCurrency:
      return true;
    case vbString: {
      double d;
      return ParseNumber(s_, &d);
    }
    default:
      return false;
  }
}

std::string Variant::TypeName() const {
  switch (type_) {
    case vbEmpty: return "Empty";
    case vbNull: return "Null";
    case vbInteger: return "Integer";
    case vbLong: return "Long";
    case vbSingle: return "Single";
    case vbDouble: return "Double";
    case vbCurrency: return "Currency";
    case vbDate: return "Date";
    case vbString: return "String";
    case vbObject: return o_.IsNothing() ? "Nothing" : o_->TypeName();
    case vbError: return "Error";
    case vbBoolean: return "Boolean";
    case vbByte: return "Byte";
    case vbArray: {
      Variant e;
      switch (a_ ? a_->elementType() : vbVariant) {
        case vbVariant: return "Variant()";
        case vbObject: return "Object()";
        default: {
          Variant tmp;
          tmp.type_ = a_->elementType();
          return tmp.TypeName() + "()";
        }
      }
    }
    default: return "Unknown";
  }
}

double Variant::ToDouble() const {
  switch (type_) {
    case vbEmpty: return 0;
    case vbNull: NullUse();
    case vbBoolean: case vbByte: case vbInteger: case vbLong: return static_cast<double>(i_);
    case vbSingle: case vbDouble: case vbDate: return d_;
    case vbCurrency: return static_cast<double>(i_) / 10000.0;
    case vbString: {
      double d = 0;
      if (int err = vb::ParseNumber(s_, &d)) RaiseError(err);
      return d;
    }
    case vbObject: return DefaultValue(o_).ToDouble();
    default: Mismatch();
  }
}

std::int32_t Variant::ToLong() const {
  if (type_ == vbLong || type_ == vbInteger || type_ == vbByte || type_ == vbBoolean)
    return static_cast<std::int32_t>(i_);
  if (type_ == vbCurrency) return vb::CLng(static_cast<double>(i_) / 10000.0);
  return vb::CLng(ToDouble());
}

std::int16_t Variant::ToInteger() const {
  if (type_ == vbLong || type_ == vbInteger || type_ == vbByte || type_ == vbBoolean)
    return vb::CInt(static_cast<double>(i_));
  return vb::CInt(ToDouble());
}

std::uint8_t Variant::ToByte() const { return vb::CByte(ToDouble()); }

float Variant::ToSingle() const { return vb::CSng(ToDouble()); }

Currency Variant::ToCurrency() const {
  if (type_ == vbCurrency) return Currency{i_};
  if (type_ == vbLong || type_ == vbInteger || type_ == vbByte || type_ == vbBoolean) return Currency{i_ * 10000};
  return Currency::FromDouble(ToDouble());
}

bool Variant::ToBool() const {
  switch (type_) {
    case vbEmpty: return false;
    case vbNull: NullUse();
    case vbString: {
      std::string l = win::ToAsciiLower(Trim(s_));
      if (l == "true" || l == "#true#") return true;
      if (l == "false" || l == "#false#") return false;
      return vb::CBool(s_);
    }
    case vbObject: return DefaultValue(o_).ToBool();
    case vbError: case vbArray: Mismatch();
    default: return ToDouble() != 0;
  }
}

Date Variant::ToDate() const {
  switch (type_) {
    case vbDate: return Date{d_};
    case vbNull: NullUse();
    case vbString: {
      double serial;
      if (ParseDate(s_, &serial)) return Date{serial};
      double d;
      if (ParseNumber(s_, &d) && d >= kMinDate && d <= kMaxDate) return Date{d};
      Mismatch();
    }
    case vbObject: return DefaultValue(o_).ToDate();
    case vbError: case vbArray: Mismatch();
    default: {
      double d = ToDouble();
      if (!(d >= kMinDate && d <= kMaxDate)) Overflow();
      return Date{d};
    }
  }
}

std::string Variant::ToString() const {
  switch (type_) {
    case vbEmpty: return {};
    case vbNull: NullUse();
    case vbBoolean: return i_ ? "True" : "False";
    case vbByte: case vbInteger: case vbLong: return std::to_string(i_);
    case vbSingle: return vb::CStr(static_cast<float>(d_));
    case vbDouble: return vb::CStr(d_);
    case vbCurrency: return FormatCurrency(i_);
    case vbDate: return FormatDate(d_);
    case vbString: return s_;
    case vbError: return "Error " + std::to_string(i_ < 0 ? (i_ & 0xFFFF) : i_);
    case vbObject: return DefaultValue(o_).ToString();
    default: Mismatch();
  }
}

Object Variant::ToObject() const {
  if (type_ == vbObject) return o_;
  RaiseError(err::ObjectRequired);
}

const SafeArray& Variant::ArrayRef() const {
  if (type_ != vbArray || !a_) Mismatch();
  return *a_;
}
SafeArray& Variant::ArrayRef() {
  if (type_ != vbArray || !a_) Mismatch();
  return *a_;
}

bool Variant::operator==(const Variant& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case vbEmpty: case vbNull: return true;
    case vbSingle: case vbDouble: case vbDate: return d_ == o.d_ || (std::isnan(d_) && std::isnan(o.d_));
    case vbString: return s_ == o.s_;
    case vbObject: return o_.Is(o.o_);
    case vbArray: return (a_ && o.a_) ? *a_ == *o.a_ : a_ == o.a_;
    default: return i_ == o.i_;
  }
}

// SafeArray ----------------------------------------------------------------------------------
bool SafeArray::ElementCount(const std::vector<Bound>& bounds, std::size_t* count) {
  std::size_t n = bounds.empty() ? 0 : 1;
  for (const Bound& b : bounds)
    if (__builtin_mul_overflow(n, static_cast<std::size_t>(b.count), &n)) return false;
  *count = n;
  return true;
}

SafeArray::SafeArray(VarType elementType, std::vector<Bound> bounds, std::vector<Variant> elements)
    : elementType_(elementType), bounds_(std::move(bounds)), data_(std::move(elements)) {
  std::size_t n = 0;
  if (!ElementCount(bounds_, &n) || n != data_.size()) RaiseError(err::InvalidProcedureCall);
}

SafeArray::SafeArray(VarType elementType, std::vector<Bound> bounds)
    : elementType_(elementType), bounds_(std::move(bounds)) {
  std::size_t n = 0;
  if (!ElementCount(bounds_, &n)) RaiseError(err::OutOfMemory);
  Variant init;
  switch (elementType_) {
    case vbString: init = Variant(std::string()); break;
    case vbInteger: init = Variant(std::int16_t{0}); break;
    case vbLong: init = Variant(0); break;
    case vbDouble: init = Variant(0.0); break;
    case vbBoolean: init = Variant(false); break;
    case vbByte: init = Variant(std::uint8_t{0}); break;
    case vbObject: init = Variant::Nothing(); break;
    default: break;
  }
  data_.assign(n, init);
}

std::int32_t SafeArray::LBound(int dim) const {
  if (dim < 1 || dim > Dims()) RaiseError(err::SubscriptOutOfRange);
  return bounds_[static_cast<std::size_t>(dim - 1)].lower;
}
std::int32_t SafeArray::UBound(int dim) const {
  if (dim < 1 || dim > Dims()) RaiseError(err::SubscriptOutOfRange);
  const Bound& b = bounds_[static_cast<std::size_t>(dim - 1)];
  return b.lower + static_cast<std::int32_t>(b.count) - 1;
}
std::size_t SafeArray::offset(const std::vector<std::int32_t>& index) const {
  if (index.size() != bounds_.size()) RaiseError(err::SubscriptOutOfRange);
  std::size_t off = 0, mul = 1;
  for (std::size_t d = 0; d < bounds_.size(); ++d) {
    std::int64_t k = static_cast<std::int64_t>(index[d]) - bounds_[d].lower;
    if (k < 0 || k >= static_cast<std::int64_t>(bounds_[d].count)) RaiseError(err::SubscriptOutOfRange);
    off += static_cast<std::size_t>(k) * mul;
    mul *= bounds_[d].count;
  }
  return off;
}
Variant& SafeArray::At(const std::vector<std::int32_t>& index) { return data_[offset(index)]; }
const Variant& SafeArray::At(const std::vector<std::int32_t>& index) const { return data_[offset(index)]; }

}  // namespace com
