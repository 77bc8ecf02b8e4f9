// ProcessLink in process: the Location setting against what reaches the viewer stand-in, the shell
// and the user.
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "linkopener/config_tethrix.h"
#include "linkopener/link_handler.h"
#include "linkopener/tethrix_app.h"
#include "linkopener/tethrix_dlg.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/windows.h"
#include "win/files.h"
#include "win/library.h"
#include "win/msgbox.h"
#include "win/registry.h"
#include "win/shellexec.h"

namespace linkopener {
namespace {

namespace fs = std::filesystem;
using ui::automation::FormDriver;

constexpr const char* kViewerFolder = "C:\\Program Files\\KZM\\Hespa";
constexpr const char* kViewerLibrary = "C:\\Program Files\\KZM\\Hespa\\Hespa40.dll";

// Each test gets a fresh TempPrefix and application object. SetUp sends shell opens to a log
// inside the prefix and empties the message box transcript and the automation scripts, so each
// check sees only what that test caused.
class LinkHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shellLog_ = prefix_.dir() + "/shell-open.log";
    setenv("KITRA_SHELL_OPEN_LOG", shellLog_.c_str(), 1);
    win::ClearMsgBoxTranscript();
    ui::automation::ClearScripts();
  }
  void TearDown() override {
    unsetenv("KITRA_SHELL_OPEN_LOG");
    ui::automation::ClearScripts();
  }

  // Installs and registers the viewer stand-in, as kitra-setup --hespa does.
  void InstallViewer() {
    // Copies the built library to the host path of kViewerLibrary, loads it by its Windows path
    // and runs its DllRegisterServer, which must return 0. A failed ASSERT here leaves only this
    // helper, so the calling test keeps running.
    std::string host = prefix_.host(kViewerLibrary);
    fs::create_directories(fs::path(host).parent_path());
    fs::copy_file(testing_support::BuildPath("linkopener/libHespaStandin.so"), host,
                  fs::copy_options::overwrite_existing);
    win::HMODULE m = win::LoadLibrary(kViewerLibrary);
    ASSERT_NE(nullptr, m);
    auto reg = reinterpret_cast<std::int32_t (*)()>(win::GetProcAddress(m, "DllRegisterServer"));
    ASSERT_NE(nullptr, reg);
    ASSERT_EQ(0, reg());
  }
  void Store(const std::string& location) { ASSERT_TRUE(app_.WriteLocation(location)); }

  void Process(const std::string& link) {
    // A new handler is made for each link. The checks that follow read the viewer file, the shell
    // log and the transcript as soon as ProcessLink returns.
    CLinkHandler handler;
    handler.ProcessLink(link);
  }
  // What the viewer received, one "collection|book|identifier" per request.
  std::vector<std::string> ViewerRequests() {
    std::vector<std::string> out;
    // If the file is missing, the stream is failed, so the loop never runs and the result is
    // empty.
    std::ifstream in(prefix_.host(std::string(kViewerFolder) + "\\Requests.txt"));
    std::string line;
    while (std::getline(in, line)) {
      // Tabs become '|' so that a request reads as "AA|PROFSTDS|AU_150" in the expectations.
      for (char& c : line)
        if (c == '\t') c = '|';
      out.push_back(line);
    }
    return out;
  }
  // Only the targets are kept here. HostComesFromTheSetting checks verb, show command and owner
  // against the raw requests.
  std::vector<std::string> Opened() {
    std::vector<std::string> out;
    for (const win::ShellOpenRequest& r : win::ReadShellOpenRequests(shellLog_)) out.push_back(r.target);
    return out;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript()) out.push_back(r.text);
    return out;
  }
  // Case rows hold only the part after the host, so each expected address is rebuilt here on
  // kDefaultResearchHost.
  std::string Web(const std::string& rest) { return std::string("http://") + kDefaultResearchHost + rest; }

  testing_support::TempPrefix prefix_;
  CTethrixApp app_;
  std::string shellLog_;
};

// One row holds the stored Location, the link and the three records expected afterwards. An empty
// vector means nothing may reach that receiver.
struct Case {
  const char* location;
  const char* link;
  std::vector<std::string> viewer;  // requests the viewer gets
  std::vector<std::string> opened;  // addresses after the host
  std::vector<std::string> boxes;
};

