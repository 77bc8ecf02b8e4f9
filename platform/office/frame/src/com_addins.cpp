/*
 * Keeps the host's list of COM add-ins, read from the current user's registry key for the host
 * kind, and drives each add-in's IDTExtensibility2 calls. ComAddIns::Load builds one ComAddIn per
 * subkey. StartAll connects those whose load behaviour asks for it and then sends the startup
 * notifications; EndAll sends the shutdown notice and disconnects. Every call into an add-in is
 * wrapped by Running, which pushes the add-in onto the collection's running_ stack for the length
 * of the call. CurrentAddIn matches the caller's stack frames against each add-in's recorded
 * library and uses running_ when one library holds several add-ins. Errors an add-in raises are
 * recorded through the application, not passed on.
 */
#include "office/com_addins.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cctype>

#include "com/com.h"
#include "office/application.h"
#include "win/registry.h"
#include "names.h"

namespace office {

namespace {
using namespace names;
// The by-reference custom argument of every IDTExtensibility2 call: an empty array. Each call site
// makes a fresh one, so what one add-in writes into it never reaches the next.
com::Variant EmptyCustom() { return com::Variant::Array({}); }

// Base address of the loaded library that contains the address, found through dladdr; nullptr for
// a null address or one dladdr cannot place.
const void* LibraryOf(const void* address) {
  Dl_info info;
  return address && dladdr(address, &info) ? info.dli_fbase : nullptr;
}

// The library holding an object's class (its virtual table); nullptr for a proxy of another process.
const void* LibraryOfObject(const com::Object& o) {
  if (o.IsNothing()) return nullptr;
  // The object's first word is read as its virtual table pointer. An object whose table lies in
  // the same library as com::CreateObject is reported as nullptr.
  const void* base = LibraryOf(*reinterpret_cast<void* const*>(o.ptr().get()));
  return base == LibraryOf(reinterpret_cast<const void*>(&com::CreateObject)) ? nullptr : base;
}

// Marks an add-in's IDTExtensibility2 call as running.
class Running {
 public:
  // Pushes on construction and pops on destruction, so the stack stays balanced when the add-in's
  // call throws. Copying is deleted because a copy would pop twice.
  Running(std::vector<const ComAddIn*>& stack, const ComAddIn* a) : stack_(stack) { stack_.push_back(a); }
  ~Running() { stack_.pop_back(); }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  std::vector<const ComAddIn*>& stack_;
};
}  // namespace

ComAddIn::ComAddIn(Application* app, std::string progId, std::string description, int loadBehavior)
    : DispatchBase("COMAddIn"),
      app_(app),
      progId_(std::move(progId)),
      description_(std::move(description)),
      loadBehavior_(loadBehavior) {
  // The Guid property reports whatever CLSIDFromProgID leaves in guid_.
  com::CLSIDFromProgID(progId_, &guid_);
  AddProperty(
      "Description", [this](com::Args&) { return com::Variant(description_); },
      [this](com::Args&, const com::Variant& v) { description_ = v.ToString(); });
  AddProperty("ProgID", [this](com::Args&) { return com::Variant(progId_); });
  AddProperty("Guid", [this](com::Args&) { return com::Variant(guid_); });
  AddProperty(
      "Connect", [this](com::Args&) { return com::Variant(connected_); },
      [this](com::Args&, const com::Variant& v) {
        // Setting Connect to its current value does nothing. Otherwise the add-in connects as
        // after startup or disconnects as closed by the user, and then every connected add-in gets
        // OnAddInsUpdate.
        bool on = v.ToBool();
        if (on == connected_) return;
        if (on) Connect(ext_cm_AfterStartup);
        else Disconnect(ext_dm_UserClosed);
        app_->comAddIns().UpdateOthers(nullptr);
      });
  auto setObject = [this](com::Args&, const com::Variant& v) { published_ = v.ToObject(); };
  AddProperty("Object", [this](com::Args&) { return com::Variant(published_); }, setObject, setObject);
  AddProperty("Parent", [this](com::Args&) { return com::Variant(app_->comAddIns().Me()); });
  AddProperty("Application", [this](com::Args&) { return com::Variant(app_->Me()); });
  AddProperty("Creator", [](com::Args&) { return com::Variant::Long(0x4d534f46); });
  SetDefaultMember("Description");
}

bool ComAddIn::Connect(int connectMode) {
  if (connected_) return true;
  try {
    instance_ = com::CreateObject(progId_);
  } catch (const vb::Error& e) {
    app_->RecordAddInError(progId_ + " create", e);
    return false;
  }
  // Recorded before OnConnection runs, so that frames inside OnConnection itself are already
  // attributed to this add-in.
  libraryBase_ = LibraryOfObject(instance_);
  com::Variant custom = EmptyCustom();
  try {
    // Running is destroyed before the catch block runs, so an error still pops this add-in off
    // running_.
    Running running(app_->comAddIns().running_, this);
    instance_.Call("OnConnection", app_->Me(), com::Variant::Long(connectMode), Me(), com::ByRef(custom));
  } catch (const vb::Error& e) {
    app_->RecordAddInError(progId_ + " OnConnection", e);
    // After a failed OnConnection the instance and anything it published during the call are
    // dropped, and the add-in stays disconnected.
    instance_ = com::Object();
    published_ = com::Object();
    return false;
  }
  // Set only after OnConnection returns, so during OnConnection Notify still skips this add-in.
  connected_ = true;
  return true;
}

// A failing OnDisconnection is recorded, but the add-in is marked disconnected and its instance
// and published object are dropped regardless.
void ComAddIn::Disconnect(int removeMode) {
  if (!connected_) return;
  com::Variant custom = EmptyCustom();
  try {
    Running running(app_->comAddIns().running_, this);
    instance_.Call("OnDisconnection", com::Variant::Long(removeMode), com::ByRef(custom));
  } catch (const vb::Error& e) {
    app_->RecordAddInError(progId_ + " OnDisconnection", e);
  }
  connected_ = false;
  published_ = com::Object();
  instance_ = com::Object();
}

// Only connected add-ins are called. Errors are recorded under the call's name and not rethrown,
// so one failing add-in does not stop the loops in StartAll, EndAll or UpdateOthers.
void ComAddIn::Notify(const char* call) {
  if (!connected_) return;
  com::Variant custom = EmptyCustom();
  try {
    Running running(app_->comAddIns().running_, this);
    instance_.Call(call, com::ByRef(custom));
  } catch (const vb::Error& e) {
    app_->RecordAddInError(progId_ + " " + call, e);
  }
}

ComAddIns::ComAddIns(Application* app) : DispatchBase("COMAddIns"), app_(app) {
  AddProperty("Count", [this](com::Args&) { return com::Variant::Long(static_cast<std::int32_t>(items_.size())); });
  AddMethod("Item", [this](com::Args& a) { return com::Variant(item(a[0])->Me()); }, {"Index"});
  SetDefaultMember("Item");
  AddMethod("Update", [this](com::Args&) {
    UpdateOthers(nullptr);
    return com::Variant();
  });
  AddProperty("Parent", [this](com::Args&) { return com::Variant(app_->Me()); });
  AddProperty("Application", [this](com::Args&) { return com::Variant(app_->Me()); });
  SetEnumerator([this] {
    std::vector<com::Variant> out;
    for (auto& i : items_) out.emplace_back(i->Me());
    return out;
  });
}

std::shared_ptr<ComAddIn> ComAddIns::item(const com::Variant& index) {
  // A missing index raises error 449.
  if (index.IsMissing()) com::RaiseError(449);
  // A string index matches a ProgID, ignoring ASCII case. Any other index is a 1-based position:
  // with three add-ins, 3 gives items_[2] and 4 raises subscript out of range.
  if (index.Type() == com::vbString) {
    for (auto& i : items_)
      if (EqualAsciiNoCase(i->progId(), index.ToString())) return i;
  } else {
    std::int32_t n = index.ToLong();
    if (n >= 1 && n <= static_cast<std::int32_t>(items_.size())) return items_[n - 1];
  }
  com::RaiseError(com::err::SubscriptOutOfRange);
}

void ComAddIns::Load() {
  const std::string key = ComAddInsKey(app_->kind());
  for (const std::string& progId : win::RegSubKeyNames(win::HKEY_CURRENT_USER, key)) {
    // LoadBehavior stays 0 when the value is absent. The name shown is FriendlyName, else
    // Description, else the ProgID itself when both are missing or empty.
    win::DWORD behavior = 0;
    win::RegReadDword(win::HKEY_CURRENT_USER, key + "\\" + progId, "LoadBehavior", &behavior);
    std::string description;
    if (!win::RegReadString(win::HKEY_CURRENT_USER, key + "\\" + progId, "FriendlyName", &description) ||
        description.empty())
      if (!win::RegReadString(win::HKEY_CURRENT_USER, key + "\\" + progId, "Description", &description) ||
          description.empty())
        description = progId;
    items_.push_back(std::make_shared<ComAddIn>(app_, progId, description, static_cast<int>(behavior)));
  }
}

void ComAddIns::StartAll(int connectMode) {
  // The loops run over a copy, so a change to items_ during an add-in's call cannot invalidate
  // them.
  std::vector<std::shared_ptr<ComAddIn>> items = items_;
  for (auto& i : items)
    if ((i->loadBehavior() & 3) == 3) i->Connect(connectMode);
  for (auto& i : items) i->Notify("OnAddInsUpdate");
  for (auto& i : items) i->Notify("OnStartupComplete");
}

void ComAddIns::EndAll() {
  std::vector<std::shared_ptr<ComAddIn>> items = items_;
  // Every add-in hears OnBeginShutdown before any of them is disconnected.
  for (auto& i : items) i->Notify("OnBeginShutdown");
  for (auto& i : items) i->Disconnect(ext_dm_HostShutdown);
}

std::string ComAddIns::CurrentAddIn() const {
  void* frames[256];
  int n = backtrace(frames, 256);
  // Frames are scanned from the innermost outward, up to 256. The first frame that lies in some
  // add-in's library decides: a single owner gives its ProgID; several owners are settled by the
  // most recently entered call among them in running_; if none of them is running, the result is
  // empty.
  for (int i = 0; i < n; ++i) {
    const void* base = LibraryOf(frames[i]);
    if (!base) continue;
    std::vector<const ComAddIn*> owners;
    for (auto& a : items_)
      if (a->libraryBase() == base) owners.push_back(a.get());
    if (owners.empty()) continue;
    if (owners.size() == 1) return owners[0]->progId();
    for (auto it = running_.rbegin(); it != running_.rend(); ++it)
      if (std::find(owners.begin(), owners.end(), *it) != owners.end()) return (*it)->progId();
    return {};
  }
  return {};
}

void ComAddIns::LoadOnDemand(const std::string& progId) {
  for (auto& a : items_) {
    // Only an add-in with this ProgID that is not connected and whose behaviour has bit 8 set (for
    // example 8 or 9) is connected. The others are notified only when the connection succeeds.
    if (!EqualAsciiNoCase(a->progId(), progId) || a->connected() || !(a->loadBehavior() & 8)) continue;
    if (a->Connect(ext_cm_AfterStartup)) UpdateOthers(nullptr);
  }
}

void ComAddIns::UpdateOthers(const ComAddIn* except) {
  // A null except notifies every add-in. The copy guards the loop against changes made by a
  // notified add-in.
  std::vector<std::shared_ptr<ComAddIn>> items = items_;
  for (auto& i : items)
    if (i.get() != except) i->Notify("OnAddInsUpdate");
}

}  // namespace office
