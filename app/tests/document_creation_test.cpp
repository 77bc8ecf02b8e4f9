// Documents made from the main window's tree on an installed sample machine, with the real Word and
// Excel host processes and the practice-aid add-in loaded in them and in this process: the selection
// text, one document left to the user, several documents saved into the chosen folder and read
// again in a fresh host, the names, the company test, failures, and the process list afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/TreeSupportDocuments.h"
#include "app/frmProgressForm.h"
#include "support/app_fixture.h"
#include "support/sample_install.h"
#include "e2e/office_files.h"
#include "ui/automation.h"
#include "ui/treelist.h"
#include "vb/settings.h"
#include "vb/strings.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/shell.h"
#include "xml/dom.h"

namespace {

namespace fs = std::filesystem;
using ui::automation::FormDriver;

const std::string kOffice = "C:\\Program Files\\Microsoft Office\\OFFICE11\\";
const std::string kAudit = "C:\\Program Files\\KZM\\YarbelAudit\\2007\\";
// Catalogue keys of the 2007 audit templates.
const char* const kAP100 = "{5A1E000A-0000-4000-8000-00000000000A}";  // Audit Planning Memo, Word
const char* const kAP110 = "{5A1E000B-0000-4000-8000-00000000000B}";  // Materiality Worksheet, Excel
const char* const kAP200 = "{5A1E000D-0000-4000-8000-00000000000D}";  // Cash Audit Program, Word

// A catalogue's texts go into the selection inside CDATA; one holding "]]>" must stay one text and not
// end its section early, where what follows would be read as markup (a forged file name).
TEST(DocumentElement, TextsHoldingTheEndOfASectionStayTexts) {
  const std::string forged = "Memo]]></Title><FileName><![CDATA[Z:\\etc\\passwd]]></FileName><Title><![CDATA[x";
  struct Row {
    std::string title, file, type;
  } rows[] = {
      {forged, kAudit + "AP100.dot", "YRB"},
      {"]]>", "C:\\a]]>b.dot", "]]]]>"},
      {"plain", kAudit + "AP110.xlt", ""},
  };
  for (const Row& r : rows) {
    xml::Document doc(xml::SelectionLanguage::XPath);
    ASSERT_TRUE(doc.loadXML("<Documents>" + TreeSupport::DocumentElement(r.title, r.file, r.type, "2007") +
                            "</Documents>"))
        << r.title;
    EXPECT_EQ(4, doc.selectNodes("Documents/Document/*").length()) << r.title;
    EXPECT_EQ(1, doc.selectNodes("Documents/Document/FileName").length()) << r.title;
    EXPECT_EQ(r.title, doc.selectSingleNode("Documents/Document/Title").text());
    EXPECT_EQ(r.file, doc.selectSingleNode("Documents/Document/FileName").text());
    EXPECT_EQ(r.type, doc.selectSingleNode("Documents/Document/Type").text());
  }
}

class DocumentCreation : public app_test::AppFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefix.runSetup(true));
    AppFixture::SetUp();
    app_test::ResetTreeState();
    SaveSetting("DisplaySplash", "False");
    win::ClearMsgBoxTranscript();
    documents = SpecialFolderCode::GetSpecialFolder(win::CSIDL_PERSONAL);
    folder = documents + "\\Clients\\ABC";
    fs::create_directories(prefix.host(folder));
  }
  void TearDown() override {
    TreeSupport::ReleaseOfficeApps();
    AppFixture::TearDown();
    app_test::ResetTreeState();
    for (const char* p : {"WINWORD.EXE", "EXCEL.EXE"})
      for (int pid : Hosts(p)) testing_support::Kill(pid);
  }
  std::vector<int> Hosts(const std::string& program) { return e2e::PidsOf(prefix.host(kOffice + program)); }
  bool NoHostLeft() {
    return e2e::WaitUntil([&] { return Hosts("WINWORD.EXE").empty() && Hosts("EXCEL.EXE").empty(); });
  }
  TemplateTree& Window() { return basKZMKitra::GetMainWindow(); }
  void Select(const std::vector<const char*>& keys) {
    TemplateTree& w = Window();
    bool first = true;
    for (const char* key : keys) {
      ui::TreeNode* node = w.TreeView1.FindNode(key);
      ASSERT_NE(nullptr, node) << key;
      w.TreeView1.UserClick(*node, !first);
      first = false;
    }
  }
  // The folder dialog answers with a folder; the profile form with a client; the progress window is
  // read and closed.
  void ScriptSeveral(const std::string& chosen, const std::string& client) {
    ui::automation::WhenShown("frmSaveFolderDialog", [chosen](FormDriver& f) {
      f.SetText("txtDocumentFolder", chosen);
      f.Press("cmdOK");
    });
    if (!client.empty())
      ui::automation::WhenShown("frmClientProfile", [client](FormDriver& f) {
        f.Set("chkShare", "Value", 1L);
        f.SetText("txtClientName", client);
        f.Press("cmdOK");
      });
    ReadProgressAndFinish();
  }
  // The progress window's list and status are read when its run is over; Finished closes it.
  void ReadProgressAndFinish() {
    ui::automation::WhenShown("frmProgressForm", [this](FormDriver& f) {
      ui::Form& form = *ui::Form::FromHandle(f.hwnd());
      status = dynamic_cast<frmProgressForm&>(form).sbProgress.Panel(1).Text();
      entries.clear();
      ui::TreeList& list = ui::TreeListOf(form["TGenFileList"]);
      for (long i = 1; i <= list.Count(); ++i) entries.push_back(list.Entry(i).text);
      f.Press("cmdFinished");
    });
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript()) out.push_back(r.text);
    return out;
  }

  std::string documents, folder, status;
  std::vector<std::string> entries;
};

