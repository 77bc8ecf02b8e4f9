// The document's company and the yes/no questions about the document and the host, in process:
// company IDs from hostile properties, installed brands by their marker files, template years,
// documents started from the practice-management product, the builder's Word add-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "menu/clsMenuEventsHandler.h"
#include "menu/clsMenuManager.h"
#include "menu/KZMMenuTypeLib.h"
#include "menu/eMenuItems.h"
#include "menu_world.h"
#include "testing/error_of.h"
#include "ui/forms.h"
#include "win/registry.h"

namespace {

using menu_test::kAddIns;
using menu_test::MenuWorld;

class Detection : public MenuWorld {
 protected:
  Detection() {
    std::string lib = prefix.host(kAddIns + "KZMCommonLib.dll");
    std::filesystem::create_directories(std::filesystem::path(lib).parent_path());
    std::filesystem::copy_file(testing_support::BuildPath("common/libKZMCommonLib.so"), lib);
    // Markers above the add-ins folder that a company ID with ".." would reach.
    InstallFile("C:\\Program Files\\Common Files\\KZM\\Installed.txt");
    InstallFile("C:\\Program Files\\Common Files\\Installed.txt");
    manager = std::make_shared<clsMenuManager>();
    manager->SetobjAppInstance(App());
    manager->SetsCommandBarName("Menu Bar");
  }
  void Installed(bool kzm, bool zmr) {
    std::error_code ec;
    for (auto [id, on] : {std::pair{"KZM", kzm}, std::pair{"ZMR", zmr}}) {
      std::string marker = prefix.host(kAddIns + id + "\\Installed.txt");
      if (on) InstallFile(kAddIns + id + "\\Installed.txt", "");
      else std::filesystem::remove(marker, ec);
    }
  }
  void Fresh() {
    meta = std::make_shared<office::Metadata>();
    props = com::Object();
  }
  std::shared_ptr<clsMenuManager> manager;
};

TEST_F(Detection, CompanyFromTheDocumentOrTheInstalledBrands) {
  struct Case {
    const char* what;
    com::Variant property;  // Empty: none
    bool kzm, zmr;
    std::string company;
  } cases[] = {
      {"sister brand's document, default brand installed", com::Variant("ZMR"), true, false, "ZMR"},
      {"no property, nothing installed", com::Variant(), false, false, "KZM"},
      {"no property, only the sister brand", com::Variant(), false, true, "ZMR"},
      {"no property, both", com::Variant(), true, true, "KZM"},
      {"empty property, only the sister brand", com::Variant(""), false, true, "ZMR"},
      {"a path, only the sister brand", com::Variant("..\\.."), false, true, "ZMR"},
      {"a path, only the default brand", com::Variant("..\\..\\KZM"), true, false, "KZM"},
      {"slashes", com::Variant("../ZMR"), true, true, "KZM"},
      {"1,000 characters", com::Variant(std::string(1000, 'Z')), false, true, "ZMR"},
      {"a number", com::Variant(42), true, false, "42"},
  };
  for (const Case& c : cases) {
    Fresh();
    Installed(c.kzm, c.zmr);
    if (!c.property.IsEmpty()) SetProperty("KZM_Company_Acronym", c.property, c.property.IsString() ? 4 : 1);
    manager->IsKzmOrOther(Doc());
    EXPECT_EQ(manager->m_Company, c.company) << c.what;
    EXPECT_EQ(manager->kzmExists, c.kzm) << c.what;
    EXPECT_EQ(manager->zmrExists, c.zmr) << c.what;
    EXPECT_EQ(basBranding::GetCompanyID(), c.company) << c.what;
  }
  // An object without document properties (the Application) has no company of its own.
  Installed(false, true);
  manager->IsKzmOrOther(App());
  EXPECT_EQ(manager->m_Company, "ZMR");
}

TEST_F(Detection, TemplateYears) {
  struct Case {
    std::string code, version;
    bool later;
  } cases[] = {{"TOVN", "2004", false}, {"TOVN", "2005", true},   {"VRAX", "2003", true}, {"TOVN", "2004.1", true},
               {"HALDRIC", "", false},  {"", "3", true},          {"vrax", "2003", false},
               {"TOVN", std::string(1000, '2'), true}};
  for (const Case& c : cases) {
    Fresh();
    if (!c.code.empty()) SetProperty("KZM_Product_Code", c.code);
    if (!c.version.empty()) SetProperty("KZM_Template_Version", c.version);
    EXPECT_EQ(manager->Is2004OrGreater(), c.later) << c.code << " " << c.version.substr(0, 8);
  }
}

TEST_F(Detection, StartedFromThePracticeManagementProductWhileItsWindowLives) {
  const char* key = "Software\\KZM\\ZOLK_Common\\Instance Info";
  ui::Form live("frmTarv", "Tarv");
  live.Show();
  const win::DWORD liveHandle = live.hWnd();
  ui::Form gone("frmTarvGone", "Tarv");
  gone.Show();
  const win::DWORD goneHandle = gone.hWnd();
  gone.Unload();
  struct Case {
    const char* what;
    bool tarvId;
    int value;  // 0 none, 1 the live window, 2 a closed window, 3 a text value
    bool launched;
  } cases[] = {
      {"live window", true, 1, true},   {"no id", false, 1, false},       {"closed window", true, 2, false},
      {"no value", true, 0, false},     {"value of the wrong type", true, 3, false},
  };
  for (const Case& c : cases) {
    Fresh();
    win::RegDeleteTree(win::HKEY_CURRENT_USER, "Software\\KZM\\ZOLK_Common");
    if (c.tarvId) SetProperty("KZM_Tarv_Id", "E-17");
    if (c.value == 1) win::RegWriteDword(win::HKEY_CURRENT_USER, key, "Application Handle", liveHandle);
    if (c.value == 2) win::RegWriteDword(win::HKEY_CURRENT_USER, key, "Application Handle", goneHandle);
    if (c.value == 3) win::RegWriteString(win::HKEY_CURRENT_USER, key, "Application Handle", std::to_string(liveHandle));
    EXPECT_EQ(manager->bIsDocLanchedFromTarv(), c.launched) << c.what;
  }
  live.Unload();
}

TEST_F(Detection, BuilderWordAddInHandsItsMenuHandlerOver) {
  auto events = clsMenuEventsHandler::From(manager->m_MenuEventsHandler);
  auto previous = std::make_shared<com::DispatchBase>("Previous");
  events->clsHOLCMenuHandler = com::Object(previous);
  // Without the add-in: False, and the handler stays.
  EXPECT_FALSE(manager->IsWordHolcEnabled());
  EXPECT_TRUE(events->clsHOLCMenuHandler.Is(com::Object(previous)));

  bool enabled = false;
  auto handler = std::make_shared<com::DispatchBase>("HolcMenuHandler");
  auto holc = std::make_shared<com::DispatchBase>("WordAddInDesigner");
  holc->AddMethod("IsWordHolcEnabled", [&enabled](com::Args&) { return com::Variant(enabled ? "True" : "False"); });
  holc->AddMethod("GetMenuEventHandler", [handler](com::Args&) { return com::Variant(com::Object(handler)); });
  otherAddIns["HOLC.WordAddInDesigner"] = com::Object(holc);
  EXPECT_FALSE(manager->IsWordHolcEnabled());
  EXPECT_TRUE(events->clsHOLCMenuHandler.Is(com::Object(handler)));
  enabled = true;
  EXPECT_TRUE(manager->IsWordHolcEnabled());
}

TEST_F(Detection, HostQuestions) {
  EXPECT_FALSE(manager->IsHvtLoaded());
  bars.Object().Call("Add", "HVT", 1, false, true);
  EXPECT_TRUE(manager->IsHvtLoaded());
  EXPECT_FALSE(manager->IsDocProtected());
}

TEST_F(Detection, BuilderConfiguration) {
  manager->m_sHolcConnectCaption = "R&econnect to Source Data";
  manager->ConfigureHOLCMenu(false, true, true, true);
  EXPECT_FALSE(manager->m_bHolcEnabled);
  EXPECT_TRUE(manager->m_bProtectedSheet);
  EXPECT_TRUE(manager->m_bHolcLinked);
  EXPECT_EQ(manager->m_sHolcConnectCaption, "R&econnect to Source Data");
  manager->m_sHolcConnectCaption.clear();
  manager->ConfigureHOLCMenu(false, false, false, false);
  EXPECT_EQ(manager->m_sHolcConnectCaption, "Disconnect &from Source Data");
  EXPECT_FALSE(manager->m_bHaveZolkEngInfo);
  manager->ConfigureHOLCInfo("", "", "");
  EXPECT_EQ(manager->m_sHolcProductName, "");
}

// Late bound, as the builder calls them: the optional arguments left out count as False or empty.
// (bEnabled True goes on to the active workbook of an Excel host, which this Word world lacks.)
TEST_F(Detection, BuilderConfigurationLateBoundWithArgumentsLeftOut) {
  com::Object m(manager);
  const struct {
    const char* what;
    std::vector<com::Arg> args;
    long err;
    bool enabled, sheet, linked, info;
  } menus[] = {
      {"bEnabled alone", {false}, 0, false, false, false, false},
      {"all four", {false, true, true, "True"}, 0, false, true, true, true},
      {"named", {false, com::Named("bLinked", true)}, 0, false, false, true, false},
      {"none", {}, 449, false, false, true, false},  // unchanged
      {"engagement info not a Boolean", {false, true, false, "maybe"}, 13, false, false, true, false},
  };
  for (const auto& c : menus) {
    EXPECT_EQ(testing_support::ErrorOf([&] { com::Invoke(m, "ConfigureHOLCMenu", com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, c.args); }), c.err)
        << c.what;
    EXPECT_EQ(manager->m_bHolcEnabled, c.enabled) << c.what;
    EXPECT_EQ(manager->m_bProtectedSheet, c.sheet) << c.what;
    EXPECT_EQ(manager->m_bHolcLinked, c.linked) << c.what;
    EXPECT_EQ(manager->m_bHaveZolkEngInfo, c.info) << c.what;
  }
  m.Call("ConfigureHOLCInfo", "Builder", "2.0", "(c) Builder");
  m.Call("ConfigureHOLCInfo");
  EXPECT_EQ(manager->m_sHolcProductName, "");
  EXPECT_EQ(manager->m_sHolcProductVersion, "");
  m.Call("ConfigureHOLCInfo", com::Named("sCopyright", "(c) Builder"));
  EXPECT_EQ(manager->m_sHolcProductName, "");
  EXPECT_EQ(manager->m_sHolcProductRights, "(c) Builder");
}

}  // namespace

