#include "practice/basVLMR.h"

#include "shared/branding.h"
#include "vb/error.h"

namespace basVLMR {

bool bIsWord = false;
bool bPrintHeaderFooters = false;
DocumentFlag bSuppressSaveAs;
DocumentFlag bSaveFlag;

void DocumentFlag::Set(const com::Object& doc) {
  on_ = true;
  doc_ = doc;
}

bool DocumentFlag::For(const com::Object& doc) const {
  if (!on_) return false;
  return doc_.IsNothing() || SameDocument(doc_, doc);
}

void DocumentFlag::Clear() {
  on_ = false;
  doc_ = com::Object();
}

void DocumentFlag::ConsumeFor(const com::Object& doc) {
  if (For(doc)) Clear();
}

bool SameDocument(const com::Object& a, const com::Object& b) {
  if (a.IsNothing() || b.IsNothing()) return false;
  if (a.Is(b)) return true;
  std::string fa, fb;
  if (!Try([&] { fa = a.Get("FullName").ToString(); }) || !Try([&] { fb = b.Get("FullName").ToString(); }))
    return false;
  return !fa.empty() && fa == fb;
}

bool Try(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const vb::Error&) {
    return false;
  }
}

com::Object ActiveDocumentOrNothing(const com::Object& app) {
  com::Object doc;
  if (app.IsNothing()) return doc;
  Try([&] { doc = app.Get(bIsWord ? "ActiveDocument" : "ActiveWorkbook").ToObject(); });
  return doc;
}

long ProtectionType(const com::Object& doc) { return doc.Get("ProtectionType").ToLong(); }

void AddExtensibilityMembers(com::DispatchBase& addIn,
                             std::function<void(const com::Object&, long, const com::Object&)> onConnection,
                             std::function<void()> onDisconnection) {
  addIn.AddMethod(
      "OnConnection",
      [onConnection](com::Args& a) {
        onConnection(a.Obj(0), a.Long(1), a.Obj(2));
        return com::Variant();
      },
      {"ByVal Application As Object", "ByVal ConnectMode As Long", "ByVal AddInInst As Object", "custom"}, 1001);
  addIn.AddMethod(
      "OnDisconnection",
      [onDisconnection](com::Args&) {
        onDisconnection();
        return com::Variant();
      },
      {"ByVal RemoveMode As Long", "custom"}, 1002);
  com::DispId id = 1003;
  for (const char* notice : {"OnAddInsUpdate", "OnStartupComplete", "OnBeginShutdown"})
    addIn.AddMethod(notice, [](com::Args&) { return com::Variant(); }, {"custom"}, id++);
}

void SaveWithEventsOff(const com::Object& app, const com::Object& wb) {
  app.Let("EnableEvents", false);
  try {
    wb.Call("Save");
  } catch (const vb::Error&) {
    Try([&] { app.Let("EnableEvents", true); });
    throw;
  }
  app.Let("EnableEvents", true);
}

std::string ImagesFolder() { return basBranding::GetKZMPath(true) + "Images\\"; }

}  // namespace basVLMR
