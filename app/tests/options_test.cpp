// The options window: its controls and captions, the values it is given and hands back, OK, Cancel
// and the close box, help, the reference location through the link opener's automation class, and
// the Options command that shows it with the settings in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/basKZMKitra.h"
#include "app/clsMousePointer.h"
#include "app/frmOptions.h"
#include "app/settings.h"
#include "com/com.h"
#include "com/server.h"
#include "e2e/harness.h"
#include "shared/branding.h"
#include "shared/help.h"
#include "support/app_fixture.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/htmlhelp.h"
#include "ui/timer.h"
#include "ui/windows.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/msgbox.h"
#include "win/registry.h"

namespace {

using ui::automation::FormDriver;
using ui::automation::WhenShown;

// The six by-reference results of GetOptionValues in the order it fills them, with cancelled
// first. The defaulted == lets one expectation compare them all.
struct Values {
  bool cancelled = false, currentOnly = false, includeAll = false, splash = false, menuOn = false, viewOnTB = false;
  bool operator==(const Values&) const = default;
};

// Reads every result of a form after it has unloaded, since the values are kept apart from the
// controls.
Values Read(const frmOptions& f) {
  Values v;
  f.GetOptionValues(v.cancelled, v.currentOnly, v.includeAll, v.splash, v.menuOn, v.viewOnTB);
  return v;
}

// Fixture for the options window. Each test starts with the common library installed, no form
// scripts, the first company ID, default in-memory settings and an empty message box transcript.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::PrivateBus();
    ui::Application();
    app_test::InstallCommonLibrary(prefix);
    ui::automation::ClearScripts();
    basBranding::SetCompanyID("KZM");
    basKZMKitra::Settings() = basKZMKitra::AppSettings{};
    win::ClearMsgBoxTranscript();
  }
  // Teardown also releases help and clears the busy pointer's ignore flag, so a test that fails
  // midway does not carry either into the next test.
  void TearDown() override {
    ui::automation::ClearScripts();
    basHTMLHelp::ReleaseHelp();
    MousePointer().SetIgnoreMainWindow(false);
    basBranding::SetCompanyID("KZM");
    basKZMKitra::Settings() = basKZMKitra::AppSettings{};
  }
  static std::string Stored(const std::string& key) {
    return vb::GetSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, key, "<none>");
  }
  testing_support::TempPrefix prefix;
};

TEST_F(Options, ControlsAndCaptions) {
  frmOptions f;
  f.Load();
  EXPECT_EQ("KZM's Kitra Options", f.Caption());
  const std::pair<const char*, const char*> captions[] = {
      {"lblViewSettings", "View Settings"},
      {"optViewCurrentOnly", "View &current Kitra in the list"},
      {"optViewCurrentPlusPrior", "View all Kitra in the list including &prior versions"},
      {"lblProgramSettings", "Program Settings"},
      {"chkDisplaySplash", "Di&splay KZM's Kitra splash screen when program starts"},
      {"chkKZMMenuState", "Show the KZM &menu in Excel or Word for non-KZM documents"},
      {"Label1", "Content Settings"},
      {"lblSetLocation", "Click the Set Location button to set your preferred location of reference material."},
      {"cmdSetLocation", "Set &Location"},
      {"cmdOK", "OK"},
      {"cmdCancel", "Cancel"},
      {"cmdHelp", "&Help"},
  };
  // Controls are looked up by name, and each caption is compared with its access-key ampersand as
  // written.
  for (const auto& [name, caption] : captions) EXPECT_EQ(caption, f[name].Caption()) << name;
  EXPECT_EQ("OptionButton", ui::KindName(f["optViewCurrentPlusPrior"].Kind()));
  EXPECT_EQ("CheckBox", ui::KindName(f["chkKZMMenuState"].Kind()));
  f.Unload();
}

