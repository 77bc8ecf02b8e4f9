// clsMenuManager: the item lists of each product menu and their choice.
#include "menu/AddInMisc.h"
#include "menu/clsMenuManager.h"
#include "office/office_constants.h"
#include "shared/errorlog.h"

using namespace office;

namespace {

using L = std::vector<MenuItemStruct>;

// A snapshot of the manager state the list builders need; ticks carries msoButtonDown or
// msoButtonUp as the starting state of the tickmarks entry.
struct Flags {
  bool engInfo;      // m_bHaveZolkEngInfo
  bool linked;       // m_bHolcLinked
  int32_t ticks;     // the tickmark state
};

// The entries the builder lists share with the audit-program lists.
void AddHolcEntries(clsMenuManager& m, L& l, const Flags& f, bool clearRef) {
  // The insert and clear WP-reference entries take engInfo, and Connect and ConvertPVN take
  // linked, in place of the fixed true used elsewhere; clearRef adds HolcClearWpRef only for the
  // audit-program lists.
  l.push_back(m.InsertMenuItem(HolcRefresh, true, true, false));
  l.push_back(m.InsertMenuItem(HolcInsertEng, true, true, false));
  l.push_back(m.InsertMenuItem(HolcInsertWpRef, f.engInfo, true, false));
  if (clearRef) l.push_back(m.InsertMenuItem(HolcClearWpRef, f.engInfo, true, false));
  l.push_back(m.InsertMenuItem(HolcConnect, true, f.linked, true));
  l.push_back(m.InsertMenuItem(HolcConvertPVN, true, f.linked, false));
  l.push_back(m.InsertMenuItem(HolcSaveAsTemplate, true, true, true));
}

// The plain HOLC list: the shared HOLC entries followed by tickmarks, document properties,
// location, HOLC help and HOLC about.
L HolcBaseItems(clsMenuManager& m, const Flags& f) {
  L l;
  AddHolcEntries(m, l, f, false);
  l.push_back(m.InsertMenuItem(CommonTickmarks, true, true, false, f.ticks));
  l.push_back(m.InsertMenuItem(HolcDocProperties, true, true, false));
  l.push_back(m.InsertMenuItem(CommonLocation, true, true, true));
  l.push_back(m.InsertMenuItem(HolcHelp, true, true, false));
  l.push_back(m.InsertMenuItem(HolcAbout, true, true, false));
  return l;
}

// A protected sheet gets only these four entries, so none of the editing HOLC commands appear.
L HolcProtectedItems(clsMenuManager& m) {
  return {m.InsertMenuItem(HolcDocProperties, true, true, false), m.InsertMenuItem(CommonLocation, true, true, true),
          m.InsertMenuItem(YrbHelp, true, true, false), m.InsertMenuItem(YrbAbout, true, true, false)};
}

// ProfileData comes ahead of the shared HOLC entries; CommonHelp becomes m_HelpPopup in
// CreateMenuItems, and YrbHelp and HolcHelp are given ParentHelp as their parent.
L HolcYarbelItems(clsMenuManager& m, const Flags& f) {
  L l{m.InsertMenuItem(VraxProfileData, true, true, false)};
  AddHolcEntries(m, l, f, false);
  l.push_back(m.InsertMenuItem(CommonTickmarks, true, true, false, f.ticks));
  l.push_back(m.InsertMenuItem(HolcDocProperties, true, true, false));
  l.push_back(m.InsertMenuItem(CommonLocation, true, true, true));
  l.push_back(m.InsertMenuItem(CommonHelp, true, true, false));
  l.push_back(m.InsertMenuItem(CommonAbout, true, true, false));
  l.push_back(m.InsertMenuItem(YrbHelp, true, true, false, msoButtonUp, ParentHelp));
  l.push_back(m.InsertMenuItem(HolcHelp, true, true, false, msoButtonUp, ParentHelp));
  return l;
}

// Unlike the Yarbel variant, none of the shared HOLC editing entries are listed here, only
// ProfileData, the disclosure search and the common tail.
L HolcVantrelItems(clsMenuManager& m, const Flags& f) {
  return {m.InsertMenuItem(VraxProfileData, true, true, false),
          m.InsertMenuItem(VqnxSearchDisclosures, true, true, false),
          m.InsertMenuItem(CommonTickmarks, true, true, false, f.ticks),
          m.InsertMenuItem(HolcDocProperties, true, true, false),
          m.InsertMenuItem(CommonLocation, true, true, true),
          m.InsertMenuItem(YrbHelp, true, true, false),
          m.InsertMenuItem(CommonAbout, true, true, false)};
}

L YarbelItems(clsMenuManager& m, const Flags& f) {
  return {m.InsertMenuItem(YrbxCreateNewWb, true, true, false),
          m.InsertMenuItem(VraxProfileData, true, true, false),
          m.InsertMenuItem(CommonTickmarks, true, true, true, f.ticks),
          m.InsertMenuItem(CommonLocation, true, true, true),
          m.InsertMenuItem(YrbHelp, true, true, false),
          m.InsertMenuItem(YrbAbout, true, true, false)};
}

L VantrelItems(clsMenuManager& m, const Flags& f) {
  return {m.InsertMenuItem(YrbxCreateNewWb, true, true, true),
          m.InsertMenuItem(VraxProfileData, true, true, false),
          m.InsertMenuItem(VqnxSearchDisclosures, true, true, true),
          m.InsertMenuItem(CommonTickmarks, true, true, false, f.ticks),
          m.InsertMenuItem(CommonLocation, true, true, true),
          m.InsertMenuItem(YrbHelp, true, true, false),
          m.InsertMenuItem(YrbAbout, true, true, false)};
}

L TovnItems(clsMenuManager& m) {
  // Finalized is true only for the exact text "True"; then the custom-letter entry gets false as
  // its second argument.
  bool finalized = AddInMisc::GetTemplateFinalized(m.GetDocument()) == "True";
  return {m.InsertMenuItem(TovnNewDoc, true, true, true),
          m.InsertMenuItem(TovnCustomLetter, !finalized, true, true),
          m.InsertMenuItem(TovnFinalize, true, true, false),
          m.InsertMenuItem(TovnClear, true, true, false),
          m.InsertMenuItem(CommonLocation, true, true, true),
          m.InsertMenuItem(YrbHelp, true, true, false),
          m.InsertMenuItem(TovnAbout, true, true, false)};
}

L BaseItems(clsMenuManager& m, const Flags& f) {
  return {m.InsertMenuItem(YrbxCreateNewWb, true, true, false),
          m.InsertMenuItem(CommonTickmarks, true, true, true, f.ticks),
          m.InsertMenuItem(CommonLocation, true, true, true),
          m.InsertMenuItem(YrbHelp, true, true, false),
          m.InsertMenuItem(YrbAbout, true, true, false)};
}

L VraxCrItems(clsMenuManager& m, const Flags& f) {
  return {m.InsertMenuItem(YrbxCreateNewWb, true, true, false),
          m.InsertMenuItem(VraxProfileData, true, true, false),
          m.InsertMenuItem(CommonPrintHeaderFooter, true, true, false),
          m.InsertMenuItem(CommonTickmarks, true, true, true, f.ticks),
          m.InsertMenuItem(CommonLocation, true, true, true),
          m.InsertMenuItem(YrbHelp, true, true, false),
          m.InsertMenuItem(YrbAbout, true, true, false)};
}

// The CX, CL and AP lists share one layout; each holds its own part of the audit-program block.
enum class Vrax { CX, CL, AP };

// Example: CX yields CreateNewWb, ProfileData, ShowPC, PrintShowPC, SignOffCheck, SignOff,
// SignOffNA and ClearSignOff, then the common tail; CL replaces that block with Finalize alone,
// and AP drops SignOffCheck but adds ReviewChanges and InsertComment.
L VraxListItems(clsMenuManager& m, const Flags& f, Vrax kind) {
  L l{m.InsertMenuItem(YrbxCreateNewWb, true, true, false), m.InsertMenuItem(VraxProfileData, true, true, false)};
  if (kind == Vrax::AP) l.push_back(m.InsertMenuItem(VraxReviewChanges, true, true, false));
  if (kind == Vrax::CL) l.push_back(m.InsertMenuItem(VraxFinalize, true, true, true));
  if (kind != Vrax::CL) {
    l.push_back(m.InsertMenuItem(VraxShowPC, true, true, false));
    l.push_back(m.InsertMenuItem(VraxPrintShowPC, true, true, false));
  }
  // The last argument is the shortcut text for the entry; only the sign-off entries carry one.
  if (kind == Vrax::CX) l.push_back(m.InsertMenuItem(VraxSignOffCheck, true, true, false, msoButtonUp, ParentPopup, "Alt+M"));
  if (kind != Vrax::CL) {
    l.push_back(m.InsertMenuItem(VraxSignOff, true, true, false, msoButtonUp, ParentPopup, "Alt+G"));
    l.push_back(m.InsertMenuItem(VraxSignOffNA, true, true, false, msoButtonUp, ParentPopup, "Alt+N"));
    l.push_back(m.InsertMenuItem(VraxClearSignOff, true, true, false));
  }
  if (kind == Vrax::AP) l.push_back(m.InsertMenuItem(VraxInsertComment, true, true, false));
  l.push_back(m.InsertMenuItem(CommonPrintHeaderFooter, true, true, false));
  l.push_back(m.InsertMenuItem(CommonTickmarks, true, true, true, f.ticks));
  // Passing true adds HolcClearWpRef, which only these audit-program lists contain.
  AddHolcEntries(m, l, f, true);
  l.push_back(m.InsertMenuItem(HolcDocProperties, true, true, false));
  l.push_back(m.InsertMenuItem(HolcAbout, true, true, false));
  l.push_back(m.InsertMenuItem(CommonLocation, true, true, true));
  l.push_back(m.InsertMenuItem(YrbHelp, true, true, false));
  l.push_back(m.InsertMenuItem(YrbAbout, true, true, false));
  return l;
}

// LoadVraxItems: the audit-program list of the menu type. Any other type keeps the previous list.
void LoadVraxItems(clsMenuManager& m, std::string& sMenuType, const Flags& f) {
  // In Excel the caller's key is overwritten with "VRAX" plus the type the practice aid reports,
  // and in Word the given key is used as is; an empty reply gives "VRAX", which matches no branch.
  if (!m.IsWordHost()) sMenuType = "VRAX" + m.QueryVraxMenuType();
  if (sMenuType == "VRAXCL") m.m_MenuItems = VraxListItems(m, f, Vrax::CL);
  else if (sMenuType == "VRAXAP") m.m_MenuItems = VraxListItems(m, f, Vrax::AP);
  else if (sMenuType == "VRAXCX") m.m_MenuItems = VraxListItems(m, f, Vrax::CX);
  else if (sMenuType == "VRAXCR") m.m_MenuItems = VraxCrItems(m, f);
  else ErrorLogging::ShowError(std::nullopt, "Kitra Menu is not set up to handle menus of type " + sMenuType);
}

}  // namespace

