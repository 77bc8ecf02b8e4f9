// The main application with real processes on a private bus: the launcher and the broker start
// "KZMKitra.exe" once per brand; later requests raise its window with the codes 252 and 250; a hidden
// window is closed with 1500 and the process ends; the splash at first start; closing the window
// ends the process and the broker then creates a new one.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "com/com.h"
#include "com/dispatch.h"
#include "e2e/harness.h"
#include "shared/basKitraActiveXManager.h"
#include "ui/automation.h"
#include "ui/timer.h"
#include "ui/windows.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
const std::string kKitra = kAddIns + "\\Kitra.exe";
const std::string kArborix = kAddIns + "\\Arborix.exe";
const std::string kMain = "C:\\Program Files\\KZM\\Kitra\\KZMKitra.exe";
const char* kMainClass = basKitraActiveXManager::MainWindowClassName;

std::vector<int> PidsOf(const std::string& hostPath) {
  std::vector<int> pids;
  std::error_code ec;
  std::string want = fs::canonical(hostPath, ec).string();
  DIR* d = opendir("/proc");
  if (!d) return pids;
  while (dirent* de = readdir(d)) {
    int pid = std::atoi(de->d_name);
    if (pid <= 0) continue;
    std::string exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
    if (!ec && exe == want && e2e::ProcessAlive(pid)) pids.push_back(pid);
  }
  closedir(d);
  return pids;
}

