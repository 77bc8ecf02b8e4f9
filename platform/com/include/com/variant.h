// VB's Variant: Empty, Null, Missing, Boolean, Byte, Integer, Long, Single, Double, Currency, Date,
// String (any bytes, NUL included), Object (Nothing included), Error and arrays, with VB's
// conversion rules (overflow raises 6, type mismatch 13, invalid use of Null 94).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace com {

class Dispatch;
class Object;
class SafeArray;
class Variant;

enum VarType : std::uint16_t {
  vbEmpty = 0,
  vbNull = 1,
  vbInteger = 2,
  vbLong = 3,
  vbSingle = 4,
  vbDouble = 5,
  vbCurrency = 6,
  vbDate = 7,
  vbString = 8,
  vbObject = 9,
  vbError = 10,
  vbBoolean = 11,
  vbVariant = 12,
  vbByte = 17,
  vbArray = 8192,
};

// VB's True and False as Integer values.
constexpr std::int16_t VB_TRUE = -1;
constexpr std::int16_t VB_FALSE = 0;

// SCODE of an omitted optional argument (DISP_E_PARAMNOTFOUND).
constexpr std::int32_t DISP_E_PARAMNOTFOUND = static_cast<std::int32_t>(0x80020004u);

// Currency: a 64-bit integer of ten-thousandths.
struct Currency {
  std::int64_t scaled = 0;
  static Currency FromDouble(double value);  // rounds half to even; overflow raises 6
  double ToDouble() const { return static_cast<double>(scaled) / 10000.0; }
  bool operator==(const Currency&) const = default;
};

// Date: an OLE date (days since 1899-12-30, the fraction is the time of day).
struct Date {
  double serial = 0;
  static Date FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  // Splits into parts (rounded to the second). False for a value outside 100..9999.
  bool ToParts(int* year, int* month, int* day, int* hour, int* minute, int* second) const;
  bool operator==(const Date&) const = default;
};

// A reference-counted Automation object reference; empty is Nothing.
class Object {
 public:
  Object() = default;
  Object(std::shared_ptr<Dispatch> dispatch) : p_(std::move(dispatch)) {}  // NOLINT: implicit by design
  bool IsNothing() const { return !p_; }
  explicit operator bool() const { return static_cast<bool>(p_); }
  Dispatch* get() const { return p_.get(); }
  Dispatch* operator->() const { return p_.get(); }
  const std::shared_ptr<Dispatch>& ptr() const { return p_; }
  void Reset() { p_.reset(); }
  // VB's Is: the same object (proxies of one remote object are one object per process).
  bool Is(const Object& other) const { return p_ == other.p_; }

  // Late-bound calls; defined in com/dispatch.h.
  template <typename... A>
  Variant Call(std::string_view member, A&&... args) const;
  template <typename... A>
  Variant Get(std::string_view member, A&&... args) const;
  template <typename V, typename... A>
  void Let(std::string_view member, V&& value, A&&... indexArgs) const;
  template <typename... A>
  void Set(std::string_view member, const Object& value, A&&... indexArgs) const;

