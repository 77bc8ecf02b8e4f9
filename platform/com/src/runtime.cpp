/*
 * Holds the process-wide COM runtime: one Runtime reached through Rt(), its bus connection, calls
 * and posts to other processes, peer tracking, and the rules for when a server started for COM
 * ends. ensureBus opens the session bus once, then routes incoming calls to serve and name-owner
 * changes to ownerChanged. A call blocks in bus.wait while incoming work is served; the depth,
 * busyPumps and nestedCalls counters it raises feed the lifetime and loop-state queries.
 * References held by peers, lifetime locks, user control and window counts keep a server alive.
 * When all are gone, lifetimeCheck schedules tryEnd.
 */
#include "runtime.h"

#include <unistd.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QVariant>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <utility>

#include "com/apartment.h"
#include "com/bus.h"
#include "win/paths.h"

namespace com {
namespace detail {
namespace {

// Names the application property that holds the Runtime's address, which every module copy of this
// code looks up.
constexpr char kProperty[] = "kitra.com.runtime";

// Supplies argv[0] for the application. It falls back to "kitra" when the file cannot be read or
// is empty.
std::string ProgramName() {
  std::ifstream f("/proc/self/comm");
  std::string n;
  std::getline(f, n);
  return n.empty() ? "kitra" : n;
}

// Computes a 64-bit FNV-1a hash over the bytes. scoped() uses it to turn the prefix directory into
// a fixed 16-hex-digit segment of a bus name.
std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The errors by which the bus says that the peer is not there (any more).
bool PeerMissing(std::string_view name) {
  return name == "org.freedesktop.DBus.Error.NoReply" || name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
         name == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

}  // namespace

// The leading 1 byte marks the reply as an error, and ReadError expects its reader to be already
// past it.
void WriteError(wire::Writer& w, const vb::Error& e) {
  w.u8(1);
  WriteErrorFields(w, e);
}

void WriteErrorFields(wire::Writer& w, const vb::Error& e) {
  // The field order must match ReadError exactly: number, source, description, help file, help
  // context.
  w.i32(static_cast<std::int32_t>(e.number()));
  w.str(e.source());
  w.str(e.description());
  w.str(e.helpFile());
  w.i32(static_cast<std::int32_t>(e.helpContext()));
}

vb::Error ReadError(wire::Reader& r) {
  std::int32_t number = r.i32();
  std::string source = r.str();
  std::string description = r.str();
  std::string helpFile = r.str();
  std::int32_t context = r.i32();
  vb::Error e(number, source, description, helpFile, context);
  e.setDescription(description);  // keep an empty description empty
  return e;
}


// Runtime -------------------------------------------------------------------------------------
Runtime::Runtime() {
  // the token is this process's own: programs it starts do not inherit it
  if (const char* t = std::getenv(kActivationTokenVariable)) activationToken = t;
  ::unsetenv(kActivationTokenVariable);
}

// Both names are requested without queueing, and the results are ignored.
void Runtime::requestClassNames(const ClassObject& c) {
  if (!c.busName.empty()) requestName(c.busName, false);
  if (!c.privateName.empty()) requestName(c.privateName, false);
}

void Runtime::releaseClassNames(const ClassObject& c) {
  if (!c.busName.empty()) releaseName(c.busName);
  if (!c.privateName.empty()) releaseName(c.privateName);
}

// The first call in the process creates the Runtime and publishes its address as an integer
// property. Copies of this code in other modules read that property and reuse the same object.
// Each module keeps the pointer in its own static after its first lookup.
Runtime& Rt() {
  static Runtime* cached = nullptr;
  if (cached) return *cached;
  QCoreApplication* app = com::Application();
  QVariant v = app->property(kProperty);
  if (v.isValid()) {
    cached = reinterpret_cast<Runtime*>(static_cast<std::uintptr_t>(v.toULongLong()));
  } else {
    cached = new Runtime;
    app->setProperty(kProperty, QVariant(static_cast<qulonglong>(reinterpret_cast<std::uintptr_t>(cached))));
  }
  return *cached;
}

// The bus is tried only once: later calls return the first outcome, so a failed open is not
// retried. Without DBUS_SESSION_BUS_ADDRESS, no connection is attempted at all.
bool Runtime::ensureBus() {
  if (busTried) return busOk;
  busTried = true;
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
  if (!bus.open()) return false;
  unique = bus.uniqueName();
  bus.onCall = [this](const Message& m) { serve(m); };
  bus.onOwnerChanged = [this](const std::string& name, const std::string& owner) { ownerChanged(name, owner); };
  busOk = true;
  // atexit takes a plain function, so the instance is kept in a static that the captureless lambda
  // can reach. Setting exiting makes post() drop any further messages.
  static Runtime* self = this;
  std::atexit([] {
    self->exiting = true;
    self->bus.flush();  // releases and replies already sent leave the process
  });
  return true;
}

// Scopes a name by a hash of the prefix directory, so processes with different prefixes get
// different names unless their hashes collide. For example, suffix "X" becomes "org.kitra.P", then
// 16 hex digits, then ".X".
std::string Runtime::scoped(const std::string& suffix) const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(Fnv1a(win::PrefixDir())));
  return std::string("org.kitra.P") + buf + "." + suffix;
}

bool Runtime::nameHasOwner(const std::string& name) {
  return ensureBus() && bus.nameHasOwner(name);
}

bool Runtime::requestName(const std::string& name, bool queue) {
  return ensureBus() && bus.requestName(name, queue);
}

void Runtime::releaseName(const std::string& name) {
  // Does nothing when the bus never opened; unlike the others, it does not try to open it.
  if (busOk) bus.releaseName(name);
}

namespace {
// Reads a millisecond limit from the environment. A missing or unparsable value, or one outside
// 1..3600000, gives the fallback; for example, "0" and "5000000" both do.
int LimitMs(const char* variable, int fallback) {
  const char* v = std::getenv(variable);
  const long n = v ? std::strtol(v, nullptr, 10) : 0;
  return n > 0 && n <= 3600000 ? static_cast<int>(n) : fallback;
}

// What a caller knows of its callee's work on its call: when it last confirmed it, and a question
// under way.
struct Confirmation {
  // Times are measured in milliseconds on the call's own clock. Because confirmedAt starts at 0,
  // the start of the call counts as the first confirmation.
  std::int64_t confirmedAt = 0;
  std::int64_t askedAt = 0;
  // Holds the serial of the pending Serving question, or 0 when none is pending.
  std::uint32_t asking = 0;
  bool refused = false;  // the callee serves no such call
};
}  // namespace

int EventTimeoutMs() {
  // The variable is read once, on first use, so later changes to it have no effect.
  static const int ms = LimitMs("KITRA_COM_EVENT_TIMEOUT_MS", 20000);
  return ms;
}

int CallTimeoutMs() {
  static const int ms = LimitMs("KITRA_COM_CALL_TIMEOUT_MS", 60000);
  return ms;
}

Message Runtime::call(const std::string& dest, const std::string& path, const char* member,
                      std::string_view payload, bool* transportFailed, int timeoutMs) {
  if (transportFailed) *transportFailed = false;
  bool timedOut = false;
  // On failure, this either sets *transportFailed and returns an empty message, or raises an
  // error. It raises RPC_E_TIMEOUT when the wait ran out and ServerUnavailable otherwise.
  auto fail = [&]() -> Message {
    if (transportFailed) {
      *transportFailed = true;
      return {};
    }
    if (timedOut)
      throw vb::Error(RPC_E_TIMEOUT, {}, "Automation error\r\nThis operation returned because the timeout period expired.");
    RaiseError(err::ServerUnavailable);
  };
  // A destination already marked dead fails at once, without touching the bus.
  if (!ensureBus() || peerDead(dest)) return fail();
  const std::uint32_t serial = bus.send(dest, path, member, payload, true);
  if (!serial) return fail();
  Transport::Limit limit;
  // The check holds this object strongly and the reply callback holds it weakly, so an answer that
  // arrives after the call has returned is ignored.
  auto known = std::make_shared<Confirmation>();
  if (timeoutMs > 0) {
    limit.timeoutMs = timeoutMs;
  } else {
    // the callee is asked every few seconds whether it still serves the call
    QElapsedTimer clock;
    clock.start();
    // Returning false ends the wait. With a CallTimeoutMs of 60000, a question goes out at most
    // every 2000 ms while none is pending. The wait stops once the last confirmation is more than
    // 60000 ms old, or once the callee says it does not serve this serial.
    limit.check = [this, dest, serial, known, clock] {
      const std::int64_t now = clock.elapsed();
      if (known->refused) return false;
      if (now - known->confirmedAt > CallTimeoutMs()) return false;
      if (known->asking || now - std::max(known->confirmedAt, known->askedAt) < 2000) return true;
      wire::Writer w;
      w.u32(serial);
      std::weak_ptr<Confirmation> of = known;
      known->askedAt = now;
      known->asking = bus.ask(dest, "/com", "Serving", w.view(), [of](const Message& r) {
        auto k = of.lock();
        if (!k) return;
        k->asking = 0;
        if (r.isError()) {
          // a peer that knows no such question serves no call of ours; one that has gone, or whose
          // name has passed on, tells nothing (the bus reports a callee that has gone)
          const std::string_view e = r.errorName();
          k->refused = e == "org.freedesktop.DBus.Error.UnknownMethod" || e == "org.freedesktop.DBus.Error.UnknownObject";
          return;
        }
        wire::Reader rd(r.bytes());
        // A reply whose first byte is 1 confirms the call as of the moment the question was asked,
        // not when the answer came. Any other reply means the callee no longer has this call.
        if (rd.left() >= 1 && rd.u8() == 1) k->confirmedAt = k->askedAt;
        else k->refused = true;
      });
      return true;
    };
  }
  // Incoming calls are served during the wait, and these counters tell the rest of the runtime
  // that the process is inside a nested call.
  ++depth;
  ++busyPumps;
  ++nestedCalls;
  Message reply = bus.wait(serial, limit, &timedOut);
  --nestedCalls;
  --busyPumps;
  --depth;
  // A question still pending is forgotten, so its reply is no longer awaited.
  if (known->asking) bus.forget(known->asking);
  // If tryEnd deferred ending during the wait, it is retried now that depth has dropped.
  afterNested();
  if (timedOut) DebugNote("call %s to %s: no answer in time", member, dest.c_str());
  if (!reply) return fail();
  if (reply.isError()) {
    // Only unique names, which start with ':', are marked dead, because a well-known name can get
    // a new owner later.
    if (PeerMissing(reply.errorName()) && !dest.empty() && dest[0] == ':') deadPeers.insert(dest);
    return fail();
  }
  return reply;
}

void Runtime::post(const std::string& dest, const std::string& path, const char* member, std::string_view payload) {
  // The message is dropped silently during exit, without a bus, or when the peer is dead.
  if (exiting || !ensureBus() || peerDead(dest)) return;
  bus.send(dest, path, member, payload, false);  // sent without expecting a reply
}

void Runtime::watchPeer(const std::string& name) {
  // Each name is watched at most once, and the process's own unique name is never watched.
  if (name.empty() || name == unique || watched.count(name) || !bus.watchName(name)) return;
  watched.insert(name);
  // the peer may have gone before the watch was set
  bus.askNameHasOwner(name, [this, name](bool hasOwner) {
    if (!hasOwner) peerGone(name);
  });
}

void Runtime::ownerChanged(const std::string& name, const std::string& newOwner) {
  // An empty new owner means the name was lost, but only a watched name counts as a peer gone.
  if (newOwner.empty()) {
    if (watched.count(name)) peerGone(name);
    return;
  }
  // The class name is only noted as seen, while the private name also ends the wait's loop.
  for (StartWait* w : startWaits) {
    if (name == w->cls) w->classSeen = true;
    if (name == w->own) {
      w->ownSeen = true;
      w->loop->quit();
    }
  }
}

void Runtime::peerGone(const std::string& name) {
  // The gone peer's references to every export are dropped. An export that no other client holds
  // is removed from both maps.
  deadPeers.insert(name);
  if (watched.erase(name)) bus.unwatchName(name);
  std::vector<std::shared_ptr<Dispatch>> dropped;
  for (auto it = exports.begin(); it != exports.end();) {
    if (it->second.clients.erase(name) && it->second.clients.empty()) {
      dropped.push_back(it->second.object);
      exportIds.erase(it->second.object.get());
      it = exports.erase(it);
    } else {
      ++it;
    }
  }
  // Removed objects are held in dropped until the loop has finished with the maps, so the last
  // references to them go only at this point.
  dropped.clear();  // terminate code runs here
  lifetimeCheck();
}

// Lifetime -----------------------------------------------------------------------------------
long Runtime::externalRefs() const {
  long n = 0;
  for (const auto& [id, e] : exports)
    for (const auto& [client, c] : e.clients) n += c;
  return n;
}

bool Runtime::keptAlive() const {
  // Under OfficeHost only shown windows keep the process alive; under any other policy, any loaded
  // window does.
  return locks > 0 || userControl || (policy == ServerLifetime::OfficeHost ? shownWindows : windows) > 0;
}

void Runtime::lifetimeCheck() {
  // Only a process started for COM ends by itself. endScheduled collapses several checks made in
  // one event-loop turn into a single scheduled tryEnd.
  if (!startedForCom || endScheduled || externalRefs() > 0 || keptAlive()) return;
  endScheduled = true;
  QTimer::singleShot(0, [this] {
    endScheduled = false;
    tryEnd();
  });
}

void Runtime::tryEnd() {
  if (!startedForCom || externalRefs() > 0 || keptAlive()) return;
  // Ending inside a nested loop or call is deferred, and afterNested retries once depth is back to
  // 0.
  if (depth > 0) {
    endPending = true;
    return;
  }
  // no new creations from here on; serve what is already on its way
  for (auto& [cookie, c] : classObjects)
    if (!c.revoked) releaseClassNames(c);
  DebugNote("ending: class names released");
  // Events are pumped once, so that requests already on their way are served. If serving them adds
  // references, keeps the process alive or leaves it nested, the names are taken back and the end
  // is abandoned.
  DoEvents();
  if (externalRefs() > 0 || keptAlive() || depth > 0) {
    for (auto& [cookie, c] : classObjects)
      if (!c.revoked) requestClassNames(c);
    DebugNote("served while ending: class names requested again");
    return;
  }
  DebugNote("ends");
  // Exits the innermost loop run by RunMessageLoop, or the application when there is none.
  if (topLoop) topLoop->exit(0);
  else QCoreApplication::exit(0);
}

void Runtime::afterNested() {
  if (endPending && depth == 0) {
    endPending = false;
    lifetimeCheck();
  }
}

// Helpers -----------------------------------------------------------------------------------
bool Debugging() {
  static const bool on = std::getenv("KITRA_COM_DEBUG") != nullptr;
  return on;
}

void DebugNote(const char* format, ...) {
  if (!Debugging()) return;
  timespec now{};
  // The timestamp is monotonic milliseconds, for example 12 s and 345000000 ns print as 12345.
  clock_gettime(CLOCK_MONOTONIC, &now);
  char text[1024];
  va_list args;
  va_start(args, format);
  // Text longer than 1023 characters is truncated.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "com %d %lld: %s\n", static_cast<int>(getpid()),
               static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000, text);
}

