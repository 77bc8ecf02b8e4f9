// KZMVLMR.dll as kitra-setup installs it: its registration as the Word and Excel add-in and as
// in-process classes, both member tables in slot order, and the client profile asked in process
// without any host, with the profile form driven by automation.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <memory>

#include "com/com.h"
#include "fake_host.h"
#include "practice/Connect.h"
#include "practice/ExcelConnect.h"
#include "shared/interfaces.h"
#include "testing/error_of.h"
#include "testing/temp_prefix.h"
#include "ui/automation.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/registry.h"
#include "xml/dom.h"

namespace {

// Word class member names in dispatch-id order. BothMemberTablesStandInSlotOrder expects each id
// to be one above the previous, starting at 1.
const std::vector<std::string> kConnectMembers = {
    "WordApp", "DocumentBeforeSave", "FieldEditor", "Signoff", "SignoffNA", "ClearSignOffs", "ClearSignOffsQuiet",
    "ClearWpRef", "ClearWpRefQuiet", "DisplayPCs", "PrintPCs", "Diagnostic", "ConfigSignOff",
    "InsertPracticalConsideration", "SignOffCheck", "Finalize", "SuppressSaveAs", "RefreshFields", "GetVraxType",
    "GetVraxMenuType", "IsHvtActive", "ProfileData", "ReviewChanges", "SetSaveFlag", "SetDoingVersions", "CxHasPCs",
    "CxHasSOs", "CxHasCMs", "TreeSelectProfileData", "TreeSelectProfileDataForm", "StuffProperties",
    "IsCheckMarkCell", "IsSignOffCell", "ProtectWordDoc", "GetTemplateID", "GetTemplateVersion", "GetProductCode",
    "GetAllProductsCode", "GetBookAcronym", "NewClearWpRef", "GetTemplateTitle", "GetTemplateFile",
    "SetForceShareFlag", "RemovePCs", "InsertComment", "FilePrintDefault", "FilePrint", "SetPrintHeaderFooters",
    "GetPrintHeaderFooters", "SetCompanyID"};
// The same for the Excel class. Members shared with the Word class sit in a different order here,
// so each class numbers its own slots.
const std::vector<std::string> kExcelConnectMembers = {
    "ExcelApp", "GetFieldValue", "GetVraxType", "GetVraxMenuType", "IsHvtActive", "ProfileData", "ConfigSignOff",
    "SignOffCheck", "ClearSignOffs", "ClearSignOffsQuiet", "IsCheckMarkCell", "IsSignOffCell", "DisplayPCs",
    "PrintPCs", "GetArePCsShown", "CxHasPCs", "CxHasSOs", "CxHasCMs", "Signoff", "SignoffNA", "ProtectExcelDoc",
    "ClearWpRefQuiet", "ClearWpRef", "GetTemplateID", "GetTemplateVersion", "GetProductCode", "GetAllProductsCode",
    "GetBookAcronym", "NewClearWpRef", "GetTemplateTitle", "StuffProperties", "GetTemplateFile", "RemovePCs",
    "SetCompanyID"};

// Each test starts with setup run into a fresh TempPrefix p. Write places a file at a Windows path
// inside it, Read returns a file's bytes, and Boxes lists each message box shown as title|text.
class InstalledAddIn : public ::testing::Test {
 protected:
  InstalledAddIn() { EXPECT_TRUE(p.runSetup(true)); }
  void Write(const std::string& windowsPath, const std::string& text) { p.writeHostFile(p.host(windowsPath), text); }
  std::string Read(const std::string& windowsPath) {
    std::string data;
    win::ReadFileBytes(windowsPath, &data);
    return data;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& r : win::ReadMsgBoxTranscript()) out.push_back(r.title + "|" + r.text);
    return out;
  }
  testing_support::TempPrefix p;
};

