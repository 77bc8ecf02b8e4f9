// In-process test server: one class, registered by its own DllRegisterServer. Built twice: the
// second library (KITRA_TEST_INPROC_SECOND) serves "KitraTest.Inproc2".
#include <memory>

#include "com/com.h"
#include "com/server.h"

namespace {

#ifdef KITRA_TEST_INPROC_SECOND
constexpr const char* kClsid = "{6F1E0011-0000-4000-8000-00000000C0B1}";
constexpr const char* kProgId = "KitraTest.Inproc2";
#else
constexpr const char* kClsid = "{6F1E0010-0000-4000-8000-00000000C0B0}";
constexpr const char* kProgId = "KitraTest.Inproc";
#endif

class Greeter : public com::DispatchBase {
 public:
  Greeter() : DispatchBase("Greeter") {
    AddMethod("Hello", [](com::Args& a) { return com::Variant("hello " + a.String(0)); });
    // this library's copy of the runtime reaches other processes through the process's one runtime
    AddMethod("CreateRemote", [](com::Args& a) { return com::Variant(com::CreateObject(a.String(0))); });
  }
};

com::InprocModule& Module() {
  static com::InprocModule m({[] {
    com::ClassInfo c = com::ClassOf<Greeter>(kClsid, kProgId);
    c.versionedProgId = std::string(kProgId) + ".1";
    c.description = "Inproc Class";
    return c;
  }()});
  return m;
}

}  // namespace

COM_INPROC_ENTRY_POINTS(Module())
