/*
 * Writes and removes the HKEY_CLASSES_ROOT entries that describe COM classes, type libraries and
 * AppIDs. Each function first normalizes its GUID with NormalizeClsid. If that fails, it returns
 * SELFREG_E_CLASS or SELFREG_E_TYPELIB before touching the registry. The register functions AND
 * every write into one flag: a failed write does not stop the later ones, but it still turns the
 * result into the error code. The unregister functions return S_OK whenever the GUID normalizes,
 * whatever the deletions did. Local and in-process classes share one routine and differ only in
 * the server subkey name and the threading model.
 */
#include <string>

#include "com/com.h"
#include "com/server.h"
#include "win/registry.h"

namespace com {
namespace {

using win::HKEY_CLASSES_ROOT;

constexpr const char* kAutomationMarshaler = "{00020424-0000-0000-C000-000000000046}";

bool Write(const std::string& key, const std::string& name, const std::string& value) {
  return win::RegWriteString(HKEY_CLASSES_ROOT, key, name, value) == win::ERROR_SUCCESS;
}

// Creates a key that holds no values, so that only its existence is recorded. The handle is closed
// at once because nothing is written through it.
bool CreateKey(const std::string& key) {
  win::HKEY h = 0;
  if (win::RegCreateKeyEx(HKEY_CLASSES_ROOT, key, 0, win::KEY_ALL_ACCESS, &h) != win::ERROR_SUCCESS) return false;
  win::RegCloseKey(h);
  return true;
}

void DeleteTree(const std::string& key) { win::RegDeleteTree(HKEY_CLASSES_ROOT, key); }

// Returns the directory part, split at the last backslash or slash. For example, "C:\lib\a.tlb"
// gives "C:\lib", and a bare "a.tlb" gives an empty string.
std::string Folder(const std::string& path) {
  std::size_t p = path.find_last_of("\\/");
  return p == std::string::npos ? std::string() : path.substr(0, p);
}

HRESULT RegisterClassCommon(const ClassInfo& info, const std::string& serverKey, const std::string& path,
                            bool inproc) {
  std::string clsid;
  // A valid CLSID and a non-empty ProgID are both required before anything is written, so a
  // rejected class leaves the registry as it was.
  if (!NormalizeClsid(info.clsid, &clsid) || info.progId.empty()) return SELFREG_E_CLASS;
  // With no description, the ProgID itself becomes the default value of every key written below.
  const std::string desc = info.description.empty() ? info.progId : info.description;
  bool ok = true;
  ok &= Write(info.progId, "", desc);
  ok &= Write(info.progId + "\\CLSID", "", clsid);
  if (!info.versionedProgId.empty()) {
    ok &= Write(info.progId + "\\CurVer", "", info.versionedProgId);
    ok &= Write(info.versionedProgId, "", desc);
    ok &= Write(info.versionedProgId + "\\CLSID", "", clsid);
  }
  // The whole CLSID subtree is deleted before it is rewritten. Subkeys of an earlier registration,
  // such as the other server kind's key or an old TypeLib, therefore do not survive.
  const std::string key = "CLSID\\" + clsid;
  DeleteTree(key);  // replaced whole
  ok &= Write(key, "", desc);
  if (!info.appId.empty()) ok &= Write(key, "AppID", info.appId);
  // ProgID names the versioned ProgID when there is one, for example "App.Doc.2" rather than
  // "App.Doc". The unversioned one then goes under VersionIndependentProgID.
  ok &= Write(key + "\\ProgID", "", info.versionedProgId.empty() ? info.progId : info.versionedProgId);
  if (!info.versionedProgId.empty()) ok &= Write(key + "\\VersionIndependentProgID", "", info.progId);
  ok &= Write(key + "\\" + serverKey, "", path);
  // Only in-process servers get a ThreadingModel value, and only when one is given.
  if (inproc && !info.threadingModel.empty()) ok &= Write(key + "\\" + serverKey, "ThreadingModel", info.threadingModel);
  if (!info.typeLib.empty()) ok &= Write(key + "\\TypeLib", "", info.typeLib);
  if (!info.version.empty()) ok &= Write(key + "\\VERSION", "", info.version);
  if (info.programmable) ok &= CreateKey(key + "\\Programmable");
  return ok ? S_OK : SELFREG_E_CLASS;
}

}  // namespace

HRESULT RegisterLocalServerClass(const ClassInfo& info, std::string_view programPath) {
  return RegisterClassCommon(info, "LocalServer32", std::string(programPath), false);
}

HRESULT RegisterInprocServerClass(const ClassInfo& info, std::string_view libraryPath) {
  return RegisterClassCommon(info, "InprocServer32", std::string(libraryPath), true);
}

HRESULT UnregisterClass(const ClassInfo& info) {
  std::string clsid;
  if (!NormalizeClsid(info.clsid, &clsid)) return SELFREG_E_CLASS;
  // a ProgID that now names another class is left alone
  auto ownProgId = [&](const std::string& progId) {
    // A ProgID counts as this class's only when its CLSID default value can be read and both
    // values compare equal after NormalizeClsid.
    std::string c, norm;
    return !progId.empty() && win::RegReadString(HKEY_CLASSES_ROOT, progId + "\\CLSID", "", &c) &&
           NormalizeClsid(c, &norm) && norm == clsid;
  };
  if (ownProgId(info.progId)) DeleteTree(info.progId);
  if (ownProgId(info.versionedProgId)) DeleteTree(info.versionedProgId);
  // The CLSID key is removed even when neither ProgID was removed.
  DeleteTree("CLSID\\" + clsid);
  return S_OK;
}

HRESULT RegisterTypeLib(const TypeLibInfo& info) {
  std::string libid;
  if (!NormalizeClsid(info.libid, &libid)) return SELFREG_E_TYPELIB;
  // Each version has its own subkey under the LIBID, so registering one version leaves the other
  // versions in place.
  const std::string key = "TypeLib\\" + libid + "\\" + info.version;
  bool ok = true;
  ok &= Write(key, "", info.name);
  ok &= Write(key + "\\0\\win32", "", info.path);
  ok &= Write(key + "\\FLAGS", "", "0");
  // With no help directory given, it defaults to the folder of the type library path.
  ok &= Write(key + "\\HELPDIR", "", info.helpDir.empty() ? Folder(info.path) : info.helpDir);
  for (const TypeLibInfo::Interface& i : info.interfaces) {
    std::string iid;
    if (!NormalizeClsid(i.iid, &iid)) return SELFREG_E_TYPELIB;
    const std::string ik = "Interface\\" + iid;
    ok &= Write(ik, "", i.name);
    ok &= Write(ik + "\\ProxyStubClsid", "", kAutomationMarshaler);
    ok &= Write(ik + "\\ProxyStubClsid32", "", kAutomationMarshaler);
    ok &= Write(ik + "\\TypeLib", "", libid);
    ok &= Write(ik + "\\TypeLib", "Version", info.version);
  }
  return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT UnregisterTypeLib(const TypeLibInfo& info) {
  std::string libid;
  if (!NormalizeClsid(info.libid, &libid)) return SELFREG_E_TYPELIB;
  DeleteTree("TypeLib\\" + libid + "\\" + info.version);
  // The LIBID key itself is removed only when no other version subkey remains under it.
  if (win::RegSubKeyNames(HKEY_CLASSES_ROOT, "TypeLib\\" + libid).empty())
    win::RegDeleteKey(HKEY_CLASSES_ROOT, "TypeLib\\" + libid);
  for (const TypeLibInfo::Interface& i : info.interfaces) {
    std::string iid;
    if (NormalizeClsid(i.iid, &iid)) DeleteTree("Interface\\" + iid);
  }
  return S_OK;
}

HRESULT RegisterAppId(std::string_view appIdText, std::string_view name, std::string_view moduleFileName) {
  std::string appId;
  if (!NormalizeClsid(appIdText, &appId)) return SELFREG_E_CLASS;
  bool ok = Write("AppID\\" + appId, "", std::string(name));
  // The module file name, for example "server.exe", gets its own key under AppID, whose AppID
  // value points back to the GUID.
  if (!moduleFileName.empty()) ok &= Write("AppID\\" + std::string(moduleFileName), "AppID", appId);
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterAppId(std::string_view appIdText, std::string_view moduleFileName) {
  std::string appId;
  if (!NormalizeClsid(appIdText, &appId)) return SELFREG_E_CLASS;
  DeleteTree("AppID\\" + appId);
  if (!moduleFileName.empty()) DeleteTree("AppID\\" + std::string(moduleFileName));
  return S_OK;
}

}  // namespace com
