// clsMenuManager: the document's company and the installed brands, and the yes/no questions about
// the document and the host that the menus ask.
#include "menu/AddInMisc.h"
#include "menu/Declarations.h"
#include "menu/clsMenuEventsHandler.h"
#include "menu/clsMenuManager.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "ui/windows.h"
#include "win/registry.h"

namespace {

// bIsDocLanchedFromTarv reads its Application Handle value from this key under HKEY_CURRENT_USER.
constexpr const char* kInstanceKey = "Software\\KZM\\ZOLK_Common\\Instance Info";
constexpr const char* kHolcProgId = "HOLC.WordAddInDesigner";

com::Object ActiveDocOrBook(clsMenuManager& m) {
  return m.App().Get(m.IsWordHost() ? "ActiveDocument" : "ActiveWorkbook").ToObject();
}

}  // namespace

void clsMenuManager::IsKzmOrOther(const com::Object& Doc) {
  m_Company = AddInMisc::GetDocProperty(Doc, "KZM_Company_Acronym");
  // The ID names folders, setting prefixes and registry values: anything but letters and digits
  // counts as no company.
  if (!CompanyExist::IsValidCompanyId(m_Company)) m_Company.clear();
  kzmExists = CheckRegistryForCompany("KZM");
  zmrExists = CheckRegistryForCompany("ZMR");
  // With no valid ID, ZMR is picked only when ZMR is installed and KZM is not; every other case,
  // including neither installed, falls back to KZM.
  if (m_Company.empty()) m_Company = (!kzmExists && zmrExists) ? "ZMR" : "KZM";
  basBranding::SetCompanyID(m_Company);
  ChangeValuesForCompany(m_Company);
}

bool clsMenuManager::CheckRegistryForCompany(const std::string& Company) {
  return CompanyExist::IsCompanyInstalled(Company);
}

bool clsMenuManager::Is2004OrGreater() {
  com::Object doc = ActiveDocOrBook(*this);
  if (AddInMisc::GetProductCode(doc) == "VRAX") return true;
  // Versions compare as text and strictly, so "2005" passes but "2004" itself does not; VRAX
  // documents pass at any version.
  return AddInMisc::GetTemplateVersion(doc) > "2004";
}

bool clsMenuManager::bIsDocLanchedFromTarv() {
  com::Object doc;
  try {
    doc = GetDocument();
  } catch (const vb::Error&) {
    return false;
  }
  // Only a document with a non-empty KZM_Tarv_Id is looked at further.
  if (doc.IsNothing() || AddInMisc::GetDocProperty(doc, "KZM_Tarv_Id").empty()) return false;
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, kInstanceKey, 0,
                        win::KEY_QUERY_VALUE | win::KEY_ENUMERATE_SUB_KEYS | win::KEY_NOTIFY, &key) != 0)
    return false;
  win::DWORD handle = 0, type = 0, cb = sizeof(handle);
  win::LONG rc = win::RegQueryValueEx(key, "Application Handle", &type, reinterpret_cast<win::BYTE*>(&handle), &cb);
  win::RegCloseKey(key);
  // The value must be a REG_DWORD of exactly four bytes; a missing value, another type or another
  // size all give false.
  if (rc != 0 || type != win::REG_DWORD || cb != sizeof(handle)) return false;
  // A zero handle, or one that no longer names a live window, also gives false.
  return handle != 0 && ui::IsWindow(static_cast<ui::HWND>(handle));
}

bool clsMenuManager::IsWordHolcEnabled() {
  if (!IsWordHost()) return false;
  com::Object holc;
  try {
    holc = App().Get("COMAddIns").ToObject().Call("Item", kHolcProgId).ToObject().Get("Object").ToObject();
  } catch (const vb::Error&) {
    return false;
  }
  if (holc.IsNothing()) return false;
  // The two calls fail separately: an error from IsWordHolcEnabled still lets the menu handler be
  // handed over, and the reverse.
  bool enabled = false;
  try {
    enabled = holc.Call("IsWordHolcEnabled").ToBool();
  } catch (const vb::Error&) {
  }
  try {
    com::Object handler = holc.Call("GetMenuEventHandler").ToObject();
    // The handler is stored only when m_MenuEventsHandler is backed by a clsMenuEventsHandler.
    if (auto events = clsMenuEventsHandler::From(m_MenuEventsHandler)) events->clsHOLCMenuHandler = handler;
  } catch (const vb::Error&) {
  }
  return enabled;
}

bool clsMenuManager::IsHvtLoaded() {
  try {
    return App().Get("CommandBars").ToObject().Get("Item", "HVT").ToObject().Get("Name").ToString() == "HVT";
  } catch (const vb::Error&) {
    return false;
  }
}

bool clsMenuManager::IsDocProtected() {
  // ProtectionType -1 is Word's unprotected value, so any other type counts as protected.
  if (IsWordHost()) return App().Get("ActiveDocument").ToObject().Get("ProtectionType").ToLong() != -1;
  // In Excel only the workbook's window protection is checked.
  return App().Get("ActiveWorkbook").ToObject().Get("ProtectWindows").ToBool();
}

std::string clsMenuManager::GetKzmShowPc(com::Variant& Doc) {
  com::Object aid = basBranding::objGetCOMAddins(App(), Declarations::GetPracticeAidProgId(IsWordHost()));
  if (aid.IsNothing()) return "";
  // The Excel class's member: the menu asks it only in Excel.
  return aid.Call(interfaces::ExcelConnect::GetArePCsShown.name, com::ByRef(Doc)).ToString();
}

std::string clsMenuManager::QueryVraxMenuType() {
  com::Object aid = basBranding::objGetCOMAddins(App(), Declarations::GetPracticeAidProgId(IsWordHost()));
  if (aid.IsNothing()) return "";
  // An empty string stands for a missing practice aid add-in, as in GetKzmShowPc.
  return aid.Call(interfaces::PracticeAid::GetVraxMenuType.name).ToString();
}
