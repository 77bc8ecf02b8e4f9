// The menu add-in's central object, one per host: the document's company and product, the brand
// texts, the product and secondary popups, the toolbars, the right-click items and the template
// saved states. Its members are implemented in clsMenuManager*.cpp by concern.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "menu/eMenuItems.h"

// One line of the About box: product name, version, rights notice.
struct AboutRecord {
  std::string name;
  std::string version;
  std::string rights;
};

class clsMenuManager : public com::DispatchBase {
 public:
  clsMenuManager();
  ~clsMenuManager() override;
  static std::shared_ptr<clsMenuManager> From(const com::Object& object);

  // Public properties (read and write).
  bool m_FirstTime = false;
  std::string m_Company;
  bool kzmExists = false;
  bool zmrExists = false;
  std::string KzmProductCode;
  bool normalSavedState = false;
  bool bAttachedTemplateSaveState = false;

  // Write-only properties.
  void SetclsHOLCMenuHandler(const com::Object& handler);
  void SetobjAppInstance(const com::Object& app);
  void SetsCommandBarName(const std::string& name);

  // Command bars.
  void CreateSecondaryMenu(std::string& TagName);
  bool DestroyKZMyRBMenu();
  bool DestroySecondaryMenu();
  void DeleteToolbar();
  void AddToolbarItem(eMenuItems menuType);
  bool SearchCommandBar(const com::Object& parentBar, const std::string& childControlTag);
  void SetTickmarksMenuItemState(std::int32_t nState);
  void SetHOLCConnectCaption(bool bDisconnectCaption);
  void ConfigureHOLCMenu(bool bEnabled, bool bProtectedSheet, bool bLinked, bool bHaveZolkEngInfo);

  // Document configuration.
  void ConfigureMenu(std::string& sProduct, bool bHasProduct, bool bEnabled, bool bFromEvent,
                     const std::string& VraxType);
  void ConfigureProductInfo(const std::string& name, const std::string& version, const std::string& rights);
  com::Object GetDocument();
  void ConfigureHOLCInfo(const std::string& name, const std::string& version, const std::string& rights);
  void removeMenus();
  void InitializeDocument(const com::Object& Doc, const com::Object& objApp, bool IsWord);
  bool DoesMenuExist();
  std::string GetExcelMenuBar() const { return "Worksheet Menu Bar"; }
  std::string GetWordMenuBar() const { return "Menu Bar"; }
  bool IsHvtLoaded();
  void UpdateMenu(std::string& companyClicked);
  void ConfigureRightClickMenu(std::string& ShortCutMenuName, com::Variant& Sel);
  bool IsDocProtected();
  bool bShowBaseMenu(std::string& COMPANYID);
  std::string GetKzmShowPc(com::Variant& Doc);
  void ConfigVraxAboutBox(const com::Object& Doc);
  bool Is2004OrGreater();
  bool bIsDocLanchedFromTarv();
  bool IsWordHolcEnabled();
  void IsKzmOrOther(const com::Object& Doc);
  void ChangeValuesForCompany(const std::string& Company);
  bool CheckRegistryForCompany(const std::string& Company);
  void StoreTemplateSaveValue();
  void ChangeBackTemplateSaveValue();
  void removeMenusAll();

  // Puts back the host's built-in controls that the manager changed (the mail recipient items,
  // the cell bar's Cut and Copy), so they do not carry into the next host session.
  void RestoreBuiltInControls();

  // ---- shared by the manager's files --------------------------------------------------------
  bool IsWordHost() const { return m_sCommandBarName == "Menu Bar"; }
  com::Object App() const { return m_objAppInstance; }
  com::Object MenuBar();  // the host's menu bar, by sCommandBarName
  void SetProductGroup(const std::string& sProduct, bool bEnabled);
  void BuildAboutRecords();
  std::string QueryVraxMenuType();
  bool IsTickmarkToolbarShown();

