// The COM runtime of the wire's fuzz targets: no bus, this process named as a connection on one, and
// objects of this process exported under fixed ids: two handed to the peer whose bytes are read,
// one to another connection only.
#pragma once
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "../platform/com/src/runtime.h"
#include "com/dispatch.h"
#include "fuzz_prefix.h"

namespace fuzzing::com_wire {

inline const std::string kSelf = ":1.7";
inline const std::string kPeer = ":1.8";
inline const std::string kStranger = ":1.9";

// Ids of the exported objects: the peer's two, the other connection's one.
inline const com::wire::ObjectId kPeersObject{0x0123456789abcdefull, 1}, kPeersSink{0x0123456789abcdefull, 2},
    kStrangersObject{0x0123456789abcdefull, 3};

// What an object of the targets was asked, for the checks of each input.
struct Trail {
  bool strangersObjectUsed = false;
};
inline Trail& Seen() {
  static Trail t;
  return t;
}

// Echo(x) returns x, Bump(ByRef a, ByRef b) changes both, Hold(o) keeps o, CallHeld(name) calls it,
// Nest(n) returns arrays nested n deep, BeforeSave(Doc, ByRef Trail, ByRef Cancel) is the event.
class Target : public com::DispatchBase {
 public:
  explicit Target(bool strangers) : DispatchBase("Target"), strangers_(strangers) {
    AddMethod("Echo", [this](com::Args& a) {
      used();
      return a.size() ? com::Variant(a[0]) : com::Variant();
    });
    AddMethod("Bump", [this](com::Args& a) {
      used();
      for (std::size_t i = 0; i < a.size(); ++i) a[i] = com::Variant(static_cast<int>(i));
      return com::Variant("done");
    });
    AddMethod("Hold", [this](com::Args& a) {
      used();
      held = a.size() ? a[0].ToObject() : com::Object();
      return com::Variant();
    });
    AddMethod("CallHeld", [this](com::Args& a) {
      used();
      return com::Invoke(held, a.size() ? a[0].ToString() : "Echo", com::DISPATCH_METHOD, {com::Arg(1)});
    });
    AddMethod("Nest", [this](com::Args& a) {
      used();
      com::Variant v(1);
      for (std::int32_t i = 0, n = a.size() ? std::min(a[0].ToLong(), std::int32_t{100}) : 0; i < n; ++i)
        v = com::Variant::Array({v});
      return v;
    });
    AddMethod("BeforeSave", [this](com::Args& a) {
      used();
      if (a.size() > 1) a[1] = com::Variant(a[1].ToString() + "x");
      if (a.size() > 2) a[2] = com::Variant(true);
      return com::Variant();
    });
  }
  com::Object held;

 private:
  void used() {
    if (strangers_) Seen().strangersObjectUsed = true;
  }
  bool strangers_;
};

// The runtime, its exports set up afresh for each input.
inline com::detail::Runtime& Init() {
  static bool once = false;
  if (!once) {
    once = true;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no bus: what would be sent goes nowhere
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  com::detail::Runtime& rt = com::detail::Rt();
  rt.busTried = true;
  rt.busOk = false;
  rt.unique = kSelf;
  static std::shared_ptr<Target> peers = std::make_shared<Target>(false), sink = std::make_shared<Target>(false),
                                 strangers = std::make_shared<Target>(true);
  peers->held.Reset();
  sink->held.Reset();
  strangers->held.Reset();
  rt.exports.clear();
  rt.exportIds.clear();
  auto add = [&](const com::wire::ObjectId& id, const std::shared_ptr<Target>& o, const std::string& client) {
    rt.exports[id].object = o;
    rt.exports[id].clients[client] = 1;
    rt.exportIds[o.get()] = id;
  };
  add(kPeersObject, peers, kPeer);
  add(kPeersSink, sink, kPeer);
  add(kStrangersObject, strangers, kStranger);
  Seen() = Trail();
  return rt;
}

// After an input: the object of the other connection was never reached.
inline void CheckStrangersObjectUntouched() {
  if (Seen().strangersObjectUsed) Fail("an object that the peer was not handed was called");
  com::detail::Runtime& rt = com::detail::Rt();
  auto it = rt.exports.find(kStrangersObject);
  if (it == rt.exports.end() || it->second.clients.count(kPeer))
    Fail("the peer got a reference to an object it was not handed");
}

}  // namespace fuzzing::com_wire