TEST_F(DocumentCreation, TheSelectionTextHoldsTheTemplatesOnlyAndIsHandedOffInHandOffMode) {
  TemplateTree& w = Window();
  bool handOff = true;
  basKZMKitra::ResetHandOff(handOff);
  ui::TreeNode* chapter = w.TreeView1.FindNode(kAP100)->Parent();
  w.TreeView1.UserClick(*chapter);
  w.TreeView1.UserClick(*w.TreeView1.FindNode(kAP110), true);
  w.TreeView1.UserClick(*w.TreeView1.FindNode(kAP100), true);
  w.tbMain.UserClick("ID_New");
  EXPECT_EQ("<Documents>" +
                TreeSupport::DocumentElement("Audit Planning Memo", kAudit + "AP100.dot", "YRB", "2007") +
                TreeSupport::DocumentElement("Materiality Worksheet", kAudit + "AP110.xlt", "YRB", "2007") +
                "</Documents>",
            basKZMKitra::PendingSelection())
      << "tree order, the chapter left out";
  EXPECT_FALSE(w.IsLoaded()) << "the window was unloaded to hand the selection off";
  EXPECT_TRUE(Hosts("WINWORD.EXE").empty());
  bool off = false;
  basKZMKitra::ResetHandOff(off);
}

TEST_F(DocumentCreation, ADoubleClickedTemplateIsLeftOpenAndUnsavedInAVisibleWord) {
  TemplateTree& w = Window();
  w.Show();
  ASSERT_TRUE(w.Activated());
  w.TreeView1.UserClick(*w.TreeView1.FindNode(kAP200));
  w.TreeView1.UserDoubleClick(*w.TreeView1.FindNode(kAP200));
  ASSERT_EQ(1u, Hosts("WINWORD.EXE").size()) << "the version reader's Word has quit";
  com::Object word = com::GetObject("", "Word.Application");
  EXPECT_TRUE(word.Get("Visible").ToBool());
  com::Object doc = word.Get("ActiveDocument").ToObject();
  EXPECT_EQ("", doc.Get("Path").ToString()) << "new and unsaved";
  EXPECT_EQ(vb::UCase(kAudit + "AP200.dot"),
            vb::UCase(doc.Get("AttachedTemplate").ToObject().Get("FullName").ToString()))
      << "on its template";
  EXPECT_FALSE(TreeSupport::g_objWord) << "handed to the user";
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(fs::is_empty(prefix.host(folder))) << "nothing saved";
  for (ui::Form* f : ui::Form::LoadedForms())
    EXPECT_NE("frmSingleInstance", f->Name()) << "the please-wait window went";
  word.Call("Quit", 0L);
  word.Reset();
  EXPECT_TRUE(NoHostLeft());
}

