// The add-in's type library KZMMENU: the menu items and the menu entry record, held by the library
// as its TYPELIB resource 1 and registered with the add-in.
#include "menu/KZMMenuTypeLib.h"

#include "menu/eMenuItems.h"

__attribute__((section(".kitra_rsrc.TYPELIB"), used)) const char kKZMMenuTypeLibText[] =
    "1\n"
    "library KZMMENU {5ADC34DE-4430-4BF8-A859-BEE596BABF6D} version 1.0\n"
    "typedef enum eMenuItems {\n"
#define KZM_TYPELIB_FIRST_ITEM(name, value) "  " #name " = " #value
#define KZM_TYPELIB_NEXT_ITEM(name, value) ",\n  " #name " = " #value
    KZM_MENU_ITEMS(KZM_TYPELIB_FIRST_ITEM, KZM_TYPELIB_NEXT_ITEM) "\n"
#undef KZM_TYPELIB_FIRST_ITEM
#undef KZM_TYPELIB_NEXT_ITEM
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
  com::TypeLibInfo t;  // version 1.0
  t.libid = kKZMMenuLibId;
  t.name = "KZMMENU";
  t.path = libraryPath;
  return t;
}
