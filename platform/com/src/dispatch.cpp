#include "com/dispatch.h"

#include <atomic>
#include <cctype>

namespace com {
namespace {

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::atomic<long> g_moduleObjects{0};

const char* KnownText(long number) {
  switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 9: return "Subscript out of range";
    case 13: return "Type mismatch";
    case 91: return "Object variable or With block variable not set";
    case 94: return "Invalid use of Null";
    case 380: return "Invalid property value";
    case 424: return "Object required";
    case 429: return "ActiveX component can't create object";
    case 432: return "File name or class name not found during Automation operation";
    case 438: return "Object doesn't support this property or method";
    case 440: return "Automation error";
    case 448: return "Named argument not found";
    case 449: return "Argument not optional";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 462: return "The remote server machine does not exist or is unavailable";
    case err::E_FAIL: return "Automation error\r\nUnspecified error";
    case err::RPC_E_DISCONNECTED: return "Automation error\r\nThe object invoked has disconnected from its clients.";
    default: return nullptr;
  }
}

}  // namespace

void RaiseError(long number, std::string source, std::string description) {
  if (description.empty())
    if (const char* t = KnownText(number)) description = t;
  throw vb::Error(number, std::move(source), std::move(description));
}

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
    std::string l = Lower(names_[i]);
    std::size_t k = 0;
    while (k < params.size() && Lower(params[k]) != l) ++k;
    if (k == params.size()) RaiseError(448);
    placed[k] = slots_[i];
    placedRef[k] = byRef_[i];
  }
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
  names_.assign(slots_.size(), std::string());
}

Variant& Args::Value() {
  if (slots_.empty()) RaiseError(err::ArgumentNotOptional);
  return *slots_.back();
}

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

std::vector<Variant> ForEach(const Object& collection) {
  Variant v = InvokeId(collection, DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {});
  if (v.IsArray()) return v.ArrayRef().data();
  RaiseError(err::NotSupported);
}

// DispatchBase --------------------------------------------------------------------------------
DispatchBase::DispatchBase(std::string typeName) : typeName_(std::move(typeName)) { ++g_moduleObjects; }
DispatchBase::~DispatchBase() { --g_moduleObjects; }

long ModuleObjectCount() { return g_moduleObjects.load(); }

DispatchBase::Member& DispatchBase::add(std::string name, DispId id) {
  std::string l = Lower(name);
  auto it = byName_.find(l);
  if (it != byName_.end()) return members_[it->second];
  if (id == 0) id = nextId_;
  if (id >= nextId_) nextId_ = id + 1;
  members_.push_back(Member{std::move(name), id, {}, {}, {}, {}, {}});
  byName_[l] = members_.size() - 1;
  byId_[id] = members_.size() - 1;
  return members_.back();
}

void DispatchBase::AddMethod(std::string name, MethodFn fn, std::vector<std::string> params, DispId id) {
  Member& m = add(std::move(name), id);
  m.method = std::move(fn);
  m.params = std::move(params);
}

void DispatchBase::AddProperty(std::string name, MethodFn get, LetFn let, LetFn set,
                               std::vector<std::string> params, DispId id) {
  Member& m = add(std::move(name), id);
  m.get = std::move(get);
  m.let = std::move(let);
  m.set = std::move(set);
  m.params = std::move(params);
}

void DispatchBase::SetDefaultMember(std::string_view name) {
  auto it = byName_.find(Lower(name));
  if (it != byName_.end()) default_ = members_[it->second].id;
}

void DispatchBase::SetEnumerator(std::function<std::vector<Variant>()> items) { enumerator_ = std::move(items); }

DispId DispatchBase::GetIDOfName(std::string_view name) {
  auto it = byName_.find(Lower(name));
  if (it != byName_.end()) return members_[it->second].id;
  if (enumerator_ && Lower(name) == "_newenum") return DISPID_NEWENUM;
  return DISPID_UNKNOWN;
}

Variant DispatchBase::Invoke(DispId id, unsigned kind, Args& args) {
  if (id == DISPID_NEWENUM && enumerator_) return Variant::Array(enumerator_());
  if (id == DISPID_VALUE) id = default_;
  auto it = byId_.find(id);
  if (it == byId_.end()) RaiseError(err::NotSupported);
  Member& m = members_[it->second];
  if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    Variant value = args.Value();
    bool isSet = (kind & DISPATCH_PROPERTYPUTREF) != 0;
    // a Let of an object is a Set when the member has no Let, and the other way round
    const LetFn& fn = isSet ? (m.set ? m.set : m.let) : (m.let ? m.let : (value.IsObject() ? m.set : m.let));
    if (!fn) RaiseError(err::NotSupported);
    // index arguments only
    std::vector<Variant> idx;
    std::vector<bool> refs;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      idx.push_back(args[i]);
      refs.push_back(false);
    }
    Args indexArgs(std::move(idx), std::move(refs));
    fn(indexArgs, value);
    return Variant();
  }
  args.BindNames(m.params);
  if ((kind & DISPATCH_METHOD) && m.method) return m.method(args);
  if ((kind & DISPATCH_PROPERTYGET) && m.get) return m.get(args);
  if ((kind & DISPATCH_PROPERTYGET) && m.method) return m.method(args);
  if ((kind & DISPATCH_METHOD) && m.get) return m.get(args);
  RaiseError(err::NotSupported);
}

}  // namespace com
