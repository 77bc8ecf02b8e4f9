// The manager's construction, its published members and the document configuration.
#include "menu/clsMenuManager.h"

#include "menu/AddInMisc.h"
#include "menu/Declarations.h"
#include "shared/branding.h"
#include "shared/errorlog.h"
#include "vb/convert.h"
#include "vb/quietly.h"
#include "vb/strings.h"
#include "win/registry.h"

using namespace AddInMisc;

std::string g_sAboutCaption;
std::string g_sHolcAboutCaption;
std::string g_sTovnAboutCaption;

namespace {

using vb::Quietly;  // On Error Resume Next for one step

com::Variant Str(const std::string& s) { return com::Variant(s); }

}  // namespace

clsMenuManager::clsMenuManager() : DispatchBase("clsMenuManager") {
  m_MenuEventsHandler = NewMenuEventsHandler();
  ReleaseItemControls(true);
  DeclareMembers();
}

clsMenuManager::~clsMenuManager() = default;

std::shared_ptr<clsMenuManager> clsMenuManager::From(const com::Object& object) {
  return std::dynamic_pointer_cast<clsMenuManager>(object.ptr());
}

void clsMenuManager::DeclareMembers() {
  using com::Args;
  using com::Variant;
  auto boolProperty = [this](const char* name, bool clsMenuManager::*field) {
    AddProperty(name, [this, field](Args&) { return Variant(this->*field); },
                [this, field](Args&, const Variant& v) { this->*field = v.ToBool(); });
  };
  auto textProperty = [this](const char* name, std::string clsMenuManager::*field) {
    AddProperty(name, [this, field](Args&) { return Variant(this->*field); },
                [this, field](Args&, const Variant& v) { this->*field = v.ToString(); });
  };
  boolProperty("m_FirstTime", &clsMenuManager::m_FirstTime);
  textProperty("m_Company", &clsMenuManager::m_Company);
  boolProperty("kzmExists", &clsMenuManager::kzmExists);
  boolProperty("zmrExists", &clsMenuManager::zmrExists);
  textProperty("KzmProductCode", &clsMenuManager::KzmProductCode);
  boolProperty("normalSavedState", &clsMenuManager::normalSavedState);
  boolProperty("bAttachedTemplateSaveState", &clsMenuManager::bAttachedTemplateSaveState);

  AddMethod("CreateSecondaryMenu", [this](Args& a) {
    std::string tag = a.String(0);
    CreateSecondaryMenu(tag);
    a[0] = Variant(tag);
    return Variant();
  }, {"TagName As String"});
  AddMethod("DestroyKZMyRBMenu", [this](Args&) { return Variant(DestroyKZMyRBMenu()); });
  AddMethod("DestroySecondaryMenu", [this](Args&) { return Variant(DestroySecondaryMenu()); });
  AddMethod("DeleteToolbar", [this](Args&) { DeleteToolbar(); return Variant(); });
  AddMethod("AddToolbarItem", [this](Args& a) {
    AddToolbarItem(static_cast<eMenuItems>(a.Long(0)));
    return Variant();
  }, {"menuType As Integer"});
  AddMethod("SearchCommandBar", [this](Args& a) { return Variant(SearchCommandBar(a.Obj(0), a.String(1))); },
            {"parentBar As Object", "childControlTag As String"});
  AddMethod("SetTickmarksMenuItemState", [this](Args& a) {
    SetTickmarksMenuItemState(a.Long(0));
    return Variant();
  }, {"nState As Long"});
  AddMethod("SetHOLCConnectCaption", [this](Args& a) {
    SetHOLCConnectCaption(a.Bool(0));
    return Variant();
  }, {"bDisconnectCaption As Boolean"});
  AddMethod("ConfigureHOLCMenu", [this](Args& a) {
    ConfigureHOLCMenu(a.Bool(0), a.Bool(1), a.Bool(2), a.Bool(3));
    return Variant();
  }, {"bEnabled As Boolean", "Optional bProtectedSheet As Boolean = False", "Optional bLinked As Boolean = False",
      "Optional bHaveZolkEngInfo As Variant = False"});
  AddProperty("clsHOLCMenuHandler", {}, {}, [this](Args&, const Variant& v) { SetclsHOLCMenuHandler(v.ToObject()); });
  AddProperty("objAppInstance", {}, {}, [this](Args&, const Variant& v) { SetobjAppInstance(v.ToObject()); });
  AddProperty("sCommandBarName", {}, [this](Args&, const Variant& v) { SetsCommandBarName(v.ToString()); });
  AddMethod("ConfigureMenu", [this](Args& a) {
    std::string product = a.String(0);
    ConfigureMenu(product, a.Bool(1), a.Bool(2), a.Bool(3), a.String(4));
    a[0] = Variant(product);
    return Variant();
  }, {"sProduct As String", "bHasProduct As Boolean", "bEnabled As Boolean", "bFromEvent As Boolean",
      "VraxType As String"});
  AddMethod("ConfigureProductInfo", [this](Args& a) {
    ConfigureProductInfo(a.String(0), a.String(1), a.String(2));
    return Variant();
  }, {"sName As String", "sVersion As String", "sRights As String"});
  AddMethod("GetDocument", [this](Args&) { return Variant(GetDocument()); });
  AddMethod("ConfigureHOLCInfo", [this](Args& a) {
    ConfigureHOLCInfo(a.String(0), a.String(1), a.String(2));
    return Variant();
  }, {"Optional sProductName As String", "Optional sVersion As String", "Optional sCopyright As String"});
  AddMethod("removeMenus", [this](Args&) { removeMenus(); return Variant(); });
  AddMethod("InitializeDocument", [this](Args& a) {
    InitializeDocument(a.Obj(0), a.Obj(1), a.Bool(2));
    return Variant();
  }, {"Doc As Object", "objApp As Object", "IsWord As Boolean"});
  AddMethod("DoesMenuExist", [this](Args&) { return Variant(DoesMenuExist()); });
  AddMethod("GetExcelMenuBar", [this](Args&) { return Str(GetExcelMenuBar()); });
  AddMethod("GetWordMenuBar", [this](Args&) { return Str(GetWordMenuBar()); });
  AddMethod("IsHvtLoaded", [this](Args&) { return Variant(IsHvtLoaded()); });
  AddMethod("UpdateMenu", [this](Args& a) {
    std::string company = a.String(0);
    UpdateMenu(company);
    a[0] = Variant(company);
    return Variant();
  }, {"companyClicked As String"});
  AddMethod("ConfigureRightClickMenu", [this](Args& a) {
    std::string bar = a.String(0);
    ConfigureRightClickMenu(bar, a[1]);
    a[0] = Variant(bar);
    return Variant();
  }, {"ShortCutMenuName As String", "Sel As Object"});
  AddMethod("IsDocProtected", [this](Args&) { return Variant(IsDocProtected()); });
  AddMethod("bShowBaseMenu", [this](Args& a) {
    std::string id = a.String(0);
    bool show = bShowBaseMenu(id);
    a[0] = Variant(id);
    return Variant(show);
  }, {"COMPANYID As String"});
  AddMethod("GetKzmShowPc", [this](Args& a) { return Str(GetKzmShowPc(a[0])); }, {"Doc As Object"});
  AddMethod("ConfigVraxAboutBox", [this](Args& a) {
    ConfigVraxAboutBox(a.Obj(0));
    return Variant();
  }, {"Doc As Object"});
  AddMethod("Is2004OrGreater", [this](Args&) { return Variant(Is2004OrGreater()); });
  AddMethod("bIsDocLanchedFromTarv", [this](Args&) { return Variant(bIsDocLanchedFromTarv()); });
  AddMethod("IsWordHolcEnabled", [this](Args&) { return Variant(IsWordHolcEnabled()); });
  AddMethod("IsKzmOrOther", [this](Args& a) {
    IsKzmOrOther(a.Obj(0));
    return Variant();
  }, {"Doc As Object"});
  AddMethod("ChangeValuesForCompany", [this](Args& a) {
    ChangeValuesForCompany(a.String(0));
    return Variant();
  }, {"Company As String"});
  AddMethod("CheckRegistryForCompany", [this](Args& a) { return Variant(CheckRegistryForCompany(a.String(0))); },
            {"Company As String"});
  AddMethod("StoreTemplateSaveValue", [this](Args&) { StoreTemplateSaveValue(); return Variant(); });
  AddMethod("ChangeBackTemplateSaveValue", [this](Args&) { ChangeBackTemplateSaveValue(); return Variant(); });
  AddMethod("removeMenusAll", [this](Args&) { removeMenusAll(); return Variant(); });
}

