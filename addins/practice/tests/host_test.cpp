// KZMVLMR.dll inside the real Word and Excel host processes of a fresh prefix: practice aids made
// on templates, changed, saved and closed through the hosts with the add-in acting on each event,
// the menu add-in relaying Word's before-save, and a double-click on a reference-link cell starting
// the real link opener.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host_machine.h"
#include "office/application.h"
#include "office/host.h"
#include "testing/pdf.h"
#include "ui/automation.h"
#include "win/msgbox.h"
#include "testing/error_of.h"
#include "win/files.h"
#include "win/recordfile.h"
#include "win/shellexec.h"
#include "xml/dom.h"

namespace {

using office::Host;
using namespace office_test;

constexpr const char* kStandins = "C:\\Program Files\\Kitra Test\\PracticeStandins.dll";

com::Object Property(const com::Object& doc, const char* name) {
  return doc.Get("CustomDocumentProperties").ToObject().Call("Item", name).ToObject();
}
void AddProperties(const com::Object& doc, const std::vector<std::pair<std::string, std::string>>& props) {
  for (const auto& [n, v] : props) doc.Get("CustomDocumentProperties").ToObject().Call("Add", n, false, 4, v);
}

class PracticeHosts : public HostMachine {
 protected:
  PracticeHosts() {
    EXPECT_TRUE(m.prefix().runSetup(true));
    m.Install(testing_support::BuildPath("addins/practice/libpractice_standins.so"), kStandins);
    for (const char* folder : {"C:\\Templates", "C:\\Clients", "C:\\Clients\\Acme", "C:\\Clients\\Acme\\2004"})
      win::CreateDirectory(folder);
    shellLog = m.dir() + "/shell-open.log";
    setenv("KITRA_SHELL_OPEN_LOG", shellLog.c_str(), 1);
  }
  ~PracticeHosts() override { unsetenv("KITRA_SHELL_OPEN_LOG"); }
  std::vector<std::string> AddInErrors(Host kind) {
    std::vector<std::string> out;
    for (const auto& r : office::ReadAddInErrors(kind)) out.push_back(r.where + ": " + r.description);
    return out;
  }
  // An audit-program Word template with a client-name field, made by the host itself.
  void MakeWordTemplate(const std::string& path) {
    com::Object app = com::CreateObject("Word.Application");
    com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
    app.Get("Selection").ToObject().Call("TypeText", "Client: ");
    doc.Get("Fields").ToObject().Call("Add", app.Get("Selection").ToObject().Get("Range"), 51,
                                      "KZM_GetClientName [Client Name]");
    AddProperties(doc, {{"KZM_Product_Code", "VRAX"},
                        {"KZM_Template_Version", "2007"},
                        {"KZM_Template_Type", "AP"},
                        {"KZM_Template_Accepted", "false"},
                        {"KZM_Book_Acronym", "AUD"}});
    doc.Get("ActiveWindow").ToObject().Get("View").ToObject().Let("Type", 1);
    doc.Call("SaveAs", path, 1);
    doc.Call("Close");
    app.Call("Quit");
    ASSERT_TRUE(WaitForHostCount(Host::Word, 0));
  }
  // The template AP100.dot and the engagement's field data file.
  void MakeEngagement(const std::string& fieldData) {
    MakeWordTemplate("C:\\Templates\\AP100.dot");
    m.prefix().writeHostFile(m.prefix().host("C:\\Clients\\Acme\\KzmFieldData.xml"), fieldData);
  }
  // A new audit program from AP100.dot, saved in the engagement's folder.
  static com::Object NewAuditProgram(const com::Object& app) {
    com::Object doc = app.Get("Documents").ToObject().Call("Add", "C:\\Templates\\AP100.dot").ToObject();
    doc.Call("SaveAs", "C:\\Clients\\Acme\\2004\\Audit.doc", 0);
    return doc;
  }
  std::string shellLog;
};

TEST_F(PracticeHosts, WordLoadsTheAddInWhichSetsUpANewPracticeAidAndLetsItsSavesThrough) {
  MakeWordTemplate("C:\\Templates\\AP100.dot");
  m.prefix().writeHostFile(m.prefix().host("C:\\Clients\\KzmFieldData.xml"),
                           "<root><ClientName>Acme Holdings</ClientName></root>");
  com::Object app = com::CreateObject("Word.Application");
  com::Object connect = app.Get("COMAddIns").ToObject().Call("Item", "KZMVLMR.Connect").ToObject().Get("Object").ToObject();
  ASSERT_FALSE(connect.IsNothing());
  EXPECT_TRUE(connect.Call("GetPrintHeaderFooters").ToBool());  // true after Word connects
  com::Object doc = app.Get("Documents").ToObject().Call("Add", "C:\\Templates\\AP100.dot").ToObject();
  // the new practice aid: print layout, hidden text shown, unaccepted changes tracked unseen, unchanged
  com::Object view = doc.Get("ActiveWindow").ToObject().Get("View").ToObject();
  EXPECT_EQ(3, view.Get("Type").ToLong());
  EXPECT_TRUE(view.Get("ShowHiddenText").ToBool());
  EXPECT_TRUE(doc.Get("TrackRevisions").ToBool());
  EXPECT_FALSE(doc.Get("ShowRevisions").ToBool());
  EXPECT_TRUE(doc.Get("Saved").ToBool());
  EXPECT_EQ("VRAX_AUD", connect.Call("GetAllProductsCode").ToString());

  // the main application's save of a created document: flags, profile, then Save As
  for (const char* member : {"SuppressSaveAs", "SetSaveFlag", "SetForceShareFlag"}) connect.Call(member);
  std::string profile = "0,Acme Holdings,12/31/2004";
  connect.Call("StuffProperties", doc, com::ByRef(profile));
  EXPECT_EQ("Acme Holdings", Property(doc, "KZM_Template_Client_Name").Get("Value").ToString());
  doc.Call("SaveAs", "C:\\Clients\\Acme\\2004\\Audit.doc", 0);
  EXPECT_GT(win::GetFileSize("C:\\Clients\\Acme\\2004\\Audit.doc"), 0);
  // the field reads the engagement's field data once refreshed
  connect.Call("RefreshFields", doc);
  std::string code = doc.Get("Fields").ToObject().Call("Item", 1).ToObject().Get("Code").ToObject().Get("Text").ToString();
  EXPECT_NE(std::string::npos, code.find("KZM_GetClientName Acme Holdings")) << code;

  // a flagged plain save in a visible Word: the add-in saves once, its own save's nested
  // before-save lets it through
  app.Let("Visible", true);
  app.Get("Selection").ToObject().Call("TypeText", "x");
  connect.Call("SetSaveFlag");
  doc.Call("Save");
  EXPECT_TRUE(doc.Get("Saved").ToBool());
  // the menu add-in relayed the save; the add-in saved, cancelled Word's own save and had the menus
  // rebuilt for the practice aid
  com::Object popup = app.Get("CommandBars").ToObject().Call("Item", "Menu Bar").ToObject().Call(
      "FindControl", com::Variant::Missing(), com::Variant::Missing(), "VRAX").ToObject();
  ASSERT_FALSE(popup.IsNothing());
  // the sample installs the sister brand only: its caption
  EXPECT_EQ("&ZM&&R", popup.Get("Caption").ToString());
  EXPECT_TRUE(app.Get("NormalTemplate").ToObject().Get("Saved").ToBool());
  EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
  doc.Call("Close", 0);
  app.Call("Quit");
}

TEST_F(PracticeHosts, ExcelLoadsTheAddInAndADoubleClickOnAReferenceLinkCellStartsTheLinkOpener) {
  win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\KZM\\Tethrix\\Location", "", "2");
  {
    com::Object app = com::CreateObject("Excel.Application");
    com::Object wb = app.Get("Workbooks").ToObject().Call("Add").ToObject();
    AddProperties(wb, {{"KZM_Product_Code", "VRAX"}, {"KZM_Template_Version", "2007"}});
    wb.Get("Styles").ToObject().Call("Add", "KZMRef_AICPA_PS_AU_150_NVQSEP_ab cd");
    wb.Get("Styles").ToObject().Call("Add", "kzmref_lower");
    com::Object sheet = wb.Get("Worksheets", 1).ToObject();
    sheet.Get("Range", "B2").ToObject().Let("Style", "KZMRef_AICPA_PS_AU_150_NVQSEP_ab cd");
    sheet.Get("Range", "B3").ToObject().Let("Style", "kzmref_lower");
    wb.Get("Worksheets", 2).ToObject().Let("Name", "Information");
    wb.Call("SaveAs", "C:\\Templates\\AP110.xlt", 17);
    wb.Call("Close", false);
    app.Call("Quit");
    ASSERT_TRUE(WaitForHostCount(Host::Excel, 0));
  }
  com::Object app = com::CreateObject("Excel.Application");
  com::Object connect =
      app.Get("COMAddIns").ToObject().Call("Item", "KZMVLMR.ExcelConnect").ToObject().Get("Object").ToObject();
  ASSERT_FALSE(connect.IsNothing());
  com::Object wb = app.Get("Workbooks").ToObject().Call("Add", "C:\\Templates\\AP110.xlt").ToObject();
  EXPECT_EQ("", connect.Call("GetVraxType").ToString());
  com::Object user = app.Get("KitraUserActions").ToObject();
  user.Call("DoubleClick", wb, "B3");  // another case: no link
  user.Call("DoubleClick", wb, "B2");
  ASSERT_TRUE(e2e::WaitUntil([&] { return !win::ReadShellOpenRequests(shellLog).empty(); }, 20000));
  auto opened = win::ReadShellOpenRequests(shellLog);
  ASSERT_EQ(1u, opened.size());
  // the whole style name reached the opener as its one link: its last part keeps the blank
  EXPECT_NE(std::string::npos, opened[0].target.find("uid=ab")) << opened[0].target;
  EXPECT_NE(opened[0].target.size() - 2, opened[0].target.rfind("ab")) << opened[0].target;
  EXPECT_EQ(0u, opened[0].process.find("Tethrix["));
  // ProtectExcelDoc shows the sheets and keeps Information very hidden
  wb.Get("Worksheets", 3).ToObject().Let("Visible", 0);
  bool enabled = true;
  EXPECT_TRUE(connect.Call("ProtectExcelDoc", wb, com::ByRef(enabled)).ToBool());
  EXPECT_EQ(-1, wb.Get("Worksheets", 3).ToObject().Get("Visible").ToLong());
  EXPECT_EQ(2, wb.Get("Worksheets", "Information").ToObject().Get("Visible").ToLong());
  EXPECT_TRUE(AddInErrors(Host::Excel).empty()) << testing::PrintToString(AddInErrors(Host::Excel));
  wb.Call("Close", false);
  app.Call("Quit");
}

// The work paper's heading shows the engagement that StuffProperties stored, through the workbook's
// own functions, and keeps them when saved and opened again.
TEST_F(PracticeHosts, AWorkPaperShowsTheClientAndDateThatStuffPropertiesStored) {
  com::Object app = com::CreateObject("Excel.Application");
  com::Object connect =
      app.Get("COMAddIns").ToObject().Call("Item", "KZMVLMR.ExcelConnect").ToObject().Get("Object").ToObject();
  ASSERT_FALSE(connect.IsNothing());
  com::Object wb = app.Get("Workbooks").ToObject().Call("Add", "C:\\Program Files\\KZM\\YarbelTax\\2007\\TX110.xlt").ToObject();
  auto text = [&](const char* cell) {
    return wb.Get("Worksheets", 1).ToObject().Get("Range", cell).ToObject().Get("Text").ToString();
  };
  EXPECT_EQ("", text("B2")) << "a new work paper has no client";
  std::string profile = "1,Acme Corp,12/31/2007";
  connect.Call("StuffProperties", wb, com::ByRef(profile));
  EXPECT_EQ("Acme Corp", text("B2"));
  EXPECT_EQ("12/31/2007", text("B3"));
  wb.Call("SaveAs", "C:\\Clients\\Acme\\TX110.XLS");
  wb.Call("Close", false);
  wb = app.Get("Workbooks").ToObject().Call("Open", "C:\\Clients\\Acme\\TX110.XLS").ToObject();
  EXPECT_EQ("Acme Corp", text("B2"));
  EXPECT_TRUE(AddInErrors(Host::Excel).empty()) << testing::PrintToString(AddInErrors(Host::Excel));
  wb.Call("Close", false);
  app.Call("Quit");
}


TEST_F(PracticeHosts, ANewLetterOfVersion2004StartsBlankAndOneOf2003IsLeftAlone) {
  com::Object app = com::CreateObject("Word.Application");
  for (const char* version : {"2003", "2004"}) {
    com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
    AddProperties(doc, {{"KZM_Product_Code", "TOVN"}, {"KZM_Template_Version", version}});
    com::Object vars = doc.Get("Variables").ToObject();
    for (const char* name : {"firm", "clientname", "address", "city2", "contact2", "title2", "consult2", "deposit2",
                             "sal", "closng", "aupmax2", "aupmin2", "expenses2", "specpartyname", "address2", "city4",
                             "contact4", "title4", "exammin2", "exammax2", "auditmin2", "auditmax2", "taxmin2",
                             "taxmax2", "peer", "govunitname", "pysumrevdate", "cogname", "maxfee2", "lawfirm",
                             "retainer", "hrly", "planname", "infomin2", "estate", "donor", "ratemin", "ratemax",
                             "partner", "coname", "fiduciary", "ciraname", "infomax2", "valco", "valdate", "staffrate",
                             "ptnrrate", "expertrate", "NPOName", "orgname", "progname", "deadline", "pedate",
                             "startdate", "ltrdate"})
      vars.Call("Add", name, "Saved value");
    doc.Get("Fields").ToObject().Call("Add", app.Get("Selection").ToObject().Get("Range"), 64, "clientname");
    doc.Get("Fields").ToObject().Call("Update");
    doc.Call("SaveAs", std::string("C:\\Templates\\EL") + version + ".dot", 1);
    doc.Call("Close");
  }
  for (const char* version : {"2003", "2004"}) {
    SCOPED_TRACE(version);
    com::Object doc =
        app.Get("Documents").ToObject().Call("Add", std::string("C:\\Templates\\EL") + version + ".dot").ToObject();
    bool set = std::string(version) == "2004";
    com::Object vars = doc.Get("Variables").ToObject();
    EXPECT_EQ(set ? "  " : "Saved value", vars.Call("Item", "clientname").ToObject().Get("Value").ToString());
    EXPECT_EQ(set ? "  " : "Saved value", vars.Call("Item", "progname").ToObject().Get("Value").ToString());
    EXPECT_EQ(set ? "January 1, 1900" : "Saved value", vars.Call("Item", "ltrdate").ToObject().Get("Value").ToString());
    // the letter's fields were updated in the new document (its own ActiveDocument during NewDocument)
    com::Object field = doc.Get("Fields").ToObject().Call("Item", 1).ToObject();
    EXPECT_EQ(set ? "  " : "Saved value", field.Get("Result").ToObject().Get("Text").ToString());
    EXPECT_TRUE(app.Get("ScreenUpdating").ToBool());  // on again, whatever the field update did
    doc.Call("Close", 0);
  }
  app.Call("Quit");
}

// A letter template lacking one variable: the set-up stops there (the variables after it and the
// field update are skipped), the error reaches NewDocument, and screen updating is on again.
TEST_F(PracticeHosts, ALetterMissingAVariableStopsItsSetUpThereWithTheErrorInNewDocument) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object tpl = app.Get("Documents").ToObject().Call("Add").ToObject();
  AddProperties(tpl, {{"KZM_Product_Code", "TOVN"}, {"KZM_Template_Version", "2004"}});
  com::Object vars = tpl.Get("Variables").ToObject();
  for (const char* name : {"firm", "clientname", "address", "city2", "contact2", "title2", "progname", "ltrdate"})
    vars.Call("Add", name, "Saved value");  // "consult2", the seventh, is missing
  tpl.Get("Fields").ToObject().Call("Add", app.Get("Selection").ToObject().Get("Range"), 64, "clientname");
  tpl.Get("Fields").ToObject().Call("Update");
  tpl.Call("SaveAs", "C:\\Templates\\EL.dot", 1);
  tpl.Call("Close");
  com::Object doc = app.Get("Documents").ToObject().Call("Add", "C:\\Templates\\EL.dot").ToObject();
  vars = doc.Get("Variables").ToObject();
  const struct {
    const char* name;
    const char* value;
  } cases[] = {{"firm", "  "}, {"title2", "  "}, {"progname", "Saved value"}, {"ltrdate", "Saved value"}};
  for (const auto& c : cases) EXPECT_EQ(c.value, vars.Call("Item", c.name).ToObject().Get("Value").ToString()) << c.name;
  EXPECT_EQ(testing_support::ErrorOf([&] { vars.Call("Item", "consult2").ToObject().Get("Value"); }), 5825);  // not made either
  EXPECT_EQ("Saved value",
            doc.Get("Fields").ToObject().Call("Item", 1).ToObject().Get("Result").ToObject().Get("Text").ToString());
  EXPECT_TRUE(app.Get("ScreenUpdating").ToBool());
  auto errors = office::ReadAddInErrors(Host::Word);
  ASSERT_EQ(1u, errors.size()) << testing::PrintToString(AddInErrors(Host::Word));
  EXPECT_NE(std::string::npos, errors[0].where.find("NewDocument")) << errors[0].where;
  EXPECT_EQ(5825, errors[0].number);
  doc.Call("Close", 0);
  app.Call("Quit");
}

