// A peer on the test's bus that speaks the COM wire by hand: a connection of its own with no
// runtime behind it, for the tests of what a server does with crafted messages.
#pragma once
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../src/runtime.h"
#include "com/bus.h"
#include "com/com.h"
#include "e2e/harness.h"
#include "ui/app.h"

namespace wire_peer {

using com::wire::ObjectId;
using com::wire::Writer;

inline constexpr const char* kMultiHex = "6F1E000100004000800000000000C0A1";
inline constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";

inline std::string Bytes(const Writer& w) { return std::string(w.view()); }

// Values as the wire carries them.
inline std::string Long(std::int64_t n) {
  Writer w;
  w.u16(com::vbLong);
  w.i64(n);
  return Bytes(w);
}
inline std::string Text(const std::string& s) {
  Writer w;
  w.u16(com::vbString);
  w.str(s);
  return Bytes(w);
}
// A Variant array of the given element counts (lower bounds 0) followed by `items` elements.
inline std::string Array(const std::vector<std::uint32_t>& counts, const std::vector<std::string>& items) {
  Writer w;
  w.u16(com::vbArray);
  w.u16(com::vbVariant);
  w.u32(static_cast<std::uint32_t>(counts.size()));
  for (std::uint32_t c : counts) {
    w.i32(0);
    w.u32(c);
  }
  w.u32(static_cast<std::uint32_t>(items.size()));
  std::string s = Bytes(w);
  for (const std::string& i : items) s += i;
  return s;
}
// An array of n Empty items.
inline std::string EmptyItems(std::uint32_t n) {
  std::string s = Array({n}, {});
  std::memcpy(s.data() + s.size() - 4, &n, 4);
  return s + std::string(2 * static_cast<std::size_t>(n), '\0');
}
// levels arrays of one element, each holding the next, around a Long.
inline std::string Nested(int levels) {
  const std::string level = Array({1}, {}).substr(0, 16) + std::string("\x01\x00\x00\x00", 4);
  std::string s;
  s.reserve(level.size() * static_cast<std::size_t>(levels) + 10);
  for (int i = 0; i < levels; ++i) s += level;
  return s + Long(1);
}

// The request of a call by name with by-value arguments.
inline std::string Invoke(const std::string& member, const std::vector<std::string>& args, unsigned kind = com::DISPATCH_METHOD) {
  Writer w;
  w.i32(-1);
  w.str(member);
  w.u32(kind);
  w.u32(static_cast<std::uint32_t>(args.size()));
  std::string s = Bytes(w);
  for (const std::string& a : args) {
    Writer p;
    p.u8(0);
    p.str("");
    s += Bytes(p) + a;
  }
  return s;
}

// The request of a raise of BeforeSave(Doc, ByRef Trail, ByRef Cancel) at the given sinks.
inline std::string Raise(const std::vector<std::string>& args, const std::vector<ObjectId>& sinks) {
  Writer w;
  w.str("BeforeSave");
  w.u32(static_cast<std::uint32_t>(args.size()));
  std::string s = Bytes(w);
  for (std::size_t i = 0; i < args.size(); ++i) s += std::string(1, i ? '\x01' : '\x00') + args[i];
  Writer ids;
  ids.u32(static_cast<std::uint32_t>(sinks.size()));
  for (const ObjectId& id : sinks) ids.id(id);
  return s + Bytes(ids);
}

// An object reference of the peer's own (owner, id, type name) as the wire carries it.
inline std::string ObjectOf(const std::string& owner) {
  Writer w;
  w.u16(com::vbObject);
  w.u8(1);
  w.str(owner);
  w.id(ObjectId{0x1234, 0x5678});
  w.str("Sink");
  return Bytes(w);
}

// Takes every call made to the peer's objects and answers none.
class Swallower : public QDBusVirtualObject {
 public:
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
  QString introspect(const QString&) const override { return {}; }
};

// A connection of its own on the test's bus.
class Peer {
 public:
  explicit Peer(const char* name)
      : conn_(QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                            QString::fromLatin1(name))) {}
  std::string unique() const { return conn_.baseService().toStdString(); }
  QDBusMessage Call(const std::string& dest, const std::string& path, const char* member, const std::string& payload) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(dest), QString::fromStdString(path),
                                                       QStringLiteral("org.kitra.Com"), QString::fromLatin1(member));
    call << QByteArray(payload.data(), static_cast<qsizetype>(payload.size()));
    return conn_.call(call, QDBus::Block, 120000);
  }
  QDBusPendingCall Send(const std::string& dest, const std::string& path, const char* member, const std::string& payload) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(dest), QString::fromStdString(path),
                                                       QStringLiteral("org.kitra.Com"), QString::fromLatin1(member));
    call << QByteArray(payload.data(), static_cast<qsizetype>(payload.size()));
    return conn_.asyncCall(call, 120000);
  }
  // From here on the calls made to the peer's objects are never answered.
  void AnswerNothing() { conn_.registerVirtualObject(QStringLiteral("/com"), &swallower_, QDBusConnection::SubPath); }
  void Post(const std::string& dest, const char* member, const std::string& payload) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(dest), QStringLiteral("/com"),
                                                       QStringLiteral("org.kitra.Com"), QString::fromLatin1(member));
    call << QByteArray(payload.data(), static_cast<qsizetype>(payload.size()));
    call.setAutoStartService(false);
    conn_.send(call);
  }
  // An object of the multiple-use test class created for this peer: its owner and id.
  void Create(std::string* owner, ObjectId* id) {
    QDBusMessage reply = Call(com::bus::ScopedName(std::string("C") + kMultiHex), std::string("/com/class/") + kMultiHex,
                              "CreateInstance", "");
    const QByteArray bytes = reply.arguments().value(0).toByteArray();
    com::wire::Reader r(bytes);
    ASSERT_EQ(0, r.u8());
    ASSERT_EQ(1, r.u8());
    *owner = r.str();
    *id = r.id();
  }

 private:
  QDBusConnection conn_;
  Swallower swallower_;
};

inline std::string PathOf(const ObjectId& id) { return "/com/o/" + id.hex(); }
inline const com::detail::Proxy& ProxyOf(const com::Object& o) { return dynamic_cast<const com::detail::Proxy&>(*o.get()); }

// The payload of a reply: 0 for a call that was served, else the error number it carries.
inline long Outcome(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage) return -1;
  const QByteArray bytes = reply.arguments().value(0).toByteArray();
  com::wire::Reader r(bytes);
  if (r.u8() == 0) return 0;
  return r.i32();
}

inline long PeakKb(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The test server registered in a fresh machine, and one of its objects this process holds.
struct TestServer {
  void Start() {
    ui::Application();
    ASSERT_EQ(0, machine.Run(testing_support::BuildPath("platform/com/com_test_server"), {"--register"}));
    m = com::CreateObject("KitraTest.Multi");
    pid = m.Call("Pid").ToLong();
  }
  e2e::Machine machine;
  com::Object m;
  int pid = 0;
};

class ServerFixture : public ::testing::Test, public TestServer {
 protected:
  void SetUp() override { Start(); }
};

}  // namespace wire_peer
