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
#include "e2e/office_files.h"
#include "shared/basKitraActiveXManager.h"
#include "testing/libreoffice.h"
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
const char* const kAP210 = "{5A1E000E-0000-4000-8000-00000000000E}";
// the letters of 2007 come from the product's own catalogue, named in their nodes' keys
const std::string kLetters2007 = "`C:\\Program Files\\KZM\\VelmoraEngage\\2007\\KZM Library.xml";
const std::string kEL100 = "{5A1E0026-0000-4000-8000-000000000026}" + kLetters2007;
const std::string kEL200 = "{5A1E0027-0000-4000-8000-000000000027}" + kLetters2007;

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
    // what the test left running of the machine ends here, on purpose
    m.EndPrograms();
  }
  std::vector<int> Pids(const std::string& program) { return e2e::PidsOf(m.prefix().host(program)); }
  // The folder dialog, the profile form with the client's name and the progress window answered.
  void ScriptTheRoad(const std::string& client) {
    ui::automation::ScriptDialog("frmSaveFolderDialog",
                                 DialogScript().SetText("txtDocumentFolder", kFolder).Press("cmdOK"));
    ui::automation::ScriptDialog(
        "frmClientProfile",
        DialogScript().Set("chkShare", "Value", 1L).SetText("txtClientName", client).Press("cmdOK"));
    ui::automation::ScriptDialog("frmProgressForm", DialogScript().Press("cmdFinished"));
  }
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
  ScriptTheRoad("ABC Company");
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

// LibreOffice, the peer that must open what the suite writes, reads the files made on the user's road:
// each converts to PDF and to text with its template's own text; the client's name stands where the
// audit program's field is and in the workbook's properties; the letter's variables, as the practice
// aid set them up, stand where its fields are.
TEST_F(DocumentCreationProcesses, LibreOfficeOpensTheDocumentsMadeOnTheUsersRoad) {
  KITRA_REQUIRE_LIBREOFFICE();
  // The letter template carries a firm in its variable: the set-up of a new letter clears it.
  const std::string letter = m.prefix().host("C:\\Program Files\\KZM\\VelmoraEngage\\2007\\EL100.dot");
  std::stringstream text;
  text << std::ifstream(letter).rdbuf();
  std::string s = text.str();
  const std::string blankFirm = "office:string-value=\"  \" text:name=\"firm\"";
  ASSERT_NE(std::string::npos, s.find(blankFirm));
  s.replace(s.find(blankFirm), blankFirm.size(), "office:string-value=\"Harwell and Pike\" text:name=\"firm\"");
  std::ofstream(letter, std::ios::trunc) << s;

  ScriptTheRoad("Ridgeway Partners");
  std::optional<FormDriver> main = OpenMainWindow();
  ASSERT_TRUE(main);
  main->UserAction("TreeView1", "Click", {std::string(kAP200)});
  main->UserAction("TreeView1", "Click", {std::string(kAP210), true});
  main->UserAction("tbMain", "Click", {std::string("ID_New")});
  ASSERT_TRUE(e2e::WaitUntil([&] { return ui::automation::PendingDialogScripts() == 0 && Dialogs().size() == 3; }))
      << ui::automation::PendingDialogScripts();
  // the letters, a product of their own: a second road
  ScriptTheRoad("Ridgeway Partners");
  main->UserAction("TreeView1", "Click", {kEL100});
  main->UserAction("TreeView1", "Click", {kEL200, true});
  main->UserAction("tbMain", "Click", {std::string("ID_New")});
  ASSERT_TRUE(e2e::WaitUntil([&] { return ui::automation::PendingDialogScripts() == 0 && Dialogs().size() == 6; }))
      << ui::automation::PendingDialogScripts();
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty() && Pids(kExcel).empty(); })) << "every host quit";
  EXPECT_TRUE(m.Transcript().empty()) << m.Transcript().front().text;
  main->Close();

  // LibreOffice goes by the extension: the flat files are handed over as what they are.
  const fs::path work = fs::path(m.dir()) / "peer";
  fs::create_directories(work);
  struct Made {
    const char* file;
    const char* as;
  } made[] = {{"AP200.DOC", "AP200.fodt"}, {"AP210.XLS", "AP210.fods"}, {"EL100.DOC", "EL100.fodt"}};
  std::vector<std::string> all, words;
  for (const Made& f : made) {
    ASSERT_TRUE(fs::exists(m.prefix().host(kFolder + "\\" + f.file))) << f.file << [&] {
      std::string names;
      for (const auto& e : fs::directory_iterator(m.prefix().host(kFolder))) names += " " + e.path().filename().string();
      return names;
    }();
    fs::copy_file(m.prefix().host(kFolder + "\\" + f.file), work / f.as);
    all.push_back((work / f.as).string());
  }
  words = {all[0], all[2]};
  testing_support::LibreOffice lo(m.dir());
  ASSERT_TRUE(lo.Convert(all, "pdf", (work / "pdf").string())) << lo.LastOutput();
  ASSERT_TRUE(lo.Convert(words, "txt:Text", (work / "txt").string())) << lo.LastOutput();
  ASSERT_TRUE(lo.Convert(all[1], "csv", (work / "txt").string())) << lo.LastOutput();
  ASSERT_TRUE(lo.Convert(all[1], "fods", (work / "flat").string())) << lo.LastOutput();
  // texts compared with their white space folded: the PDF's layout breaks lines where it likes
  auto fold = [](const std::string& t) {
    std::string out;
    for (char c : t) {
      bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
      if (!space) out += c;
      else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
  };
  auto read = [&](const fs::path& p) {
    std::stringstream t;
    t << std::ifstream(p, std::ios::binary).rdbuf();
    return fold(t.str());
  };
  auto pdf = [&](const char* stem) {
    return fold(testing_support::PdfText((work / "pdf" / (std::string(stem) + ".pdf")).string()));
  };

  const std::string ap200 = pdf("AP200"), ap210 = pdf("AP210"), el100 = pdf("EL100");
  EXPECT_NE(std::string::npos, ap200.find("Send bank confirmations")) << ap200;
  EXPECT_NE(std::string::npos, ap200.find("Client: Ridgeway Partners")) << "the client's field: " << ap200;
  EXPECT_NE(std::string::npos, read(work / "txt" / "AP200.txt").find("Client: Ridgeway Partners"));
  EXPECT_NE(std::string::npos, ap210.find("Client:")) << ap210;
  EXPECT_NE(std::string::npos, read(work / "txt" / "AP210.csv").find("Client:"));
  // the workbook's client, as LibreOffice read it from the properties and wrote them again
  const std::string flat = read(work / "flat" / "AP210.fods");
  const std::size_t property = flat.find("meta:name=\"KZM_Template_Client_Name\"");
  ASSERT_NE(std::string::npos, property) << flat.substr(0, 2000);
  const std::size_t value = flat.find('>', property) + 1;
  EXPECT_EQ("Ridgeway Partners", flat.substr(value, flat.find("</meta:user-defined>", property) - value));
  EXPECT_NE(std::string::npos, el100.find("terms of our audit")) << el100;
  EXPECT_NE(std::string::npos, read(work / "txt" / "EL100.txt").find("terms of our audit"));
  EXPECT_NE(std::string::npos, el100.find("January 1, 1900")) << "the letter's date variables";
  EXPECT_EQ(std::string::npos, el100.find("Harwell and Pike")) << "the set-up cleared the firm";
}

}  // namespace
