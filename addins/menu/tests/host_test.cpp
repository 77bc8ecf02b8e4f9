// KZMMenu.dll inside the real Word and Excel host processes of a fresh prefix, loaded with the
// practice-aid and tickmark add-ins: the product popups and toolbars built for the documents, the
// brands installed and switched off, the templates' saved state and the host's built-in controls
// as a second host session finds them.
#include <gtest/gtest.h>

#include <filesystem>

#include "host_machine.h"
#include "office/application.h"
#include "win/recordfile.h"
#include "office/host.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/registry.h"
#include "win/sysinfo.h"

namespace {

using office::Host;
using namespace office_test;

constexpr const char* kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";

void AddProperties(const com::Object& doc, const std::vector<std::pair<std::string, std::string>>& props) {
  for (const auto& [n, v] : props) doc.Get("CustomDocumentProperties").ToObject().Call("Add", n, false, 4, v);
}

com::Object MenuBar(const com::Object& app, const char* name) {
  return app.Get("CommandBars").ToObject().Call("Item", name).ToObject();
}

// The captions and tags of the menu bar's controls, "caption|tag".
std::vector<std::string> BarControls(const com::Object& bar) {
  std::vector<std::string> out;
  com::Object controls = bar.Get("Controls").ToObject();
  for (long i = 1, n = controls.Get("Count").ToLong(); i <= n; ++i) {
    com::Object c = controls.Call("Item", i).ToObject();
    out.push_back(c.Get("Caption").ToString() + "|" + c.Get("Tag").ToString());
  }
  return out;
}

// The two entries before "Window" (or fewer).
std::vector<std::string> BeforeWindow(const com::Object& bar) {
  std::vector<std::string> all = BarControls(bar), out;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].rfind("&Window|", 0) == 0) {
      for (std::size_t j = i >= 2 ? i - 2 : 0; j < i; ++j) out.push_back(all[j]);
      break;
    }
  return out;
}

bool HasBar(const com::Object& app, const char* name) {
  try {
    app.Get("CommandBars").ToObject().Call("Item", name);
    return true;
  } catch (const vb::Error&) {
    return false;
  }
}

com::Object Control(const com::Object& app, const std::vector<const char*>& path) {
  com::Object c = MenuBar(app, path[0]);
  for (std::size_t i = 1; i < path.size(); ++i) c = c.Get("Controls").ToObject().Call("Item", path[i]).ToObject();
  return c;
}

class MenuHosts : public HostMachine {
 protected:
  MenuHosts()
      : HostMachine({"KZMMenu.dsrKZMMenuWord", "KZMMenu.dsrKZMMenuExcel", "KZMVLMR.Connect", "KZMVLMR.ExcelConnect",
                     "KZMTickmarks.KZMWordTickmarksToolbar", "KZMTickmarks.KZMExcelTickmarkToolbar"}) {
    win::CreateDirectory("C:\\Work");
  }
  void InstallBrand(const std::string& company) {
    win::CreateDirectory(std::string(kAddIns) + "\\" + company);
    m.prefix().writeHostFile(m.prefix().host(std::string(kAddIns) + "\\" + company + "\\Installed.txt"), "");
  }
  void TurnOff(const std::string& prefix, const std::string& value) {
    win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\KZM\\YRV", prefix + "TurnOffMenu", value);
  }
  std::vector<std::string> AddInErrors(Host kind) {
    std::vector<std::string> out;
    for (const auto& r : office::ReadAddInErrors(kind)) out.push_back(r.where + ": " + r.description);
    return out;
  }
  // A new document on a template that holds the properties, so that its activation sees them.
  com::Object NewDocument(const com::Object& app, const std::vector<std::pair<std::string, std::string>>& props) {
    if (props.empty()) return app.Get("Documents").ToObject().Call("Add").ToObject();
    return app.Get("Documents").ToObject().Call("Add", MakeTemplate(app, props)).ToObject();
  }
  std::string MakeTemplate(const com::Object& app, const std::vector<std::pair<std::string, std::string>>& props) {
    com::Object docs = app.Get("Documents").ToObject();
    const std::string path = "C:\\Work\\Template" + std::to_string(++templates_) + ".dot";
    com::Object t = docs.Call("Add").ToObject();
    AddProperties(t, props);
    t.Call("SaveAs", path, 1);
    t.Call("Close");
    return path;
  }
  int templates_ = 0;
};

