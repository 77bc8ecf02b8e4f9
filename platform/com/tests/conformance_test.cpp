// The COM runtime's rules shown with real processes on a private bus.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include "testing/error_of.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "com/apartment.h"
#include "com/bus.h"
#include "com/com.h"
#include "com/server.h"
#include "e2e/harness.h"
#include "ui/app.h"
#include "ui/timer.h"
#include "ui/windows.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/registry.h"

using testing_support::ErrorOf;

namespace {

const char* kMultiClsid = "{6F1E0001-0000-4000-8000-00000000C0A1}";

std::string Server() { return testing_support::BuildPath("platform/com/com_test_server"); }

std::string ReadHost(const std::string& path) {
  std::ifstream f(path);
  std::string s;
  std::getline(f, s);
  return s;
}

class Com : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    ASSERT_EQ(0, machine.Run(Server(), {"--register"}));
  }
  e2e::Machine machine;
};

// A local object that a server calls back.
class Sink : public com::DispatchBase {
 public:
  Sink() : DispatchBase("Sink") {
    AddMethod("Ping", [this](com::Args& a) {
      ++pings;
      return com::Variant(a[0].ToLong() * 2);
    });
    AddMethod("PingBack", [this](com::Args&) {
      // calls into the server that is waiting for this call to return
      return server.Call("Add", 1, 2, 3);
    });
  }
  int pings = 0;
  com::Object server;
};

TEST_F(Com, SingleUseClassStartsOneProcessPerObject) {
  com::Object a = com::CreateObject("KitraTest.Single");
  com::Object b = com::CreateObject("KitraTest.Single");
  int pa = a.Call("Pid").ToLong(), pb = b.Call("Pid").ToLong();
  EXPECT_NE(pa, pb);
  EXPECT_NE(pa, getpid());
  EXPECT_NE(pb, getpid());
}

TEST_F(Com, MultiUseClassServesAllClientsFromOneProcessAlsoWhenTheyCreateAtOnce) {
  std::vector<e2e::Process> clients;
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(machine.dir() + "/client" + std::to_string(i));
    clients.push_back(e2e::Process::Start(Server(), {"--client", "KitraTest.Multi", files.back()}));
  }
  com::Object mine = com::CreateObject("KitraTest.Multi");
  int pid = mine.Call("Pid").ToLong();
  for (const std::string& f : files) {
    ASSERT_TRUE(e2e::WaitUntil([&] { return !ReadHost(f).empty(); }, 20000)) << f;
    EXPECT_EQ(std::to_string(pid), ReadHost(f));
  }
}

TEST_F(Com, ByReferenceResultsComeBackAndTextKeepsEveryByte) {
  com::Object m = com::CreateObject("KitraTest.Multi");
  std::string s = "x";
  std::int32_t n = 41;
  EXPECT_EQ("done", m.Call("Bump", com::ByRef(s), com::ByRef(n)).ToString());
  EXPECT_EQ("x!", s);
  EXPECT_EQ(42, n);

  com::Variant vs("a"), vn(std::int16_t{1});
  m.Call("Bump", com::ByRef(vs), com::ByRef(vn));
  EXPECT_EQ("a!", vs.ToString());
  EXPECT_EQ(2, vn.ToLong());

  std::string byValue = "unchanged";
  m.Call("Bump", byValue, 0);
  EXPECT_EQ("unchanged", byValue);

  const std::string bytes("a\0b\xff\x01", 5);
  EXPECT_EQ(bytes, m.Call("Echo", bytes).StringRef());
  com::Variant arr = com::Variant::Array({com::Variant(1), com::Variant("two"), com::Variant::Null()}, 1);
  com::Variant back = m.Call("Echo", arr);
  ASSERT_TRUE(back.IsArray());
  EXPECT_EQ(1, back.ArrayRef().LBound());
  EXPECT_EQ(arr.ArrayRef(), back.ArrayRef());
  EXPECT_EQ(6, m.Call("Add", com::Named("C", 3), com::Named("A", 1), com::Named("B", 2)).ToLong());
}

