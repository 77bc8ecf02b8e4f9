#include "practice/basOpen.h"

#include "office/excel_constants.h"
#include "office/word_constants.h"
#include "practice/basFieldData.h"
#include "practice/basProperties.h"
#include "practice/basSignOff.h"
#include "practice/basVLMR.h"
#include "vb/convert.h"

using namespace office::excel;
using namespace office::word;

namespace basOpen {

void OpenVlmrDocument(const com::Object& doc, const com::Object& app) {
  if (!basProperties::IsVlmrDocument(doc)) return;
  com::Object view = doc.Get("ActiveWindow").ToObject().Get("View").ToObject();
  view.Let("ShowHiddenText", true);
  TrackUnacceptedChanges(doc);
  basFieldData::RefreshMacroButtonFields(doc);
  FixWord10Display(app);
  if (basProperties::IsAuditProgram(doc)) basSignOff::ShadeSignOffs(app, doc);
  view = doc.Get("ActiveWindow").ToObject().Get("View").ToObject();
  if (view.Get("Type").ToLong() != wdPrintView) view.Let("Type", wdPrintView);
  doc.Let("Saved", true);
}

void TrackUnacceptedChanges(const com::Object& doc) {
  if (!basProperties::IsAuditProgram(doc) || basProperties::GetTemplateAccepted(doc) != "false") return;
  basVLMR::Try([&] { doc.Let("TrackRevisions", true); });
  basVLMR::Try([&] { doc.Let("PrintRevisions", false); });
  basVLMR::Try([&] { doc.Let("ShowRevisions", false); });
}

void FixWord10Display(const com::Object& app) {
  if (vb::Val(app.Get("Version").ToString()) != 10) return;
  com::Object window = app.Get("ActiveWindow").ToObject();
  window.Let("DocumentMap", true);
  window.Let("DocumentMap", false);
}

void InitializeDocumentMenus(const com::Object& doc, const com::Object& app) {
  using basVLMR::Try;
  bool normalSaved = false;
  Try([&] { normalSaved = app.Get("NormalTemplate").ToObject().Get("Saved").ToBool(); });
  com::Object manager;
  Try([&] {
    com::Object addIn = app.Get("COMAddIns").ToObject().Call("Item", kMenuAddInProgId).ToObject();
    manager = addIn.Get("Object").ToObject().Get("clsMenuManager").ToObject();
  });
  if (!manager.IsNothing()) {
    Try([&] { manager.Call("removeMenus"); });
    Try([&] {
      com::Variant d(doc), a(app), isWord(true);
      manager.Call("InitializeDocument", com::ByRef(d), com::ByRef(a), com::ByRef(isWord));
    });
  }
  Try([&] { app.Get("NormalTemplate").ToObject().Let("Saved", normalSaved); });
}

void ShowWorkbookSheets(const com::Object& wb) {
  com::Object app = wb.Get("Application").ToObject();
  app.Let("EnableEvents", false);
  try {
    for (const com::Variant& v : com::ForEach(wb.Get("Worksheets").ToObject())) {
      com::Object sheet = v.ToObject();
      std::string name = sheet.Get("Name").ToString();
      if (name != "KZMHOLC" && name != "Information") sheet.Let("Visible", xlSheetVisible);
    }
    wb.Get("Worksheets").ToObject().Call("Item", "Information").ToObject().Let("Visible", xlSheetVeryHidden);
  } catch (const vb::Error&) {
    // the set-up ends here; the events come back on all the same
  }
  app.Let("EnableEvents", true);
}

}  // namespace basOpen
