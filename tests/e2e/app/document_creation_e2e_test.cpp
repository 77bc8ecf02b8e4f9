// Documents made the user's way with real processes on an installed sample machine: the launcher and
// the broker start KZMKitra.exe; templates are picked in its tree and New is clicked; its folder
// dialog, the practice-aid add-in's profile form inside it and its progress window are answered by
// dialog scripts; the Word and Excel host processes it starts, with the add-in loaded in them, save
// into the chosen folder in drive_c; a fresh host reads the files again; afterwards no host is left
// and no message box was shown. A single template double-clicked stays with the user in Word.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/dispatch.h"
#include "e2e/harness.h"
#include "shared/basKitraActiveXManager.h"
#include "e2e/office_files.h"
#include "ui/automation.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/msgbox.h"

namespace {

namespace fs = std::filesystem;
using ui::automation::DialogScript;
using ui::automation::FormDriver;

const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
const std::string kArborix = kAddIns + "\\Arborix.exe";
const std::string kKitra = kAddIns + "\\Kitra.exe";
const std::string kMain = "C:\\Program Files\\KZM\\Kitra\\KZMKitra.exe";
const std::string kOffice = "C:\\Program Files\\Microsoft Office\\OFFICE11\\";
const std::string kWord = kOffice + "WINWORD.EXE";
const std::string kExcel = kOffice + "EXCEL.EXE";
const std::string kFolder = "C:\\Engagements\\ABC Company\\2007";
const char* const kAP100 = "{5A1E000A-0000-4000-8000-00000000000A}";
const char* const kAP110 = "{5A1E000B-0000-4000-8000-00000000000B}";
const char* const kAP200 = "{5A1E000D-0000-4000-8000-00000000000D}";

class DocumentCreationProcesses : public ::testing::Test {
 protected:
  DocumentCreationProcesses() {
    EXPECT_TRUE(m.prefix().runSetup(true));
    vb::SaveSetting("KZMKitra", "Settings", "DisplaySplash", "False");
    // The 2007 audit workpapers as a product of the family whose workbooks carry the invoked flag.
    std::string catalogue = m.prefix().host(kAddIns + "\\TreeData\\KZM Library.xml");
    std::stringstream text;
    text << std::ifstream(catalogue).rdbuf();
    std::string s = text.str();
    const std::string from = "Year=\"2007\" Guid=\"{5A1E0008-0000-4000-8000-000000000008}\" Type=\"YRB\"";
    std::size_t at = s.find(from);
    EXPECT_NE(std::string::npos, at);
    if (at != std::string::npos)
      s.replace(at, from.size(), "Year=\"2007\" Guid=\"{5A1E0008-0000-4000-8000-000000000008}\" Type=\"YRBX2\"");
    std::ofstream(catalogue, std::ios::trunc) << s;
    fs::create_directories(m.prefix().host(kFolder));
    ui::automation::ScriptDialogs(true);
  }
  ~DocumentCreationProcesses() override {
    ui::automation::ScriptDialogs(false);
    for (const std::string& p : {kArborix, kKitra, kMain, kWord, kExcel})
      for (int pid : Pids(p)) kill(pid, SIGKILL);
  }
  std::vector<int> Pids(const std::string& program) { return e2e::PidsOf(m.prefix().host(program)); }
  // The main window of KZMKitra.exe, opened by the launcher, and its driver.
  std::optional<FormDriver> OpenMainWindow() {
    if (m.Run(kArborix, {"/c:KZM"}) != 0) return std::nullopt;
    ui::HWND h = e2e::WaitForWindow(std::string(basKitraActiveXManager::MainWindowClassName), "KZM's Kitra");
    if (!h) return std::nullopt;
    std::optional<FormDriver> driver;
    e2e::WaitUntil([&] {
      try {
        driver = FormDriver::ForWindow(h);
        return true;
      } catch (const vb::Error&) {
        return false;
      }
    });
    return driver;
  }
  std::vector<std::string> Dialogs() {
    std::vector<std::string> out;
    for (const ui::automation::DialogRecord& r : ui::automation::ReadDialogTranscript())
      out.push_back(r.process.substr(0, r.process.find('[')) + "|" + r.name + "|" + r.outcome);
    return out;
  }

