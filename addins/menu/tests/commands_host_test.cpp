// The menu commands in the real Word and Excel hosts of a fresh prefix, with KZMMenu.dll,
// KZMVLMR.dll and KZMTickmarks.dll loaded together and the suite's macro files in the add-ins
// folder: clicks on the menu's own controls through the host's automation reach the Office
// connection point, the broker and the main application (its tree window appears), start the
// desktop launcher, and create the reference-link opener by class ID.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host_machine.h"
#include "office/application.h"
#include "office/macros.h"
#include "shared/basKitraActiveXManager.h"
#include "ui/automation.h"
#include "ui/windows.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/recordfile.h"
#include "win/registry.h"

namespace {

using office::Host;
using namespace office_test;

const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns\\";
const std::string kMain = "C:\\Program Files\\KZM\\Kitra\\KZMKitra.exe";
constexpr const char* kStandins = "C:\\Program Files\\Kitra Test\\HolcStandin.dll";
constexpr TestAddIn kHolc = {"HOLC.WordAddInDesigner", "{6F1E0100-0000-4000-8000-0000000CC001}"};

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(KITRA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class MenuCommands : public HostMachine {
 protected:
  MenuCommands()
      : HostMachine({"KZMMenu.dsrKZMMenuWord", "KZMMenu.dsrKZMMenuExcel", "KZMVLMR.Connect", "KZMVLMR.ExcelConnect",
                     "KZMTickmarks.KZMWordTickmarksToolbar", "KZMTickmarks.KZMExcelTickmarkToolbar"}) {
    EXPECT_TRUE(m.prefix().runSetup(true));
    for (const char* f : {"VRAXWordVBACommon.dot", "VRAXExcelVBACommon.xla"})
      InstallStandin(f, kAddIns + f);
    // Both brands installed (the sample holds the sister brand's marker): the default brand's menu.
    win::CreateDirectory(kAddIns + "KZM");
    EXPECT_TRUE(win::WriteFileBytes(kAddIns + "KZM\\Installed.txt", ""));
  }
  ~MenuCommands() override {
    // what the test left running of the machine ends here, on purpose
    m.EndPrograms();
  }
  void InstallStandin(const std::string& name, const std::string& windowsPath) {
    ASSERT_TRUE(win::WriteFileBytes(windowsPath, ReadSource("addins/menu/tests/standins/" + name)));
  }
  static com::Object App(Host kind) {
    return com::CreateObject(kind == Host::Word ? "Word.Application" : "Excel.Application");
  }
  static com::Object User(const com::Object& app) { return app.Get("KitraUserActions").ToObject(); }
  // A new audit program of the default product, activated by the user after another document.
  static com::Object ActivateAuditProgram(const com::Object& app) {
    com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
    com::Object props = doc.Get("CustomDocumentProperties").ToObject();
    props.Call("Add", "KZM_Product_Code", false, 4, "VRAX");
    props.Call("Add", "KZM_Template_Menu_Type", false, 4, "CX");
    com::Object other = app.Get("Documents").ToObject().Call("Add").ToObject();
    User(app).Call("ActivateWindow", other);
    User(app).Call("ActivateWindow", doc);
    return doc;
  }
  static bool TreeWindowUp(const std::string& company) {
    return e2e::WaitUntil(
        [&] {
          return ui::FindWindow(std::string_view(basKitraActiveXManager::MainWindowClassName),
                                basKitraActiveXManager::BuildAppCaption(company)) != 0;
        },
        60000);
  }
  std::vector<std::string> AddInErrors(Host kind) {
    std::vector<std::string> out;
    for (const auto& r : office::ReadAddInErrors(kind)) out.push_back(r.where + ": " + r.description);
    return out;
  }
};

TEST_F(MenuCommands, CreateANewWorkpaperFromWordsMenuOpensTheTree) {
  com::Object app = App(Host::Word);
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  User(app).Call("ActivateWindow", doc);
  ASSERT_TRUE(User(app).Call("ClickControl", "Menu Bar", "&KZM", "&Create a New Workpaper").ToBool());
  EXPECT_TRUE(TreeWindowUp("KZM"));
  EXPECT_TRUE(AddInErrors(Host::Word).empty());
}

TEST_F(MenuCommands, TheSisterBrandsMenuOpensTheSisterBrandsTree) {
  com::Object app = App(Host::Word);
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  User(app).Call("ActivateWindow", doc);
  ASSERT_TRUE(User(app).Call("ClickControl", "Menu Bar", "&ZM&&R", "&Create a New Workpaper").ToBool());
  EXPECT_TRUE(TreeWindowUp("ZMR"));
}

TEST_F(MenuCommands, TheLettersNewStartsTheDesktopLauncher) {
  com::Object app = App(Host::Word);
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  com::Object props = doc.Get("CustomDocumentProperties").ToObject();
  props.Call("Add", "KZM_Product_Code", false, 4, "TOVN");
  props.Call("Add", "KZM_Template_Version", false, 4, "2004");
  props.Call("Add", "KZM_Template_File", false, 4, doc.Get("AttachedTemplate").ToObject().Get("Name").ToString());
  com::Object other = app.Get("Documents").ToObject().Call("Add").ToObject();
  User(app).Call("ActivateWindow", other);
  User(app).Call("ActivateWindow", doc);
  // The letter's toolbar is up with its three buttons.
  com::Object letterBar = app.Get("CommandBars").ToObject().Call("Item", "TOVK_ToolBar").ToObject();
  EXPECT_EQ(letterBar.Get("Controls").ToObject().Get("Count").ToLong(), 3);
  ASSERT_TRUE(User(app).Call("ClickControl", "Menu Bar", "&KZM", "&Create a New Workpaper").ToBool());
  EXPECT_TRUE(TreeWindowUp("KZM"));
  EXPECT_TRUE(AddInErrors(Host::Word).empty());
}

TEST_F(MenuCommands, SearchDisclosuresReachesTheSearchAndWritesTheAlertsBackAsABoolean) {
  ui::automation::ScriptDialogs(true);
  com::Object app = App(Host::Word);
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  doc.Get("CustomDocumentProperties").ToObject().Call("Add", "KZM_Product_Code", false, 4, "VANTRELLIBRARY");
  com::Object other = app.Get("Documents").ToObject().Call("Add").ToObject();
  User(app).Call("ActivateWindow", other);
  User(app).Call("ActivateWindow", doc);
  app.Let("DisplayAlerts", -2);
  ASSERT_TRUE(User(app).Call("ClickControl", "Menu Bar", "&KZM", "&Search Disclosures").ToBool());
  // The main application's search came up (closed unanswered by the dialog scripting).
  ASSERT_TRUE(e2e::WaitUntil([] { return !ui::automation::ReadDialogTranscript().empty(); }, 60000));
  EXPECT_EQ(ui::automation::ReadDialogTranscript()[0].process.rfind("KZMKitra", 0), 0u)
      << ui::automation::ReadDialogTranscript()[0].process;
  // Word's message-box level -2 comes back as True (-1): the recorded value is a Boolean.
  EXPECT_EQ(app.Get("DisplayAlerts").ToLong(), -1);
}

TEST_F(MenuCommands, AnAuditProgramCommandReachesThePracticeAidAddIn) {
  com::Object app = App(Host::Word);
  com::Object doc = ActivateAuditProgram(app);
  win::ScriptMsgBoxAnswer(win::vbNo, "Are you sure?");
  ASSERT_TRUE(User(app).Call("ClickControl", "Menu Bar", "&KZM", "Clear A&ll Sign-offs/Checkmarks").ToBool());
  std::vector<std::string> boxes;
  for (const win::MsgBoxRecord& b : win::ReadMsgBoxTranscript()) boxes.push_back(b.text);
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "Are you sure?"), boxes.end());
  EXPECT_TRUE(AddInErrors(Host::Word).empty());
}

