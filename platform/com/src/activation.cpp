#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sys/types.h>
#include <unistd.h>

#include "com/apartment.h"
#include "com/com.h"
#include "com/server.h"
#include "runtime.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/guid.h"
#include "win/library.h"
#include "win/paths.h"
#include "win/process.h"
#include "win/registry.h"

namespace com {
namespace {

using detail::ClsidHex;
using detail::Rt;
using detail::Message;
using detail::Runtime;

std::string ReadDefault(const std::string& key) {
  std::string v;
  if (!win::RegReadString(win::HKEY_CLASSES_ROOT, key, "", &v)) return {};
  return v;
}

bool ProcessAlive(qint64 pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return false;
  std::size_t p = line.rfind(')');
  return p != std::string::npos && p + 2 < line.size() && line[p + 2] != 'Z' && line[p + 2] != 'X';
}

int StartTimeoutMs() {
  if (const char* t = std::getenv("KITRA_COM_START_TIMEOUT_MS")) {
    int v = std::atoi(t);
    if (v > 0) return v;
  }
  return 30000;
}

enum class Started { Registered, EndedWithoutRegistering, Failed };

// Starts in a row whose server registered and was gone when asked before a creation gives up.
constexpr int kMaxUnaskedEnds = 16;

// The steps of one creation, printed when it fails and KITRA_COM_DEBUG is set.
class Trace {
 public:
  Trace() { clock_.start(); }
  void operator()(const std::string& step) {
    if (detail::Debugging()) text_ += "  +" + std::to_string(clock_.elapsed()) + " ms " + step + "\n";
  }
  void round(const char* why) {
    (*this)(std::string("goes round: ") + why);
    detail::DebugNote("creation goes round: %s", why);
  }
  void fail(const char* where) {
    if (detail::Debugging())
      detail::DebugNote("creation refused (%s) after %lld ms:\n%s", where, static_cast<long long>(clock_.elapsed()),
                        text_.c_str());
  }

 private:
  QElapsedTimer clock_;
  std::string text_;
};

// How a start ended, and whether the class's name had an owner at some moment of its wait.
struct Start {
  Started how = Started::Failed;
  bool classOwned = false;
};

// Starts the registered program of a class with "/Embedding" for one creation (its token in the
// environment) and waits, serving calls, until the program serves the class under ownName (the
// class's name for that token), the program has ended, or the start time-out passed. The names
// are watched from before the start, so a program that registered and ended again before this wait
// looked still counts as registered, and one that ended without registering is known to have lost
// to another server when the class's name had an owner meanwhile.
Start StartServer(Runtime& rt, const std::string& commandLine, const std::string& className, const std::string& ownName,
                  const std::string& token, Trace& trace) {
  std::vector<std::string> args;
  std::string program = win::ParseCommandLine(commandLine, &args);
  win::MappedPath mp = win::MapPath(program);
  if (!mp.ok || access(mp.host.c_str(), X_OK) != 0) return {};
  QStringList qargs;
  for (const std::string& a : args) qargs << QString::fromStdString(a);
  qargs << QStringLiteral("/Embedding");
  QProcess process;
  process.setProgram(QString::fromStdString(mp.host));
  process.setArguments(qargs);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(detail::kActivationTokenVariable), QString::fromStdString(token));
  process.setProcessEnvironment(env);

