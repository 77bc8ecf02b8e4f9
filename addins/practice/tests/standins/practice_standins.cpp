// A stand-in of an Office add-in outside the suite that the practice-aid add-in meets in a host,
// for its tests:
//   KitraTest.HVT           the accounting product's add-in: a command bar "HVT" while it runs
//                           (its macro file with "HVTFormula" is installed by the test)
#include <functional>
#include <memory>

#include "com/com.h"
#include "com/server.h"

namespace {

class Hvt : public com::DispatchBase {
 public:
  Hvt() : DispatchBase("HvtConnect") {
    AddMethod("OnConnection", [](com::Args& a) {
      a.Obj(0).Get("CommandBars").ToObject().Call("Add", "HVT", com::Variant::Missing(), com::Variant::Missing(), true);
      return com::Variant();
    });
    for (const char* name : {"OnAddInsUpdate", "OnStartupComplete", "OnBeginShutdown", "OnDisconnection"})
      AddMethod(name, [](com::Args&) { return com::Variant(); });
  }
};

com::InprocModule& Module() {
  static com::InprocModule m({
      com::ClassOf<Hvt>("{6F1E0100-0000-4000-8000-0000000CA002}", "KitraTest.HVT"),
  });
  return m;
}

}  // namespace

COM_INPROC_ENTRY_POINTS(Module())