void clsMenuManager::SetclsHOLCMenuHandler(const com::Object& handler) {
  m_MenuEventsHandler.Set("clsHOLCMenuHandler", handler);
}

void clsMenuManager::SetobjAppInstance(const com::Object& app) {
  m_objAppInstance = app;
  m_MenuEventsHandler.Set("objAppInstance", app);
}

void clsMenuManager::SetsCommandBarName(const std::string& name) { m_sCommandBarName = name; }

com::Object clsMenuManager::MenuBar() {
  return m_objAppInstance.Get("CommandBars").ToObject().Call("Item", m_sCommandBarName).ToObject();
}

com::Object clsMenuManager::GetDocument() {
  return m_objAppInstance.Get(IsWordHost() ? "ActiveDocument" : "ActiveWorkbook").ToObject();
}

// Document configuration -------------------------------------------------------------------------

void clsMenuManager::InitializeDocument(const com::Object& Doc, const com::Object& objApp, bool IsWord) {
  g_bIsWord = IsWord;
  IsKzmOrOther(Doc);
  KzmProductCode = GetProductCode(Doc);
  if (IsWord) m_bHaveZolkEngInfo = IsWordHolcEnabled();
  std::string menuType;
  if (KzmProductCode == "VRAX") {
    menuType = GetMenuType(Doc);
    ConfigVraxAboutBox(Doc);
  }
  const bool bHasProduct = !KzmProductCode.empty();
  if (KzmProductCode.empty() && !m_bHolcEnabled) KzmProductCode = "BASE";
  const bool letter2004 = KzmProductCode == "TOVN" && GetTemplateVersion(Doc) >= "2004";
  if (bHasProduct && (KzmProductCode == "VRAX" || letter2004)) {
    com::Object connect;
    Quietly([&] { connect = basBranding::objGetCOMAddins(objApp, Declarations::GetPracticeAidProgId(IsWordHost())); });
    if (connect.IsNothing()) {
      if (!m_FirstTime)
        ErrorLogging::ShowError(std::nullopt, std::string("Part of the Kitra Framework cannot be created. Please reinstall."));
      KzmProductCode = m_bHolcEnabled ? "" : "BASE";
    } else {
      Quietly([&] {
        com::Object sendTo = objApp.Get("CommandBars").ToObject().Call("Item", "File").ToObject().Get("Controls")
                                 .ToObject().Call("Item", "Send To").ToObject().Get("Controls").ToObject();
        ChangeBuiltIn(m_MailRecipientEnabled, sendTo.Call("Item", "Mail Recipient").ToObject(), "Enabled",
                      com::Variant(false));
        if (!IsWord)
          ChangeBuiltIn(m_MailAttachmentAction, sendTo.Call("Item", "Mail Recipient (as Attachment)...").ToObject(),
                        "OnAction", com::Variant(std::string("FileSendMail")));
      });
    }
  }
  if (letter2004) {
    std::string attached;
    Quietly([&] { attached = Doc.Get("AttachedTemplate").ToObject().Get("Name").ToString(); });
    if (vb::UCase(attached) != vb::UCase(GetTemplateFile(Doc))) KzmProductCode = "BASE";
  }
  m_FirstTime = true;
  ConfigureMenu(KzmProductCode, bHasProduct, true, true, menuType);
}