TEST_F(Com, ErrorsKeepAllFiveFieldsAcrossTwoHops) {
  com::Object f = com::CreateObject("KitraTest.Forwarder");
  com::Object m = f.Call("Create", "KitraTest.Multi").ToObject();
  EXPECT_NE(f.Call("Pid").ToLong(), m.Call("Pid").ToLong());
  f.Call("Hold", m);
  try {
    f.Call("CallHeld", "Fail", 1234, "Proj.Class.Method", std::string("Bad\0thing", 9), "C:\\help.chm", 77);
    FAIL() << "no error";
  } catch (const vb::Error& e) {
    EXPECT_EQ(1234, e.number());
    EXPECT_EQ("Proj.Class.Method", e.source());
    EXPECT_EQ(std::string("Bad\0thing", 9), e.description());
    EXPECT_EQ("C:\\help.chm", e.helpFile());
    EXPECT_EQ(77, e.helpContext());
  }
  EXPECT_EQ(438, ErrorOf([&] { m.Call("NoSuchMember"); }));
}

TEST_F(Com, AThirdProcessCanCallAnObjectHandedToIt) {
  com::Object m = com::CreateObject("KitraTest.Multi");
  int mpid = m.Call("Pid").ToLong();
  com::Object f = com::CreateObject("KitraTest.Forwarder");
  f.Call("Hold", m);
  m.Reset();  // the forwarder's own reference keeps the object
  m = com::Object();
  EXPECT_EQ(6, f.Call("CallHeld", "Add", 1, 2, 3).ToLong());
  EXPECT_EQ(mpid, f.Call("CallHeld", "Pid").ToLong());
}

TEST_F(Com, TerminateCodeRunsWhenTheLastReferenceGoes) {
  com::Object m = com::CreateObject("KitraTest.Multi");
  com::Object child = m.Call("NewChild", "child1").ToObject();
  com::Object copy = child;
  const std::string marker = machine.prefix().host("C:\\markers\\child1");
  child.Reset();
  m.Call("Pid");  // a round trip after the release would have been sent
  EXPECT_FALSE(std::ifstream(marker).good());
  copy.Reset();
  EXPECT_TRUE(e2e::WaitUntil([&] { return std::ifstream(marker).good(); }));
}

TEST_F(Com, AKilledClientsReferencesAreReleasedAndTheServerEnds) {
  const std::string file = machine.dir() + "/killed-client";
  e2e::Process client = e2e::Process::Start(Server(), {"--client", "KitraTest.Single", file});
  ASSERT_TRUE(e2e::WaitUntil([&] { return !ReadHost(file).empty(); }, 20000));
  int serverPid = std::stoi(ReadHost(file));
  ASSERT_TRUE(e2e::ProcessAlive(serverPid));
  client.Kill();
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(serverPid); }, 10000));
}

TEST_F(Com, ServerEndsWhenItsLastObjectIsReleased) {
  com::Object m = com::CreateObject("KitraTest.Multi");
  int pid = m.Call("Pid").ToLong();
  com::Object held = m.Call("NewChild", "").ToObject();
  m.Reset();
  // holding any object of the server keeps it
  EXPECT_EQ(pid, held.Call("Pid").ToLong());
  held.Reset();
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }, 10000));
}

TEST_F(Com, ACallToAKilledServerFailsWith462AtOnce) {
  com::Object m = com::CreateObject("KitraTest.Multi");
  int pid = m.Call("Pid").ToLong();
  // killed while the call waits (the timer fires inside the wait)
  QTimer::singleShot(200, [pid] { e2e::Kill(pid); });
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(462, ErrorOf([&] { m.Call("Pump", 60000); }));
  RecordProperty("ms_to_462", static_cast<int>(t.elapsed()));
  // and every later call
  EXPECT_EQ(462, ErrorOf([&] { m.Call("Pid"); }));
}

TEST_F(Com, ANestedCallFromTheServerBackToTheWaitingClientIsServed) {
  com::Object m = com::CreateObject("KitraTest.Multi");
  auto sink = std::make_shared<Sink>();
  sink->server = m;
  EXPECT_EQ(42, m.Call("CallBack", com::Object(sink), "Ping", 21).ToLong());
  EXPECT_EQ(1, sink->pings);
  // two levels: server -> client -> server while both wait
  EXPECT_EQ(6, m.Call("CallBack", com::Object(sink), "PingBack", 0).ToLong());
  sink->server.Reset();
}

