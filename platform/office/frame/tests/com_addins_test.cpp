// COM add-ins loaded inside the host process from the registry: the five IDTExtensibility2 calls in
// order, COMAddIns, add-ins that fail or cannot be created, Connect, and errors of add-in handlers
// contained and logged.
#include <gtest/gtest.h>

#include <algorithm>

#include "host_machine.h"
#include "office/application.h"
#include "testing/error_of.h"

namespace {

using office::Host;
using namespace office_test;

class ComAddIns : public HostMachine {
 protected:
  ComAddIns() {
    InstallTestAddIns();
    RegisterAddIn(Host::Word, kOfficeAddIn, 3, kTestAddInDll, "Office test add-in");
    RegisterAddIn(Host::Word, kOfficeAddIn2, 2);
    RegisterAddIn(Host::Word, kSilentAddIn, 3);
    RegisterAddIn(Host::Word, kFailingAddIn, 3);
    RegisterAddIn(Host::Word, {"KitraTest.MissingAddIn", "{6F1E0100-0000-4000-8000-0000000AD0F1}"}, 3,
                  "C:\\Program Files\\Kitra Test\\Missing.dll");
    RegisterAddIn(Host::Word, {"KitraTest.NoFactoryAddIn", "{6F1E0100-0000-4000-8000-0000000AD0F2}"}, 3);
  }
  std::vector<std::string> CallsOf(const std::string& progId) {
    std::vector<std::string> out;
    for (const std::string& c : AddInCalls())
      if (c.rfind(progId + "|", 0) == 0) out.push_back(c.substr(progId.size() + 1));
    return out;
  }
  static std::size_t IndexOf(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  }
  bool Logged(const std::string& where, long number) {
    for (const auto& r : office::ReadAddInErrors(Host::Word))
      if (r.where == where && r.number == number) return true;
    return false;
  }
};

TEST_F(ComAddIns, AreListedAndTheLoadedOnesConnectedInsideTheHostInOfficesOrder) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object addIns = app.Get("COMAddIns").ToObject();
  EXPECT_EQ(6, addIns.Get("Count").ToLong());
  const struct {
    const char* progId;
    bool connected;
    bool published;
  } cases[] = {
      {"KitraTest.OfficeAddIn", true, true},      {"KitraTest.OfficeAddIn2", false, false},
      {"KitraTest.SilentAddIn", true, false},     {"KitraTest.FailingAddIn", false, false},
      {"KitraTest.MissingAddIn", false, false},   {"KitraTest.NoFactoryAddIn", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progId);
    com::Object a = addIns.Call("Item", c.progId).ToObject();
    EXPECT_EQ(c.progId, a.Get("ProgID").ToString());
    EXPECT_EQ(c.connected, a.Get("Connect").ToBool());
    com::Variant object = a.Get("Object");
    EXPECT_EQ(!c.published, object.IsNothing());
    if (c.published) {
      EXPECT_EQ(c.progId, object.ToObject().Get("ProgID").ToString());
    }
  }
  EXPECT_EQ("Office test add-in", addIns.Call("Item", "kitratest.officeaddin").ToObject().Get("Description").ToString());
  EXPECT_EQ(9, testing_support::ErrorOf([&] { addIns.Call("Item", "KitraTest.Unknown"); }));
  EXPECT_EQ(9, testing_support::ErrorOf([&] { addIns.Call("Item", 7); }));
  EXPECT_EQ(6u, com::ForEach(addIns).size());

  // inside the host process, with the Application, the automation connect mode and itself as AddInInst
  ASSERT_EQ(1u, Pids(Host::Word).size());
  const std::string pid = std::to_string(Pids(Host::Word)[0]);
  EXPECT_EQ((std::vector<std::string>{"OnConnection|Microsoft Word|2|KitraTest.OfficeAddIn|array|" + pid,
                                      "OnAddInsUpdate", "OnStartupComplete"}),
            CallsOf("KitraTest.OfficeAddIn"));
  EXPECT_EQ((std::vector<std::string>{"OnConnection|Microsoft Word|2|KitraTest.SilentAddIn|array|" + pid,
                                      "OnAddInsUpdate", "OnStartupComplete"}),
            CallsOf("KitraTest.SilentAddIn"));
  EXPECT_TRUE(CallsOf("KitraTest.OfficeAddIn2").empty());
  EXPECT_EQ(1u, CallsOf("KitraTest.FailingAddIn").size());  // OnConnection only
  // every OnConnection before any OnAddInsUpdate, every OnAddInsUpdate before any OnStartupComplete
  std::vector<std::string> all = AddInCalls();
  std::size_t lastConnection = 0, firstUpdate = all.size(), lastUpdate = 0, firstComplete = all.size();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].find("|OnConnection") != std::string::npos) lastConnection = i;
    if (all[i].find("|OnAddInsUpdate") != std::string::npos) firstUpdate = std::min(firstUpdate, i), lastUpdate = i;
    if (all[i].find("|OnStartupComplete") != std::string::npos) firstComplete = std::min(firstComplete, i);
  }
  EXPECT_LT(lastConnection, firstUpdate);
  EXPECT_LT(lastUpdate, firstComplete);

  // the failures are in the host's add-in error log
  EXPECT_TRUE(Logged("KitraTest.FailingAddIn OnConnection", 1234));
  EXPECT_TRUE(Logged("KitraTest.MissingAddIn create", 429));
  EXPECT_TRUE(Logged("KitraTest.NoFactoryAddIn create", 429));

  app.Call("Quit");
  EXPECT_TRUE(WaitForHostCount(Host::Word, 0));
  std::vector<std::string> calls = CallsOf("KitraTest.OfficeAddIn");
  ASSERT_EQ(5u, calls.size());
  EXPECT_EQ("OnBeginShutdown", calls[3]);
  EXPECT_EQ("OnDisconnection|0", calls[4]);
}