void clsMenuManager::ConfigureMenu(std::string& sProduct, bool bHasProduct, bool bEnabled, bool bFromEvent,
                                   const std::string& VraxType) {
  const bool practiceAid = sProduct == "VRAX";
  const bool excel = m_objAppInstance.Get("Name").ToString() == "Microsoft Excel";
  std::string key;
  if (!excel) {
    if (practiceAid || (sProduct == "TOVN" && GetTemplateVersion(GetDocument()) >= "2004")) {
      if (bHasProduct) {
        key = "VRAX" + VraxType;
      } else {
        sProduct = "BASE";
        key = "BASE";
      }
    } else if (bEnabled && !bFromEvent) {
      com::Object doc = GetDocument();
      if (GetProductCode(doc).empty()) SetProductCode(doc, sProduct);
      return;
    } else {
      key = sProduct;
    }
  } else {
    if (bEnabled && !bFromEvent) {
      m_FirstTime = true;
      com::Object wb = GetDocument();
      if (GetProductCode(wb).empty()) SetProductCode(wb, sProduct);
      return;
    }
    removeMenus();
    key = m_sMenuTag;
    if (!bHasProduct) sProduct = "BASE";
  }
  {
    TemplateSavedScope saved(*this);
    Quietly([&] {
      com::Object bar = MenuBar();
      std::vector<std::string> tags = {"KZMyRBMenu", "ZMRyRBMenu"};
      if (sProduct != "BASE") tags.push_back("BASE");
      for (const std::string& tag : tags) {
        Quietly([&] {
          com::Object found = bar.Call("FindControl", com::Variant::Missing(), com::Variant::Missing(), tag,
                                       com::Variant::Missing(), true)
                                  .ToObject();
          if (!found.IsNothing()) found.Call("Delete", false);
        });
      }
    });
  }
  if (practiceAid) AddToolbarItem(BaseMenuItem);
  else DeleteToolbar();
  m_bHasProduct = bHasProduct;
  SetProductGroup(sProduct, bEnabled);
  const bool showBase = bShowBaseMenu(m_Company);
  if (showBase || practiceAid || sProduct != "BASE" || m_bHolcEnabled) BuildProductMenu(key);
}