  e2e::Machine m;
};

TEST_F(DocumentCreationProcesses, SeveralTemplatesAreSavedIntoTheEngagementFolderAndNoHostIsLeft) {
  ui::automation::ScriptDialog("frmSaveFolderDialog",
                               DialogScript().SetText("txtDocumentFolder", kFolder).Press("cmdOK"));
  ui::automation::ScriptDialog(
      "frmClientProfile",
      DialogScript().Set("chkShare", "Value", 1L).SetText("txtClientName", "ABC Company").Press("cmdOK"));
  ui::automation::ScriptDialog("frmProgressForm", DialogScript().Press("cmdFinished"));
  std::optional<FormDriver> main = OpenMainWindow();
  ASSERT_TRUE(main);
  main->UserAction("TreeView1", "Click", {std::string(kAP100)});
  main->UserAction("TreeView1", "Click", {std::string(kAP110), true});
  main->UserAction("tbMain", "Click", {std::string("ID_New")});

  ASSERT_TRUE(e2e::WaitUntil([&] { return ui::automation::PendingDialogScripts() == 0 && Dialogs().size() == 3; }))
      << ui::automation::PendingDialogScripts();
  EXPECT_EQ((std::vector<std::string>{"KZMKitra|frmSaveFolderDialog|answered", "KZMKitra|frmClientProfile|answered",
                                      "KZMKitra|frmProgressForm|answered"}),
            Dialogs())
      << "the profile form of the add-in inside KZMKitra.exe";
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty() && Pids(kExcel).empty(); })) << "every host quit";
  EXPECT_TRUE(m.Transcript().empty()) << "no host prompt, no failure: " << m.Transcript().front().text;
  EXPECT_TRUE(fs::exists(m.prefix().host(kFolder + "\\AP100.DOC")));
  EXPECT_TRUE(fs::exists(m.prefix().host(kFolder + "\\AP110.XLS")));
  EXPECT_EQ("TRUE", vb::GetSetting("KZM", "Yarbel", "KZMKitraInvoked_AP110", ""));
  EXPECT_EQ("", vb::GetSetting("KZM", "Yarbel", "KZMKitraInvoked_AP100", "")) << "Word templates carry none";
  // the engagement data was stored by the add-in inside each host
  EXPECT_EQ("ABC Company",
            e2e::CustomPropertyInFreshHost("Word.Application", kFolder + "\\AP100.DOC", "KZM_Template_Client_Name"));
  EXPECT_EQ("ABC Company",
            e2e::CustomPropertyInFreshHost("Excel.Application", kFolder + "\\AP110.XLS", "KZM_Template_Client_Name"));
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty() && Pids(kExcel).empty(); }));
  EXPECT_EQ(1u, Pids(kMain).size()) << "the main window stays open";
  main->Close();
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kMain).empty(); }));
}

TEST_F(DocumentCreationProcesses, ADoubleClickedTemplateStaysWithTheUserInWord) {
  std::optional<FormDriver> main = OpenMainWindow();
  ASSERT_TRUE(main);
  main->UserAction("TreeView1", "Click", {std::string(kAP200)});
  main->UserAction("TreeView1", "DoubleClick", {std::string(kAP200)});
  ASSERT_TRUE(e2e::WaitUntil([&] {
    if (Pids(kWord).size() != 1) return false;
    try {
      com::Object word = com::GetObject("", "Word.Application");
      return word.Get("Visible").ToBool() && word.Get("Documents").ToObject().Get("Count").ToLong() == 1;
    } catch (const vb::Error&) {
      return false;
    }
  }));
  com::Object word = com::GetObject("", "Word.Application");
  EXPECT_EQ("", word.Get("ActiveDocument").ToObject().Get("Path").ToString()) << "new and unsaved";
  EXPECT_TRUE(Pids(kExcel).empty());
  EXPECT_TRUE(m.Transcript().empty());
  main->Close();
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kMain).empty(); }));
  EXPECT_EQ(1u, Pids(kWord).size()) << "Word stays with its document when the main window closes";
  word.Call("Quit", 0L);
  word.Reset();
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty(); }));
}

}  // namespace
