// The sign-off settings and the "Configure Sign Off" dialog in process: what the stored values
// read as, when the dialog shows and with what, and what confirming, cancelling, closing and
// initials with a line break leave behind.
#include <gtest/gtest.h>

#include "practice/basSignOff.h"
#include "shared/branding.h"
#include "testing/temp_prefix.h"
#include "ui/automation.h"
#include "vb/datetime.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/msgbox.h"

namespace {

using ui::automation::FormDriver;

class SignOffSettings : public ::testing::Test {
 protected:
  SignOffSettings() {
    basBranding::SetCompanyID("KZM");
    basSignOff::sSignOffInitials.clear();
    basSignOff::bUseSignOffDate = false;
  }
  ~SignOffSettings() override {
    ui::automation::ClearScripts();
    basBranding::SetCompanyID("KZM");
  }
  static std::string Stored(const std::string& key) { return vb::GetSetting("KZMKitra", "Settings", key, "<missing>"); }
  static void Store(const std::string& key, const std::string& value) { vb::SaveSetting("KZMKitra", "Settings", key, value); }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& r : win::ReadMsgBoxTranscript()) out.push_back(r.title + "|" + r.text);
    return out;
  }
  testing_support::TempPrefix p;
};

TEST_F(SignOffSettings, StoredValuesReadAsTheHostsShareThem) {
  const struct {
    const char* initials;  // nullptr: not stored
    const char* useDate;
    std::string heldInitials;
    bool heldDate;
  } cases[] = {
      {"AB", "True", "AB", true},
      {"AB", "False", "AB", false},
      {"AB", "false", "AB", true},  // only "False" exactly is off
      {"AB", "0", "AB", true},
      {"AB", nullptr, "AB", true},
      {nullptr, nullptr, "", true},
      {" a b ", "False", " a b ", false},  // as typed
      {"A\r\nB", "False", "", false},       // a line break is not taken: the dialog asks again
      {"A\nB", "False", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.initials ? c.initials : "(none)") + "/" + (c.useDate ? c.useDate : "(none)"));
    try {
      vb::DeleteSetting("KZMKitra");
    } catch (const vb::Error&) {  // nothing stored yet
    }
    if (c.initials) Store("SignOffInitials", c.initials);
    if (c.useDate) Store("UseSignOffDate", c.useDate);
    basSignOff::LoadSignOffSettings();
    EXPECT_EQ(c.heldInitials, basSignOff::sSignOffInitials);
    EXPECT_EQ(c.heldDate, basSignOff::bUseSignOffDate);
  }
}

TEST_F(SignOffSettings, TheSignOffTextCarriesTodaysShortDateOnlyWhenAsked) {
  const std::string today = vb::FormatDateTime(vb::Date(), vb::vbShortDate);
  const struct {
    std::string initials;
    bool date;
    std::string text;
  } cases[] = {{"AB", true, "AB " + today}, {"AB", false, "AB"}, {"", true, " " + today}, {"", false, ""}};
  for (const auto& c : cases) {
    basSignOff::sSignOffInitials = c.initials;
    basSignOff::bUseSignOffDate = c.date;
    EXPECT_EQ(c.text, basSignOff::SignOffText()) << c.initials << c.date;
  }
}

TEST_F(SignOffSettings, TheDialogShowsOnlyWhileNoInitialsAreHeldUnlessForced) {
  // nothing held: the dialog starts empty with the date box clear, whatever is stored
  Store("SignOffInitials", "ZZ");
  std::string seenText;
  long seenCheck = -1;
  std::string caption;
  ui::automation::WhenShown("frmConfigSignOff", [&](FormDriver& f) {
    caption = f.Caption();
    seenText = f.Text("Text1");
    seenCheck = f.Get("Check1", "Value").ToLong();
    EXPECT_EQ("&Sign Off Initials:", f.Caption("Label1"));
    EXPECT_EQ("Inclu&de Date", f.Caption("Check1"));
    f.SetText("Text1", "JD");
    f.Set("Check1", "Value", 1);
    f.Press("Command1");
  });
  EXPECT_TRUE(basSignOff::ConfigureSignOff(false));
  EXPECT_EQ("Configure Sign Off", caption);
  EXPECT_EQ("", seenText);
  EXPECT_EQ(0, seenCheck);
  EXPECT_EQ("JD", basSignOff::sSignOffInitials);
  EXPECT_TRUE(basSignOff::bUseSignOffDate);
  EXPECT_EQ("JD", Stored("SignOffInitials"));
  EXPECT_EQ("True", Stored("UseSignOffDate"));

  // initials held: unforced shows nothing; forced shows the held values
  EXPECT_FALSE(basSignOff::ConfigureSignOff(false));
  EXPECT_EQ(0u, ui::automation::PendingScripts());
  ui::automation::WhenShown("frmConfigSignOff", [&](FormDriver& f) {
    seenText = f.Text("Text1");
    seenCheck = f.Get("Check1", "Value").ToLong();
    f.Set("Check1", "Value", 0);
    f.Press("Command1");
  });
  EXPECT_TRUE(basSignOff::ConfigureSignOff(true));
  EXPECT_EQ("JD", seenText);
  EXPECT_EQ(1, seenCheck);
  EXPECT_FALSE(basSignOff::bUseSignOffDate);
  EXPECT_EQ("False", Stored("UseSignOffDate"));
  EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());
}

TEST_F(SignOffSettings, CancellingClosingOrALineBreakLeavesTheHeldValuesAndSettingsAsTheyWere) {
  basSignOff::sSignOffInitials = "AB";
  basSignOff::bUseSignOffDate = true;
  Store("SignOffInitials", "AB");
  Store("UseSignOffDate", "True");
  const struct {
    const char* what;
    std::function<void(FormDriver&)> script;
    std::vector<std::string> boxes;
  } cases[] = {
      {"cancel", [](FormDriver& f) { f.SetText("Text1", "XY"); f.Press("Command2"); }, {}},
      {"close", [](FormDriver& f) { f.SetText("Text1", "XY"); f.Close(); }, {}},
      {"line break",
       [](FormDriver& f) {
         f.SetText("Text1", "X\r\nY");
         f.Press("Command1");  // refused: the dialog stays
         EXPECT_TRUE(f.IsVisible());
         f.Press("Command2");
       },
       {"Kitra|The sign-off initials cannot contain a line break. Please remove it and try again."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win::ClearMsgBoxTranscript();
    ui::automation::WhenShown("frmConfigSignOff", c.script);
    EXPECT_FALSE(basSignOff::ConfigureSignOff(true));
    EXPECT_EQ("AB", basSignOff::sSignOffInitials);
    EXPECT_TRUE(basSignOff::bUseSignOffDate);
    EXPECT_EQ("AB", Stored("SignOffInitials"));
    EXPECT_EQ("True", Stored("UseSignOffDate"));
    EXPECT_EQ(c.boxes, Boxes());
  }
}

TEST_F(SignOffSettings, ASisterBrandKeepsItsOwnSettings) {
  basBranding::SetCompanyID("ZMR");
  ui::automation::WhenShown("frmConfigSignOff", [](FormDriver& f) {
    f.SetText("Text1", "ZM");
    f.Press("Command1");
  });
  EXPECT_TRUE(basSignOff::ConfigureSignOff(true));
  EXPECT_EQ("ZM", Stored("ZMRSignOffInitials"));
  EXPECT_EQ("False", Stored("ZMRUseSignOffDate"));
  EXPECT_EQ("<missing>", Stored("SignOffInitials"));
}

}  // namespace