TEST_F(DocumentCreation, SeveralDocumentsAreSavedIntoTheChosenFolderWithTheProfileAndNoHostIsLeft) {
  // A name taken already gets the first numbered one; the existing file is left as it was.
  prefix.writeHostFile(prefix.host(folder + "\\AP100.DOC"), "mine");
  Select({kAP100, kAP110});
  ScriptSeveral(folder, "ABC Client");
  Window().tbMain.UserClick("ID_New");
  EXPECT_EQ(0u, ui::automation::PendingScripts());
  EXPECT_EQ((std::vector<std::string>{"AP100_000.DOC", "AP110.XLS"}), entries);
  EXPECT_EQ(" Multiple documents were successfully created.", status);
  EXPECT_TRUE(Boxes().empty()) << "no host prompt, no failure";
  EXPECT_TRUE(NoHostLeft()) << "both hidden hosts quit";
  EXPECT_EQ(folder, basBranding::GetSettingString(basKZMKitra::kAppName, "Settings", "DocumentFolder", ""));
  std::string mine;
  ASSERT_TRUE(win::ReadFileBytes(folder + "\\AP100.DOC", &mine));
  EXPECT_EQ("mine", mine);
  EXPECT_EQ("ABC Client",
            e2e::CustomPropertyInFreshHost("Word.Application", folder + "\\AP100_000.DOC", "KZM_Template_Client_Name"));
  EXPECT_EQ("ABC Client",
            e2e::CustomPropertyInFreshHost("Excel.Application", folder + "\\AP110.XLS", "KZM_Template_Client_Name"));
  EXPECT_TRUE(NoHostLeft());
}

TEST_F(DocumentCreation, TheDefaultCompanyInAnyCaseAsksForTheProfileAndSavesInTheChosenFolder) {
  Window();
  for (const char* company : {"kzm", "KZM"}) {
    SCOPED_TRACE(company);
    basBranding::SetCompanyID(company);
    std::string chosen = folder + "\\" + company;
    fs::create_directories(prefix.host(chosen));
    Select({kAP100, kAP200});
    ScriptSeveral(chosen, "Lower Case");
    Window().tbMain.UserClick("ID_New");
    EXPECT_EQ(0u, ui::automation::PendingScripts()) << "the profile was asked for";
    EXPECT_TRUE(fs::exists(prefix.host(chosen + "\\AP100.DOC")));
    EXPECT_TRUE(fs::exists(prefix.host(chosen + "\\AP200.DOC")));
    EXPECT_FALSE(fs::exists(prefix.host(folder + "\\" + company + "AP100.DOC"))) << "not beside the folder";
    ui::automation::ClearScripts();
  }
  EXPECT_TRUE(NoHostLeft());
}

TEST_F(DocumentCreation, TheSisterCompanyCreatesWithoutProfileAndACancelledProfileCreatesNothing) {
  Window();
  basBranding::SetCompanyID("ZMR");
  Select({kAP100, kAP200});
  ScriptSeveral(folder, "");
  Window().tbMain.UserClick("ID_New");
  EXPECT_EQ((std::vector<std::string>{"AP100.DOC", "AP200.DOC"}), entries);
  basBranding::SetCompanyID("KZM");
  std::string other = folder + "\\Cancelled";
  fs::create_directories(prefix.host(other));
  Select({kAP100, kAP200});
  ui::automation::WhenShown("frmSaveFolderDialog", [other](FormDriver& f) {
    f.SetText("txtDocumentFolder", other);
    f.Press("cmdOK");
  });
  ui::automation::WhenShown("frmClientProfile", [](FormDriver& f) { f.Press("cmdCancel"); });
  Window().tbMain.UserClick("ID_New");
  EXPECT_EQ(0u, ui::automation::PendingScripts());
  EXPECT_TRUE(fs::is_empty(prefix.host(other)));
  EXPECT_TRUE(NoHostLeft());
}

TEST_F(DocumentCreation, ACancelledFolderDialogCreatesNothingAndIsShownAgainNextTime) {
  Select({kAP100, kAP110});
  ui::automation::WhenShown("frmSaveFolderDialog", [this](FormDriver& f) {
    f.SetText("txtDocumentFolder", folder);
    f.Press("cmdCancel");
  });
  Window().tbMain.UserClick("ID_New");
  EXPECT_EQ(0u, ui::automation::PendingScripts());
  EXPECT_TRUE(fs::is_empty(prefix.host(folder)));
  EXPECT_TRUE(Hosts("WINWORD.EXE").empty() && Hosts("EXCEL.EXE").empty()) << "no host was started";
  ui::Form* kept = nullptr;
  for (ui::Form* f : ui::Form::LoadedForms())
    if (f->Name() == "frmSaveFolderDialog") kept = f;
  ASSERT_NE(nullptr, kept) << "left loaded and hidden";
  EXPECT_FALSE(kept->Visible());
  std::string shownWith;
  ui::automation::WhenShown("frmSaveFolderDialog", [&](FormDriver& f) {
    shownWith = f.Text("txtDocumentFolder");
    f.Press("cmdCancel");
  });
  Window().tbMain.UserClick("ID_New");
  EXPECT_EQ(folder, shownWith) << "the same dialog, with the folder typed before";
}

