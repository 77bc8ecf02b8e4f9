// Tethrix.exe as real processes on a private bus: its switches, link starts, and the automation
// class created by class ID as the main application and the menu add-in create it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/dispatch.h"
#include "e2e/harness.h"
#include "linkopener/reference_link.h"
#include "linkopener/tethrix_app.h"
#include "ui/automation.h"
#include "ui/timer.h"
#include "ui/windows.h"
#include "win/library.h"
#include "win/msgbox.h"
#include "win/registry.h"
#include "win/shellexec.h"

namespace linkopener {
namespace {

namespace fs = std::filesystem;

// These are Windows paths inside the machine, and Install copies a built file to them.
constexpr const char* kTethrixExe = "C:\\Program Files\\Common Files\\KZM\\AddIns\\Tethrix.exe";
constexpr const char* kViewerLibrary = "C:\\Program Files\\KZM\\Hespa\\Hespa40.dll";
// These are the keys under the classes root that registration writes and unregistration removes.
const std::string kClsidKey = std::string("CLSID\\") + kTethrixClsid;
const std::string kTypeLibKey = std::string("TypeLib\\") + kTethrixLibId + "\\1.0";

// Each test installs the built program at kTethrixExe in a fresh e2e::Machine. The log variable is
// set here before any Run, so the started processes inherit it and record their shell opens in
// that file.
class TethrixProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.Install(testing_support::BuildPath("linkopener/Tethrix"), kTethrixExe);
    shellLog_ = m_.dir() + "/shell-open.log";
    setenv("KITRA_SHELL_OPEN_LOG", shellLog_.c_str(), 1);
    win::ClearMsgBoxTranscript();
  }
  void TearDown() override { unsetenv("KITRA_SHELL_OPEN_LOG"); }

  // Registered means LocalServer32 names exactly the installed path. The comparison runs only when
  // the read succeeds.
  bool ClassRegistered() {
    std::string server;
    return win::RegReadString(win::HKEY_CLASSES_ROOT, kClsidKey + "\\LocalServer32", "", &server) &&
           server == kTethrixExe;
  }
  bool TypeLibRegistered() { return win::RegKeyExists(win::HKEY_CLASSES_ROOT, kTypeLibKey); }
  void InstallViewer() {
    m_.Install(testing_support::BuildPath("linkopener/libHespaStandin.so"), kViewerLibrary);
    // The library is loaded and registered from this test process, so the started processes find
    // it already registered.
    win::HMODULE mod = win::LoadLibrary(kViewerLibrary);
    ASSERT_NE(nullptr, mod);
    auto reg = reinterpret_cast<std::int32_t (*)()>(win::GetProcAddress(mod, "DllRegisterServer"));
    ASSERT_EQ(0, reg());
  }
  void Store(const std::string& location) {
    ASSERT_EQ(0, win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\KZM\\Tethrix\\Location", "", location));
  }
  std::string Stored() {
    std::string v;
    win::RegReadString(win::HKEY_CURRENT_USER, "Software\\KZM\\Tethrix\\Location", "", &v);
    return v;
  }
  std::string ViewerRequests() {
    std::ifstream in(m_.prefix().host("C:\\Program Files\\KZM\\Hespa\\Requests.txt"));
    // Returns the raw file contents with tabs and newlines kept, and an empty string when nothing
    // was requested.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  e2e::Machine m_;
  std::string shellLog_;
};

TEST_F(TethrixProcessTest, RegistrationSwitchesInAnySpellingRegisterAndEnd) {
  // The class key is deleted before each spelling, so every pass proves that switch alone wrote
  // class, type library and ProgID.
  for (const char* sw : {"/Regserver", "-REGSERVER", "/register", "-Register"}) {
    SCOPED_TRACE(sw);
    win::RegDeleteTree(win::HKEY_CLASSES_ROOT, kClsidKey);
    ASSERT_EQ(0, m_.Run(kTethrixExe, {sw}));
    EXPECT_TRUE(ClassRegistered());
    EXPECT_TRUE(TypeLibRegistered());
    std::string clsid;
    EXPECT_TRUE(com::CLSIDFromProgID(kTethrixProgId, &clsid));
    EXPECT_EQ(kTethrixClsid, clsid);
  }
  // Registering shows no box and leaves no main window behind.
  EXPECT_TRUE(m_.Transcript().empty());
  EXPECT_EQ(0, ui::FindWindow(std::nullopt, std::string_view(kProgramName)));
}

TEST_F(TethrixProcessTest, UnregisterRemovesClassAndTypeLibrary) {
  ASSERT_EQ(0, m_.Run(kTethrixExe, {"/Regserver"}));
  ASSERT_TRUE(ClassRegistered());
  // Unregistering removes the ProgID key as well as the class and type library keys.
  ASSERT_EQ(0, m_.Run(kTethrixExe, {"-unregister"}));
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, kClsidKey));
  EXPECT_FALSE(TypeLibRegistered());
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, kTethrixProgId));
}

