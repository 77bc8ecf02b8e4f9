/*
 * Inserts check marks into check-off cells of Word tables and Excel sheets and tests whether a
 * selection or cell is one. A Word cell counts by the base style of its range's style, and an
 * Excel cell by a style whose name is checkoff in any letter case. Each insert first checks the
 * view or edit mode, the selection and the style. Excel always clears every check-off cell of the
 * target's row, while Word clears the line only for the CX_StepCheckoffLine base; then the
 * Wingdings check is written. Errors in the inserts are caught and shown in branded messages or
 * swallowed, and the Word test returns false on any error.
 */
#include "practice/basCheckOff.h"

#include "office/word_constants.h"
#include "practice/basSignOff.h"
#include "practice/basVLMR.h"
#include "shared/branding.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/msgbox.h"

using namespace office::word;

namespace basCheckOff {

namespace {

// Passed to Word's InsertSymbol together with the Wingdings font.
constexpr long kWingdingsCheck = -3844;  // 0xF0FC as a signed 16-bit number
constexpr long kErrInvalidCall = 5;
constexpr long kErrNothingToDelete = 4198;

constexpr const char* kWingdings = "Wingdings";
constexpr const char* kExcelCheck = "\xC3\xBC";  // character 252 of Windows-1252
constexpr const char* kSingleStep = "Please select a single step for check-off.";
constexpr const char* kNotCheckOff = "A checkmark can only be entered in a check-off column.";

void Message(const char* text) { basBranding::BrandedMsgBox(text, win::vbOKOnly, "Kitra"); }

// A style may come back as a Style object or as a plain name; a Nothing object gives "".
std::string NameOf(const com::Variant& style) {
  if (style.IsObject()) return style.IsNothing() ? std::string() : style.ToObject().Get("NameLocal").ToString();
  return style.ToString();
}

// The style of a Word range and its base style's name; false when the range has no one style.
bool StyleAndBase(const com::Object& range, std::string* name, std::string* base) {
  com::Variant style = range.Get("Style");
  // A Nothing style, returned when the range covers more than one style, means there is no single
  // style.
  if (style.IsObject() && style.IsNothing()) return false;
  *name = NameOf(style);
  if (name->empty()) return false;
  // When Style came back as a name, the base style is looked up through the document's Styles
  // collection under that name.
  com::Variant b = style.IsObject() ? style.ToObject().Get("BaseStyle")
                                    : range.Get("Document").ToObject().Call("Styles", *name).ToObject().Get("BaseStyle");
  *base = NameOf(b);
  return true;
}

// Word's Delete; an empty cell, or an insertion point before its end-of-cell mark, has nothing to
// delete, and that is no failure here.
void Delete(const com::Object& range) {
  try {
    range.Call("Delete");
  } catch (const vb::Error& e) {
    if (e.number() != kErrNothingToDelete) throw;
  }
}

// The match is exact and case-sensitive, and only these two base styles count.
bool IsCheckOffBase(const std::string& base) { return base == "Checkoff" || base == "CX_StepCheckoffLine"; }

bool IsCheckOffStyled(const com::Object& cell) {
  com::Variant style = cell.Get("Style");
  if (!style.IsObject() || style.IsNothing()) return false;
  // Lowercasing first lets "Checkoff" and "CHECKOFF" both match.
  return vb::LCase(style.ToObject().Get("Name").ToString()) == "checkoff";
}

}  // namespace

void InsertWordCheckMark(const com::Object& app) {
  // Print preview is rejected before the selection is examined.
  if (app.Get("ActiveWindow").ToObject().Get("View").ToObject().Get("Type").ToLong() == wdPrintPreview) {
    Message("This command is not available in print preview. Please switch views and try again.");
    return;
  }
  com::Object sel = app.Get("Selection").ToObject();
  std::string style, base;
  // A selection over several styles has none: it is no check-off cell either.
  if (!sel.Call("Information", wdWithInTable).ToBool() || !StyleAndBase(sel.Get("Range").ToObject(), &style, &base) ||
      !IsCheckOffBase(base)) {
    Message(kNotCheckOff);
    return;
  }
  if (!basSignOff::IsSingleStepSelected(app)) {
    Message(kSingleStep);
    return;
  }
  try {
    // Screen updating is off while the whole row is selected and edited, so the temporary
    // selection is not shown.
    app.Let("ScreenUpdating", false);
    // The original range is kept so it can be selected again after SelectRow has widened the
    // selection.
    com::Object remembered = sel.Get("Range").ToObject();
    sel.Call("SelectRow");
    // For other check-off bases no other cells are touched; only the selected cell's contents are
    // replaced.
    if (base == "CX_StepCheckoffLine") {
      // one mark per line: the line's cells of this style are emptied, the selected one too
      for (const com::Variant& v : com::ForEach(sel.Get("Rows").ToObject().Call("Item", 1).ToObject().Get("Cells").ToObject())) {
        com::Object range = v.ToObject().Get("Range").ToObject();
        std::string cellStyle, cellBase;
        // Only cells whose style name equals the selected cell's style are emptied; cells of any
        // other style are skipped.
        if (!StyleAndBase(range, &cellStyle, &cellBase) || cellStyle != style) continue;
        Delete(range);
        range.Let("Style", style);
      }
    }
    app.Let("ScreenUpdating", true);
    remembered.Call("Select");
    sel = app.Get("Selection").ToObject();
    // The size is set before Delete and Collapse, so the symbol inserted at the collapsed point
    // takes it.
    sel.Get("Font").ToObject().Let("Size", 12);
    Delete(sel);
    sel.Call("Collapse", wdCollapseStart);
    sel.Call("InsertSymbol", kWingdingsCheck, kWingdings, true);
  } catch (const vb::Error& e) {
    // Screen updating is restored inside Try, so a second failure cannot stop the original error's
    // message from showing.
    basVLMR::Try([&] { app.Let("ScreenUpdating", true); });
    basBranding::BrandedMsgBox(e.description());
  }
}

// Edit mode is inferred from two Standard toolbar controls both being disabled; if either control
// is missing, Item raises, and InsertExcelCheckMark turns that invalid-call error into the message
// about resetting the toolbar.
bool IsExcelInEditMode(const com::Object& app) {
  com::Object controls = app.Get("CommandBars").ToObject().Call("Item", "Standard").ToObject().Get("Controls").ToObject();
  return !controls.Call("Item", "&Zoom:").ToObject().Get("Enabled").ToBool() &&
         !controls.Call("Item", "Sort &Ascending").ToObject().Get("Enabled").ToBool();
}

bool InsertExcelCheckMark(const com::Object& app, const com::Object& target) {
  try {
    // A range of more than one cell is refused with the same message as in Word.
    if (target.Get("Cells").ToObject().Get("Count").ToLong() > 1) {
      Message(kSingleStep);
      return false;
    }
    if (IsExcelInEditMode(app)) {
      Message("You cannot insert checkmarks while in edit mode. Press Esc and try again.");
      return false;
    }
    if (!IsExcelCheckMarkCell(target)) {
      Message(kNotCheckOff);
      return false;
    }
    com::Object sheet = app.Get("ActiveSheet").ToObject();
    const long row = target.Get("Row").ToLong();
    // from column A to one past the used range's column count, counted from A
    const long last = sheet.Get("UsedRange").ToObject().Get("Columns").ToObject().Get("Count").ToLong() + 1;
    std::vector<com::Object> marks;
    for (long column = 1; column <= last; ++column) {
      com::Object cell = sheet.Call("Cells", row, column).ToObject();
      if (IsCheckOffStyled(cell)) marks.push_back(cell);
    }
    // A protected sheet refuses the mark's font: refuse before the row is cleared.
    if (sheet.Get("ProtectContents").ToBool()) {
      Message("Check marks cannot be entered while the sheet is protected. Unprotect the sheet and try again.");
      return false;
    }
    // The target is among the cleared cells when it carries the check-off style, so exactly one
    // mark remains in the row.
    for (const com::Object& cell : marks) cell.Call("ClearContents");
    com::Object font = target.Get("Font").ToObject();
    // The font is switched to Wingdings before the value is written, so the character shows as a
    // check.
    font.Let("Name", kWingdings);
    target.Let("Value", kExcelCheck);
    font.Let("Size", 12);
    return true;
  } catch (const vb::Error& e) {
    // Only an invalid-call error gets a message; any other error just returns false.
    if (e.number() == kErrInvalidCall)
      Message("There was an error inserting the checkmark. Please reset your Standard toolbar before trying again.");
    return false;
  }
}

bool IsWordCheckMarkCell(const com::Object& app, const com::Object& sel) {
  try {
    // Any error raised during the tests is caught below and gives false, the same as a failed
    // test.
    if (!sel.Call("Information", wdWithInTable).ToBool()) return false;
    if (!basSignOff::IsSingleStepSelected(app)) return false;
    std::string style, base;
    if (!StyleAndBase(sel, &style, &base)) return false;
    return IsCheckOffBase(base);
  } catch (const vb::Error&) {
    return false;
  }
}

bool IsExcelCheckMarkCell(const com::Object& target) { return IsCheckOffStyled(target); }

}  // namespace basCheckOff
