#include "shared/branding.h"

#include <gtest/gtest.h>

#include "com/dispatch.h"
#include "shared/captions.h"
#include "shared_fixture.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "vb/settings.h"

namespace {

using namespace shared_test;
using basBranding::RebrandText;

class Branding : public SharedTest {};
class BrandingWithoutLibrary : public SharedTestWithoutLibrary {};

TEST_F(Branding, CompanyIDAndPrefix) {
  EXPECT_EQ(basBranding::GetCompanyID(), "KZM");
  EXPECT_EQ(basBranding::GetCompanyPrefix(), "");
  EXPECT_EQ(basBranding::PrefixCompany("DisplaySplash"), "DisplaySplash");
  basBranding::SetCompanyID("ZMR");
  EXPECT_EQ(basBranding::GetCompanyPrefix(), "ZMR");
  EXPECT_EQ(basBranding::PrefixCompany("DisplaySplash"), "ZMRDisplaySplash");
  basBranding::SetCompanyID("");
  EXPECT_EQ(basBranding::GetCompanyID(), "KZM");
  basBranding::SetCompanyID("zmr");  // not the sister brand
  EXPECT_EQ(basBranding::GetCompanyPrefix(), "zmr");
  EXPECT_EQ(RebrandText("KZM's Kitra"), "zmr's Kitra");
}

TEST_F(Branding, PrefixedSettings) {
  const char* app = "KZMKitra";
  const char* sec = "Settings";
  EXPECT_TRUE(basBranding::GetSettingBool(app, sec, "DisplaySplash", true));
  EXPECT_FALSE(basBranding::GetSettingBool(app, sec, "DisplaySplash", false));
  struct {
    const char* stored;
    bool expected;
  } bools[] = {{"yes", false}, {"-1", true}, {"true", true}, {"TRUE", true}, {"0", false}, {"2.5", true}, {"False", false}};
  for (const auto& c : bools) {
    vb::SaveSetting(app, sec, "Flag", c.stored);
    EXPECT_EQ(basBranding::GetSettingBool(app, sec, "Flag", !c.expected), c.expected) << c.stored;
  }
  vb::SaveSetting(app, sec, "Count", "12");
  EXPECT_EQ(basBranding::GetSettingInt(app, sec, "Count", 3), 12);
  vb::SaveSetting(app, sec, "Count", "twelve");
  EXPECT_EQ(basBranding::GetSettingInt(app, sec, "Count", 3), 3);
  vb::SaveSetting(app, sec, "Count", "70000");  // no 16-bit number: the default
  EXPECT_EQ(basBranding::GetSettingInt(app, sec, "Count", 3), 3);
  EXPECT_EQ(basBranding::GetSettingInt(app, sec, "Missing", -7), -7);

  basBranding::SetCompanyID("ZMR");
  EXPECT_FALSE(basBranding::SaveBrandedSetting(app, sec, "DisplaySplash", "False"));
  EXPECT_EQ(vb::GetSetting(app, sec, "ZMRDisplaySplash", "?"), "False");
  EXPECT_EQ(vb::GetSetting(app, sec, "DisplaySplash", "?"), "?");
  EXPECT_EQ(basBranding::GetSettingString(app, sec, "DisplaySplash", "d"), "False");
  EXPECT_TRUE(basBranding::SaveBrandedSetting("", sec, "X", "1"));  // the write fails: True, nothing shown
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Branding, AddInsFolderFromTheCommonLibrary) {
  EXPECT_EQ(basBranding::GetKZMPath(), kAddIns);
  EXPECT_EQ(basBranding::GetKZMPath(true), std::string(kAddIns) + "\\");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BrandingWithoutLibrary, AddInsFolderFailureIsShownAndGivesEmptyText) {
  EXPECT_EQ(basBranding::GetKZMPath(true), "");
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "KZM's Kitra");
  EXPECT_EQ(boxes[0].buttons, 64);
  EXPECT_EQ(boxes[0].text,
            "There is an error retrieving the Kitra Addins installation directory.\r\n\r\n"
            "Please first repair or then uninstall to re-install KZM's Kitra to fix.\r\n\r\n"
            "If this problem persists please contact KZM Support at " +
                std::string(basBranding::kSupportPhone) + ".");
  // The failure is the error in force afterwards, as the handler left it.
  EXPECT_EQ(vb::Err().Number, 13);
}

