// The Office connection point with real processes: plain requests forwarded and the process ended,
// selection requests that wait for the main window to go and return the hand-off file's text, and
// a plain request that arrives during such a wait.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>

#include "broker_e2e.h"
#include "com/com.h"
#include "com/dispatch.h"
#include "com/interface.h"
#include "shared/interfaces.h"
#include "ui/timer.h"
#include "vb/error.h"
#include "win/shell.h"

namespace {

using broker_e2e::BrokerMachine;
using broker_e2e::kArborix;
using broker_e2e::kTSelector;
using broker_e2e::PidsOf;

class ConnectionPoint : public BrokerMachine {
 protected:
  com::Object Selector() { return com::CreateObject("KZMTSelector.KZMTreeSelector"); }

  // Runs action on the test's UI thread every 50 ms (also while a call waits) until it returns true.
  void Every50ms(std::function<bool()> action) {
    ticker_ = std::make_unique<ui::Timer>();
    ticker_->SetHandler([this, action] {
      ticker_->SetInterval(0);
      bool done = false;
      try {
        done = action();
      } catch (const vb::Error& e) {
        tickerError_ = e.number();
        done = true;
      }
      if (!done) ticker_->SetInterval(50);
    });
    ticker_->SetInterval(50);
  }
  // Closes the brand's main window (the user's close) once the stand-in has been asked for it.
  void CloseMainWindowWhenUp(const std::string& companyID, const std::string& member) {
    Every50ms([this, companyID, member] {
      ui::HWND h = ui::FindWindow(std::string_view(basKitraActiveXManager::MainWindowClassName),
                                  basKitraActiveXManager::BuildAppCaption(companyID));
      if (h == 0 || TreeCalls(member).empty()) return false;
      closedMainWindow_ = true;
      ui::PostCloseWindow(h);
      return true;
    });
  }
  bool SelectorEnded() {
    return e2e::WaitUntil([&] { return PidsOf(Host(kTSelector)).empty(); }, 15000);
  }

  std::unique_ptr<ui::Timer> ticker_;
  std::optional<long> tickerError_;
  bool closedMainWindow_ = false;
};

TEST_F(ConnectionPoint, APlainRequestIsForwardedAndEndsTheProcess) {
  com::Object selector = Selector();
  ASSERT_EQ(1u, PidsOf(Host(kTSelector)).size());
  std::string company = "  ZMR  ";
  try {
    selector.Call("ShowTreeForCompany", com::ByRef(company));
  } catch (const vb::Error&) {
    // the process ended inside the call: callers ignore this
  }
  EXPECT_NE(0u, MainWindow("ZMR"));
  EXPECT_TRUE(SelectorEnded());
  selector.Reset();

  // a minimised main window is restored before the request is forwarded
  ui::HWND h = MainWindow("ZMR");
  ASSERT_TRUE(ui::ShowWindow(h, ui::SW_MINIMIZE));
  ASSERT_TRUE(e2e::WaitUntil([&] { return ui::IsIconic(h); }));
  selector = Selector();
  try {
    company = "ZMR";
    selector.Call("ShowTreeForCompany", com::ByRef(company));
  } catch (const vb::Error&) {
  }
  EXPECT_TRUE(e2e::WaitUntil([&] { return !ui::IsIconic(h); }));
  EXPECT_TRUE(SelectorEnded());
  if (StandIn()) {
    auto calls = TreeCalls("ShowTreeForCompany");
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("ZMR", calls[0].argument);
    EXPECT_EQ(calls[0].pid, calls[1].pid);
  }

  // searchVQN of a new process goes to the default brand's tree object
  ASSERT_EQ(0, m.Run(kArborix));
  selector = Selector();
  try {
    selector.Call("searchVQN");
  } catch (const vb::Error&) {
  }
  EXPECT_TRUE(SelectorEnded());
  if (StandIn()) {
    auto calls = TreeCalls("searchVQN");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(ProcessOf(MainWindow("KZM")), calls[0].pid);
  }
  EXPECT_TRUE(m.Transcript().empty());
}

TEST_F(ConnectionPoint, TheDocumentFolderMember) {
  com::Object selector = Selector();
  com::Variant path = std::string("ignored");
  EXPECT_TRUE(selector.Call("bGetMyDocPathVB", com::ByRef(path), "\\Brismoor\\Kitra\\", true).ToBool());
  std::string docs;
  ASSERT_TRUE(win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &docs));
  EXPECT_EQ(docs + "\\Brismoor\\Kitra\\", path.ToString());
  EXPECT_NE(0xFFFFFFFFu, win::GetFileAttributes(path.ToString()));
  com::Variant bare;
  EXPECT_TRUE(selector.Call("bGetMyDocPathVB", com::ByRef(bare)).ToBool());
  EXPECT_EQ(docs, bare.ToString());
}