// Keeps only the hex digits, uppercased; for example, "{ab-12}" gives "AB12".
std::string ClsidHex(const std::string& clsid) {
  std::string h;
  for (char c : clsid)
    if (std::isxdigit(static_cast<unsigned char>(c))) h += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return h;
}

}  // namespace detail

// Apartment ----------------------------------------------------------------------------------
using detail::Rt;

namespace {
ApplicationMaker g_maker = nullptr;
}  // namespace

void SetApplicationMaker(ApplicationMaker maker) { g_maker = maker; }

QCoreApplication* Application() {
  // An existing application is reused. When no display variable is set, Qt is told to use the
  // offscreen platform so that a GUI application can still be created.
  if (QCoreApplication* existing = QCoreApplication::instance()) return existing;
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // argc and argv are static because QCoreApplication requires them to stay valid for the
  // application's lifetime.
  static std::string name = detail::ProgramName();
  static int argc = 1;
  static char* argv[] = {name.data(), nullptr};
  QCoreApplication* app = g_maker ? g_maker(argc, argv) : new QGuiApplication(argc, argv);
  // Closing the last window must not quit; only the lifetime rules decide when the process ends.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  return app;
}

void DoEvents() {
  detail::Runtime& rt = Rt();
  // While events are pumped here, WaitingForInput reports false.
  ++rt.busyPumps;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  --rt.busyPumps;
}