TEST_F(Branding, BrandedFileLookup) {
  std::string addIns = std::string(kAddIns) + "\\";
  // Nothing installed: the add-ins folder itself.
  EXPECT_EQ(basBranding::GetImagePath("Splash.bmp"), addIns + "Splash.bmp");
  Write(addIns + "ZMR\\Splash.bmp", "z");
  EXPECT_EQ(basBranding::GetImagePath("Splash.bmp"), addIns + "Splash.bmp");  // KZM never looks there
  Write(addIns + "Images\\Splash.bmp", "i");
  EXPECT_EQ(basBranding::GetImagePath("Splash.bmp"), addIns + "Images\\Splash.bmp");
  basBranding::SetCompanyID("ZMR");
  EXPECT_EQ(basBranding::GetImagePath("Splash.bmp"), addIns + "ZMR\\Splash.bmp");
  Remove(addIns + "ZMR\\Splash.bmp");
  EXPECT_EQ(basBranding::GetImagePath("Splash.bmp"), addIns + "Images\\Splash.bmp");
  // A company ID that would leave the add-ins folder is never made part of a path.
  Write("C:\\Program Files\\Common Files\\KZM\\Splash.bmp", "outside");
  for (const char* id : {"..", "..\\..", "a/b", "C:", "Z:\\x"}) {
    basBranding::SetCompanyID(id);
    EXPECT_EQ(basBranding::GetImagePath("Splash.bmp"), addIns + "Images\\Splash.bmp") << id;
  }
}

struct RebrandCase {
  const char* company;
  const char* text;
  bool doubled;
  const char* expected;
};

TEST_F(Branding, RebrandText) {
  const RebrandCase cases[] = {
      {"KZM", "Setup option 6 done", false, "Setup done"},
      {"KZM", "KZM's Kitra", false, "KZM's Kitra"},
      {"KZM", "a Option 8 b option 8 c", false, "a b c"},
      {"ZMR", "KZM's Kitra", false, "ZM&R's Kitra"},
      {"ZMR", "KZM's Kitra", true, "ZM&&R's Kitra"},
      {"ZMR", "About KZM's Kitra", false, "About ZM&R's Kitra"},
      {"ZMR", "KZMKitra.exe", false, "KZMKitra.exe"},
      {"ZMR", "C:\\Program Files\\KZM\\AddIns", false, "C:\\Program Files\\KZM\\AddIns"},
      {"ZMR", "KZM_Company_Acronym", false, "KZM_Company_Acronym"},
      {"ZMR", "kzm\\", false, "kzm\\"},
      {"ZMR", "clsKZMProductStatus", false, "clsKZMProductStatus"},
      {"ZMR", "KZMKZM", false, "KZMKZM"},
      {"ZMR", "file.KZM", false, "file.KZM"},
      {"ZMR", "KZMSysInfo.txt", false, "ZM&RSysInfo.txt"},
      {"ZMR", "KZMSysSupport.txt", true, "ZM&&RSysSupport.txt"},
      {"ZMR", "KZMSysInfo.dat", false, "KZMSysInfo.dat"},
      {"ZMR", "See KZMSysInfo.txt", false, "See KZMSysInfo.txt"},
      {"ZMR", "KZM-", false, "ZM&R-"},
      {"ZMR", "KZM.", false, "ZM&R."},
      {"ZMR", "KZM7", false, "KZM7"},
      {"ZMR", "KZM", false, "ZM&R"},
      {"ZMR", "kzm alone", false, "kzm alone"},
      {"ZMR", "KZM: KZM, KZM!", false, "ZM&R: ZM&R, ZM&R!"},
      {"ZMR", "KZM option 6 KZM Option 8", false, "ZM&R ZM&R"},
      {"ZMR", "[~~0~] stays", false, "KZMKZM stays"},  // tokens in the text are taken back too
      {"ACME", "KZM's Kitra", true, "ACME's Kitra"},
      {"ACME", "KZMKitra KZM", false, "KZMKitra ACME"},
      {"ACME", "\\KZM\\AddIns and KZM", false, "\\KZM\\AddIns and ACME"},
  };
  for (const auto& c : cases) {
    basBranding::SetCompanyID(c.company);
    EXPECT_EQ(RebrandText(c.text, c.doubled), c.expected) << c.company << ": " << c.text;
  }
}