  QEventLoop loop;
  Runtime::StartWait wait{ownName, className, &loop};
  const bool watchingOwn = rt.bus.watchName(ownName), watchingClass = rt.bus.watchName(className);
  rt.startWaits.push_back(&wait);
  // the daemon has the watches before it answers this, and before the program can ask for a name
  wait.classSeen = rt.nameHasOwner(className);
  qint64 pid = 0;
  const bool launched = process.startDetached(&pid);
  if (launched) trace("started pid " + std::to_string(pid) + " for token " + token);
  QElapsedTimer clock;
  clock.start();
  const int timeout = StartTimeoutMs();
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (rt.nameHasOwner(ownName) || !ProcessAlive(pid) || clock.elapsed() > timeout) loop.quit();
  });
  if (launched) {
    poll.start();
    ++rt.depth;
    ++rt.busyPumps;
    if (!wait.ownSeen && !rt.nameHasOwner(ownName)) loop.exec();
    poll.stop();
    // the owner changes that the bus sent before this moment are handled before the outcome is read
    rt.bus.roundTrip(5000);
    rt.bus.pump();
    --rt.busyPumps;
    --rt.depth;
    rt.afterNested();
  }
  std::erase(rt.startWaits, &wait);
  if (watchingOwn) rt.bus.unwatchName(ownName);
  if (watchingClass) rt.bus.unwatchName(className);
  if (!launched) return {};
  Start s;
  const bool alive = ProcessAlive(pid);
  s.how = wait.ownSeen || rt.nameHasOwner(ownName) ? Started::Registered
          : alive                                  ? Started::Failed
                                                   : Started::EndedWithoutRegistering;
  s.classOwned = wait.classSeen;
  trace(std::string("wait ended after ") + std::to_string(clock.elapsed()) + " ms: own name " +
        (wait.ownSeen ? "had an owner" : "never owned") + ", class name " +
        (wait.classSeen ? "had an owner" : "never owned") + ", pid " + (alive ? "alive" : "gone"));
  return s;
}

Object CreateInproc(Runtime& rt, const std::string& clsid, const std::string& path) {
  win::HMODULE h = win::LoadLibrary(path);
  if (!h) RaiseError(err::CantCreateObject);
  auto fn = reinterpret_cast<DllGetClassObjectFn>(win::GetProcAddress(h, "DllGetClassObject"));
  void* out = nullptr;
  HRESULT hr = fn ? fn(clsid.c_str(), "{00000001-0000-0000-C000-000000000046}", &out) : CLASS_E_CLASSNOTAVAILABLE;
  if (hr < 0 || !out) {
    win::FreeLibrary(h);
    RaiseError(err::CantCreateObject);
  }
  bool known = false;
  for (void* l : rt.libraries) known = known || l == h;
  if (known) win::FreeLibrary(h);  // one load per library is enough
  else rt.libraries.push_back(h);
  Object o = static_cast<ClassFactory*>(out)->CreateInstance();
  if (o.IsNothing()) RaiseError(err::CantCreateObject);
  return o;
}

// The outcome of one CreateInstance call: the object, or why there is none.
enum class Served { Object, NotServed, Raised };

Served AskForInstance(Runtime& rt, const std::string& busName, const std::string& hex, Object* out) {
  bool transport = false;
  Message reply = rt.call(busName, "/com/class/" + hex, "CreateInstance", {}, &transport);
  if (transport) return Served::NotServed;  // the server ended or revoked on the way
  try {
    wire::Reader r(reply.bytes());
    std::uint8_t status = r.u8();
    if (status == 2) return Served::NotServed;
    if (status == 1) {
      std::int32_t number = r.i32();
      std::string source = r.str(), description = r.str(), helpFile = r.str();
      std::int32_t context = r.i32();
      throw vb::Error(number, source, description, helpFile, context);
    }
    // the object comes from the process that answered
    *out = rt.readObject(r, reply.sender());
  } catch (const wire::Malformed&) {
    return Served::Raised;
  }
  return out->IsNothing() ? Served::Raised : Served::Object;
}