// In the check box caption the brand's ampersand is doubled so it shows literally; in the window
// caption it stays single.
TEST_F(Options, TheSisterBrandsCaptions) {
  basBranding::SetCompanyID("ZMR");
  frmOptions f;
  f.Load();
  EXPECT_EQ("ZM&R's Kitra Options", f.Caption());
  EXPECT_EQ("Di&splay ZM&&R's Kitra splash screen when program starts", f["chkDisplaySplash"].Caption());
  f.Unload();
}

// SetOptionValues takes five inputs (current only, include all, splash, menu, view on toolbar),
// and GetOptionValues hands back six, with cancelled first. For the case true/true/true, pressing
// every control and OK gives {false, false, true, false, false, false}.
TEST_F(Options, TheWindowShowsTheValuesAndOKReadsTheControls) {
  struct Case {
    bool currentOnly, splash, menuOn;
  } cases[] = {{true, true, true}, {false, false, false}, {true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.currentOnly << c.splash << c.menuOn);
    frmOptions f;
    f.SetOptionValues(c.currentOnly, true, c.splash, c.menuOn, false);
    // WhenShown queues a script that runs once the named form is shown; the script reads the
    // controls and then presses them.
    WhenShown("frmOptions", [&](FormDriver& d) {
      EXPECT_EQ(c.currentOnly, d.Get("optViewCurrentOnly", "Value").ToBool());
      EXPECT_EQ(!c.currentOnly, d.Get("optViewCurrentPlusPrior", "Value").ToBool());
      EXPECT_EQ(c.splash ? 1 : 0, d.Get("chkDisplaySplash", "Value").ToLong());
      EXPECT_EQ(c.menuOn ? 1 : 0, d.Get("chkKZMMenuState", "Value").ToLong());
      // every choice turned round
      d.Press(c.currentOnly ? "optViewCurrentPlusPrior" : "optViewCurrentOnly");
      d.Press("chkDisplaySplash");
      d.Press("chkKZMMenuState");
      d.Press("cmdOK");
    });
    // The modal Show returns only after OK has unloaded the form, and the results are read after
    // that.
    f.Show(ui::vbModal);
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_EQ((Values{false, !c.currentOnly, true, !c.splash, !c.menuOn, false}), Read(f))
        << "include-all-offerings and show-view-on-toolbar pass through";
  }
}

// Cancel and the close box both return the five given values unchanged, with cancelled set, even
// though every control was flipped before closing.
TEST_F(Options, CancelAndTheCloseBoxKeepTheGivenValues) {
  for (const char* how : {"cmdCancel", "close box"}) {
    SCOPED_TRACE(how);
    frmOptions f;
    f.SetOptionValues(true, false, true, true, true);
    WhenShown("frmOptions", [&](FormDriver& d) {
      d.Press("optViewCurrentPlusPrior");
      d.Press("chkDisplaySplash");
      d.Press("chkKZMMenuState");
      if (std::string(how) == "cmdCancel")
        d.Press("cmdCancel");
      else
        d.Close();
    });
    f.Show(ui::vbModal);
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_EQ((Values{true, true, false, true, true, true}), Read(f));
  }
}

// Help makes exactly one HTML help call, which opens the contents of the help file in the brand's
// folder; OK then closes the form.
TEST_F(Options, HelpOpensTheContents) {
  ui::ClearHelpCalls();
  frmOptions f;
  WhenShown("frmOptions", [](FormDriver& d) {
    d.Press("cmdHelp");
    d.Press("cmdOK");
  });
  f.Show(ui::vbModal);
  auto calls = ui::ReadHelpCalls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(ui::HH_DISPLAY_TOC, calls[0].command);
  EXPECT_EQ(basBranding::GetKZMPath(true) + "YRBX_HELP.chm", calls[0].file);
}

// A stand-in of the link opener's class, served by this process under the opener's class ID only.
class FakeTethrix : public com::DispatchBase {
 public:
  // Dispatch object that answers ShowLinkConfig by counting the call in the caller's counter and
  // returning an empty Variant.
  explicit FakeTethrix(int* calls) : DispatchBase("ITethrix") {
    AddMethod("ShowLinkConfig", [calls](com::Args&) {
      ++*calls;
      return com::Variant();
    }, {}, 1);
  }
};

