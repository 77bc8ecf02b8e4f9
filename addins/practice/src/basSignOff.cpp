#include "practice/basSignOff.h"

#include <memory>

#include "office/word_constants.h"
#include "practice/basVLMR.h"
#include "practice/frmConfigSignOff.h"
#include "shared/branding.h"
#include "vb/datetime.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/msgbox.h"

using namespace office::word;

namespace basSignOff {

std::string sSignOffInitials;
bool bUseSignOffDate = false;
std::int16_t nSignOffColumn = -1;

namespace {

using basVLMR::Try;

constexpr const char* kApp = "KZMKitra";
constexpr const char* kSection = "Settings";
constexpr const char* kNA = "N/A";

constexpr long vbChecked = 1;

void Box(const std::string& text) { basBranding::BrandedMsgBox(text, win::vbOKOnly, "Kitra"); }

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// The print-preview and single-step tests that every Word sign-off makes first.
bool WordSignOffAllowed(const com::Object& app) {
  if (app.Get("ActiveWindow").ToObject().Get("View").ToObject().Get("Type").ToLong() == wdPrintPreview) {
    Box("This command is not available in print preview. Please switch views and try again.");
    return false;
  }
  if (!FindSignOffColumn(app)) return false;
  if (!IsSingleStepSelected(app)) {
    Box("Please select a single step for sign-off.");
    return false;
  }
  return true;
}

// The held initials and date choice, from the settings or the dialog; false when the user cancelled.
bool HaveInitials(bool bConfig) {
  if (sSignOffInitials.empty()) LoadSignOffSettings();
  if (bConfig || sSignOffInitials.empty()) return ConfigureSignOff(true);
  return true;
}

com::Object ActiveSignOffCell(const com::Object& app) {
  com::Object cell;
  Try([&] { cell = app.Get("ActiveCell").ToObject(); });
  if (cell.IsNothing() || !IsSignOffStyledCell(cell)) {
    Box("You can only sign-off on a procedure step.");
    return com::Object();
  }
  return cell;
}

// A typed entry of the text could become a formula or a number: the cell gets the text itself.
void WriteCell(const com::Object& cell, const com::Variant& value) {
  try {
    cell.Let("Value", value);
  } catch (const vb::Error& e) {
    Box("The sign-off could not be written. " + e.description());
  }
}

}  // namespace

bool ConfigureSignOff(bool force) {
  if (!sSignOffInitials.empty() && !force) return false;
  auto form = std::make_unique<frmConfigSignOff>();
  form->Load();
  (*form)["Text1"].SetText(sSignOffInitials);
  (*form)["Check1"].Let("Value", bUseSignOffDate ? vbChecked : 0L);
  form->Show(ui::vbModal);
  bool confirmed = form->IsLoaded() && !form->bCancelled();
  if (confirmed) {
    sSignOffInitials = (*form)["Text1"].Text();
    bUseSignOffDate = (*form)["Check1"].Get("Value").ToLong() != 0;
    SaveSignOffSettings();
  }
  if (form->IsLoaded()) form->Unload();
  return confirmed;
}

void LoadSignOffSettings() {
  std::string initials = basBranding::GetSettingString(kApp, kSection, "SignOffInitials", "");
  // Stored initials with a line break are not taken: the dialog asks for new ones.
  sSignOffInitials = HasLineBreak(initials) ? "" : initials;
  bUseSignOffDate = basBranding::GetSettingString(kApp, kSection, "UseSignOffDate", "True") != "False";
}

void SaveSignOffSettings() {
  basBranding::SaveBrandedSetting(kApp, kSection, "SignOffInitials", sSignOffInitials);
  basBranding::SaveBrandedSetting(kApp, kSection, "UseSignOffDate", bUseSignOffDate ? "True" : "False");
}

std::string SignOffText() {
  if (!bUseSignOffDate) return sSignOffInitials;
  return sSignOffInitials + " " + vb::FormatDateTime(vb::Date(), vb::vbShortDate);
}

com::Object DocumentStyle(const com::Object& doc, const std::string& name) {
  return doc.Get("Styles").ToObject().Call("Item", name).ToObject();
}

std::string StyleName(const com::Variant& style) {
  if (!style.IsObject()) return style.ToString();
  com::Object o = style.ToObject();
  return o.IsNothing() ? std::string() : o.Get("NameLocal").ToString();
}

bool IsSignOffStyleName(const std::string& upperName) {
  for (const char* name : {"AP_STEPSIGNOFFSHADED", "AP_STEPSIGNOFF", "CX_STEPSIGNOFF", "CX_STEPSIGNOFFORNA",
                           "CX_STEPSIGNOFFLINE", "$1_CX_STEPSIGNOFFLINE", "$1_CX_STEPSIGNOFF", "$2_CX_STEPSIGNOFFLINE"})
    if (upperName == name) return true;
  return false;
}

// --- Word ---------------------------------------------------------------------------------------

void WordSignOff(const com::Object& app, bool bConfig) {
  if (!WordSignOffAllowed(app)) return;
  if (!HaveInitials(bConfig)) return;
  WriteSignOff(app, SignOffText());
}

void WordSignOffNA(const com::Object& app) {
  if (!WordSignOffAllowed(app)) return;
  WriteSignOff(app, kNA);
}

bool FindSignOffColumn(const com::Object& app) {
  nSignOffColumn = -1;
  com::Object sel;
  Try([&] { sel = app.Get("Selection").ToObject(); });
  bool inTable = false;
  Try([&] { inTable = sel.Call("Information", wdWithInTable).ToBool(); });
  if (inTable) {
    std::string style;
    Try([&] { style = vb::UCase(StyleName(sel.Get("Style"))); });
    if (IsSignOffStyleName(style)) {
      Try([&] {
        nSignOffColumn = static_cast<std::int16_t>(
            sel.Get("Cells").ToObject().Call("Item", 1).ToObject().Get("ColumnIndex").ToLong());
      });
      return true;
    }
    long row = 0, columns = 0;
    com::Object table;
    Try([&] { row = sel.Call("Information", wdStartOfRangeRowNumber).ToLong(); });
    Try([&] { table = sel.Get("Tables").ToObject().Call("Item", 1).ToObject(); });
    Try([&] { columns = table.Get("Columns").ToObject().Get("Count").ToLong(); });
    long first = -1;
    for (long c = 1; c <= columns; ++c) {
      com::Object range;
      std::string name;
      // A cell missing from an irregular row raises: it is no sign-off cell.
      if (!Try([&] {
            range = table.Call("Cell", row, c).ToObject().Get("Range").ToObject();
            name = vb::UCase(StyleName(range.Get("Style")));
          }))
        continue;
      if (!IsSignOffStyleName(name)) continue;
      if (first < 0) first = c;
      std::string text;
      Try([&] { text = range.Get("Text").ToString(); });
      if (!text.empty() && text[0] == '\r') {
        nSignOffColumn = static_cast<std::int16_t>(c);
        break;
      }
    }
    if (nSignOffColumn < 0 && first > 0) nSignOffColumn = static_cast<std::int16_t>(first);
    if (first > 0) return true;
  }
  Box("You can only sign off on a procedure step");
  return false;
}

void WriteSignOff(const com::Object& app, const std::string& text) {
  if (nSignOffColumn < 1) return;
  com::Object sel = app.Get("Selection").ToObject();
  com::Object remembered = sel.Get("Range").ToObject();
  // Whatever fails, the cell keeps its look and the user's selection comes back.
  bool restyled = false;
  try {
    sel.Call("HomeKey", wdRow, wdMove);
    bool conclusion = false;
    for (long i = 1; i < nSignOffColumn; ++i) {
      sel.Call("MoveRight", wdCell, 1, wdMove);
      com::Object sentences = sel.Get("Sentences").ToObject();
      if (sentences.Get("Count").ToLong() >= 1 &&
          StyleName(sentences.Call("Item", 1).ToObject().Get("Style")) == "PA_Conclusion")
        conclusion = true;
    }
    if (StyleName(sel.Get("Style")) == "AP_StepSignoffShaded") {
      sel.Let("Style", "AP_StepSignoff");
      restyled = true;
    }
    std::string old = sel.Get("Text").ToString();
    sel.Let("Text", conclusion && !old.empty() ? old + "\r\n" + text : text);
  } catch (const vb::Error&) {
    if (restyled) Try([&] { sel.Let("Style", "AP_StepSignoffShaded"); });
    Try([&] { remembered.Call("Select"); });
    throw;
  }
  remembered.Call("Select");
}

bool IsSingleStepSelected(const com::Object& app) {
  com::Object sel = app.Get("Selection").ToObject();
  auto info = [&](long type) { return sel.Call("Information", type).ToLong(); };
  return info(wdStartOfRangeColumnNumber) == info(wdEndOfRangeColumnNumber) &&
         info(wdStartOfRangeRowNumber) == info(wdEndOfRangeRowNumber);
}

bool IsWordSignOffCell(const com::Object& app, const com::Object& sel) {
  bool result = false;
  Try([&] {
    if (!sel.Call("Information", wdWithInTable).ToBool()) return;
    if (!IsSingleStepSelected(app)) return;
    com::Variant v = sel.Get("Style");
    if (!v.IsObject() || v.ToObject().IsNothing()) return;
    com::Object style = v.ToObject();
    com::Variant base = style.Get("BaseStyle");
    if (StyleName(base) == "Signoff") {
      result = true;
      return;
    }
    if (StyleName(v) == "Normal" || !base.IsObject() || base.ToObject().IsNothing()) return;
    result = StyleName(base.ToObject().Get("BaseStyle")) == "Signoff";
  });
  return result;
}

// --- Excel --------------------------------------------------------------------------------------

void ExcelSignOff(const com::Object& app, bool bConfig) {
  com::Object cell = ActiveSignOffCell(app);
  if (cell.IsNothing()) return;
  if (!HaveInitials(bConfig)) return;
  // The initials are text, whatever they begin with; a sign-off of the date alone is a date.
  if (bUseSignOffDate && sSignOffInitials.empty())
    WriteCell(cell, com::Variant(com::Date{vb::Date()}));
  else
    WriteCell(cell, "'" + SignOffText());
}

void ExcelSignOffNA(const com::Object& app) {
  com::Object cell = ActiveSignOffCell(app);
  if (cell.IsNothing()) return;
  WriteCell(cell, "'" + std::string(kNA));
}

bool IsSignOffStyledCell(const com::Object& cell) {
  std::string name;
  Try([&] { name = cell.Get("Style").ToObject().Get("Name").ToString(); });
  return vb::LCase(name) == "signoff";
}

// --- shading ------------------------------------------------------------------------------------

void PlainFindOptions(const com::Object& find) {
  find.Let("Forward", true);
  find.Let("Wrap", wdFindContinue);
  find.Let("Format", true);
  for (const char* flag : {"MatchCase", "MatchWholeWord", "MatchByte", "MatchAllWordForms", "MatchSoundsLike",
                           "MatchWildcards", "MatchFuzzy"})
    Try([&] { find.Let(flag, false); });
}

void ReplaceStyle(const std::string& findStyle, const std::string& replaceStyle, const com::Object& app,
                  const std::string& findText, const com::Object& doc) {
  com::Object find;
  if (!Try([&] { find = app.Get("Selection").ToObject().Get("Find").ToObject(); })) return;
  Try([&] { find.Call("ClearFormatting"); });
  bool styled = Try([&] { find.Let("Style", DocumentStyle(doc, findStyle)); });
  com::Object replacement;
  Try([&] { replacement = find.Get("Replacement").ToObject(); });
  Try([&] { replacement.Call("ClearFormatting"); });
  styled = Try([&] { replacement.Let("Style", DocumentStyle(doc, replaceStyle)); }) && styled;
  Try([&] { find.Let("Text", findText); });
  Try([&] { replacement.Let("Text", ""); });
  Try([&] { PlainFindOptions(find); });
  // Without both styles the replace-all would delete whatever it finds.
  if (styled) Try([&] { find.Call("Execute", com::Named("Replace", wdReplaceAll)); });
  Try([&] { find.Call("ClearFormatting"); });
  Try([&] { replacement.Call("ClearFormatting"); });
  Try([&] { app.Get("Browser").ToObject().Let("Target", wdBrowsePage); });
}

void ShadeSignOffs(const com::Object& app, const com::Object& doc) {
  Try([&] { app.Get("Selection").ToObject().Call("HomeKey", wdStory); });
  ReplaceStyle("AP_StepSignoff", "AP_StepSignoffShaded", app, "", doc);
  ReplaceStyle("AP_StepSignoffShaded", "AP_StepSignoff", app, "^?", doc);
  Try([&] { app.Get("Selection").ToObject().Call("HomeKey", wdStory); });
  Try([&] { doc.Call("Activate"); });
  Try([&] { app.Call("ScreenRefresh"); });
}

void ShadeSignOffCell(const com::Object& cell) {
  com::Object range = cell.Get("Range").ToObject();
  std::string text = range.Get("Text").ToString();
  range.Let("Style", !text.empty() && text[0] == '\r' ? "AP_StepSignoffShaded" : "AP_StepSignoff");
}

}  // namespace basSignOff

namespace basDiagnostic {

bool FindStyle(const std::string& styleName, const com::Object& app) {
  com::Object find = app.Get("Selection").ToObject().Get("Find").ToObject();
  find.Call("ClearFormatting");
  find.Let("Style", basSignOff::DocumentStyle(app.Get("ActiveDocument").ToObject(), styleName));
  find.Let("Text", "");
  basSignOff::PlainFindOptions(find);
  bool found = find.Call("Execute").ToBool();
  basVLMR::Try([&] { find.Call("ClearFormatting"); });
  basVLMR::Try([&] { find.Get("Replacement").ToObject().Call("ClearFormatting"); });
  return found;
}

}  // namespace basDiagnostic