// A server already serving the class (multiple-use) is asked first. Otherwise this client starts a
// server of its own and asks it under the name of that start: a single-use server serves only the
// client that started it, so simultaneous creations never take each other's server.
// The creation goes round again, without a limit, only while a server that answers may be starting
// or ending: the server asked had ended meanwhile; the start lost the class's name to another
// server (it ended without registering while the name had an owner); or it registered and ended
// before it was asked (a multiple-use server that served another client first). It fails when
// the program cannot be started, ends without registering while no other server held the class,
// or neither registers nor ends within the start time-out while no other server holds the class.
Object CreateLocal(Runtime& rt, const std::string& clsid, const std::string& commandLine) {
  if (!rt.ensureBus()) RaiseError(err::CantCreateObject);
  static unsigned starts = 0;
  const std::string hex = ClsidHex(clsid);
  const std::string name = rt.scoped("C" + hex);
  Object o;
  std::string me;
  for (char c : rt.unique) me += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  Trace trace;
  // servers that registered and ended unasked, one after another: a program that dies at its first
  // call (not a race) would otherwise be started without end
  int unaskedEnds = 0;
  for (int attempt = 0;; ++attempt) {
    const bool owned = rt.nameHasOwner(name);
    trace("attempt " + std::to_string(attempt) + ": class name " + (owned ? "owned" : "free"));
    if (owned) {
      Served s = AskForInstance(rt, name, hex, &o);
      if (s == Served::Object) return o;
      trace(std::string("asked the class name: ") + (s == Served::NotServed ? "not served" : "nothing"));
    }
    const std::string token = me + "_" + std::to_string(++starts);
    const std::string own = name + ".A" + token;
    const Start started = StartServer(rt, commandLine, name, own, token, trace);
    if (started.how == Started::Failed) {
      if (!rt.nameHasOwner(name)) {
        trace.fail("the program did not start or register, and no other server holds the class");
        RaiseError(err::CantCreateObject);
      }
      trace.round("the start failed, but another server holds the class now");
      continue;
    }
    if (started.how == Started::EndedWithoutRegistering) {
      if (!started.classOwned) {
        trace.fail("the program ended without registering, and no other server held the class");
        RaiseError(err::CantCreateObject);
      }
      trace.round("the start lost to another server");
      continue;
    }
    switch (AskForInstance(rt, own, hex, &o)) {
      case Served::Object: return o;
      case Served::Raised:
        trace.fail("the server's answer held no object");
        RaiseError(err::CantCreateObject);
      case Served::NotServed:
        if (++unaskedEnds == kMaxUnaskedEnds) {
          trace.fail("each server started registered and ended before it served");
          RaiseError(err::CantCreateObject);
        }
        trace.round("the server registered and ended before it was asked");
        break;
    }
  }
}

}  // namespace

// Class IDs -----------------------------------------------------------------------------------
bool NormalizeClsid(std::string_view text, std::string* clsid) {
  win::GUID guid;
  if (!win::ParseGuid(text, &guid)) return false;
  *clsid = win::GuidToString(guid);
  return true;
}

bool CLSIDFromProgID(std::string_view progId, std::string* clsid) {
  std::string p(progId);
  for (int hop = 0; hop < 4 && !p.empty(); ++hop) {
    std::string c = ReadDefault(p + "\\CLSID");
    if (!c.empty()) return NormalizeClsid(c, clsid);
    p = ReadDefault(p + "\\CurVer");
  }
  return false;
}

bool ProgIDFromCLSID(std::string_view clsid, std::string* progId) {
  std::string c;
  if (!NormalizeClsid(clsid, &c)) return false;
  std::string p = ReadDefault("CLSID\\" + c + "\\ProgID");
  if (p.empty()) return false;
  *progId = p;
  return true;
}

// Creation ------------------------------------------------------------------------------------
Object CreateObjectFromClsid(std::string_view clsidText) {
  Runtime& rt = Rt();
  std::string clsid;
  if (!NormalizeClsid(clsidText, &clsid)) RaiseError(err::CantCreateObject);
  const std::string key = "CLSID\\" + clsid;
  std::string inproc;
  if (win::RegReadString(win::HKEY_CLASSES_ROOT, key + "\\InprocServer32", "", &inproc) && !inproc.empty())
    return CreateInproc(rt, clsid, inproc);
  std::string local;
  if (win::RegReadString(win::HKEY_CLASSES_ROOT, key + "\\LocalServer32", "", &local) && !local.empty())
    return CreateLocal(rt, clsid, local);
  detail::DebugNote("creation refused: %s has no server registered", clsid.c_str());
  RaiseError(err::CantCreateObject);
}

Object CreateObject(std::string_view progIdOrClsid) {
  std::string clsid;
  if (!progIdOrClsid.empty() && progIdOrClsid.front() == '{') return CreateObjectFromClsid(progIdOrClsid);
  if (!CLSIDFromProgID(progIdOrClsid, &clsid)) {
    detail::DebugNote("creation refused: no class of ProgID %.*s", static_cast<int>(progIdOrClsid.size()),
                      progIdOrClsid.data());
    RaiseError(err::CantCreateObject);
  }
  return CreateObjectFromClsid(clsid);
}

Object GetObject(std::string_view path, std::string_view progId) {
  if (!path.empty()) RaiseError(err::FileOrClassNotFound);
  std::string clsid;
  if (!CLSIDFromProgID(progId, &clsid)) RaiseError(err::CantCreateObject);
  Object o = GetActiveObject(clsid);
  if (o.IsNothing()) RaiseError(err::CantCreateObject);
  return o;
}