TEST_F(MenuCommands, ContentSettingsCreatesTheLinkOpenerWhoseDialogIsDrivenByAutomation) {
  com::Object app = App(Host::Excel);
  com::Object wb = app.Get("Workbooks").ToObject().Call("Add").ToObject();
  User(app).Call("ActivateWindow", wb);
  // The location dialog in the opener's own process, answered as the user would.
  ui::automation::ScriptDialogs(true);
  ui::automation::ScriptDialog("Set Location of Reference Materials",
                               ui::automation::DialogScript().Press("radNone").Press("cmdOK"));
  ASSERT_TRUE(User(app).Call("ClickControl", "Worksheet Menu Bar", "&KZM", "Content &Settings").ToBool());
  auto dialogs = ui::automation::ReadDialogTranscript();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].outcome, "answered");
  EXPECT_EQ(dialogs[0].process.rfind("Tethrix", 0), 0u) << dialogs[0].process;
  std::string stored;
  win::RegReadString(win::HKEY_CURRENT_USER, "Software\\KZM\\Tethrix\\Location", "", &stored);
  EXPECT_EQ(stored, "4");
  EXPECT_TRUE(AddInErrors(Host::Excel).empty());
}

TEST_F(MenuCommands, BuilderReferenceItemsOfAnAuditProgramReachTheBuildersHandler) {
  m.Install(testing_support::BuildPath("addins/menu/libholc_standin.so"), kStandins);
  RegisterAddIn(Host::Word, kHolc, 3, kStandins);
  win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\KitraTest\\HOLC", "Enabled", "1");
  com::Object app = App(Host::Word);
  com::Object doc = ActivateAuditProgram(app);
  ASSERT_TRUE(User(app).Call("ClickControl", "Menu Bar", "&KZM", "Insert &Workpaper Reference...").ToBool());
  std::vector<std::string> calls;
  for (const auto& f : win::records::ReadLines(m.dir() + "/holc-standin.log")) calls.push_back(f.at(0));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "InsertWpRefHandler");
  // The builder's own entries stay out while its menu is not enabled.
  EXPECT_THROW(User(app).Call("ClickControl", "Menu Bar", "&KZM", "&Refresh Data"), vb::Error);
}

