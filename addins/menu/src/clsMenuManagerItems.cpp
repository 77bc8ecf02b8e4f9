// clsMenuManager: the item factory (the buttons of the item list) and the release of its buttons.
#include "menu/AddInMisc.h"
#include "menu/clsMenuEventsHandler.h"
#include "menu/clsMenuManager.h"

namespace {

using MenuItemCatalogue::CaptionFrom;
using MenuItemCatalogue::Companion;
using MenuItemCatalogue::Guard;

// The references ReleaseItemControls keeps (the right-click and toolbar code shares them).
constexpr eMenuItems kKeptItems[] = {HolcClearWpRef, CommonLocation, VraxDiagUnsignAP, VraxProfileData,
                                     VraxReviewChanges, VraxInsertComment};
// These are the handler properties ReleaseItemControls leaves set when bClearHandler clears the
// rest; they are matched by string content.
constexpr const char* kKeptHandlers[] = {"m_HOLC_ClearWpRefMenuBtn", "m_VRAX_DiagUnsignAPBtn", "m_VRAX_ProfileDataBtn",
                                         "m_VRAX_ReviewChangesBtn", "m_VRAX_InsertCommentBtn"};

// Relies on the enum order: every value from SecYrbxCreateNewWb through SecYrbAbout counts as a
// secondary-menu item, and ReleaseItemControls keeps its control.
bool IsSecondary(int item) { return item >= SecYrbxCreateNewWb && item <= SecYrbAbout; }

}  // namespace

bool clsMenuManager::CreateMenuItems() {
  // The templates' Saved flags come back on every path, an error included.
  TemplateSavedScope saved(*this);
  try {
    bool hvt = IsHvtLoaded();
    bool tarv = bIsDocLanchedFromTarv();
    bool wordHolc = IsWordHolcEnabled();
    bool tovnToolbar = AddInMisc::GetTemplateVersion(GetDocument()) >= "2004";
    std::shared_ptr<clsMenuEventsHandler> handler = clsMenuEventsHandler::From(m_MenuEventsHandler);
    // An empty list raises error 9, which the catch below reports before returning false, so
    // SelectItemList or LoadSecondaryItems must fill m_MenuItems first.
    if (m_MenuItems.empty()) vb::Raise(9, "clsMenuManager.CreateMenuItems");

    // The loop walks a copy, so it stays valid even if a call in the body replaces m_MenuItems.
    for (const MenuItemStruct& record : std::vector<MenuItemStruct>(m_MenuItems)) {
      const MenuItemCatalogue::Entry* entry = MenuItemCatalogue::Find(record.nItem);
      if (entry == nullptr || entry->guard == Guard::Never) continue;
      bool pass = true;
      // Each guard tests flags read once above; for example Guard::A passes only with HVT absent,
      // HOLC off and the document not launched from Tarv.
      switch (entry->guard) {
        case Guard::A: pass = !hvt && !m_bHolcEnabled && !tarv; break;
        case Guard::B: pass = m_bHolcEnabled; break;
        case Guard::C: pass = m_bHolcEnabled || wordHolc; break;
        case Guard::D: pass = !hvt; break;
        case Guard::E: pass = Is2004OrGreater() && !hvt && !tarv; break;
        case Guard::WordOnly: pass = IsWordHost(); break;
        default: break;
      }
      if (!pass) continue;
      // The help entry becomes the popup held in m_HelpPopup and gets no button, handler or
      // toolbar companion.
      if (record.nItem == CommonHelp) {
        m_HelpPopup = AddHelpPopup();
        continue;
      }
      std::string caption = entry->caption;
      switch (entry->captionFrom) {
        case CaptionFrom::HelpCaption: caption = m_sHelpCaption; break;
        case CaptionFrom::HolcHelpCaption: caption = m_sHolcHelpCaption; break;
        case CaptionFrom::HelpCaption2: caption = m_sHelpCaption2; break;
        case CaptionFrom::AboutCaption: caption = g_sAboutCaption; break;
        case CaptionFrom::HolcAboutCaption: caption = g_sHolcAboutCaption; break;
        case CaptionFrom::TovnAboutCaption: caption = g_sTovnAboutCaption; break;
        case CaptionFrom::Fixed: break;
      }
      com::Object button = AddControl(caption, entry->tag, static_cast<std::int16_t>(entry->face), record);
      // Controls are stored by the item's enum value, the same index ReleaseItemControls clears.
      m_ItemControls[static_cast<std::size_t>(record.nItem)] = button;
      // An empty handler name means the item has no handler property to wire.
      if (handler && *entry->handler) handler->SetButton(entry->handler, button);

      // The template version is compared as a string, so "2010" passes and "2003" does not.
      if (entry->companion == Companion::Always || (entry->companion == Companion::Tovn && tovnToolbar))
        AddToolbarItem(entry->item);
      // ProfileData is shown for every company except ZMR, which hides it again.
      if (record.nItem == VraxProfileData && !button.IsNothing()) {
        button.Let("Visible", true);
        if (m_Company == "ZMR") button.Let("Visible", false);
      }
    }
    return true;
  } catch (const vb::Error& e) {
    vb::SetLastErr(e);
    AddInMisc::ReportAddInError();
    return false;
  }
}

// Drops references to the primary buttons and the help popup, sparing secondary items and
// kKeptItems; with bClearHandler it also empties each handler property not named in kKeptHandlers.
void clsMenuManager::ReleaseItemControls(bool bClearHandler) {
  auto kept = [](int item) {
    for (eMenuItems k : kKeptItems)
      if (k == item) return true;
    return false;
  };
  for (int item = 0; item < kMenuItemCount; ++item) {
    if (IsSecondary(item) || kept(item)) continue;
    m_ItemControls[static_cast<std::size_t>(item)] = com::Object();
  }
  m_HelpPopup = com::Object();
  if (!bClearHandler) return;
  std::shared_ptr<clsMenuEventsHandler> handler = clsMenuEventsHandler::From(m_MenuEventsHandler);
  if (!handler) return;
  for (int item = 0; item < kMenuItemCount; ++item) {
    const MenuItemCatalogue::Entry* entry = MenuItemCatalogue::Find(item);
    if (*entry->handler == '\0') continue;
    bool keep = false;
    // Comparing through std::string matches by text; comparing the two char pointers would compare
    // addresses.
    for (const char* k : kKeptHandlers) keep = keep || std::string(k) == entry->handler;
    if (!keep) handler->SetButton(entry->handler, com::Object());
  }
}