// Running objects -----------------------------------------------------------------------------
long RegisterActiveObject(const Object& object, std::string_view clsidText, int flags) {
  Runtime& rt = Rt();
  std::string clsid;
  if (object.IsNothing() || !NormalizeClsid(clsidText, &clsid)) RaiseError(err::InvalidProcedureCall);
  bool first = true;
  for (auto& [cookie, e] : rt.rot) first = first && e.clsid != clsid;
  if (first) rt.requestName(rt.scoped("R" + ClsidHex(clsid)), true);
  long cookie = rt.nextCookie++;
  detail::RotEntry e;
  e.clsid = clsid;
  if (flags == ACTIVEOBJECT_WEAK) {
    e.weak = object.ptr();
  } else {
    e.strong = object.ptr();
    ++rt.locks;
  }
  rt.rot[cookie] = std::move(e);
  return cookie;
}

void RevokeActiveObject(long cookie) {
  Runtime& rt = Rt();
  auto it = rt.rot.find(cookie);
  if (it == rt.rot.end()) return;
  std::string clsid = it->second.clsid;
  bool strong = static_cast<bool>(it->second.strong);
  std::shared_ptr<Dispatch> keep = std::move(it->second.strong);
  rt.rot.erase(it);
  bool last = true;
  for (auto& [c, e] : rt.rot) last = last && e.clsid != clsid;
  if (last) rt.releaseName(rt.scoped("R" + ClsidHex(clsid)));
  keep.reset();
  if (strong) ReleaseLifetimeLock();
}

Object GetActiveObject(std::string_view clsidText) {
  Runtime& rt = Rt();
  std::string clsid;
  if (!NormalizeClsid(clsidText, &clsid)) return Object();
  for (auto& [cookie, e] : rt.rot) {
    if (e.clsid != clsid) continue;
    Object o = e.strong ? Object(e.strong) : Object(e.weak.lock());
    if (!o.IsNothing()) return o;
  }
  if (!rt.ensureBus()) return Object();
  std::string name = rt.scoped("R" + ClsidHex(clsid));
  if (!rt.nameHasOwner(name)) return Object();
  bool transport = false;
  Message reply = rt.call(name, "/com/rot/" + ClsidHex(clsid), "GetActiveObject", {}, &transport);
  if (transport) return Object();
  try {
    wire::Reader r(reply.bytes());
    if (r.u8() != 0) return Object();
    return rt.readObject(r, reply.sender());
  } catch (const wire::Malformed&) {
    return Object();
  }
}

// Class objects -------------------------------------------------------------------------------
long RegisterClassObject(const ClassInfo& info) {
  Runtime& rt = Rt();
  std::string clsid;
  if (!NormalizeClsid(info.clsid, &clsid) || !rt.ensureBus()) return 0;
  detail::ClassObject co;
  co.info = info;
  co.hex = ClsidHex(clsid);
  const std::string name = rt.scoped("C" + co.hex);
  // Started for one creation: its client waits on the name of its token. A single-use class is
  // served to that client alone; a multiple-use one under the class's name as well (one process
  // serves all: a server that another start beat ends, and its client finds the winner).
  if (!rt.activationToken.empty()) {
    if (info.instancing != Instancing::SingleUse) {
      if (!rt.requestName(name, false)) {
        detail::DebugNote("token %s: the class name is taken, not serving", rt.activationToken.c_str());
        return 0;
      }
      co.busName = name;
    }
    co.privateName = name + ".A" + rt.activationToken;
    if (!rt.requestName(co.privateName, false)) {
      rt.releaseClassNames(co);
      return 0;
    }
    detail::DebugNote("token %s: serving", rt.activationToken.c_str());
  } else {
    co.busName = name;
    if (!rt.requestName(co.busName, false)) return 0;
  }
  long cookie = rt.nextCookie++;
  rt.classObjects[cookie] = std::move(co);
  return cookie;
}

void RevokeClassObject(long cookie) {
  Runtime& rt = Rt();
  auto it = rt.classObjects.find(cookie);
  if (it == rt.classObjects.end()) return;
  if (!it->second.revoked) rt.releaseClassNames(it->second);
  rt.classObjects.erase(it);
}