TEST_F(MenuHosts, BothAddInsAreRegisteredForLoadingAtStartWithTheirNames) {
  const struct {
    const char* key;
    const char* friendlyName;
    const char* description;
  } cases[] = {{"Software\\Microsoft\\Office\\Word\\Addins\\KZMMenu.dsrKZMMenuWord", "KZM Word Menu", "COM Add-in for Word"},
               {"Software\\Microsoft\\Office\\Excel\\Addins\\KZMMenu.dsrKZMMenuExcel", "KZM Menu", "COM Add-in for Excel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::string name, description;
    win::DWORD load = 0;
    EXPECT_TRUE(win::RegReadString(win::HKEY_CURRENT_USER, c.key, "FriendlyName", &name));
    EXPECT_TRUE(win::RegReadString(win::HKEY_CURRENT_USER, c.key, "Description", &description));
    EXPECT_TRUE(win::RegReadDword(win::HKEY_CURRENT_USER, c.key, "LoadBehavior", &load));
    EXPECT_EQ(c.friendlyName, name);
    EXPECT_EQ(c.description, description);
    EXPECT_EQ(3u, load);
  }
  // The type library KZMMENU, held by the add-in's file and named by both classes.
  const std::string library = std::string(kAddIns) + "\\KZMMenu.dll";
  const std::string libKey = "TypeLib\\{5ADC34DE-4430-4BF8-A859-BEE596BABF6D}\\1.0";
  std::string value;
  EXPECT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, libKey, "", &value));
  EXPECT_EQ("KZMMENU", value);
  EXPECT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, libKey + "\\0\\win32", "", &value));
  EXPECT_EQ(win::GetLongPathName(library), win::GetLongPathName(value));
  EXPECT_TRUE(win::ImageHasResourceType(library, "TYPELIB"));
  for (const char* clsid : {"{7A3C2E10-5B1D-4C60-9E21-0000000F6101}", "{7A3C2E10-5B1D-4C60-9E21-0000000F6102}"}) {
    EXPECT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, std::string("CLSID\\") + clsid + "\\TypeLib", "", &value));
    EXPECT_EQ("{5ADC34DE-4430-4BF8-A859-BEE596BABF6D}", value) << clsid;
  }
  for (Host host : {Host::Word, Host::Excel}) {
    com::Object app = com::CreateObject(office::Describe(host).progId);
    const char* progId = host == Host::Word ? "KZMMenu.dsrKZMMenuWord" : "KZMMenu.dsrKZMMenuExcel";
    com::Object entry = app.Get("COMAddIns").ToObject().Call("Item", progId).ToObject();
    EXPECT_TRUE(entry.Get("Connect").ToBool());
    com::Object manager = entry.Get("Object").ToObject().Get("clsMenuManager").ToObject();
    EXPECT_EQ(host == Host::Word ? "Menu Bar" : "Worksheet Menu Bar",
              manager.Call(host == Host::Word ? "GetWordMenuBar" : "GetExcelMenuBar").ToString());
    app.Call("Quit");
  }
}