// Both add-ins must be registered under the current user with LoadBehavior 3. Their ProgIDs must
// resolve to classes whose in-process server is the installed DLL, and both check box pictures
// must be installed beside it, non-empty.
TEST_F(InstalledAddIn, IsRegisteredAsTheWordAndExcelAddInAndAsInProcessClasses) {
  const struct {
    const char* key;
    const char* progId;
  } cases[] = {{"Software\\Microsoft\\Office\\Word\\Addins\\KZMVLMR.Connect", "KZMVLMR.Connect"},
               {"Software\\Microsoft\\Office\\Excel\\Addins\\KZMVLMR.ExcelConnect", "KZMVLMR.ExcelConnect"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progId);
    win::DWORD behavior = 0;
    EXPECT_TRUE(win::RegReadDword(win::HKEY_CURRENT_USER, c.key, "LoadBehavior", &behavior));
    EXPECT_EQ(3u, behavior);
    std::string clsid, server;
    ASSERT_TRUE(com::CLSIDFromProgID(c.progId, &clsid));
    EXPECT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", &server));
    EXPECT_EQ("C:\\Program Files\\Common Files\\KZM\\AddIns\\KZMVLMR.dll", server);
  }
  EXPECT_TRUE(win::GetFileSize("C:\\Program Files\\Common Files\\KZM\\AddIns\\Images\\Checkbox.Checked.jpg") > 0);
  EXPECT_TRUE(win::GetFileSize("C:\\Program Files\\Common Files\\KZM\\AddIns\\Images\\Checkbox.Unchecked.jpg") > 0);
}

// Runs setup with false and still requires both check box pictures to be present and non-empty.
TEST(InstalledPictures, EveryPrefixHasTheCheckBoxPicturesWithoutTheSample) {
  testing_support::TempPrefix p;
  ASSERT_TRUE(p.runSetup(false));
  for (const char* picture : {"Checkbox.Checked.jpg", "Checkbox.Unchecked.jpg"})
    EXPECT_GT(win::GetFileSize(std::string("C:\\Program Files\\Common Files\\KZM\\AddIns\\Images\\") + picture), 0) << picture;
}

TEST_F(InstalledAddIn, BothMemberTablesStandInSlotOrder) {
  const struct {
    const char* progId;
    const std::vector<std::string>* members;
  } cases[] = {{"KZMVLMR.Connect", &kConnectMembers}, {"KZMVLMR.ExcelConnect", &kExcelConnectMembers}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progId);
    com::Object o = com::CreateObject(c.progId);
    // Ids must start at 1, so previous begins at 0.
    com::DispId previous = 0;
    for (const std::string& m : *c.members) {
      com::DispId id = o->GetIDOfName(m);
      EXPECT_EQ(previous + 1, id) << m;
      previous = id;
    }
    // An unknown name yields DISPID_UNKNOWN rather than an error.
    EXPECT_EQ(com::DISPID_UNKNOWN, o->GetIDOfName("NoSuchMember"));
    EXPECT_EQ(c.progId == std::string("KZMVLMR.Connect") ? "Connect" : "ExcelConnect", o->TypeName());
  }
  com::Object connect = com::CreateObject("KZMVLMR.Connect");
  // the print switch is the add-in's own, readable back
  bool show = false;
  // The switch is passed by reference. After setting it false, the getter must read false.
  connect.Call("SetPrintHeaderFooters", com::ByRef(show));
  EXPECT_FALSE(connect.Call("GetPrintHeaderFooters").ToBool());
}

// The suite's tables of both interfaces are the members above, and every member answers at its slot
// on the add-in's objects under any letter case; the properties read back the object they are set to.
TEST_F(InstalledAddIn, EveryMemberOfTheInterfaceTablesAnswersOnTheAddInsObjects) {
  const struct {
    const com::Interface& interface;
    const char* progId;
    const std::vector<std::string>* members;
  } cases[] = {{interfaces::Connect::kInterface, interfaces::Connect::kProgID, &kConnectMembers},
               {interfaces::ExcelConnect::kInterface, interfaces::ExcelConnect::kProgID, &kExcelConnectMembers}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progId);
    // Sizes are asserted first so the index loop below stays inside both tables.
    ASSERT_EQ(c.members->size(), c.interface.members.size());
    com::Object o = com::CreateObject(c.progId);
    auto application = std::make_shared<com::DispatchBase>("Application");
    application->DeclareEvents();  // the add-in listens to its host's events
    com::Object host(application);
    for (std::size_t i = 0; i < c.members->size(); ++i) {
      const com::Member& m = c.interface.members[i];
      EXPECT_EQ((*c.members)[i], m.name);
      std::string lower(m.name), upper(m.name);
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      for (const std::string& name : {std::string(m.name), lower, upper})
        EXPECT_EQ(c.interface.SlotOf(m), o->GetIDOfName(name)) << name;
      // Only PropertyByRef members get the round trip. Each must start as Nothing and return to
      // Nothing once set to an empty object.
      if (m.kind != com::MemberKind::PropertyByRef) continue;
      EXPECT_TRUE(o.Get(m.name).IsNothing()) << m.name;
      o.Set(m.name, host);
      EXPECT_TRUE(o.Get(m.name).ToObject().Is(host)) << m.name;
      o.Set(m.name, com::Object());
      EXPECT_TRUE(o.Get(m.name).IsNothing()) << m.name;
    }
  }
}

