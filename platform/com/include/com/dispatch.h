// Late binding: Dispatch (IDispatch), arguments by value, by reference and by name, and DispatchBase,
// the base of classes that are called by member name.
//
//   com::Object broker = com::CreateObject("Kitra.ActXManager");
//   std::string caption = "KZM's Kitra";
//   com::Object tree = broker.Call("GetObject", com::ByRef(caption), "KZMKitra.KZMTreeSelector",
//                                  false, true).ToObject();
//   tree.Call("ShowTreeForCompany", "KZM");
//
// A failed call throws vb::Error with the number, source, description, help file and help context
// that the callee raised (also across processes).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "com/variant.h"
#include "vb/error.h"

namespace com {

using DispId = std::int32_t;
constexpr DispId DISPID_UNKNOWN = -1;
constexpr DispId DISPID_VALUE = 0;
constexpr DispId DISPID_NEWENUM = -4;
// Our own reserved members of every event source: Advise(sink) -> cookie and Unadvise(cookie)
// (IConnectionPoint through the one late-bound interface, so they also cross processes).
constexpr DispId DISPID_ADVISE = -0x10001;
constexpr DispId DISPID_UNADVISE = -0x10002;

// Invoke kinds (DISPATCH_* flags); a VB call of a member is Method | PropertyGet.
constexpr unsigned DISPATCH_METHOD = 1;
constexpr unsigned DISPATCH_PROPERTYGET = 2;
constexpr unsigned DISPATCH_PROPERTYPUT = 4;     // Let
constexpr unsigned DISPATCH_PROPERTYPUTREF = 8;  // Set

// Standard VB/COM error numbers the runtime raises.
namespace err {
constexpr long InvalidProcedureCall = 5;
constexpr long Overflow = 6;
constexpr long OutOfMemory = 7;
constexpr long SubscriptOutOfRange = 9;
constexpr long TypeMismatch = 13;
constexpr long OutOfStackSpace = 28;
constexpr long ObjectNotSet = 91;
constexpr long InvalidUseOfNull = 94;
constexpr long InvalidPropertyValue = 380;
constexpr long ObjectRequired = 424;
constexpr long CantCreateObject = 429;
constexpr long FileOrClassNotFound = 432;
constexpr long NotSupported = 438;  // Object doesn't support this property or method
constexpr long AutomationError = 440;
constexpr long WrongNumberOfArguments = 450;
constexpr long ArgumentNotOptional = 449;
constexpr long NoEvents = 459;  // Object or class does not support the set of events
constexpr long ServerUnavailable = 462;  // The remote server machine does not exist or is unavailable
constexpr long ApplicationDefined = 1004;
constexpr long E_FAIL = -2147467259;           // 0x80004005 Automation error, Unspecified error
constexpr long RPC_E_DISCONNECTED = -2147417848;  // 0x80010108 the object has disconnected
}  // namespace err

// Raises a vb::Error with the standard text of the runtime for its number.
[[noreturn]] void RaiseError(long number, std::string source = {}, std::string description = {});

class Args;
class EventSource;

// The late-bound interface. Names compare without regard to case.
class Dispatch : public std::enable_shared_from_this<Dispatch> {
 public:
  virtual ~Dispatch() = default;
  // DISPID of a member name, DISPID_UNKNOWN when the object has no such member.
  virtual DispId GetIDOfName(std::string_view name) = 0;
  // Calls a member. The arguments of a Let or Set end with the value. Throws vb::Error.
  virtual Variant Invoke(DispId id, unsigned kind, Args& args) = 0;
  // VB's TypeName of the object (its class name).
  virtual std::string TypeName() = 0;
  // By name: GetIDOfName then Invoke (438 when unknown). Proxies send the name in one trip.
  virtual Variant InvokeName(std::string_view name, unsigned kind, Args& args);
};

// One argument as the caller passes it: a value, a reference to the caller's variable, and
// optionally the parameter name (a named argument).
class Arg {
 public:
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Arg>>>
  Arg(T&& value) : value_(std::forward<T>(value)) {}  // NOLINT: implicit by design
  Arg(const Arg&) = default;
  Arg(Arg&&) = default;
  Arg& operator=(const Arg&) = default;
  Arg& operator=(Arg&&) = default;

