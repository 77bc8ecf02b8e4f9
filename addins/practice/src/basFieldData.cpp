#include "practice/basFieldData.h"

#include <array>

#include "office/word_constants.h"
#include "practice/basProperties.h"
#include "practice/basVLMR.h"
#include "shared/files.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/files.h"
#include "win/trust.h"

using namespace office::word;

namespace basFieldData {

namespace {

struct HvtField {
  const char* field;
  std::array<const char*, 13> args;
};
const HvtField kHvtFields[] = {
    {"ClientName", {"Text", "client name", "", "", "", "", "", "", "", "", "", "", ""}},
    {"ClientAddr1", {"Text", "client address line 1", "", "", "", "", "", "", "", "", "", "", ""}},
    {"ClientAddr2", {"Text", "client address line 2", "", "", "", "", "", "", "", "", "", "", ""}},
    {"ClientCity", {"Text", "client city", "", "", "", "", "", "", "", "", "", "", ""}},
    {"ClientState", {"Text", "client state", "", "", "", "", "", "", "", "", "", "", ""}},
    {"ClientZip", {"Text", "client zip code", "", "", "", "", "", "", "", "", "", "", ""}},
    {"BalanceSheetDate", {"Date", "Engagement Date", "", "", "[CP]", "C", "", "", "", "", "", "", ""}},
};

const HvtField* HvtFieldOf(const std::string& field) {
  for (const HvtField& f : kHvtFields)
    if (field == f.field) return &f;
  return nullptr;
}

std::string MacroButtonCode(const std::string& macro, const std::string& value) {
  return "MACROBUTTON " + macro + " " + value;
}

// Whether a field's code text reads otherwise than `code`, apart from the blanks around it.
bool FieldCodeDiffers(const com::Object& field, const std::string& code) {
  return vb::Trim(field.Get("Code").ToObject().Get("Text").ToString()) != code;
}

// Sets a field's code text unless it already reads so (a rewrite that changes nothing is no change).
void SetFieldCode(const com::Object& field, const std::string& code) {
  if (FieldCodeDiffers(field, code)) field.Get("Code").ToObject().Let("Text", code);
}

bool IsNameStart(unsigned char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }

}  // namespace

std::string FindFieldDataFile(const std::string& folder) {
  if (folder.empty()) return "";
  std::string dir = folder;
  while (!dir.empty() && dir.back() == '\\') dir.pop_back();
  while (!dir.empty()) {
    std::string candidate = dir + "\\" + kFieldDataFile;
    // a file that another account could have put or changed there is passed over
    if (basBranding::FileExists(candidate) && win::IsFileOfTrustedWriters(candidate)) return candidate;
    std::size_t cut = dir.rfind('\\');
    if (cut == std::string::npos) return "";
    dir.resize(cut);
  }
  return "";
}

bool LoadFieldDataFile(const std::string& path, xml::Document& doc) {
  doc = xml::Document(xml::SelectionLanguage::XPath);
  long long size = win::GetFileSize(path);
  if (size < 0 || size > kMaxFieldDataBytes) return false;
  if (!doc.load(path)) return false;
  xml::Node root = doc.documentElement();
  return !root.isNothing() && root.nodeName() == "root";
}

bool IsFieldName(const std::string& name) {
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name)
    if (!IsNameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  return true;
}

xml::Node FieldElement(const xml::Document& file, const std::string& field) {
  if (!IsFieldName(field)) return {};
  xml::Node root = file.documentElement();
  if (root.isNothing() || root.nodeName() != "root") return {};
  for (xml::Node n = root.firstChild(); !n.isNothing(); n = n.nextSibling())
    if (n.nodeType() == xml::NodeType::Element && n.nodeName() == field) return n;
  return {};
}

std::string GetFieldText(const xml::Document* file, const std::string& field, bool hvt, const com::Object& app,
                         const com::Object& doc) {
  if (hvt) {
    if (const HvtField* f = HvtFieldOf(field)) {
      const auto& a = f->args;
      return app
          .Call("Run", "HVTFormula", a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12])
          .ToString();
    }
  }
  std::string value;
  if (basProperties::GetDataShare(doc) == "1") {
    if (field == "ClientName") value = basProperties::GetClientName(doc);
    else if (field == "BalanceSheetDate") value = basProperties::GetEngagementDate(doc);
  }
  if (file) {
    xml::Node node = FieldElement(*file, field);
    if (!node.isNothing()) value = node.text();
  }
  return value;
}

std::optional<std::string> LookupFieldValue(const std::string& field, const std::string& folder,
                                            const com::Object& app) {
  bool hvt = IsHvtActive(app);
  std::string path = FindFieldDataFile(folder);
  com::Object wb = basVLMR::ActiveDocumentOrNothing(app);
  if (!path.empty()) {
    xml::Document file;
    // a file that does not load serves nothing, so that it never blanks the workbook's data
    if (LoadFieldDataFile(path, file)) return GetFieldText(&file, field, hvt, app, wb);
  }
  if (hvt) return GetFieldText(nullptr, field, true, app, wb);
  return std::nullopt;
}