// A member that both classes have is one member for a caller binding by name: the same kind on both
// objects. The members of one class only are missing from the other's object, so that a caller
// asking the other host's class gets 438.
TEST_F(InstalledAddIn, MembersOfOneNameAreAlikeOnBothClassesAndTheOthersOnOneOnly) {
  const com::Interface& word = interfaces::Connect::kInterface;
  const com::Interface& excel = interfaces::ExcelConnect::kInterface;
  // A name found on both tables must have the same member kind on both.
  for (const com::Member& m : word.members) {
    const com::Member* other = excel.Find(m.name);
    if (other) {
      EXPECT_EQ(other->kind, m.kind) << m.name;
    }
  }
  const struct {
    const com::Member& member;
    bool onWord, onExcel;
  } cases[] = {
      {interfaces::PracticeAid::SetCompanyID, true, true},
      {interfaces::PracticeAid::GetVraxMenuType, true, true},
      {interfaces::PracticeAid::CxHasPCs, true, true},
      {interfaces::PracticeAid::Signoff, true, true},
      {interfaces::Connect::SignoffNA, true, true},
      {interfaces::Connect::IsCheckMarkCell, true, true},
      {interfaces::ExcelConnect::GetArePCsShown, false, true},
      {interfaces::Connect::GetPrintHeaderFooters, true, false},
      {interfaces::Connect::SetPrintHeaderFooters, true, false},
      {interfaces::Connect::SetSaveFlag, true, false},
      {interfaces::Connect::DocumentBeforeSave, true, false},
      {interfaces::Connect::ReviewChanges, true, false},
  };
  com::Object wordObject = com::CreateObject(interfaces::Connect::kProgID);
  com::Object excelObject = com::CreateObject(interfaces::ExcelConnect::kProgID);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.member.name));
    EXPECT_EQ(word.Find(c.member.name) != nullptr, c.onWord);
    EXPECT_EQ(excel.Find(c.member.name) != nullptr, c.onExcel);
    EXPECT_EQ(wordObject->GetIDOfName(c.member.name) != com::DISPID_UNKNOWN, c.onWord);
    EXPECT_EQ(excelObject->GetIDOfName(c.member.name) != com::DISPID_UNKNOWN, c.onExcel);
    // A member missing from a class fails with 438. Word-only members are called on the Excel
    // object with no arguments, and the Excel-only one on the Word object with one empty object.
    if (!c.onExcel) {
      EXPECT_EQ(testing_support::ErrorOf([&] { excelObject.Call(c.member.name); }), 438);
    }
    if (!c.onWord) {
      EXPECT_EQ(testing_support::ErrorOf([&] { wordObject.Call(c.member.name, com::Object()); }), 438);
    }
  }
}

// Drives the client profile form through automation while the Word class asks for the profile,
// then reads the XML field data file back.
class ProfileRequest : public InstalledAddIn {
 protected:
  // The main application's request: the class created in process, the company passed first.
  std::string Ask(std::string& folder, std::function<void(ui::automation::FormDriver&)> script) {
    com::Object connect = com::CreateObject("KZMVLMR.Connect");
    std::string company = "KZM";
    connect.Call("SetCompanyID", com::ByRef(company));
    ui::automation::WhenShown("frmClientProfile", std::move(script));
    // Position is in twips. The form divides by 15, so it opens at left 200 and top 100 pixels.
    std::int32_t top = 1500, left = 3000;
    std::string profile =
        connect.Call("TreeSelectProfileDataForm", com::ByRef(folder), com::ByRef(top), com::ByRef(left)).ToString();
    // No registered script may be left pending, which shows the form was actually displayed.
    EXPECT_EQ(0u, ui::automation::PendingScripts());
    return profile;
  }
  std::string Element(const std::string& file, const std::string& name) {
    xml::Document d;
    if (!d.load(file)) return "<unreadable>";
    xml::Node n = d.selectSingleNode("root/" + name);
    return n.isNothing() ? "<none>" : n.text();
  }
};

