// Stand-in of the outside workpaper builder's Word add-in, "HOLC.WordAddInDesigner", for the menu
// add-in's tests: IsWordHolcEnabled answers the registry value HKCU\Software\KitraTest\HOLC
// "Enabled" ("1" for True), GetMenuEventHandler gives a handler whose eight members record their
// calls; a member named in the value "Raise" raises 1004. Calls go to <prefix>/holc-standin.log.
#include <memory>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/server.h"
#include "win/paths.h"
#include "win/recordfile.h"
#include "win/registry.h"

namespace {

constexpr const char* kSettings = "Software\\KitraTest\\HOLC";

void Log(const std::vector<std::string>& fields) {
  win::records::AppendLine(win::PrefixDir() + "/holc-standin.log", fields);
}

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

com::InprocModule& Module() {
  static com::InprocModule m({com::ClassOf<WordAddIn>("{6F1E0100-0000-4000-8000-0000000CC001}", "HOLC.WordAddInDesigner")});
  return m;
}

}  // namespace

COM_INPROC_ENTRY_POINTS(Module())
