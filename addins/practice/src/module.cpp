// KZMVLMR.dll: the library's classes, its four entry points, and its registration as a COM add-in
// of Word (Connect) and of Excel (ExcelConnect).
#include <memory>
#include <string>

#include "com/server.h"
#include "practice/Connect.h"
#include "practice/ExcelConnect.h"
#include "win/registry.h"

namespace {

com::ClassInfo ClassOf(const char* clsid, const char* progId, std::function<com::Object()> create) {
  com::ClassInfo c;
  c.clsid = clsid;
  c.progId = progId;
  c.description = progId;
  c.create = std::move(create);
  return c;
}

com::InprocModule& Module() {
  static com::InprocModule module({
      ClassOf(kConnectClsid, kConnectProgId, [] { return com::Object(std::make_shared<Connect>()); }),
      ClassOf(kExcelConnectClsid, kExcelConnectProgId, [] { return com::Object(std::make_shared<ExcelConnect>()); }),
  });
  return module;
}

const void* ModuleAddress() {
  static const char anchor = 0;
  return &anchor;
}

struct OfficeAddIn {
  const char* host;  // the Office key of the host
  const char* progId;
  const char* friendlyName;
  const char* description;
};
const OfficeAddIn kOfficeAddIns[] = {
    {"Word", kConnectProgId, "KZMVLMR", "KZM practice aids for Word"},
    {"Excel", kExcelConnectProgId, "KZMVLMR", "KZM practice aids for Excel"},
};

std::string AddInKey(const OfficeAddIn& a) {
  return std::string("Software\\Microsoft\\Office\\") + a.host + "\\Addins\\" + a.progId;
}

}  // namespace

extern "C" {

com::HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }

com::HRESULT DllGetClassObject(const char* clsid, const char* /*iid*/, void** out) {
  return Module().GetClassObject(clsid, out);
}

com::HRESULT DllRegisterServer() {
  com::HRESULT hr = Module().RegisterServer(ModuleAddress());
  if (hr != com::S_OK) return hr;
  // Loaded by each host at its start (LoadBehavior 3: connected, load at start-up).
  for (const OfficeAddIn& a : kOfficeAddIns) {
    if (win::RegWriteDword(win::HKEY_CURRENT_USER, AddInKey(a), "LoadBehavior", 3) != 0 ||
        win::RegWriteString(win::HKEY_CURRENT_USER, AddInKey(a), "FriendlyName", a.friendlyName) != 0 ||
        win::RegWriteString(win::HKEY_CURRENT_USER, AddInKey(a), "Description", a.description) != 0)
      return com::SELFREG_E_CLASS;
  }
  return com::S_OK;
}

com::HRESULT DllUnregisterServer() {
  for (const OfficeAddIn& a : kOfficeAddIns) win::RegDeleteKey(win::HKEY_CURRENT_USER, AddInKey(a));
  return Module().UnregisterServer();
}

}  // extern "C"