TEST_F(Branding, RebrandPairsOfTheCaptionFile) {
  Write(std::string(kAddIns) + "\\ZMR\\xmlCaptions.xml",
        "<Captions><Rebrand>"
        "<Find1>Accounting Suite</Find1><Replace1>ZM&amp;R Suite</Replace1>"
        "<Find2>KZM Support</Find2><Replace2>ZMR Help Desk</Replace2>"
        "<Find3>   </Find3><Replace3>x</Replace3>"
        "<Find4>Kitra</Find4><Replace4>never</Replace4>"
        "</Rebrand></Captions>");
  basBranding::SetCompanyID("ZMR");
  EXPECT_EQ(RebrandText("Accounting Suite by KZM; call KZM Support; Kitra"),
            "ZM&R Suite by ZM&R; call ZMR Help Desk; Kitra");
  // The default company applies no pairs.
  basBranding::SetCompanyID("KZM");
  EXPECT_EQ(RebrandText("Accounting Suite"), "Accounting Suite");
}

TEST_F(Branding, RebrandPairsStopAtAMissingPair) {
  Write(std::string(kAddIns) + "\\ZMR\\xmlCaptions.xml",
        "<Captions><Rebrand><Find2>Kitra</Find2><Replace2>never</Replace2></Rebrand></Captions>");
  basBranding::SetCompanyID("ZMR");
  EXPECT_EQ(RebrandText("Kitra"), "Kitra");
}

TEST_F(Branding, BrandedPictures) {
  std::string addIns = std::string(kAddIns) + "\\";
  ASSERT_TRUE(WritePicture(prefix.host(addIns + "Images\\About.bmp"), "BMP"));
  ASSERT_TRUE(WritePicture(prefix.host(addIns + "ZMR\\Kitra.ico"), "ICO"));
  ui::Picture about = basBranding::LoadBrandedPicture("About");
  ASSERT_TRUE(about);
  EXPECT_EQ(about.path(), addIns + "Images\\About.bmp");
  basBranding::SetCompanyID("ZMR");
  ui::Picture icon = basBranding::LoadBrandedPicture("Kitra.ico");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon.type(), ui::Picture::Icon);
  EXPECT_EQ(icon.path(), addIns + "ZMR\\Kitra.ico");
  EXPECT_TRUE(Boxes().empty());

  EXPECT_TRUE(basBranding::LoadBrandedPicture("Splash").isNothing());
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "ZM&R's Kitra");
  EXPECT_EQ(boxes[0].text, "There is an error retrieving the branding picture:\r\n\r\n" + addIns +
                               "Splash.bmp\r\n\r\nPlease first repair or then uninstall to re-install ZM&R's Kitra to "
                               "fix.\r\n\r\nIf this problem persists please contact ZM&R Support at " +
                               std::string(basBranding::kSupportPhone) + ".");
  std::string log = Read(WorkFolder() + "Kitra.err");
  EXPECT_NE(log.find("ZMR "), std::string::npos);
  EXPECT_NE(log.find("basBranding.LoadBrandedPicture(Splash.bmp) Error 53 - "), std::string::npos);
}

TEST_F(Branding, MessageBoxTitlesAndPrompt) {
  std::string prompt = "KZM's Kitra needs KZM_Product_Code";
  basBranding::MsgBoxOptions options;
  options.titleSuffix = "Options";
  basBranding::BrandedMsgBox(prompt, options);
  basBranding::SetCompanyID("ZMR");
  options.buttons = win::vbYesNo;
  win::ScriptMsgBoxAnswer(win::vbNo);
  EXPECT_EQ(basBranding::BrandedMsgBox(prompt, options), win::vbNo);
  EXPECT_EQ(prompt, "ZM&R's Kitra needs KZM_Product_Code");  // the caller's prompt is replaced
  std::string other = "x";
  options = {};
  options.title = "Own KZM title";
  basBranding::BrandedMsgBox(other, options);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].title, "KZM's Kitra:  Options");
  EXPECT_EQ(boxes[0].buttons, 0);
  EXPECT_EQ(boxes[1].title, "ZM&R's Kitra:  Options");
  EXPECT_EQ(boxes[1].text, "ZM&R's Kitra needs KZM_Product_Code");
  EXPECT_EQ(boxes[1].answer, win::vbNo);
  EXPECT_EQ(boxes[2].title, "Own ZM&R title");
}