namespace {

// The type library's text publishes every menu item with its value, and the record's fields in order.
TEST(KZMMenuTypeLibrary, PublishesTheMenuItemsAndTheEntryRecord) {
  const std::string text = kKZMMenuTypeLibText;
  // every item of the add-in's list, by name and value, the last one closing the enum
  const struct {
    const char* member;
    int value;
  } items[] = {
#define KZM_TEST_ITEM(name, value) {#name, name},
      KZM_MENU_ITEMS(KZM_TEST_ITEM, KZM_TEST_ITEM)
#undef KZM_TEST_ITEM
  };
  ASSERT_EQ(std::size(items), std::size_t(kMenuItemCount));
  for (const auto& i : items)
    EXPECT_NE(text.find(std::string("  ") + i.member + " = " + std::to_string(i.value)), std::string::npos) << i.member;
  EXPECT_NE(text.find(std::string("SecYrbAbout = ") + std::to_string(kMenuItemCount - 1) + "\n}"), std::string::npos);
  std::size_t at = text.find("typedef struct MenuItemStruct");
  ASSERT_NE(at, std::string::npos);
  for (const char* field : {"short nItem;", "VARIANT_BOOL bSeparator;", "VARIANT_BOOL bEnabled;", "VARIANT_BOOL bVisible;",
                            "long nButtonState;", "short nParent;", "BSTR sShortcut;"}) {
    std::size_t next = text.find(field, at);
    EXPECT_NE(next, std::string::npos) << field;
    at = next == std::string::npos ? at : next;
  }
  EXPECT_EQ(KZMMenuTypeLib("C:\\x\\KZMMenu.dll").name, "KZMMENU");
}

}  // namespace
