// The windows of the main application show every text whole at their fonts, for both companies:
// no cut label, no tool behind the toolbar's overflow arrow, no wrapping list-bar caption, no small
// icon among large ones, no control under the status bar, no caption with two access keys.
#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "app/frmAllProducts.h"
#include "app/frmEngagementList.h"
#include "app/frmOptions.h"
#include "app/frmProgressForm.h"
#include "app/frmSaveFolderDialog.h"
#include "shared/about.h"
#include "ui/formwindow.h"
#include "ui/layoutcheck.h"
#include "ui/statusbar.h"

namespace {

using app_test::AppFixture;

class LayoutCheck : public AppFixture {};

std::string Faults(ui::Form& f) { return ui::LayoutFaultText(f); }

TEST_F(LayoutCheck, TheMainApplicationsWindowsShowEveryTextWhole) {
  for (const char* company : {"KZM", "ZMR"}) {
    SCOPED_TRACE(company);
    basBranding::SetCompanyID(company);
    // The window at its designed size.
    std::string key = std::string(company) == "KZM" ? "" : company;
    vb::SaveSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, key + "MainState", "0");
    vb::SaveSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, key + "MainWidth", "11800");
    vb::SaveSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, key + "MainHeight", "8855");
    TemplateTree& w = basKZMKitra::GetMainWindow();
    w.Show();
    ui::DoEvents();
    EXPECT_EQ(Faults(w), "") << w.Caption();
    frmTreeSearch search;
    search.Load();
    EXPECT_EQ(Faults(search), "");
    frmNoMoreSearch noMore;
    noMore.Load();
    EXPECT_EQ(Faults(noMore), "");
    frmOptions options;
    options.Load();
    EXPECT_EQ(Faults(options), "");
    frmSplash splash;
    splash.Load();
    EXPECT_EQ(Faults(splash), "");
    frmAbout about(frmAbout::Variant::MainApplication);
    about.Load();
    EXPECT_EQ(Faults(about), "");
    frmEngagementList engagements;
    engagements.Load();
    EXPECT_EQ(Faults(engagements), "");
    engagements["btnView"].SetCaption("View My Current and Prior Releases");
    EXPECT_EQ(Faults(engagements), "") << "the longer view caption";
    frmAllProducts offerings;
    offerings.Load();
    EXPECT_EQ(Faults(offerings), "");
    frmSaveFolderDialog folders;
    folders.Load();
    EXPECT_EQ(Faults(folders), "");
    frmProgressForm progress;
    progress.Load();
    EXPECT_EQ(Faults(progress), "");
    progress.Unload();
    folders.Unload();
    offerings.Unload();
    engagements.Unload();
    about.Unload();
    splash.Unload();
    options.Unload();
    search.Unload();
    noMore.Unload();
    w.Unload();
    ui::DoEvents();
  }
}

TEST_F(LayoutCheck, ACutTextIsFound) {
  // The check itself: a caption wider than its box, a wrapped label too low, a caption that wraps.
  ui::Form f("frmCut");
  f.SetScaleMode(ui::vbPixels);
  f.AddControl(ui::ControlKind::Label, "lblCut", "Click the following link to ").Move(0, 0, 60, 17);
  f.AddControl(ui::ControlKind::Label, "lblLow", "One two three four five six seven eight nine ten").Move(0, 20, 80, 14);
  f.AddControl(ui::ControlKind::CommandButton, "cmdCut", "A rather long caption").Move(0, 40, 40, 24);
  f.AddControl(ui::ControlKind::Label, "lblFits", "Fits").Move(0, 70, 100, 17);
  // A brand's "&" left single beside the caption's own access key; doubled it is a plain "&".
  f.AddControl(ui::ControlKind::CheckBox, "chkTwoKeys", "Show the ZM&R &menu").Move(0, 90, 200, 20);
  f.AddControl(ui::ControlKind::CheckBox, "chkOneKey", "Show the ZM&&R &menu").Move(0, 110, 200, 20);
  // a check box's caption wraps: cut only when its lines do not fit the height
  const char* words = "One two three four five six seven eight nine ten";
  f.AddControl(ui::ControlKind::CheckBox, "chkLow", words).Move(0, 130, 80, 14);
  f.AddControl(ui::ControlKind::CheckBox, "chkWraps", words).Move(0, 150, 80, 70);
  f.Load();
  ui::SetFormFont(f, "Tahoma", 8);
  ui::SetWordWrap(f["lblLow"], true);
  std::vector<std::string> faults = ui::LayoutFaults(f);
  ASSERT_EQ(faults.size(), 5u) << Faults(f);
  EXPECT_EQ(faults[0].rfind("lblCut: 'Click the following link to ' needs", 0), 0u) << faults[0];
  EXPECT_EQ(faults[1].rfind("lblLow:", 0), 0u) << faults[1];
  EXPECT_EQ(faults[2].rfind("cmdCut:", 0), 0u) << faults[2];
  EXPECT_EQ(faults[3].rfind("chkLow:", 0), 0u) << faults[3];
  EXPECT_EQ(faults[4], "chkTwoKeys: 'Show the ZM&R &menu' marks 2 access keys");
}

TEST_F(LayoutCheck, AControlUnderADockedStatusBarIsFound) {
  ui::Form f("frmCovered");
  f.SetScaleMode(ui::vbPixels);
  f.SetClientSize(200, 100);
  f.AddControl(ui::ControlKind::CommandButton, "cmdLow", "OK").Move(8, 70, 80, 28);
  f.AddControl(ui::ControlKind::CommandButton, "cmdHigh", "Cancel").Move(100, 20, 80, 28);
  ui::StatusBarControl bar("sbProgress");
  bar.AddPanel();
  bar.SetAlign(ui::vbAlignBottom);
  f.Load();
  bar.Attach(f);
  EXPECT_EQ(ui::LayoutFaults(f), std::vector<std::string>{"cmdLow: covered by sbProgress docked to the form's edge"});
  f.Unload();
}

}  // namespace