int RunMessageLoop() {
  detail::Runtime& rt = Rt();
  rt.ensureBus();
  QEventLoop loop;
  QEventLoop* outer = rt.topLoop;
  rt.topLoop = &loop;
  // The message loop waits for input, so the busy pumps of outer levels are hidden while it runs
  // and restored afterwards.
  const int busy = std::exchange(rt.busyPumps, 0);
  int code = loop.exec();
  rt.busyPumps = busy;
  rt.topLoop = outer;
  return code;
}

void QuitMessageLoop(int code) {
  detail::Runtime& rt = Rt();
  if (rt.topLoop) rt.topLoop->exit(code);
  else QCoreApplication::exit(code);
}

void RunModalLoop(const std::function<bool()>& done) {
  detail::Runtime& rt = Rt();
  ++rt.depth;
  const int busy = std::exchange(rt.busyPumps, 0);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  rt.busyPumps = busy;
  --rt.depth;
  rt.afterNested();
}

void WakeModalLoops() {
  if (QCoreApplication* app = QCoreApplication::instance()) QCoreApplication::postEvent(app, new QEvent(QEvent::User));
}

int LoopDepth() { return Rt().depth; }
bool WaitingForInput() { return Rt().busyPumps == 0; }

void EndProcess(int exitCode) {
  std::fflush(nullptr);
  // Messages already sent (replies, posted window actions, releases) leave the process first: a
  // round trip to the bus daemon on the same connection comes back only after them.
  if (QCoreApplication::instance()) {
    detail::Runtime& rt = Rt();
    // The round trip waits at most 2000 ms, so an unresponsive bus delays the exit by no more than
    // that.
    if (rt.busOk) rt.bus.roundTrip(2000);
  }
  // _exit skips atexit handlers and static destructors, so the atexit flush set up in ensureBus
  // does not run on this path.
  _exit(exitCode);
}