  static Arg Ref(Variant& variable);
  Arg& Named(std::string name) {
    name_ = std::move(name);
    return *this;
  }

  const std::string& name() const { return name_; }
  bool byRef() const { return ref_ != nullptr; }
  // The slot the callee sees: the caller's variable for a by-reference argument.
  Variant* slot() { return ref_ ? ref_ : &value_; }
  // Typed references copy the callee's value back into the caller's variable after the call.
  void WriteBack() {
    if (writeBack_) writeBack_(*ref_);
  }

 private:
  Arg() = default;
  Variant value_;
  Variant* ref_ = nullptr;
  std::string name_;
  std::shared_ptr<Variant> holder_;
  std::function<void(const Variant&)> writeBack_;
  template <typename T>
  friend Arg ByRef(T& variable);
};

// A by-reference argument. Variant variables are passed as they are; typed variables (std::string,
// bool, std::int16_t, std::int32_t, double, Object) get the callee's value back with VB's conversion.
template <typename T>
Arg ByRef(T& variable) {
  if constexpr (std::is_same_v<T, Variant>) {
    return Arg::Ref(variable);
  } else {
    Arg a;
    a.holder_ = std::make_shared<Variant>(variable);
    a.ref_ = a.holder_.get();
    a.writeBack_ = [&variable](const Variant& v) {
      if constexpr (std::is_same_v<T, std::string>) variable = v.ToString();
      else if constexpr (std::is_same_v<T, bool>) variable = v.ToBool();
      else if constexpr (std::is_same_v<T, std::int16_t>) variable = v.ToInteger();
      else if constexpr (std::is_same_v<T, std::int32_t>) variable = v.ToLong();
      else if constexpr (std::is_same_v<T, double>) variable = v.ToDouble();
      else if constexpr (std::is_same_v<T, Object>) variable = v.ToObject();
      else static_assert(sizeof(T) == 0, "unsupported by-reference type");
    };
    return a;
  }
}

// A named argument: com::Named("Before", 3).
inline Arg Named(std::string name, Arg value) { return value.Named(std::move(name)); }

// The arguments as the callee sees them. operator[] beyond the end gives Missing.
class Args {
 public:
  Args() = default;
  explicit Args(std::vector<Arg>& args);
  // Callee-side construction from values (by-reference flags per value).
  Args(std::vector<Variant> values, std::vector<bool> byRef, std::vector<std::string> names = {});
  // The first count arguments of another call (the index arguments of a Let or Set), sharing them.
  Args(Args& other, std::size_t count);
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  std::size_t size() const { return slots_.size(); }
  Variant& operator[](std::size_t i);
  bool IsMissing(std::size_t i) const { return i >= slots_.size() || slots_[i]->IsMissing(); }
  bool IsByRef(std::size_t i) const { return i < byRef_.size() && byRef_[i]; }
  const std::string& NameOf(std::size_t i) const;
  bool HasNames() const;
  // Reorders named arguments to their positions by the parameter names (case-insensitive); gaps
  // become Missing. Raises 448 (Named argument not found) for an unknown name.
  void BindNames(const std::vector<std::string>& params);
  // The last argument (the value of a Let or Set) and the count without it.
  Variant& Value();
  std::size_t IndexCount() const { return slots_.empty() ? 0 : slots_.size() - 1; }
  // The i-th argument in the caller's order (before BindNames), for copying by-reference results back.
  Variant& Original(std::size_t i) { return *original_.at(i); }

  // Puts a value of the callee's own in place of argument i (a by-value copy or a filled-in default).
  void Replace(std::size_t i, Variant value);