// Before printing, the field-data refresh writes the client's name into the macro button's code; the
// printed page shows it.
TEST_F(PracticeHosts, ThePrintedPageShowsTheClientNameTheRefreshBeforePrintingWrote) {
  MakeEngagement("<root><ClientName>Printed Client Co</ClientName></root>");
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = NewAuditProgram(app);
  const std::string pdf = PdfFolder() + "/Audit.pdf";
  doc.Call("PrintOut");
  std::string code = doc.Get("Fields").ToObject().Call("Item", 1).ToObject().Get("Code").ToObject().Get("Text").ToString();
  EXPECT_NE(std::string::npos, code.find("KZM_GetClientName Printed Client Co")) << code;
  std::vector<std::string> pages = testing_support::PdfPageTexts(pdf);
  ASSERT_EQ(1u, pages.size()) << pdf;
  EXPECT_NE(std::string::npos, testing_support::Squeezed(pages[0]).find("Client: Printed Client Co")) << pages[0];
  EXPECT_EQ(std::string::npos, pages[0].find("[Client Name]")) << pages[0];
  EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
  doc.Call("Close", 0);
  app.Call("Quit");
}

// A print whose refresh finds the fields as they are leaves a saved document saved, tracked
// changes on or off.
TEST_F(PracticeHosts, APrintThatChangesNothingLeavesTheDocumentSavedWithTrackedChangesOnOrOff) {
  MakeEngagement("<root><ClientName>Printed Client Co</ClientName></root>");
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = NewAuditProgram(app);
  doc.Call("PrintOut");  // the first refresh writes the client's name
  for (bool tracking : {false, true}) {
    SCOPED_TRACE(tracking ? "tracked changes on" : "off");
    doc.Let("TrackRevisions", tracking);
    doc.Call("Save");
    ASSERT_TRUE(doc.Get("Saved").ToBool());
    doc.Call("PrintOut");
    EXPECT_TRUE(doc.Get("Saved").ToBool());
    EXPECT_EQ(tracking, doc.Get("TrackRevisions").ToBool());
  }
  EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
  doc.Call("Close", 0);
  app.Call("Quit");
}

