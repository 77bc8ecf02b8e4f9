// Only what was handed over reaches an object: a reference is usable by the connections it was
// passed to (a call, a reply, an event, the running-object table) and by those a holder passed it on
// to; a peer that names an id it was not handed, or raises at a sink it was not given, reaches
// nothing and the server goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/com.h"
#include "com/events.h"
#include "e2e/harness.h"
#include "ui/app.h"
#include "wire_peer.h"

namespace {

using namespace wire_peer;

using Handover = ServerFixture;

// Calls by a peer that was not handed the object answer as for an object that has gone, and reach
// nothing: not another client's object, not another peer's, not the id next to one it holds, not
// after it claimed a reference for itself or released one it never held.
TEST_F(Handover, AnObjectAnswersOnlyTheConnectionsItWasHandedTo) {
  m.Let("Value", "mine");
  const com::detail::Proxy& mine = ProxyOf(m);
  const std::string server = mine.owner();
  Peer first("first"), second("second");
  std::string owner;
  ObjectId firsts;
  ASSERT_NO_FATAL_FAILURE(first.Create(&owner, &firsts));
  ASSERT_EQ(server, owner);
  ObjectId next = firsts, before = firsts;
  ++next.lo;
  --before.lo;
  const std::string steal = Invoke("Value", {Text("stolen")}, com::DISPATCH_PROPERTYPUT);
  {
    Writer w;
    w.id(mine.id());
    w.i64(1);
    w.str(second.unique());
    second.Post(server, "AddRef", Bytes(w));  // a reference it claims for itself
    Writer r;
    r.id(mine.id());
    r.i64(5);
    second.Post(server, "Release", Bytes(r));  // and references it never held
  }
  struct Case {
    const char* name;
    Peer* peer;
    ObjectId id;
  } cases[] = {
      {"another client's object", &second, mine.id()},
      {"another peer's object", &second, firsts},
      {"the ids next to its own", &first, next},
      {"the ids next to its own (below)", &first, before},
      {"another client's object, to the peer that holds another", &first, mine.id()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(com::err::RPC_E_DISCONNECTED, Outcome(c.peer->Call(server, PathOf(c.id), "Invoke", steal)));
    EXPECT_EQ(com::err::RPC_E_DISCONNECTED,
              Outcome(c.peer->Call(server, PathOf(c.id), "GetIDOfName", std::string("\x05\x00\x00\x00Value", 9))));
  }
  EXPECT_EQ("mine", m.Get("Value").ToString());
  EXPECT_EQ(0, Outcome(first.Call(server, PathOf(firsts), "Invoke", steal)));  // its own answers it
  EXPECT_EQ(0, Outcome(first.Call(server, PathOf(firsts), "Invoke", Invoke("Pid", {}))));
  for (std::size_t i = 0; i < 4; ++i)  // the ids of the sequence
    EXPECT_EQ(com::err::RPC_E_DISCONNECTED,
              Outcome(second.Call(server, "/com/o/" + std::to_string(i + 1), "Invoke", Invoke("Pid", {}))));
  EXPECT_EQ(6, m.Call("Add", 1, 2, 3).ToLong());
}

// A reference passed on by a client that is not the object's owner, and on again by the one it
// reached, is usable by each; the owner keeps the object while the last of them holds it.
TEST_F(Handover, AReferencePassedOnTwiceReachesTheObject) {
  com::Object f1 = com::CreateObject("KitraTest.Forwarder");
  com::Object f2 = f1.Call("Create", "KitraTest.Forwarder").ToObject();  // from f1's process to this one
  ASSERT_NE(f1.Call("Pid").ToLong(), f2.Call("Pid").ToLong());
  f1.Call("CallBack", f2, "Hold", m);  // this process to f1's, f1's to f2's
  m.Reset();
  f1.Reset();
  EXPECT_EQ(pid, f2.Call("CallHeld", "Pid").ToLong());
  EXPECT_EQ(6, f2.Call("CallHeld", "Add", 1, 2, 3).ToLong());
  f2.Call("DropHeld");
  f2.Reset();
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }, 20000));
}

// An object of this process handed to a server and handed back in the reply, as the result or as a
// by-reference argument, is the object itself: the server's release of it comes after its reply.
class Local : public com::DispatchBase {
 public:
  Local() : DispatchBase("Local") {}
};

TEST_F(Handover, AnObjectHandedBackInAReplyIsTheObjectItself) {
  com::Object mine(std::make_shared<Local>());
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    com::Variant back = m.Call("Echo", mine);
    EXPECT_TRUE(back.IsObject() && back.ToObject().Is(mine));
    com::Variant v(mine);
    m.Call("Echo", com::ByRef(v));
    EXPECT_TRUE(v.IsObject() && v.ToObject().Is(mine));
  }
}

// The sink of an event source in this process lives in another process: the source raises at it,
// a peer that names its id is told it has gone and the sink is not called.
class Source : public com::DispatchBase {
 public:
  Source() : DispatchBase("Source") { DeclareEvents({"BeforeSave", "Other"}); }
};

TEST_F(Handover, APeerRaisesEventsOnlyAtSinksItWasGiven) {
  auto source = std::make_shared<Source>();
  com::Object sinks = com::CreateObject("KitraTest.Sinks");
  sinks.Call("AdviseSink", com::Object(source), "b1", "log");
  const std::string owner = ProxyOf(sinks).owner();
  ObjectId sink;
  int found = 0;
  for (auto& [key, weak] : com::detail::Rt().proxies)
    if (auto p = weak.lock(); p && key.first == owner && p->TypeName() == "WithEvents") {
      sink = key.second;
      ++found;
    }
  ASSERT_EQ(1, found);
  auto raise = [&] {
    std::string trail;
    bool cancel = false;
    source->Events().Raise("BeforeSave", "doc1", com::ByRef(trail), com::ByRef(cancel));
    return trail;
  };
  EXPECT_EQ("b1=F", raise());
  Peer peer("raiser");
  QDBusMessage reply = peer.Call(owner, "/com/events", "Raise", Raise({Text("doc1"), Text(""), Long(0)}, {sink}));
  ASSERT_EQ(QDBusMessage::ReplyMessage, reply.type()) << reply.errorMessage().toStdString();
  const QByteArray bytes = reply.arguments().value(0).toByteArray();
  com::wire::Reader r(bytes);
  EXPECT_EQ(0, r.u8());
  EXPECT_EQ(3, r.u8()) << "the sink is gone to the peer";
  EXPECT_EQ(com::vbString, r.u16());
  EXPECT_EQ("", r.str()) << "the sink ran";
  EXPECT_EQ("b1=F", raise());
}

}  // namespace
