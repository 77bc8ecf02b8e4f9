// KZMMenu.dll: its two connection classes, its entry points and its registration as a COM add-in of
// Word and Excel (HKCU\Software\Microsoft\Office\<host>\Addins\<ProgID>, load behaviour 3).
#include <memory>
#include <string>

#include "com/server.h"
#include "menu/Declarations.h"
#include "menu/dsrKZMMenuExcel.h"
#include "menu/dsrKZMMenuWord.h"
#include "win/registry.h"

namespace {

struct OfficeAddIn {
  const char* host;
  const char* progId;
  const char* friendlyName;
  const char* description;
};
const OfficeAddIn kOfficeAddIns[] = {
    {"Word", Declarations::kWordProgId, "KZM Word Menu", "COM Add-in for Word"},
    {"Excel", Declarations::kExcelProgId, "KZM Menu", "COM Add-in for Excel"},
};

std::string AddInKey(const OfficeAddIn& a) {
  return std::string("Software\\Microsoft\\Office\\") + a.host + "\\Addins\\" + a.progId;
}

template <typename T>
com::ClassInfo Class(const char* clsid, const char* progId) {
  com::ClassInfo c;
  c.clsid = clsid;
  c.progId = progId;
  c.description = progId;
  c.create = [] { return com::Object(std::make_shared<T>()); };
  return c;
}

com::InprocModule& Module() {
  static com::InprocModule m({
      Class<dsrKZMMenuWord>("{7A3C2E10-5B1D-4C60-9E21-0000000F6101}", Declarations::kWordProgId),
      Class<dsrKZMMenuExcel>("{7A3C2E10-5B1D-4C60-9E21-0000000F6102}", Declarations::kExcelProgId),
  });
  return m;
}

com::HRESULT RegisterServer() {
  com::HRESULT hr = Module().RegisterServer(reinterpret_cast<const void*>(&RegisterServer));
  if (hr != com::S_OK) return hr;
  for (const OfficeAddIn& a : kOfficeAddIns) {
    const std::string key = AddInKey(a);
    if (win::RegWriteDword(win::HKEY_CURRENT_USER, key, "LoadBehavior", 3) != 0 ||
        win::RegWriteString(win::HKEY_CURRENT_USER, key, "FriendlyName", a.friendlyName) != 0 ||
        win::RegWriteString(win::HKEY_CURRENT_USER, key, "Description", a.description) != 0)
      return com::SELFREG_E_CLASS;
  }
  return com::S_OK;
}

com::HRESULT UnregisterServer() {
  for (const OfficeAddIn& a : kOfficeAddIns) win::RegDeleteTree(win::HKEY_CURRENT_USER, AddInKey(a));
  return Module().UnregisterServer();
}

}  // namespace

extern "C" {
com::HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }
com::HRESULT DllGetClassObject(const char* clsid, const char*, void** out) { return Module().GetClassObject(clsid, out); }
com::HRESULT DllRegisterServer() { return RegisterServer(); }
com::HRESULT DllUnregisterServer() { return UnregisterServer(); }
}