 private:
  std::shared_ptr<Dispatch> p_;
};

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(bool v) : type_(vbBoolean), i_(v ? -1 : 0) {}
  Variant(std::uint8_t v) : type_(vbByte), i_(v) {}
  Variant(std::int16_t v) : type_(vbInteger), i_(v) {}
  Variant(int v) : type_(vbLong), i_(v) {}
  Variant(long v);       // Long when it fits, else Double
  Variant(long long v);  // Long when it fits, else Double
  Variant(unsigned v);   // Long when it fits, else Double
  Variant(float v) : type_(vbSingle), d_(v) {}
  Variant(double v) : type_(vbDouble), d_(v) {}
  Variant(Currency v) : type_(vbCurrency), i_(v.scaled) {}
  Variant(Date v) : type_(vbDate), d_(v.serial) {}
  Variant(const char* v) : type_(vbString), s_(v ? v : "") {}
  Variant(std::string v) : type_(vbString), s_(std::move(v)) {}
  Variant(std::string_view v) : type_(vbString), s_(v) {}
  Variant(Object v) : type_(vbObject), o_(std::move(v)) {}
  Variant(std::shared_ptr<Dispatch> v) : type_(vbObject), o_(std::move(v)) {}
  Variant(SafeArray v);
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept = default;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept = default;
  ~Variant() = default;

  static Variant Null();
  static Variant Missing();  // an omitted optional argument (Error DISP_E_PARAMNOTFOUND)
  static Variant Error(std::int32_t scode);
  static Variant Nothing() { return Variant(Object()); }
  static Variant Long(std::int32_t v) { return Variant(static_cast<int>(v)); }
  static Variant Integer(std::int16_t v) { return Variant(v); }
  // A one-dimensional Variant array (VB's Array()).
  static Variant Array(std::vector<Variant> items, std::int32_t lowerBound = 0);

  // VarType: the element type or'd with vbArray for arrays.
  std::uint16_t Type() const;
  bool IsEmpty() const { return type_ == vbEmpty; }
  bool IsNull() const { return type_ == vbNull; }
  bool IsMissing() const { return type_ == vbError && i_ == DISP_E_PARAMNOTFOUND; }
  bool IsObject() const { return type_ == vbObject; }
  bool IsNothing() const { return type_ == vbObject && o_.IsNothing(); }
  bool IsArray() const { return type_ == vbArray; }
  bool IsString() const { return type_ == vbString; }
  bool IsError() const { return type_ == vbError; }
  // VB's IsNumeric.
  bool IsNumeric() const;
  // VB's TypeName ("Empty", "Null", "Integer", "String", "Nothing", the class name of an object,
  // "Variant()" for arrays, ...).
  std::string TypeName() const;

  // VB's conversion functions CBool, CByte, CInt, CLng, CSng, CDbl, CCur, CDate, CStr. An object
  // converts through its default member. Raise vb::Error 6, 13 or 94.
  bool ToBool() const;
  std::uint8_t ToByte() const;
  std::int16_t ToInteger() const;
  std::int32_t ToLong() const;
  float ToSingle() const;
  double ToDouble() const;
  Currency ToCurrency() const;
  Date ToDate() const;
  std::string ToString() const;
  // The object held; Nothing for Nothing; raises 424 (Object required) for anything else.
  Object ToObject() const;
  std::int32_t ErrorCode() const { return static_cast<std::int32_t>(i_); }

  // The array held (raises 13 when not an array).
  const SafeArray& ArrayRef() const;
  SafeArray& ArrayRef();
  // Raw access for platform code (no conversion).
  const std::string& StringRef() const { return s_; }
  const Object& ObjectRef() const { return o_; }
  std::int64_t RawInt() const { return i_; }
  double RawDouble() const { return d_; }

  // Identity of representation (type and value; objects by identity), for tests and tables.
  bool operator==(const Variant& other) const;

 private:
  VarType type_ = vbEmpty;
  std::int64_t i_ = 0;
  double d_ = 0;
  std::string s_;
  Object o_;
  std::shared_ptr<SafeArray> a_;
};

// A VB array: element type (vbVariant for Variant arrays), bounds per dimension, elements with the
// first index running fastest (as SAFEARRAY keeps them).
class SafeArray {
 public:
  struct Bound {
    std::int32_t lower = 0;
    std::uint32_t count = 0;
    bool operator==(const Bound&) const = default;
  };
  SafeArray() = default;
  // Elements of the type's default value; bounds of more elements than memory can index raise 7.
  SafeArray(VarType elementType, std::vector<Bound> bounds);
  // With the given elements, as many as the bounds hold (5 otherwise).
  SafeArray(VarType elementType, std::vector<Bound> bounds, std::vector<Variant> elements);
  // The number of elements of bounds (none without dimensions); false when it overflows.
  static bool ElementCount(const std::vector<Bound>& bounds, std::size_t* count);

  VarType elementType() const { return elementType_; }
  const std::vector<Bound>& bounds() const { return bounds_; }
  int Dims() const { return static_cast<int>(bounds_.size()); }
  // LBound and UBound of dimension 1..Dims (raise 9 out of range).
  std::int32_t LBound(int dim = 1) const;
  std::int32_t UBound(int dim = 1) const;
  // Element by indexes (one per dimension; raises 9 when out of range).
  Variant& At(const std::vector<std::int32_t>& index);
  const Variant& At(const std::vector<std::int32_t>& index) const;
  std::vector<Variant>& data() { return data_; }
  const std::vector<Variant>& data() const { return data_; }
  bool operator==(const SafeArray&) const = default;

 private:
  VarType elementType_ = vbVariant;
  std::vector<Bound> bounds_;
  std::vector<Variant> data_;
  std::size_t offset(const std::vector<std::int32_t>& index) const;
};

// VB's number-to-text of CStr and the parse of numeric text (IsNumeric, CDbl of a String).
std::string FormatNumber(double value);
bool ParseNumber(std::string_view text, double* value);

}  // namespace com