constexpr const char* kWebLink = "KZMRef_AICPA_PS_AU_150_NVQSEP_ab_cd";

std::string WebLinkAddress() {
  return std::string("http://") + kDefaultResearchHost + "/app/find?linkType=kzm_aicpa&uid=ab_cd";
}

TEST_F(TethrixProcessTest, SwitchesBeforeTheLinkAreSkipped) {
  Store("2");
  // The switches ahead of the link are skipped, and only the first link opens; the second is
  // ignored.
  ASSERT_EQ(0, m_.Run(kTethrixExe, {"/nologo", "-x", kWebLink, "KZMRef_AICPA_PS_2"}));
  auto opened = win::ReadShellOpenRequests(shellLog_);
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(WebLinkAddress(), opened[0].target);
  EXPECT_TRUE(ClassRegistered());  // a link start registers first
  EXPECT_TRUE(m_.Transcript().empty());
}

// A registration switch that comes with a link (a link split at a blank by its starter, say) is
// not acted on: the link opens and the registration stays as it was, there or not.
TEST_F(TethrixProcessTest, ALinkWithARegistrationSwitchOpensTheLinkAndChangesNoRegistration) {
  Store("2");
  ASSERT_EQ(0, m_.Run(kTethrixExe, {"/Regserver"}));
  // The shell log is never cleared between runs, so each run must raise the count of opens by
  // exactly one.
  size_t opens = 0;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{kWebLink, "-Unregserver"}, {"/Unregister", kWebLink}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    ASSERT_EQ(0, m_.Run(kTethrixExe, args));
    EXPECT_EQ(++opens, win::ReadShellOpenRequests(shellLog_).size());
    EXPECT_TRUE(ClassRegistered());
    EXPECT_TRUE(TypeLibRegistered());
  }
  // Now unregistered; the same mix with a register switch must not register.
  ASSERT_EQ(0, m_.Run(kTethrixExe, {"/Unregserver"}));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/Register", kWebLink}, {kWebLink, "-regserver"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    ASSERT_EQ(0, m_.Run(kTethrixExe, args));
    EXPECT_EQ(++opens, win::ReadShellOpenRequests(shellLog_).size());
    EXPECT_FALSE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, kClsidKey));
    EXPECT_FALSE(TypeLibRegistered());
  }
  for (const auto& request : win::ReadShellOpenRequests(shellLog_)) EXPECT_EQ(WebLinkAddress(), request.target);
  EXPECT_TRUE(m_.Transcript().empty());
}

// A link holding a blank and a switch word is one argument: a link, not a switch.
TEST_F(TethrixProcessTest, ASwitchInsideALinkIsPartOfTheLink) {
  // "4" makes the link itself do nothing, so only the registration could change, and it must not.
  Store("4");
  ASSERT_EQ(0, m_.Run(kTethrixExe, {"/Regserver"}));
  ASSERT_EQ(0, m_.Run(kTethrixExe, {"KZMRef_AICPA -Unregserver"}));
  EXPECT_TRUE(ClassRegistered());
  EXPECT_TRUE(m_.Transcript().empty());
}

// A start with no arguments, or with text that is no link, writes the registration each time.
TEST_F(TethrixProcessTest, EveryOtherStartRewritesTheRegistration) {
  EXPECT_FALSE(ClassRegistered());
  ASSERT_EQ(0, m_.Run(kTethrixExe, {}));
  EXPECT_TRUE(ClassRegistered());
  win::RegDeleteTree(win::HKEY_CLASSES_ROOT, kClsidKey);
  ASSERT_EQ(0, m_.Run(kTethrixExe, {"not a link"}));
  EXPECT_TRUE(ClassRegistered());
}

TEST_F(TethrixProcessTest, LinkStartsOpenTheViewerOrTheSite) {
  InstallViewer();
  Store("1");
  // With "1" stored, the viewer gets one tab-separated line.
  ASSERT_EQ(0, m_.Run(kTethrixExe, {"KZMRef_AICPA_PS_AU_150_NVQSEP_ab_cd"}));
  EXPECT_EQ("AA\tPROFSTDS\tAU_150\n", ViewerRequests());
  Store("2");
  ASSERT_EQ(0, m_.Run(kTethrixExe, {kWebLink}));
  auto opened = win::ReadShellOpenRequests(shellLog_);
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(WebLinkAddress(), opened[0].target);
  // The open is recorded as made by the started program's process, not by the test.
  EXPECT_EQ(0u, opened[0].process.find("Tethrix["));
  EXPECT_TRUE(m_.Transcript().empty());
}