TEST_F(PracticeHosts, TheProfileOfAWordDocumentIsAskedInTheHostAndFillsItsFieldsAndTheFile) {
  MakeEngagement("<root><ClientName>Old Name</ClientName><BalanceSheetDate/><Keep>k</Keep></root>");
  ui::automation::ScriptDialogs(true);
  ui::automation::ScriptDialog("frmClientProfile", ui::automation::DialogScript()
                                                       .SetText("txtClientName", "Acme Holdings")
                                                       .Press("cmdOK"));
  com::Object app = com::CreateObject("Word.Application");
  com::Object connect = app.Get("COMAddIns").ToObject().Call("Item", "KZMVLMR.Connect").ToObject().Get("Object").ToObject();
  com::Object doc = NewAuditProgram(app);
  connect.Call("ProfileData");
  auto dialogs = ui::automation::ReadDialogTranscript();
  ASSERT_EQ(1u, dialogs.size());
  EXPECT_EQ("answered", dialogs[0].outcome);
  EXPECT_EQ("Acme Holdings", Property(doc, "KZM_Template_Client_Name").Get("Value").ToString());
  EXPECT_EQ("0", Property(doc, "KZM_Template_Data_Share").Get("Value").ToString());
  std::string code = doc.Get("Fields").ToObject().Call("Item", 1).ToObject().Get("Code").ToObject().Get("Text").ToString();
  EXPECT_NE(std::string::npos, code.find("KZM_GetClientName Acme Holdings")) << code;
  xml::Document data;
  ASSERT_TRUE(data.load("C:\\Clients\\Acme\\KzmFieldData.xml"));
  EXPECT_EQ("Acme Holdings", data.selectSingleNode("root/ClientName").text());
  EXPECT_EQ("k", data.selectSingleNode("root/Keep").text());
  EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
  doc.Call("Close", 0);
  app.Call("Quit");
  ui::automation::ScriptDialogs(false);
}

}  // namespace