TEST_F(Branding, MessageBoxShowsTheDefaultPointerAndPassesHelp) {
  unsetenv("KITRA_MSGBOX");  // a presenter answers here
  win::MsgBoxRequest seen;
  int pointerWhileShown = -1;
  win::SetMsgBoxPresenter([&](const win::MsgBoxRequest& r) {
    seen = r;
    pointerWhileShown = ui::ScreenMousePointer();
    return win::vbOK;
  });
  ui::SetScreenMousePointer(ui::vbHourglass);
  std::string prompt = "p";
  basBranding::MsgBoxOptions options;
  options.helpContext = 15;
  basBranding::BrandedMsgBox(prompt, options);
  EXPECT_EQ(pointerWhileShown, ui::vbDefault);
  EXPECT_EQ(ui::ScreenMousePointer(), ui::vbHourglass);
  EXPECT_EQ(seen.helpFile, "0");
  EXPECT_EQ(seen.context, 15);
  options.helpContext = 0;
  options.helpFile = "x.chm";
  basBranding::BrandedMsgBox(prompt, options);
  EXPECT_EQ(seen.context, 0);
  EXPECT_EQ(seen.helpFile, "");
  ui::SetScreenMousePointer(ui::vbDefault);
  setenv("KITRA_MSGBOX", "script", 1);
}

ui::Form& MakeAboutLikeForm(ui::Form& f) {
  f.AddControl(ui::ControlKind::Label, "lblTitle", "Welcome to KZM's Kitra");
  f.AddControl(ui::ControlKind::CommandButton, "cmdKZM", "&KZM Online");
  f.AddControl(ui::ControlKind::TextBox, "txtPath", "C:\\KZM\\AddIns");
  f.AddControl(ui::ControlKind::Frame, "fra", " KZM option 6 settings");
  f.AddControl(ui::ControlKind::PictureBox, "picBox");
  return f;
}

TEST_F(Branding, FormBrandedForTheSisterBrand) {
  ASSERT_TRUE(WritePicture(prefix.host(std::string(kAddIns) + "\\ZMR\\Kitra.ico"), "ICO"));
  basBranding::SetCompanyID("ZMR");
  ui::Form form("frmBrand", "About KZM's Kitra");
  MakeAboutLikeForm(form);
  form.Show();
  basBranding::BrandForm(form);
  ui::automation::FormDriver d = ui::automation::FormDriver::ForWindow(form.hWnd());
  EXPECT_EQ(d.Caption(), "About ZM&R's Kitra");
  EXPECT_EQ(d.Caption("lblTitle"), "Welcome to ZM&&R's Kitra");
  EXPECT_EQ(d.Caption("cmdKZM"), "&ZM&&R Online");
  EXPECT_EQ(d.Caption("fra"), " ZM&&R settings");
  EXPECT_EQ(d.Text("txtPath"), "C:\\KZM\\AddIns");  // no caption: left alone
  EXPECT_EQ(ui::GetWindowText(form.hWnd()), "About ZM&R's Kitra");
  ASSERT_TRUE(form.Icon());
  EXPECT_EQ(d.GetForm("Icon").ToLong(), form.Icon().handle());
  EXPECT_EQ(form.Icon().path(), std::string(kAddIns) + "\\ZMR\\Kitra.ico");
}

TEST_F(Branding, FormOfTheDefaultBrandStaysAsDesigned) {
  ui::Form form("frmPlain", "About KZM's Kitra");
  MakeAboutLikeForm(form);
  basBranding::BrandForm(form);
  EXPECT_EQ(form.Caption(), "About KZM's Kitra");
  EXPECT_EQ(form["lblTitle"].Caption(), "Welcome to KZM's Kitra");
  EXPECT_TRUE(form.Icon().isNothing());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Branding, FormWithoutBrandedIconKeepsItsIcon) {
  basBranding::SetCompanyID("ZMR");
  ui::Form form("frmKeep", "KZM");
  ui::Picture old = ui::DrawnPicture(8, 8, "o");
  form.SetIcon(old);
  basBranding::BrandForm(form);
  EXPECT_EQ(form.Icon(), old);
  EXPECT_EQ(form.Caption(), "ZM&R");
  EXPECT_EQ(Boxes().size(), 1u);  // the missing picture is reported
}