TEST_F(ConnectionPoint, ASelectionRequestWaitsForTheMainWindowToGoAndReturnsTheHandOffText) {
  if (!StandIn()) GTEST_SKIP() << "needs the stand-in's selection file";
  WriteControlFile("selection.txt", "<Documents><Document Type=\"VRAX\">it\xE2\x80\x99s\r\nnext</Document></Documents>");
  com::Object selector = Selector();
  CloseMainWindowWhenUp("KZM", "ShowTreeHVX");
  std::string xml = "before";
  bool ok = selector.Call("ShowTreeHvx", com::ByRef(xml)).ToBool();
  EXPECT_FALSE(tickerError_.has_value());
  EXPECT_TRUE(closedMainWindow_);
  ASSERT_EQ(1u, TreeCalls("Unload").size());  // returned only after the window had gone
  EXPECT_TRUE(ok);
  EXPECT_EQ("<Documents><Document Type=\"VRAX\">it's next</Document></Documents>", xml);
  // the process ends when its last object is released
  EXPECT_EQ(1u, PidsOf(Host(kTSelector)).size());
  selector.Reset();
  EXPECT_TRUE(SelectorEnded());
}

TEST_F(ConnectionPoint, ClosingTheMainWindowWithoutASelectionGivesFalseAndNothing) {
  if (!StandIn()) GTEST_SKIP() << "needs the stand-in's selection file";
  com::Object selector = Selector();
  CloseMainWindowWhenUp("KZM", "ShowTreeHVX");
  std::string xml = "before";
  EXPECT_FALSE(selector.Call("ShowTreeHvx", com::ByRef(xml)).ToBool());
  EXPECT_TRUE(closedMainWindow_);
  EXPECT_EQ("", xml);
}

TEST_F(ConnectionPoint, EngagementListWithoutAMainWindowIsReadAfterTheFirstLook) {
  if (!StandIn()) GTEST_SKIP() << "needs the stand-in's selection file";
  WriteControlFile("selection.txt", "<selection id=\"1\"/>");
  com::Object selector = Selector();
  std::string xml;
  EXPECT_TRUE(selector.Call("ShowEngagementList", com::ByRef(xml)).ToBool());
  EXPECT_EQ("<selection id=\"1\"/>", xml);
  EXPECT_EQ(1u, TreeCalls("ShowEngagementListHVX").size());

  win::DeleteFile("C:\\e2e\\selection.txt");  // the next list is left without a choice
  EXPECT_FALSE(selector.Call("ShowEngagementList", com::ByRef(xml)).ToBool());
  EXPECT_EQ("", xml);
}

TEST_F(ConnectionPoint, APlainRequestDuringASelectionWaitDoesNotEndTheProcessUnderTheWaitingCaller) {
  if (!StandIn()) GTEST_SKIP() << "needs the stand-in's selection file";
  WriteControlFile("selection.txt", "<Documents/>");
  com::Object selector = Selector();
  com::Object second;
  bool plainReturned = false;
  Every50ms([&] {
    ui::HWND h = ui::FindWindow(std::string_view(basKitraActiveXManager::MainWindowClassName), "KZM's Kitra");
    if (h == 0 || TreeCalls("ShowTreeHVX").empty()) return false;
    // another caller of the same (multiple-use) process, while the first one waits
    second = Selector();
    second.Call("makeTopWindow");
    plainReturned = true;
    closedMainWindow_ = true;
    ui::PostCloseWindow(h);
    return true;
  });
  std::string xml;
  bool ok = false;
  std::optional<long> outerError;
  try {
    ok = selector.Call("ShowTreeHvx", com::ByRef(xml)).ToBool();
  } catch (const vb::Error& e) {
    outerError = e.number();
  }
  EXPECT_FALSE(tickerError_.has_value()) << *tickerError_;
  EXPECT_FALSE(outerError.has_value()) << *outerError;
  EXPECT_TRUE(plainReturned);
  EXPECT_TRUE(ok);
  EXPECT_EQ("<Documents/>", xml);
  EXPECT_EQ(1u, TreeCalls("makeTopWindow").size());
  // the put-off end follows the selection's return, though both callers still hold their objects
  EXPECT_TRUE(SelectorEnded());
}

