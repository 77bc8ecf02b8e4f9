// The registry of the machine prefix: one SQLite store holding HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER; HKEY_CLASSES_ROOT is the merged view of both Software\Classes keys (the user's
// entries win; new keys are written below HKLM\Software\Classes unless the key exists for the user).
// Key and value names compare case-insensitively and keep their case. Every change is one
// transaction, so several processes may use the store at once.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace win {

using HKEY = std::uintptr_t;
using REGSAM = DWORD;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;  // not served: calls on it give ERROR_INVALID_HANDLE
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;    // HKLM\System\CurrentControlSet\Hardware Profiles\Current
constexpr HKEY HKEY_DYN_DATA = 0x80000006u;          // not served

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;  // kept like a non-volatile key
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Win32 registry calls. Results are Win32 error codes: 0 success, 2 not found, 5 access denied
// (a write through a handle opened without the right), 6 invalid handle, 234 more data, 259 no more
// items. Sub-key paths use "\" (a leading "\" is ignored). Values are raw bytes as on Windows:
// REG_SZ and REG_EXPAND_SZ data include their terminating NUL, REG_DWORD is 4 little-endian bytes.
LONG RegOpenKeyEx(HKEY key, std::string_view subKey, DWORD options, REGSAM sam, HKEY* result);
LONG RegCreateKeyEx(HKEY key, std::string_view subKey, DWORD options, REGSAM sam, HKEY* result,
                    DWORD* disposition = nullptr);
LONG RegCloseKey(HKEY key);
// data may be null to ask for type and size; *cbData is the buffer size in and the data size out
// (ERROR_MORE_DATA when it does not fit). A null or empty name is the key's default value.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* cbData);
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD cbData);
// Sub-keys in the order Windows gives (sorted ignoring case). *cchName is the buffer size in
// characters in and the name length out; ERROR_MORE_DATA when the name does not fit.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName);
// Values in the order Windows gives (the order they were first created).
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* type, BYTE* data,
                  DWORD* cbData);
LONG RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values,
                     DWORD* maxValueNameLen, DWORD* maxValueLen);
// Deletes a key without sub-keys (ERROR_ACCESS_DENIED when it has some, as on Windows NT).
LONG RegDeleteKey(HKEY key, std::string_view subKey);
// Deletes a key with everything below it. RegCreateKeyEx refuses a key deeper than 512 levels
// (ERROR_BADKEY) or named with more than 255 characters, RegSetValueEx a value name of more than
// 16,383 (ERROR_INVALID_PARAMETER), as Windows does.
LONG RegDeleteTree(HKEY key, std::string_view subKey);
LONG RegDeleteValue(HKEY key, const char* valueName);

// Predefined root by its full or short name: "HKEY_LOCAL_MACHINE", "HKLM", "HKEY_CURRENT_USER",
// "HKCU", "HKEY_CLASSES_ROOT", "HKCR" (any case); also "HKEY_USERS"/"HKU",
// "HKEY_CURRENT_CONFIG"/"HKCC", "HKEY_PERFORMANCE_DATA", "HKEY_DYN_DATA". 0 when unknown.
HKEY RootKeyByName(std::string_view name);
// Full name of a predefined root ("HKEY_LOCAL_MACHINE"); "" for any other handle.
std::string RootKeyName(HKEY root);
// "HKEY_LOCAL_MACHINE\Software\X" -> root and sub-key; false when the root is unknown.
bool SplitRegistryPath(std::string_view fullPath, HKEY* root, std::string* subKey);

// Convenience on top of the calls above, for platform code and tests ---------------------------
// "root" may be a predefined root or an open key; each call is one transaction.
struct RegValue {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;  // raw bytes as stored
};
bool RegKeyExists(HKEY root, std::string_view subKey);
// REG_SZ / REG_EXPAND_SZ value as text (cut at its NUL); false when missing or not a string.
bool RegReadString(HKEY root, std::string_view subKey, std::string_view valueName, std::string* out);
bool RegReadDword(HKEY root, std::string_view subKey, std::string_view valueName, DWORD* out);
// Creates the key as needed.
LONG RegWriteString(HKEY root, std::string_view subKey, std::string_view valueName, std::string_view value,
                    DWORD type = REG_SZ);
LONG RegWriteDword(HKEY root, std::string_view subKey, std::string_view valueName, DWORD value);
std::vector<std::string> RegSubKeyNames(HKEY root, std::string_view subKey);
std::vector<RegValue> RegValues(HKEY root, std::string_view subKey);

// REGEDIT4 text ("REGEDIT4", [HKEY_...\key], "name"="text", @="default", "n"=dword:0000001f,
// "b"=hex:01,02, hex(2): and hex(7): forms, [-HKEY_...] and "name"=- deletions, "\" line
// continuations). REGEDIT4 text that is not UTF-8 is read as Windows-1252, the ANSI code page of
// the files regedit wrote. Import is one transaction. Returns false with a message on a malformed
// file. As regedit, it passes over a value whose name or data it cannot read, and a key past the
// registry's limits (512 levels, names of 255 characters; value names of 16,383) with its values,
// and imports the rest: *skipped lists each ("line 9: bad dword value").
bool RegImportText(std::string_view text, std::string* error = nullptr, std::vector<std::string>* skipped = nullptr);
bool RegImportFile(std::string_view windowsOrHostPath, std::string* error = nullptr,
                   std::vector<std::string>* skipped = nullptr);
// Export of a key and everything below it in REGEDIT4 form.
std::string RegExportText(HKEY root, std::string_view subKey);

// Host path of the store (<prefix>/registry.db).
std::string RegistryStorePath();

}  // namespace win
