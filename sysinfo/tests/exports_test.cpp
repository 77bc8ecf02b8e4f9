// The built KZMSys32 library: its exports by name and ordinal, the dialog over a caller's window and
// the report written without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "win/library.h"
#include "win/msgbox.h"

namespace {

namespace fs = std::filesystem;

using DialogFn = void (*)(const char*, std::uint32_t, const char*, const char*);
using WriteFn = void (*)(const char*);

// Loads the built library before each test and frees it after, so every test starts from a fresh
// module.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    ui::automation::ClearScripts();
    // If loading fails, the ASSERT ends the test, module stays null and TearDown skips
    // FreeLibrary.
    module = win::LoadLibrary(testing_support::BuildPath("sysinfo/libKZMSys32.so"));
    ASSERT_NE(module, nullptr);
    fs::create_directories(prefix.host("C:\\Product"));
  }
  void TearDown() override {
    ui::automation::ClearScripts();
    if (module) win::FreeLibrary(module);
  }
  // Binary mode keeps the \r\n pairs, so report text can be matched exactly.
  std::string Read(const std::string& windowsPath) {
    std::ifstream in(prefix.host(windowsPath), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  testing_support::TempPrefix prefix;
  win::HMODULE module = nullptr;
};

// Each export must resolve by name, ordinals 5 to 8 must give the same addresses, and BuildReport
// must not be exported.
TEST_F(ExportsTest, ExactlyTheFourExportsByNameAndOrdinal) {
  for (const char* name : {"GetAppInfo", "GetAppInfoEx", "WriteAppInfoToFile", "GetAppInfoEx2"})
    EXPECT_NE(win::GetProcAddress(module, name), nullptr) << name;
  EXPECT_EQ(win::GetProcAddressOrdinal(module, 5), win::GetProcAddress(module, "GetAppInfo"));
  EXPECT_EQ(win::GetProcAddressOrdinal(module, 6), win::GetProcAddress(module, "GetAppInfoEx"));
  EXPECT_EQ(win::GetProcAddressOrdinal(module, 7), win::GetProcAddress(module, "WriteAppInfoToFile"));
  EXPECT_EQ(win::GetProcAddressOrdinal(module, 8), win::GetProcAddress(module, "GetAppInfoEx2"));
  EXPECT_EQ(win::GetProcAddress(module, "BuildReport"), nullptr);
}

TEST_F(ExportsTest, ANullWindowShowsTheMessageAndReturns) {
  auto fn = reinterpret_cast<DialogFn>(win::GetProcAddress(module, "GetAppInfoEx2"));
  ASSERT_NE(fn, nullptr);
  // Owner window 0 makes the dialog export show one message box and return without loading any
  // form.
  fn("C:\\Product\\", 0, nullptr, "ZMR");
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to display the KZMSysInfo dialog.");
  EXPECT_EQ(boxes[0].title, "KZMSys32");
  // The buttons value combines OK-only with the exclamation icon.
  EXPECT_EQ(boxes[0].buttons, win::vbOKOnly | win::vbExclamation);
  EXPECT_TRUE(ui::Form::LoadedForms().empty());
}

TEST_F(ExportsTest, TheDialogOverTheCallersWindowCarriesTheLibrarysVersion) {
  ui::Form owner("frmAbout", "About");
  owner.Load();
  auto fn = reinterpret_cast<DialogFn>(win::GetProcAddress(module, "GetAppInfoEx2"));
  std::string caption;
  ui::HWND ownerSeen = 0;
  ui::automation::WhenShown("CSysInfo", [&](ui::automation::FormDriver& f) {
    caption = f.Caption();
    // The owner of the shown dialog must be the caller's window.
    ownerSeen = ui::GetWindowOwner(f.hwnd());
    f.Press("cmdReport");
    f.Press("cmdClose");
  });
  // The third argument names a file whose text ends up in the report that Report writes.
  prefix.writeHostFile(prefix.host("C:\\Work\\ZMRSysOut.txt"), "support information file");
  fn("C:\\Product", owner.hWnd(), "C:\\Work\\ZMRSysOut.txt", "ZMR");
  // The caption carries the library's own version, unlike the dialog tests, where the test program
  // has no version block.
  EXPECT_EQ(caption, "System Information by ZM&R 1.0.0.1");
  EXPECT_EQ(ownerSeen, owner.hWnd());
  // A product path without a trailing backslash still yields C:\Product\ZMRSysInfo.txt.
  std::string report = Read("C:\\Product\\ZMRSysInfo.txt");
  EXPECT_NE(report.find("support information file"), std::string::npos);
  owner.Unload();
}

TEST_F(ExportsTest, AnEmptyBrandIsTheDefaultBrand) {
  ui::Form owner("frmAbout", "About");
  owner.Load();
  std::string caption;
  ui::automation::WhenShown("CSysInfo", [&](ui::automation::FormDriver& f) {
    caption = f.Caption();
    f.Press("cmdClose");
  });
  // A null path, a null file and an empty brand still show the dialog, and the caption falls back
  // to KZM.
  reinterpret_cast<DialogFn>(win::GetProcAddress(module, "GetAppInfoEx2"))(nullptr, owner.hWnd(), nullptr, "");
  EXPECT_EQ(caption, "System Information by KZM 1.0.0.1");
  // GetAppInfo takes only a path and an owner; zero pending scripts afterwards shows both dialogs
  // were shown and closed.
  ui::automation::WhenShown("CSysInfo", [&](ui::automation::FormDriver& f) { f.Press("cmdClose"); });
  using GetAppInfoFn = void (*)(const char*, std::uint32_t);
  reinterpret_cast<GetAppInfoFn>(win::GetProcAddress(module, "GetAppInfo"))("C:\\Product", owner.hWnd());
  EXPECT_EQ(ui::automation::PendingScripts(), 0u);
  owner.Unload();
}

TEST_F(ExportsTest, WriteAppInfoToFileWritesTheFullReportWithoutAWindow) {
  // The support template has two %s slots. The report starts with its first line, then a library
  // version line, then the second line with each %s replaced by a single blank.
  prefix.writeHostFile(prefix.host("C:\\Product\\KZMSysSupport.txt"), "Support\r\nUser %s, company %s\r\n");
  bool waitShown = false;
  ui::automation::WhenShown("CScanDlg", [&](ui::automation::FormDriver&) { waitShown = true; });
  auto fn = reinterpret_cast<WriteFn>(win::GetProcAddress(module, "WriteAppInfoToFile"));
  fn("C:\\Product");
  EXPECT_FALSE(waitShown);  // not even the "Please wait" window
  std::string report = Read("C:\\Product\\KZMSysInfo.txt");
  EXPECT_EQ(report.rfind("Support\r\nKZMSys32 Version 1.0.0.1\r\nUser  , company  \r\n", 0), 0u) << report.substr(0, 200);
  EXPECT_NE(report.find(" [System Information]"), std::string::npos);
  // Writing without a window leaves no message box and no loaded form.
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
  EXPECT_TRUE(ui::Form::LoadedForms().empty());
}

}  // namespace