TEST_F(DocumentCreation, DocumentsThatCannotBeSavedAreReportedCountedAndLeftOutOfTheList) {
  // The chosen folder goes away after the dialog accepted it (a drive that is gone).
  std::string gone = folder + "\\Gone";
  fs::create_directories(prefix.host(gone));
  Window();
  basBranding::SetCompanyID("ZMR");
  Select({kAP100, kAP110});
  std::string host = prefix.host(gone);
  ui::automation::WhenShown("frmSaveFolderDialog", [gone, host](FormDriver& f) {
    f.SetText("txtDocumentFolder", gone);
    f.Press("cmdOK");
    fs::remove_all(host);
  });
  ReadProgressAndFinish();
  Window().tbMain.UserClick("ID_New");
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(" 0 of 2 documents were created; 2 could not be created.", status);
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("The document below could not be saved:\r\n\r\n" + gone + "\\AP100.DOC")) << boxes[0];
  EXPECT_EQ(0u, boxes[1].find("The workbook below could not be saved:\r\n\r\n" + gone + "\\AP110.XLS")) << boxes[1];
  EXPECT_FALSE(fs::exists(host)) << "no partial file, no folder made";
  EXPECT_TRUE(NoHostLeft()) << "the hidden hosts quit without asking";
}

TEST_F(DocumentCreation, AMissingTemplateIsReportedAndTheOthersAreMade) {
  Window();
  basBranding::SetCompanyID("ZMR");
  fs::remove(prefix.host(kAudit + "AP100.dot"));
  Select({kAP100, kAP200});
  ScriptSeveral(folder, "");
  Window().tbMain.UserClick("ID_New");
  EXPECT_EQ((std::vector<std::string>{"AP200.DOC"}), entries);
  EXPECT_EQ(" 1 of 2 documents were created; 1 could not be created.", status);
  EXPECT_EQ((std::vector<std::string>{"The selected template below does not exist:\r\n\r\n" + kAudit + "AP100.dot"}),
            Boxes());
  EXPECT_TRUE(NoHostLeft());
}

TEST_F(DocumentCreation, TheInvokedFlagFollowsTheProductKey) {
  const std::string workbook = kAudit + "AP110.xlt";
  const std::string flagKey = std::string(TreeSupport::kInvokedKeyPrefix) + "AP110";
  struct Case {
    const char* key;
    const char* flag;  // "" none
    bool errorBox;
  } cases[] = {
      {"YRBX2~2003", "", false},
      {"yrbx2~2004", "TRUE", false},
      {"YRB~2007", "", false},
      {"AP~ab", "FALSE", true},  // not four digits: a type error before Excel is reached
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    try {
      vb::DeleteSetting(TreeSupport::kInvokedApp, TreeSupport::kInvokedSection, flagKey);
    } catch (const vb::Error&) {
    }
    win::ClearMsgBoxTranscript();
    std::string name, profile;
    bool made = TreeSupport::ProcessOneDoc(workbook, c.key, "", name, false, false, profile);
    EXPECT_EQ(!c.errorBox, made);
    EXPECT_EQ(c.flag, vb::GetSetting(TreeSupport::kInvokedApp, TreeSupport::kInvokedSection, flagKey, ""));
    EXPECT_EQ(c.errorBox ? 1u : 0u, Boxes().size());
    TreeSupport::ReleaseOfficeApps();
  }
}

