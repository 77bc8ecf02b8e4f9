// KZMMenu.dll: its two connection classes, its entry points and its registration as a COM add-in of
// Word and Excel (HKCU\Software\Microsoft\Office\<host>\Addins\<ProgID>, load behaviour 3).
#include "com/server.h"
#include "menu/Declarations.h"
#include "menu/KZMMenuTypeLib.h"
#include "menu/dsrKZMMenuExcel.h"
#include "menu/dsrKZMMenuWord.h"
#include "shared/officeaddin.h"

namespace {

const OfficeAddIns::Entry kOfficeAddIns[] = {
    {"Word", Declarations::kWordProgId, "KZM Word Menu", "COM Add-in for Word"},
    {"Excel", Declarations::kExcelProgId, "KZM Menu", "COM Add-in for Excel"},
};

// A class of the project, described by its type library.
com::ClassInfo InLibrary(com::ClassInfo c) {
  c.typeLib = kKZMMenuLibId;
  return c;
}

com::InprocModule& Module() {
  static com::InprocModule m({
      InLibrary(com::ClassOf<dsrKZMMenuWord>("{7A3C2E10-5B1D-4C60-9E21-0000000F6101}", Declarations::kWordProgId)),
      InLibrary(com::ClassOf<dsrKZMMenuExcel>("{7A3C2E10-5B1D-4C60-9E21-0000000F6102}", Declarations::kExcelProgId)),
  });
  return m;
}

com::TypeLibInfo TypeLib() { return KZMMenuTypeLib(com::ModuleWindowsPath(reinterpret_cast<const void*>(&TypeLib))); }

com::HRESULT RegisterServer() {
  com::HRESULT hr = Module().RegisterServer(reinterpret_cast<const void*>(&RegisterServer));
  if (hr != com::S_OK) return hr;
  if (com::RegisterTypeLib(TypeLib()) != com::S_OK) return com::SELFREG_E_TYPELIB;
  return OfficeAddIns::Register(kOfficeAddIns);
}

com::HRESULT UnregisterServer() {
  OfficeAddIns::Unregister(kOfficeAddIns);
  com::UnregisterTypeLib(TypeLib());
  return Module().UnregisterServer();
}

}  // namespace

extern "C" {
com::HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }
com::HRESULT DllGetClassObject(const char* clsid, const char*, void** out) { return Module().GetClassObject(clsid, out); }
com::HRESULT DllRegisterServer() { return RegisterServer(); }
com::HRESULT DllUnregisterServer() { return UnregisterServer(); }
}
