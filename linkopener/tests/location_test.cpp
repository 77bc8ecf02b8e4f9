// The Location setting, the viewer's installed version and the dialog "Set Location of Reference
// Materials", driven in process.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "linkopener/config_tethrix.h"
#include "linkopener/tethrix_app.h"
#include "testing/temp_prefix.h"
#include "ui/automation.h"
#include "ui/layoutcheck.h"
#include "ui/windows.h"
#include "win/msgbox.h"
#include "win/registry.h"

namespace linkopener {
namespace {

using ui::automation::FormDriver;

// The setting is the unnamed value of kLocationKey, and the named host value sits under the same
// key.
constexpr const char* kTethrixKey = "Software\\KZM\\Tethrix";
constexpr const char* kLocationKey = "Software\\KZM\\Tethrix\\Location";

class LocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::automation::ClearScripts();
    win::ClearMsgBoxTranscript();
  }
  void TearDown() override { ui::automation::ClearScripts(); }

  // Writes the unnamed value directly, bypassing WriteLocation, so a test can store values the
  // dialog would never write.
  void StoreLocation(const std::string& value) {
    ASSERT_EQ(0, win::RegWriteString(win::HKEY_CURRENT_USER, kLocationKey, "", value));
  }
  std::string StoredLocation() {
    std::string v;
    // The result is ignored, so a missing value comes back as an empty string.
    win::RegReadString(win::HKEY_CURRENT_USER, kLocationKey, "", &v);
    return v;
  }
  // Writes only the viewer's version value under the machine key, with no library installed. The
  // dialog enables the library choice from this value.
  void InstallViewer() {
    ASSERT_EQ(0, win::RegWriteString(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Hespa\\CurrentVersion", "", "4.0"));
  }
  // Shows the dialog modally with a script that acts as the user.
  int RunDialog(std::function<void(FormDriver&)> script) {
    ui::automation::WhenShown(CConfigTethrix::kFormName, std::move(script));
    CConfigTethrix dlg(ui::GetDesktopWindow());
    int result = dlg.DoModal();
    EXPECT_EQ(0u, ui::automation::PendingScripts());
    return result;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    // Title and text are joined with '|' so one string checks both.
    for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript()) out.push_back(r.title + "|" + r.text);
    return out;
  }
  static bool Checked(FormDriver& f, const char* control) { return f.Get(control, "Value").ToBool(); }
  static bool Enabled(FormDriver& f, const char* control) { return f.Get(control, "Enabled").ToBool(); }

  testing_support::TempPrefix prefix_;
  CTethrixApp app_;
};

// Registry ------------------------------------------------------------------------------------
TEST_F(LocationTest, WriteThenReadBackCreatesTheKeysOnFirstUse) {
  // Reading alone creates nothing. The first write makes the whole key path, and the value then
  // reads back both through the app and directly.
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CURRENT_USER, kTethrixKey));
  EXPECT_EQ("", app_.ReadLocation());
  EXPECT_TRUE(app_.WriteLocation("3"));
  EXPECT_TRUE(win::RegKeyExists(win::HKEY_CURRENT_USER, kLocationKey));
  EXPECT_EQ("3", app_.ReadLocation());
  EXPECT_EQ("3", StoredLocation());
}

TEST_F(LocationTest, ValuesThatDoNotFitTheBufferOrAreNoTextReadAsEmpty) {
  // 255 characters read back whole, while 256 read as empty rather than cut short. A DWORD in
  // place of text and an over-long host value also read as empty.
  StoreLocation(std::string(255, '2'));
  EXPECT_EQ(std::string(255, '2'), app_.ReadLocation());
  StoreLocation(std::string(256, '2'));
  EXPECT_EQ("", app_.ReadLocation());
  ASSERT_EQ(0, win::RegWriteDword(win::HKEY_CURRENT_USER, kLocationKey, "", 1));
  EXPECT_EQ("", app_.ReadLocation());
  ASSERT_EQ(0, win::RegWriteString(win::HKEY_CURRENT_USER, kLocationKey, "QuillnetUrl", std::string(300, 'h')));
  EXPECT_EQ("", app_.ReadResearchHost());
}

// The host read and the viewer version read return empty when their keys are missing, and they
// create neither key.
TEST_F(LocationTest, ResearchHostAndViewerVersionAreReadWithoutCreatingKeys) {
  EXPECT_EQ("", app_.ReadResearchHost());
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CURRENT_USER, kLocationKey));
  EXPECT_EQ("", app_.ReadLibraryVersion());
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Hespa"));
  ASSERT_EQ(0, win::RegWriteString(win::HKEY_CURRENT_USER, kLocationKey, "QuillnetUrl", "research.test"));
  EXPECT_EQ("research.test", app_.ReadResearchHost());
  InstallViewer();
  EXPECT_EQ("4.0", app_.ReadLibraryVersion());
}