class MainApplication : public ::testing::Test {
 protected:
  MainApplication() {
    m.Install(testing_support::BuildPath("common/libKZMCommonLib.so"), kAddIns + "\\KZMCommonLib.dll");
    m.Install(testing_support::BuildPath("broker/Kitra"), kKitra);
    m.Install(testing_support::BuildPath("broker/Arborix"), kArborix);
    m.Install(testing_support::BuildPath("app/KZMKitra"), kMain);
    // the installed pictures and captions that the windows brand themselves with
    fs::path addIns = fs::path(KITRA_SOURCE_DIR) / "sample/drive_c/Program Files/Common Files/KZM/AddIns";
    std::error_code ec;
    fs::copy(addIns, m.prefix().host(kAddIns), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    EXPECT_EQ(0, m.Run(kKitra, {"/Regserver"}));
    EXPECT_EQ(0, m.Run(kMain, {"/Regserver"}));
    SetSplash("", false);
    SetSplash("ZMR", false);
  }
  ~MainApplication() override {
    // what the test left running of the machine ends here, on purpose
    m.EndPrograms();
  }
  // A stored normal placement (twips) for a brand's next start.
  void StorePlacement(const std::string& prefix) {
    for (auto [key, value] : {std::pair<const char*, const char*>{"MainState", "0"}, {"MainLeft", "1500"},
                              {"MainTop", "750"}, {"MainWidth", "9000"}, {"MainHeight", "7500"}})
      vb::SaveSetting("KZMKitra", "Settings", prefix + key, value);
  }
  void SetSplash(const std::string& prefix, bool on) {
    vb::SaveSetting("KZMKitra", "Settings", prefix + "DisplaySplash", on ? "True" : "False");
  }
  static ui::HWND MainWindow(const std::string& company, int timeoutMs = 15000) {
    return e2e::WaitForWindow(std::string(kMainClass), basKitraActiveXManager::BuildAppCaption(company), timeoutMs);
  }
  static int ProcessOf(ui::HWND h) {
    ui::WindowInfo info;
    return ui::GetWindowInfo(h, &info) ? info.processId : 0;
  }
  static ui::WindowInfo Info(ui::HWND h) {
    ui::WindowInfo info;
    ui::GetWindowInfo(h, &info);
    return info;
  }
  // The tree object the broker keeps for a brand, as the broker client asks for it.
  com::Object TreeObject(const std::string& company) {
    com::Object broker = com::CreateObject("Kitra.ActXManager");
    std::string caption = basKitraActiveXManager::BuildAppCaption(company);
    return broker.Call("GetObject", com::ByRef(caption), "KZMKitra.KZMTreeSelector", false, false).ToObject();
  }
  // Watches a window's topmost flag come and go.
  // The window has become topmost since `before` (its count of topmost spells) and is no longer.
  static bool SeesTopmostComeAndGo(ui::HWND h, std::uint64_t before) {
    bool came = e2e::WaitUntil([&] { return Info(h).topmostCount > before; });
    bool went = e2e::WaitUntil([&] { return !Info(h).topmost; });
    return came && went;
  }

  e2e::Machine m;
};

TEST_F(MainApplication, TheLauncherOpensOneMainApplicationPerBrand) {
  ASSERT_EQ(0, m.Run(kArborix, {"/c:KZM"}));
  ui::HWND kzm = MainWindow("KZM");
  ASSERT_NE(0u, kzm);
  ASSERT_EQ(0, m.Run(kArborix, {"/c:ZMR"}));
  ui::HWND zmr = MainWindow("ZMR");
  ASSERT_NE(0u, zmr);
  EXPECT_EQ("KZM's Kitra", ui::GetWindowText(kzm));
  EXPECT_EQ("ZM&R's Kitra", ui::GetWindowText(zmr));
  EXPECT_NE(ProcessOf(kzm), ProcessOf(zmr));
  EXPECT_EQ(2u, PidsOf(m.prefix().host(kMain)).size());
  EXPECT_TRUE(Info(kzm).visible && Info(kzm).enabled);
  EXPECT_EQ(ui::SW_SHOWMAXIMIZED, Info(kzm).showState) << "a first start opens maximised";
  EXPECT_TRUE(m.Transcript().empty()) << m.Transcript().front().text;
}

TEST_F(MainApplication, ASecondRequestRaisesTheWindowWithoutMovingOrRestoringIt) {
  StorePlacement("");
  ASSERT_EQ(0, m.Run(kArborix));
  ui::HWND h = MainWindow("KZM");
  ASSERT_NE(0u, h);
  const int pid = ProcessOf(h);
  ASSERT_EQ(ui::SW_SHOWNORMAL, Info(h).showState);
  ui::Rect before = Info(h).normalPosition;

  std::uint64_t spells = Info(h).topmostCount;
  e2e::Process second = m.Start(kArborix);
  EXPECT_TRUE(SeesTopmostComeAndGo(h, spells)) << "252 makes it topmost, 250 a quarter second later ends that";
  ASSERT_TRUE(second.WaitForExit());
  EXPECT_EQ(pid, ProcessOf(MainWindow("KZM")));
  ui::Rect after = Info(h).normalPosition;
  EXPECT_EQ(before.left, after.left);
  EXPECT_EQ(before.top, after.top);
  EXPECT_EQ(before.right, after.right);
  EXPECT_EQ(before.bottom, after.bottom);

  // a minimised window: the tree object's code leaves it minimised (no launcher restores it here)
  ASSERT_TRUE(ui::ShowWindow(h, ui::SW_MINIMIZE));
  ASSERT_TRUE(e2e::WaitUntil([&] { return Info(h).showState == ui::SW_SHOWMINIMIZED; }));
  com::Object tree = TreeObject("KZM");
  spells = Info(h).topmostCount;
  tree.Call("ShowTreeDirectly");
  EXPECT_TRUE(SeesTopmostComeAndGo(h, spells));
  EXPECT_EQ(ui::SW_SHOWMINIMIZED, Info(h).showState);
  EXPECT_TRUE(m.Transcript().empty());
}

TEST_F(MainApplication, AHiddenWindowIsClosedWith1500AndTheProcessEnds) {
  ASSERT_EQ(0, m.Run(kArborix));
  ui::HWND h = MainWindow("KZM");
  ASSERT_NE(0u, h);
  const int pid = ProcessOf(h);
  {
    com::Object tree = TreeObject("KZM");
    ASSERT_TRUE(ui::ShowWindow(h, ui::SW_HIDE));
    ASSERT_TRUE(e2e::WaitUntil([&] { return !Info(h).visible; }));
    tree.Call("YRB_Help");  // a dialog-only request: close-if-hidden writes 1500
  }
  EXPECT_TRUE(ui::IsWindow(h)) << "1500 waits a second and a half";
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }));
  // the broker skips the stale record and starts a new main application
  ASSERT_EQ(0, m.Run(kArborix));
  ui::HWND fresh = MainWindow("KZM");
  ASSERT_NE(0u, fresh);
  EXPECT_NE(pid, ProcessOf(fresh));
}

TEST_F(MainApplication, ALaterShowRequestCancelsAPendingClose) {
  ASSERT_EQ(0, m.Run(kArborix));
  ui::HWND h = MainWindow("KZM");
  ASSERT_NE(0u, h);
  const int pid = ProcessOf(h);
  com::Object tree = TreeObject("KZM");
  ASSERT_TRUE(ui::ShowWindow(h, ui::SW_HIDE));
  ASSERT_TRUE(e2e::WaitUntil([&] { return !Info(h).visible; }));
  // the broker still finds the hidden window by its caption: the later request goes to the same process
  com::Object later = TreeObject("KZM");
  const std::uint64_t spells = Info(h).topmostCount;
  tree.Call("YRB_Help");          // close-if-hidden: the close is pending from here
  later.Call("ShowTreeDirectly");  // the request follows at once, with no program start in between
  EXPECT_TRUE(e2e::WaitUntil([&] { return Info(h).visible; })) << "the tree asked for is shown";
  // 252 took the close's place on the window's one timer and 250 ended it: nothing is pending now
  EXPECT_TRUE(SeesTopmostComeAndGo(h, spells));
  EXPECT_TRUE(e2e::ProcessAlive(pid)) << "the close was cancelled";
  EXPECT_EQ(pid, ProcessOf(h));
  EXPECT_TRUE(Info(h).visible);
  // this machine has no help file: the help viewer says so, and nothing else is shown
  for (const win::MsgBoxRecord& r : m.Transcript()) EXPECT_EQ("HTML Help", r.title) << r.text;
}