TEST_F(MenuHosts, WordBuildsThePopupBeforeWindowForEachDocumentAndKeepsTheTemplatesSavedStates) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object normal = app.Get("NormalTemplate").ToObject();
  com::Object bar = MenuBar(app, "Menu Bar");
  com::Object aid = NewDocument(app, {{"KZM_Product_Code", "VRAX"}, {"KZM_Template_Menu_Type", "CL"},
                                      {"KZM_Template_Version", "2007"}});
  aid.Call("Activate");
  com::Object plain = NewDocument(app, {});
  // activation rebuilds: the practice aid's popup and its toolbar
  aid.Call("Activate");
  EXPECT_EQ((std::vector<std::string>{"T&able|", "&KZM|VRAXCL"}), BeforeWindow(bar)) << testing::PrintToString(BarControls(bar));
  EXPECT_TRUE(HasBar(app, "Kitra Toolbar"));
  EXPECT_TRUE(normal.Get("Saved").ToBool());
  // a plain document: the base menu, no toolbar
  plain.Call("Activate");
  EXPECT_EQ((std::vector<std::string>{"T&able|", "&KZM|BASE"}), BeforeWindow(bar));
  EXPECT_FALSE(HasBar(app, "Kitra Toolbar"));
  // the user's own change to Normal survives the add-in's menu changes
  normal.Let("Saved", false);
  aid.Call("Activate");
  plain.Call("Activate");
  EXPECT_FALSE(normal.Get("Saved").ToBool());
  normal.Let("Saved", true);
  EXPECT_FALSE(Control(app, {"File", "Send To", "Mail Recipient"}).Get("Enabled").ToBool());
  EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
  app.Call("Quit", 0);
}

TEST_F(MenuHosts, TheInstalledBrandsAndTheirSwitchesChooseThePopupsOfAPlainDocument) {
  const struct {
    std::vector<std::string> brands;
    std::vector<std::pair<std::string, std::string>> switches;  // value name, text
    std::string company;                                         // the document's property
    std::vector<std::string> beforeWindow;
  } cases[] = {
      {{}, {}, "", {"T&able|", "&KZM|BASE"}},
      {{"KZM", "ZMR"}, {}, "", {"&KZM|BASE", "&ZM&&R|ZMRBASE"}},
      {{"KZM", "ZMR"}, {{"TurnOffMenu", "Off"}}, "", {"T&able|", "&ZM&&R|ZMRBASE"}},
      {{"KZM", "ZMR"}, {{"ZMRTurnOffMenu", "Off"}}, "", {"T&able|", "&KZM|BASE"}},
      {{"KZM", "ZMR"}, {{"TurnOffMenu", "off"}, {"ZMRTurnOffMenu", "OFF"}}, "", {"&KZM|BASE", "&ZM&&R|ZMRBASE"}},
      {{"ZMR"}, {}, "", {"T&able|", "&ZM&&R|BASE"}},
      {{"KZM", "ZMR"}, {}, "ZMR", {"&ZM&&R|BASE", "&KZM|KZMBASE"}},
      {{"ZMR"}, {}, "..\\..\\ZMR", {"T&able|", "&ZM&&R|BASE"}},
      {{"KZM"}, {}, std::string(1000, 'Q'), {"T&able|", "&KZM|BASE"}},
  };
  com::Object app = com::CreateObject("Word.Application");
  com::Object bar = MenuBar(app, "Menu Bar");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.brands) + " " + c.company.substr(0, 12));
    std::error_code ec;
    for (const char* brand : {"KZM", "ZMR"})
      std::filesystem::remove(m.prefix().host(std::string(kAddIns) + "\\" + brand + "\\Installed.txt"), ec);
    for (const std::string& brand : c.brands) InstallBrand(brand);
    win::RegDeleteTree(win::HKEY_CURRENT_USER, "Software\\KZM\\YRV");
    for (const auto& [name, text] : c.switches) TurnOff(name.substr(0, name.size() - 11), text);
    com::Object doc = c.company.empty() ? NewDocument(app, {}) : NewDocument(app, {{"KZM_Company_Acronym", c.company}});
    EXPECT_EQ(c.beforeWindow, BeforeWindow(bar)) << testing::PrintToString(BarControls(bar));
  }
  EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
  app.Call("Quit", 0);
}

