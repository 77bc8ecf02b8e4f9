// The wire's limits against a peer that crafts its messages: values nested too deep, and array
// bounds that the message does not fill or whose element count overflows, are refused as malformed
// before anything is allocated for them, and the server goes on serving its clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "com/com.h"
#include "e2e/harness.h"
#include "ui/app.h"
#include "wire_peer.h"

namespace {

using namespace wire_peer;

using WireLimits = ServerFixture;

// Each is refused as malformed before the server allocates for it (the bounds: 16 million and 2^64
// elements; the items one message decodes to), whether in a call to an object or in a raise, which is read before its sinks are
// looked up.
TEST_F(WireLimits, ValuesNestedTooDeepOrWithBoundsTheMessageDoesNotFillAreRefused) {
  Peer peer("hostile");
  std::string owner;
  ObjectId id;
  ASSERT_NO_FATAL_FAILURE(peer.Create(&owner, &id));
  const std::string echo = PathOf(id);
  ASSERT_EQ(0, Outcome(peer.Call(owner, echo, "Invoke", Invoke("Echo", {Array({2, 2}, {Long(1), Long(2), Long(3), Long(4)})}))));
  const long peakBefore = PeakKb(pid);
  struct Case {
    const char* name;
    const char* path;
    const char* member;
    std::string payload;
  } cases[] = {
      {"20,000 nested arrays in a call", "", "Invoke", Invoke("Echo", {Nested(20000)})},
      {"20,000 nested arrays in a raise", "/com/events", "Raise", Raise({Text("doc1"), Nested(20000), Long(0)}, {})},
      {"4097 x 4097 elements and none present", "", "Invoke", Invoke("Echo", {Array({4097, 4097}, {})})},
      {"2^22 x 2^21 x 2^21 elements (2^64) and none present", "", "Invoke",
       Invoke("Echo", {Array({1u << 22, 1u << 21, 1u << 21}, {})})},
      {"4097 x 4097 elements in a raise", "/com/events", "Raise", Raise({Text("doc1"), Array({4097, 4097}, {}), Long(0)}, {})},
      {"two elements for bounds of four", "", "Invoke", Invoke("Echo", {Array({2, 2}, {Long(1), Long(2)})})},
  };
  // more items than one message may decode to: 20 MB of empty items, and as many in arrays of 1,000
  const Case overBudget[] = {
      {"10 million empty items", "", "Invoke", Invoke("Echo", {EmptyItems(10'000'000)})},
      {"2,000 arrays of 1,000 empty items", "", "Invoke",
       Invoke("Echo", {Array({2000}, std::vector<std::string>(2000, EmptyItems(1000)))})},
  };
  auto refused = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    QDBusMessage reply = peer.Call(owner, *c.path ? c.path : echo, c.member, c.payload);
    EXPECT_EQ(QDBusMessage::ErrorMessage, reply.type());
    EXPECT_EQ(kInvalidArgs, reply.errorName().toStdString());
    EXPECT_EQ(6, m.Call("Add", 1, 2, 3).ToLong());
  };
  for (const Case& c : cases) refused(c);
  EXPECT_EQ(0, Outcome(peer.Call(owner, echo, "Invoke", Invoke("Echo", {Nested(31)}))));
  // what the server allocated for all of them: far less than the elements the bounds claim
  EXPECT_LT(PeakKb(pid) - peakBefore, 64 * 1024);
  // and for the 20 MB messages a few times their size, not a hundred
  for (const Case& c : overBudget) refused(c);
  EXPECT_LT(PeakKb(pid) - peakBefore, 256 * 1024);
  EXPECT_TRUE(e2e::ProcessAlive(pid));
}

// A peer that gives the server an object of its own and never answers the server's call-backs to
// it, while it sends call after call: the calls nested inside the server's waits are refused past a
// small depth ("server busy"), the call-backs end when the peer does not confirm them in time, and
// the server serves its well-formed client again.
TEST(WireLimitsNested, CallsNestedInsideWaitsAreRefusedAndUnansweredCallBacksEnd) {
  com::detail::CallTimeoutMs();  // this process keeps its own
  setenv("KITRA_COM_CALL_TIMEOUT_MS", "3000", 1);  // the server's
  TestServer fixture;
  ASSERT_NO_FATAL_FAILURE(fixture.Start());
  unsetenv("KITRA_COM_CALL_TIMEOUT_MS");
  Peer peer("nesting");
  std::string owner;
  ObjectId id;
  ASSERT_NO_FATAL_FAILURE(peer.Create(&owner, &id));
  peer.AnswerNothing();
  const std::string callBack = Invoke("CallBack", {ObjectOf(peer.unique()), Text("Value"), Long(1)});
  std::vector<QDBusPendingCall> calls;
  for (int i = 0; i < 2500; ++i) calls.push_back(peer.Send(owner, PathOf(id), "Invoke", callBack));
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return std::all_of(calls.begin(), calls.end(), [](const QDBusPendingCall& c) { return c.isFinished(); });
  }, 120000));
  std::map<long, int> outcomes;
  for (const QDBusPendingCall& c : calls) ++outcomes[Outcome(c.reply())];
  constexpr long kRejected = -2147418111, kTimedOut = -2147417825;
  EXPECT_EQ(outcomes[kTimedOut], 16);
  EXPECT_EQ(outcomes[kRejected], 2500 - 16);
  EXPECT_TRUE(e2e::ProcessAlive(fixture.pid));
  EXPECT_EQ(6, fixture.m.Call("Add", 1, 2, 3).ToLong());
}

// A value nested deeper than the wire carries is not sent: the caller gets an error of its own.
TEST_F(WireLimits, AValueNestedTooDeepIsNotSent) {
  com::Variant v(1);
  for (int i = 0; i < 40; ++i) v = com::Variant::Array({v});
  try {
    m.Call("Echo", v);
    FAIL() << "sent";
  } catch (const vb::Error& e) {
    EXPECT_EQ(28, e.number());
  }
  com::Variant fits(1);
  for (int i = 0; i < 31; ++i) fits = com::Variant::Array({fits});
  EXPECT_EQ(fits, m.Call("Echo", fits));
}

}  // namespace