TEST_F(LinkHandlerTest, LocationsAgainstWhatOpens) {
  InstallViewer();
  // "1" sends the library identifier, the part before NVQSEP, to the viewer. "2" opens the web
  // identifier after it. "3" acts as "2" for links enabled on the web and uses the viewer for the
  // others, where "2" shows kNotEnabledForQuillnet. "4" does nothing, and "1x" acts as "1". So
  // "..._AU_150_NVQSEP_ab_cd" gives AU_150 to the viewer and uid=ab_cd on the web.
  const Case cases[] = {
      {"1", "KZMRef_AICPA_PS_AU_150_NVQSEP_ab_cd", {"AA|PROFSTDS|AU_150"}, {}, {}},
      {"2", "KZMRef_AICPA_PS_AU_150_NVQSEP_ab_cd", {}, {"/app/find?linkType=kzm_aicpa&uid=ab_cd"}, {}},
      {"3", "KZMRef_AICPA_PS_AU_150_NVQSEP_ab_cd", {}, {"/app/find?linkType=kzm_aicpa&uid=ab_cd"}, {}},
      {"1", "KZMRef_AICPA_SOP_12_3", {"AA|TPA|12_3"}, {}, {}},
      {"1", "KZMRef_AICPA_Guide_ABC-DEF-9", {"AA|ABCDEF|ABC-DEF-9"}, {}, {}},
      {"1", "KZMRef_AICPA_XYZ_1", {"AA||1"}, {}, {}},
      {"1x", "KZMRef_AICPA_XYZ_1", {"AA||1"}, {}, {}},
      {"2", "KZMRef_KZM_BK_X100", {}, {}, {kNotEnabledForQuillnet}},
      {"3", "KZMRef_KZM_BK_X100", {"KZM|BK|X100"}, {}, {}},
      {"1", "KZMRef_KZM_MIF96_X100", {"KZM|MFQ|X100"}, {}, {}},
      {"2", "KZMRef_KZM_MFQ_X1_ABCDEFGHijklmnopQRSTUVW", {}, {"/app/find?cite=KZMMIF:ABCDEFGHQRSTUVW"}, {}},
      {"1", "KZMRef AICPA  PS AU_150", {"AA|PROFSTDS|AU_150"}, {}, {}},
      {"4", "KZMRef_AICPA_PS_AU_150", {}, {}, {}},
      // too short for the way chosen: nobody is contacted
      {"1", "KZMRef_KZM_BK", {}, {}, {}},
      {"1", "KZMRef_AICPA_Guide", {}, {}, {}},
      {"2", "KZMRef", {}, {}, {}},
      {"3", "KZMRef", {}, {}, {}},
      {"3", "KZMRef_KZM_BK", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.location) + " " + c.link);
    // All three records are cleared before every row, so each row's expectations see only its own
    // output. Removing a file that is absent just returns false.
    fs::remove(prefix_.host(std::string(kViewerFolder) + "\\Requests.txt"));
    fs::remove(shellLog_);
    win::ClearMsgBoxTranscript();
    Store(c.location);
    Process(c.link);
    std::vector<std::string> opened;
    for (const std::string& rest : c.opened) opened.push_back(Web(rest));
    EXPECT_EQ(c.viewer, ViewerRequests());
    EXPECT_EQ(opened, Opened());
    EXPECT_EQ(c.boxes, Boxes());
  }
  // This is checked once, after all rows, so it shows only that some reference link posted a quit.
  EXPECT_TRUE(app_.QuitPosted());
}

// The prefix is compared with case, so the lower-case text is no reference link. Neither text
// opens anything, shows a box or posts a quit.
TEST_F(LinkHandlerTest, OtherTextsAreIgnoredAndPostNoQuit) {
  Store("2");
  Process("kzmref_AICPA_PS_1");
  Process("http://example.test/");
  EXPECT_TRUE(Opened().empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(app_.QuitPosted());
}

TEST_F(LinkHandlerTest, HostComesFromTheSetting) {
  Store("2");
  // The named host value under the Location key replaces kDefaultResearchHost, port included.
  ASSERT_EQ(0, win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\KZM\\Tethrix\\Location", "QuillnetUrl",
                                   "research.test:8080"));
  // The main window exists before the link is processed, so the test can require that the shell
  // open is owned by its handle.
  app_.EnsureMainWindow();
  // The '@' is sent as %40 inside uid, so the text after it stays in the query and never becomes
  // the host.
  Process("KZMRef_AICPA_PS_x@evil.test");
  EXPECT_EQ(std::vector<std::string>{"http://research.test:8080/app/find?linkType=kzm_aicpa&uid=x%40evil.test"},
            Opened());
  auto requests = win::ReadShellOpenRequests(shellLog_);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("open", requests[0].verb);
  EXPECT_EQ(ui::SW_SHOWNORMAL, requests[0].showCmd);
  ASSERT_NE(nullptr, app_.MainWindow());
  EXPECT_EQ(app_.MainWindow()->hWnd(), requests[0].owner);
}

