#include "practice/basSignOff.h"

#include "practice/basVLMR.h"

namespace basSignOff {

namespace {

constexpr long wdStory = 6;
constexpr long wdReplaceAll = 2;
constexpr long wdBrowsePage = 1;

}  // namespace

void PlainFindOptions(const com::Object& find) {
  constexpr long wdFindContinue = 1;
  find.Let("Forward", true);
  find.Let("Wrap", wdFindContinue);
  find.Let("Format", true);
  for (const char* flag : {"MatchCase", "MatchWholeWord", "MatchByte", "MatchAllWordForms", "MatchSoundsLike",
                           "MatchWildcards", "MatchFuzzy"})
    basVLMR::Try([&] { find.Let(flag, false); });
}

void ReplaceStyle(const std::string& findStyle, const std::string& replaceStyle, const com::Object& app,
                  const std::string& findText, const com::Object& doc) {
  using basVLMR::Try;
  com::Object find;
  if (!Try([&] { find = app.Get("Selection").ToObject().Get("Find").ToObject(); })) return;
  Try([&] { find.Call("ClearFormatting"); });
  Try([&] { find.Let("Style", doc.Get("Styles").ToObject().Call("Item", findStyle)); });
  com::Object replacement;
  Try([&] { replacement = find.Get("Replacement").ToObject(); });
  Try([&] { replacement.Call("ClearFormatting"); });
  Try([&] { replacement.Let("Style", doc.Get("Styles").ToObject().Call("Item", replaceStyle)); });
  Try([&] { find.Let("Text", findText); });
  Try([&] { replacement.Let("Text", ""); });
  Try([&] { PlainFindOptions(find); });
  Try([&] { find.Call("Execute", com::Named("Replace", wdReplaceAll)); });
  Try([&] { find.Call("ClearFormatting"); });
  Try([&] { replacement.Call("ClearFormatting"); });
  Try([&] { app.Get("Browser").ToObject().Let("Target", wdBrowsePage); });
}

void ShadeSignOffs(const com::Object& app, const com::Object& doc) {
  using basVLMR::Try;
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
  find.Let("Style", app.Get("ActiveDocument").ToObject().Get("Styles").ToObject().Call("Item", styleName));
  find.Let("Text", "");
  basSignOff::PlainFindOptions(find);
  bool found = find.Call("Execute").ToBool();
  basVLMR::Try([&] { find.Call("ClearFormatting"); });
  basVLMR::Try([&] { find.Get("Replacement").ToObject().Call("ClearFormatting"); });
  return found;
}

}  // namespace basDiagnostic