void clsMenuManager::SetProductGroup(const std::string& sProduct, bool bEnabled) {
  if (!bEnabled) {
    m_nProductGroup = 0;
    return;
  }
  const std::string code = vb::UCase(sProduct);
  for (const char* c : {"HALDRIC", "MORDEX", "TELLAN", "DUN3380", "DUN3380R", "DUN5527", "KLOV"})
    if (code == c) {
      m_nProductGroup = 1;
      return;
    }
  for (const char* c : {"VANTRELLIBRARY", "VANTRELHALDRIC", "VANTRELTELLAN"})
    if (code == c) {
      m_nProductGroup = 2;
      return;
    }
  m_nProductGroup = code == "TOVN" ? 4 : code == "VRAX" ? 5 : 6;
}

bool clsMenuManager::bShowBaseMenu(std::string& COMPANYID) {
  if (COMPANYID == "KZM") COMPANYID.clear();
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Software\\KZM\\YRV", 0,
                        win::KEY_QUERY_VALUE | win::KEY_ENUMERATE_SUB_KEYS | win::KEY_NOTIFY, &key) != win::ERROR_SUCCESS)
    return true;
  std::string name = COMPANYID + "TurnOffMenu";
  win::BYTE buffer[256] = {};
  win::DWORD size = sizeof buffer;
  win::DWORD type = 0;
  bool show = true;
  if (win::RegQueryValueEx(key, name.c_str(), &type, buffer, &size) == win::ERROR_SUCCESS) {
    std::string text(reinterpret_cast<const char*>(buffer), size);
    text = text.substr(0, text.find('\0'));
    show = text != "Off";
  }
  win::RegCloseKey(key);
  return show;
}

void clsMenuManager::removeMenus() {
  Quietly([&] {
    if (vb::Val(m_objAppInstance.Get("Version").ToString()) > 9 && !m_objAppInstance.Get("Visible").ToBool()) return;
    TemplateSavedScope saved(*this);
    com::Object controls = MenuBar().Get("Controls").ToObject();
    for (long i = controls.Get("Count").ToLong(); i >= 1; --i) {
      Quietly([&] {
        com::Object control = controls.Call("Item", i).ToObject();
        bool match;
        if (m_bRemoveAll) {
          std::string tag = control.Get("Tag").ToString();
          match = tag == "KZMyRBMenu" || tag == "ZMRBASE";
        } else {
          std::string caption = control.Get("Caption").ToString();
          match = caption == m_sMenuCaption || caption == m_sOldMenuCaption;
        }
        if (!match) return;
        Quietly([&] {
          com::Object items = control.Get("Controls").ToObject();
          for (long j = items.Get("Count").ToLong(); j >= 1; --j)
            Quietly([&] { items.Call("Item", j).ToObject().Call("Delete", false); });
        });
        control.Call("Delete", false);
        DeleteToolbar();
      });
    }
  });
}

