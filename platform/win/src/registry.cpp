// Win32 registry calls over the store of the prefix. A handle is an entry of a process-wide table
// that keeps the predefined root, the key path and the granted rights; every call resolves the path
// again, so a key deleted meanwhile (by this or another process) makes the call fail. Enumeration
// is the exception: the first RegEnumKeyEx (RegEnumValue) of a handle takes the key's sub-key
// (value) list, and the next ones answer from it while the store's generation stays the same.
#include "win/registry.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "registry_store.h"
#include "win/casefold.h"
#include "win/paths.h"

namespace win {
namespace {

using regstore::Path;

constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;

struct Handle {
  HKEY root = 0;
  Path path;
  REGSAM access = 0;
};

// A list taken by an enumeration, with the store generation it is valid at.
template <typename T>
struct Listing {
  std::uint64_t generation = 0;
  std::shared_ptr<const std::vector<T>> items;
};

struct Entry {
  Handle handle;
  Listing<std::string> subKeys;
  Listing<regstore::Value> values;
};

std::mutex g_handleMutex;
std::unordered_map<HKEY, Entry> g_handles;
// The listings of the predefined roots, which are not in the table.
std::unordered_map<HKEY, Entry> g_rootListings;
HKEY g_nextHandle = 0x1000;

REGSAM EffectiveAccess(REGSAM sam) {
  if (sam & (MAXIMUM_ALLOWED | kGenericAll)) return KEY_ALL_ACCESS;
  REGSAM out = sam & KEY_ALL_ACCESS;
  if (sam & (kGenericRead | kGenericExecute)) out |= KEY_READ;
  if (sam & kGenericWrite) out |= KEY_WRITE;
  return out;
}

bool Lookup(HKEY key, Handle* out) {
  if (regstore::IsKnownRoot(key)) {
    *out = Handle{key, {}, KEY_ALL_ACCESS};
    return true;
  }
  std::lock_guard<std::mutex> lock(g_handleMutex);
  auto it = g_handles.find(key);
  if (it == g_handles.end()) return false;
  *out = it->second.handle;
  return true;
}

// The table entry of an open handle or a predefined root; null when the handle is unknown. Only
// under g_handleMutex.
Entry* EntryOf(HKEY key) {
  if (regstore::IsKnownRoot(key)) {
    Entry& e = g_rootListings[key];
    e.handle = Handle{key, {}, KEY_ALL_ACCESS};
    return &e;
  }
  auto it = g_handles.find(key);
  return it == g_handles.end() ? nullptr : &it->second;
}

HKEY NewHandle(HKEY root, Path path, REGSAM access) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  HKEY h;
  do {
    h = g_nextHandle;
    g_nextHandle += 4;
    if (g_nextHandle >= HKEY_CLASSES_ROOT) g_nextHandle = 0x1000;
  } while (g_handles.count(h));
  g_handles.emplace(h, Entry{Handle{root, std::move(path), access}, {}, {}});
  return h;
}

// The result when the handle's own key is gone: a predefined root never goes.
LONG MissingKey(const Handle& h) { return h.path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED; }

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Copies value data to a caller's buffer as RegQueryValueEx does.
LONG CopyData(const std::string& stored, DWORD type, BYTE* data, DWORD* cbData) {
  DWORD size = static_cast<DWORD>(stored.size());
  if (!data) {
    if (cbData) *cbData = size;
    return ERROR_SUCCESS;
  }
  if (*cbData < size) {
    *cbData = size;
    return ERROR_MORE_DATA;
  }
  if (size) std::memcpy(data, stored.data(), size);
  // A string stored without its terminator reads terminated when the buffer has room.
  if (IsStringType(type) && size < *cbData && (size == 0 || stored.back() != '\0')) data[size] = 0;
  *cbData = size;
  return ERROR_SUCCESS;
}

// Copies a name to a buffer of *cch characters (terminator included); the length out.
LONG CopyName(const std::string& name, char* buf, DWORD* cch) {
  if (name.size() + 1 > *cch) return ERROR_MORE_DATA;
  std::memcpy(buf, name.data(), name.size());
  buf[name.size()] = '\0';
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

std::string RegistryStorePath() { return PrefixDir() + "/registry.db"; }

LONG RegOpenKeyEx(HKEY key, std::string_view subKey, DWORD /*options*/, REGSAM sam, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  Handle h;
  if (!Lookup(key, &h)) return ERROR_INVALID_HANDLE;
  Path p = regstore::Join(h.path, regstore::SplitPath(subKey));
  LONG rc = regstore::Run(false, [&]() -> LONG {
    if (regstore::KeyExists(h.root, p)) return ERROR_SUCCESS;
    if (!h.path.empty() && !regstore::KeyExists(h.root, h.path)) return ERROR_KEY_DELETED;
    return ERROR_FILE_NOT_FOUND;
  });
  if (rc == ERROR_SUCCESS) *result = NewHandle(h.root, std::move(p), EffectiveAccess(sam));
  return rc;
}

LONG RegCreateKeyEx(HKEY key, std::string_view subKey, DWORD /*options*/, REGSAM sam, HKEY* result,
                    DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  Handle h;
  if (!Lookup(key, &h)) return ERROR_INVALID_HANDLE;
  Path p = regstore::Join(h.path, regstore::SplitPath(subKey));
  if (LONG bad = regstore::CheckKeyPath(p)) return bad;
  bool created = false;
  LONG rc = regstore::Run(true, [&]() -> LONG {
    if (regstore::KeyExists(h.root, p)) return ERROR_SUCCESS;
    if (!h.path.empty() && !regstore::KeyExists(h.root, h.path)) return ERROR_KEY_DELETED;
    if (!(h.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    regstore::CreateKey(h.root, p, &created);
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(h.root, std::move(p), EffectiveAccess(sam));
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (regstore::IsKnownRoot(key)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_handleMutex);
  return g_handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* cbData) {
  Handle h;
  if (!Lookup(key, &h)) return ERROR_INVALID_HANDLE;
  if (!(h.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !cbData) return ERROR_INVALID_PARAMETER;
  std::string_view name = valueName ? valueName : "";
  std::optional<regstore::Value> v;
  LONG rc = regstore::Run(false, [&]() -> LONG {
    if (!regstore::KeyExists(h.root, h.path)) return MissingKey(h);
    v = regstore::GetValue(h.root, h.path, name);
    return v ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (type) *type = v->type;
  return CopyData(v->data, v->type, data, cbData);
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD cbData) {
  Handle h;
  if (!Lookup(key, &h)) return ERROR_INVALID_HANDLE;
  if (!(h.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (!data && cbData) return ERROR_INVALID_PARAMETER;
  std::string_view name = valueName ? valueName : "";
  if (name.size() > regstore::kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  std::string_view bytes(reinterpret_cast<const char*>(data), data ? cbData : 0);
  return regstore::Run(true, [&]() -> LONG {
    if (!regstore::KeyExists(h.root, h.path)) return MissingKey(h);
    regstore::SetValue(h.root, h.path, name, type, bytes);
    return ERROR_SUCCESS;
  });
}

namespace {

// The handle's list of what an enumeration hands out (sub-keys or values, as member picks), as the
// store has it now: the one taken before while the store's generation stays, else read again.
// *rights is checked against right before the store is asked; paramsOk is checked after it.
template <typename T, typename Read>
LONG CurrentListing(HKEY key, Listing<T> Entry::*member, REGSAM right, bool paramsOk, Read read,
                    std::shared_ptr<const std::vector<T>>* out) {
  Listing<T> listing;
  Handle h;
  {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    Entry* e = EntryOf(key);
    if (!e) return ERROR_INVALID_HANDLE;
    if (!(e->handle.access & right)) return ERROR_ACCESS_DENIED;
    if (!paramsOk) return ERROR_INVALID_PARAMETER;
    listing = e->*member;
    if (!listing.items) h = e->handle;
  }
  std::uint64_t now = 0;
  LONG rc = regstore::Generation(&now);
  if (rc != ERROR_SUCCESS) return rc;
  if (listing.items && listing.generation == now) {
    *out = std::move(listing.items);
    return ERROR_SUCCESS;
  }
  if (listing.items) {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    Entry* e = EntryOf(key);
    if (!e) return ERROR_INVALID_HANDLE;  // closed meanwhile by another thread
    h = e->handle;
  }
  rc = regstore::Run(false, [&]() -> LONG {
    if (!regstore::KeyExists(h.root, h.path)) return MissingKey(h);
    listing.items = read(h);
    listing.generation = regstore::CurrentGeneration();
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    if (Entry* e = EntryOf(key)) e->*member = listing;
  }
  *out = std::move(listing.items);
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName) {
  std::shared_ptr<const std::vector<std::string>> names;
  LONG rc = CurrentListing(
      key, &Entry::subKeys, KEY_ENUMERATE_SUB_KEYS, name && cchName,
      [](const Handle& h) { return regstore::SharedSubKeys(h.root, h.path); }, &names);
  if (rc != ERROR_SUCCESS) return rc;
  if (index >= names->size()) return ERROR_NO_MORE_ITEMS;
  return CopyName((*names)[index], name, cchName);
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* type, BYTE* data, DWORD* cbData) {
  std::shared_ptr<const std::vector<regstore::Value>> values;
  LONG rc = CurrentListing(
      key, &Entry::values, KEY_QUERY_VALUE, name && cchName && (!data || cbData),
      [](const Handle& h) {
        return std::make_shared<const std::vector<regstore::Value>>(regstore::Values(h.root, h.path));
      },
      &values);
  if (rc != ERROR_SUCCESS) return rc;
  if (index >= values->size()) return ERROR_NO_MORE_ITEMS;
  const regstore::Value& v = (*values)[index];
  rc = CopyName(v.name, name, cchName);
  if (rc != ERROR_SUCCESS) return rc;
  if (type) *type = v.type;
  return CopyData(v.data, v.type, data, cbData);
}

LONG RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen) {
  Handle h;
  if (!Lookup(key, &h)) return ERROR_INVALID_HANDLE;
  if (!(h.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<std::string> keys;
  std::vector<regstore::Value> vals;
  LONG rc = regstore::Run(false, [&]() -> LONG {
    if (!regstore::KeyExists(h.root, h.path)) return MissingKey(h);
    keys = regstore::SubKeys(h.root, h.path);
    vals = regstore::Values(h.root, h.path);
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  DWORD maxKey = 0, maxName = 0, maxData = 0;
  for (const auto& k : keys) maxKey = std::max<DWORD>(maxKey, static_cast<DWORD>(k.size()));
  for (const auto& v : vals) {
    maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
    maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
  }
  if (subKeys) *subKeys = static_cast<DWORD>(keys.size());
  if (maxSubKeyLen) *maxSubKeyLen = maxKey;
  if (values) *values = static_cast<DWORD>(vals.size());
  if (maxValueNameLen) *maxValueNameLen = maxName;
  if (maxValueLen) *maxValueLen = maxData;
  return ERROR_SUCCESS;
}

LONG RegDeleteKey(HKEY key, std::string_view subKey) {
  Handle h;
  if (!Lookup(key, &h)) return ERROR_INVALID_HANDLE;
  Path p = regstore::Join(h.path, regstore::SplitPath(subKey));
  return regstore::Run(true, [&]() -> LONG {
    if (!h.path.empty() && !regstore::KeyExists(h.root, h.path)) return ERROR_KEY_DELETED;
    return regstore::DeleteKey(h.root, p, false);
  });
}

LONG RegDeleteTree(HKEY key, std::string_view subKey) {
  Handle h;
  if (!Lookup(key, &h)) return ERROR_INVALID_HANDLE;
  Path sub = regstore::SplitPath(subKey);
  Path p = regstore::Join(h.path, sub);
  return regstore::Run(true, [&]() -> LONG {
    if (!h.path.empty() && !regstore::KeyExists(h.root, h.path)) return ERROR_KEY_DELETED;
    if (sub.empty()) {  // everything below the key, the key itself stays
      regstore::ClearKey(h.root, p);
      return ERROR_SUCCESS;
    }
    return regstore::DeleteKey(h.root, p, true);
  });
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
  Handle h;
  if (!Lookup(key, &h)) return ERROR_INVALID_HANDLE;
  if (!(h.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string_view name = valueName ? valueName : "";
  return regstore::Run(true, [&]() -> LONG {
    if (!regstore::KeyExists(h.root, h.path)) return MissingKey(h);
    return regstore::DeleteValue(h.root, h.path, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// --- root names ---------------------------------------------------------------------------------

HKEY RootKeyByName(std::string_view name) {
  static const struct {
    const char* full;
    const char* shortName;
    HKEY key;
  } kRoots[] = {
      {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
      {"HKEY_USERS", "HKU", HKEY_USERS},
      {"HKEY_PERFORMANCE_DATA", "", HKEY_PERFORMANCE_DATA},
      {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
      {"HKEY_DYN_DATA", "", HKEY_DYN_DATA},
  };
  if (name.empty()) return 0;
  for (const auto& r : kRoots)
    if (NamesEqualNoCase(name, r.full) || (*r.shortName && NamesEqualNoCase(name, r.shortName))) return r.key;
  return 0;
}

std::string RootKeyName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT:
      return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
      return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
      return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
      return "HKEY_USERS";
    case HKEY_PERFORMANCE_DATA:
      return "HKEY_PERFORMANCE_DATA";
    case HKEY_CURRENT_CONFIG:
      return "HKEY_CURRENT_CONFIG";
    case HKEY_DYN_DATA:
      return "HKEY_DYN_DATA";
    default:
      return {};
  }
}

bool SplitRegistryPath(std::string_view fullPath, HKEY* root, std::string* subKey) {
  size_t cut = fullPath.find('\\');
  HKEY r = RootKeyByName(fullPath.substr(0, cut));
  if (!r) return false;
  if (root) *root = r;
  if (subKey) *subKey = cut == std::string_view::npos ? std::string() : std::string(fullPath.substr(cut + 1));
  return true;
}

// --- convenience ---------------------------------------------------------------------------------

namespace {
// A root or an open handle plus a sub-key, as the store addresses it.
bool Target(HKEY key, std::string_view subKey, HKEY* root, Path* p) {
  Handle h;
  if (!Lookup(key, &h)) return false;
  *root = h.root;
  *p = regstore::Join(h.path, regstore::SplitPath(subKey));
  return true;
}
}  // namespace

bool RegKeyExists(HKEY key, std::string_view subKey) {
  HKEY root;
  Path p;
  if (!Target(key, subKey, &root, &p)) return false;
  return regstore::Run(false, [&]() -> LONG {
           return regstore::KeyExists(root, p) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
         }) == ERROR_SUCCESS;
}

namespace {
bool ReadValue(HKEY key, std::string_view subKey, std::string_view valueName, regstore::Value* out) {
  HKEY root;
  Path p;
  if (!Target(key, subKey, &root, &p)) return false;
  return regstore::Run(false, [&]() -> LONG {
           auto v = regstore::GetValue(root, p, valueName);
           if (!v) return ERROR_FILE_NOT_FOUND;
           *out = std::move(*v);
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}

LONG WriteValue(HKEY key, std::string_view subKey, std::string_view valueName, DWORD type, std::string_view data) {
  HKEY root;
  Path p;
  if (!Target(key, subKey, &root, &p)) return ERROR_INVALID_HANDLE;
  if (LONG bad = regstore::CheckKeyPath(p)) return bad;
  if (valueName.size() > regstore::kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  return regstore::Run(true, [&]() -> LONG {
    regstore::SetValue(root, p, valueName, type, data);
    return ERROR_SUCCESS;
  });
}
}  // namespace

bool RegReadString(HKEY key, std::string_view subKey, std::string_view valueName, std::string* out) {
  regstore::Value v;
  if (!ReadValue(key, subKey, valueName, &v)) return false;
  if (v.type != REG_SZ && v.type != REG_EXPAND_SZ) return false;
  if (out) {
    size_t nul = v.data.find('\0');
    *out = nul == std::string::npos ? v.data : v.data.substr(0, nul);
  }
  return true;
}

bool RegReadDword(HKEY key, std::string_view subKey, std::string_view valueName, DWORD* out) {
  regstore::Value v;
  if (!ReadValue(key, subKey, valueName, &v)) return false;
  if (v.type != REG_DWORD || v.data.size() != 4) return false;
  if (out) {
    const auto* b = reinterpret_cast<const unsigned char*>(v.data.data());
    *out = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
  }
  return true;
}

LONG RegWriteString(HKEY key, std::string_view subKey, std::string_view valueName, std::string_view value, DWORD type) {
  std::string data(value);
  data.push_back('\0');
  return WriteValue(key, subKey, valueName, type, data);
}

LONG RegWriteDword(HKEY key, std::string_view subKey, std::string_view valueName, DWORD value) {
  char b[4] = {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
               static_cast<char>((value >> 16) & 0xff), static_cast<char>((value >> 24) & 0xff)};
  return WriteValue(key, subKey, valueName, REG_DWORD, std::string_view(b, 4));
}

std::vector<std::string> RegSubKeyNames(HKEY key, std::string_view subKey) {
  std::vector<std::string> out;
  HKEY root;
  Path p;
  if (!Target(key, subKey, &root, &p)) return out;
  regstore::Run(false, [&]() -> LONG {
    out = regstore::SubKeys(root, p);
    return ERROR_SUCCESS;
  });
  return out;
}

std::vector<RegValue> RegValues(HKEY key, std::string_view subKey) {
  std::vector<RegValue> out;
  HKEY root;
  Path p;
  if (!Target(key, subKey, &root, &p)) return out;
  regstore::Run(false, [&]() -> LONG {
    out.clear();
    for (auto& v : regstore::Values(root, p)) out.push_back(RegValue{std::move(v.name), v.type, std::move(v.data)});
    return ERROR_SUCCESS;
  });
  return out;
}

}  // namespace win