// The field data file sits one folder above the document folder. The form therefore opens on that
// folder, with the view locked and the prior-information caption, and shows the placeholder name
// as empty.
TEST_F(ProfileRequest, AnEngagementFolderAboveTheDocumentsIsShownAndItsTwoElementsUpdated) {
  Write("C:\\Clients\\ABC\\KzmFieldData.xml",
        "<root><ClientName>[Client Name]</ClientName><BalanceSheetDate/><Partner>Lee</Partner></root>");
  Write("C:\\Clients\\ABC\\2004\\keep.txt", "x");
  std::string folder = "C:\\Clients\\ABC\\2004";
  std::string profile = Ask(folder, [](ui::automation::FormDriver& f) {
    EXPECT_EQ("Documents - Engagement Folder and Information (Share Data)", f.Caption());
    EXPECT_EQ("C:\\Clients\\ABC", f.Text("txtEngagementFolder"));
    EXPECT_FALSE(f.Get("fldrEngagementFolder", "Enabled").ToBool());
    EXPECT_EQ(0, f.Get("lblInstructions1", "Caption").ToString().find("Prior engagement information exists"));
    EXPECT_EQ("", f.Text("txtClientName"));  // a placeholder is no name
    f.SetText("txtClientName", "Acme Holdings");
    // A time of day is set on purpose, since the profile must keep only the date.
    f.Set("dtEngagement", "Value", com::Variant(com::Date::FromParts(2004, 6, 30, 14, 30, 0)));
    f.Press("cmdOK");
  });
  // The profile is the share flag, name and date joined by commas. The folder comes back with a
  // trailing backslash, and only ClientName and BalanceSheetDate change while Partner keeps its
  // value.
  EXPECT_EQ("0,Acme Holdings,6/30/2004", profile);
  EXPECT_EQ("C:\\Clients\\ABC\\2004\\", folder);
  EXPECT_EQ("Acme Holdings", Element("C:\\Clients\\ABC\\KzmFieldData.xml", "ClientName"));
  EXPECT_EQ("6/30/2004", Element("C:\\Clients\\ABC\\KzmFieldData.xml", "BalanceSheetDate"));
  EXPECT_EQ("Lee", Element("C:\\Clients\\ABC\\KzmFieldData.xml", "Partner"));
}

// With no field data anywhere, the view is usable. Choosing the mirror of C:\Clients\XYZ puts that
// real folder in the text box, OK copies the blank data file there, and the document folder's
// mirror is left under the temp path.
TEST_F(ProfileRequest, AFolderChosenInTheMirrorGetsTheBlankFieldDataFile) {
  Write("C:\\Clients\\XYZ\\2005\\keep.txt", "x");
  std::string folder = "C:\\Clients\\XYZ\\2005\\";
  std::string temp = win::GetTempPath();
  std::string profile = Ask(folder, [&](ui::automation::FormDriver& f) {
    EXPECT_TRUE(f.Get("fldrEngagementFolder", "Enabled").ToBool());
    EXPECT_EQ("C:\\Clients\\XYZ\\2005", f.Text("txtEngagementFolder"));
    f.Set("fldrEngagementFolder", "Path", temp + "Clients\\XYZ");
    EXPECT_EQ("C:\\Clients\\XYZ", f.Text("txtEngagementFolder"));
    f.SetText("txtClientName", "Xyz Inc");
    f.Press("cmdOK");
  });
  // Only the start is checked, because the date is the form's default from vb::Date().
  EXPECT_EQ(0u, profile.find("0,Xyz Inc,"));
  EXPECT_EQ("Xyz Inc", Element("C:\\Clients\\XYZ\\KzmFieldData.xml", "ClientName"));
  EXPECT_TRUE(win::GetFileAttributes(temp + "Clients\\XYZ\\2005") != win::INVALID_FILE_ATTRIBUTES);
}

// The comma is refused first. Next, C:\Clients\AB is refused because it only shares letters with
// C:\Clients\ABC. Each refusal keeps the form visible, Cancel then gives an empty profile, and the
// refused folder gets no data file.
TEST_F(ProfileRequest, ANameWithACommaOrAFolderThatOnlySharesLettersIsRefusedAndTheFormStays) {
  Write("C:\\Clients\\AB\\keep.txt", "x");
  Write("C:\\Clients\\ABC\\2004\\keep.txt", "x");
  std::string folder = "C:\\Clients\\ABC\\2004\\";
  std::string profile = Ask(folder, [](ui::automation::FormDriver& f) {
    f.SetText("txtClientName", "Smith, Jones & Co");
    f.SetText("txtEngagementFolder", "C:\\Clients\\AB");
    f.Press("cmdOK");
    EXPECT_TRUE(f.IsVisible());
    f.SetText("txtClientName", "Smith Jones & Co");
    f.Press("cmdOK");
    EXPECT_TRUE(f.IsVisible());
    f.Press("cmdCancel");
  });
  EXPECT_EQ("", profile);
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("Kitra|The client name cannot contain a comma."));
  // The message ends with the document folder as passed, trailing backslash included.
  EXPECT_EQ("Kitra|You have entered an invalid folder. The folder must lie within the current document path "
            "below:\r\n\r\nC:\\Clients\\ABC\\2004\\\r\n\r\nPlease try again.",
            boxes[1]);
  EXPECT_FALSE(win::GetFileSize("C:\\Clients\\AB\\KzmFieldData.xml") >= 0);
}

