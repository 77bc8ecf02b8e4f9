// Stand-ins of the Office add-ins outside this library that the practice-aid add-in meets in a
// host, for its tests:
//   KZMMenu.dsrKZMMenuWord  the menu add-in's Word side as far as the practice aids see it: it
//                           relays Word's before-save of practice-aid documents to
//                           Connect.DocumentBeforeSave (with its own closing flag, calling
//                           SetSaveFlag when a document is about to close) and publishes
//                           clsMenuManager, whose removeMenus and InitializeDocument are recorded
//   KitraTest.HVT           the accounting product's add-in: a command bar "HVT" while it runs
//                           (its macro file with "HVTFormula" is installed by the test)
// Calls are appended to <prefix>/practice-standins.log.
#include <memory>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/events.h"
#include "com/server.h"
#include "win/paths.h"
#include "win/recordfile.h"

namespace {

void Log(const std::vector<std::string>& fields) {
  win::records::AppendLine(win::PrefixDir() + "/practice-standins.log", fields);
}

std::string Property(const com::Object& doc, const std::string& name) {
  try {
    com::Object props = doc.Get("CustomDocumentProperties").ToObject();
    for (long i = 1, n = props.Get("Count").ToLong(); i <= n; ++i) {
      com::Object p = props.Call("Item", i).ToObject();
      if (p.Get("Name").ToString() == name) return p.Get("Value").ToString();
    }
  } catch (const vb::Error&) {
  }
  return "";
}

bool IsPracticeAid(const com::Object& doc) {
  std::string code = Property(doc, "KZM_Product_Code");
  return code == "VRAX" || (code == "TOVN" && Property(doc, "KZM_Template_Version") >= "2004");
}

class MenuManager : public com::DispatchBase {
 public:
  MenuManager() : DispatchBase("clsMenuManager") {
    AddMethod("removeMenus", [](com::Args&) {
      Log({"removeMenus"});
      return com::Variant();
    });
    AddMethod("InitializeDocument", [](com::Args& a) {
      Log({"InitializeDocument", a[0].ToObject().Get("Name").ToString(), a[2].ToBool() ? "True" : "False"});
      return com::Variant();
    });
  }
};

class MenuRelay : public com::DispatchBase {
 public:
  MenuRelay() : DispatchBase("dsrKZMMenuWord") {
    AddMethod("OnConnection", [this](com::Args& a) {
      app_ = a.Obj(0);
      a.Obj(2).Set("Object", Me());
      word_.On("DocumentBeforeSave", [this](com::Args& e) {
        com::Object doc = e.Obj(0);
        if (!IsPracticeAid(doc)) return;
        com::Object connect = app_.Get("COMAddIns").ToObject().Call("Item", "KZMVLMR.Connect").ToObject().Get(
            "Object").ToObject();
        bool saveAsUI = e[1].ToBool();
        bool cancel = connect.Call("DocumentBeforeSave", doc, com::ByRef(saveAsUI), closing_).ToBool();
        Log({"DocumentBeforeSave", doc.Get("Name").ToString(), closing_ ? "closing" : "", cancel ? "cancel" : ""});
        e[1] = com::Variant(saveAsUI);
        e[2] = com::Variant(cancel);
      });
      word_.On("DocumentBeforeClose", [this](com::Args& e) {
        if (!IsPracticeAid(e.Obj(0))) return;
        closing_ = true;
        app_.Get("COMAddIns").ToObject().Call("Item", "KZMVLMR.Connect").ToObject().Get("Object").ToObject().Call(
            "SetSaveFlag");
      });
      word_.On("WindowSelectionChange", [this](com::Args&) { closing_ = false; });
      word_.On("WindowActivate", [this](com::Args&) { closing_ = false; });
      word_ = app_;
      return com::Variant();
    });
    for (const char* name : {"OnAddInsUpdate", "OnStartupComplete", "OnBeginShutdown"})
      AddMethod(name, [](com::Args&) { return com::Variant(); });
    AddMethod("OnDisconnection", [this](com::Args&) {
      word_ = com::Object();
      app_ = com::Object();
      return com::Variant();
    });
    AddProperty("clsMenuManager", [this](com::Args&) {
      if (manager_.IsNothing()) manager_ = com::Object(std::make_shared<MenuManager>());
      return com::Variant(manager_);
    });
  }

 private:
  com::Object app_, manager_;
  com::WithEvents word_;
  bool closing_ = false;
};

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

com::ClassInfo Class(const char* clsid, const char* progId, std::function<com::Object()> create) {
  com::ClassInfo c;
  c.clsid = clsid;
  c.progId = progId;
  c.description = progId;
  c.create = std::move(create);
  return c;
}

com::InprocModule& Module() {
  static com::InprocModule m({
      Class("{6F1E0100-0000-4000-8000-0000000CA001}", "KZMMenu.dsrKZMMenuWord",
            [] { return com::Object(std::make_shared<MenuRelay>()); }),
      Class("{6F1E0100-0000-4000-8000-0000000CA002}", "KitraTest.HVT", [] { return com::Object(std::make_shared<Hvt>()); }),
  });
  return m;
}

}  // namespace

extern "C" {
com::HRESULT DllGetClassObject(const char* clsid, const char*, void** out) { return Module().GetClassObject(clsid, out); }
com::HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }
com::HRESULT DllRegisterServer() { return Module().RegisterServer(reinterpret_cast<const void*>(&DllRegisterServer)); }
com::HRESULT DllUnregisterServer() { return Module().UnregisterServer(); }
}