TEST_F(Com, AProgramCanEndItsProcessInsideACallItServes) {
  com::Object m = com::CreateObject("KitraTest.Single");
  int pid = m.Call("Pid").ToLong();
  EXPECT_EQ(462, ErrorOf([&] { m.Call("Quit"); }));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }));
}

TEST_F(Com, TimersKeepFiringWhileAnOutgoingCallWaits) {
  com::Object m = com::CreateObject("KitraTest.Multi");
  ui::Timer timer;
  int fired = 0;
  timer.SetHandler([&] { ++fired; });
  timer.SetInterval(10);
  m.Call("Pump", 300);
  EXPECT_GT(fired, 0);
}

TEST_F(Com, FindWindowFindsAHiddenWindowOfAnotherProcessAndNotADestroyedOne) {
  com::Object m = com::CreateObject("KitraTest.Multi");
  ui::HWND h = static_cast<ui::HWND>(m.Call("MakeWindow", "Hidden Caption", false).ToLong());
  ASSERT_NE(0u, h);
  EXPECT_EQ(h, ui::FindWindow("KitraTestWnd", "Hidden Caption"));
  EXPECT_EQ(h, ui::FindWindow(std::nullopt, "Hidden Caption"));
  EXPECT_EQ(h, ui::FindWindow(std::nullopt, "hidden caption"));  // names compare ignoring case
  EXPECT_EQ(0u, ui::FindWindow("OtherClass", "Hidden Caption"));
  EXPECT_FALSE(ui::IsWindowVisible(h));
  m.Call("DestroyWindow");
  EXPECT_EQ(0u, ui::FindWindow(std::nullopt, "Hidden Caption"));
  EXPECT_FALSE(ui::IsWindow(h));
}

TEST_F(Com, WindowActionsReachTheOwnerProcessAndALoadedWindowKeepsTheServer) {
  com::Object m = com::CreateObject("KitraTest.Multi");
  int pid = m.Call("Pid").ToLong();
  ui::HWND h = static_cast<ui::HWND>(m.Call("MakeWindow", "Acted On", true).ToLong());
  ASSERT_TRUE(ui::IsWindowVisible(h));
  ASSERT_TRUE(ui::SetWindowTopMost(h, true));
  EXPECT_TRUE(e2e::WaitUntil([&] { ui::WindowInfo i; return ui::GetWindowInfo(h, &i) && i.topmost; }));
  ASSERT_TRUE(ui::SetWindowTopMost(h, false));
  EXPECT_TRUE(e2e::WaitUntil([&] { ui::WindowInfo i; return ui::GetWindowInfo(h, &i) && !i.topmost; }));
  ui::WindowInfo before;
  ASSERT_TRUE(ui::GetWindowInfo(h, &before));
  ASSERT_TRUE(ui::BringWindowToTop(h));
  EXPECT_TRUE(e2e::WaitUntil([&] { ui::WindowInfo i; return ui::GetWindowInfo(h, &i) && i.zOrder > before.zOrder; }));
  ASSERT_TRUE(ui::ShowWindow(h, ui::SW_MINIMIZE));
  EXPECT_TRUE(e2e::WaitUntil([&] { return ui::IsIconic(h); }));
  ui::WindowPlacement p;
  ASSERT_TRUE(ui::GetWindowPlacement(h, &p));
  EXPECT_EQ(ui::SW_SHOWMINIMIZED, p.showCmd);
  p.showCmd = ui::SW_SHOWNORMAL;
  ASSERT_TRUE(ui::SetWindowPlacement(h, p));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !ui::IsIconic(h); }));

  m.Reset();  // no references, but a loaded window
  EXPECT_FALSE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }, 500));
  ASSERT_TRUE(ui::PostCloseWindow(h));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }, 10000));
  EXPECT_FALSE(ui::IsWindow(h));
}

TEST_F(Com, RunningObjectTableGivesTheRegisteredObjectUntilRevoked) {
  EXPECT_EQ(429, ErrorOf([] { com::GetObject("", "KitraTest.Multi"); }));
  com::Object m = com::CreateObject("KitraTest.Multi");
  m.Call("RegisterRunning");
  com::Object running = com::GetObject("", "KitraTest.Multi");
  EXPECT_TRUE(running.Is(m));
  EXPECT_EQ(m.Call("Pid").ToLong(), running.Call("Pid").ToLong());
  m.Call("RevokeRunning");
  EXPECT_EQ(429, ErrorOf([] { com::GetObject("", "KitraTest.Multi"); }));
  EXPECT_EQ(432, ErrorOf([] { com::GetObject("C:\\x.doc", "KitraTest.Multi"); }));
}