TEST_F(MenuHosts, TheLetterToolbarStaysOnlyFor2004LettersAndTheToolbarButtonsAreAddedOnce) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object manager = app.Get("COMAddIns").ToObject().Call("Item", "KZMMenu.dsrKZMMenuWord").ToObject().Get(
      "Object").ToObject().Get("clsMenuManager").ToObject();
  const std::vector<std::pair<std::string, std::string>> letter = {{"KZM_Product_Code", "TOVN"},
                                                                   {"KZM_Template_Version", "2004"}};
  const struct {
    std::vector<std::pair<std::string, std::string>> next;
    bool letterBarStays;
  } cases[] = {
      {{}, false},
      {{{"KZM_Product_Code", "BASE"}, {"KZM_Template_Version", "2005"}}, false},
      {{{"KZM_Product_Code", "TOVN"}, {"KZM_Template_Version", "2003"}}, false},
      {{{"KZM_Product_Code", "TOVN"}, {"KZM_Template_Version", "2004.1"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.next));
    const std::string next = c.next.empty() ? std::string() : MakeTemplate(app, c.next);
    NewDocument(app, letter);
    for (int item : {20, 21, 22, 20}) manager.Call("AddToolbarItem", item);
    com::Object letterBar = MenuBar(app, "TOVK_ToolBar");
    EXPECT_EQ((std::vector<std::string>{"|Custom", "|FinalizeTOVN", "|Clear"}), BarControls(letterBar));
    EXPECT_EQ("Customize a Letter", letterBar.Get("Controls").ToObject().Call("Item", 1).ToObject()
                                        .Get("TooltipText").ToString());
    if (next.empty()) app.Get("Documents").ToObject().Call("Add");
    else app.Get("Documents").ToObject().Call("Add", next);
    EXPECT_EQ(c.letterBarStays, HasBar(app, "TOVK_ToolBar"));
    if (HasBar(app, "TOVK_ToolBar")) MenuBar(app, "TOVK_ToolBar").Call("Delete");
  }
  // a finalized letter's customize button starts disabled; Normal stays as it was
  app.Get("NormalTemplate").ToObject().Let("Saved", true);
  NewDocument(app, {{"KZM_Product_Code", "TOVN"}, {"KZM_Template_Version", "2004"}, {"KZM_Template_Finalized", "True"}});
  manager.Call("AddToolbarItem", 20);
  EXPECT_FALSE(MenuBar(app, "TOVK_ToolBar").Get("Controls").ToObject().Call("Item", 1).ToObject().Get("Enabled").ToBool());
  EXPECT_TRUE(app.Get("NormalTemplate").ToObject().Get("Saved").ToBool());
  app.Call("Quit", 0);
}

TEST_F(MenuHosts, ThePracticeAidsVersionIsWrittenOnlyWhenItDiffers) {
  const struct {
    const char* version;
    const char* written;
    bool saved;
  } cases[] = {{"2007", "2007", true}, {"Version 2004", "2004", false}, {"", "", true}};
  com::Object app = com::CreateObject("Word.Application");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    com::Object doc = NewDocument(app, {{"KZM_Product_Code", "VRAX"}, {"KZM_Template_Version", c.version},
                                        {"KZM_Book_Name", "Audit"}});
    // written at the activation only when it differs
    EXPECT_EQ(c.saved, doc.Get("Saved").ToBool());
    doc.Call("SaveAs", std::string("C:\\Work\\V") + std::to_string(&c - cases) + ".doc");
    ASSERT_TRUE(doc.Get("Saved").ToBool());
    NewDocument(app, {});
    doc.Call("Activate");
    EXPECT_EQ(c.written, doc.Get("CustomDocumentProperties").ToObject().Call("Item", "KZM_Template_Version").ToObject()
                             .Get("Value").ToString());
    EXPECT_TRUE(doc.Get("Saved").ToBool());
  }
  app.Call("Quit", 0);
}

// A macro file of the hosts' stand-in form, with the popup's macro.
void WriteMacroFile(e2e::Machine& m, const std::string& name, const std::string& title) {
  m.prefix().writeHostFile(m.prefix().host(std::string(kAddIns) + "\\" + name),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<kz:macros xmlns:kz=\"urn:kitra:office\" title=\"" + title + "\">\n"
                           "  <kz:macro name=\"KZM_MainMenuOnClick\"/>\n  <kz:macro name=\"FileSendMail\"/>\n"
                           "</kz:macros>\n");
}