void AddLifetimeLock() { ++Rt().locks; }
void ReleaseLifetimeLock() {
  detail::Runtime& rt = Rt();
  // The lock count never goes below zero, so an unmatched release only triggers a check.
  if (rt.locks > 0) --rt.locks;
  rt.lifetimeCheck();
}

void SetServerLifetime(ServerLifetime policy) {
  Rt().policy = policy;
  Rt().lifetimeCheck();
}
void SetUserControl(bool on) {
  Rt().userControl = on;
  Rt().lifetimeCheck();
}
bool UserControl() { return Rt().userControl; }
void AddWindowLock(bool shown) {
  detail::Runtime& rt = Rt();
  ++rt.windows;
  // A shown window is counted in both windows and shownWindows.
  if (shown) ++rt.shownWindows;
}
void ReleaseWindowLock(bool shown) {
  detail::Runtime& rt = Rt();
  if (rt.windows > 0) --rt.windows;
  if (shown && rt.shownWindows > 0) --rt.shownWindows;
  rt.lifetimeCheck();
}
void SetWindowShown(bool wasShown, bool shown) {
  // Only a change in visibility adjusts shownWindows.
  if (wasShown == shown) return;
  detail::Runtime& rt = Rt();
  if (shown) ++rt.shownWindows;
  else if (rt.shownWindows > 0) --rt.shownWindows;
  rt.lifetimeCheck();
}