TEST_F(Branding, OwnerWindowGetsTheBrandedIconAndTitle) {
  ASSERT_TRUE(WritePicture(prefix.host(std::string(kAddIns) + "\\ZMR\\Kitra.ico"), "ICO"));
  ui::Form top("frmTop", "hidden owner"), middle("frmMiddle", "middle"), window("TemplateTree", "ZM&R's Kitra");
  ui::Control& pic = window.AddControl(ui::ControlKind::PictureBox, "picIcon");
  EXPECT_EQ(basBranding::GetTopOwnerWindow(window), 0u);
  middle.SetOwner(top.hWnd());
  window.SetOwner(middle.hWnd());
  EXPECT_EQ(basBranding::GetTopOwnerWindow(window), top.hWnd());
  EXPECT_EQ(basBranding::GetTopOwnerWindow(middle), top.hWnd());

  basBranding::BrandWindowHandle(window, pic);  // KZM: nothing
  EXPECT_EQ(top.Caption(), "hidden owner");
  basBranding::SetCompanyID("ZMR");
  basBranding::BrandWindowHandle(window, pic);
  ASSERT_TRUE(pic.GetPicture());
  EXPECT_EQ(top.Caption(), "ZM&R's Kitra");
  EXPECT_EQ(top.Icon(), pic.GetPicture());
  EXPECT_EQ(middle.Caption(), "middle");
}

// A host application with a COM add-in collection, as the Office hosts publish it.
class FakeAddIn : public com::DispatchBase {
 public:
  FakeAddIn() : DispatchBase("Connect") {
    AddMethod("SetCompanyID", [this](com::Args& a) {
      received.push_back(a.String(0));
      return com::Variant();
    });
  }
  std::vector<std::string> received;
};
class FakeEntry : public com::DispatchBase {
 public:
  explicit FakeEntry(com::Object object) : DispatchBase("COMAddIn"), object_(std::move(object)) {
    AddProperty("Object", [this](com::Args&) { return object_ ? com::Variant(object_) : com::Variant::Nothing(); });
  }
  com::Object object_;
};
class FakeHost : public com::DispatchBase {
 public:
  FakeHost() : DispatchBase("Application") {
    auto addIns = std::make_shared<com::DispatchBase>("COMAddIns");
    addIns->AddMethod("Item", [this](com::Args& a) {
      auto it = entries.find(a.String(0));
      if (it == entries.end()) vb::Raise(-2147352565, "COMAddIns", "Subscript out of range");
      return com::Variant(it->second);
    });
    addIns_ = com::Object(addIns);
    AddProperty("COMAddIns", [this](com::Args&) { return com::Variant(addIns_); });
  }
  std::map<std::string, com::Object> entries;
  com::Object addIns_;
};

TEST_F(Branding, CompanyHandOverToSiblingAddIns) {
  auto host = std::make_shared<FakeHost>();
  auto addIn = std::make_shared<FakeAddIn>();
  host->entries["KZMVLMR.Connect"] = com::Object(std::make_shared<FakeEntry>(com::Object(addIn)));
  host->entries["KZMTickmarks.Idle"] = com::Object(std::make_shared<FakeEntry>(com::Object()));
  basBranding::SetCompanyID("ZMR");
  com::Object got = basBranding::objGetCOMAddins(com::Object(host), "KZMVLMR.Connect");
  EXPECT_EQ(got.get(), addIn.get());
  EXPECT_EQ(addIn->received, (std::vector<std::string>{"ZMR"}));
  EXPECT_TRUE(basBranding::objGetCOMAddins(com::Object(host), "KZMTickmarks.Idle").IsNothing());
  try {
    basBranding::objGetCOMAddins(com::Object(host), "Missing.AddIn");
    FAIL();
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), -2147352565);
    EXPECT_EQ(e.source(), "basBranding.objGetCOMAddins");
    EXPECT_EQ(e.description(), "Subscript out of range");
  }
  try {
    basBranding::objCreateVLMR("No.SuchClass");
    FAIL();
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), 429);
    EXPECT_EQ(e.source(), "basBranding.objCreateVLMR");
  }
}

TEST_F(Branding, IsAlpha) {
  for (const char* yes : {"A", "z", "Kitra"}) EXPECT_TRUE(basBranding::IsAlpha(yes)) << yes;
  for (const char* no : {"", "0", "_", "[", "`", "{", "\xC3\xA9"}) EXPECT_FALSE(basBranding::IsAlpha(no)) << no;
}

}  // namespace