void clsMenuManager::removeMenusAll() {
  m_bRemoveAll = true;
  removeMenus();
  m_bRemoveAll = false;
}

bool clsMenuManager::DoesMenuExist() {
  IsKzmOrOther(m_objAppInstance);
  com::Object controls = MenuBar().Get("Controls").ToObject();
  for (long i = controls.Get("Count").ToLong(); i >= 1; --i)
    if (controls.Call("Item", i).ToObject().Get("Caption").ToString() == m_sMenuCaption) return true;
  return false;
}

void clsMenuManager::ChangeValuesForCompany(const std::string& Company) {
  if (Company == "ZMR") {
    m_sMenuCaption = "&ZM&&R";
    m_sOldMenuCaption = "&ZMR's Yarbel";
    m_sMenuTag = "ZMRyRBMenu";
    m_sHelpCaption = "ZM&&R's Kitra &Help";
    m_sHolcHelpCaption = "&ZM&&R Hollicor Help";
    m_sHelpCaption2 = "&ZM&&R's Kitra Help";
    m_sMenuOnAction = "ZMR_MainMenuOnClick";
    g_sAboutCaption = "&About ZM&&R's Kitra";
    g_sHolcAboutCaption = "&About ZM&&R Hollicor";
    g_sTovnAboutCaption = "&About ZM&&R's Kitra";
  } else {
    m_sMenuCaption = "&KZM";
    m_sOldMenuCaption = "&KZM's Yarbel";
    m_sMenuTag = "KZMyRBMenu";
    m_sHelpCaption = "KZM's Kitra &Help";
    m_sHolcHelpCaption = "&KZM Hollicor Help";
    m_sHelpCaption2 = "&KZM's Kitra Help";
    m_sMenuOnAction = "KZM_MainMenuOnClick";
    g_sAboutCaption = "&About KZM's Kitra";
    g_sHolcAboutCaption = "&About KZM Hollicor";
    g_sTovnAboutCaption = "&About KZM's Kitra";
  }
}

// Template saved states ----------------------------------------------------------------------------

void clsMenuManager::StoreTemplateSaveValue() {
  Quietly([&] {
    normalSavedState = m_objAppInstance.Get("NormalTemplate").ToObject().Get("Saved").ToBool();
    bAttachedTemplateSaveState =
        m_objAppInstance.Get("ActiveDocument").ToObject().Get("AttachedTemplate").ToObject().Get("Saved").ToBool();
  });
}

void clsMenuManager::ChangeBackTemplateSaveValue() {
  Quietly([&] {
    m_objAppInstance.Get("NormalTemplate").ToObject().Let("Saved", normalSavedState);
    m_objAppInstance.Get("ActiveDocument").ToObject().Get("AttachedTemplate").ToObject().Let("Saved",
                                                                                         bAttachedTemplateSaveState);
  });
}

TemplateSavedScope::TemplateSavedScope(clsMenuManager& manager) {
  if (!manager.IsWordHost()) return;
  const com::Object app = manager.App();
  Quietly([&] {
    normal_ = app.Get("NormalTemplate").ToObject();
    normalSaved_ = normal_.Get("Saved").ToBool();
    haveNormal_ = true;
  });
  Quietly([&] {
    attached_ = app.Get("ActiveDocument").ToObject().Get("AttachedTemplate").ToObject();
    attachedSaved_ = attached_.Get("Saved").ToBool();
    haveAttached_ = true;
  });
}

void TemplateSavedScope::Restore() {
  if (haveNormal_) Quietly([&] { normal_.Let("Saved", normalSaved_); });
  if (haveAttached_ && attached_.ptr() != normal_.ptr()) Quietly([&] { attached_.Let("Saved", attachedSaved_); });
}

TemplateSavedScope::~TemplateSavedScope() { Restore(); }

