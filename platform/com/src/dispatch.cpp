/*
 * Implements the dispatch layer: argument lists, calls by name or id, For Each walks, parsing of
 * VB-style parameter declarations, and DispatchBase, which keeps members by lowercased name and by
 * id. A call runs Invoke or InvokeId, then InvokeName, GetIDOfName and Dispatch::Invoke.
 * DispatchBase::Invoke binds the arguments to the member's parameters before it calls the member's
 * function. An Args either points at the callers' variables or owns its own Variants, and after a
 * call returns each Arg writes back. Every DispatchBase is counted per module under g_modulesLock,
 * and ModuleObjectCount reads that count.
 */
#include "com/dispatch.h"

#include <cctype>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <stdexcept>

#include "com/events.h"
#include "win/ascii_case.h"

namespace com {
namespace {

// Live objects per module (by the module's load address).
std::mutex g_modulesLock;
// The map is created on first use and never deleted, so DispatchBase destructors that run late
// during program exit still find it.
std::map<const void*, long>& ModuleCounts() {
  static auto* counts = new std::map<const void*, long>;
  return *counts;
}

// Gives the load base of the shared object that holds the address, taken from dladdr. A null
// address or a failed lookup gives null, so all such objects share the null key.
const void* ModuleOf(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return nullptr;
  return info.dli_fbase;
}

// The name must start with a letter and hold only letters, digits and underscores: "a_1" passes,
// while "1a" and "" fail.
bool IsPlainName(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Only spaces and tabs are trimmed, so "  x y\t" gives "x y" and an all-blank string gives an
// empty one.
std::string Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

// Converts a value to a declared type: 6 on overflow, 13 for any other failure.
Variant ConvertTo(const Variant& v, VarType type) {
  try {
    switch (type) {
      case vbString: return Variant(v.ToString());
      case vbBoolean: return Variant(v.ToBool());
      case vbByte: return Variant(v.ToByte());
      case vbInteger: return Variant(v.ToInteger());
      case vbLong: return Variant(static_cast<int>(v.ToLong()));
      case vbSingle: return Variant(v.ToSingle());
      case vbDouble: return Variant(v.ToDouble());
      case vbCurrency: return Variant(v.ToCurrency());
      case vbDate: return Variant(v.ToDate());
      // An object type keeps the value unchanged. A non-object raises TypeMismatch, which the
      // catch below raises again as TypeMismatch. Types not listed, such as vbVariant, pass
      // through unchanged.
      case vbObject:
        if (!v.IsObject()) RaiseError(err::TypeMismatch);
        return v;
      default: return v;
    }
  } catch (const vb::Error& e) {
    // Overflow keeps its own number, and every other vb::Error from the To* conversions becomes a
    // type mismatch.
    if (e.number() == err::Overflow) throw;
    RaiseError(err::TypeMismatch);
  }
}

// This is the fill for an omitted optional parameter that has no default. Variant stays Missing,
// Object becomes Nothing, String becomes empty, and the other types get 0 converted to that type.
Variant ZeroOf(VarType type) {
  switch (type) {
    case vbVariant: return Variant::Missing();
    case vbObject: return Variant::Nothing();
    case vbString: return Variant(std::string());
    default: return ConvertTo(Variant(0), type);
  }
}

// The texts VB shows for the automation errors the platform raises; every other number takes
// VB's standard text (vb::StandardErrorText) when it is raised without one.
const char* AutomationErrorText(long number) {
  switch (number) {
    case err::E_FAIL: return "Automation error\r\nUnspecified error";
    case err::RPC_E_DISCONNECTED: return "Automation error\r\nThe object invoked has disconnected from its clients.";
    default: return nullptr;
  }
}

}  // namespace

// The description is filled only when it is empty and the number has an automation text. This
// function always throws.
void RaiseError(long number, std::string source, std::string description) {
  if (description.empty())
    if (const char* t = AutomationErrorText(number)) description = t;
  throw vb::Error(number, std::move(source), std::move(description));
}

// An unknown name raises NotSupported before anything is invoked.
Variant Dispatch::InvokeName(std::string_view name, unsigned kind, Args& args) {
  DispId id = GetIDOfName(name);
  if (id == DISPID_UNKNOWN) RaiseError(err::NotSupported);
  return Invoke(id, kind, args);
}

// Arg / Args ----------------------------------------------------------------------------------
Arg Arg::Ref(Variant& variable) {
  Arg a;
  a.ref_ = &variable;
  return a;
}

Args::Args(std::vector<Arg>& args) {
  slots_.reserve(args.size());
  for (Arg& a : args) {
    slots_.push_back(a.slot());
    byRef_.push_back(a.byRef());
    names_.push_back(a.name());
  }
  original_ = slots_;
}

// The Args owns moved copies of the values, and byRef and names are cut or padded to the number of
// values, with false and empty names for the padding.
Args::Args(std::vector<Variant> values, std::vector<bool> byRef, std::vector<std::string> names)
    : byRef_(std::move(byRef)), names_(std::move(names)) {
  for (Variant& v : values) {
    own_.push_back(std::make_unique<Variant>(std::move(v)));
    slots_.push_back(own_.back().get());
  }
  byRef_.resize(slots_.size(), false);
  names_.resize(slots_.size());
  original_ = slots_;
}

// Makes a view of the first count arguments of other that shares its slot pointers, so it must not
// outlive other. With three arguments and count 2, the last one, the assigned value of a put, is
// left out.
Args::Args(Args& other, std::size_t count) {
  count = std::min(count, other.slots_.size());
  slots_.assign(other.slots_.begin(), other.slots_.begin() + static_cast<std::ptrdiff_t>(count));
  byRef_.assign(other.byRef_.begin(), other.byRef_.begin() + static_cast<std::ptrdiff_t>(count));
  names_.resize(count);
  for (std::size_t i = 0; i < count && i < other.names_.size(); ++i) names_[i] = other.names_[i];
  original_ = slots_;
}

// Slots past the end are padded with owned Missing values: Replace(3, x) on one argument makes
// slots 1 and 2 Missing. The new value is owned and marked ByVal, so writes to it no longer reach
// a caller's variable.
void Args::Replace(std::size_t i, Variant value) {
  while (slots_.size() <= i) {
    own_.push_back(std::make_unique<Variant>(Variant::Missing()));
    slots_.push_back(own_.back().get());
    byRef_.push_back(false);
    names_.emplace_back();
  }
  own_.push_back(std::make_unique<Variant>(std::move(value)));
  slots_[i] = own_.back().get();
  byRef_[i] = false;
}

// Reading past the end gives a member that is reset to Missing on each such read, so callers may
// index freely. Writes to that member are lost.
Variant& Args::operator[](std::size_t i) {
  if (i >= slots_.size()) {
    missing_ = Variant::Missing();
    return missing_;
  }
  return *slots_[i];
}

const std::string& Args::NameOf(std::size_t i) const {
  static const std::string empty;
  return i < names_.size() ? names_[i] : empty;
}

bool Args::HasNames() const {
  for (const std::string& n : names_)
    if (!n.empty()) return true;
  return false;
}

// Reorders the arguments into declared parameter order. Positional arguments fill slots from 0,
// and extra positional ones go after the parameters. Names match case-insensitively, and an
// unknown name raises 448. With params (a,b,c), the call (1, c:=3) becomes [1, Missing, 3] and
// (b:=2) becomes [Missing, 2].
void Args::BindNames(const std::vector<std::string>& params) {
  if (!HasNames()) return;
  std::vector<Variant*> slots;
  std::vector<bool> byRef;
  std::vector<Variant*> placed(params.size(), nullptr);
  std::vector<bool> placedRef(params.size(), false);
  std::size_t positional = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (names_[i].empty()) {
      if (positional < placed.size()) {
        placed[positional] = slots_[i];
        placedRef[positional] = byRef_[i];
      } else {
        placed.push_back(slots_[i]);
        placedRef.push_back(byRef_[i]);
      }
      ++positional;
      continue;
    }
    std::string l = win::ToAsciiLower(names_[i]);
    std::size_t k = 0;
    while (k < params.size() && win::ToAsciiLower(params[k]) != l) ++k;
    if (k == params.size()) RaiseError(448);
    placed[k] = slots_[i];
    placedRef[k] = byRef_[i];
  }
  // Unfilled slots at the end are dropped, so the size ends at the last argument given, while gaps
  // inside it become owned Missing values.
  std::size_t last = placed.size();
  while (last > 0 && !placed[last - 1]) --last;
  for (std::size_t k = 0; k < last; ++k) {
    if (!placed[k]) {
      own_.push_back(std::make_unique<Variant>(Variant::Missing()));
      placed[k] = own_.back().get();
    }
    slots.push_back(placed[k]);
    byRef.push_back(placedRef[k]);
  }
  slots_ = std::move(slots);
  byRef_ = std::move(byRef);
  // Clearing the names makes a second BindNames on the same Args return at once.
  names_.assign(slots_.size(), std::string());
}

// For property puts, the last argument is the assigned value. An empty list raises
// ArgumentNotOptional.
Variant& Args::Value() {
  if (slots_.empty()) RaiseError(err::ArgumentNotOptional);
  return *slots_.back();
}

// Each typed getter returns its default when IsMissing reports the slot missing, and converts the
// value otherwise.
std::string Args::String(std::size_t i, std::string_view def) {
  return IsMissing(i) ? std::string(def) : (*this)[i].ToString();
}
std::int32_t Args::Long(std::size_t i, std::int32_t def) { return IsMissing(i) ? def : (*this)[i].ToLong(); }
bool Args::Bool(std::size_t i, bool def) { return IsMissing(i) ? def : (*this)[i].ToBool(); }
double Args::Double(std::size_t i, double def) { return IsMissing(i) ? def : (*this)[i].ToDouble(); }
Object Args::Obj(std::size_t i) { return IsMissing(i) ? Object() : (*this)[i].ToObject(); }

// Calls -------------------------------------------------------------------------------------
Variant Invoke(const Object& object, std::string_view member, unsigned kind, std::vector<Arg> args) {
  if (object.IsNothing()) RaiseError(err::ObjectNotSet);
  Args a(args);
  std::shared_ptr<Dispatch> keep = object.ptr();  // the callee may drop the caller's last reference
  Variant r = keep->InvokeName(member, kind, a);
  // Write-back runs only when the call returns: an exception skips it, so ByRef changes are then
  // not copied to the caller's variables.
  for (Arg& arg : args) arg.WriteBack();
  return r;
}

Variant InvokeId(const Object& object, DispId id, unsigned kind, std::vector<Arg> args) {
  if (object.IsNothing()) RaiseError(err::ObjectNotSet);
  Args a(args);
  std::shared_ptr<Dispatch> keep = object.ptr();
  Variant r = keep->Invoke(id, kind, a);
  for (Arg& arg : args) arg.WriteBack();
  return r;
}

ForEachRange ForEach(const Object& collection) {
  // An array result is walked directly, and a non-Nothing object is used as an enumerator.
  // Anything else raises NotSupported.
  Variant v = InvokeId(collection, DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {});
  if (v.IsArray()) return ForEachRange(v.ArrayRef().data());
  if (v.IsObject() && !v.IsNothing()) return ForEachRange(v.ToObject());
  RaiseError(err::NotSupported);
}

// Calls Next lazily until position pos exists. The first empty or non-array answer sets done_, so
// Next is not called again after the end.
bool ForEachRange::fetch(std::size_t pos) {
  while (pos >= items_.size() && !done_) {
    // Next gives an array of one item, or of none at the end
    Variant next = enumerator_.Call("Next");
    if (!next.IsArray() || next.ArrayRef().data().empty()) {
      done_ = true;
      enumerator_.Reset();
    } else {
      items_.push_back(next.ArrayRef().data().front());
    }
  }
  return pos < items_.size();
}

std::size_t ForEachRange::size() {
  // Drains the whole enumerator, so operator[] and the vector conversion always force a full walk.
  // items_.at throws std::out_of_range past the end.
  while (fetch(items_.size())) {
  }
  return items_.size();
}

Variant& ForEachRange::operator[](std::size_t i) {
  size();
  return items_.at(i);
}

ForEachRange::operator std::vector<Variant>() {
  size();
  return items_;
}

namespace {
// The enumerator of a collection walked by index.
class IndexEnumerator : public DispatchBase {
 public:
  IndexEnumerator(Object collection, std::function<long()> count, std::function<Variant(long)> item)
      : DispatchBase("IEnumVARIANT"), collection_(std::move(collection)) {
    // Indexes run from 1 through count(), which is read on every call. With a count of 2, Next
    // gives item 1, then item 2, then an empty array.
    AddMethod("Next", [this, count = std::move(count), item = std::move(item)](Args&) {
      if (next_ > count()) return Variant::Array({});
      return Variant::Array({item(next_++)});
    });
  }

