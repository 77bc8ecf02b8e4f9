/*
 * Clears sign-offs, check marks and workpaper references from the active Word document or Excel
 * workbook. The Word routines refuse in a visible print preview, ask for confirmation unless
 * quiet, and clear text by a formatting-only replace-all for each style, reporting whether any
 * search matched. The Excel routines clear the cells of the Checkoff names or the cells whose
 * formulas contain the workpaper reference text. Each returns whether anything was cleared, except
 * that ClearExcelSignOffs also returns true when the user declines.
 */
#include "practice/basClear.h"

#include "office/excel_constants.h"
#include "office/word_constants.h"
#include "practice/basSignOff.h"
#include "practice/basVLMR.h"
#include "shared/branding.h"
#include "vb/error.h"
#include "win/msgbox.h"

using namespace office::excel;
using namespace office::word;

namespace basClear {

namespace {

constexpr const char* kPrintPreview = "This command is not available in print preview. Please switch views and try again.";
constexpr const char* kWpRefText = "=KZMWPREF";
constexpr const char* kWpRefStylePrefix = "kzm_ref_";

bool AskSure() { return basBranding::BrandedMsgBox("Are you sure?", win::vbYesNo, "Kitra") == win::vbYes; }

// Word shows the print preview (only a visible Word can): the message, and true.
bool InPrintPreview(const com::Object& app) {
  // A hidden Word cannot be in print preview, so the view is read only when the application is
  // visible.
  if (!app.Get("Visible").ToBool()) return false;
  if (app.Get("ActiveWindow").ToObject().Get("View").ToObject().Get("Type").ToLong() != wdPrintPreview) return false;
  basBranding::BrandedMsgBox(kPrintPreview, win::vbOKOnly, "Kitra");
  return true;
}

}  // namespace

const std::vector<std::string>& SignOffStyles() {
  // Built once on first use and shared by every later call.
  static const std::vector<std::string> styles = {
      "AP_StepSignoff",         "CX_StepCheckoff",        "$1_CX_StepCheckoff",     "$2_CX_StepCheckoff",
      "CX_StepSignoff",         "CX_StepSignoffOrNa",     "$1_CX_StepSignoff",      "$1_CX_StepSignoffOrNa",
      "$2_CX_StepSignoff",      "$2_CX_StepSignoffOrNa",  "CX_StepCheckoffLine",    "$1_CX_StepCheckoffLine",
      "$2_CX_StepCheckoffLine", "CX_StepSignoffLine",     "$1_CX_StepSignoffLine",  "$2_CX_StepSignoffLine"};
  return styles;
}

// Searching for empty text with a style as the format matches every run in that style, and
// replacing it with empty text removes that text everywhere, wrapping through the whole document.
bool ClearStyle(const std::string& styleName, const com::Object& app) {
  com::Object find = app.Get("Selection").ToObject().Get("Find").ToObject();
  find.Call("ClearFormatting");
  com::Object style;
  basVLMR::Try([&] { style = app.Get("ActiveDocument").ToObject().Call("Styles", styleName).ToObject(); });
  // A style missing from the document gives false without any search.
  if (style.IsNothing()) return false;
  find.Let("Style", style);
  com::Object replacement = find.Get("Replacement").ToObject();
  replacement.Call("ClearFormatting");
  find.Let("Text", "");
  replacement.Let("Text", "");
  find.Let("Forward", true);
  find.Let("Wrap", wdFindContinue);
  find.Let("Format", true);
  // Every match option is switched off, so settings left by an earlier Find cannot narrow this
  // one.
  for (const char* flag : {"MatchCase", "MatchWholeWord", "MatchWildcards", "MatchSoundsLike", "MatchAllWordForms"})
    find.Let(flag, false);
  find.Call("Execute", com::Named("Replace", wdReplaceAll));
  // Found tells whether the replace-all matched anything, which becomes the result.
  bool found = find.Get("Found").ToBool();
  // Formatting is cleared again so that later searches do not inherit this style.
  find.Call("ClearFormatting");
  replacement.Call("ClearFormatting");
  return found;
}

bool ClearWordSignOffs(const com::Object& app, bool quiet) {
  if (InPrintPreview(app)) return false;
  if (!quiet && !AskSure()) return false;
  bool cleared = false;
  // Every style is tried even after one has matched, and cleared records whether any of them
  // matched.
  for (const std::string& style : SignOffStyles())
    if (ClearStyle(style, app)) cleared = true;
  basSignOff::ReplaceStyle("AP_StepSignoff", "AP_StepSignoffShaded", app, "", app.Get("ActiveDocument").ToObject());
  return cleared;
}

bool ClearWordWpRefs(const com::Object& app, bool quiet) {
  if (InPrintPreview(app)) return false;
  if (!quiet && !AskSure()) return false;
  // Text in AP_WPRef is cleared first, then the text of each prefixed style.
  bool cleared = ClearStyle("AP_WPRef", app);
  // The names first: deleting while walking the collection would skip the style after each one.
  com::Object doc = app.Get("ActiveDocument").ToObject();
  std::vector<std::string> refs;
  for (const com::Variant& v : com::ForEach(doc.Get("Styles").ToObject())) {
    com::Object style = v.ToObject();
    std::string name = style.Get("NameLocal").ToString();
    // The first 8 characters are compared case-sensitively with "kzm_ref_", and only styles in use
    // are taken.
    if (name.compare(0, 8, kWpRefStylePrefix) == 0 && style.Get("InUse").ToBool()) refs.push_back(name);
  }
  for (const std::string& name : refs) {
    if (ClearStyle(name, app)) cleared = true;
    // Each prefixed style is deleted after its text has been cleared; the result reports only
    // cleared text.
    doc.Call("Styles", name).ToObject().Call("Delete");
  }
  return cleared;
}

bool ClearExcelSignOffs(const com::Object& app, bool quiet) {
  // Any answer but Yes clears nothing and still gives true, as the menu's callers expect.
  if (!quiet && !AskSure()) return true;
  com::Object names = app.Get("ActiveWorkbook").ToObject().Get("Names").ToObject();
  // Both spellings of the name are tried, each in its own Try, so a missing name does not stop the
  // other; the result is true if either clear succeeded.
  bool first = basVLMR::Try([&] { names.Call("Item", "Checkoff").ToObject().Get("RefersToRange").ToObject().Call("ClearContents"); });
  bool second = basVLMR::Try([&] { names.Call("Item", "checkoff").ToObject().Get("RefersToRange").ToObject().Call("ClearContents"); });
  return first || second;
}

bool ClearExcelWpRefs(const com::Object& app, bool quiet) {
  // Unlike ClearExcelSignOffs, declining here returns false.
  if (!quiet && !AskSure()) return false;
  bool cleared = false;
  for (const com::Variant& v : com::ForEach(app.Get("ActiveWorkbook").ToObject().Get("Worksheets").ToObject())) {
    com::Object used = v.ToObject().Get("UsedRange").ToObject();
    // Every option given: a formula search for part of a cell, whatever the last Find used.
    com::Object cell = used.Call("Find", com::Named("What", kWpRefText), com::Named("LookIn", xlFormulas),
                                 com::Named("LookAt", xlPart), com::Named("SearchOrder", xlByRows),
                                 com::Named("SearchDirection", xlNext), com::Named("MatchCase", false))
                           .ToObject();
    std::string last;
    while (!cell.IsNothing()) {
      // a cell that is found again was not emptied: stop rather than loop
      std::string address = cell.Get("Address").ToString();
      if (address == last) break;
      last = address;
      cell.Call("ClearContents");
      cleared = true;
      // The search continues after the cell just cleared and returns Nothing once no match
      // remains, which ends the loop for this sheet.
      cell = used.Call("FindNext", com::Named("After", com::Variant(cell))).ToObject();
    }
  }
  return cleared;
}

}  // namespace basClear