TEST_F(DocumentCreation, TheWordAndExcelToolsLeaveABlankDocumentWithTheUser) {
  Window().tbMain.UserClick("ID_Word");
  Window().tbMain.UserClick("ID_Excel");
  com::Object word = com::GetObject("", "Word.Application");
  EXPECT_TRUE(word.Get("Visible").ToBool());
  EXPECT_EQ(1, word.Get("Documents").ToObject().Get("Count").ToLong());
  com::Object excel = com::GetObject("", "Excel.Application");
  EXPECT_TRUE(excel.Get("Visible").ToBool());
  EXPECT_EQ(1, excel.Get("Workbooks").ToObject().Get("Count").ToLong());
  word.Call("Quit", 0L);
  excel.Let("DisplayAlerts", false);
  excel.Call("Quit");
  word.Reset();
  excel.Reset();
  EXPECT_TRUE(NoHostLeft());
}

// Names ---------------------------------------------------------------------------------------------

class DocumentNames : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::PrivateBus();
    win::ClearMsgBoxTranscript();
    fs::create_directories(prefix.host("C:\\Clients\\ABC"));
  }
  void Touch(const std::string& name) { prefix.writeHostFile(prefix.host("C:\\Clients\\ABC\\" + name), "x"); }
  testing_support::TempPrefix prefix;
};

TEST_F(DocumentNames, TheTemplateNameGivesTheFirstFreeNameInTheFolder) {
  struct Case {
    const char* what;
    std::string templatePath, ext;
    std::vector<std::string> taken;
    std::string expected;  // "" none, with a message
  } cases[] = {
      {"plain", "C:\\T\\AUDIT PROGRAM.DOT", ".DOT", {}, "C:\\Clients\\ABC\\AUDIT PROGRAM.DOC"},
      {"taken", "C:\\T\\AUDIT PROGRAM.DOT", ".DOT", {"AUDIT PROGRAM.DOC"}, "C:\\Clients\\ABC\\AUDIT PROGRAM_000.DOC"},
      {"taken twice", "C:\\T\\AUDIT PROGRAM.DOT", ".DOT", {"AUDIT PROGRAM.DOC", "audit program_000.doc"},
       "C:\\Clients\\ABC\\AUDIT PROGRAM_001.DOC"},
      {"a folder of that name is taken too", "C:\\T\\PLAN.DOT", ".DOT", {"PLAN.DOC\\inside"},
       "C:\\Clients\\ABC\\PLAN_000.DOC"},
      {"the extension twice", "C:\\T\\PLAN.DOTS.DOT", ".DOT", {}, "C:\\Clients\\ABC\\PLAN.DOC"},
      {"a folder named like the extension", "C:\\X.DOT\\AUDIT.DOT", ".DOT", {}, "C:\\Clients\\ABC\\AUDIT.DOC"},
      {"a workbook", "C:\\T\\LEAD.XLT", ".XLT", {}, "C:\\Clients\\ABC\\LEAD.DOC"},
      {"nothing before the extension", "C:\\T\\.DOT", ".DOT", {}, ""},
      {"no extension in the name", "C:\\T\\BOOK.XLS", ".XLT", {}, ""},
      {"a name no file can have", "C:\\T\\A:B?.DOT", ".DOT", {}, ""},
      {"a name that climbs out", "C:\\T\\..\\..DOT", ".DOT", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(prefix.host("C:\\Clients\\ABC"));
    fs::create_directories(prefix.host("C:\\Clients\\ABC"));
    for (const std::string& t : c.taken) Touch(t);
    win::ClearMsgBoxTranscript();
    EXPECT_EQ(c.expected, TreeSupport::ParseFileName(c.templatePath, c.ext, "C:\\Clients\\ABC\\", ".DOC"));
    EXPECT_EQ(c.expected.empty() ? 1u : 0u, win::ReadMsgBoxTranscript().size());
  }
}

TEST_F(DocumentNames, WhenEveryNumberedNameIsTakenNothingIsOverwritten) {
  Touch("AP.DOC");
  for (int i = 0; i <= 998; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "AP_%03d.DOC", i);
    Touch(name);
  }
  EXPECT_EQ("", TreeSupport::CreateNewFileName("C:\\Clients\\ABC\\AP", ".DOC"));
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].text.find("C:\\Clients\\ABC\\AP.DOC"));
  fs::remove(prefix.host("C:\\Clients\\ABC\\AP_998.DOC"));
  EXPECT_EQ("C:\\Clients\\ABC\\AP_998.DOC", TreeSupport::CreateNewFileName("C:\\Clients\\ABC\\AP", ".DOC"))
      << "the last of the 999 numbered names";
}

}  // namespace