// The class is registered under the opener's class ID but with a different ProgID, and served from
// this process while the registered exe path does not exist. Two presses that reach the counter
// twice therefore prove the form creates the object by class ID. No message box may appear.
TEST_F(Options, SetLocationCallsTheOpenersDialogByClassID) {
  int calls = 0;
  // the window never asks by name
  com::ClassInfo c = com::ClassOf(kTethrixApplicationClsid, "Kitra.TestLinkOpener",
                                  [&calls] { return com::Object(std::make_shared<FakeTethrix>(&calls)); });
  ASSERT_EQ(com::S_OK, com::RegisterLocalServerClass(c, "C:\\nowhere\\Tethrix.exe"));
  long cookie = com::RegisterClassObject(c);
  ASSERT_NE(0, cookie);
  frmOptions f;
  WhenShown("frmOptions", [](FormDriver& d) {
    d.Press("cmdSetLocation");
    d.Press("cmdSetLocation");
    d.Press("cmdCancel");
  });
  f.Show(ui::vbModal);
  // The class object is revoked before the checks, so later tests cannot create it.
  com::RevokeClassObject(cookie);
  EXPECT_EQ(2, calls);
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
}

// With no opener registered, the press shows one message box titled with the click handler, whose
// text contains 429. The form stays visible, and the later OK still gives a result that is not
// cancelled.
TEST_F(Options, AMissingLinkOpenerIsReportedAndTheWindowStays) {
  frmOptions f;
  bool stillShown = false;
  WhenShown("frmOptions", [&](FormDriver& d) {
    d.Press("cmdSetLocation");
    stillShown = d.IsVisible();
    d.Press("cmdOK");
  });
  f.Show(ui::vbModal);
  EXPECT_TRUE(stillShown);
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].title.find("frmOptions.cmdSetLocation_Click")) << boxes[0].title;
  EXPECT_NE(std::string::npos, boxes[0].text.find("429")) << boxes[0].text;
  EXPECT_FALSE(Read(f).cancelled);
}

// KZMKitraOptionsDialog sets the pointer's ignore flag while the form is up, and fills the form
// from the in-memory settings, whose fields run current only, include all, splash, menu, view on
// toolbar. On OK it copies the form back, saves it, and then calls the rebuild callback once. The
// menu switch is read back through TreeSupport, not from the settings section.
TEST_F(Options, TheCommandTakesOverTheValuesSavesThemAndRebuilds) {
  TreeSupport::GetMenuState();  // the switch's key exists from the first read
  basKZMKitra::Settings() = {true, true, true, true, false};
  int rebuilt = 0;
  WhenShown("frmOptions", [](FormDriver& d) {
    EXPECT_TRUE(MousePointer().IgnoreMainWindow()) << "the busy pointer leaves the main window alone";
    EXPECT_TRUE(d.Get("optViewCurrentOnly", "Value").ToBool());
    EXPECT_EQ(1, d.Get("chkKZMMenuState", "Value").ToLong());
    d.Press("optViewCurrentPlusPrior");
    d.Press("chkKZMMenuState");
    d.Press("cmdOK");
  });
  // The callback checks that the values were saved before the rebuild runs.
  KZMKitraOptionsDialog([&] {
    ++rebuilt;
    EXPECT_EQ("False", Stored("ShowCurrentOnly")) << "saved before the rebuild";
  });
  EXPECT_FALSE(MousePointer().IgnoreMainWindow());
  EXPECT_EQ(1, rebuilt);
  basKZMKitra::AppSettings s = basKZMKitra::Settings();
  EXPECT_FALSE(s.showCurrentOnly);
  EXPECT_TRUE(s.includeAllOfferings);
  EXPECT_TRUE(s.displaySplash);
  EXPECT_FALSE(s.menuOn);
  EXPECT_FALSE(s.showViewOnTB);
  EXPECT_EQ("False", Stored("ShowCurrentOnly"));
  EXPECT_EQ("True", Stored("IncludeAllOfferings"));
  EXPECT_EQ("True", Stored("DisplaySplash"));
  EXPECT_EQ("False", Stored("ShowViewOnTB"));
  EXPECT_FALSE(TreeSupport::GetMenuState());
}