// Every member of the three interfaces that cross these processes answers at its slot, under any
// letter case, on its server: the broker, the connection point and the tree object (the stand-in,
// or the main application).
TEST_F(ConnectionPoint, EveryMemberAnswersAtItsSlotOnEachServer) {
  com::Object broker = com::CreateObject(basKitraActiveXManager::kBrokerProgID);
  std::string caption = basKitraActiveXManager::BuildAppCaption("KZM");
  com::Object tree = broker
                         .Call(interfaces::Broker::GetObject.name, com::ByRef(caption),
                               basKitraActiveXManager::kTreeSelectorClass, false, false)
                         .ToObject();
  struct Server {
    const char* what;
    com::Object object;
    const com::Interface& interface;
  } servers[] = {
      {"broker", broker, interfaces::Broker::kInterface},
      {"connection point", Selector(), interfaces::ConnectionPoint::kInterface},
      {"tree object", tree, interfaces::TreeObject::kInterface},
  };
  for (const Server& s : servers) {
    ASSERT_FALSE(s.object.IsNothing()) << s.what;
    for (const com::Member& m : s.interface.members) {
      const com::DispId slot = s.interface.SlotOf(m);
      std::string lower(m.name), upper(m.name);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (const std::string& name : {std::string(m.name), lower, upper})
        EXPECT_EQ(slot, s.object->GetIDOfName(name)) << s.what << " " << name;
    }
    EXPECT_EQ(com::DISPID_UNKNOWN, s.object->GetIDOfName("ShowTreeHvxAndMore")) << s.what;
  }
}

// Each member of the connection point reaches the tree object's member that it stands for.
TEST_F(ConnectionPoint, EachMemberIsForwardedToTheTreeObjectsMember) {
  if (!StandIn()) GTEST_SKIP() << "reads the stand-in's log of calls";
  namespace C = interfaces::ConnectionPoint;
  namespace T = interfaces::TreeObject;
  struct Case {
    const com::Member& member;
    const com::Member& forwardedTo;
    std::string argument;  // the forwarded argument the stand-in logs
  } cases[] = {
      {C::ShowTreeDirectly, T::ShowTreeForCompany, "KZM"},
      {C::ShowTreeForCompany, T::ShowTreeForCompany, "ZMR"},
      {C::searchVQN, T::searchVQN, ""},
      {C::show_aboutDialog, T::show_aboutDialog, ""},
      {C::YRB_Help, T::YRB_Help, ""},
      {C::makeTopWindow, T::makeTopWindow, ""},
      {C::ShowEngagementList, T::ShowEngagementListHVX, ""},
      {C::ShowTreeHvx, T::ShowTreeHVX, ""},
  };
  for (const Case& c : cases) {
    const std::size_t before = TreeCalls(std::string(c.forwardedTo.name)).size();
    if (&c.member == &C::ShowTreeHvx) CloseMainWindowWhenUp("KZM", std::string(T::ShowTreeHVX.name));
    com::Object selector = Selector();
    std::string text = c.member.params.empty() ? std::string() : std::string("ZMR");
    std::optional<long> error;
    try {
      if (c.member.params.empty())
        selector.Call(c.member.name);
      else
        selector.Call(c.member.name, com::ByRef(text));
    } catch (const vb::Error& e) {
      error = e.number();  // the plain requests end the process inside the call
    }
    EXPECT_NE(std::optional<long>(438), error) << c.member.name;
    auto calls = TreeCalls(std::string(c.forwardedTo.name));
    ASSERT_EQ(before + 1, calls.size()) << c.member.name;
    EXPECT_EQ(c.argument, calls.back().argument) << c.member.name;
    selector.Reset();
    EXPECT_TRUE(SelectorEnded()) << c.member.name;
  }
  EXPECT_TRUE(m.Transcript().empty());
}

class ConnectionPointWithoutTree : public ConnectionPoint {
 protected:
  ConnectionPointWithoutTree() { EXPECT_EQ(0, m.Run(broker_e2e::kTree, {"/Unregserver"})); }
};

TEST_F(ConnectionPointWithoutTree, NoTreeObjectEndsTheProcessWithTheFatalBox) {
  com::Object selector = Selector();
  std::string xml;
  EXPECT_THROW(selector.Call("ShowTreeHvx", com::ByRef(xml)), vb::Error);
  auto boxes = m.Transcript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("KZMTSelector", boxes[0].title);
  EXPECT_EQ(basKitraActiveXManager::FatalCreateErrorText(429, vb::StandardErrorText(429)), boxes[0].text);
  EXPECT_TRUE(SelectorEnded());
}

}  // namespace
