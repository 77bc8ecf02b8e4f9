// KZMVLMR.dll: the library's classes, its four entry points, and its registration as a COM add-in
// of Word (Connect) and of Excel (ExcelConnect).
#include "com/server.h"
#include "practice/Connect.h"
#include "practice/ExcelConnect.h"
#include "shared/officeaddin.h"

namespace {

com::InprocModule& Module() {
  static com::InprocModule module({
      com::ClassOf<Connect>(kConnectClsid, kConnectProgId),
      com::ClassOf<ExcelConnect>(kExcelConnectClsid, kExcelConnectProgId),
  });
  return module;
}

const void* ModuleAddress() {
  static const char anchor = 0;
  return &anchor;
}

const OfficeAddIns::Entry kOfficeAddIns[] = {
    {"Word", kConnectProgId, "KZMVLMR", "KZM practice aids for Word"},
    {"Excel", kExcelConnectProgId, "KZMVLMR", "KZM practice aids for Excel"},
};

}  // namespace

extern "C" {

com::HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }

com::HRESULT DllGetClassObject(const char* clsid, const char* /*iid*/, void** out) {
  return Module().GetClassObject(clsid, out);
}

com::HRESULT DllRegisterServer() {
  com::HRESULT hr = Module().RegisterServer(ModuleAddress());
  if (hr != com::S_OK) return hr;
  return OfficeAddIns::Register(kOfficeAddIns);
}

com::HRESULT DllUnregisterServer() {
  OfficeAddIns::Unregister(kOfficeAddIns);
  return Module().UnregisterServer();
}

}  // extern "C"
