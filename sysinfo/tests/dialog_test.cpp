/*
 * Drives the system information dialog, its folder browser and its "please wait" window through
 * scripted UI automation. The checks cover captions, report text, files written and shell-open
 * requests. Each test registers scripts with WhenShown, keyed by form name, and then calls
 * DoModal. A script runs when its form appears and ends by closing that form with a button or
 * Close. The fixture clears scripts before and after every test. It also creates C:\Product under
 * a temporary prefix that maps Windows paths to host paths.
 */
#include "sysinfo/dialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sysinfo/text.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/layoutcheck.h"
#include "win/shellexec.h"
#include "win/msgbox.h"
#include "win/sysinfo.h"

namespace sysinfo {
namespace {

namespace fs = std::filesystem;
using ui::automation::FormDriver;

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Obtains the application object before any dialog in the test is constructed.
    ui::Application();
    // Drops any WhenShown script left from an earlier test, so it cannot handle this test's forms.
    ui::automation::ClearScripts();
    // The product folder must exist on the host side of the prefix for C:\Product to resolve to a
    // real directory.
    fs::create_directories(prefix.host("C:\\Product"));
  }
  void TearDown() override { ui::automation::ClearScripts(); }
  testing_support::TempPrefix prefix;
};

TEST_F(DialogTest, ShowsTheShortReportAndClosesWithClose) {
  SysInfoDialog dialog;
  // The path is given without a trailing backslash, and the report expectation below shows one
  // appended.
  dialog.Info().m_strProductPath = "C:\\Product";
  dialog.Info().m_strBrandCode = "KZM";
  std::string caption, report, phone;
  // Starts true, so the later EXPECT_FALSE proves the script really read the list's Visible
  // property.
  bool differentShown = true;
  ui::automation::WhenShown("CSysInfo", [&](FormDriver& f) {
    caption = f.Caption();
    report = f.Text("txtReport");
    phone = f.Caption("lblSupportPhone");
    differentShown = f.Get("lstFiles", "Visible").ToBool();
    f.Press("cmdClose");
  });
  dialog.DoModal();
  // Zero pending scripts shows the CSysInfo script was consumed, so the dialog was actually shown.
  EXPECT_EQ(ui::automation::PendingScripts(), 0u);
  EXPECT_EQ(caption, "System Information by KZM <no version info found>");  // the test program has no version block
  EXPECT_NE(report.find("Product Directory\t\t\tC:\\Product\\\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("[Installed Applications]"), std::string::npos);
  EXPECT_EQ(phone, SupportPhoneNote());
  EXPECT_FALSE(differentShown);
  // After Close the dialog is unloaded, not merely hidden.
  EXPECT_FALSE(dialog.IsLoaded());
}

TEST_F(DialogTest, SisterBrandCaptionAndNotes) {
  SysInfoDialog dialog;
  dialog.Info().m_strBrandCode = "ZMR";
  std::string caption, phone, send;
  ui::automation::WhenShown("CSysInfo", [&](FormDriver& f) {
    caption = f.Caption();
    phone = f.Caption("lblSupportPhone");
    send = f.Caption("lblSupportSend");
    f.Close();
  });
  dialog.DoModal();
  // rfind from position 0 is a prefix test: the caption starts with the brand name and a blank,
  // whatever version follows.
  EXPECT_EQ(caption.rfind("System Information by ZM&R ", 0), 0u) << caption;
  // The labels hold the ampersand doubled, while the caption above holds it single.
  EXPECT_NE(phone.find("call ZM&&R Technical Support at 1-800-555-0176"), std::string::npos) << phone;
  EXPECT_NE(send.find("to ZM&&R, click Report"), std::string::npos) << send;
  EXPECT_NE(send.find("1-800-555-0177"), std::string::npos);
  EXPECT_NE(send.find("zmrhelp@"), std::string::npos);
}

TEST_F(DialogTest, DifferentFilesAndReportWriteAndOpenTheFile) {
  SysInfoDialog dialog;
  // A trailing backslash is given here, yet the shell-open directory checked below has none.
  dialog.Info().m_strProductPath = "C:\\Product\\";
  dialog.Info().m_strBrandCode = "KZM";
  std::string before, after;
  ui::automation::WhenShown("CSysInfo", [&](FormDriver& f) {
    before = f.Text("txtReport");
    f.Press("optDifferentFiles");
    f.Press("cmdReport");
    after = f.Text("txtReport");
    f.Press("cmdClose");
  });
  dialog.DoModal();
  // Pressing optDifferentFiles stores option 1 in the info object.
  EXPECT_EQ(dialog.Info().m_nOption, 1);
  EXPECT_TRUE(fs::exists(prefix.host("C:\\Product\\KZMSysInfo.txt")));
  // Pressing Report writes the file but leaves the edit control's text as it was before the option
  // changed.
  EXPECT_EQ(before, after);  // the edit control keeps the short report
  // Exactly one request means Report opened the written file once, with the folder passed apart
  // from the file name.
  auto opened = win::ReadShellOpenRequests();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file, "KZMSysInfo.txt");
  EXPECT_EQ(opened[0].directory, "C:\\Product");
}

TEST_F(DialogTest, BrowseThenCancelEmptiesTheProductFolder) {
  SysInfoDialog dialog;
  dialog.Info().m_strProductPath = "C:\\Product";
  dialog.Info().m_strBrandCode = "KZM";
  std::string browserTitle, report;
  ui::automation::WhenShown("CSysInfo", [&](FormDriver& f) {
    f.Press("cmdBrowse");
    report = f.Text("txtReport");
    f.Press("cmdClose");
  });
  // Registered second, but it fires when the browser opens from inside the CSysInfo script,
  // because scripts are matched by form name.
  ui::automation::WhenShown("CPathBrowser", [&](FormDriver& b) {
    browserTitle = b.Caption("lblTitle");
    b.Press("cmdCancel");
  });
  dialog.DoModal();
  EXPECT_EQ(browserTitle, "Choose the KZM program files folder.");
  // Cancelling the browser empties the stored product path rather than keeping the old one, and
  // the refreshed report shows an empty Product Directory value.
  EXPECT_EQ(dialog.Info().m_strProductPath, "");
  EXPECT_NE(report.find("Product Directory\t\t\t\r\n"), std::string::npos) << report;
}

TEST_F(DialogTest, BrowseChoosesAFolder) {
  // Gives C:\Other a real directory on disk for the browser to accept.
  fs::create_directories(prefix.host("C:\\Other\\Sub"));
  SysInfoDialog dialog;
  dialog.Info().m_strBrandCode = "KZM";
  std::vector<std::string> folders;
  ui::automation::WhenShown("CSysInfo", [&](FormDriver& f) {
    f.Press("cmdBrowse");
    f.Press("cmdClose");
  });
  ui::automation::WhenShown("CPathBrowser", [&](FormDriver& b) {
    b.SetText("txtPath", "C:\\Other");
    // cmdUp from C:\Other moves to the parent, the drive root, keeping its backslash.
    b.Press("cmdUp");
    EXPECT_EQ(b.Text("txtPath"), "C:\\");
    // The path is typed again so that OK accepts C:\Other rather than the root.
    b.SetText("txtPath", "C:\\Other");
    b.Press("cmdOK");
  });
  dialog.DoModal();
  // The chosen folder is stored with a trailing backslash added.
  EXPECT_EQ(dialog.Info().m_strProductPath, "C:\\Other\\");
}

TEST_F(DialogTest, TheFolderBrowserOpensSubfoldersFromItsList) {
  fs::create_directories(prefix.host("C:\\Start\\Alpha"));
  fs::create_directories(prefix.host("C:\\Start\\Beta"));
  CPathBrowser browser;
  // Before any choice, Path() returns a placeholder text rather than an empty string.
  EXPECT_EQ(browser.Path(), "No Path Selected");
  std::string title;
  ui::automation::WhenShown("CPathBrowser", [&](FormDriver& b) {
    title = b.Caption("lblTitle");
    EXPECT_EQ(b.Get("lstFolders", "ListCount").ToLong(), 2);
    // Choosing index 1 puts C:\Start\Beta into the path box, one entry for each subfolder created
    // above.
    b.Choose("lstFolders", 1);
    EXPECT_EQ(b.Text("txtPath"), "C:\\Start\\Beta");
    b.Press("cmdOK");
  });
  // ChooseFolder returns the accepted path as an optional and also keeps it for Path().
  auto chosen = browser.ChooseFolder(0, 0, std::string("C:\\Start"), std::nullopt);
  EXPECT_EQ(title, "Choose a Path");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, "C:\\Start\\Beta");
  EXPECT_EQ(browser.Path(), "C:\\Start\\Beta");
}