namespace {

TEST_F(PracticeHosts, PrintingWithoutHeadersAndFootersLeavesThemOutOfThePagesOnlyAndShowsThemAgainAfter) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object connect = app.Get("COMAddIns").ToObject().Call("Item", "KZMVLMR.Connect").ToObject().Get("Object").ToObject();
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  app.Get("Selection").ToObject().Call("TypeText", "Body of the memo.");
  com::Object section = doc.Call("Sections", 1).ToObject();
  section.Get("Headers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Let("Text", "Acme Holdings header");
  section.Get("Footers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Let("Text", "Page footer");
  // the second page takes the primary header; the first its own
  app.Get("Selection").ToObject().Call("InsertBreak", 7);
  app.Get("Selection").ToObject().Call("TypeText", "Second page.");
  section.Get("PageSetup").ToObject().Let("DifferentFirstPageHeaderFooter", true);
  section.Get("Headers").ToObject().Call("Item", 2).ToObject().Get("Range").ToObject().Let("Text", "Cover page header");
  doc.Call("SaveAs", "C:\\Clients\\Acme\\Memo.doc", 0);
  auto headerText = [&] {
    return section.Get("Headers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Get("Text").ToString();
  };
  auto footerText = [&] {
    return section.Get("Footers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Get("Text").ToString();
  };
  const struct {
    const char* member;
    bool headers;
  } cases[] = {{"FilePrintDefault", true}, {"FilePrintDefault", false}, {"FilePrint", false}, {"FilePrint", true}};
  ui::automation::ScriptDialogs(true);
  std::vector<std::string> seen = testing_support::PdfFiles(PdfFolder());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.member) + (c.headers ? " with" : " without"));
    bool show = c.headers;
    connect.Call("SetPrintHeaderFooters", com::ByRef(show));
    if (std::string(c.member) == "FilePrint")
      ui::automation::ScriptDialog("frmPrint", ui::automation::DialogScript().Press("cmdOK"));
    connect.Call(c.member);
    // the job's PDF: the one new file of the documents folder
    std::vector<std::string> now = testing_support::PdfFiles(PdfFolder()), added;
    for (const std::string& f : now)
      if (std::find(seen.begin(), seen.end(), f) == seen.end()) added.push_back(f);
    seen = now;
    ASSERT_EQ(1u, added.size());
    std::vector<std::string> pages = testing_support::PdfPageTexts(added[0]);
    ASSERT_EQ(2u, pages.size());
    const std::string page = testing_support::Squeezed(pages[0]), second = testing_support::Squeezed(pages[1]);
    EXPECT_NE(std::string::npos, page.find("Body of the memo.")) << page;
    EXPECT_EQ(c.headers, page.find("Cover page header") != std::string::npos) << page;
    EXPECT_EQ(std::string::npos, page.find("Acme Holdings header")) << page;
    EXPECT_NE(std::string::npos, second.find("Second page.")) << second;
    EXPECT_EQ(c.headers, second.find("Acme Holdings header") != std::string::npos) << second;
    EXPECT_EQ(c.headers, second.find("Page footer") != std::string::npos) << second;
    // the document keeps its headers and footer
    EXPECT_EQ("Acme Holdings header", headerText().substr(0, 20));
    EXPECT_EQ("Cover page header",
              section.Get("Headers").ToObject().Call("Item", 2).ToObject().Get("Range").ToObject().Get("Text").ToString().substr(0, 17));
    EXPECT_EQ("Page footer", footerText().substr(0, 11));
    EXPECT_TRUE(doc.Get("Saved").ToBool()) << "saved before, and nothing changed";
  }
  // the Print dialog cancelled: nothing printed, nothing changed
  bool hide = false;
  connect.Call("SetPrintHeaderFooters", com::ByRef(hide));
  ui::automation::ScriptDialog("frmPrint", ui::automation::DialogScript().Press("cmdCancel"));
  connect.Call("FilePrint");
  EXPECT_EQ(seen, testing_support::PdfFiles(PdfFolder()));
  EXPECT_EQ("Acme Holdings header", headerText().substr(0, 20));
  EXPECT_TRUE(doc.Get("Saved").ToBool());
  EXPECT_EQ(0u, ui::automation::PendingDialogScripts());
  ui::automation::ScriptDialogs(false);
  // a print that fails (the PDF printer's folder is a file now): Word's error reaches the caller and
  // the headers and footer are back
  const std::string folder = PdfFolder();
  std::filesystem::rename(folder, folder + ".kept");
  m.prefix().writeHostFile(folder, "not a folder");
  bool show = false;
  connect.Call("SetPrintHeaderFooters", com::ByRef(show));
  EXPECT_EQ(4198, testing_support::ErrorOf([&] { connect.Call("FilePrintDefault"); }));
  EXPECT_EQ("Acme Holdings header", headerText().substr(0, 20));
  EXPECT_EQ("Page footer", footerText().substr(0, 11));
  std::filesystem::remove(folder);
  std::filesystem::rename(folder + ".kept", folder);
  EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
  doc.Call("Close", 0);
  app.Call("Quit");
}

// The steps that empty the headers and footers and undo that leave no trace on the undo and redo
// lists: a Redo afterwards redoes the user's own undone typing, never an emptied header.
TEST_F(PracticeHosts, PrintingWithoutHeadersAndFootersLeavesTheUndoAndRedoListsAsTheyWere) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object connect =
      app.Get("COMAddIns").ToObject().Call("Item", "KZMVLMR.Connect").ToObject().Get("Object").ToObject();
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  com::Object selection = app.Get("Selection").ToObject();
  selection.Call("TypeText", "Body.");
  com::Object section = doc.Call("Sections", 1).ToObject();
  auto story = [&](const char* kind, int index) {
    return section.Get(kind).ToObject().Call("Item", index).ToObject().Get("Range").ToObject();
  };
  section.Get("PageSetup").ToObject().Let("DifferentFirstPageHeaderFooter", true);
  story("Headers", 1).Let("Text", "Acme header");
  story("Headers", 2).Let("Text", "Cover header");
  story("Footers", 1).Let("Text", "Page footer");
  auto expectStoriesKept = [&] {
    EXPECT_EQ("Acme header", story("Headers", 1).Get("Text").ToString().substr(0, 11));
    EXPECT_EQ("Cover header", story("Headers", 2).Get("Text").ToString().substr(0, 12));
    EXPECT_EQ("Page footer", story("Footers", 1).Get("Text").ToString().substr(0, 11));
  };
  auto body = [&] { return doc.Get("Content").ToObject().Get("Text").ToString(); };
  selection.Call("TypeText", " One.");
  selection.Call("TypeText", " Two.");
  ASSERT_TRUE(doc.Call("Undo").ToBool());  // " Two." waits on the redo list
  bool show = false;
  connect.Call("SetPrintHeaderFooters", com::ByRef(show));
  connect.Call("FilePrintDefault");
  expectStoriesKept();
  EXPECT_FALSE(app.Get("UndoRecord").ToObject().Get("IsRecordingCustomRecord").ToBool());
  EXPECT_TRUE(doc.Call("Redo").ToBool());
  EXPECT_EQ("Body. One. Two.\r", body());
  expectStoriesKept();
  EXPECT_FALSE(doc.Call("Redo").ToBool()) << "nothing else was undone";
  expectStoriesKept();
  // the undo list too: the user's typing is undone step by step, the stories stay
  EXPECT_TRUE(doc.Call("Undo", 2).ToBool());
  EXPECT_EQ("Body.\r", body());
  expectStoriesKept();
  // an empty redo list stays empty
  ASSERT_TRUE(doc.Call("Redo", 2).ToBool());
  connect.Call("FilePrintDefault");
  EXPECT_FALSE(doc.Call("Redo").ToBool());
  expectStoriesKept();
  EXPECT_EQ("Body. One. Two.\r", body());
  EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
  doc.Call("Close", 0);
  app.Call("Quit");
}

