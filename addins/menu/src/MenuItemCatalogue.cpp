// The catalogue of menu items: tag, caption, handler property, face, guard and toolbar companion.
#include <array>

#include "menu/eMenuItems.h"

namespace MenuItemCatalogue {
namespace {

using C = CaptionFrom;
using G = Guard;
using T = Companion;

constexpr std::array<Entry, kMenuItemCount> kEntries = {{
    {YrbxCreateNewWb, "YRBX_Create", "&Create a New Workpaper", C::Fixed, "m_YRBX_CreateNewWbMenuBtn", -1, G::A, T::None},
    {VqnxSearchDisclosures, "VQNX_Search", "&Search Disclosures", C::Fixed, "m_VQNX_SearchDisclosuresMenuBtn", -1, G::None, T::None},
    {YrbHelp, "yRB_Help", "", C::HelpCaption, "m_yRB_HelpMenuBtn", -1, G::None, T::None},
    {YrbAbout, "yRB_About", "", C::AboutCaption, "m_yRB_AboutMenuBtn", -1, G::None, T::None},
    {HolcRefresh, "HOLC_Refresh", "&Refresh Data", C::Fixed, "m_HOLC_RefreshMenuBtn", 1020, G::B, T::None},
    {HolcInsertEng, "HOLC_InsertEng", "&Insert Engagement Information...", C::Fixed, "m_HOLC_InsertEngMenuBtn", 159, G::B, T::None},
    {HolcInsertWpRef, "HOLC_InsertWpRef", "Insert &Workpaper Reference...", C::Fixed, "m_HOLC_InsertWpRefMenuBtn", -1, G::C, T::None},
    {HolcClearWpRef, "HOLC_ClearWpRef", "C&lear Workpaper Reference...", C::Fixed, "m_HOLC_ClearWpRefMenuBtn", -1, G::C, T::None},
    {HolcConnect, "HOLC_Connect", "Disconnect &from Source Data", C::Fixed, "m_HOLC_ConnectMenuBtn", -1, G::B, T::None},
    {HolcConvertPVN, "HOLC_ConvertPVN", "&Convert Pelvane Audit Workbook...", C::Fixed, "m_HOLC_ConvertPVNMenuBtn", -1, G::B, T::None},
    {HolcSaveAsTemplate, "HOLC_SaveAsTemplate", "&Save As Workpaper Template...", C::Fixed, "m_HOLC_SaveAsTemplateMenuBtn", -1, G::B, T::None},
    {HolcDocProperties, "HOLC_DocProperties", "&Document Properties", C::Fixed, "m_HOLC_DocPropertiesMenuBtn", -1, G::B, T::None},
    {HolcHelp, "HOLC_Help", "", C::HolcHelpCaption, "m_HOLC_HelpMenuBtn", -1, G::B, T::None},
    {HolcAbout, "HOLC_About", "", C::HolcAboutCaption, "m_HOLC_AboutMenuBtn", -1, G::B, T::None},
    {CommonTickmarks, "Common_Tickmarks", "&Tickmarks Toolbar", C::Fixed, "m_Common_TickmarksMenuBtn", -1, G::None, T::None},
    {CommonHelp, "Common_Help", "&Help", C::Fixed, "", -1, G::None, T::None},
    {CommonAbout, "Common_About", "&About", C::Fixed, "m_Common_AboutMenuBtn", -1, G::None, T::None},
    {CommonLocation, "Common_Location", "Content &Settings", C::Fixed, "m_Common_LocationMenuBtn", -1, G::None, T::None},
    {CommonPrintHeaderFooter, "", "", C::Fixed, "", -1, G::Never, T::None},
    {TovnNewDoc, "New", "&Create a New Workpaper", C::Fixed, "m_TOVN_NewDocBtn", -1, G::None, T::None},
    {TovnCustomLetter, "Custom", "C&ustomize a Letter", C::Fixed, "m_TOVN_CustomLetterBtn", -1, G::None, T::Tovn},
    {TovnFinalize, "FinalizeTOVN", "&Finalize for Printing", C::Fixed, "m_TOVN_FinalizeBtn", -1, G::None, T::Tovn},
    {TovnClear, "Clear", "Clear &Letter Content", C::Fixed, "m_TOVN_ClearBtn", -1, G::None, T::Tovn},
    {TovnSave, "Save", "&Save TOVN Doc", C::Fixed, "m_TOVN_SaveDocBtn", -1, G::None, T::None},
    {TovnHelp, "Help", "", C::HelpCaption2, "m_TOVN_HelpBtn", -1, G::None, T::None},
    {TovnAbout, "About", "", C::TovnAboutCaption, "m_TOVN_AboutBtn", -1, G::None, T::None},
    {VraxPrintShowPC, "PrintPC", "&Print Practical Considerations", C::Fixed, "m_VRAX_PrintShowPCBtn", -1, G::WordOnly, T::None},
    {VraxPrintHidePC, "NoPrintPC", "&Don't Print Practical Considerations", C::Fixed, "m_VRAX_PrintHidePCBtn", -1, G::None, T::None},
    {VraxShowPC, "ShowPC", "&View Practical Considerations", C::Fixed, "m_VRAX_ShowPCBtn", -1, G::None, T::None},
    {VraxHidePC, "HidePC", "&Hide Practical Considerations", C::Fixed, "m_VRAX_HidePCBtn", -1, G::None, T::None},
    {VraxClearSignOff, "ClearSO", "Clear A&ll Sign-offs/Checkmarks", C::Fixed, "m_VRAX_ClearSignOffBtn", -1, G::D, T::None},
    {VraxSignOff, "SignOff", "Step Si&gn-Off", C::Fixed, "m_VRAX_SignOffBtn", -1, G::D, T::Always},
    {VraxSignOffNA, "SignOffNA", "Step &NA", C::Fixed, "m_VRAX_SignOffNABtn", -1, G::D, T::Always},
    {VraxDiagUnsignAP, "DiagUnsigned", "&Unsigned Audit Step Diagnostic", C::Fixed, "m_VRAX_DiagUnsignAPBtn", -1, G::None, T::None},
    {VraxConfigSignOff, "ConfigSignOff", "Op&tions", C::Fixed, "m_VRAX_ConfigSignOffBtn", -1, G::None, T::None},
    {VraxInsertPC, "InsertPC", "&Insert Practical Consideration", C::Fixed, "m_VRAX_InsertPCBtn", -1, G::None, T::None},
    {VraxSignOffCheck, "SignOffCheck", "Check&mark", C::Fixed, "m_VRAX_SignOffCheckBtn", -1, G::D, T::Always},
    {VraxFinalize, "FinalizeVRAX", "De&lete Practical Considerations", C::Fixed, "m_VRAX_FinalizeBtn", -1, G::None, T::None},
    {VraxProfileData, "ProfileData", "&Share Data", C::Fixed, "m_VRAX_ProfileDataBtn", -1, G::E, T::None},
    {VraxReviewChanges, "ReviewChanges", "&Review Audit Program Changes", C::Fixed, "m_VRAX_ReviewChangesBtn", -1, G::None, T::None},
    {VraxInsertComment, "InsertComment", "A&dd Comments", C::Fixed, "m_VRAX_InsertCommentBtn", -1, G::None, T::None},
    {BaseMenuItem, "BaseTag", "Base Office Menu", C::Fixed, "m_BASE_Btn", -1, G::None, T::None},
    {SecYrbxCreateNewWb, "Sec_YRBX_Create", "&Create a New Workpaper", C::Fixed, "m_Sec_YRBX_CreateNewWbMenuBtn", -1, G::A, T::None},
    {SecCommonTickmarks, "Sec_Common_Tickmarks", "&Tickmarks Toolbar", C::Fixed, "m_Sec_Common_TickmarksMenuBtn", -1, G::None, T::None},
    {SecCommonLocation, "Sec_Common_Location", "Content &Settings", C::Fixed, "m_Sec_Common_LocationMenuBtn", -1, G::None, T::None},
    {SecYrbHelp, "Sec_yRB_Help", "", C::HelpCaption, "m_Sec_yRB_HelpMenuBtn", -1, G::None, T::None},
    {SecYrbAbout, "Sec_yRB_About", "", C::AboutCaption, "m_Sec_yRB_AboutMenuBtn", -1, G::None, T::None},
}};

// One entry per menu item, in the items' order (a missing one would leave a blank entry behind).
constexpr bool EntriesFollowTheItems() {
  for (std::size_t i = 0; i < kEntries.size(); ++i)
    if (kEntries[i].item != static_cast<int>(i)) return false;
  return true;
}
static_assert(EntriesFollowTheItems(), "kEntries holds every menu item at its value's place");

}  // namespace

const Entry* Find(int item) {
  if (item < 0 || item >= kMenuItemCount) return nullptr;
  return &kEntries[static_cast<std::size_t>(item)];
}

}  // namespace MenuItemCatalogue
