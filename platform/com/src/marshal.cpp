// Values and object references on the wire, the references other processes hold to objects of
// this process, and proxies of objects of other processes.
//
// A reference reaches an object only through the connections it was handed to. The owner records
// each one it writes (the recipient becomes a holder); a holder that passes on a proxy to a third
// connection tells the owner first (AddRef for that connection), and the bus delivers that notice
// before anything the recipient can send after receiving the reference. Calls, raises and
// references coming back from a connection that holds no reference are refused as for an unknown
// object, and ids are random, so a peer cannot reach an object it was not handed.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "runtime.h"

namespace com {
namespace detail {
namespace {

// The references one connection may hold to one object; more are not counted.
constexpr long kMaxRefs = 1L << 30;

[[noreturn]] void ThrowError(wire::Reader& r) { throw ReadError(r); }

bool FillRandom(unsigned char* b, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t k = getrandom(b + got, n - got, 0);
    if (k < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(k);
  }
  if (got == n) return true;
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (got < n) {
    ssize_t k = ::read(fd, b + got, n - got);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    got += static_cast<std::size_t>(k);
  }
  ::close(fd);
  return got == n;
}

}  // namespace

wire::ObjectId NewObjectId() {
  unsigned char b[16];
  if (!FillRandom(b, sizeof b)) RaiseError(err::E_FAIL);
  wire::ObjectId id;
  for (int i = 0; i < 8; ++i) {
    id.hi = id.hi << 8 | b[i];
    id.lo = id.lo << 8 | b[8 + i];
  }
  return id;
}

// Values ---------------------------------------------------------------------------------------
void Runtime::writeVariant(wire::Writer& w, const Variant& v, const std::string& dest, int depth) {
  if (depth >= wire::kMaxNesting) RaiseError(err::OutOfStackSpace);  // no peer would read it
  std::uint16_t t = v.IsArray() ? static_cast<std::uint16_t>(vbArray) : v.Type();
  w.u16(t);
  switch (t) {
    case vbEmpty: case vbNull: break;
    case vbBoolean: case vbByte: case vbInteger: case vbLong: case vbCurrency: case vbError:
      w.i64(v.RawInt());
      break;
    case vbSingle: case vbDouble: case vbDate: w.f64(v.RawDouble()); break;
    case vbString: w.str(v.StringRef()); break;
    case vbObject: writeObject(w, v.ObjectRef(), dest); break;
    case vbArray: {
      const SafeArray& a = v.ArrayRef();
      w.u16(a.elementType());
      w.u32(static_cast<std::uint32_t>(a.bounds().size()));
      for (const SafeArray::Bound& b : a.bounds()) {
        w.i32(b.lower);
        w.u32(b.count);
      }
      w.u32(static_cast<std::uint32_t>(a.data().size()));
      for (const Variant& e : a.data()) writeVariant(w, e, dest, depth + 1);
      break;
    }
    default: RaiseError(err::TypeMismatch);
  }
}

Variant Runtime::readVariant(wire::Reader& r, const std::string& from) {
  wire::Reader::Nest level(r);
  r.spend(1);
  std::uint16_t t = r.u16();
  switch (t) {
    case vbEmpty: return Variant();
    case vbNull: return Variant::Null();
    case vbBoolean: return Variant(r.i64() != 0);
    case vbByte: return Variant(static_cast<std::uint8_t>(r.i64()));
    case vbInteger: return Variant(static_cast<std::int16_t>(r.i64()));
    case vbLong: return Variant(static_cast<int>(r.i64()));
    case vbCurrency: return Variant(Currency{r.i64()});
    case vbError: return Variant::Error(static_cast<std::int32_t>(r.i64()));
    case vbSingle: return Variant(static_cast<float>(r.f64()));
    case vbDouble: return Variant(r.f64());
    case vbDate: return Variant(Date{r.f64()});
    case vbString: return Variant(r.str());
    case vbObject: return Variant(readObject(r, from));
    case vbArray: {
      VarType et = static_cast<VarType>(r.u16());
      std::uint32_t dims = r.count(8);  // lower bound and count of each
      if (dims > 64) throw wire::Malformed();
      std::vector<SafeArray::Bound> bounds(dims);
      for (SafeArray::Bound& b : bounds) {
        b.lower = r.i32();
        b.count = r.u32();
      }
      // the bounds' elements are the items that follow, each of at least its type's two bytes
      std::size_t elements = 0;
      if (!SafeArray::ElementCount(bounds, &elements)) throw wire::Malformed();
      std::uint32_t count = r.count(2);
      if (count != elements) throw wire::Malformed();
      if (count > r.itemsLeft()) throw wire::Malformed();  // before anything is allocated for them
      std::vector<Variant> items;
      items.reserve(count);
      for (std::uint32_t i = 0; i < count; ++i) items.push_back(readVariant(r, from));
      return Variant(SafeArray(et, std::move(bounds), std::move(items)));
    }
    default: throw wire::Malformed();
  }
}

// Objects --------------------------------------------------------------------------------------
wire::ObjectId Runtime::exportObject(const std::shared_ptr<Dispatch>& object) {
  auto it = exportIds.find(object.get());
  if (it != exportIds.end()) return it->second;
  wire::ObjectId id = NewObjectId();
  while (exports.count(id)) id = NewObjectId();
  exports[id].object = object;
  exportIds[object.get()] = id;
  return id;
}

Export* Runtime::held(const wire::ObjectId& id, const std::string& client) {
  auto it = exports.find(id);
  if (it == exports.end() || !it->second.clients.count(client)) return nullptr;
  return &it->second;
}

void Runtime::writeObject(wire::Writer& w, const Object& o, const std::string& dest) {
  if (o.IsNothing()) {
    w.u8(0);
    return;
  }
  w.u8(1);
  if (auto* p = dynamic_cast<Proxy*>(o.get())) {
    w.str(p->owner());
    w.id(p->id());
    w.str(p->TypeName());
    if (p->owner() != dest) {
      // the recipient gets a reference of its own from the owner, which hears of it first
      wire::Writer a;
      a.id(p->id());
      a.i64(1);
      a.str(dest);
      post(p->owner(), "/com", "AddRef", a.view());
    }
    return;
  }
  wire::ObjectId id = exportObject(o.ptr());
  long& refs = exports[id].clients[dest];
  if (refs < kMaxRefs) ++refs;
  watchPeer(dest);
  w.str(unique);
  w.id(id);
  w.str(o->TypeName());
}

Object Runtime::readObject(wire::Reader& r, const std::string& from) {
  if (!r.u8()) return Object();
  std::string owner = r.str();
  wire::ObjectId id = r.id();
  std::string typeName = r.str();
  if (owner == unique) {
    // an object of this process, back from a connection that holds it; any other is unknown there
    Export* e = held(id, from);
    return e ? Object(e->object) : Object();
  }
  auto key = std::make_pair(owner, id);
  auto it = proxies.find(key);
  if (it != proxies.end()) {
    if (std::shared_ptr<Proxy> p = it->second.lock()) {
      p->refs += 1;
      return Object(std::shared_ptr<Dispatch>(p));
    }
  }
  auto p = std::make_shared<Proxy>(owner, id, typeName);
  p->refs = 1;
  proxies[key] = p;
  watchPeer(owner);
  return Object(std::shared_ptr<Dispatch>(p));
}

// References held by other processes ------------------------------------------------------------
void Runtime::dropClientRefs(const wire::ObjectId& id, const std::string& client, long n) {
  auto it = exports.find(id);
  if (n <= 0 || it == exports.end()) return;
  auto c = it->second.clients.find(client);
  if (c == it->second.clients.end()) return;  // it holds none
  c->second -= n;
  if (c->second <= 0) it->second.clients.erase(c);
  if (it->second.clients.empty()) {
    std::shared_ptr<Dispatch> keep = it->second.object;
    exportIds.erase(keep.get());
    exports.erase(it);
    keep.reset();  // terminate code runs here
    lifetimeCheck();
  }
}

void Runtime::addClientRefs(const wire::ObjectId& id, const std::string& holder, const std::string& client, long n) {
  // only a holder passes a reference on, and only to a connection (a unique bus name)
  if (n <= 0 || n > kMaxRefs || client.size() < 2 || client[0] != ':') return;
  Export* e = held(id, holder);
  if (!e) return;
  long& refs = e->clients[client];
  refs = std::min(kMaxRefs, refs + n);
  watchPeer(client);
}

void Runtime::releaseRemote(const std::string& owner, const wire::ObjectId& id, long refs) {
  auto it = proxies.find({owner, id});
  if (it != proxies.end() && it->second.expired()) proxies.erase(it);
  if (exiting || refs <= 0 || peerDead(owner)) return;
  if (!servedCalls.empty() && servedCalls.back().caller == owner) {
    servedCalls.back().releases.emplace_back(id, refs);
    return;
  }
  wire::Writer w;
  w.id(id);
  w.i64(refs);
  post(owner, "/com", "Release", w.view());
}

void Runtime::endServedCall() {
  ServedCall done = std::move(servedCalls.back());
  servedCalls.pop_back();
  for (const auto& [id, refs] : done.releases) releaseRemote(done.caller, id, refs);
}

// Proxy ------------------------------------------------------------------------------------
Proxy::~Proxy() { Rt().releaseRemote(owner_, id_, refs); }

DispId Proxy::GetIDOfName(std::string_view name) {
  Runtime& rt = Rt();
  wire::Writer w;
  w.str(std::string(name));
  Message reply = rt.call(owner_, path_, "GetIDOfName", w.view());
  try {
    wire::Reader r(reply.bytes());
    if (r.u8() != 0) ThrowError(r);
    return r.i32();
  } catch (const wire::Malformed&) {
    RaiseError(err::AutomationError);
  }
}

Variant Proxy::Invoke(DispId id, unsigned kind, Args& args) { return call(id, {}, kind, args); }
Variant Proxy::InvokeName(std::string_view name, unsigned kind, Args& args) {
  return call(DISPID_UNKNOWN, name.empty() ? std::string_view("\0", 1) : name, kind, args);
}

Variant Proxy::call(DispId id, std::string_view name, unsigned kind, Args& args) {
  Runtime& rt = Rt();
  if (rt.peerDead(owner_)) RaiseError(err::ServerUnavailable);
  std::shared_ptr<Dispatch> self = shared_from_this();  // alive until the reply is read
  wire::Writer w;
  w.i32(id);
  w.str(std::string(name));
  w.u32(kind);
  w.u32(static_cast<std::uint32_t>(args.size()));
  for (std::size_t i = 0; i < args.size(); ++i) {
    w.u8(args.IsByRef(i) ? 1 : 0);
    w.str(args.NameOf(i));
    rt.writeVariant(w, args[i], owner_);
  }
  Message reply = rt.call(owner_, path_, "Invoke", w.view());
  try {
    wire::Reader r(reply.bytes());
    return ReadInvokeReply(r, args, owner_);
  } catch (const wire::Malformed&) {
    RaiseError(err::AutomationError);
  }
}

Variant ReadInvokeReply(wire::Reader& r, Args& args, const std::string& from) {
  Runtime& rt = Rt();
  if (r.u8() != 0) ThrowError(r);
  Variant result = rt.readVariant(r, from);
  std::uint32_t n = r.count(6);  // the argument's index and a value
  for (std::uint32_t k = 0; k < n; ++k) {
    std::uint32_t i = r.u32();
    Variant v = rt.readVariant(r, from);
    if (i < args.size() && args.IsByRef(i)) args[i] = std::move(v);
  }
  return result;
}

}  // namespace detail

namespace wire {

std::string ObjectId::hex() const {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hi),
                static_cast<unsigned long long>(lo));
  return text;
}

bool ObjectId::FromHex(std::string_view text, ObjectId* id) {
  if (text.size() != 32) return false;
  ObjectId v;
  for (std::size_t i = 0; i < 32; ++i) {
    const char c = text[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    std::uint64_t& half = i < 16 ? v.hi : v.lo;
    half = half << 4 | static_cast<std::uint64_t>(d);
  }
  *id = v;
  return true;
}

}  // namespace wire
}  // namespace com