// No viewer is installed, so creating the library fails. One OK-only box shows
// kCannotCreateLibrary, and the quit is still posted.
TEST_F(LinkHandlerTest, ViewerMissingIsReported) {
  Store("1");
  Process("KZMRef_AICPA_PS_AU_150");
  EXPECT_EQ(std::vector<std::string>{kCannotCreateLibrary}, Boxes());
  ASSERT_EQ(1u, win::ReadMsgBoxTranscript().size());
  EXPECT_EQ("Tethrix", win::ReadMsgBoxTranscript()[0].title);
  EXPECT_EQ(win::vbOKOnly, win::ReadMsgBoxTranscript()[0].buttons);
  EXPECT_TRUE(app_.QuitPosted());
}

TEST_F(LinkHandlerTest, ViewersWindowIsBroughtUpRestored) {
  InstallViewer();
  Store("1");
  // The application exists before the widget is made. DoEvents lets the minimize take effect
  // before IsIconic is asserted.
  ui::Application();
  auto viewer = std::make_unique<QWidget>();
  viewer->setWindowTitle("Reference Library");
  ui::HWND h = ui::PublishWidget(viewer.get(), kViewerWindowClass);
  viewer->show();
  ui::ShowWindow(h, ui::SW_MINIMIZE);
  ui::DoEvents();
  ASSERT_TRUE(ui::IsIconic(h));
  // The viewer's published window must come back from minimized and be visible, and the request
  // must still reach the viewer file.
  Process("KZMRef_AICPA_PS_AU_150");
  ui::DoEvents();
  EXPECT_FALSE(ui::IsIconic(h));
  EXPECT_TRUE(ui::IsWindowVisible(h));
  EXPECT_EQ(std::vector<std::string>{"AA|PROFSTDS|AU_150"}, ViewerRequests());
}

// Nothing is stored, so ProcessLink shows the location dialog. The script picks the web and
// presses OK, then the same call opens the link and the setting reads "2".
TEST_F(LinkHandlerTest, MissingLocationAsksAndOpensWhatWasChosen) {
  ui::automation::WhenShown(CConfigTethrix::kFormName, [](FormDriver& f) {
    f.Press("radWeb");
    f.Press("cmdOK");
  });
  Process("KZMRef_AICPA_PS_AU_150_NVQSEP_ab_cd");
  // No script left over proves that the dialog was shown.
  EXPECT_EQ(0u, ui::automation::PendingScripts());
  EXPECT_EQ(std::vector<std::string>{Web("/app/find?linkType=kzm_aicpa&uid=ab_cd")}, Opened());
  EXPECT_EQ("2", app_.ReadLocation());
  EXPECT_TRUE(app_.QuitPosted());
}

TEST_F(LinkHandlerTest, MissingLocationCancelledOpensNothing) {
  // Cancel leaves "7" stored, opens nothing and shows no box.
  Store("7");  // no choice
  ui::automation::WhenShown(CConfigTethrix::kFormName, [](FormDriver& f) { f.Press("cmdCancel"); });
  Process("KZMRef_AICPA_PS_AU_150");
  EXPECT_TRUE(Opened().empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ("7", app_.ReadLocation());
  EXPECT_TRUE(app_.QuitPosted());
}

// The setting cannot be stored: the loop ends with a message instead of asking again and again.
class UnwritableApp : public CTethrixApp {
 public:
  // Every write reports failure, so the choice made in the dialog is never stored.
  bool WriteLocation(std::string_view) override { return false; }
};

// The setting is stored but reads back as no choice (a registry that loses the value).
class ForgetfulApp : public CTethrixApp {
 public:
  // The write reports success, but every read returns empty.
  bool WriteLocation(std::string_view) override { return true; }
  std::string ReadLocation() override { return {}; }
};

// Three identical scripts are queued, and each dialog shown would use one. Two still pending means
// the dialog appeared exactly once before kLocationNotSaved ended the loop. With no fixture, the
// prefix, transcript and scripts are set up here by hand.
template <typename App>
void ExpectOnePromptThenMessage() {
  testing_support::TempPrefix prefix;
  App app;
  win::ClearMsgBoxTranscript();
  ui::automation::ClearScripts();
  for (int i = 0; i < 3; ++i)
    ui::automation::WhenShown(CConfigTethrix::kFormName, [](FormDriver& f) {
      f.Press("radNone");
      f.Press("cmdOK");
    });
  CLinkHandler().ProcessLink("KZMRef_AICPA_PS_AU_150");
  EXPECT_EQ(2u, ui::automation::PendingScripts());  // shown once
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(kLocationNotSaved, boxes[0].text);
  EXPECT_TRUE(app.QuitPosted());
  // Drops the two unused scripts so they cannot answer a dialog in a later test.
  ui::automation::ClearScripts();
}

TEST(LinkHandlerWriteFailure, UnwritableSettingEndsThePrompt) { ExpectOnePromptThenMessage<UnwritableApp>(); }
TEST(LinkHandlerWriteFailure, SettingThatDoesNotReadBackEndsThePrompt) { ExpectOnePromptThenMessage<ForgetfulApp>(); }

}  // namespace
}  // namespace linkopener
