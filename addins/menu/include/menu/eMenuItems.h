// The menu add-in's menu items, its menu entry record, the item catalogue and the free functions of
// its modules.
#pragma once
#include <cstdint>
#include <string>

#include "office/office_constants.h"

// Every entry the add-in puts into a host; the values are fixed (the type library publishes them).
enum eMenuItems : int16_t {
  YrbxCreateNewWb = 0,
  VqnxSearchDisclosures = 1,
  YrbHelp = 2,
  YrbAbout = 3,
  HolcRefresh = 4,
  HolcInsertEng = 5,
  HolcInsertWpRef = 6,
  HolcClearWpRef = 7,
  HolcConnect = 8,
  HolcConvertPVN = 9,
  HolcSaveAsTemplate = 10,
  HolcDocProperties = 11,
  HolcHelp = 12,
  HolcAbout = 13,
  CommonTickmarks = 14,
  CommonHelp = 15,
  CommonAbout = 16,
  CommonLocation = 17,
  CommonPrintHeaderFooter = 18,
  TovnNewDoc = 19,
  TovnCustomLetter = 20,
  TovnFinalize = 21,
  TovnClear = 22,
  TovnSave = 23,
  TovnHelp = 24,
  TovnAbout = 25,
  VraxPrintShowPC = 26,
  VraxPrintHidePC = 27,
  VraxShowPC = 28,
  VraxHidePC = 29,
  VraxClearSignOff = 30,
  VraxSignOff = 31,
  VraxSignOffNA = 32,
  VraxDiagUnsignAP = 33,
  VraxConfigSignOff = 34,
  VraxInsertPC = 35,
  VraxSignOffCheck = 36,
  VraxFinalize = 37,
  VraxProfileData = 38,
  VraxReviewChanges = 39,
  VraxInsertComment = 40,
  BaseMenuItem = 41,
  SecYrbxCreateNewWb = 42,
  SecCommonTickmarks = 43,
  SecCommonLocation = 44,
  SecYrbHelp = 45,
  SecYrbAbout = 46,
};
inline constexpr int kMenuItemCount = 47;


// The bar an entry goes into (MenuItemStruct::nParent).
enum eMenuParent : int16_t { ParentPopup = 0, ParentHelp = 1, ParentRightClick = 2, ParentToolbar = 3 };

// One entry of a menu, in menu order.
struct MenuItemStruct {
  int16_t nItem = 0;
  bool bSeparator = false;
  bool bEnabled = true;
  bool bVisible = true;
  int32_t nButtonState = office::msoButtonUp;
  int16_t nParent = ParentPopup;
  std::string sShortcut;
};

// The catalogue of items: what the item factory gives each button.
namespace MenuItemCatalogue {

// Where the caption comes from: a fixed text or one of the brand texts at the time of the build.
enum class CaptionFrom { Fixed, HelpCaption, HolcHelpCaption, HelpCaption2, AboutCaption, HolcAboutCaption,
                         TovnAboutCaption };

// The condition without which the factory skips an entry.
enum class Guard { None, A, B, C, D, E, WordOnly, Never };

// Toolbar companion: none, T (with the letter toolbar flag), S (always).
enum class Companion { None, Tovn, Always };

struct Entry {
  eMenuItems item;
  const char* tag;      // empty for CommonPrintHeaderFooter
  const char* caption;  // the fixed caption (CaptionFrom::Fixed)
  CaptionFrom captionFrom;
  const char* handler;  // the event handler's button property, empty for none
  int face;             // -1 for no face
  Guard guard;
  Companion companion;
};

// The entry of an item; nullptr outside 0 to 46.
const Entry* Find(int item);

}  // namespace MenuItemCatalogue

// The installed-company test.
namespace CompanyExist {

// True when the add-ins folder holds <company>\Installed.txt. Only a company ID of letters and digits
// names a folder; any other text answers False.
bool IsCompanyInstalled(const std::string& company);

// True for a non-empty company ID made only of ASCII letters and digits (at most 32 characters).
bool IsValidCompanyId(const std::string& company);

}  // namespace CompanyExist
