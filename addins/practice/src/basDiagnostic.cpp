#include "practice/basDiagnostic.h"

#include <vector>

#include "office/word_constants.h"
#include "practice/basFieldData.h"
#include "practice/basPCs.h"
#include "practice/basProfile.h"
#include "practice/basSignOff.h"
#include "practice/basVLMR.h"
#include "vb/error.h"
#include "vb/strings.h"

using namespace office::word;

namespace basDiagnostic {

namespace {

constexpr long kLightGreen = 13434828;

const std::vector<const char*>& StylesOf(Content what) {
  static const std::vector<const char*> pcs = {"AP_PracticalsTitle",   "CL_PracticalsTitle", "AP_PracticalPara",
                                               "CL_PracticalPara",     "AP_PracticalBulleted", "AP_Practical",
                                               "CL_Practical"};
  static const std::vector<const char*> signOffs = {
      "$1_CX_StepSignoff", "$1_CX_StepSignoffOrNa", "$2_CX_StepSignoff", "$2_CX_StepSignoffOrNa",
      "CX_StepSignoff",    "CX_StepSignoffOrNa",    "CX_Signoffs",       "AP_StepSignoff",
      "AP_StepSignoffShaded", "AP_Signoffs"};
  static const std::vector<const char*> checkMarks = {"$1_CX_StepCheckoff", "$2_CX_StepCheckoff", "CX_StepCheckoff",
                                                      "CX_Checkoffs"};
  switch (what) {
    case Content::PCs: return pcs;
    case Content::SignOffs: return signOffs;
    default: return checkMarks;
  }
}

}  // namespace

bool WordHas(Content what, const com::Object& app) {
  using basVLMR::Try;
  Try([&] { app.Let("ScreenUpdating", false); });
  bool result = false;
  com::Object view;
  bool shown = false;
  if (what == Content::PCs)
    Try([&] {
      view = app.Get("ActiveWindow").ToObject().Get("View").ToObject();
      shown = view.Get("ShowHiddenText").ToBool();
      view.Let("ShowHiddenText", true);
    });
  com::Object range;
  Try([&] { range = app.Get("Selection").ToObject().Get("Range").ToObject(); });
  for (const char* style : StylesOf(what)) {
    Try([&] { result = FindStyle(style, app); });
    if (result) break;
  }
  if (what == Content::PCs) Try([&] { view.Let("ShowHiddenText", shown); });
  Try([&] { range.Call("Select"); });
  Try([&] { app.Let("ScreenUpdating", true); });
  return result;
}

bool ExcelHas(Content what, const com::Object& app) {
  bool result = false;
  basVLMR::Try([&] {
    com::Object names = app.Get("ActiveWorkbook").ToObject().Get("Names").ToObject();
    long count = names.Get("Count").ToLong();
    for (long i = 1; i <= count && !result; ++i) {
      std::string name = names.Call("Item", i).ToObject().Get("Name").ToString();
      switch (what) {
        case Content::PCs: result = vb::UCase(name) == "PCS"; break;
        case Content::SignOffs: result = vb::LCase(name) == "signoff"; break;
        case Content::CheckMarks: result = vb::LCase(name) == "checkoff"; break;
      }
    }
  });
  return result;
}

void MarkUnsignedSteps(const com::Object& app) {
  if (basPCs::RefusedAsProtected(app)) return;
  com::Object system = app.Get("System").ToObject();
  system.Let("Cursor", wdCursorWait);
  try {
    com::Object tables = app.Get("ActiveDocument").ToObject().Get("Tables").ToObject();
    long count = tables.Get("Count").ToLong();
    for (long t = 1; t <= count; ++t) {
      com::Object table = tables.Call("Item", t).ToObject();
      long columns = table.Get("Columns").ToObject().Get("Count").ToLong();
      long rows = table.Get("Rows").ToObject().Get("Count").ToLong();
      auto cell = [&](long r, long c) { return table.Call("Cell", r, c).ToObject(); };
      long signOffColumn = 0;
      for (long c = 1; c <= columns && signOffColumn == 0; ++c) {
        com::Object para = cell(1, c).Get("Range").ToObject().Get("Paragraphs").ToObject().Call("Item", 1).ToObject();
        if (basSignOff::StyleName(para.Get("Style")) == "AP_Signoffs") signOffColumn = c;
      }
      if (signOffColumn == 0) continue;
      for (long r = 1; r <= rows; ++r) {
        com::Object signOff = cell(r, signOffColumn);
        com::Object range = signOff.Get("Range").ToObject();
        std::string word = range.Get("Words").ToObject().Call("Item", 1).ToObject().Get("Text").ToString();
        com::Object shading = signOff.Get("Shading").ToObject();
        if (!word.empty() && static_cast<unsigned char>(word[0]) < 32) {
          bool stepRow = false;
          for (long c = 1; c <= columns && !stepRow; ++c)
            stepRow = basSignOff::StyleName(cell(r, c).Get("Range").ToObject().Get("Style")) == "AP_StepItem";
          if (stepRow) shading.Let("BackgroundPatternColor", kLightGreen);
        } else {
          shading.Let("BackgroundPatternColor", wdColorAutomatic);
        }
      }
    }
  } catch (const vb::Error&) {
    basVLMR::Try([&] { system.Let("Cursor", wdCursorNormal); });
    throw;
  }
  system.Let("Cursor", wdCursorNormal);
}

void FieldEditor(const com::Object& doc, const com::Object& app) {
  if (basVLMR::ProtectionType(doc) != wdNoProtection) return;
  std::string path = doc.Get("Path").ToString();
  basProfile::GetProfileData(path, app, doc, true);
  basFieldData::RefreshMacroButtonFields(doc);
}

}  // namespace basDiagnostic
