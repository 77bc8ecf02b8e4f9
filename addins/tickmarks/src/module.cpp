// KZMTickmarks.dll: its classes, its entry points and its registration as a COM add-in of Word and
// Excel (HKCU\Software\Microsoft\Office\<host>\Addins\<ProgID>, load behaviour 3).
#include "CGUID.h"
#include "CTickmark.h"
#include "CTickmarkToolbar.h"
#include "KZMExcelTickmarkToolbar.h"
#include "KZMWordTickmarksToolbar.h"
#include "com/server.h"
#include "shared/interfaces.h"
#include "shared/officeaddin.h"

namespace {

namespace Connection = interfaces::TickmarkConnection;

// Each entry pairs a host with the ProgID of its connection class, and the same two ProgIDs appear
// in the class table below, so both lists must be changed together. Unregister walks this same
// list.
const OfficeAddIns::Entry kOfficeAddIns[] = {
    {"Word", Connection::kWordProgID, "KZM Tickmarks", "KZM Tickmarks COM Add-in for Microsoft Word"},
    {"Excel", Connection::kExcelProgID, "KZM Tickmarks", "KZM Tickmarks COM Add-in for Microsoft Excel"},
};

// This is a function-local static, so the class table is built on the first call from any entry
// point, whatever order static initialisation takes.
com::InprocModule& Module() {
  static com::InprocModule m({
      com::ClassOf<KZMWordTickmarksToolbar>("{7A3C2E10-5B1D-4C60-9E21-0000000F7101}", Connection::kWordProgID),
      com::ClassOf<KZMExcelTickmarkToolbar>("{7A3C2E10-5B1D-4C60-9E21-0000000F7102}", Connection::kExcelProgID),
      com::ClassOf<CTickmarkToolbar>("{7A3C2E10-5B1D-4C60-9E21-0000000F7103}", "KZMTickmarks.CTickmarkToolbar"),
      com::ClassOf<CTickmark>("{7A3C2E10-5B1D-4C60-9E21-0000000F7105}", "KZMTickmarks.CTickmark"),
      com::ClassOf<CGUID>("{7A3C2E10-5B1D-4C60-9E21-0000000F7108}", "KZMTickmarks.CGUID"),
  });
  return m;
}

com::HRESULT RegisterServer() {
  com::HRESULT hr = Module().RegisterServer(reinterpret_cast<const void*>(&RegisterServer));
  // The Office add-in keys are written only when class registration returned S_OK, so a failed
  // class registration never leaves an add-in entry that names unregistered classes.
  return hr != com::S_OK ? hr : OfficeAddIns::Register(kOfficeAddIns);
}

com::HRESULT UnregisterServer() {
  // The add-in entries are removed first and their result is ignored. The HRESULT returned is only
  // that of class unregistration.
  OfficeAddIns::Unregister(kOfficeAddIns);
  return Module().UnregisterServer();
}

}  // namespace

extern "C" {
com::HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }
// The second argument is dropped, so the class object is looked up by CLSID alone.
com::HRESULT DllGetClassObject(const char* clsid, const char*, void** out) { return Module().GetClassObject(clsid, out); }
com::HRESULT DllRegisterServer() { return RegisterServer(); }
com::HRESULT DllUnregisterServer() { return UnregisterServer(); }
}