TEST_F(Com, CreationFailuresRaise429) {
  EXPECT_EQ(429, ErrorOf([] { com::CreateObject("No.Such.Class"); }));
  com::ClassInfo gone = com::ClassOf("{6F1E00FF-0000-4000-8000-00000000C0FF}", "KitraTest.Gone", {});
  ASSERT_EQ(com::S_OK, com::RegisterLocalServerClass(gone, "C:\\Program Files\\Nowhere\\none.exe"));
  EXPECT_EQ(429, ErrorOf([] { com::CreateObject("KitraTest.Gone"); }));
  com::ClassInfo quits = com::ClassOf("{6F1E00FE-0000-4000-8000-00000000C0FE}", "KitraTest.Quits", {});
  ASSERT_EQ(com::S_OK, com::RegisterLocalServerClass(quits, "Z:\\bin\\false"));
  machine.ExpectAbnormalEnd("false", 1);
  EXPECT_EQ(429, ErrorOf([] { com::CreateObject("KitraTest.Quits"); }));
  // a server that registers and dies at its first creation is not started without end
  com::ClassInfo dies = com::ClassOf(kMultiClsid, "KitraTest.Multi", {});
  ASSERT_EQ(com::S_OK, com::RegisterLocalServerClass(
                           dies, win::WindowsPathOf(Server()) + " --dies-when-asked --classes multi"));
  // each of the 16 starts before the creation gives up ends with 3
  for (int i = 0; i < 16; ++i) machine.ExpectAbnormalEnd("com_test_server", 3);
  EXPECT_EQ(429, ErrorOf([] { com::CreateObject("KitraTest.Multi"); }));
}

// Starts that lose the race go round and start the program again: one that ends without registering
// while another server held the class's name (that server may itself have ended by now), and one that
// registers and ends before its client looks (a multiple-use server that served another client
// while its own was busy: here with a call that lasts until the server has revoked the class). One
// that ends while no server held the class does not serve it (KitraTest.Quits: 429).
TEST_F(Com, AStartThatLosesTheRaceSendsTheCreationRound) {
  std::string marker;
  com::bus::SetPostHandler("slow", [&](const QByteArray&) {
    e2e::WaitUntil([&] { return ReadHost(marker) == "revoked"; });
  });
  struct Case {
    const char* option;
    std::string more;  // the option's arguments after the marker file
    const char* written;
  };
  for (const Case& c : {Case{"--ends-once", "", "ended"}, Case{"--revokes-once", " " + com::bus::UniqueName(), "revoked"}}) {
    SCOPED_TRACE(c.option);
    com::ClassInfo multi = com::ClassOf(kMultiClsid, "KitraTest.Multi", {});
    marker = machine.dir() + "/ended" + c.option;
    ASSERT_EQ(com::S_OK, com::RegisterLocalServerClass(multi, win::WindowsPathOf(Server()) + " " + c.option + " " +
                                                                  marker + c.more + " --classes multi"));
    com::Object o = com::CreateObject("KitraTest.Multi");
    EXPECT_EQ(c.written, ReadHost(marker)) << "the first start ended";
    const long pid = o.Call("Pid").ToLong();
    EXPECT_NE(getpid(), pid);
    o = com::Object();  // the next case starts without a server
    ASSERT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(static_cast<int>(pid)); }));
  }
  com::bus::RemovePostHandler("slow");
}