ServerSwitch ParseServerSwitch(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.size() < 2 || (a[0] != '/' && a[0] != '-')) continue;
    std::string w = win::ToAsciiLower(a.substr(1));
    if (w == "embedding" || w == "automation") return ServerSwitch::Embedding;
    if (w == "regserver" || w == "register") return ServerSwitch::Regserver;
    if (w == "unregserver" || w == "unregister") return ServerSwitch::Unregserver;
  }
  return ServerSwitch::None;
}

int ServerMain(int argc, char** argv, const std::vector<ClassInfo>& classes, const std::function<int()>& normalStart) {
  switch (ParseServerSwitch(argc, argv)) {
    case ServerSwitch::Regserver: {
      std::string path = win::GetModuleFileName();
      for (const ClassInfo& c : classes) RegisterLocalServerClass(c, path);
      return 0;
    }
    case ServerSwitch::Unregserver:
      for (const ClassInfo& c : classes) UnregisterClass(c);
      return 0;
    case ServerSwitch::Embedding: {
      SetStartedForCom(true);
      bool any = false;
      for (const ClassInfo& c : classes) any = RegisterClassObject(c) != 0 || any;
      if (!any) return 0;  // another process serves these classes already (it won a race of starts)
      return RunMessageLoop();
    }
    case ServerSwitch::None:
      break;
  }
  for (const ClassInfo& c : classes) RegisterClassObject(c);
  if (normalStart) return normalStart();
  SetStartedForCom(true);
  return RunMessageLoop();
}

// In-process servers --------------------------------------------------------------------------
namespace {
class Factory : public ClassFactory {
 public:
  Factory(std::function<Object()> create, long* locks) : create_(std::move(create)), locks_(locks) {}
  Object CreateInstance() override {
    if (!create_) RaiseError(err::CantCreateObject);
    return create_();
  }
  void LockServer(bool lock) override { *locks_ += lock ? 1 : -1; }

 private:
  std::function<Object()> create_;
  long* locks_;
};
}  // namespace

InprocModule::InprocModule(std::vector<ClassInfo> classes)
    : classes_(std::move(classes)), moduleAddress_(__builtin_return_address(0)) {}

HRESULT InprocModule::GetClassObject(const char* clsidText, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  std::string clsid;
  if (!clsidText || !NormalizeClsid(clsidText, &clsid)) return CLASS_E_CLASSNOTAVAILABLE;
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    std::string c;
    if (!NormalizeClsid(classes_[i].clsid, &c) || c != clsid) continue;
    if (factories_.size() < classes_.size()) factories_.resize(classes_.size());
    if (!factories_[i]) factories_[i] = std::make_unique<Factory>(classes_[i].create, &locks_);
    *out = factories_[i].get();
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT InprocModule::CanUnloadNow() const {
  return ModuleObjectCount(moduleAddress_) == 0 && locks_ == 0 ? S_OK : S_FALSE;
}

HRESULT InprocModule::RegisterServer(const void* addressInLibrary) const {
  std::string path = ModuleWindowsPath(addressInLibrary);
  if (path.empty()) return SELFREG_E_CLASS;
  for (const ClassInfo& c : classes_) {
    HRESULT hr = RegisterInprocServerClass(c, path);
    if (hr != S_OK) return hr;
  }
  return S_OK;
}

HRESULT InprocModule::UnregisterServer() const {
  HRESULT result = S_OK;
  for (const ClassInfo& c : classes_) {
    HRESULT hr = UnregisterClass(c);
    if (hr != S_OK) result = hr;
  }
  return result;
}

std::string ModuleWindowsPath(const void* addressInLibrary) {
  Dl_info info{};
  if (!dladdr(addressInLibrary, &info) || !info.dli_fname) return {};
  char* real = realpath(info.dli_fname, nullptr);
  if (!real) return {};
  std::string p = real;
  std::free(real);
  return win::WindowsPathOf(p);
}

void FreeUnusedLibraries() {
  Runtime& rt = Rt();
  for (auto it = rt.libraries.begin(); it != rt.libraries.end();) {
    auto fn = reinterpret_cast<DllCanUnloadNowFn>(win::GetProcAddress(*it, "DllCanUnloadNow"));
    if (fn && fn() == S_OK) {
      win::FreeLibrary(*it);
      it = rt.libraries.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace com
