// Activation: CreateObject by ProgID or class ID, GetObject on the running-object table.
//
// CreateObject looks the class up in HKEY_CLASSES_ROOT. An InprocServer32 class is created by the
// library's class-object entry point in this process. A LocalServer32 class is created by the
// process that serves its class object on the session bus; when none does, the registered program
// is started with "/Embedding" and its registration awaited. Every failure raises 429.
#pragma once
#include <string>
#include <string_view>

#include "com/dispatch.h"
#include "com/variant.h"

namespace com {

// VB's CreateObject(class): ProgID, or a class ID in braces.
Object CreateObject(std::string_view progIdOrClsid);
Object CreateObjectFromClsid(std::string_view clsid);
// VB's GetObject(path, class). With an empty path: the running object of the class (429 when none
// is registered). A path (file moniker) is not supported here and raises 432.
Object GetObject(std::string_view path, std::string_view progId);

// HKCR lookups. ProgID -> CLSID follows CurVer when the ProgID has no CLSID of its own.
bool CLSIDFromProgID(std::string_view progId, std::string* clsid);
bool ProgIDFromCLSID(std::string_view clsid, std::string* progId);
// The canonical form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case) of a class ID written
// with or without its braces, in either case; false for any other text.
bool NormalizeClsid(std::string_view text, std::string* clsid);

// Running-object table (per machine prefix, kept on the bus). A strong registration holds the
// object (and keeps the process's objects alive); a weak one does not. Returns a cookie (> 0).
constexpr int ACTIVEOBJECT_STRONG = 0;
constexpr int ACTIVEOBJECT_WEAK = 1;
long RegisterActiveObject(const Object& object, std::string_view clsid, int flags = ACTIVEOBJECT_STRONG);
void RevokeActiveObject(long cookie);
// The running object of a class ID; Nothing when none.
Object GetActiveObject(std::string_view clsid);

}  // namespace com
