// KZMMenu.dll: its two connection classes, its entry points and its registration as a COM add-in of
// Word and Excel (HKCU\Software\Microsoft\Office\<host>\Addins\<ProgID>, load behaviour 3).
#include "com/server.h"
#include "menu/Declarations.h"
#include "menu/dsrKZMMenuExcel.h"
#include "menu/dsrKZMMenuWord.h"
#include "shared/officeaddin.h"

namespace {

const OfficeAddIns::Entry kOfficeAddIns[] = {
    {"Word", Declarations::kWordProgId, "KZM Word Menu", "COM Add-in for Word"},
    {"Excel", Declarations::kExcelProgId, "KZM Menu", "COM Add-in for Excel"},
};

com::InprocModule& Module() {
  static com::InprocModule m({
      com::ClassOf<dsrKZMMenuWord>("{7A3C2E10-5B1D-4C60-9E21-0000000F6101}", Declarations::kWordProgId),
      com::ClassOf<dsrKZMMenuExcel>("{7A3C2E10-5B1D-4C60-9E21-0000000F6102}", Declarations::kExcelProgId),
  });
  return m;
}

com::HRESULT RegisterServer() {
  com::HRESULT hr = Module().RegisterServer(reinterpret_cast<const void*>(&RegisterServer));
  return hr != com::S_OK ? hr : OfficeAddIns::Register(kOfficeAddIns);
}

com::HRESULT UnregisterServer() {
  OfficeAddIns::Unregister(kOfficeAddIns);
  return Module().UnregisterServer();
}

}  // namespace

extern "C" {
com::HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }
com::HRESULT DllGetClassObject(const char* clsid, const char*, void** out) { return Module().GetClassObject(clsid, out); }
com::HRESULT DllRegisterServer() { return RegisterServer(); }
com::HRESULT DllUnregisterServer() { return UnregisterServer(); }
}