// The restart race: two clients each release the last object of a server, which then ends, and at
// once create the class again; for a multiple-use class and for a single-use one whose server lives
// as an Office host does. Every creation gets a server that answers (com_restart_race: 5,000).
TEST_F(Com, CreationsWhileTheLastReleaseEndsTheServerEachGetAServerThatAnswers) {
  for (const char* progId : {"KitraTest.Multi", "KitraTest.Host"}) {
    SCOPED_TRACE(progId);
    std::vector<std::string> files;
    std::vector<e2e::Process> clients;
    for (int i = 0; i < 2; ++i) {
      files.push_back(machine.dir() + "/churn" + std::to_string(i));
      clients.push_back(e2e::Process::Start(Server(), {"--churn", progId, "60", files.back()}));
    }
    for (e2e::Process& c : clients) {
      ASSERT_TRUE(c.WaitForExit(600000));
      EXPECT_EQ(0, c.ExitCode());
    }
    for (const std::string& f : files) EXPECT_EQ(0u, ReadHost(f).rfind("0 0 ", 0)) << "refused, lost: " << ReadHost(f);
  }
}

TEST_F(Com, RegserverAndUnregserverWriteAndRemoveTheClassesAsWindowsKeepsThem) {
  ASSERT_EQ(0, machine.Run(Server(), {"--unregister"}));
  ASSERT_EQ(0, machine.Run(Server(), {"-REGSERVER"}));
  using win::HKEY_CLASSES_ROOT;
  std::string v;
  const std::string clsidKey = std::string("CLSID\\") + kMultiClsid;
  ASSERT_TRUE(win::RegReadString(HKEY_CLASSES_ROOT, "KitraTest.Multi", "", &v));
  EXPECT_EQ("KitraTest.Multi Class", v);
  ASSERT_TRUE(win::RegReadString(HKEY_CLASSES_ROOT, "KitraTest.Multi\\CLSID", "", &v));
  EXPECT_EQ(kMultiClsid, v);
  ASSERT_TRUE(win::RegReadString(HKEY_CLASSES_ROOT, "KitraTest.Multi\\CurVer", "", &v));
  EXPECT_EQ("KitraTest.Multi.1", v);
  ASSERT_TRUE(win::RegReadString(HKEY_CLASSES_ROOT, "KitraTest.Multi.1\\CLSID", "", &v));
  EXPECT_EQ(kMultiClsid, v);
  ASSERT_TRUE(win::RegReadString(HKEY_CLASSES_ROOT, clsidKey + "\\LocalServer32", "", &v));
  EXPECT_EQ(win::WindowsPathOf(Server()), v);
  ASSERT_TRUE(win::RegReadString(HKEY_CLASSES_ROOT, clsidKey + "\\ProgID", "", &v));
  EXPECT_EQ("KitraTest.Multi.1", v);
  ASSERT_TRUE(win::RegReadString(HKEY_CLASSES_ROOT, clsidKey + "\\VersionIndependentProgID", "", &v));
  EXPECT_EQ("KitraTest.Multi", v);
  EXPECT_TRUE(win::RegKeyExists(HKEY_CLASSES_ROOT, clsidKey + "\\Programmable"));
  std::string clsid;
  ASSERT_TRUE(com::CLSIDFromProgID("kitratest.multi", &clsid));
  EXPECT_EQ(kMultiClsid, clsid);

  ASSERT_EQ(0, machine.Run(Server(), {"/Unregserver"}));
  EXPECT_FALSE(win::RegKeyExists(HKEY_CLASSES_ROOT, "KitraTest.Multi"));
  EXPECT_FALSE(win::RegKeyExists(HKEY_CLASSES_ROOT, "KitraTest.Multi.1"));
  EXPECT_FALSE(win::RegKeyExists(HKEY_CLASSES_ROOT, clsidKey));
  EXPECT_TRUE(win::RegKeyExists(HKEY_CLASSES_ROOT, "CLSID"));
}

TEST_F(Com, ObjectsOnTheBusAnswerIntrospection) {
  com::Object m = com::CreateObject("KitraTest.Multi");
  m.Call("Pid");
  const std::string name = com::bus::ScopedName("C6F1E0001000040008000" "00000000C0A1");
  for (const char* path : {"/com/class/6F1E000100004000800000000000C0A1", "/com/o/1", "/com"}) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(name), QString::fromLatin1(path),
                                                       QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                       QStringLiteral("Introspect"));
    QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    ASSERT_EQ(QDBusMessage::ReplyMessage, reply.type()) << path << reply.errorMessage().toStdString();
    EXPECT_TRUE(reply.arguments().value(0).toString().contains(QStringLiteral("org.kitra.Com"))) << path;
  }
}

