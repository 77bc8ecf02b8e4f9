// The menu add-in's type library KZMMENU (eMenuItems and MenuItemStruct).
#pragma once
#include <string>

#include "com/server.h"

inline constexpr const char* kKZMMenuLibId = "{5ADC34DE-4430-4BF8-A859-BEE596BABF6D}";
// The library's text as its TYPELIB resource holds it.
extern const char kKZMMenuTypeLibText[];
// What registration writes for it, the library being the file at libraryPath (Windows path).
com::TypeLibInfo KZMMenuTypeLib(const std::string& libraryPath);
