// The two host programs as kitra-setup installs them: registration, creation by ProgID and by class
// ID (one process per creation), the running object, lifetime, and the Application's own members.
#include <gtest/gtest.h>

#include "host_machine.h"
#include "testing/error_of.h"

namespace {

using office::Host;
using office_test::HostMachine;

using Hosts = HostMachine;

TEST_F(Hosts, AreRegisteredWithTheirClassIdsCurVerAndLocalServer) {
  const struct {
    Host kind;
    const char* progId;
    const char* clsid;
    const char* program;
  } cases[] = {
      {Host::Word, "Word.Application", "{000209FF-0000-0000-C000-000000000046}",
       "C:\\Program Files\\Microsoft Office\\OFFICE11\\WINWORD.EXE"},
      {Host::Excel, "Excel.Application", "{00024500-0000-0000-C000-000000000046}",
       "C:\\Program Files\\Microsoft Office\\OFFICE11\\EXCEL.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progId);
    std::string clsid, curVer, server;
    EXPECT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, std::string(c.progId) + "\\CLSID", "", &clsid));
    EXPECT_EQ(c.clsid, clsid);
    EXPECT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, std::string(c.progId) + "\\CurVer", "", &curVer));
    EXPECT_EQ(std::string(c.progId) + ".11", curVer);
    EXPECT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, std::string("CLSID\\") + c.clsid + "\\LocalServer32", "",
                                   &server));
    EXPECT_NE(std::string::npos, server.find(c.program)) << server;
    EXPECT_EQ("11.0", office::HostVersion(c.kind));
  }
}

TEST_F(Hosts, EachCreationStartsItsOwnProcessByProgIdOrClassId) {
  for (Host kind : {Host::Word, Host::Excel}) {
    SCOPED_TRACE(office::Describe(kind).progId);
    com::Object a = com::CreateObject(office::Describe(kind).progId);
    com::Object b = com::CreateObject(office::Describe(kind).clsid);
    EXPECT_EQ(office::Describe(kind).name, a.Get("Name").ToString());
    EXPECT_EQ(office::Describe(kind).name, b.Get("Name").ToString());
    EXPECT_EQ(2u, Pids(kind).size());
    // each process is its own host: a setting of one is not the other's
    a.Let("ScreenUpdating", false);
    EXPECT_FALSE(a.Get("ScreenUpdating").ToBool());
    EXPECT_TRUE(b.Get("ScreenUpdating").ToBool());
  }
}

TEST_F(Hosts, TheRunningObjectIsTheHostThatRuns) {
  EXPECT_EQ(429, testing_support::ErrorOf([] { com::GetObject("", "Word.Application"); }));
  com::Object app = com::CreateObject("Word.Application");
  app.Let("ScreenUpdating", false);
  com::Object running = com::GetObject("", "Word.Application");
  EXPECT_FALSE(running.Get("ScreenUpdating").ToBool());
  EXPECT_EQ(429, testing_support::ErrorOf([] { com::GetObject("", "Excel.Application"); }));
}

TEST_F(Hosts, AHiddenHostEndsWhenReleasedAndAVisibleOrUserControlledOneOnlyAtQuit) {
  {
    com::Object app = com::CreateObject("Word.Application");
    EXPECT_FALSE(app.Get("Visible").ToBool());
    EXPECT_FALSE(app.Get("UserControl").ToBool());
  }
  EXPECT_TRUE(WaitForHostCount(Host::Word, 0));

  const struct {
    Host kind;
    const char* keep;  // the property set True before release
  } cases[] = {{Host::Word, "Visible"}, {Host::Excel, "Visible"}, {Host::Excel, "UserControl"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(office::Describe(c.kind).progId) + " " + c.keep);
    int pid = 0;
    {
      com::Object app = com::CreateObject(office::Describe(c.kind).progId);
      app.Let(c.keep, true);
      ASSERT_EQ(1u, Pids(c.kind).size());
      pid = Pids(c.kind)[0];
    }
    // released: still running (and still the running object)
    com::Object again = com::GetObject("", office::Describe(c.kind).progId);
    EXPECT_TRUE(again.Get(c.keep).ToBool());
    EXPECT_TRUE(e2e::ProcessAlive(pid));
    again.Call("Quit");
    again = com::Object();
    EXPECT_TRUE(WaitForHostCount(c.kind, 0));
  }
}

