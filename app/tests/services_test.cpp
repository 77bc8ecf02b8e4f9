// The small services of the main application: IsPositiveNumber, the hand-off file, the settings in
// memory, the version text, window owners and topmost, libraries and web addresses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/basKZMKitra.h"
#include "support/app_fixture.h"
#include "shared/branding.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/forms.h"
#include "ui/windows.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/msgbox.h"
#include "win/shellexec.h"
#include "win/files.h"
#include "win/shell.h"
#include "win/sysinfo.h"

namespace {

class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    app_test::InstallCommonLibrary(prefix);
    basBranding::SetCompanyID("KZM");
  }
  void TearDown() override { basBranding::SetCompanyID("KZM"); }
  testing_support::TempPrefix prefix;
};

TEST_F(Services, IsPositiveNumberRoundsHalfToEven) {
  struct Case {
    const char* text;
    bool positive;
  } cases[] = {
      {"", false},   {"abc", false}, {"0", false},    {"0.5", false},  {"0.6", true}, {"1", true},
      {"1.5", true}, {"-1", false},  {" 3 ", true},   {"32767", true}, {"2e0", true}, {"-0.4", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.positive, basKZMKitra::IsPositiveNumber(c.text)) << "'" << c.text << "'";
  for (const char* big : {"32768", "1e6", "-40000"}) {
    try {
      basKZMKitra::IsPositiveNumber(big);
      ADD_FAILURE() << big << " gave no error";
    } catch (const vb::Error& e) {
      EXPECT_EQ(6, e.number()) << big;
    }
  }
}

std::string HandOffData() {
  std::string data;
  if (!win::ReadFileBytes(basKZMKitra::GetHandOffFilePath(), &data)) return "<none>";
  return data;
}

TEST_F(Services, TheHandOffFileIsOneQuotedFieldWithoutDoubleQuotes) {
  std::string path = basKZMKitra::GetHandOffFilePath();
  std::string docs;
  ASSERT_TRUE(win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &docs));
  EXPECT_EQ(docs + "\\Brismoor\\Kitra\\HVX_HVT.txt", path);
  struct Case {
    std::string text;
    std::string file;
    std::string trimmed;
  } cases[] = {
      {"  <selection path=\"C:\\x\">a</selection>  ", "\"<selection path=|C:\\x|>a</selection>\"\r\n",
       "<selection path=\"C:\\x\">a</selection>"},
      {"Client\xE2\x80\x99s \xE2\x80\x94 list", "\"Client's - list\"\r\n", "Client\xE2\x80\x99s \xE2\x80\x94 list"},
      {"a|b", "\"a|b\"\r\n", "a|b"},
  };
  for (Case& c : cases) {
    std::string text = c.text;
    basKZMKitra::WriteHandOffFile(text);
    EXPECT_EQ(c.file, HandOffData());
    EXPECT_EQ(c.trimmed, text) << "trimmed in place";
  }
  bool on = true;
  basKZMKitra::PendingSelection() = "left over";
  basKZMKitra::ResetHandOff(on);
  EXPECT_EQ("<none>", HandOffData());
  EXPECT_TRUE(basKZMKitra::HandOffMode());
  EXPECT_EQ("", basKZMKitra::PendingSelection());
  std::string blank = "   ";
  basKZMKitra::WriteHandOffFile(blank);
  EXPECT_EQ("<none>", HandOffData()) << "an empty text writes no file";
  win::WriteFileBytes(path, "x");
  win::SetFileAttributes(path, win::FILE_ATTRIBUTE_READONLY);
  bool off = false;
  basKZMKitra::ResetHandOff(off);
  EXPECT_EQ("<none>", HandOffData()) << "a read-only file is deleted too";
  EXPECT_FALSE(basKZMKitra::HandOffMode());
  basKZMKitra::DeleteFileQuietly("C:\\no\\such\\file.txt");  // ignored
}

// A hand-off cut short by the file-size limit (the process killed by SIGXFSZ) leaves the file as it
// was, never a part of the selection for the Office connection point to take.
TEST_F(Services, AHandOffCutShortLeavesTheFileAsItWas) {
  std::string old = "<Documents/>";
  basKZMKitra::WriteHandOffFile(old);
  const std::string before = HandOffData();
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit rl {16 * 1024, 16 * 1024};
    setrlimit(RLIMIT_FSIZE, &rl);
    std::string big = "<Documents>" + std::string(100 * 1024, 'd') + "</Documents>";
    basKZMKitra::WriteHandOffFile(big);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  const std::string after = HandOffData();
  EXPECT_TRUE(after == before) << "a file of " << after.size() << " bytes";
}

