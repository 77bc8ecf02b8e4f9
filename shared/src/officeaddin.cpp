#include "shared/officeaddin.h"

#include <string>

#include "shared/errorlog.h"
#include "win/registry.h"

namespace OfficeAddIns {

namespace {

std::string KeyOf(const Entry& e) {
  return std::string("Software\\Microsoft\\Office\\") + e.host + "\\Addins\\" + e.progId;
}

}  // namespace

com::HRESULT Register(std::span<const Entry> entries) {
  for (const Entry& e : entries) {
    const std::string key = KeyOf(e);
    if (win::RegWriteDword(win::HKEY_CURRENT_USER, key, "LoadBehavior", 3) != 0 ||
        win::RegWriteString(win::HKEY_CURRENT_USER, key, "FriendlyName", e.friendlyName) != 0 ||
        win::RegWriteString(win::HKEY_CURRENT_USER, key, "Description", e.description) != 0)
      return com::SELFREG_E_CLASS;
  }
  return com::S_OK;
}

void Unregister(std::span<const Entry> entries) {
  for (const Entry& e : entries) win::RegDeleteTree(win::HKEY_CURRENT_USER, KeyOf(e));
}

void AddConnectionCalls(com::DispatchBase& self, ConnectionCalls calls, com::DispId firstId) {
  auto next = [&firstId] { return firstId ? firstId++ : 0; };
  auto notice = [](std::function<void()> fn) {
    return [fn = std::move(fn)](com::Args&) {
      if (fn) fn();
      return com::Variant();
    };
  };
  self.AddMethod(
      "OnConnection",
      [fn = std::move(calls.onConnection)](com::Args& a) {
        // a host that dies with the add-in loaded tells the error log
        ErrorLogging::LogUnaskedEnds();
        if (fn) fn(a.Obj(0), a.Long(1), a.Obj(2));
        return com::Variant();
      },
      {"ByVal Application As Object", "ByVal ConnectMode As Long", "ByVal AddInInst As Object", "custom"}, next());
  self.AddMethod("OnDisconnection", notice(std::move(calls.onDisconnection)), {"ByVal RemoveMode As Long", "custom"},
                 next());
  self.AddMethod("OnAddInsUpdate", notice({}), {"custom"}, next());
  self.AddMethod("OnStartupComplete", notice(std::move(calls.onStartupComplete)), {"custom"}, next());
  self.AddMethod("OnBeginShutdown", notice(std::move(calls.onBeginShutdown)), {"custom"}, next());
}

}  // namespace OfficeAddIns