void SetStartedForCom(bool on) {
  detail::Runtime& rt = Rt();
  rt.startedForCom = on;
  if (on && rt.ensureBus()) {
    // a server whose bus has gone has no clients any more
    auto* watchdog = new QTimer(QCoreApplication::instance());
    QObject::connect(watchdog, &QTimer::timeout, [] {
      if (!Rt().bus.connected()) EndProcess(0);
    });
    watchdog->start(1000);
  }
  if (on) {
    // a server that nobody ever asks for an object goes away after a while
    QTimer::singleShot(60000, [] {
      detail::Runtime& r = Rt();
      if (!r.everServed) r.lifetimeCheck();
    });
  }
}
bool StartedForCom() { return Rt().startedForCom; }
long ExternalReferenceCount() { return Rt().externalRefs(); }

// Bus access for the platform -----------------------------------------------------------------
namespace bus {
bool Available() { return Rt().ensureBus(); }
std::string UniqueName() { return Rt().ensureBus() ? Rt().unique : std::string(); }
std::string ScopedName(const std::string& suffix) { return Rt().scoped(suffix); }
void SetPostHandler(const std::string& path, std::function<void(const QByteArray&)> handler) {
  Rt().ensureBus();
  // Handlers are stored under the full object path "/com/post/<path>", which is the path Post
  // sends to.
  Rt().postHandlers["/com/post/" + path] = std::move(handler);
}
void RemovePostHandler(const std::string& path) { Rt().postHandlers.erase("/com/post/" + path); }
bool Post(const std::string& destination, const std::string& path, const QByteArray& payload) {
  detail::Runtime& rt = Rt();
  // Returns true once the message is handed to post, not when the peer receives it.
  if (!rt.ensureBus() || destination.empty() || rt.peerDead(destination)) return false;
  rt.post(destination, "/com/post/" + path, "Post",
          std::string_view(payload.constData(), static_cast<std::size_t>(payload.size())));
  return true;
}
}  // namespace bus

}  // namespace com