TEST_F(MenuHosts, TheSuitesMacroTemplatesAreLoadedOnceAndNameThePopupsAction) {
  WriteMacroFile(m, "VRAXWordVBACommon.dot", "");
  WriteMacroFile(m, "VRAXExcelVBACommon.xla", "Vraxexcelvbacommon");
  {
    com::Object word = com::CreateObject("Word.Application");
    com::Object addIns = word.Get("AddIns").ToObject();
    EXPECT_EQ(0, addIns.Get("Count").ToLong());  // no document yet: nothing loaded
    NewDocument(word, {});
    ASSERT_EQ(1, addIns.Get("Count").ToLong());
    EXPECT_TRUE(addIns.Call("Item", "VRAXWordVBACommon").ToObject().Get("Installed").ToBool());
    NewDocument(word, {});
    EXPECT_EQ(1, addIns.Get("Count").ToLong());
    com::Object popup = MenuBar(word, "Menu Bar").Call("FindControl", com::Variant::Missing(), com::Variant::Missing(),
                                                       "BASE").ToObject();
    ASSERT_FALSE(popup.IsNothing());
    EXPECT_EQ("KZM_MainMenuOnClick", popup.Get("OnAction").ToString());
    word.Call("Quit", 0);
    ASSERT_TRUE(WaitForHostCount(Host::Word, 0));
  }
  // Word's quit took the template off the list
  com::Object word = com::CreateObject("Word.Application");
  EXPECT_EQ(0, word.Get("AddIns").ToObject().Get("Count").ToLong());
  word.Call("Quit", 0);

  com::Object excel = com::CreateObject("Excel.Application");
  EXPECT_EQ(0, excel.Get("AddIns").ToObject().Get("Count").ToLong());
  EXPECT_EQ((std::vector<std::string>{"&Tools|", "&Data|"}), BeforeWindow(MenuBar(excel, "Worksheet Menu Bar")));
  excel.Let("Visible", true);
  excel.Get("Workbooks").ToObject().Call("Add");
  com::Object addIn = excel.Get("AddIns").ToObject().Call("Item", "Vraxexcelvbacommon").ToObject();
  EXPECT_TRUE(addIn.Get("Installed").ToBool());
  EXPECT_TRUE(excel.Get("EnableEvents").ToBool());
  excel.Get("Workbooks").ToObject().Call("Add");
  EXPECT_EQ(1, excel.Get("AddIns").ToObject().Get("Count").ToLong());
  com::Object popup = MenuBar(excel, "Worksheet Menu Bar").Call("FindControl", com::Variant::Missing(),
                                                                 com::Variant::Missing(), "KZMyRBMenu").ToObject();
  ASSERT_FALSE(popup.IsNothing());
  EXPECT_EQ("KZM_MainMenuOnClick", popup.Get("OnAction").ToString());
  EXPECT_TRUE(AddInErrors(Host::Excel).empty()) << testing::PrintToString(AddInErrors(Host::Excel));
  for (long n = excel.Get("Workbooks").ToObject().Get("Count").ToLong(); n > 0; --n)
    excel.Get("Workbooks").ToObject().Call("Item", 1).ToObject().Call("Close", false);
  excel.Call("Quit");
}

// The sample installation: its templates, and the sister brand installed alone.
class MenuSampleHosts : public MenuHosts {
 protected:
  MenuSampleHosts() { EXPECT_TRUE(m.prefix().runSetup(true)); }
};

