// The add-in's type library KZMMENU: the menu items and the menu entry record, held by the library
// as its TYPELIB resource 1 and registered with the add-in.
#include "menu/KZMMenuTypeLib.h"

__attribute__((section(".kitra_rsrc.TYPELIB"), used)) const char kKZMMenuTypeLibText[] =
    "1\n"
    "library KZMMENU {5ADC34DE-4430-4BF8-A859-BEE596BABF6D} version 1.0\n"
    "typedef enum eMenuItems {\n"
    "  YrbxCreateNewWb = 0,\n"
    "  VqnxSearchDisclosures = 1,\n"
    "  YrbHelp = 2,\n"
    "  YrbAbout = 3,\n"
    "  HolcRefresh = 4,\n"
    "  HolcInsertEng = 5,\n"
    "  HolcInsertWpRef = 6,\n"
    "  HolcClearWpRef = 7,\n"
    "  HolcConnect = 8,\n"
    "  HolcConvertPVN = 9,\n"
    "  HolcSaveAsTemplate = 10,\n"
    "  HolcDocProperties = 11,\n"
    "  HolcHelp = 12,\n"
    "  HolcAbout = 13,\n"
    "  CommonTickmarks = 14,\n"
    "  CommonHelp = 15,\n"
    "  CommonAbout = 16,\n"
    "  CommonLocation = 17,\n"
    "  CommonPrintHeaderFooter = 18,\n"
    "  TovnNewDoc = 19,\n"
    "  TovnCustomLetter = 20,\n"
    "  TovnFinalize = 21,\n"
    "  TovnClear = 22,\n"
    "  TovnSave = 23,\n"
    "  TovnHelp = 24,\n"
    "  TovnAbout = 25,\n"
    "  VraxPrintShowPC = 26,\n"
    "  VraxPrintHidePC = 27,\n"
    "  VraxShowPC = 28,\n"
    "  VraxHidePC = 29,\n"
    "  VraxClearSignOff = 30,\n"
    "  VraxSignOff = 31,\n"
    "  VraxSignOffNA = 32,\n"
    "  VraxDiagUnsignAP = 33,\n"
    "  VraxConfigSignOff = 34,\n"
    "  VraxInsertPC = 35,\n"
    "  VraxSignOffCheck = 36,\n"
    "  VraxFinalize = 37,\n"
    "  VraxProfileData = 38,\n"
    "  VraxReviewChanges = 39,\n"
    "  VraxInsertComment = 40,\n"
    "  BaseMenuItem = 41,\n"
    "  SecYrbxCreateNewWb = 42,\n"
    "  SecCommonTickmarks = 43,\n"
    "  SecCommonLocation = 44,\n"
    "  SecYrbHelp = 45,\n"
    "  SecYrbAbout = 46\n"
    "} eMenuItems;\n"
    "typedef struct MenuItemStruct {\n"
    "  short nItem;\n"
    "  VARIANT_BOOL bSeparator;\n"
    "  VARIANT_BOOL bEnabled;\n"
    "  VARIANT_BOOL bVisible;\n"
    "  long nButtonState;\n"
    "  short nParent;\n"
    "  BSTR sShortcut;\n"
    "} MenuItemStruct;\n";

com::TypeLibInfo KZMMenuTypeLib(const std::string& libraryPath) {
  com::TypeLibInfo t;
  t.libid = kKZMMenuLibId;
  t.version = "1.0";
  t.name = "KZMMENU";
  t.path = libraryPath;
  return t;
}
