#include "practice/basPCs.h"

#include <set>
#include <utility>

#include "office/word_constants.h"
#include "practice/basClear.h"
#include "practice/basSignOff.h"
#include "practice/basVLMR.h"
#include "shared/branding.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/msgbox.h"

using namespace office::word;

namespace basPCs {

namespace {

constexpr long kTurquoise = 13421619;

constexpr const char* kTitle = "Kitra";

com::Object Selection(const com::Object& app) { return app.Get("Selection").ToObject(); }
com::Object ActiveDocument(const com::Object& app) { return app.Get("ActiveDocument").ToObject(); }

bool InTable(const com::Object& sel) { return sel.Get("Information", wdWithInTable).ToBool(); }

// Screen updating off for the life of the object, on again however the work ends.
class ScreenUpdatingOff {
 public:
  explicit ScreenUpdatingOff(const com::Object& app) : app_(app) { app_.Let("ScreenUpdating", false); }
  ~ScreenUpdatingOff() {
    basVLMR::Try([&] { app_.Let("ScreenUpdating", true); });
  }
  ScreenUpdatingOff(const ScreenUpdatingOff&) = delete;
  ScreenUpdatingOff& operator=(const ScreenUpdatingOff&) = delete;

 private:
  com::Object app_;
};

}  // namespace

bool RefusedAsProtected(const com::Object& app) {
  long protection = wdNoProtection;
  basVLMR::Try([&] { protection = basVLMR::ProtectionType(ActiveDocument(app)); });
  if (protection == wdNoProtection || protection == wdAllowOnlyRevisions) return false;
  basBranding::BrandedMsgBox(
      "This command is not available because the document is protected. Please unprotect the document and try "
      "again.",
      win::vbExclamation, kTitle);
  return true;
}

void ToggleWordPCs(const com::Object& app) {
  com::Object window = app.Get("ActiveWindow").ToObject();
  com::Object view = window.Get("View").ToObject();
  if (view.Get("Type").ToLong() == wdPrintPreview) {
    basBranding::BrandedMsgBox("This command is not available in print preview. Please switch views and try again.",
                               win::vbOKOnly, kTitle);
    return;
  }
  com::Object paneView = window.Get("ActivePane").ToObject().Get("View").ToObject();
  if (paneView.Get("ShowAll").ToBool()) {
    if (basBranding::BrandedMsgBox("This command is not available when Word's formatting characters are turned on."
                                   "\r\nDo you want to turn Word's formatting characters off?",
                                   win::vbYesNo, kTitle) == win::vbNo)
      return;
    paneView.Let("ShowAll", false);
  }
  view.Let("ShowHiddenText", !view.Get("ShowHiddenText").ToBool());
}

void ToggleWordPCPrinting(const com::Object& app) {
  com::Object options = app.Get("Options").ToObject();
  options.Let("PrintHiddenText", !options.Get("PrintHiddenText").ToBool());
}

void InsertWordPC(const com::Object& app) {
  com::Object sel = Selection(app);
  if (!InTable(sel)) return;
  if (RefusedAsProtected(app)) return;
  ToggleWordPCPrinting(app);
  com::Object table = sel.Get("Tables").ToObject().Call("Item", 1).ToObject();
  long before = sel.Get("Rows").ToObject().Call("Item", 1).ToObject().Get("Index").ToLong();
  com::Object rows = table.Get("Rows").ToObject();
  rows.Call("Add", rows.Call("Item", before));
  com::Object added = rows.Call("Item", before).ToObject();
  added.Get("Cells").ToObject().Call("Item", 2).ToObject().Get("Range").ToObject().Let("Style", "AP_PracticalBulleted");
}

void InsertWordComment(const com::Object& app) {
  com::Object sel = Selection(app);
  if (!InTable(sel)) return;
  if (RefusedAsProtected(app)) return;
  sel.Call("InsertRowsBelow", 1);
  com::Object styles = ActiveDocument(app).Get("Styles").ToObject();
  bool found = false;
  long count = styles.Get("Count").ToLong();
  for (long i = 1; i <= count && !found; ++i)
    found = styles.Call("Item", i).ToObject().Get("NameLocal").ToString() == "AP_Comment";
  if (!found) {
    com::Object style = styles.Call("Add", "AP_Comment").ToObject();
    com::Object font = style.Get("Font").ToObject();
    font.Let("Hidden", false);
    font.Let("Color", kTurquoise);
  }
  com::Object row = sel.Get("Rows").ToObject().Call("Item", 1).ToObject();
  row.Get("Range").ToObject().Let("Style", "AP_Comment");
  com::Object cells = row.Get("Cells").ToObject();
  long n = cells.Get("Count").ToLong();
  for (long i = 1; i <= n; ++i) cells.Call("Item", i).ToObject().Get("Range").ToObject().Let("Style", "AP_Comment");
}

void RemoveWordPCs(const com::Object& app) {
  if (RefusedAsProtected(app)) return;
  Selection(app).Call("HomeKey", wdStory);
  ScreenUpdatingOff off(app);
  for (const char* style : {"AP_PracticalBulleted", "AP_PracticalsTitle", "AP_PracticalPara", "AP_Practical",
                            "CL_PracticalsTitle", "CL_PracticalPara", "CL_Practical"})
    RemoveStyledText(style, app);
}

void RemoveStyledText(const std::string& styleName, const com::Object& app) {
  com::Object content = ActiveDocument(app).Get("Content").ToObject();
  std::set<std::pair<long, long>> seen;  // found since the document last got shorter
  long length = -1;
  while (basDiagnostic::FindStyle(styleName, app)) {
    com::Object sel = Selection(app);
    long now = content.Get("End").ToLong();
    if (now != length) {
      seen.clear();
      length = now;
    }
    if (!seen.emplace(sel.Get("Start").ToLong(), sel.Get("End").ToLong()).second) break;
    if (InTable(sel)) {
      sel.Get("Rows").ToObject().Call("Item", 1).ToObject().Call("Delete");
      com::Object chars = sel.Get("Characters").ToObject();
      if (chars.Get("Count").ToLong() >= 1) chars.Call("Item", 1).ToObject().Let("Style", "Normal");
    } else {
      sel.Call("Delete");
    }
  }
}

void FinalizeWordDocument(const com::Object& app) {
  if (RefusedAsProtected(app)) return;
  if (basBranding::BrandedMsgBox("This will delete all endnotes and practical considerations from this document. "
                                 "Click OK if you wish to proceed.  Click Cancel if you do not wish to proceed.",
                                 win::vbOKCancel, kTitle) != win::vbOK)
    return;
  com::Object doc = ActiveDocument(app);
  com::Object sel = Selection(app);
  if (sel.Get("Information", wdInEndnote).ToBool()) doc.Call("Range", 0, 0).ToObject().Call("Select");
  com::Object endnotes = doc.Get("Endnotes").ToObject();
  for (long i = endnotes.Get("Count").ToLong(); i >= 1; --i) endnotes.Call("Item", i).ToObject().Call("Delete");
  basClear::ClearStyle("CL_PracticalLink", app);
}

// Excel ---------------------------------------------------------------------------------------

namespace {

// The areas of a reference text "=A,B,...".
std::vector<std::string> Areas(const std::string& refersTo) { return vb::Split(refersTo.substr(1), ","); }

std::string PCsReference(const com::Object& wb) {
  return wb.Get("Names").ToObject().Call("Item", "PCs").ToObject().Get("RefersTo").ToString();
}

}  // namespace

std::string GetExcelPCState(const com::Object& wb, const com::Object& app) {
  std::string state = "none";
  basVLMR::Try([&] {
    std::string refersTo = PCsReference(wb);
    if (refersTo.empty()) return;
    std::string first = Areas(refersTo).at(0);
    bool hidden = app.Call("Range", first).ToObject().Get("Rows").ToObject().Get("Hidden").ToBool();
    state = hidden ? "hidden" : "shown";
  });
  return state;
}

void ToggleExcelPCs(const com::Object& app) {
  basVLMR::Try([&] {
    com::Object wb = app.Get("ActiveWorkbook").ToObject();
    SetExcelPCsShown(GetExcelPCState(wb, app) != "shown", app);
  });
}

void SetExcelPCsShown(bool show, const com::Object& app) {
  std::string refersTo;
  basVLMR::Try([&] { refersTo = PCsReference(app.Get("ActiveWorkbook").ToObject()); });
  if (refersTo.empty()) return;
  for (const std::string& area : Areas(refersTo))
    app.Call("Range", area).ToObject().Get("EntireRow").ToObject().Let("Hidden", !show);
}

void ToggleExcelPCPrinting(const com::Object& app) {
  com::Object property;
  std::string value;
  if (!basVLMR::Try([&] {
        property = app.Get("ActiveWorkbook").ToObject().Get("CustomDocumentProperties").ToObject().Call(
            "Item", "KZM_Template_PrintPC").ToObject();
        value = property.Get("Value").ToString();
      }))
    return;
  property.Let("Value", value == "True" ? "False" : "True");
}

void RemoveExcelPCs(const com::Object& app) {
  com::Object names = app.Get("ActiveWorkbook").ToObject().Get("Names").ToObject();
  com::Object name;
  long count = names.Get("Count").ToLong();
  for (long i = 1; i <= count && name.IsNothing(); ++i) {
    com::Object n = names.Call("Item", i).ToObject();
    if (vb::UCase(n.Get("Name").ToString()) == "PCS") name = n;
  }
  if (name.IsNothing()) return;
  std::string refersTo = name.Get("RefersTo").ToString();
  if (refersTo.empty()) return;
  std::vector<com::Object> ranges;
  for (const std::string& area : Areas(refersTo)) ranges.push_back(app.Call("Range", area).ToObject());
  for (const com::Object& range : ranges) {
    range.Call("UnMerge");
    range.Get("EntireRow").ToObject().Call("Delete");
  }
  name.Call("Delete");
}

}  // namespace basPCs