TEST_F(MenuSampleHosts, TheSampleTemplatesGetTheirPopupsAndToolbarsInWordAndExcel) {
  const std::string kzm = "C:\\Program Files\\KZM\\";
  const struct {
    std::string file;
    std::string popup;  // "caption|tag" of the product popup
    bool kitraToolbar;
  } word[] = {
      {kzm + "YarbelCompile\\2007\\CR100.dot", "&KZM|VRAXCX", true},
      {kzm + "ZMRPlanning\\2007\\ZP100.dot", "&ZM&&R|VRAXCL", true},
      {kzm + "VelmoraEngage\\2007\\EL100.dot", "&KZM|VRAX", false},
      {kzm + "YarbelTax\\2007\\TX100.dot", "&KZM's Yarbel|TOVN", false},
      {kzm + "YarbelAudit\\2006\\AP100.dot", "&KZM|YRB", false},
  };
  com::Object app = com::CreateObject("Word.Application");
  com::Object bar = MenuBar(app, "Menu Bar");
  for (const auto& c : word) {
    SCOPED_TRACE(c.file);
    app.Get("Documents").ToObject().Call("Add", c.file);
    EXPECT_EQ((std::vector<std::string>{"T&able|", c.popup}), BeforeWindow(bar)) << testing::PrintToString(BarControls(bar));
    EXPECT_EQ(c.kitraToolbar, HasBar(app, "Kitra Toolbar"));
  }
  EXPECT_TRUE(app.Get("NormalTemplate").ToObject().Get("Saved").ToBool());
  EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
  app.Call("Quit", 0);

  com::Object excel = com::CreateObject("Excel.Application");
  excel.Let("Visible", true);
  com::Object wb = excel.Get("Workbooks").ToObject().Call("Add", kzm + "YarbelAudit\\2006\\AP210.xlt").ToObject();
  com::Object popup = MenuBar(excel, "Worksheet Menu Bar").Call("FindControl", com::Variant::Missing(),
                                                                 com::Variant::Missing(), "KZMyRBMenu").ToObject();
  ASSERT_FALSE(popup.IsNothing());
  EXPECT_EQ("&KZM", popup.Get("Caption").ToString());
  EXPECT_TRUE(HasBar(excel, "Kitra Toolbar"));
  EXPECT_EQ("FileSendMail", Control(excel, {"File", "Send To", "Mail Recipient (as Attachment)..."}).Get("OnAction")
                                .ToString());
  EXPECT_TRUE(AddInErrors(Host::Excel).empty()) << testing::PrintToString(AddInErrors(Host::Excel));
  wb.Call("Close", false);
  excel.Call("Quit");
}

// The hosts with the practice-aid stand-in in place of the practice-aid add-in.
constexpr const char* kStandins = "C:\\Program Files\\Kitra Test\\MenuStandins.dll";
constexpr TestAddIn kWordAid = {"KZMVLMR.Connect", "{6F1E0100-0000-4000-8000-0000000CB001}"};
constexpr TestAddIn kExcelAid = {"KZMVLMR.ExcelConnect", "{6F1E0100-0000-4000-8000-0000000CB002}"};