// Requests that no client of this runtime sends: each gets an answer at once and the server goes on.
TEST_F(Com, UnservedAndHostileRequestsAreAnsweredAndTheServerGoesOnServing) {
  com::Object m = com::CreateObject("KitraTest.Multi");
  m.Call("Pid");
  const std::string name = com::bus::ScopedName("C6F1E0001000040008000" "00000000C0A1");
  // an object created for this connection: status, an object, its owner, its id and type name
  QDBusMessage create = QDBusMessage::createMethodCall(
      QString::fromStdString(name), QStringLiteral("/com/class/6F1E000100004000800000000000C0A1"),
      QStringLiteral("org.kitra.Com"), QStringLiteral("CreateInstance"));
  create << QByteArray();
  const QByteArray created = QDBusConnection::sessionBus().call(create).arguments().value(0).toByteArray();
  ASSERT_GE(created.size(), 6);
  std::uint32_t ownerSize = 0;
  std::memcpy(&ownerSize, created.constData() + 2, 4);
  ASSERT_GE(created.size(), static_cast<qsizetype>(6 + ownerSize + 16));
  std::uint64_t half[2];
  std::memcpy(half, created.constData() + 6 + ownerSize, 16);
  char hex[33];
  std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(half[0]),
                static_cast<unsigned long long>(half[1]));
  const std::string object = std::string("/com/o/") + hex;
  // Echo(an object whose owner is no bus name): the server takes it and hands it back
  QByteArray echo;
  auto raw = [&](auto v) { echo.append(reinterpret_cast<const char*>(&v), sizeof v); };
  auto str = [&](const std::string& t) {
    raw(static_cast<std::uint32_t>(t.size()));
    echo.append(t.data(), static_cast<qsizetype>(t.size()));
  };
  raw(std::int32_t{-1});  // by name
  str("Echo");
  raw(std::uint32_t{1});  // a method
  raw(std::uint32_t{1});  // one argument: by value, unnamed, an object
  raw(std::uint8_t{0});
  str("");
  raw(std::uint16_t{9});
  raw(std::uint8_t{1});
  str("no such name'");  // its owner
  raw(std::uint64_t{7});    // its id
  raw(std::uint64_t{7});
  str("X");
  struct Case {
    const char* path;
    const char* member;
    QByteArray payload;
    QDBusMessage::MessageType answer;
  };
  const Case cases[] = {
      {"/com/class/6F1E000100004000800000000000C0A1", "NoSuchMember", {}, QDBusMessage::ErrorMessage},
      {"/com/rot/6F1E000100004000800000000000C0A1", "NoSuchMember", {}, QDBusMessage::ErrorMessage},
      {"/elsewhere", "Invoke", {}, QDBusMessage::ErrorMessage},
      {object.c_str(), "Invoke", QByteArray("\x01", 1), QDBusMessage::ErrorMessage},
      {object.c_str(), "Invoke", echo, QDBusMessage::ReplyMessage},
  };
  for (const Case& c : cases) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(name), QString::fromLatin1(c.path),
                                                       QStringLiteral("org.kitra.Com"), QString::fromLatin1(c.member));
    call << c.payload;
    QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    EXPECT_EQ(c.answer, reply.type()) << c.path << " " << c.member << " " << reply.errorName().toStdString();
    EXPECT_NE("org.freedesktop.DBus.Error.NoReply", reply.errorName().toStdString()) << c.path << " " << c.member;
  }
  EXPECT_EQ(6, m.Call("Add", 1, 2, 3).ToLong());
}

TEST_F(Com, PrevInstanceSeesAnEarlierProcessOfTheSameProgramInTheSamePrefix) {
  const std::string f1 = machine.dir() + "/prev1", f2 = machine.dir() + "/prev2";
  e2e::Process first = e2e::Process::Start(Server(), {"--prev-instance", f1});
  ASSERT_TRUE(e2e::WaitUntil([&] { return !ReadHost(f1).empty(); }));
  EXPECT_EQ("0", ReadHost(f1));
  e2e::Process second = e2e::Process::Start(Server(), {"--prev-instance", f2});
  ASSERT_TRUE(e2e::WaitUntil([&] { return !ReadHost(f2).empty(); }));
  EXPECT_EQ("1", ReadHost(f2));
}

}  // namespace
