// The wire's limits against a peer that crafts its messages: values nested too deep, and array
// bounds that the message does not fill or whose element count overflows, are refused as malformed
// before anything is allocated for them, and the server goes on serving its clients.
#include <gtest/gtest.h>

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
// elements), whether in a call to an object or in a raise, which is read before its sinks are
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDBusMessage reply = peer.Call(owner, *c.path ? c.path : echo, c.member, c.payload);
    EXPECT_EQ(QDBusMessage::ErrorMessage, reply.type());
    EXPECT_EQ(kInvalidArgs, reply.errorName().toStdString());
    EXPECT_EQ(6, m.Call("Add", 1, 2, 3).ToLong());
  }
  EXPECT_EQ(0, Outcome(peer.Call(owner, echo, "Invoke", Invoke("Echo", {Nested(31)}))));
  // what the server allocated for all of them: far less than the elements the bounds claim
  EXPECT_LT(PeakKb(pid) - peakBefore, 64 * 1024);
  EXPECT_TRUE(e2e::ProcessAlive(pid));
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
