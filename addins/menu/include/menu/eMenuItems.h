// The menu add-in's menu items, its menu entry record, the item catalogue and the free functions of
// its modules.
#pragma once
#include <cstdint>
#include <string>

#include "office/office_constants.h"

// Every entry the add-in puts into a host, with its fixed value (the type library publishes them): the
// one list that the enum, its count and the library's text (KZMMenuTypeLib.cpp) are made from. FIRST
// names the first entry, NEXT each one after it.
#define KZM_MENU_ITEMS(FIRST, NEXT) \
  FIRST(YrbxCreateNewWb, 0)         \
  NEXT(VqnxSearchDisclosures, 1)    \
  NEXT(YrbHelp, 2)                  \
  NEXT(YrbAbout, 3)                 \
  NEXT(HolcRefresh, 4)              \
  NEXT(HolcInsertEng, 5)            \
  NEXT(HolcInsertWpRef, 6)          \
  NEXT(HolcClearWpRef, 7)           \
  NEXT(HolcConnect, 8)              \
  NEXT(HolcConvertPVN, 9)           \
  NEXT(HolcSaveAsTemplate, 10)      \
  NEXT(HolcDocProperties, 11)       \
  NEXT(HolcHelp, 12)                \
  NEXT(HolcAbout, 13)               \
  NEXT(CommonTickmarks, 14)         \
  NEXT(CommonHelp, 15)              \
  NEXT(CommonAbout, 16)             \
  NEXT(CommonLocation, 17)          \
  NEXT(CommonPrintHeaderFooter, 18) \
  NEXT(TovnNewDoc, 19)              \
  NEXT(TovnCustomLetter, 20)        \
  NEXT(TovnFinalize, 21)            \
  NEXT(TovnClear, 22)               \
  NEXT(TovnSave, 23)                \
  NEXT(TovnHelp, 24)                \
  NEXT(TovnAbout, 25)               \
  NEXT(VraxPrintShowPC, 26)         \
  NEXT(VraxPrintHidePC, 27)         \
  NEXT(VraxShowPC, 28)              \
  NEXT(VraxHidePC, 29)              \
  NEXT(VraxClearSignOff, 30)        \
  NEXT(VraxSignOff, 31)             \
  NEXT(VraxSignOffNA, 32)           \
  NEXT(VraxDiagUnsignAP, 33)        \
  NEXT(VraxConfigSignOff, 34)       \
  NEXT(VraxInsertPC, 35)            \
  NEXT(VraxSignOffCheck, 36)        \
  NEXT(VraxFinalize, 37)            \
  NEXT(VraxProfileData, 38)         \
  NEXT(VraxReviewChanges, 39)       \
  NEXT(VraxInsertComment, 40)       \
  NEXT(BaseMenuItem, 41)            \
  NEXT(SecYrbxCreateNewWb, 42)      \
  NEXT(SecCommonTickmarks, 43)      \
  NEXT(SecCommonLocation, 44)       \
  NEXT(SecYrbHelp, 45)              \
  NEXT(SecYrbAbout, 46)

#define KZM_MENU_ITEM_ENUMERATOR(name, value) name = value,
enum eMenuItems : int16_t { KZM_MENU_ITEMS(KZM_MENU_ITEM_ENUMERATOR, KZM_MENU_ITEM_ENUMERATOR) };
#undef KZM_MENU_ITEM_ENUMERATOR

#define KZM_MENU_ITEM_ONE(name, value) +1
inline constexpr int kMenuItemCount = 0 KZM_MENU_ITEMS(KZM_MENU_ITEM_ONE, KZM_MENU_ITEM_ONE);
#undef KZM_MENU_ITEM_ONE

// The values run from 0 in list order: an entry's value is its index in every table of items.
namespace menu_items_detail {
#define KZM_MENU_ITEM_NAME(name, value) name,
inline constexpr eMenuItems kInListOrder[] = {KZM_MENU_ITEMS(KZM_MENU_ITEM_NAME, KZM_MENU_ITEM_NAME)};
#undef KZM_MENU_ITEM_NAME
constexpr bool ValuesAreIndexes() {
  for (int i = 0; i < kMenuItemCount; ++i)
    if (kInListOrder[i] != i) return false;
  return true;
}
static_assert(ValuesAreIndexes(), "the menu items' values are their places in the list");
}  // namespace menu_items_detail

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