// Returns 0 for an unknown product group and leaves m_MenuItems as it was; returns 1 for the
// non-HOLC lists, for group 6 and for a protected group 1 sheet, and 2 for the other HOLC lists.
// Example: HOLC on, group 1, unprotected gives HolcYarbelItems and 2.
std::int16_t clsMenuManager::SelectItemList(const std::string& sMenuKey) {
  // The tickmarks entry starts pressed when the tickmark toolbar is already shown.
  Flags f{m_bHaveZolkEngInfo, m_bHolcLinked, IsTickmarkToolbarShown() ? msoButtonDown : msoButtonUp};
  // This is a copy, since LoadVraxItems may overwrite the type it is given.
  std::string menuType = sMenuKey;
  if (!m_bHolcEnabled) {
    switch (m_nProductGroup) {
      case 1: m_MenuItems = YarbelItems(*this, f); return 1;
      case 2: m_MenuItems = VantrelItems(*this, f); return 1;
      case 4: m_MenuItems = TovnItems(*this); return 1;
      // Group 5 reports 1 even when LoadVraxItems shows an error and keeps the previous list.
      case 5: LoadVraxItems(*this, menuType, f); return 1;
      case 6: m_MenuItems = BaseItems(*this, f); return 1;
      default: return 0;
    }
  }
  switch (m_nProductGroup) {
    case 6:
      m_MenuItems = m_bProtectedSheet ? HolcProtectedItems(*this) : HolcBaseItems(*this, f);
      return 1;
    case 1:
      if (m_bProtectedSheet) {
        m_MenuItems = HolcProtectedItems(*this);
        return 1;
      }
      m_MenuItems = HolcYarbelItems(*this, f);
      return 2;
    case 2: m_MenuItems = HolcVantrelItems(*this, f); return 2;
    // As in the non-HOLC case, the result is 2 whether or not a VRAX list was loaded.
    case 5: LoadVraxItems(*this, menuType, f); return 2;
    default: return 0;
  }
}

// Fills m_MenuItems with the Sec items, which IsSecondary covers, so their controls survive
// ReleaseItemControls; CreateMenuItems builds from whatever list this leaves.
void clsMenuManager::LoadSecondaryItems() {
  int32_t ticks = IsTickmarkToolbarShown() ? msoButtonDown : msoButtonUp;
  m_MenuItems = {InsertMenuItem(SecYrbxCreateNewWb, true, true, false),
                 InsertMenuItem(SecCommonTickmarks, true, true, true, ticks),
                 InsertMenuItem(SecCommonLocation, true, true, true),
                 InsertMenuItem(SecYrbHelp, true, true, false),
                 InsertMenuItem(SecYrbAbout, true, true, false)};
}