 private:
  Object collection_;  // kept while the walk goes on
  long next_ = 1;
};
}  // namespace

// Param ---------------------------------------------------------------------------------------
Param Param::Parse(std::string_view declaration) {
  auto bad = [&]() -> std::invalid_argument {
    return std::invalid_argument("parameter declaration: " + std::string(declaration));
  };
  Param p;
  std::string_view left = declaration, right;
  // Only the first '=' splits the declaration, and all text after it is the default.
  if (std::size_t eq = declaration.find('='); eq != std::string_view::npos) {
    left = declaration.substr(0, eq);
    right = declaration.substr(eq + 1);
    p.hasDefault = true;
  }
  std::vector<std::string> words;
  std::string w;
  for (char c : left) {
    if (c == ' ' || c == '\t') {
      if (!w.empty()) words.push_back(std::move(w));
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) words.push_back(std::move(w));
  std::size_t i = 0;
  // Leading modifiers match in any order and case. When both ByVal and ByRef appear, the last one
  // wins.
  for (; i < words.size(); ++i) {
    std::string l = win::ToAsciiLower(words[i]);
    if (l == "optional") p.optional = true;
    else if (l == "byval") p.byVal = true;
    else if (l == "byref") p.byVal = false;
    else if (l == "paramarray") p.paramArray = true;
    else break;
  }
  if (i == words.size()) throw bad();
  p.name = words[i++];
  // A trailing "()" is dropped, so "a()" gives "a". A bare "()" is too short to strip and then
  // fails IsPlainName.
  if (p.name.size() > 2 && p.name.compare(p.name.size() - 2, 2, "()") == 0) p.name.resize(p.name.size() - 2);
  if (!IsPlainName(p.name)) throw bad();
  if (i < words.size()) {
    // The only text allowed after the name is "As" and exactly one type word. An unknown type word
    // is taken as a class name and gives vbObject.
    if (win::ToAsciiLower(words[i]) != "as" || i + 2 != words.size()) throw bad();
    static const std::map<std::string, VarType> types = {
        {"variant", vbVariant}, {"string", vbString}, {"boolean", vbBoolean}, {"byte", vbByte},
        {"integer", vbInteger}, {"long", vbLong},     {"single", vbSingle},   {"double", vbDouble},
        {"currency", vbCurrency}, {"date", vbDate},   {"object", vbObject}};
    auto it = types.find(win::ToAsciiLower(words[i + 1]));
    p.type = it != types.end() ? it->second : vbObject;  // a class name
  }
  if (p.hasDefault) {
    // A default is accepted only on an Optional parameter.
    if (!p.optional) throw bad();
    std::string t = Trim(right);
    std::string l = win::ToAsciiLower(t);
    Variant v;
    double d = 0;
    // A doubled quote inside the quotes stands for one quote, so "a""b" gives a"b.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
      std::string text;
      for (std::size_t k = 1; k + 1 < t.size(); ++k) {
        text += t[k];
        if (t[k] == '"') ++k;  // "" is one quote
      }
      v = Variant(text);
    } else if (l == "true" || l == "false") {
      v = Variant(l == "true");
    } else if (l == "nothing") {
      v = Variant::Nothing();
    } else if (l == "null") {
      v = Variant::Null();
    } else if (l == "empty") {
      v = Variant();
    } else if (ParseNumber(t, &d)) {
      // Integral numbers in the int32 range become int and others become double: "3" gives int 3,
      // while "2.5" and "3000000000" give double.
      v = d == static_cast<double>(static_cast<std::int32_t>(d)) && d >= -2147483648.0 && d <= 2147483647.0
              ? Variant(static_cast<int>(d))
              : Variant(d);
    } else {
      throw bad();
    }
    try {
      // The default is converted to the declared type unless that type is Variant or the value is
      // Null. A failed conversion, as with "abc" for an Integer, throws invalid_argument.
      p.defaultValue = p.type == vbVariant || v.IsNull() ? v : ConvertTo(v, p.type);
    } catch (const vb::Error&) {
      throw bad();
    }
  }
  return p;
}

// DispatchBase --------------------------------------------------------------------------------
DispatchBase::DispatchBase(std::string typeName)
    : typeName_(std::move(typeName)), module_(ModuleOf(__builtin_return_address(0))) {
  // The object is counted under the module of the code that called this constructor, and the
  // destructor decrements the same key.
  std::lock_guard<std::mutex> lock(g_modulesLock);
  ++ModuleCounts()[module_];
}

DispatchBase::~DispatchBase() {
  std::lock_guard<std::mutex> lock(g_modulesLock);
  --ModuleCounts()[module_];
}

long ModuleObjectCount(const void* addressInModule) {
  // The address is first reduced to its module base, so any address inside the library works. A
  // module with no count gives 0.
  const void* module = ModuleOf(addressInModule);
  std::lock_guard<std::mutex> lock(g_modulesLock);
  auto it = ModuleCounts().find(module);
  return it == ModuleCounts().end() ? 0 : it->second;
}

// When every parameter is a plain name, only names are stored and bind does no checking or
// conversion. One declared modifier or type makes all parameters go through Param::Parse.
void DispatchBase::declare(Member& m, const std::vector<std::string>& params) {
  m.names.clear();
  m.params.clear();
  bool plain = true;
  for (const std::string& p : params) plain = plain && IsPlainName(Trim(p));
  for (const std::string& p : params) {
    if (plain) {
      m.names.push_back(Trim(p));
      continue;
    }
    m.params.push_back(Param::Parse(p));
    m.names.push_back(m.params.back().name);
  }
}

void DispatchBase::bind(const Member& m, Args& args) {
  args.BindNames(m.names);
  if (m.params.empty()) return;
  const std::vector<Param>& ps = m.params;
  const bool rest = ps.back().paramArray;
  const std::size_t fixed = rest ? ps.size() - 1 : ps.size();
  // Without a ParamArray, more arguments than parameters raise an error. With one, the arguments
  // past the fixed ones pass unchecked.
  if (!rest && args.size() > ps.size()) RaiseError(err::WrongNumberOfArguments);
  for (std::size_t k = 0; k < fixed; ++k) {
    const Param& p = ps[k];
    // A missing required argument raises ArgumentNotOptional. An optional one gets its default or
    // ZeroOf, but a Variant parameter without a default stays Missing.
    if (args.IsMissing(k)) {
      if (!p.optional) RaiseError(err::ArgumentNotOptional);
      Variant fill = p.hasDefault ? p.defaultValue : ZeroOf(p.type);
      if (!fill.IsMissing()) args.Replace(k, std::move(fill));
      continue;
    }
    // A converted value goes back into the caller's variable only when both the argument and the
    // parameter are ByRef. Otherwise the slot gets an owned copy.
    if (p.type != vbVariant && args[k].Type() != p.type) {
      Variant c = ConvertTo(args[k], p.type);
      if (args.IsByRef(k) && !p.byVal) args[k] = std::move(c);
      else args.Replace(k, std::move(c));
    } else if (p.byVal && args.IsByRef(k)) {
      args.Replace(k, args[k]);
    }
  }
}

// A name that exists in any case returns the existing member, and its id is ignored. Id 0 takes
// the next free id: add("A", 5) then add("B") gives B the id 6.
DispatchBase::Member& DispatchBase::add(std::string name, DispId id) {
  std::string l = win::ToAsciiLower(name);
  auto it = byName_.find(l);
  if (it != byName_.end()) return members_[it->second];
  if (id == 0) id = nextId_;
  if (id >= nextId_) nextId_ = id + 1;
  members_.push_back(Member{std::move(name), id, {}, {}, {}, {}, {}, {}});
  byName_[l] = members_.size() - 1;
  byId_[id] = members_.size() - 1;
  return members_.back();
}

// Calling this again for an existing name replaces its method and parameters but keeps its id.
void DispatchBase::AddMethod(std::string name, MethodFn fn, std::vector<std::string> params, DispId id) {
  Member& m = add(std::move(name), id);
  m.method = std::move(fn);
  declare(m, params);
}

void DispatchBase::AddProperty(std::string name, MethodFn get, LetFn let, LetFn set,
                               std::vector<std::string> params, DispId id) {
  Member& m = add(std::move(name), id);
  m.get = std::move(get);
  m.let = std::move(let);
  m.set = std::move(set);
  declare(m, params);
}

// An unknown name leaves the default member unchanged.
void DispatchBase::SetDefaultMember(std::string_view name) {
  auto it = byName_.find(win::ToAsciiLower(name));
  if (it != byName_.end()) default_ = members_[it->second].id;
}

void DispatchBase::SetEnumerator(std::function<std::vector<Variant>()> items) { enumerator_ = std::move(items); }

void DispatchBase::SetIndexEnumerator(std::function<long()> count, std::function<Variant(long)> item) {
  indexCount_ = std::move(count);
  indexItem_ = std::move(item);
}

DispId DispatchBase::GetIDOfName(std::string_view name) {
  auto it = byName_.find(win::ToAsciiLower(name));
  if (it != byName_.end()) return members_[it->second].id;
  // _NewEnum resolves only when an enumerator is set and no member of that name exists.
  if ((enumerator_ || indexCount_) && win::ToAsciiLower(name) == "_newenum") return DISPID_NEWENUM;
  return DISPID_UNKNOWN;
}

Variant DispatchBase::Invoke(DispId id, unsigned kind, Args& args) {
  // When both enumerators are set, the list enumerator takes precedence over the index one.
  if (id == DISPID_NEWENUM && enumerator_) return Variant::Array(enumerator_());
  if (id == DISPID_NEWENUM && indexCount_) return Variant(Object(std::make_shared<IndexEnumerator>(Me(), indexCount_, indexItem_)));
  if (id == DISPID_ADVISE || id == DISPID_UNADVISE) {
    if (!events_) RaiseError(err::NoEvents);
    if (id == DISPID_ADVISE) return Variant(static_cast<int>(events_->Advise(args[0].ToObject())));
    return Variant(events_->Unadvise(args[0].ToLong()));
  }
  if (id == DISPID_VALUE) id = default_;
  auto it = byId_.find(id);
  if (it == byId_.end()) RaiseError(err::NotSupported);
  Member& m = members_[it->second];
  // A put binds only the index arguments, without the final value, to the member's parameters. A
  // Let of an object on a member with only a Set calls the Set.
  if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    Variant value = args.Value();
    bool isSet = (kind & DISPATCH_PROPERTYPUTREF) != 0;
    // a Let of an object is a Set when the member has no Let, and the other way round
    const LetFn& fn = isSet ? (m.set ? m.set : m.let) : (m.let ? m.let : (value.IsObject() ? m.set : m.let));
    if (!fn) RaiseError(err::NotSupported);
    Args indexArgs(args, args.size() - 1);
    bind(m, indexArgs);
    fn(indexArgs, value);
    return Variant();
  }
  bind(m, args);
  // A method call prefers the method and a property get prefers the getter, and each falls back to
  // the other.
  if ((kind & DISPATCH_METHOD) && m.method) return m.method(args);
  if ((kind & DISPATCH_PROPERTYGET) && m.get) return m.get(args);
  if ((kind & DISPATCH_PROPERTYGET) && m.method) return m.method(args);
  if ((kind & DISPATCH_METHOD) && m.get) return m.get(args);
  RaiseError(err::NotSupported);
}

}  // namespace com