// Cancel and the close box both skip the rebuild, leave the in-memory settings as given, write
// nothing, and clear the ignore flag.
TEST_F(Options, ACancelledCommandChangesNothing) {
  for (bool closeBox : {false, true}) {
    basKZMKitra::Settings() = {false, false, true, true, true};
    int rebuilt = 0;
    WhenShown("frmOptions", [closeBox](FormDriver& d) {
      d.Press("optViewCurrentOnly");
      d.Press("chkDisplaySplash");
      if (closeBox)
        d.Close();
      else
        d.Press("cmdCancel");
    });
    KZMKitraOptionsDialog([&] { ++rebuilt; });
    EXPECT_EQ(0, rebuilt);
    basKZMKitra::AppSettings s = basKZMKitra::Settings();
    EXPECT_FALSE(s.showCurrentOnly);
    EXPECT_TRUE(s.displaySplash);
    EXPECT_EQ("<none>", Stored("ShowCurrentOnly"));
    EXPECT_FALSE(MousePointer().IgnoreMainWindow());
  }
}

// An error raised by the rebuild goes to a message box titled with the command's procedure,
// showing the error text, and the ignore flag is still cleared.
TEST_F(Options, AFailingCommandGoesToTheErrorBox) {
  WhenShown("frmOptions", [](FormDriver& d) { d.Press("cmdOK"); });
  KZMKitraOptionsDialog([] { vb::Raise(91, "TreeSupport.LoadTree", "Object variable or With block variable not set"); });
  EXPECT_FALSE(MousePointer().IgnoreMainWindow());
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].title.find("TemplateTree.KZMKitraOptionsDialog")) << boxes[0].title;
  EXPECT_NE(std::string::npos, boxes[0].text.find("Object variable or With block variable not set")) << boxes[0].text;
}

// The real link opener in its own process: the options window's button shows its location dialog,
// whose choice is stored.
TEST(OptionsWithTheLinkOpener, SetLocationShowsTheOpenersDialog) {
  // Runs the real opener, installed and registered with /Regserver, which must exit with 0.
  e2e::Machine m;
  ui::Application();
  ui::automation::ClearScripts();
  const std::string exe = "C:\\Program Files\\Common Files\\KZM\\AddIns\\Tethrix.exe";
  m.Install(testing_support::BuildPath("linkopener/Tethrix"), exe);
  ASSERT_EQ(0, m.Run(exe, {"/Regserver"}));

  bool pressed = false;
  // The opener's dialog opens while the form's script is still waiting, so a 20 ms timer polls for
  // a visible dialog with that title. The flag and the disabled timer make sure its buttons are
  // pressed only once.
  ui::Timer timer;
  timer.SetInterval(20);
  timer.SetHandler([&] {
    if (pressed) return;
    ui::HWND h = ui::FindWindow(std::string_view("#32770"), std::string_view("Set Location of Reference Materials"));
    if (!h || !ui::IsWindowVisible(h)) return;
    pressed = true;
    timer.SetEnabled(false);
    FormDriver dialog = FormDriver::ForWindow(h);
    dialog.Press("radNone");
    dialog.Press("cmdOK");
  });
  frmOptions f;
  WhenShown("frmOptions", [](FormDriver& d) {
    d.Press("cmdSetLocation");
    d.Press("cmdCancel");
  });
  f.Show(ui::vbModal);
  EXPECT_TRUE(pressed);
  std::string location;
  // The dialog's choice reaches the user's registry key as the string the opener wrote.
  EXPECT_TRUE(win::RegReadString(win::HKEY_CURRENT_USER, "Software\\KZM\\Tethrix\\Location", "", &location));
  EXPECT_EQ("4", location);
  EXPECT_TRUE(m.Transcript().empty());
}

}  // namespace