// A document closed without a save leaves nothing of itself in the host once the add-ins have seen
// the close (the menu add-in sets the practice aid's save flag for it as it closes): a memo, and an
// audit program whose sign-off cell the practice aid remembers from the user's selection.
TEST_F(PracticeHosts, AClosedDocumentIsFreedOnceTheAddInsHaveSeenItsClose) {
  com::Object app = com::CreateObject("Word.Application");
  auto live = [&] {
    return std::make_pair(app.Get("KitraLiveDocuments").ToLong(), app.Get("KitraLiveContents").ToLong());
  };
  const auto before = live();
  for (bool auditProgram : {false, true}) {
    SCOPED_TRACE(auditProgram ? "audit program, a sign-off cell selected" : "memo");
    com::Object doc = app.Get("Documents")
                          .ToObject()
                          .Call("Add", auditProgram ? "C:\\Program Files\\KZM\\YarbelAudit\\2007\\AP200.dot" : "")
                          .ToObject();
    if (auditProgram) {
      doc.Call("Tables", 1).ToObject().Call("Cell", 2, 3).ToObject().Get("Range").ToObject().Call("Select");
      app.Get("KitraUserActions").ToObject().Call("Select", doc);
    } else {
      app.Get("Selection").ToObject().Call("TypeText", "Dear client");
    }
    EXPECT_NE(before, live());
    doc.Call("Close", 0);
    doc = com::Object();
    EXPECT_TRUE(e2e::WaitUntil([&] { return live() == before; }, 20000))
        << live().first << " documents and " << live().second << " contents left";
  }
  EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
  app.Call("Quit");
}

}  // namespace