// About information --------------------------------------------------------------------------------

void clsMenuManager::ConfigVraxAboutBox(const com::Object& Doc) {
  const std::string book = GetDocProperty(Doc, "KZM_Book_Name");
  const std::string version = GetDocProperty(Doc, "KZM_Template_Version");
  const std::string year = version.substr(0, version.find('.'));
  std::string name, rights;
  if (m_Company == "ZMR") {
    name = "ZM&R Kitra " + book;
    rights = "Copyright (c) " + year + " ZM&R. All rights reserved.";
  } else if (m_Company == "KZM") {
    name = "KZM Ombrel " + book;
    rights = "Copyright (c) " + year + " KZM. All rights reserved.";
  } else {
    return;
  }
  ConfigureProductInfo(name, version, rights);
}

void clsMenuManager::ConfigureProductInfo(const std::string& name, const std::string& version,
                                          const std::string& rights) {
  m_sProductName = name;
  m_sProductVersion = version;
  m_sProductRights = rights;
  if (version.empty()) return;
  const std::string value = version.size() <= 9 ? version : version.substr(8);
  com::Object doc;
  Quietly([&] { doc = GetDocument(); });
  // only a changed value is written, so an unchanged document stays saved
  if (!doc.IsNothing() && GetTemplateVersion(doc) != value) SetTemplateVersion(doc, value);
}

void clsMenuManager::BuildAboutRecords() {
  m_AboutRecords.assign(static_cast<std::size_t>(std::max<int>(m_nAboutRecords, 0)) + 1, AboutRecord{});
  std::size_t next = 0;
  if (m_nProductGroup != 0) {
    m_AboutRecords[0] = {m_sProductName, m_sProductVersion, m_sProductRights};
    next = 1;
  }
  if (m_bHolcEnabled && next < m_AboutRecords.size())
    m_AboutRecords[next] = {m_sHolcProductName, m_sHolcProductVersion, m_sHolcProductRights};
}

void clsMenuManager::SetHOLCConnectCaption(bool bDisconnectCaption) {
  com::Object connect = m_ItemControls[HolcConnect];
  if (connect.IsNothing()) return;
  m_sHolcConnectCaption = bDisconnectCaption ? "Disconnect &from Source Data" : "R&econnect to Source Data";
  connect.Let("Caption", m_sHolcConnectCaption);
  com::Object saveAs = m_ItemControls[HolcSaveAsTemplate];
  if (!saveAs.IsNothing()) saveAs.Let("Enabled", bDisconnectCaption);
}

// Built-in controls --------------------------------------------------------------------------------

void clsMenuManager::ChangeBuiltIn(BuiltInChange& record, const com::Object& control, const char* property,
                                   const com::Variant& value) {
  com::Variant now = control.Get(property);
  if (!record.changed) {
    record.original = now;
    record.changed = true;
  }
  control.Let(property, value);
  if (value.ToString() == record.original.ToString()) record.changed = false;
}

void clsMenuManager::RestoreBuiltInControls() {
  Quietly([&] {
    com::Object bars = m_objAppInstance.Get("CommandBars").ToObject();
    auto put = [&](BuiltInChange& record, auto findControl, const char* property) {
      if (!record.changed) return;
      Quietly([&] { findControl().Let(property, record.original); });
      record.changed = false;
    };
    auto sendTo = [&](const char* item) {
      return [&bars, item] {
        return bars.Call("Item", "File").ToObject().Get("Controls").ToObject().Call("Item", "Send To").ToObject()
            .Get("Controls").ToObject().Call("Item", item).ToObject();
      };
    };
    auto cell = [&](const char* item) {
      return [&bars, item] {
        return bars.Call("Item", "cell").ToObject().Get("Controls").ToObject().Call("Item", item).ToObject();
      };
    };
    put(m_MailRecipientEnabled, sendTo("Mail Recipient"), "Enabled");
    put(m_MailAttachmentAction, sendTo("Mail Recipient (as Attachment)..."), "OnAction");
    put(m_CellCutEnabled, cell("Cut"), "Enabled");
    put(m_CellCopyEnabled, cell("Copy"), "Enabled");
  });
}
