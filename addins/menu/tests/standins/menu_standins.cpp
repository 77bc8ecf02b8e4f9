// Stand-ins for the menu add-in's host tests, loaded inside the test hosts.
//
// The practice-aid add-in, under the practice aid's
// ProgIDs of both hosts: its queries answer what HKCU\Software\KitraTest\PracticeAid holds (value
// named as the member, "True" or a text), and the calls the menu makes are appended to
// <prefix>/menu-standins.log as "member|detail".
//
// The outside workpaper builder's Word add-in, "HOLC.WordAddInDesigner": IsWordHolcEnabled answers the registry value HKCU\Software\KitraTest\HOLC
// "Enabled" ("1" for True), GetMenuEventHandler gives a handler whose eight members record their
// calls; a member named in the value "Raise" raises 1004. Calls go to <prefix>/menu-standins.log.
#include <memory>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/server.h"
#include "win/paths.h"
#include "win/recordfile.h"
#include "win/registry.h"

namespace {

void Log(const std::vector<std::string>& fields) {
  win::records::AppendLine(win::PrefixDir() + "/menu-standins.log", fields);
}

std::string Answer(const char* member) {
  std::string v;
  win::RegReadString(win::HKEY_CURRENT_USER, "Software\\KitraTest\\PracticeAid", member, &v);
  return v;
}

class PracticeAid : public com::DispatchBase {
 public:
  PracticeAid() : DispatchBase("Connect") {
    AddMethod("OnConnection", [this](com::Args& a) {
      a.Obj(2).Set("Object", Me());
      return com::Variant();
    });
    for (const char* name : {"OnAddInsUpdate", "OnStartupComplete", "OnBeginShutdown", "OnDisconnection"})
      AddMethod(name, [](com::Args&) { return com::Variant(); });
    AddMethod("SetCompanyID", [](com::Args&) { return com::Variant(); });
    AddMethod("SetSaveFlag", [](com::Args&) {
      Log({"SetSaveFlag"});
      return com::Variant();
    });
    AddMethod("DocumentBeforeSave", [](com::Args& a) {
      Log({"DocumentBeforeSave", a[0].ToObject().Get("Name").ToString(), a[2].ToBool() ? "closing" : ""});
      return com::Variant(false);
    });
    for (const char* query : {"IsCheckMarkCell", "IsSignOffCell", "CxHasPCs", "CxHasSOs", "CxHasCMs",
                              "GetPrintHeaderFooters"})
      AddMethod(query, [query](com::Args&) { return com::Variant(Answer(query) == "True"); });
    for (const char* query : {"GetVraxMenuType", "GetArePCsShown"})
      AddMethod(query, [query](com::Args&) { return com::Variant(Answer(query)); });
  }
};


constexpr const char* kSettings = "Software\\KitraTest\\HOLC";


std::string Setting(const char* name) {
  std::string v;
  win::RegReadString(win::HKEY_CURRENT_USER, kSettings, name, &v);
  return v;
}

class MenuHandler : public com::DispatchBase {
 public:
  MenuHandler() : DispatchBase("HolcMenuHandler") {
    for (const char* name : {"RefreshHandler", "InsertEngHandler", "InsertWpRefHandler", "ConnectHandler",
                             "ConvertPVNHandler", "SaveAsTemplateHandler", "DocPropertiesHandler", "HelpHandler"}) {
      std::string member = name;
      AddMethod(member, [member](com::Args&) {
        Log({member});
        if (Setting("Raise") == member) vb::Raise(1004, "HolcMenuHandler", "The builder failed.");
        return com::Variant();
      });
    }
  }
};

class WordAddIn : public com::DispatchBase {
 public:
  WordAddIn() : DispatchBase("WordAddInDesigner") {
    AddMethod("OnConnection", [this](com::Args& a) {
      a.Obj(2).Set("Object", Me());
      return com::Variant();
    });
    for (const char* name : {"OnAddInsUpdate", "OnStartupComplete", "OnBeginShutdown", "OnDisconnection"})
      AddMethod(name, [](com::Args&) { return com::Variant(); });
    AddMethod("IsWordHolcEnabled", [](com::Args&) {
      Log({"IsWordHolcEnabled"});
      return com::Variant(Setting("Enabled") == "1");
    });
    AddMethod("GetMenuEventHandler", [this](com::Args&) {
      Log({"GetMenuEventHandler"});
      if (handler_.IsNothing()) handler_ = com::Object(std::make_shared<MenuHandler>());
      return com::Variant(handler_);
    });
  }

 private:
  com::Object handler_;
};

com::ClassInfo Class(const char* clsid, const char* progId) {
  com::ClassInfo c;
  c.clsid = clsid;
  c.progId = progId;
  c.description = progId;
  c.create = [] { return com::Object(std::make_shared<PracticeAid>()); };
  return c;
}

com::InprocModule& Module() {
  com::ClassInfo holc;
  holc.clsid = "{6F1E0100-0000-4000-8000-0000000CB003}";
  holc.progId = "HOLC.WordAddInDesigner";
  holc.create = [] { return com::Object(std::make_shared<WordAddIn>()); };
  static com::InprocModule m({
      Class("{6F1E0100-0000-4000-8000-0000000CB001}", "KZMVLMR.Connect"),
      Class("{6F1E0100-0000-4000-8000-0000000CB002}", "KZMVLMR.ExcelConnect"),
      holc,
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