TEST_F(DialogTest, ThePleaseWaitWindowLivesWhileTheReportIsBuilt) {
  CSysInfo info;
  info.m_strBrandCode = "KZM";
  info.PrepareFolders();
  bool shownDuringBuild = false;
  ScanWindowFactory make = ScanWindows();
  // The factory is wrapped so the check runs when BuildReport asks for its wait window: at that
  // moment the only loaded form must be a visible CScanDlg.
  info.scanWindowFactory = [&] {
    auto w = make();
    shownDuringBuild = ui::Form::LoadedForms().size() == 1 && ui::Form::LoadedForms()[0]->Name() == "CScanDlg" &&
                       ui::Form::LoadedForms()[0]->Visible();
    return w;
  };
  info.BuildReport(false, false);
  EXPECT_TRUE(shownDuringBuild);
  // Once BuildReport returns, the wait window is gone and no form is loaded.
  EXPECT_TRUE(ui::Form::LoadedForms().empty());
}

TEST_F(DialogTest, EveryTextOfTheWindowsFitsForBothBrands) {
  for (const char* brand : {"KZM", "ZMR"}) {
    SCOPED_TRACE(brand);
    SysInfoDialog dialog;
    dialog.Info().m_strProductPath = "C:\\Product";
    dialog.Info().m_strBrandCode = brand;
    // "not shown" makes the empty-text expectations fail if a script never ran.
    std::string faults = "not shown", browserFaults = "not shown";
    ui::automation::WhenShown("CSysInfo", [&](FormDriver& f) {
      // LayoutFaultText is taken while the window is shown; an empty result means no control text
      // was reported as not fitting.
      faults = ui::LayoutFaultText(f.hwnd());
      f.Press("cmdBrowse");
      f.Press("cmdClose");
    });
    ui::automation::WhenShown("CPathBrowser", [&](FormDriver& b) {
      browserFaults = ui::LayoutFaultText(b.hwnd());
      b.Press("cmdCancel");
    });
    dialog.DoModal();
    EXPECT_EQ(faults, "");
    EXPECT_EQ(browserFaults, "");
    // The wait window is checked directly, without being shown.
    CScanDlg wait;
    EXPECT_EQ(ui::LayoutFaultText(wait), "");
  }
}

}  // namespace
}  // namespace sysinfo