class MenuHostsWithStandIn : public MenuHosts {
 protected:
  MenuHostsWithStandIn() {
    m.Install(testing_support::BuildPath("addins/menu/libmenu_standins.so"), kStandins);
    RegisterAddIn(Host::Word, kWordAid, 3, kStandins);
    RegisterAddIn(Host::Excel, kExcelAid, 3, kStandins);
  }
  void Answer(const char* member, const std::string& value) {
    win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\KitraTest\\PracticeAid", member, value);
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const auto& f : win::records::ReadLines(m.dir() + "/menu-standins.log")) {
      std::string line;
      for (const auto& x : f) line += (line.empty() ? "" : "|") + x;
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(MenuHostsWithStandIn, ACancelledCloseLeavesTheNextSaveAnOrdinaryOne) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = NewDocument(app, {{"KZM_Product_Code", "VRAX"}, {"KZM_Template_Version", "2007"}});
  doc.Call("SaveAs", "C:\\Work\\Aid.doc");
  app.Get("Selection").ToObject().Call("TypeText", "x");
  win::ScriptMsgBoxAnswer(win::vbCancel, "Do you want to save");
  doc.Call("Close");
  ASSERT_EQ(1, app.Get("Documents").ToObject().Get("Count").ToLong());
  EXPECT_EQ("SetSaveFlag", Calls().back());
  // the flag goes once the cancelled close is over: an ordinary save is not a closing one
  ASSERT_TRUE(e2e::WaitUntil([&] {
    doc.Call("Save");
    return Calls().back() == "DocumentBeforeSave|Aid.doc|";
  }, 20000)) << testing::PrintToString(Calls());
  // a close that goes through saves as a closing save
  app.Get("Selection").ToObject().Call("TypeText", "y");
  win::ScriptMsgBoxAnswer(win::vbYes, "Do you want to save");
  doc.Call("Close");
  std::vector<std::string> calls = Calls();
  EXPECT_EQ((std::vector<std::string>{"SetSaveFlag", "DocumentBeforeSave|Aid.doc|closing"}),
            std::vector<std::string>(calls.end() - 2, calls.end()));
  app.Call("Quit", 0);
}

TEST_F(MenuHostsWithStandIn, ExcelRightClickOffersWhatFitsTheCellAndTheNextSessionFindsTheBuiltInsAsTheyWere) {
  struct Case {
    const char* checkMark;
    const char* signOff;
    bool protect;
    std::vector<std::string> items;  // "caption|begins group"
    bool cutEnabled;
  };
  const Case cases[] = {
      {"True", "True", false, {"Check&mark|1"}, true},
      {"", "True", true, {"Step Si&gn-Off|1", "Step &NA|0"}, false},
      {"", "", false, {}, true},
      {"", "", true, {}, false},
  };
  {
    com::Object app = com::CreateObject("Excel.Application");
    app.Let("Visible", true);
    com::Object wb = app.Get("Workbooks").ToObject().Call("Add").ToObject();
    AddProperties(wb, {{"KZM_Product_Code", "VRAX"}, {"KZM_Template_Version", "2007"}});
    app.Get("Workbooks").ToObject().Call("Add");
    wb.Call("Activate");
    com::Object attachment = Control(app, {"File", "Send To", "Mail Recipient (as Attachment)..."});
    EXPECT_EQ("FileSendMail", attachment.Get("OnAction").ToString());
    com::Object cell = MenuBar(app, "cell");
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.items));
      Answer("IsCheckMarkCell", c.checkMark);
      Answer("IsSignOffCell", c.signOff);
      if (c.protect) wb.Call("Protect", "", false, true);
      else wb.Call("Unprotect", "");
      app.Get("KitraUserActions").ToObject().Call("RightClick", wb, "B2");
      std::vector<std::string> items;
      for (const char* tag : {"SignOffCheckSM", "SignOffSM", "SignOffNASM", "InsertComment"}) {
        com::Object found = cell.Call("FindControl", com::Variant::Missing(), com::Variant::Missing(), tag).ToObject();
        if (!found.IsNothing())
          items.push_back(found.Get("Caption").ToString() + "|" + (found.Get("BeginGroup").ToBool() ? "1" : "0"));
      }
      EXPECT_EQ(c.items, items) << testing::PrintToString(BarControls(cell));
      EXPECT_EQ(c.cutEnabled, cell.Get("Controls").ToObject().Call("Item", "Cut").ToObject().Get("Enabled").ToBool());
      EXPECT_EQ(c.cutEnabled, cell.Get("Controls").ToObject().Call("Item", "Copy").ToObject().Get("Enabled").ToBool());
    }
    EXPECT_TRUE(AddInErrors(Host::Excel).empty()) << testing::PrintToString(AddInErrors(Host::Excel));
    for (long n = app.Get("Workbooks").ToObject().Get("Count").ToLong(); n > 0; --n)
      app.Get("Workbooks").ToObject().Call("Item", 1).ToObject().Call("Close", false);
    app.Call("Quit");
    ASSERT_TRUE(WaitForHostCount(Host::Excel, 0));
  }
  // the next session: the built-in controls as they were before the add-in changed them
  com::Object app = com::CreateObject("Excel.Application");
  EXPECT_TRUE(Control(app, {"cell", "Cut"}).Get("Enabled").ToBool());
  EXPECT_TRUE(Control(app, {"cell", "Copy"}).Get("Enabled").ToBool());
  EXPECT_EQ("", Control(app, {"File", "Send To", "Mail Recipient (as Attachment)..."}).Get("OnAction").ToString());
  EXPECT_TRUE(Control(app, {"File", "Send To", "Mail Recipient"}).Get("Enabled").ToBool());
  app.Call("Quit");
}

