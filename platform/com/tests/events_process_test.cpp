// Events across processes: a source in a server, sinks in this process and in a second client
// process, all on a private bus.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "com/com.h"
#include "com/events.h"
#include "e2e/harness.h"
#include "server/test_sink.h"
#include "ui/app.h"

namespace {

struct Raised {
  std::string trail;
  bool cancel = false;
  int called = 0, passedOver = 0, dropped = 0;
  std::string errors;
  int count = 0;
};

Raised Raise(const com::Object& source) {
  com::Variant v = source.Call("RaiseBeforeSave", "doc1");
  const std::vector<com::Variant>& a = v.ArrayRef().data();
  return {a[0].ToString(), a[1].ToBool(), a[2].ToLong(), a[3].ToLong(), a[4].ToLong(), a[5].ToString(), a[6].ToLong()};
}

class EventsAcrossProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    ASSERT_EQ(0, machine.Run(testing_support::BuildPath("platform/com/com_test_server"), {"--register"}));
    other = com::CreateObject("KitraTest.Sinks");  // the second client process
  }
  // Advises a sink: "A" in this process, "B" in the other client.
  void Advise(const com::Object& source, const std::string& where, const std::string& tag, const std::string& kind) {
    if (where == "A") {
      mine.push_back(std::make_unique<TestSink>(tag, kind));
      mine.back()->doc = source;
    } else {
      other.Call("AdviseSink", source, tag, kind);
    }
  }
  e2e::Machine machine;
  com::Object other;
  std::vector<std::unique_ptr<TestSink>> mine;
};

TEST_F(EventsAcrossProcesses, OrderSharedCancelPassedOverAndRaisingSinks) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> sinks;  // where, tag, kind
    const char* trail;
    bool cancel;
    int called, passedOver;
    const char* errors;
  } cases[] = {
      {"advise order across both clients, Cancel shared",
       {{"A", "a1", "log"}, {"B", "b1", "cancel"}, {"B", "b2", "log"}, {"A", "a2", "log"}, {"B", "b3", "uncancel"},
        {"A", "a3", "log"}},
       "a1=F,b1=F,b2=T,a2=T,b3=T,a3=F", false, 6, 0, ""},
      {"by-value copies per sink", {{"B", "b1", "byval"}, {"B", "b2", "log"}, {"A", "a1", "log"}}, "b1=F,b2=F,a1=F",
       false, 3, 0, ""},
      {"passed over and raising sinks",
       {{"B", "b1", "none"}, {"A", "a1", "fail"}, {"B", "b2", "fail"}, {"A", "a2", "cancel"}, {"A", "a3", "none"}},
       "a1=F,b2=F,a2=F", true, 3, 2, "1001:a1:sink failed;1001:b2:sink failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    com::Object source = com::CreateObject("KitraTest.Multi");
    for (const auto& s : c.sinks) Advise(source, s[0], s[1], s[2]);
    Raised r = Raise(source);
    EXPECT_EQ(c.trail, r.trail);
    EXPECT_EQ(c.cancel, r.cancel);
    EXPECT_EQ(c.called, r.called);
    EXPECT_EQ(c.passedOver, r.passedOver);
    EXPECT_EQ(c.errors, r.errors);
    EXPECT_EQ(static_cast<int>(c.sinks.size()), r.count);
    mine.clear();
    other.Call("ClearSinks");
    EXPECT_EQ(0, Raise(source).count);  // setting the WithEvents to Nothing unadvised them
  }
}

TEST_F(EventsAcrossProcesses, ASinkAdvisedDuringARaiseIsFirstCalledAtTheNext) {
  com::Object source = com::CreateObject("KitraTest.Multi");
  Advise(source, "B", "b1", "advise");
  Advise(source, "A", "a1", "log");
  Raised first = Raise(source);
  EXPECT_EQ("b1=F,a1=F", first.trail);
  EXPECT_EQ(3, first.count);
  EXPECT_EQ("b1=F,a1=F,b1+=F", Raise(source).trail);
}

TEST_F(EventsAcrossProcesses, AKilledClientsSinksAreDroppedAndTheOthersStillServed) {
  com::Object source = com::CreateObject("KitraTest.Multi");
  Advise(source, "A", "a1", "log");
  Advise(source, "B", "b1", "cancel");
  Advise(source, "B", "b2", "log");
  Advise(source, "A", "a2", "log");
  EXPECT_EQ("a1=F,b1=F,b2=T,a2=T", Raise(source).trail);
  int pid = other.Call("Pid").ToLong();
  e2e::Kill(pid);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }));
  Raised r = Raise(source);
  EXPECT_EQ("a1=F,a2=F", r.trail);
  EXPECT_FALSE(r.cancel);
  EXPECT_EQ(2, r.called);
  EXPECT_EQ(2, r.dropped);
  EXPECT_EQ(2, r.count);
  EXPECT_EQ(0, Raise(source).dropped);
}

// A sink that never answers (its handler waits on and on, serving other calls) holds up neither
// the raise nor the sinks after it: within the event time-out it is dropped, and the next raise
// does not wait on it.
TEST_F(EventsAcrossProcesses, ASinkThatNeverAnswersIsDroppedInItsTime) {
  setenv("KITRA_COM_EVENT_TIMEOUT_MS", "3000", 1);  // for the server started here
  com::Object source = com::CreateObject("KitraTest.Multi");
  unsetenv("KITRA_COM_EVENT_TIMEOUT_MS");
  Advise(source, "A", "a1", "log");
  Advise(source, "B", "b1", "stall");
  Advise(source, "A", "a2", "log");
  Raised r = Raise(source);
  EXPECT_EQ("a1=F,a2=F", r.trail);
  EXPECT_EQ(2, r.called);
  EXPECT_EQ(1, r.dropped);
  EXPECT_EQ(2, r.count);
  r = Raise(source);
  EXPECT_EQ("a1=F,a2=F", r.trail);
  EXPECT_EQ(0, r.dropped);
  // the stalled client still serves calls
  EXPECT_GT(other.Call("Pid").ToLong(), 0);
}

TEST_F(EventsAcrossProcesses, ThirtyAndMoreSinksOfOneProcess) {
  com::Object source = com::CreateObject("KitraTest.Multi");
  std::string expected;
  for (int i = 0; i < 33; ++i) {
    std::string tag = "t" + std::to_string(i);
    Advise(source, i % 11 == 10 ? "A" : "B", tag, i == 5 ? "cancel" : "log");
    expected += (i ? "," : "") + tag + (i > 5 ? "=T" : "=F");
  }
  Raised r = Raise(source);
  EXPECT_EQ(expected, r.trail);
  EXPECT_TRUE(r.cancel);
  EXPECT_EQ(33, r.called);
}

}  // namespace