// Checking the box blanks the folder. OK then gives a profile starting with 1 and writes no field
// data file at either level.
TEST_F(ProfileRequest, TheOwnDataBoxWritesNoFileAndCancelGivesNothing) {
  Write("C:\\Clients\\QRS\\2006\\keep.txt", "x");
  std::string folder = "C:\\Clients\\QRS\\2006";
  std::string profile = Ask(folder, [](ui::automation::FormDriver& f) {
    f.SetText("txtClientName", "Qrs");
    f.Press("chkShare");
    EXPECT_EQ("", f.Text("txtEngagementFolder"));
    f.Press("cmdOK");
  });
  EXPECT_EQ(0u, profile.find("1,Qrs,"));
  EXPECT_LT(win::GetFileSize("C:\\Clients\\QRS\\KzmFieldData.xml"), 0);
  EXPECT_LT(win::GetFileSize("C:\\Clients\\QRS\\2006\\KzmFieldData.xml"), 0);
  // Reset because the first Ask passed folder by reference and may have changed it.
  folder = "C:\\Clients\\QRS\\2006";
  // Closing the form from its control menu counts as Cancel, so the profile is empty.
  EXPECT_EQ("", Ask(folder, [](ui::automation::FormDriver& f) { f.Close(); }));
}

// The readers of the active document, through a stand-in Word application.
TEST(ConnectReaders, AllProductsCodeAndTheWordReadersFollowTheActiveDocument) {
  testing_support::TempPrefix prefix;
  auto app = practice_test::MakeFake("Application");
  // The Word application starts with no active document, and each case below swaps one in.
  app->Value("ActiveDocument", com::Variant::Nothing());
  auto connect = std::make_shared<Connect>();
  connect->SetWordApp(com::Object(app));
  const struct {
    std::vector<std::pair<std::string, std::string>> properties;
    const char* all;
  } cases[] = {
      {{{"KZM_Product_Code", "VRAX"}, {"KZM_Book_Acronym", "AUD"}}, "VRAX_AUD"},
      {{{"KZM_Product_Code", "VRAX"}}, "VRAX_"},
      {{{"KZM_Product_Code", "TOVN"}, {"KZM_Book_Acronym", "AUD"}}, "TOVN"},
      {{{"kzm_product_code", "VRAX"}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    (*app)["ActiveDocument"] = com::Variant(com::Object(practice_test::MakeDocument(c.properties)));
    EXPECT_EQ(c.all, com::Object(connect).Call("GetAllProductsCode").ToString());
  }
  (*app)["ActiveDocument"] = com::Variant(com::Object(practice_test::MakeDocument(
      {{"KZM_Template_Type", "AP"}, {"KZM_Template_Menu_Type", "AP"}, {"KZM_Template_ID", "AP-100"}})));
  // Type, menu type and ID come straight from their document properties. The title reads empty
  // when no title property exists.
  EXPECT_EQ("AP", com::Object(connect).Call("GetVraxType").ToString());
  EXPECT_EQ("AP", com::Object(connect).Call("GetVraxMenuType").ToString());
  EXPECT_EQ("AP-100", com::Object(connect).Call("GetTemplateID").ToString());
  EXPECT_EQ("", com::Object(connect).Call("GetTemplateTitle").ToString());
  // no document open: Word's error reaches the caller
  auto noDocs = practice_test::MakeFake("Application");
  // ActiveDocument fails with 4248, and GetProductCode must pass that same number to its caller.
  noDocs->Method("ActiveDocument", [](com::Args&) -> com::Variant { throw vb::Error(4248, "Word", "no document"); });
  connect->SetWordApp(com::Object(noDocs));
  EXPECT_EQ(4248, testing_support::ErrorOf([&] { com::Object(connect).Call("GetProductCode"); }));
}

}  // namespace