TEST_F(MenuHostsWithStandIn, WordLeavesMailRecipientEnabledForTheNextSession) {
  {
    com::Object app = com::CreateObject("Word.Application");
    NewDocument(app, {{"KZM_Product_Code", "VRAX"}, {"KZM_Template_Version", "2007"}}).Call("Activate");
    NewDocument(app, {}).Call("Activate");
    app.Get("Documents").ToObject().Call("Item", 1).ToObject().Call("Activate");
    EXPECT_FALSE(Control(app, {"File", "Send To", "Mail Recipient"}).Get("Enabled").ToBool());
    app.Call("Quit", 0);
    ASSERT_TRUE(WaitForHostCount(Host::Word, 0));
  }
  com::Object app = com::CreateObject("Word.Application");
  EXPECT_TRUE(Control(app, {"File", "Send To", "Mail Recipient"}).Get("Enabled").ToBool());
  EXPECT_TRUE(app.Get("NormalTemplate").ToObject().Get("Saved").ToBool());
  app.Call("Quit", 0);
}

TEST_F(MenuHostsWithStandIn, UpdateMenuBringsTheEntriesOfTheOpenPopupUpToDate) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object manager = app.Get("COMAddIns").ToObject().Call("Item", "KZMMenu.dsrKZMMenuWord").ToObject().Get(
      "Object").ToObject().Get("clsMenuManager").ToObject();
  NewDocument(app, {{"KZM_Product_Code", "VRAX"}, {"KZM_Template_Menu_Type", "CX"},
                    {"KZM_Template_Accepted", "true"}, {"KZM_Template_Version", "2007"}});
  com::Object popup = MenuBar(app, "Menu Bar").Call("FindControl", com::Variant::Missing(), com::Variant::Missing(),
                                                    "VRAXCX").ToObject();
  ASSERT_FALSE(popup.IsNothing());
  com::Object entries = popup.Get("CommandBar").ToObject();
  const char* tags[] = {"SignOff", "SignOffNA", "SignOffCheck", "ClearSO", "ReviewChanges", "Common_Tickmarks"};
  auto entry = [&](const char* tag) {
    return entries.Call("FindControl", com::Variant::Missing(), com::Variant::Missing(), std::string(tag)).ToObject();
  };
  // the entries the list does not hold are added as the popup's own
  for (const char* tag : tags)
    if (entry(tag).IsNothing())
      entries.Get("Controls").ToObject().Call("Add", 1, com::Variant::Missing(), com::Variant::Missing(),
                                              com::Variant::Missing(), true).ToObject().Let("Tag", std::string(tag));
  const struct {
    const char* sos;
    const char* cms;
    std::vector<bool> enabled;  // in the order of tags
  } cases[] = {
      {"True", "", {true, true, false, true, false, true}},
      {"", "", {false, false, false, false, false, true}},
      {"", "True", {false, false, true, true, false, true}},
  };
  Answer("GetVraxMenuType", "cx");
  app.Get("NormalTemplate").ToObject().Let("Saved", true);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.enabled));
    Answer("CxHasSOs", c.sos);
    Answer("CxHasCMs", c.cms);
    manager.Call("UpdateMenu", "KZM");
    std::vector<bool> enabled;
    for (const char* tag : tags) enabled.push_back(entry(tag).Get("Enabled").ToBool());
    EXPECT_EQ(c.enabled, enabled);
  }
  EXPECT_TRUE(app.Get("NormalTemplate").ToObject().Get("Saved").ToBool());
  app.Call("Quit", 0);
}

}  // namespace
