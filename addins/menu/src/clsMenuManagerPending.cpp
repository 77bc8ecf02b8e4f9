// Placeholders of the company detection, the item factory and lists, the workpaper builder's
// members and the event handler, until their own files replace this one.
#include "menu/AddInMisc.h"
#include "menu/Declarations.h"
#include "menu/clsMenuManager.h"
#include "shared/branding.h"
#include "shared/files.h"

namespace {

// A dispatch object under the clsMenuEventsHandler name whose listed properties read back as empty
// and accept assignments without storing them, so code that wires buttons onto it runs with no
// effect.
class PendingEventsHandler : public com::DispatchBase {
 public:
  PendingEventsHandler() : DispatchBase("clsMenuEventsHandler") {
    for (const char* name : {"objAppInstance", "clsHOLCMenuHandler", "nYrbxProduct", "m_VRAX_SignOffTbBtn",
                             "m_VRAX_SignOffNATbBtn", "m_VRAX_SignOffCheckTbBtn", "m_TOVN_CustomLetterBtn",
                             "m_TOVN_FinalizeBtn", "m_TOVN_ClearBtn", "m_VRAX_SignOffCheckSmBtn", "m_VRAX_SignOffSmBtn",
                             "m_VRAX_SignOffNASmBtn", "m_VRAX_InsertCommentBtn"})
      AddProperty(name, [](com::Args&) { return com::Variant(); }, [](com::Args&, const com::Variant&) {},
                  [](com::Args&, const com::Variant&) {});
    AddMethod("SetProductList", [](com::Args&) { return com::Variant(); });
  }
};

}  // namespace

com::Object NewMenuEventsHandler() { return com::Object(std::make_shared<PendingEventsHandler>()); }

// Takes the company from the document's KZM_Company_Acronym property when it is a valid id.
// Otherwise it defaults to ZMR only when ZMR is installed and KZM is not, and to KZM in every
// other case; for example, neither installed gives KZM.
void clsMenuManager::IsKzmOrOther(const com::Object& Doc) {
  m_Company = AddInMisc::GetDocProperty(Doc, "KZM_Company_Acronym");
  if (!CompanyExist::IsValidCompanyId(m_Company)) m_Company.clear();
  // Both install flags are refreshed even when the document names a valid company.
  kzmExists = CheckRegistryForCompany("KZM");
  zmrExists = CheckRegistryForCompany("ZMR");
  if (m_Company.empty()) m_Company = !kzmExists && zmrExists ? "ZMR" : "KZM";
  basBranding::SetCompanyID(m_Company);
  ChangeValuesForCompany(m_Company);
}

bool clsMenuManager::CheckRegistryForCompany(const std::string& Company) {
  return CompanyExist::IsCompanyInstalled(Company);
}

// Accepts 1 to 32 ASCII letters or digits, for example "KZM" but not "K-M" or an empty string, so
// an id can't add separators or dots to the path IsCompanyInstalled builds.
bool CompanyExist::IsValidCompanyId(const std::string& company) {
  if (company.empty() || company.size() > 32) return false;
  for (char c : company)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

bool CompanyExist::IsCompanyInstalled(const std::string& company) {
  if (!IsValidCompanyId(company)) return false;
  try {
    // Installed means an Installed.txt file exists in the company's folder under the KZM path; an
    // error while finding that path counts as not installed.
    return basBranding::FileExists(basBranding::GetKZMPath(true) + company + "\\Installed.txt");
  } catch (const vb::Error&) {
    return false;
  }
}

// These are fixed answers: with Is2004OrGreater false, CreateMenuItems creates no Guard::E item.
bool clsMenuManager::Is2004OrGreater() { return false; }
bool clsMenuManager::bIsDocLanchedFromTarv() { return false; }
bool clsMenuManager::IsWordHolcEnabled() { return false; }

// True only when a command bar named HVT exists; a missing bar makes Item raise, which reads as
// false.
bool clsMenuManager::IsHvtLoaded() {
  try {
    return m_objAppInstance.Get("CommandBars").ToObject().Call("Item", "HVT").ToObject().Get("Name").ToString() == "HVT";
  } catch (const vb::Error&) {
    return false;
  }
}

bool clsMenuManager::IsDocProtected() { return false; }

std::string clsMenuManager::GetKzmShowPc(com::Variant& Doc) {
  com::Object connect =
      basBranding::objGetCOMAddins(m_objAppInstance, Declarations::GetPracticeAidProgId(IsWordHost()));
  // Returns an empty string when the practice-aid add-in can't be found.
  if (connect.IsNothing()) return "";
  return connect.Call("GetArePCsShown", com::ByRef(Doc)).ToString();
}

std::string clsMenuManager::QueryVraxMenuType() {
  com::Object connect =
      basBranding::objGetCOMAddins(m_objAppInstance, Declarations::GetPracticeAidProgId(IsWordHost()));
  if (connect.IsNothing()) return "";
  return connect.Call("GetVraxMenuType").ToString();
}

bool clsMenuManager::CreateMenuItems() { return true; }
void clsMenuManager::ReleaseItemControls(bool) {
  for (com::Object& o : m_ItemControls) o = com::Object();
}
std::int16_t clsMenuManager::SelectItemList(const std::string&) {
  m_MenuItems.clear();
  return 0;
}
void clsMenuManager::LoadSecondaryItems() { m_MenuItems.clear(); }

// Stores the flags only; no connect caption is set and no document is initialized.
void clsMenuManager::ConfigureHOLCMenu(bool bEnabled, bool bProtectedSheet, bool bLinked, bool bHaveZolkEngInfo) {
  m_bHolcEnabled = bEnabled;
  m_bProtectedSheet = bProtectedSheet;
  m_bHolcLinked = bLinked;
  m_bHaveZolkEngInfo = bHaveZolkEngInfo;
}

void clsMenuManager::ConfigureHOLCInfo(const std::string& name, const std::string& version, const std::string& rights) {
  m_sHolcProductName = name;
  m_sHolcProductVersion = version;
  m_sHolcProductRights = rights;
}