TEST_F(ComAddIns, ConnectConnectsAndDisconnectsAfterStartup) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object second = app.Get("COMAddIns").ToObject().Call("Item", "KitraTest.OfficeAddIn2").ToObject();
  second.Let("Connect", true);
  EXPECT_TRUE(second.Get("Connect").ToBool());
  EXPECT_EQ("KitraTest.OfficeAddIn2", second.Get("Object").ToObject().Get("ProgID").ToString());
  std::vector<std::string> calls = CallsOf("KitraTest.OfficeAddIn2");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(0u, calls[0].find("OnConnection|Microsoft Word|0|"));
  EXPECT_EQ("OnAddInsUpdate", calls.back());
  EXPECT_EQ("OnAddInsUpdate", CallsOf("KitraTest.OfficeAddIn").back());  // the others learn of it

  second.Let("Connect", false);
  EXPECT_FALSE(second.Get("Connect").ToBool());
  EXPECT_TRUE(second.Get("Object").IsNothing());
  EXPECT_EQ("OnDisconnection|1", CallsOf("KitraTest.OfficeAddIn2").back());
}

TEST_F(ComAddIns, AnErrorOfAnEventHandlerIsLoggedAndTheOtherSinksAndTheHostGoOn) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object addIns = app.Get("COMAddIns").ToObject();
  addIns.Call("Item", "KitraTest.OfficeAddIn2").ToObject().Let("Connect", true);
  addIns.Call("Item", "KitraTest.OfficeAddIn").ToObject().Get("Object").ToObject().Call("Follow", "Quit", true);
  addIns.Call("Item", "KitraTest.OfficeAddIn2").ToObject().Get("Object").ToObject().Call("Follow", "Quit", false);
  app.Call("Quit");
  EXPECT_TRUE(WaitForHostCount(Host::Word, 0));
  std::vector<std::string> first = CallsOf("KitraTest.OfficeAddIn"), second = CallsOf("KitraTest.OfficeAddIn2");
  EXPECT_NE(first.size(), IndexOf(first, "event Quit"));
  EXPECT_NE(second.size(), IndexOf(second, "event Quit"));
  EXPECT_LT(IndexOf(first, "event Quit"), IndexOf(first, "OnBeginShutdown"));
  EXPECT_TRUE(Logged("event Quit", 4321));
}

// A click sink of the test process: no add-in's.
class TestClickSink : public com::DispatchBase {
 public:
  TestClickSink() : DispatchBase("TestClickSink") {
    AddMethod("Click", [this](com::Args&) {
      ++clicks;
      return com::Variant();
    });
  }
  int clicks = 0;
};

TEST_F(ComAddIns, ABangProgIdActionGivesTheClickToThatAddInsSinksOnly) {
  RegisterAddIn(Host::Excel, kOfficeAddIn, 3);
  RegisterAddIn(Host::Excel, kOfficeAddIn2, 3, kTestAddInDllB);  // its own library
  com::Object app = com::CreateObject("Excel.Application");
  com::Object user = app.Get("KitraUserActions").ToObject();
  com::Object bar = app.Get("CommandBars").ToObject().Call("Add", "Kitra Toolbar", 1, false, true).ToObject();
  bar.Let("Visible", true);
  const struct {
    const char* caption;
    const char* onAction;
    bool first, second;
  } cases[] = {
      {"First", "!<KitraTest.OfficeAddIn>", true, false},
      {"Second", "!<KitraTest.OfficeAddIn2>", false, true},
      {"Second, other case", "!<kitratest.officeaddin2>", false, true},
      {"Nobody's", "!<KitraTest.Unknown>", false, false},
      {"No action", "", true, true},
  };
  for (const auto& c : cases) {
    com::Object b = bar.Get("Controls").ToObject().Call("Add", 1).ToObject();
    b.Let("Caption", c.caption);
    b.Let("Tag", "T");
    b.Let("OnAction", c.onAction);
  }
  com::Object addIns = app.Get("COMAddIns").ToObject();
  for (const char* progId : {kOfficeAddIn.progId, kOfficeAddIn2.progId})
    ASSERT_TRUE(addIns.Call("Item", progId).ToObject().Get("Object").ToObject().Call("FollowClicks", "T").ToBool());
  auto mine = std::make_shared<TestClickSink>();
  com::Advise(bar.Get("Controls").ToObject().Call("Item", 1).ToObject(), com::Object(mine));

  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    std::size_t first = CallsOf(kOfficeAddIn.progId).size(), second = CallsOf(kOfficeAddIn2.progId).size();
    int others = mine->clicks;
    EXPECT_TRUE(user.Call("ClickControl", "Kitra Toolbar", c.caption).ToBool());
    std::vector<std::string> firstCalls = CallsOf(kOfficeAddIn.progId), secondCalls = CallsOf(kOfficeAddIn2.progId);
    EXPECT_EQ(c.first ? first + 1 : first, firstCalls.size());
    EXPECT_EQ(c.second ? second + 1 : second, secondCalls.size());
    if (c.first) {
      EXPECT_EQ("click T", firstCalls.back());
    }
    if (c.second) {
      EXPECT_EQ("click T", secondCalls.back());
    }
    EXPECT_EQ(others + 1, mine->clicks);  // a sink of no add-in gets every click
  }
}

}  // namespace