// Dialog --------------------------------------------------------------------------------------
TEST_F(LocationTest, DialogShowsTheTemplatesTexts) {
  RunDialog([](FormDriver& f) {
    EXPECT_EQ("Set Location of Reference Materials", f.Caption());
    const std::pair<const char*, const char*> texts[] = {
        {"radLibrary", "&KZM's Reference Library"},
        {"lblLibraryNote", "(Requires a valid Master Password)"},
        {"radWeb", "&NVQ Quillnet"},
        {"lblWebNote", "(Requires a valid Quillnet login) Note:Only valid for KZM Kitra released after April 2005."},
        {"chkBackup", "Reference &Library as backup"},
        {"lblBackupNote", "(Use KZM's Reference Library if the content is not enabled for Quillnet.)"},
        {"radNone", "&None"},
        {"lblNoneNote",
         "(Choose this option if you are not licensed to any of the above products. You will not receive this "
         "prompt again.)"},
        {"cmdOK", "&OK"},
        {"cmdCancel", "&Cancel"},
    };
    // Captions keep their '&' accelerator markers, so each compare is against the raw template
    // text.
    for (const auto& [control, text] : texts) EXPECT_EQ(text, f.Caption(control)) << control;
    EXPECT_NE(std::string::npos, f.Caption("lblIntro").find("please choose \"None\"."));
    EXPECT_EQ(0u, f.Caption("lblLater").find("Note: To change these options later"));
    // OK is the default button and Cancel the cancel button.
    EXPECT_TRUE(f.Get("cmdOK", "Default").ToBool());
    EXPECT_TRUE(f.Get("cmdCancel", "Cancel").ToBool());
    EXPECT_EQ("1000", f.Get("radLibrary", "Tag").ToString());
    EXPECT_EQ(ui::LayoutFaultText(f.hwnd()), "");  // every text whole at the template's font
    f.Press("cmdCancel");
  });
}

// Without the viewer, the library radio and the backup box are disabled, so a stored "1" checks no
// radio. OK with nothing checked shows one exclamation box and leaves the dialog open. Cancel then
// returns IDCANCEL and leaves "1" untouched.
TEST_F(LocationTest, ViewerNotInstalledDisablesLibraryAndNothingChosenAsksForASelection) {
  StoreLocation("1");
  int result = RunDialog([](FormDriver& f) {
    EXPECT_FALSE(Enabled(f, "radLibrary"));
    EXPECT_FALSE(Enabled(f, "chkBackup"));
    EXPECT_FALSE(Checked(f, "radLibrary") || Checked(f, "radWeb") || Checked(f, "radNone"));
    f.Press("cmdOK");
    EXPECT_TRUE(f.IsVisible());  // stays open
    f.Press("cmdCancel");
  });
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_EQ(std::vector<std::string>{"Tethrix|Please make a selection."}, Boxes());
  ASSERT_EQ(1u, win::ReadMsgBoxTranscript().size());
  EXPECT_EQ(win::vbOKOnly | win::vbExclamation, win::ReadMsgBoxTranscript()[0].buttons);
  EXPECT_EQ("1", StoredLocation());
}

// With "3" stored and no viewer, the web radio is preset and backup is unchecked and disabled. OK
// then stores "2", which drops the backup.
TEST_F(LocationTest, StoredBackupWithoutViewerBecomesWebOnly) {
  StoreLocation("3");
  int result = RunDialog([](FormDriver& f) {
    EXPECT_TRUE(Checked(f, "radWeb"));
    EXPECT_EQ(0, f.Get("chkBackup", "Value").ToInteger());
    EXPECT_FALSE(Enabled(f, "chkBackup"));
    f.Press("cmdOK");
  });
  EXPECT_EQ(IDOK, result);
  EXPECT_EQ("2", StoredLocation());
}

