// The process-wide COM runtime state. There is one per process even when several modules (the
// program and in-process server libraries) carry their own copy of this code: the first copy
// publishes its instance on the application, the others use that one.
#pragma once
#include <QByteArray>
#include <QEventLoop>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "com/apartment.h"
#include "com/dispatch.h"
#include "com/server.h"
#include "transport.h"
#include "wire.h"

namespace com::detail {

constexpr const char* kInterface = "org.kitra.Com";

// A reference to an object of another process.
class Proxy : public Dispatch {
 public:
  Proxy(std::string owner, wire::ObjectId id, std::string typeName)
      : owner_(std::move(owner)), id_(id), path_("/com/o/" + id.hex()), typeName_(std::move(typeName)) {}
  ~Proxy() override;
  DispId GetIDOfName(std::string_view name) override;
  Variant Invoke(DispId id, unsigned kind, Args& args) override;
  Variant InvokeName(std::string_view name, unsigned kind, Args& args) override;
  std::string TypeName() override { return typeName_; }

  const std::string& owner() const { return owner_; }
  const wire::ObjectId& id() const { return id_; }
  long refs = 0;  // references received from the owner, released together

 private:
  Variant call(DispId id, std::string_view name, unsigned kind, Args& args);
  std::string owner_;
  wire::ObjectId id_;
  std::string path_;
  std::string typeName_;
};

// An object of this process that other processes hold. Only the connections it was handed to
// (in a call, a reply, an event or from the running-object table), or that a holder passed it on
// to, reach it.
struct Export {
  std::shared_ptr<Dispatch> object;
  std::map<std::string, long> clients;  // unique bus name -> references held (> 0)
};

// The environment variable by which a client hands the server program it starts the token of that
// creation: the server serves it under the class's name with ".A<token>" appended.
constexpr const char* kActivationTokenVariable = "KITRA_COM_ACTIVATION";

struct ClassObject {
  ClassInfo info;
  std::string busName;      // the class's name; empty for a single-use server started for one client
  std::string privateName;  // the name the client that started this process waits on, or empty
  std::string hex;
  bool revoked = false;
};

struct RotEntry {
  std::string clsid;
  std::shared_ptr<Dispatch> strong;
  std::weak_ptr<Dispatch> weak;
};

class Runtime {
 public:
  Runtime();

  // bus
  bool ensureBus();
  Transport bus;
  std::string unique;
  std::string scoped(const std::string& suffix) const;
  bool nameHasOwner(const std::string& name);
  bool requestName(const std::string& name, bool queue);
  void releaseName(const std::string& name);
  // A call to another process that waits (serving incoming calls) for its reply. Transport
  // failures raise 462, a callee that does not answer in time RPC_E_TIMEOUT (or set
  // *transportFailed when given, without raising). The reply's bytes are those of the returned
  // message. With timeoutMs the wait ends then; without, it lasts while the callee confirms it is
  // still serving the call (it may wait for its user), and ends when it does not.
  Message call(const std::string& dest, const std::string& path, const char* member,
               std::string_view payload, bool* transportFailed = nullptr, int timeoutMs = 0);
  void post(const std::string& dest, const std::string& path, const char* member, std::string_view payload);
  void serve(const Message& message);
  void ownerChanged(const std::string& name, const std::string& newOwner);

  // marshalling
  // `dest` and `from` are the unique bus names of the peer the bytes go to or came from: an object of
  // this process written to dest becomes dest's, and one read from `from` must be one it holds.
  void writeVariant(wire::Writer& w, const Variant& v, const std::string& dest, int depth = 0);
  Variant readVariant(wire::Reader& r, const std::string& from);
  void writeObject(wire::Writer& w, const Object& o, const std::string& dest);
  Object readObject(wire::Reader& r, const std::string& from);
  wire::ObjectId exportObject(const std::shared_ptr<Dispatch>& object);
  // The exported object when client holds a reference to it; null otherwise.
  Export* held(const wire::ObjectId& id, const std::string& client);
  void watchPeer(const std::string& name);
  void peerGone(const std::string& name);
  void releaseRemote(const std::string& owner, const wire::ObjectId& id, long refs);
  // References of an exported object: dropped by their holder, or passed on by a holder to another
  // connection (the recipient of a reference it sent on).
  void dropClientRefs(const wire::ObjectId& id, const std::string& client, long n);
  void addClientRefs(const wire::ObjectId& id, const std::string& holder, const std::string& client, long n);
  // A call being served: the releases of references to the caller's objects dropped meanwhile go
  // after its reply, so that a reference the reply hands back is still held when it arrives.
  struct ServedCall {
    std::string caller;
    std::uint32_t serial = 0;
    std::vector<std::pair<wire::ObjectId, long>> releases;
  };
  std::vector<ServedCall> servedCalls;
  void endServedCall();
  bool peerDead(const std::string& name) const { return deadPeers.count(name) != 0; }