  // Typed access with VB conversion; the default when the argument is missing.
  std::string String(std::size_t i, std::string_view def = {}) ;
  std::int32_t Long(std::size_t i, std::int32_t def = 0);
  bool Bool(std::size_t i, bool def = false);
  double Double(std::size_t i, double def = 0);
  Object Obj(std::size_t i);

 private:
  std::vector<Variant*> slots_;
  std::vector<Variant*> original_;
  std::vector<bool> byRef_;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<Variant>> own_;
  Variant missing_;
};

// Calls a member of an object (raises 91 for Nothing) and writes by-reference results back.
Variant Invoke(const Object& object, std::string_view member, unsigned kind, std::vector<Arg> args);
Variant InvokeId(const Object& object, DispId id, unsigned kind, std::vector<Arg> args);
// For Each: the items of a collection through its DISPID_NEWENUM member. A collection that walks by
// index (DispatchBase::SetIndexEnumerator) is walked as the loop goes, so that an item removed during
// the loop moves its followers down and the next one is passed over, as VB's For Each does.
//   for (const Variant& v : com::ForEach(doc.Get("Styles").ToObject())) ...
class ForEachRange {
 public:
  explicit ForEachRange(std::vector<Variant> items) : items_(std::move(items)), done_(true) {}
  explicit ForEachRange(Object enumerator) : enumerator_(std::move(enumerator)) {}

  class iterator {
   public:
    iterator(ForEachRange* range, std::size_t pos) : range_(range), pos_(pos) {}
    Variant& operator*() const { return range_->items_[pos_]; }
    Variant* operator->() const { return &range_->items_[pos_]; }
    iterator& operator++() {
      ++pos_;
      return *this;
    }
    bool operator!=(const iterator& other) const { return atEnd() != other.atEnd() || (!atEnd() && pos_ != other.pos_); }
    bool operator==(const iterator& other) const { return !(*this != other); }

   private:
    bool atEnd() const { return !range_ || !range_->fetch(pos_); }
    ForEachRange* range_;
    std::size_t pos_;
  };
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(nullptr, 0); }

  // The rest of the walk at once.
  std::size_t size();
  bool empty() { return size() == 0; }
  Variant& operator[](std::size_t i);
  operator std::vector<Variant>();  // NOLINT: a list of the items, as ForEach gave before

 private:
  bool fetch(std::size_t pos);  // items_[pos] is there (pulled from the enumerator as needed)
  std::vector<Variant> items_;
  Object enumerator_;
  bool done_ = false;
};
ForEachRange ForEach(const Object& collection);

// One declared parameter, in VB's declaration form:
//   "[Optional] [ByVal | ByRef] [ParamArray] Name[()] [As Type] [= Default]"
// Type: Variant (the default), String, Boolean, Byte, Integer, Long, Single, Double, Currency, Date,
// Object, or a class name (an object). Default: a number, a quoted text, True, False, Nothing, Null
// or Empty. Throws std::invalid_argument for text not in this form.
struct Param {
  std::string name;
  bool optional = false;
  bool byVal = false;
  bool paramArray = false;
  VarType type = vbVariant;  // vbObject for Object and class names
  bool hasDefault = false;
  Variant defaultValue;
  static Param Parse(std::string_view declaration);
};

// A class called by member name. Members are registered in the constructor; DISPIDs are 1, 2, ...
// in order unless given. Methods may be read as properties and properties called as methods, as VB
// objects allow.
//
// Parameters (params, for a property its index parameters) are VB declarations:
//   AddMethod("SaveAs", fn, {"FileName As String", "Optional FileFormat As Long = 0"});
// A call is then checked as VB checks it, on every call kind (method, get, let, set): named
// arguments go to their parameters (448 for an unknown name), a required one left out raises 449,
// more arguments than parameters 450, and each argument converts to its declared type (13 when it
// cannot, 6 on overflow); an optional one left out gets its default (or its type's zero value; a
// Variant stays Missing). A by-reference argument is converted in the caller's variable; a ByVal
// parameter gets a copy. A list of plain names ({"sPath", "vntAppend"}) only names the parameters
// for named arguments: nothing else is checked and the handler sees Missing for what was left out.
class DispatchBase : public Dispatch {
 public:
  using MethodFn = std::function<Variant(Args&)>;
  using LetFn = std::function<void(Args&, const Variant&)>;

