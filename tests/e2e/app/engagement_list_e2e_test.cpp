// The engagement list with real processes on an installed sample machine: the Office connection
// point's ShowEngagementList reaches the main application through the broker; its list window is
// driven from this process once it shows; the chosen engagement comes back through the hand-off file, and no
// main-application process is left afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/dispatch.h"
#include "e2e/harness.h"
#include "shared/basKitraActiveXManager.h"
#include "ui/automation.h"
#include "ui/timer.h"
#include "ui/windows.h"
#include "vb/settings.h"
#include "win/files.h"

namespace {

using ui::automation::FormDriver;

const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
const std::string kTSelector = kAddIns + "\\KZMTSelector.exe";
const std::string kKitra = kAddIns + "\\Kitra.exe";
const std::string kArborix = kAddIns + "\\Arborix.exe";
const std::string kMain = "C:\\Program Files\\KZM\\Kitra\\KZMKitra.exe";

using e2e::PidsOf;

class EngagementListProcesses : public ::testing::Test {
 protected:
  EngagementListProcesses() {
    EXPECT_TRUE(m.prefix().runSetup(true));
    vb::SaveSetting("KZMKitra", "Settings", "DisplaySplash", "False");
  }
  ~EngagementListProcesses() override {
    // what the test left running of the machine ends here, on purpose
    m.EndPrograms();
  }
  std::vector<int> Pids(const std::string& program) { return PidsOf(m.prefix().host(program)); }
  // ShowEngagementList as an outside program calls it; the list window, in the main application's
  // process, is handed to answer as soon as it shows (this thread serves its timers during the call).
  bool ShowEngagementList(std::string& xml, std::function<void(FormDriver&)> answer) {
    ui::Timer watch;
    bool answered = false;
    watch.SetHandler([&] {
      ui::HWND h = ui::FindWindow(std::nullopt, std::string_view("KZM Engagements"));
      if (!h || answered || !ui::IsWindowVisible(h)) return;
      answered = true;
      watch.SetInterval(0);
      FormDriver list = FormDriver::ForWindow(h);
      answer(list);
    });
    watch.SetInterval(50);
    com::Object selector = com::CreateObject("KZMTSelector.KZMTreeSelector");
    bool result = selector.Call("ShowEngagementList", com::ByRef(xml)).ToBool();
    EXPECT_TRUE(answered);
    return result;
  }
  bool MainApplicationEnded() {
    return e2e::WaitUntil([&] { return Pids(kMain).empty() && Pids(kTSelector).empty(); }, 30000);
  }

  e2e::Machine m;
};

TEST_F(EngagementListProcesses, TheChosenEngagementComesBackToTheCallerAndNoProcessIsLeft) {
  std::string xml = "stale";
  EXPECT_TRUE(ShowEngagementList(xml, [](FormDriver& list) {
    EXPECT_EQ(4, list.Get("List1", "ListCount").ToLong());
    list.Choose("List1", 2);
    list.Press("cmdOK");
  }));
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?><selection path=\"C:\\Program Files\\KZM\\VelmoraEngage\\2007\\\">"
            "<engagement path=\"VelmoraEngage\" year=\"2007\" package=\"Reviews\">Engagement letters 2007 (own catalogue)"
            "<letter file=\"EL100.dot\"/></engagement></selection>",
            xml);
  EXPECT_TRUE(MainApplicationEnded());
  EXPECT_TRUE(m.Transcript().empty()) << m.Transcript().front().text;
}

TEST_F(EngagementListProcesses, CancelGivesFalseAndNothing) {
  std::string xml = "stale";
  EXPECT_FALSE(ShowEngagementList(xml, [](FormDriver& list) { list.Press("cmdCancel"); }));
  EXPECT_EQ("", xml);
  EXPECT_TRUE(MainApplicationEnded());
  EXPECT_TRUE(m.Transcript().empty()) << m.Transcript().front().text;
}

TEST_F(EngagementListProcesses, AnOpenMainWindowClosesAfterTheListAndTheCallerWaitsForIt) {
  ASSERT_EQ(0, m.Run(kArborix, {"/c:KZM"}));
  ui::HWND main = e2e::WaitForWindow(basKitraActiveXManager::MainWindowClassName,
                                     basKitraActiveXManager::BuildAppCaption("KZM"), 30000);
  ASSERT_NE(0u, main);
  ASSERT_EQ(1u, Pids(kMain).size());
  // The view button rebuilds the open window's tree; the list then shows every year.
  std::string xml;
  EXPECT_TRUE(ShowEngagementList(xml, [](FormDriver& list) {
    list.Press("btnView");
    EXPECT_EQ("View My Current Releases", list.Caption("btnView"));
    list.Choose("List1", 1);
    list.Press("cmdOK");
  }));
  EXPECT_NE(std::string::npos, xml.find("<engagement path=\"VelmoraEngage\" year=\"2006\">Engagement letters 2006"))
      << xml;
  EXPECT_FALSE(ui::IsWindow(main)) << "the call returns once the main window has gone";
  EXPECT_TRUE(MainApplicationEnded());
  EXPECT_EQ("False", vb::GetSetting("KZMKitra", "Settings", "ShowCurrentOnly", ""));
}

}  // namespace