  // lifetime
  long externalRefs() const;
  void lifetimeCheck();
  void tryEnd();
  void afterNested();

  // A client's wait for a server it started (activation.cpp): the names it watches, and whether
  // each had an owner at some moment of the wait.
  struct StartWait {
    std::string own, cls;
    QEventLoop* loop = nullptr;
    bool ownSeen = false, classSeen = false;
  };
  std::vector<StartWait*> startWaits;
  bool busTried = false, busOk = false, exiting = false;
  std::unordered_map<wire::ObjectId, Export, wire::ObjectIdHash> exports;
  std::unordered_map<const Dispatch*, wire::ObjectId> exportIds;
  std::map<std::pair<std::string, wire::ObjectId>, std::weak_ptr<Proxy>> proxies;
  std::set<std::string> deadPeers, watched;
  std::map<long, ClassObject> classObjects;
  std::map<long, RotEntry> rot;
  long nextCookie = 1;
  std::map<std::string, std::function<void(const QByteArray&)>> postHandlers;
  std::vector<void*> libraries;

  int depth = 0;
  // Calls to other processes waiting for their replies; a call from another process that would
  // nest deeper is refused as the callee of a busy server refuses it.
  int nestedCalls = 0;
  // pumps of the current loop that serve events while the process is busy (DoEvents, a call
  // waiting for its reply, a server being started); a modal or message loop starts at 0
  int busyPumps = 0;
  int locks = 0;
  int windows = 0, shownWindows = 0;
  bool userControl = false;
  ServerLifetime policy = ServerLifetime::LoadedWindows;
  bool keptAlive() const;
  bool startedForCom = false, everServed = false, endPending = false, endScheduled = false;
  QEventLoop* topLoop = nullptr;
  // Given by the client that started this process for one creation (see activation.cpp).
  std::string activationToken;
  // The names of a class object (taken or given back together).
  void requestClassNames(const ClassObject& c);
  void releaseClassNames(const ClassObject& c);
};

Runtime& Rt();

// An error in a reply: a 1 byte, then number, source, description, help file and help context.
void WriteError(wire::Writer& w, const vb::Error& e);
void WriteErrorFields(wire::Writer& w, const vb::Error& e);  // without the 1 byte
vb::Error ReadError(wire::Reader& r);  // after the 1 byte
// 128 bits from the system's random source.
wire::ObjectId NewObjectId();

// Serves a call of a member of an object of this process (serve.cpp); the reply's bytes. The
// request's by-reference arguments come back in the reply, which ReadInvokeReply reads into args.
QByteArray ServeInvoke(Dispatch& object, wire::Reader& r, const std::string& from);
Variant ReadInvokeReply(wire::Reader& r, Args& args, const std::string& from);
// Serves a raise of an event to sinks of this process (events.cpp); the reply's bytes. A sink that
// `from` was not handed is reported gone.
QByteArray ServeRaise(wire::Reader& r, const std::string& from);

// Limits of the waits for other processes (ms): an event's sinks answer within the first; a call's
// callee confirms at least that often that it still serves the call. KITRA_COM_EVENT_TIMEOUT_MS and
// KITRA_COM_CALL_TIMEOUT_MS set others.
int EventTimeoutMs();
int CallTimeoutMs();
constexpr int kMaxNestedCalls = 16;
constexpr long RPC_E_CALL_REJECTED = -2147418111;  // 0x80010001 the callee is busy (a call nested too deep)
constexpr long RPC_E_TIMEOUT = -2147417825;        // 0x8001011F the callee did not answer in time

// With KITRA_COM_DEBUG set, a line "com <pid> <monotonic ms>: <text>" on stderr (printf format).
bool Debugging();
void DebugNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "{3561154C-DACA-...}" -> "3561154CDACA..." (for bus names and paths).
std::string ClsidHex(const std::string& clsid);

}  // namespace com::detail