  // Popups and toolbars.
  void BuildProductMenu(const std::string& sMenuKey);
  bool CreateProductPopup(const std::string& sMenuKey);
  void FillProductMenu(const std::string& sMenuKey);
  void FillSecondaryMenu();
  void ClearMenuBar();
  MenuItemStruct InsertMenuItem(std::int16_t nItem, bool bEnabled, bool bVisible, bool bSeparator,
                                std::int32_t nButtonState = 0, std::int16_t nParent = 0,
                                const std::string& sShortcut = {});
  com::Object AddControl(const std::string& caption, const std::string& tag, std::int16_t face,
                         const MenuItemStruct& record);
  com::Object AddHelpPopup();

  // Item factory and lists.
  bool CreateMenuItems();
  void ReleaseItemControls(bool bClearHandler);
  // Loads the item list for the menu key (m_MenuItems); the number of About entries, 0 for none.
  std::int16_t SelectItemList(const std::string& sMenuKey);
  void LoadSecondaryItems();

  // The event handler (clsMenuEventsHandler), reached by its members' names.
  com::Object m_MenuEventsHandler;

  com::Object m_objAppInstance;
  std::string m_sCommandBarName;

  com::Object m_ProductPopup;
  com::Object m_ProductBar;
  com::Object m_SecondaryPopup;
  com::Object m_SecondaryBar;
  com::Object m_Toolbar;
  com::Object m_RightClickBar;
  com::Object m_HelpPopup;
  // The factory's button of each menu item (index eMenuItems), nothing when not built.
  std::vector<com::Object> m_ItemControls = std::vector<com::Object>(kMenuItemCount);
  // The toolbar and right-click buttons, by the handler property they were handed to.
  std::vector<std::pair<std::string, com::Object>> m_ToolbarButtons;
  std::vector<std::pair<std::string, com::Object>> m_RightClickButtons;
  std::vector<MenuItemStruct> m_MenuItems;

  bool m_bProductMenuBuilt = false;
  bool m_bHolcEnabled = false;
  bool m_bHolcLinked = false;
  bool m_bHaveZolkEngInfo = true;
  bool m_bHasProduct = false;
  std::int16_t m_nProductGroup = 0;
  bool m_bProtectedSheet = false;
  std::string m_sHolcConnectCaption;
  std::string m_sProductName, m_sProductVersion, m_sProductRights;
  std::string m_sHolcProductName, m_sHolcProductVersion, m_sHolcProductRights;
  std::int16_t m_nAboutRecords = 0;
  std::vector<AboutRecord> m_AboutRecords;
  std::string m_sMenuCaption, m_sOldMenuCaption, m_sMenuTag, m_sHelpCaption, m_sHolcHelpCaption,
      m_sMenuOnAction, m_sHelpCaption2;
  bool m_bRemoveAll = false;

  // What RestoreBuiltInControls puts back: recorded when the manager first changes each.
  struct BuiltInChange {
    bool changed = false;
    com::Variant original;
  };
  BuiltInChange m_MailRecipientEnabled, m_MailAttachmentAction, m_CellCutEnabled, m_CellCopyEnabled;
  void ChangeBuiltIn(BuiltInChange& record, const com::Object& control, const char* property, const com::Variant& value);

 private:
  void DeclareMembers();
};

// A new menu event handler (clsMenuEventsHandler), reached by its members' names.
com::Object NewMenuEventsHandler();

// Brand texts that the item factory and the event handler read (ChangeValuesForCompany).
extern std::string g_sAboutCaption;
extern std::string g_sHolcAboutCaption;
extern std::string g_sTovnAboutCaption;

// The Normal and the active document's attached template's saved flags, recorded when made and
// written back when it goes (Normal first), whatever path the change takes. In Excel it does nothing.
class TemplateSavedScope {
 public:
  explicit TemplateSavedScope(clsMenuManager& manager);
  ~TemplateSavedScope();
  TemplateSavedScope(const TemplateSavedScope&) = delete;
  TemplateSavedScope& operator=(const TemplateSavedScope&) = delete;
  // Writes the recorded flags back now (and again when the scope ends).
  void Restore();

 private:
  com::Object normal_, attached_;
  bool normalSaved_ = false, attachedSaved_ = false;
  bool haveNormal_ = false, haveAttached_ = false;
};