// A shown host whose last document the user closes has no window left to reach it by: it hides and
// ends once its clients let go, whichever way the document was closed.
TEST_F(Hosts, AShownHostWhoseLastDocumentTheUserClosesEndsWhenReleased) {
  const struct {
    Host kind;
    const char* collection;
    const char* menuBar;
    bool menu;  // File > Close, else the window's close (KitraUserActions.Close)
  } cases[] = {{Host::Word, "Documents", "Menu Bar", true},
               {Host::Excel, "Workbooks", "Worksheet Menu Bar", true},
               {Host::Word, "Documents", "Menu Bar", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(office::Describe(c.kind).progId) + (c.menu ? " File > Close" : " close box"));
    {
      com::Object app = com::CreateObject(office::Describe(c.kind).progId);
      app.Let("Visible", true);
      com::Object user = app.Get("KitraUserActions").ToObject();
      com::Object docs = app.Get(c.collection).ToObject();
      std::string first = docs.Call("Add").ToObject().Get("Name").ToString();
      std::string second = docs.Call("Add").ToObject().Get("Name").ToString();
      for (const std::string& name : {second, first}) {
        docs.Call("Item", name).ToObject().Let("Saved", true);
        EXPECT_TRUE(c.menu ? user.Call("ClickControl", c.menuBar, "File", "Close").ToBool()
                           : user.Call("Close", name).ToBool());
        EXPECT_EQ(name == second, app.Get("Visible").ToBool()) << "after closing " << name;
      }
      EXPECT_EQ(0, docs.Get("Count").ToLong());
    }
    EXPECT_TRUE(WaitForHostCount(c.kind, 0));
  }
}

TEST_F(Hosts, QuitEndsTheHostWhileItIsHeld) {
  com::Object app = com::CreateObject("Excel.Application");
  app.Call("Quit");
  EXPECT_TRUE(WaitForHostCount(Host::Excel, 0));
}

TEST_F(Hosts, VersionFollowsTheSettingAndCurVerWithIt) {
  const struct {
    Host kind;
    const char* version;
    const char* curVer;
  } cases[] = {{Host::Word, "9.0", "Word.Application.9"},
               {Host::Word, "12.0", "Word.Application.12"},
               {Host::Excel, "10.0", "Excel.Application.10"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curVer);
    office::SetHostVersion(c.kind, c.version);
    std::string curVer;
    win::RegReadString(win::HKEY_CLASSES_ROOT, std::string(office::Describe(c.kind).progId) + "\\CurVer", "", &curVer);
    EXPECT_EQ(c.curVer, curVer);
    com::Object app = com::CreateObject(office::Describe(c.kind).progId);
    EXPECT_EQ(c.version, app.Get("Version").ToString());
    EXPECT_DOUBLE_EQ(std::atof(c.version), app.Get("Version").ToDouble());
  }
}

TEST_F(Hosts, DisplayAlertsIsALevelInWordAndABooleanInExcel) {
  com::Object word = com::CreateObject("Word.Application");
  EXPECT_EQ(-1, word.Get("DisplayAlerts").ToLong());
  for (int level : {0, -2, -1}) {
    word.Let("DisplayAlerts", com::Variant::Long(level));
    EXPECT_EQ(level, word.Get("DisplayAlerts").ToLong());
  }
  word.Let("DisplayAlerts", false);  // a Boolean written back converts (False = 0)
  EXPECT_EQ(0, word.Get("DisplayAlerts").ToLong());
  EXPECT_NE(0, testing_support::ErrorOf([&] { word.Let("DisplayAlerts", com::Variant::Long(3)); }));
  // Word has no EnableEvents, Excel no ScreenRefresh
  EXPECT_EQ(438, testing_support::ErrorOf([&] { word.Get("EnableEvents"); }));
  word.Call("ScreenRefresh");
  word.Call("Activate");

  com::Object excel = com::CreateObject("Excel.Application");
  EXPECT_EQ(com::vbBoolean, excel.Get("DisplayAlerts").Type());
  EXPECT_TRUE(excel.Get("DisplayAlerts").ToBool());
  excel.Let("DisplayAlerts", false);
  EXPECT_FALSE(excel.Get("DisplayAlerts").ToBool());
  EXPECT_TRUE(excel.Get("EnableEvents").ToBool());
  excel.Let("EnableEvents", false);
  EXPECT_FALSE(excel.Get("EnableEvents").ToBool());
  EXPECT_EQ(438, testing_support::ErrorOf([&] { excel.Call("ScreenRefresh"); }));
}

}  // namespace
