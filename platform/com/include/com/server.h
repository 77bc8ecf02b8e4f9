// Serving classes: class registration in HKEY_CLASSES_ROOT, class objects on the session bus
// (single-use or multiple-use), the "/Regserver" "/Unregserver" "/Embedding" switches of server
// programs and the entry points of in-process server libraries.
//
//   int main(int argc, char** argv) {
//     return com::ServerMain(argc, argv, {BrokerClass()}, [] { return 0; /* start without COM */ });
//   }
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/dispatch.h"

namespace com {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

enum class Instancing {
  SingleUse,  // each creation starts a new process (the class object serves one creation)
  MultiUse,   // one process serves every creation
};

// One creatable class and what its registration writes.
struct ClassInfo {
  std::string clsid;            // "{...}"
  std::string progId;           // version-independent ProgID, "Kitra.ActXManager"
  std::string versionedProgId;  // "X.Y.1" (empty: none); the ProgID's CurVer names it
  std::string description;      // default value of the ProgID and CLSID keys (default: the ProgID)
  Instancing instancing = Instancing::MultiUse;
  std::function<Object()> create;  // makes a new object
  std::string typeLib;          // LIBID written under CLSID\TypeLib (empty: none)
  std::string version;          // CLSID\VERSION (empty: none)
  std::string appId;            // AppID value of the CLSID key (empty: none)
  std::string threadingModel = "Apartment";  // InprocServer32 ThreadingModel
  bool programmable = true;     // CLSID\Programmable
};

// A class whose objects come from create, described by its ProgID.
inline ClassInfo ClassOf(std::string clsid, std::string progId, std::function<Object()> create,
                         Instancing instancing = Instancing::MultiUse) {
  ClassInfo c;
  c.clsid = std::move(clsid);
  c.progId = std::move(progId);
  c.description = c.progId;
  c.instancing = instancing;
  c.create = std::move(create);
  return c;
}

// A class whose objects are std::make_shared<T>(), described by its ProgID.
template <typename T>
ClassInfo ClassOf(std::string clsid, std::string progId, Instancing instancing = Instancing::MultiUse) {
  return ClassOf(std::move(clsid), std::move(progId), [] { return Object(std::make_shared<T>()); }, instancing);
}

// Registration as Windows keeps it:
//   HKCR\<ProgID> @=description, \CLSID @=clsid, \CurVer @=versionedProgId
//   HKCR\<versionedProgId> @=description, \CLSID @=clsid
//   HKCR\CLSID\{clsid} @=description [AppID], \ProgID @=versioned or ProgID,
//     \VersionIndependentProgID @=ProgID (with a versioned ProgID), \LocalServer32 @=program path or
//     \InprocServer32 @=library path ThreadingModel, \TypeLib, \VERSION, \Programmable
// The CLSID key is replaced whole. Unregistration removes these keys (never HKCR\CLSID itself).
HRESULT RegisterLocalServerClass(const ClassInfo& info, std::string_view programPath);
HRESULT RegisterInprocServerClass(const ClassInfo& info, std::string_view libraryPath);
HRESULT UnregisterClass(const ClassInfo& info);

// Type library registration: HKCR\TypeLib\{libid}\<version> @=name, \0\win32 @=path, \FLAGS @="0",
// \HELPDIR @=folder; and per interface HKCR\Interface\{iid} @=name with ProxyStubClsid32 (the
// Automation marshaler) and TypeLib {libid} Version.
struct TypeLibInfo {
  std::string libid;
  std::string version = "1.0";
  std::string name;
  std::string path;     // file holding the library (Windows path)
  std::string helpDir;  // default: the file's folder
  struct Interface {
    std::string iid;
    std::string name;
  };
  std::vector<Interface> interfaces;
};
HRESULT RegisterTypeLib(const TypeLibInfo& info);
HRESULT UnregisterTypeLib(const TypeLibInfo& info);

// AppID registration of libraries and programs: HKCR\AppID\{appid} @=name and
// HKCR\AppID\<module file name> AppID={appid}. Unregistration removes both (never HKCR\AppID).
HRESULT RegisterAppId(std::string_view appId, std::string_view name, std::string_view moduleFileName);
HRESULT UnregisterAppId(std::string_view appId, std::string_view moduleFileName);

// Class objects of a running server (CoRegisterClassObject). Returns a cookie, 0 when the class
// object could not be published (another process serves it).
long RegisterClassObject(const ClassInfo& info);
void RevokeClassObject(long cookie);

// Command-line switches of server programs ("/" or "-", any case).
enum class ServerSwitch { None, Embedding, Regserver, Unregserver };
// "Embedding" and "Automation" give Embedding, "Regserver" and "Register" Regserver, "Unregserver"
// and "Unregister" Unregserver.
ServerSwitch ParseServerSwitch(int argc, char** argv);

// A server program's main: /Regserver and /Unregserver write or remove the registration of the
// classes (program path: the running program) and return 0; /Embedding publishes the class objects
// and runs the message loop until the server's lifetime ends; otherwise the class objects are
// published too and normalStart runs (the program's own start code; its result is returned; a
// normalStart that wants to keep serving calls RunMessageLoop itself).
int ServerMain(int argc, char** argv, const std::vector<ClassInfo>& classes,
               const std::function<int()>& normalStart = {});

// In-process servers ---------------------------------------------------------------------------
// The class factory a library's DllGetClassObject hands out.
class ClassFactory {
 public:
  virtual ~ClassFactory() = default;
  virtual Object CreateInstance() = 0;
  virtual void LockServer(bool lock) = 0;
};

// The library's entry points, C linkage, exported by the library's .def file:
//   DllGetClassObject(clsid text, reserved, ClassFactory** out) -> HRESULT
//   DllCanUnloadNow() -> S_OK when no object and no lock of the library lives, else S_FALSE
//   DllRegisterServer() / DllUnregisterServer() -> HRESULT
using DllGetClassObjectFn = HRESULT (*)(const char* clsid, const char* iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();

// Building blocks for those entry points: a library lists its classes once.
class InprocModule {
 public:
  // Belongs to the module (library) whose code constructs it.
  explicit InprocModule(std::vector<ClassInfo> classes);
  HRESULT GetClassObject(const char* clsid, void** out);
  // S_OK when no object made by this module's code and no lock of its class factories lives.
  HRESULT CanUnloadNow() const;
  // Registers every class with this library's own file as InprocServer32.
  HRESULT RegisterServer(const void* addressInLibrary) const;
  HRESULT UnregisterServer() const;
  const std::vector<ClassInfo>& classes() const { return classes_; }

 private:
  std::vector<ClassInfo> classes_;
  std::vector<std::unique_ptr<ClassFactory>> factories_;
  const void* moduleAddress_ = nullptr;  // an address in the module's code
  long locks_ = 0;
};

// The four entry points of a library whose classes are all of one module, with nothing to register
// beyond them: COM_INPROC_ENTRY_POINTS(Module()) at file scope.
#define COM_INPROC_ENTRY_POINTS(module)                                                                   \
  extern "C" {                                                                                           \
  com::HRESULT DllGetClassObject(const char* clsid, const char*, void** out) {                           \
    return (module).GetClassObject(clsid, out);                                                          \
  }                                                                                                      \
  com::HRESULT DllCanUnloadNow() { return (module).CanUnloadNow(); }                                     \
  com::HRESULT DllRegisterServer() {                                                                     \
    return (module).RegisterServer(reinterpret_cast<const void*>(&DllRegisterServer));                   \
  }                                                                                                      \
  com::HRESULT DllUnregisterServer() { return (module).UnregisterServer(); }                             \
  }

// The Windows path of the shared object holding an address (for RegisterServer).
std::string ModuleWindowsPath(const void* addressInLibrary);
// Frees in-process server libraries whose DllCanUnloadNow answers S_OK (CoFreeUnusedLibraries).
void FreeUnusedLibraries();

}  // namespace com
