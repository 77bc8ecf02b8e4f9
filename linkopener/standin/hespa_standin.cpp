// A stand-in for the local reference-library viewer: the class "Hespa40.HespaIncomingLinkRequest"
// whose method 1 takes collection, book code and identifier. It opens nothing; each request is
// appended as one line (the three texts separated by TAB, with "\\", "\t", "\n", "\r" escaped) to
// "Requests.txt" in the library's own folder. Its registration also records the viewer as
// installed (HKEY_LOCAL_MACHINE\Software\KZM\Hespa\CurrentVersion), as the viewer's set-up does.
#include <memory>
#include <string>

#include "com/com.h"
#include "com/server.h"
#include "win/files.h"
#include "win/recordfile.h"
#include "win/registry.h"

namespace {

constexpr const char* kClsid = "{5C1E4A70-3B2D-4F61-9E0A-7D4E2B1C9A40}";
constexpr const char* kProgId = "Hespa40.HespaIncomingLinkRequest";
constexpr const char* kVersionKey = "Software\\KZM\\Hespa\\CurrentVersion";
constexpr const char* kVersion = "4.0";

const void* ModuleAddress() {
  static const char anchor = 0;
  return &anchor;
}

std::string Folder() {
  std::string path = com::ModuleWindowsPath(ModuleAddress());
  std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

class HespaIncomingLinkRequest : public com::DispatchBase {
 public:
  HespaIncomingLinkRequest() : DispatchBase("HespaIncomingLinkRequest") {
    AddMethod(
        "OpenLink",
        [](com::Args& a) {
          const std::string line = win::records::JoinFields({a.String(0), a.String(1), a.String(2)});
          bool ok = win::AppendFileBytes(Folder() + "\\Requests.txt", line);
          return com::Variant(ok);
        },
        {"Collection", "Book", "Identifier"}, 1);
  }
};

com::InprocModule& Module() {
  static com::InprocModule m({[] {
    com::ClassInfo c = com::ClassOf<HespaIncomingLinkRequest>(kClsid, kProgId);
    c.description = "HespaIncomingLinkRequest Class";
    return c;
  }()});
  return m;
}

}  // namespace

extern "C" {
com::HRESULT DllGetClassObject(const char* clsid, const char*, void** out) { return Module().GetClassObject(clsid, out); }
com::HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }
com::HRESULT DllRegisterServer() {
  com::HRESULT hr = Module().RegisterServer(ModuleAddress());
  if (hr != com::S_OK) return hr;
  return win::RegWriteString(win::HKEY_LOCAL_MACHINE, kVersionKey, "", kVersion) == 0 ? com::S_OK
                                                                                       : com::SELFREG_E_CLASS;
}
com::HRESULT DllUnregisterServer() {
  com::HRESULT hr = Module().UnregisterServer();
  win::RegDeleteTree(win::HKEY_LOCAL_MACHINE, kVersionKey);
  return hr;
}
}
