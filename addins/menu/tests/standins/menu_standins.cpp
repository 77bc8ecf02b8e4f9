// A stand-in of the practice-aid add-in for the menu add-in's host tests, under the practice aid's
// ProgIDs of both hosts: its queries answer what HKCU\Software\KitraTest\PracticeAid holds (value
// named as the member, "True" or a text), and the calls the menu makes are appended to
// <prefix>/menu-standins.log as "member|detail".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/com.h"
#include "com/server.h"
#include "shared/interfaces.h"
#include "win/paths.h"
#include "win/recordfile.h"
#include "win/registry.h"

namespace {

void Log(const std::vector<std::string>& fields) {
  win::records::AppendLine(win::PrefixDir() + "/menu-standins.log", fields);
}

std::string Answer(std::string_view member) {
  std::string v;
  win::RegReadString(win::HKEY_CURRENT_USER, "Software\\KitraTest\\PracticeAid", std::string(member), &v);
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
    namespace W = interfaces::Connect;
    namespace X = interfaces::ExcelConnect;
    AddMethod(std::string(W::SetCompanyID.name), [](com::Args&) { return com::Variant(); });
    AddMethod(std::string(W::SetSaveFlag.name), [](com::Args&) {
      Log({"SetSaveFlag"});
      return com::Variant();
    });
    AddMethod(std::string(W::DocumentBeforeSave.name), [](com::Args& a) {
      Log({"DocumentBeforeSave", a[0].ToObject().Get("Name").ToString(), a[2].ToBool() ? "closing" : ""});
      return com::Variant(false);
    });
    for (const com::Member* query :
         {&W::IsCheckMarkCell, &W::IsSignOffCell, &W::CxHasPCs, &W::CxHasSOs, &W::CxHasCMs, &W::GetPrintHeaderFooters})
      AddMethod(std::string(query->name), [query](com::Args&) { return com::Variant(Answer(query->name) == "True"); });
    for (const com::Member* query : {&W::GetVraxMenuType, &X::GetArePCsShown})
      AddMethod(std::string(query->name), [query](com::Args&) { return com::Variant(Answer(query->name)); });
  }
};

com::InprocModule& Module() {
  static com::InprocModule m({
      com::ClassOf<PracticeAid>("{6F1E0100-0000-4000-8000-0000000CB001}", interfaces::Connect::kProgID),
      com::ClassOf<PracticeAid>("{6F1E0100-0000-4000-8000-0000000CB002}", interfaces::ExcelConnect::kProgID),
  });
  return m;
}

}  // namespace

COM_INPROC_ENTRY_POINTS(Module())
