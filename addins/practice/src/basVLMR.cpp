/*
 * Shared helpers for the add-in: per-document flags, document identity by object or by full name,
 * the host's active document or workbook, and a save with host events paused. DocumentFlag::Set
 * arms a flag for one document or, when given Nothing, for any document. For tests the flag
 * against a document, and ConsumeFor clears it only when it matches.
 */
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
  anyDocument_ = doc.IsNothing();
  // Only a weak reference is kept. Once the document is gone, lock yields nothing, and For then
  // matches only a flag armed for any document.
  doc_ = doc.ptr();
}

bool DocumentFlag::For(const com::Object& doc) const {
  if (!on_) return false;
  return anyDocument_ || SameDocument(com::Object(doc_.lock()), doc);
}

void DocumentFlag::Clear() {
  on_ = false;
  anyDocument_ = false;
  doc_.reset();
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
  // Two documents whose FullName reads empty never match, even though the strings are equal.
  return !fa.empty() && fa == fb;
}

com::Object ActiveDocumentOrNothing(const com::Object& app) {
  com::Object doc;
  if (app.IsNothing()) return doc;
  Try([&] { doc = app.Get(bIsWord ? "ActiveDocument" : "ActiveWorkbook").ToObject(); });
  return doc;
}

long ProtectionType(const com::Object& doc) { return doc.Get("ProtectionType").ToLong(); }

void SaveWithEventsOff(const com::Object& app, const com::Object& wb) {
  app.Let("EnableEvents", false);
  try {
    wb.Call("Save");
  } catch (const vb::Error&) {
    // Events are switched back on before the save error goes to the caller. A failure of this Let
    // is swallowed, so the save error is the one rethrown.
    Try([&] { app.Let("EnableEvents", true); });
    throw;
  }
  app.Let("EnableEvents", true);
}

std::string ImagesFolder() { return basBranding::GetKZMPath(true) + "Images\\"; }

}  // namespace basVLMR
