// CTickmarkToolbar: removing tickmark pictures and legends from the active worksheet or document.
#include <vector>

#include "CTickmarkToolbar.h"
#include "frmInsertLegend.h"
#include "modSharedCode.h"
#include "vb/quietly.h"
#include "vb/strings.h"

using namespace modSharedCode;

namespace {

bool IsExcel(const com::Object& app) { return vb::InStr(vb::UCase(app.Get("Name").ToString()), "EXCEL") > 0; }

// The shapes whose names start with the prefix (case-sensitive), collected before any is deleted so
// that a deletion does not pass over its neighbour.
void DeleteShapes(const com::Object& owner, const std::string& prefix) {
  std::vector<com::Object> doomed;
  for (const com::Variant& v : com::ForEach(owner.Get("Shapes").ToObject())) {
    com::Object shape = v.ToObject();
    if (shape.Get("Name").ToString().compare(0, prefix.size(), prefix) == 0) doomed.push_back(shape);
  }
  for (const com::Object& shape : doomed) shape.Call("Delete");
}

void DeleteSheetShapes(const com::Object& sheet, const std::string& prefix) { DeleteShapes(sheet, prefix); }
void DeleteDocumentShapes(const com::Object& document, const std::string& prefix) { DeleteShapes(document, prefix); }

using vb::Quietly;  // On Error Resume Next for one step

}  // namespace

void CTickmarkToolbar::RemoveKZMTickmarks(const com::Object& currentApp, bool isRollForward) {
  bool excel = false;
  Quietly([&] { excel = IsExcel(currentApp); });
  if (excel) {
    Quietly([&] { DeleteSheetShapes(currentApp.Get("ActiveSheet").ToObject(), kTickmarkPrefix); });
  } else {
    Quietly([&] { DeleteDocumentShapes(currentApp.Get("ActiveDocument").ToObject(), kTickmarkPrefix); });
  }
  if (isRollForward) Quietly([&] { RemoveKZMTickmarksLegend(currentApp); });
}

void CTickmarkToolbar::RemoveKZMTickmarksLegend(const com::Object& currentApp) {
  Quietly([&] {
    if (IsExcel(currentApp)) {
      RemoveTickmarkLegend(currentApp.Get("ActiveSheet").ToObject());
      return;
    }
    frmInsertLegend form;
    form.SetWordContext(currentApp, currentApp.Get("ActiveDocument").ToObject());
    form.RemoveTickmarkLegend_Word();
    form.ReleaseWordContext();
    // the legend's pictures go with it, whether or not the host drops them with their table
    DeleteDocumentShapes(currentApp.Get("ActiveDocument").ToObject(), kLegendPrefix);
  });
}

void CTickmarkToolbar::RemoveTickmarkLegend(const com::Object& currentSheet) {
  // the sheet-level name is written with the sheet's name quoted when a reference needs it
  const std::string sheetName = currentSheet.Get("Name").ToString();
  const std::string plain = vb::UCase(sheetName + "!" + kLegendPrefix);
  const std::string quoted = vb::UCase(QuotedSheetName(sheetName) + "!" + kLegendPrefix);
  std::vector<com::Object> names;
  for (const com::Variant& v : com::ForEach(currentSheet.Get("Names").ToObject())) {
    com::Object name = v.ToObject();
    std::string n = vb::UCase(name.Get("Name").ToString());
    if (n == plain || n == quoted) names.push_back(name);
  }
  for (const com::Object& name : names) {
    currentSheet.Call("Range", name.Get("RefersTo")).ToObject().Call("Clear");
    name.Call("Delete");
  }
  DeleteSheetShapes(currentSheet, kLegendPrefix);
}

void CTickmarkToolbar::RemoveTickmarks(const com::Object& currentSheet, bool isRollForward) {
  DeleteSheetShapes(currentSheet, kTickmarkPrefix);
  if (isRollForward) RemoveTickmarkLegend(currentSheet);
}