TEST_F(MainApplication, ClosingTheWindowEndsTheProcessAndTheBrokerSkipsItsRecord) {
  StorePlacement("ZMR");
  ASSERT_EQ(0, m.Run(kArborix, {"/c:ZMR"}));
  ui::HWND h = MainWindow("ZMR");
  ASSERT_NE(0u, h);
  const int pid = ProcessOf(h);
  ASSERT_TRUE(ui::PostCloseWindow(h));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }));
  EXPECT_FALSE(ui::IsWindow(h));
  EXPECT_EQ("0", vb::GetSetting("KZMKitra", "Settings", "ZMRMainState", "")) << "placement saved for the brand";
  ASSERT_EQ(0, m.Run(kArborix, {"/c:ZMR"}));
  ui::HWND fresh = MainWindow("ZMR");
  ASSERT_NE(0u, fresh);
  EXPECT_NE(pid, ProcessOf(fresh));
  EXPECT_EQ(ui::SW_SHOWNORMAL, Info(fresh).showState) << "closed in the normal state, opened in it again";
  EXPECT_TRUE(m.Transcript().empty());
}

TEST_F(MainApplication, TheSplashShowsAtFirstStartWhenTheSettingIsOn) {
  SetSplash("", true);
  e2e::Process launcher = m.Start(kArborix);
  ui::HWND splash = e2e::WaitForWindow(std::string("KitraForm"), "KZM's Kitra", 15000);
  ASSERT_NE(0u, splash);
  ui::HWND main = e2e::WaitForWindow(std::string(kMainClass), "KZM's Kitra", 2000);
  ASSERT_NE(0u, main) << "the splash's busy section loaded the main window";
  // The window is found as soon as it exists; it is disabled a moment later, under the splash.
  EXPECT_TRUE(e2e::WaitUntil([&] { return !Info(main).enabled || !ui::IsWindow(splash); }));
  EXPECT_TRUE(ui::IsWindow(splash));
  EXPECT_FALSE(Info(main).visible);
  EXPECT_FALSE(Info(main).enabled);
  EXPECT_TRUE(launcher.Running()) << "the request returns when the splash has gone";
  ASSERT_TRUE(launcher.WaitForExit(10000));
  EXPECT_FALSE(ui::IsWindow(splash));
  EXPECT_TRUE(Info(main).visible);
  EXPECT_TRUE(Info(main).enabled);
}

TEST_F(MainApplication, TheAboutWindowOfAFreshProcessEndsItWhenClosed) {
  com::Object broker = com::CreateObject("Kitra.ActXManager");
  std::string caption = "KZM's Kitra";
  com::Object tree = broker.Call("GetObject", com::ByRef(caption), "KZMKitra.KZMTreeSelector", false, true).ToObject();
  bool pressed = false;
  ui::Timer closer;
  closer.SetHandler([&] {
    ui::HWND about = ui::FindWindow(std::nullopt, "About KZM's Kitra");
    if (!about || pressed) return;
    pressed = true;
    closer.SetInterval(0);
    ui::automation::FormDriver::ForWindow(about).Press("cmdOk");
  });
  closer.SetInterval(100);
  try {
    tree.Call("show_aboutDialog");
  } catch (const vb::Error&) {
    // the process ends inside the call: callers ignore that failure
  }
  EXPECT_TRUE(pressed);
  EXPECT_EQ(0u, ui::FindWindow(std::string(kMainClass), "KZM's Kitra")) << "no main window was loaded";
  EXPECT_TRUE(e2e::WaitUntil([&] { return PidsOf(m.prefix().host(kMain)).empty(); }));
}

// The product status class is served by the main application's process: one process answers every
// object, with the installation records of the machine.
TEST_F(MainApplication, TheProductStatusClassIsServedByTheMainApplication) {
  for (const char* f : {"10-machine.reg", "20-user.reg"}) {
    std::string error;
    ASSERT_TRUE(win::RegImportFile((fs::path(KITRA_SOURCE_DIR) / "sample" / "registry" / f).string(), &error))
        << error;
  }
  com::Object first = com::CreateObject("KZMKitra.clsKZMProductStatus");
  com::Object second = com::CreateObject("KZMKitra.clsKZMProductStatus");
  bool vraxOnly = false, allProducts = false;
  std::string status = first.Call("sGetProductStatusXML", com::ByRef(vraxOnly), com::ByRef(allProducts)).ToString();
  EXPECT_NE(std::string::npos, status.find("<ProductKey><![CDATA[YarbelAudit]]></ProductKey>"));
  EXPECT_NE(std::string::npos, second.Call("sGetTreeOrderXML").ToString().find("\\TreeData\\TreeOrder.xml"));
  EXPECT_EQ(1u, PidsOf(m.prefix().host(kMain)).size());
}

}  // namespace