  explicit DispatchBase(std::string typeName);
  ~DispatchBase() override;

  void AddMethod(std::string name, MethodFn fn, std::vector<std::string> params = {}, DispId id = 0);
  // get may be empty (write-only); let and set may be empty (read-only, or no Set).
  void AddProperty(std::string name, MethodFn get, LetFn let = {}, LetFn set = {},
                   std::vector<std::string> params = {}, DispId id = 0);
  // The member that DISPID_VALUE reaches (VB's default member: obj(1), conversion to a value).
  void SetDefaultMember(std::string_view name);
  // For Each over this object.
  void SetEnumerator(std::function<std::vector<Variant>()> items);
  // For Each by index, as the host's collections walk: item(1), item(2), ... while i <= count()
  // (both asked at each step).
  void SetIndexEnumerator(std::function<long()> count, std::function<Variant(long)> item);
  // The events this object raises (its connection point; com/events.h), declared in the
  // constructor. Events() declares them unchecked when DeclareEvents was not called.
  EventSource& DeclareEvents(std::vector<std::string> eventNames = {});
  EventSource& Events();

  DispId GetIDOfName(std::string_view name) override;
  Variant Invoke(DispId id, unsigned kind, Args& args) override;
  std::string TypeName() override { return typeName_; }

  // The object as a reference (for returning Me).
  Object Me() { return Object(shared_from_this()); }

 private:
  struct Member {
    std::string name;
    DispId id = 0;
    MethodFn method, get;
    LetFn let, set;
    std::vector<std::string> names;  // parameter names, for named arguments
    std::vector<Param> params;       // declared parameters (empty: not checked)
  };
  void declare(Member& m, const std::vector<std::string>& params);
  void bind(const Member& m, Args& args);
  std::string typeName_;
  const void* module_ = nullptr;
  std::unique_ptr<EventSource> events_;
  std::vector<Member> members_;
  std::map<std::string, std::size_t> byName_;  // lower-case name -> index
  std::map<DispId, std::size_t> byId_;
  DispId nextId_ = 1;
  DispId default_ = DISPID_UNKNOWN;
  std::function<std::vector<Variant>()> enumerator_;
  std::function<long()> indexCount_;
  std::function<Variant(long)> indexItem_;
  Member& add(std::string name, DispId id);
};

// Live DispatchBase objects of the module (library or program) holding an address, for
// DllCanUnloadNow. An object belongs to the module whose code constructed it.
long ModuleObjectCount(const void* addressInModule);

// Object template members ------------------------------------------------------------------------
template <typename... A>
Variant Object::Call(std::string_view member, A&&... args) const {
  return Invoke(*this, member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::vector<Arg>{Arg(std::forward<A>(args))...});
}
template <typename... A>
Variant Object::Get(std::string_view member, A&&... args) const {
  return Invoke(*this, member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::vector<Arg>{Arg(std::forward<A>(args))...});
}
template <typename V, typename... A>
void Object::Let(std::string_view member, V&& value, A&&... indexArgs) const {
  Invoke(*this, member, DISPATCH_PROPERTYPUT,
         std::vector<Arg>{Arg(std::forward<A>(indexArgs))..., Arg(std::forward<V>(value))});
}
template <typename... A>
void Object::Set(std::string_view member, const Object& value, A&&... indexArgs) const {
  Invoke(*this, member, DISPATCH_PROPERTYPUTREF, std::vector<Arg>{Arg(std::forward<A>(indexArgs))..., Arg(value)});
}

}  // namespace com
