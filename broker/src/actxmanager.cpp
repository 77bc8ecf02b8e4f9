#include "broker/actxmanager.h"

#include <optional>

#include "com/com.h"
#include "com/interface.h"
#include "ui/windows.h"
#include "vb/error.h"

namespace broker {

ObjectTable::ObjectTable() : creator_([](const std::string& className) { return com::CreateObject(className); }) {}

bool ObjectTable::ObjectServed(const com::Object& object) {
  if (object.IsNothing()) return false;
  try {
    // A proxy asks its server; a server that has gone answers with the disconnection errors.
    object->GetIDOfName("GetObject");
    return true;
  } catch (const vb::Error& e) {
    return e.number() != com::err::ServerUnavailable && e.number() != com::err::RPC_E_DISCONNECTED;
  }
}

com::Object ObjectTable::FindExisting(const std::string& caption, bool bringWindowToTop) {
  for (const Record& r : records_) {
    if (r.caption != caption) continue;
    ui::HWND hwnd = ui::FindWindow(std::nullopt, caption);
    if (hwnd == 0) continue;
    // A record whose object's process has gone stays stale even when some window bears its caption.
    if (!ObjectServed(r.object)) continue;
    if (bringWindowToTop) ui::BringWindowToTop(hwnd);
    return r.object;
  }
  return com::Object();
}

com::Object ObjectTable::CreateNew(const std::string& caption, const std::string& className) {
  if (records_.size() >= kMaxRecords) com::RaiseError(com::err::Overflow);
  com::Object o = creator_(className);
  if (o.IsNothing()) return o;
  records_.push_back(Record{o, caption, className});
  return o;
}

com::Object ObjectTable::Get(const std::string& caption, const std::string& className, bool bringWindowToTop) {
  com::Object o = FindExisting(caption, bringWindowToTop);
  if (!o.IsNothing()) return o;
  return CreateNew(caption, className);
}

std::int16_t ObjectTable::NextCounterValue() {
  if (counter_ == 32767) com::RaiseError(com::err::Overflow);
  return ++counter_;
}

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

ActXManager::ActXManager() : DispatchBase("ActXManager") {
  namespace I = interfaces::Broker;
  com::Implement(
      *this, I::kInterface,
      {
          {I::GetObject, [](com::Args& a) { return com::Variant(Table().Get(a.String(0), a.String(1), a.Bool(3))); }},
          {I::GetNextCounterValue, [](com::Args&) { return com::Variant(Table().NextCounterValue()); }},
          {I::CreateNewObject, [](com::Args& a) { return com::Variant(Table().CreateNew(a.String(0), a.String(1))); }},
      });
}

com::ClassInfo ActXManagerClass() {
  com::ClassInfo c = com::ClassOf<ActXManager>(kActXManagerClsid, kActXManagerProgID);
  c.versionedProgId = "Kitra.ActXManager.1";
  return c;
}

}  // namespace broker
