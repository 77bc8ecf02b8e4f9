// KZMKitraUtility.dll: the in-process server's module object and its four entry points.
#include <string>

#include "com/server.h"
#include "doclist/refresh_vrax_lib.h"

namespace doclist {
namespace {

// The server module: its object map (RefreshVraxLib), library ID and application ID.
class CKZMKitraUtilityModule {
 public:
  CKZMKitraUtilityModule() : m_objectMap({RefreshVraxLibClass()}) {}

  com::HRESULT GetClassObject(const char* clsid, void** out) { return m_objectMap.GetClassObject(clsid, out); }
  com::HRESULT CanUnloadNow() const { return m_objectMap.CanUnloadNow(); }

  com::HRESULT RegisterServer() const {
    // The application ID's keys, then the class.
    com::HRESULT hr = com::RegisterAppId(kAppIdKZMKitraUtility, "KZMKitraUtility", kModuleFileName);
    if (hr != com::S_OK) return hr;
    hr = m_objectMap.RegisterServer(ModuleAddress());
    if (hr != com::S_OK) return hr;
    // The type library (its failure is SELFREG_E_TYPELIB).
    if (com::RegisterTypeLib(TypeLib()) != com::S_OK) return com::SELFREG_E_TYPELIB;
    return com::S_OK;
  }

  com::HRESULT UnregisterServer() const {
    com::HRESULT hr = com::UnregisterAppId(kAppIdKZMKitraUtility, kModuleFileName);
    if (hr != com::S_OK) return hr;
    hr = m_objectMap.UnregisterServer();
    if (hr != com::S_OK) return hr;
    if (com::UnregisterTypeLib(TypeLib()) != com::S_OK) return com::SELFREG_E_TYPELIB;
    return com::S_OK;
  }

 private:
  // An address inside this library, to find its file.
  static const void* ModuleAddress() {
    static const char anchor = 0;
    return &anchor;
  }
  static com::TypeLibInfo TypeLib() { return KZMKitraUtilityTypeLib(com::ModuleWindowsPath(ModuleAddress())); }

  com::InprocModule m_objectMap;
};

CKZMKitraUtilityModule& Module() {
  static CKZMKitraUtilityModule module;
  return module;
}

}  // namespace
}  // namespace doclist

extern "C" {

com::HRESULT DllCanUnloadNow() { return doclist::Module().CanUnloadNow(); }

com::HRESULT DllGetClassObject(const char* clsid, const char* /*iid*/, void** out) {
  return doclist::Module().GetClassObject(clsid, out);
}

com::HRESULT DllRegisterServer() { return doclist::Module().RegisterServer(); }

com::HRESULT DllUnregisterServer() { return doclist::Module().UnregisterServer(); }

}  // extern "C"