TEST_F(Services, SettingsAreReadUnderTheCompanyPrefix) {
  const char* app = basKZMKitra::kAppName;
  vb::SaveSetting(app, "Settings", "ShowCurrentOnly", "False");
  vb::SaveSetting(app, "Settings", "DisplaySplash", "False");
  vb::SaveSetting(app, "Settings", "ZMRIncludeAllOfferings", "True");
  vb::SaveSetting(app, "Settings", "ZMRShowViewOnTB", "True");
  basKZMKitra::LoadSettings();
  basKZMKitra::AppSettings s = basKZMKitra::Settings();
  EXPECT_FALSE(s.showCurrentOnly);
  EXPECT_FALSE(s.includeAllOfferings);
  EXPECT_FALSE(s.displaySplash);
  EXPECT_FALSE(s.showViewOnTB);
  basBranding::SetCompanyID("ZMR");
  basKZMKitra::LoadSettings();
  s = basKZMKitra::Settings();
  EXPECT_TRUE(s.showCurrentOnly) << "defaults for the other brand";
  EXPECT_TRUE(s.includeAllOfferings);
  EXPECT_TRUE(s.displaySplash);
  EXPECT_TRUE(s.showViewOnTB);
}

TEST_F(Services, TheVersionTextIsStoredWithoutPrefix) {
  basBranding::SetCompanyID("ZMR");
  std::string text = basKZMKitra::sGetAppVersion();
  EXPECT_EQ("Version 1.0.0.1", text);
  EXPECT_EQ(text, vb::GetSetting(basKZMKitra::kAppName, "Settings", "Version", ""));
  EXPECT_EQ("", vb::GetSetting(basKZMKitra::kAppName, "Settings", "ZMRVersion", ""));
}

TEST_F(Services, OwnersTopmostLibrariesAndTheRemoteDesktop) {
  ui::Form a("frmA"), b("frmB");
  a.Load();
  b.Load();
  basKZMKitra::SetOwnerWindow(a.hWnd(), b.hWnd(), false);
  EXPECT_EQ(b.hWnd(), ui::GetWindowOwner(a.hWnd()));
  basKZMKitra::SetOwnerWindow(a.hWnd(), b.hWnd(), true);
  EXPECT_EQ(a.hWnd(), ui::GetWindowOwner(b.hWnd()));

  a.Show();
  EXPECT_NE(0, basKZMKitra::SetTopMost(a.hWnd(), true));
  ui::WindowInfo info;
  ASSERT_TRUE(ui::GetWindowInfo(a.hWnd(), &info));
  EXPECT_TRUE(info.topmost);
  EXPECT_EQ(0, basKZMKitra::SetTopMost(a.hWnd(), false));
  ASSERT_TRUE(ui::GetWindowInfo(a.hWnd(), &info));
  EXPECT_FALSE(info.topmost);
  EXPECT_TRUE(info.visible);

  std::int32_t error = -1;
  EXPECT_EQ(nullptr, basKZMKitra::LoadLibraryWithError("C:\\nowhere\\none.dll", error));
  EXPECT_EQ(126, error);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_REMOTESESSION) != 0, basKZMKitra::IsRemoteDesktop());
}

TEST_F(Services, WebAddressesGoToTheShellsOpen) {
  basKZMKitra::KZMOnTheWeb(com::Variant::Missing(), "http://www.example.com/sitecomposer/Index.cfm");
  auto log = win::ReadShellOpenRequests();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ("http://www.example.com/sitecomposer/Index.cfm", log[0].file);
  EXPECT_EQ("C:\\", log[0].directory);
  EXPECT_EQ(ui::SW_SHOWNORMAL, log[0].showCmd);
}

// A document given by its absolute path is opened as it is, not below the working folder.
TEST_F(Services, AnAbsoluteDocumentAddressIsOpenedAsItIs) {
  prefix.writeHostFile(prefix.host("C:\\tour\\index.htm"), "<html/>");
  basKZMKitra::OpenWebAddress("C:\\tour\\index.htm", 0, "Test.Open");
  auto log = win::ReadShellOpenRequests();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(prefix.host("C:\\tour\\index.htm"), log[0].target);
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
}

}  // namespace