TEST_F(MenuCommands, WithoutTheConnectionPointExcelCreatesThroughTheWorkpapersAddIn) {
  win::RegDeleteTree(win::HKEY_CLASSES_ROOT, "KZMTSelector.KZMTreeSelector");
  win::CreateDirectory("C:\\Program Files\\Kitra Test");
  InstallStandin("YRBX2.xla", "C:\\Program Files\\Kitra Test\\YRBX2.xla");
  com::Object app = App(Host::Excel);
  app.Get("AddIns").ToObject().Call("Add", "C:\\Program Files\\Kitra Test\\YRBX2.xla").ToObject().Let("Installed", true);
  com::Object wb = app.Get("Workbooks").ToObject().Call("Add").ToObject();
  User(app).Call("ActivateWindow", wb);
  ASSERT_TRUE(User(app).Call("ClickControl", "Worksheet Menu Bar", "&KZM", "&Create a New Workpaper").ToBool());
  std::vector<std::string> macros;
  for (const office::MacroCall& c : office::ReadMacroCalls(Host::Excel)) macros.push_back(c.macro);
  EXPECT_NE(std::find(macros.begin(), macros.end(), "YRBX2_CreateNewWorkbook"), macros.end());
  for (const win::MsgBoxRecord& b : win::ReadMsgBoxTranscript())
    EXPECT_EQ(b.text.find("cannot be created"), std::string::npos) << b.text;
}

// Documents with hostile engagement properties: each gets the base menu or the menu-type message,
// and the host goes on.
TEST_F(MenuCommands, BadProductAndMenuTypePropertiesGiveTheBaseMenuOrTheMessage) {
  struct Case {
    const char* what;
    com::Variant product, menuType;  // Empty: not set
    const char* message;             // the menu-type message's type, or nullptr for the base menu
  } cases[] = {
      {"empty product", com::Variant(""), com::Variant(), nullptr},
      {"unknown product", com::Variant("XYZZY"), com::Variant(), nullptr},
      {"1,000 characters", com::Variant(std::string(1000, 'P')), com::Variant(), nullptr},
      {"a number", com::Variant(42), com::Variant(), nullptr},
      {"no menu type", com::Variant("VRAX"), com::Variant(), "VRAX"},
      {"empty menu type", com::Variant("VRAX"), com::Variant(""), "VRAX"},
      {"unknown menu type", com::Variant("VRAX"), com::Variant("ZZ"), "VRAXZZ"},
      {"menu type in lower case", com::Variant("VRAX"), com::Variant("cl"), "VRAXcl"},
      {"menu type of 1,000 characters", com::Variant("VRAX"), com::Variant(std::string(1000, 'C')), ""},
      {"menu type a number", com::Variant("VRAX"), com::Variant(7), "VRAX7"},
  };
  com::Object app = App(Host::Word);
  com::Object blank = app.Get("Documents").ToObject().Call("Add").ToObject();
  for (const Case& c : cases) {
    win::ClearMsgBoxTranscript();
    com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
    com::Object props = doc.Get("CustomDocumentProperties").ToObject();
    for (auto [name, value] : {std::pair{"KZM_Product_Code", c.product}, std::pair{"KZM_Template_Menu_Type", c.menuType}})
      if (!value.IsEmpty()) props.Call("Add", name, false, value.IsString() ? 4 : 1, value);
    User(app).Call("ActivateWindow", blank);
    User(app).Call("ActivateWindow", doc);
    std::vector<std::string> boxes;
    for (const win::MsgBoxRecord& b : win::ReadMsgBoxTranscript()) boxes.push_back(b.text);
    com::Object popup = app.Get("CommandBars").ToObject().Call("Item", "Menu Bar").ToObject().Get("Controls").ToObject()
                            .Call("Item", "&KZM").ToObject();
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes.empty()) << c.what;
      com::Object first = popup.Get("Controls").ToObject().Call("Item", 1).ToObject();
      EXPECT_EQ(first.Get("Tag").ToString(), "YRBX_Create") << c.what;
    } else {
      std::string want = "Kitra Menu is not set up to handle menus of type VRAX";
      want += *c.message ? std::string(c.message).substr(4) : std::string(1000, 'C');
      EXPECT_NE(std::find(boxes.begin(), boxes.end(), want), boxes.end()) << c.what;
    }
    doc.Call("Close", 0);
  }
  EXPECT_EQ(app.Get("Name").ToString(), "Microsoft Word");
  EXPECT_TRUE(AddInErrors(Host::Word).empty());
}

}  // namespace