// Choosing None clears and disables backup, so OK stores "4" instead of "3".
TEST_F(LocationTest, NoneAfterWebWithBackupClearsAndDisablesBackup) {
  InstallViewer();
  StoreLocation("3");
  RunDialog([](FormDriver& f) {
    EXPECT_TRUE(Checked(f, "radWeb"));
    EXPECT_TRUE(Enabled(f, "chkBackup"));
    EXPECT_EQ(1, f.Get("chkBackup", "Value").ToInteger());
    f.Press("radNone");
    EXPECT_EQ(0, f.Get("chkBackup", "Value").ToInteger());
    EXPECT_FALSE(Enabled(f, "chkBackup"));
    f.Press("cmdOK");
  });
  EXPECT_EQ("4", StoredLocation());
}

// Backup is enabled only while the web radio is chosen, and enabling it leaves it unchecked. Web
// plus backup stores "3". Switching to the library disables backup and stores "1".
TEST_F(LocationTest, WebWithViewerEnablesBackupWithoutCheckingIt) {
  InstallViewer();
  RunDialog([](FormDriver& f) {
    EXPECT_TRUE(Enabled(f, "radLibrary"));
    EXPECT_FALSE(Enabled(f, "chkBackup"));
    f.Press("radWeb");
    EXPECT_TRUE(Enabled(f, "chkBackup"));
    EXPECT_EQ(0, f.Get("chkBackup", "Value").ToInteger());
    f.Press("chkBackup");
    f.Press("cmdOK");
  });
  EXPECT_EQ("3", StoredLocation());
  RunDialog([](FormDriver& f) {
    f.Press("radLibrary");
    EXPECT_FALSE(Enabled(f, "chkBackup"));
    f.Press("cmdOK");
  });
  EXPECT_EQ("1", StoredLocation());
}

// Only the first character picks the radio. "1x" presets the library, while "9" and an empty value
// preset none.
TEST_F(LocationTest, PresetsFollowTheFirstCharacter) {
  InstallViewer();
  const std::pair<const char*, const char*> cases[] = {
      {"1x", "radLibrary"}, {"2", "radWeb"}, {"4", "radNone"}, {"9", nullptr}, {"", nullptr}};
  for (const auto& [stored, checked] : cases) {
    SCOPED_TRACE(stored);
    StoreLocation(stored);
    // Before C++20 a lambda cannot capture a structured binding, so the init-capture copies the
    // pointer.
    RunDialog([checked = checked](FormDriver& f) {
      // A null checked means every radio must be clear.
      for (const char* radio : {"radLibrary", "radWeb", "radNone"})
        EXPECT_EQ(checked && std::string(checked) == radio, Checked(f, radio)) << radio;
      f.Press("cmdCancel");
    });
  }
}

// Cancel and closing the window both return IDCANCEL and write nothing, whichever radio was
// pressed first.
TEST_F(LocationTest, CancelAndClosingLeaveTheLocationAlone) {
  InstallViewer();
  StoreLocation("2");
  EXPECT_EQ(IDCANCEL, RunDialog([](FormDriver& f) {
              f.Press("radNone");
              f.Press("cmdCancel");
            }));
  EXPECT_EQ(IDCANCEL, RunDialog([](FormDriver& f) {
              f.Press("radLibrary");
              f.Close();
            }));
  EXPECT_EQ("2", StoredLocation());
}

// With no keys at all, OK with None creates the user's key path and stores "4". Opening the dialog
// reads the viewer version but creates no machine key.
TEST_F(LocationTest, FirstOkCreatesTheUsersKeysAndOpeningLeavesMachineKeysAlone) {
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CURRENT_USER, kTethrixKey));
  RunDialog([](FormDriver& f) {
    f.Press("radNone");
    f.Press("cmdOK");
  });
  EXPECT_TRUE(win::RegKeyExists(win::HKEY_CURRENT_USER, kLocationKey));
  EXPECT_EQ("4", StoredLocation());
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Hespa"));
}

// A registry that refuses the write: the dialog says so and ends as Cancel does.
class UnwritableApp : public CTethrixApp {
 public:
  // Every write fails, so OK shows kLocationNotSaved and DoModal returns IDCANCEL, as Cancel does.
  bool WriteLocation(std::string_view) override { return false; }
};

TEST(LocationWriteFailure, OkReportsThatNothingWasStored) {
  testing_support::TempPrefix prefix;
  UnwritableApp app;
  win::ClearMsgBoxTranscript();
  ui::automation::WhenShown(CConfigTethrix::kFormName, [](FormDriver& f) {
    f.Press("radNone");
    f.Press("cmdOK");
  });
  CConfigTethrix dlg(ui::GetDesktopWindow());
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(kLocationNotSaved, boxes[0].text);
  EXPECT_EQ("Tethrix", boxes[0].title);
}

}  // namespace
}  // namespace linkopener