void RefreshMacroButtonFields(const com::Object& doc) {
  if (!basProperties::IsVlmrDocument(doc) || basVLMR::ProtectionType(doc) != wdNoProtection) return;
  bool tracking = doc.Get("TrackRevisions").ToBool();
  try {
    com::Object app = doc.Get("Application").ToObject();
    bool hvt = IsHvtActive(app);
    xml::Document file;
    bool haveFile = false;
    if (basProperties::GetDataShare(doc) != "1" && !hvt) {
      std::string path = FindFieldDataFile(doc.Get("Path").ToString());
      if (path.empty()) return;
      if (doc.Get("Fields").ToObject().Get("Count").ToLong() >= 1) {
        // a file that does not load leaves the fields as they are
        if (!LoadFieldDataFile(path, file)) return;
        haveFile = true;
      }
    }
    // tracking is turned off only for a field that changes: a refresh that changes nothing leaves
    // the document as it was, unchanged (Saved) too
    bool off = false;
    for (const com::Variant& v : com::ForEach(doc.Get("Fields").ToObject())) {
      com::Object field = v.ToObject();
      std::string macro = ParseMacroButton(field);
      if (macro.rfind("KZM_Get", 0) != 0) continue;
      std::string value = GetFieldText(haveFile ? &file : nullptr, macro.substr(7), hvt, app, doc);
      const std::string code = MacroButtonCode(macro, value);
      if (!FieldCodeDiffers(field, code)) continue;
      if (tracking && !off) {
        doc.Let("TrackRevisions", false);
        off = true;
      }
      SetFieldCode(field, code);
    }
    if (off) doc.Let("TrackRevisions", tracking);
  } catch (const vb::Error&) {
    basVLMR::Try([&] { doc.Let("TrackRevisions", tracking); });
  }
}

std::string ParseMacroButtonCode(const std::string& codeText) {
  std::string code = vb::Trim(codeText);
  if (code.rfind("MACROBUTTON", 0) != 0 || code.size() < 14) return "";
  std::string rest = vb::Trim(code.substr(12));
  std::size_t blank = rest.find(' ');
  return blank == std::string::npos ? rest : rest.substr(0, blank);
}

std::string ParseMacroButton(const com::Object& field) {
  return ParseMacroButtonCode(field.Get("Code").ToObject().Get("Text").ToString());
}

void StuffMacroButtonFields(const com::Object& doc, const std::string& profile) {
  if (profile.empty()) return;
  std::vector<std::string> parts = vb::Split(profile, ",");
  auto part = [&](std::size_t i) -> const std::string& {
    if (i >= parts.size()) com::RaiseError(com::err::SubscriptOutOfRange);
    return parts[i];
  };
  for (const com::Variant& v : com::ForEach(doc.Get("Fields").ToObject())) {
    com::Object field = v.ToObject();
    std::string macro = ParseMacroButton(field);
    if (macro.rfind("KZM_GetClientName", 0) == 0)
      SetFieldCode(field, MacroButtonCode(macro, part(1)));
    else if (macro.rfind("KZM_GetBalanceSheetDate", 0) == 0)
      SetFieldCode(field, MacroButtonCode(macro, part(2)));
  }
}

void RefreshWorkbookClientData(const com::Object& app) {
  com::Object wb = app.Get("ActiveWorkbook").ToObject();
  if (basProperties::GetDataShare(wb) == "1" || !basProperties::HasProductCode(wb)) return;
  std::string path = wb.Get("Path").ToString();
  if (auto name = LookupFieldValue("ClientName", path, app)) basProperties::SetClientName(wb, *name);
  if (auto date = LookupFieldValue("BalanceSheetDate", path, app)) basProperties::SetEngagementDate(wb, *date);
}

void RecalculateWorksheets(const com::Object& app) {
  basVLMR::Try([&] {
    for (const com::Variant& v : com::ForEach(app.Get("ActiveWorkbook").ToObject().Get("Worksheets").ToObject())) {
      com::Object sheet = v.ToObject();
      if (sheet.Get("Name").ToString() == "Customize" &&
          sheet.Call("Range", "C13").ToObject().Get("Value").ToString() == "Client location:")
        continue;
      sheet.Let("EnableCalculation", false);
      sheet.Let("EnableCalculation", true);
    }
  });
}

bool IsHvtActive(const com::Object& object) {
  bool found = false;
  basVLMR::Try([&] { found = !FindCommandBar(object, "HVT").IsNothing(); });
  return found;
}

com::Object FindCommandBar(const com::Object& object, const std::string& name) {
  for (const com::Variant& v : com::ForEach(object.Get("CommandBars").ToObject())) {
    com::Object bar = v.ToObject();
    if (bar.Get("Name").ToString() == name) return bar;
  }
  return {};
}

}  // namespace basFieldData