namespace {

// Excel 2007 asks through the add-in when a changed practice aid closes. The Save As file dialog
// is answered by a dialog script: without dialog scripting the host's modal dialog would wait for
// a user that a test does not have.
TEST_F(PracticeHosts, Excel2007AsksBeforeAChangedPracticeAidClosesAndSavesItAsAWorkbookOfItsOwn) {
  office::SetHostVersion(Host::Excel, "12.0");
  ui::automation::ScriptDialogs(true);
  const std::string chosen = "C:\\Clients\\Acme\\Receivables.xlsx", saved = "C:\\Clients\\Acme\\Receivables.xls";
  const struct {
    int answer;
    bool closed, fileSaved;
  } cases[] = {{win::vbCancel, false, false}, {win::vbNo, true, false}, {win::vbYes, true, true}};
  com::Object app = com::CreateObject("Excel.Application");
  ASSERT_EQ("12.0", app.Get("Version").ToString());
  app.Let("Visible", true);
  for (const auto& c : cases) {
    SCOPED_TRACE(win::ResultName(c.answer));
    com::Object wb = app.Get("Workbooks").ToObject().Call("Add", "C:\\Program Files\\KZM\\YarbelAudit\\2007\\AP210.xlt").ToObject();
    const std::string name = wb.Get("Name").ToString();
    app.Get("ActiveSheet").ToObject().Call("Range", "C6").ToObject().Let("Value", "AB");
    win::ScriptMsgBoxAnswer(c.answer, "Do you want to save the changes to " + name + "?");
    if (c.answer == win::vbYes)
      ui::automation::ScriptDialog("frmFileDialog", ui::automation::DialogScript().SetText("txtFileName", chosen).Press("cmdOK"));
    win::ClearMsgBoxTranscript();
    wb.Call("Close");
    std::vector<std::string> boxes;
    for (const auto& r : win::ReadMsgBoxTranscript()) boxes.push_back(r.text + " -> " + win::ResultName(r.answer));
    // the add-in's question only: Excel's own prompt does not follow
    EXPECT_EQ(std::vector<std::string>{"Do you want to save the changes to " + name + "? -> " + win::ResultName(c.answer)}, boxes);
    EXPECT_EQ(c.closed ? 0 : 1, app.Get("Workbooks").ToObject().Get("Count").ToLong());
    EXPECT_EQ(c.fileSaved, win::GetFileSize(saved) > 0);
    if (!c.closed) {
      EXPECT_FALSE(wb.Get("Saved").ToBool());
      win::ScriptMsgBoxAnswer(win::vbNo, "Do you want to save the changes to " + name + "?");  // the add-in asks again
      wb.Call("Close", false);
      EXPECT_EQ(0, app.Get("Workbooks").ToObject().Get("Count").ToLong());
    }
  }
  EXPECT_EQ(0u, ui::automation::PendingDialogScripts());
  EXPECT_TRUE(AddInErrors(Host::Excel).empty()) << testing::PrintToString(AddInErrors(Host::Excel));
  com::Object reopened = app.Get("Workbooks").ToObject().Call("Open", saved).ToObject();
  EXPECT_EQ("AB", reopened.Get("Worksheets").ToObject().Call("Item", "Audit Program").ToObject().Call("Range", "C6").ToObject()
                      .Get("Value").ToString());
  reopened.Call("Close", false);
  app.Call("Quit");
  ui::automation::ScriptDialogs(false);
}

}  // namespace