// Drives the location dialog of another process once it shows, from this process's UI thread
// while its own outgoing call waits.
struct DialogDriver {
  explicit DialogDriver(std::vector<std::string> presses) : presses_(std::move(presses)) {
    timer_.SetInterval(20);
    timer_.SetHandler([this] { Tick(); });
  }
  // Runs every 20 ms. Once a visible #32770 window with that caption exists, it records the owning
  // process id and presses the controls in order. done_ and the disabled timer limit the presses
  // to one round.
  void Tick() {
    if (done_) return;
    ui::HWND h = ui::FindWindow(std::string_view("#32770"), std::string_view("Set Location of Reference Materials"));
    if (!h || !ui::IsWindowVisible(h)) return;
    done_ = true;
    timer_.SetEnabled(false);
    ui::WindowInfo info;
    // pid_ stays 0 if the window info cannot be read, and the tests reject that.
    if (ui::GetWindowInfo(h, &info)) pid_ = info.processId;
    ui::automation::FormDriver f = ui::automation::FormDriver::ForWindow(h);
    for (const std::string& control : presses_) f.Press(control);
  }
  std::vector<std::string> presses_;
  ui::Timer timer_;
  bool done_ = false;
  int pid_ = 0;
};

TEST_F(TethrixProcessTest, ShowLinkConfigStoresTheChoiceAndTheServerEndsAfterTheCall) {
  ASSERT_EQ(0, m_.Run(kTethrixExe, {"/Regserver"}));
  DialogDriver driver({"radNone", "cmdOK"});
  // Creating by class ID starts a server process. The invoke returns only after the driver has
  // answered its dialog, so done_ and the stored "4" can be checked at once.
  com::Object tethrix = com::CreateObjectFromClsid(kTethrixClsid);
  com::InvokeId(tethrix, kDispIdShowLinkConfig, com::DISPATCH_METHOD, {});
  ASSERT_TRUE(driver.done_);
  EXPECT_EQ("4", Stored());
  ASSERT_NE(0, driver.pid_);
  // still holding the object
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(driver.pid_); }, 10000));
  // The object is released only now, after its server has already ended.
  tethrix.Reset();
}

TEST_F(TethrixProcessTest, EachObjectHasItsOwnServerAndReleasingEndsIt) {
  ASSERT_EQ(0, m_.Run(kTethrixExe, {"/Regserver"}));
  com::Object first = com::CreateObjectFromClsid(kTethrixClsid);
  com::Object second = com::CreateObjectFromClsid(kTethrixClsid);
  // Each object runs in its own process. This shows as two hidden program windows with different
  // process ids, and releasing both objects ends both processes within ten seconds.
  std::vector<int> pids;
  for (const ui::WindowInfo& w : ui::EnumWindows())
    if (w.className == "#32770" && w.caption == kProgramName) {
      pids.push_back(w.processId);
      EXPECT_FALSE(w.visible);  // the main window is never shown
    }
  ASSERT_EQ(2u, pids.size());
  EXPECT_NE(pids[0], pids[1]);
  first.Reset();
  second.Reset();
  for (int pid : pids) EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(pid); }, 10000)) << pid;
}

TEST_F(TethrixProcessTest, AutomationStartWithoutABusReportsOleFailureAndEnds) {
  // The real bus address is restored right after the run so later tests reach the bus. The exit
  // code is still 0, and one exclamation box reports kOleInitFailed.
  std::string bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_.dir() + "/no-bus").c_str(), 1);
  int code = m_.Run(kTethrixExe, {"/Automation"});
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  EXPECT_EQ(0, code);
  auto boxes = m_.Transcript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(kOleInitFailed, boxes[0].text);
  EXPECT_EQ("Tethrix", boxes[0].title);
  EXPECT_EQ(win::vbOKOnly | win::vbExclamation, boxes[0].buttons);
}

TEST_F(TethrixProcessTest, LinkWithoutLocationAsksInItsOwnProcess) {
  InstallViewer();
  DialogDriver driver({"radLibrary", "cmdOK"});
  // Start returns at once. While WaitForExit waits up to 15 s, the driver answers the child's
  // dialog with the library, so "1" is stored and the viewer gets the request.
  e2e::Process p = m_.Start(kTethrixExe, {"KZMRef_AICPA_SOP_12_3"});
  ASSERT_TRUE(p.WaitForExit(15000));
  EXPECT_EQ(0, p.ExitCode());
  EXPECT_TRUE(driver.done_);
  EXPECT_EQ("1", Stored());
  EXPECT_EQ("AA\tTPA\t12_3\n", ViewerRequests());
}

}  // namespace
}  // namespace linkopener
