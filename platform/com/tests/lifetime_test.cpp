// Host lifetime policy across processes: a server started for automation with the Office host's
// policy ends at the last release unless the user controls it or one of its windows is shown.
#include <gtest/gtest.h>

#include <functional>

#include "com/com.h"
#include "e2e/harness.h"
#include "ui/app.h"

namespace {

class HostLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    ASSERT_EQ(0, machine.Run(testing_support::BuildPath("platform/com/com_test_server"), {"--register"}));
  }
  e2e::Machine machine;
};

TEST_F(HostLifetime, TheLastReleaseEndsTheServerUnlessTheUserControlsItOrAWindowIsShown) {
  struct Case {
    const char* name;
    std::function<void(const com::Object&)> before;  // with the running object registered weakly
    bool staysUntilQuit;
  } cases[] = {
      {"started for automation, nothing else", [](const com::Object&) {}, false},
      {"a hidden window", [](const com::Object& h) { h.Call("MakeWindow", "Hidden Host", false); }, false},
      {"a window shown and hidden again",
       [](const com::Object& h) {
         h.Call("MakeWindow", "Host Window", true);
         h.Call("ShowWindow", false);
       },
       false},
      {"user control given back", [](const com::Object& h) {
         h.Call("SetUserControl", true);
         h.Call("SetUserControl", false);
       }, false},
      {"user control", [](const com::Object& h) { h.Call("SetUserControl", true); }, true},
      {"a window shown", [](const com::Object& h) { h.Call("MakeWindow", "Shown Host", true); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    com::Object host = com::CreateObject("KitraTest.Host");
    int pid = host.Call("Pid").ToLong();
    host.Call("RegisterRunningWeak");
    c.before(host);
    host.Reset();
    if (!c.staysUntilQuit) {
      EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }, 20000));
      continue;
    }
    EXPECT_FALSE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }, 500));
    com::Object again = com::GetObject("", "KitraTest.Host");  // through the weak registration
    EXPECT_EQ(pid, again.Call("Pid").ToLong());
    try {
      again.Call("Quit");
    } catch (const vb::Error&) {
      // the host ends inside the call
    }
    EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }, 20000));
  }
}

}  // namespace
