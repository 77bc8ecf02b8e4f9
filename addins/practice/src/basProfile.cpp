#include "practice/basProfile.h"

#include <memory>

#include "practice/basFieldData.h"
#include "practice/basOpen.h"
#include "practice/basProperties.h"
#include "practice/basSave.h"
#include "practice/basVLMR.h"
#include "practice/frmClientProfile.h"
#include "shared/files.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "xml/dom.h"

namespace basProfile {

namespace {

constexpr long kErrFieldDataFile = 31036;  // Error saving to file

// Name and date from a field-data file; both "" when it does not load.
void ReadFieldData(const std::string& file, const com::Object& app, const com::Object& doc, std::string& name,
                   std::string& date) {
  xml::Document data;
  if (!basFieldData::LoadFieldDataFile(file, data)) return;
  name = basFieldData::GetFieldText(&data, "ClientName", false, app, doc);
  date = basFieldData::GetFieldText(&data, "BalanceSheetDate", false, app, doc);
}

std::string FolderOf(const std::string& file) {
  std::size_t cut = file.rfind('\\');
  return cut == std::string::npos ? std::string() : file.substr(0, cut);
}

// Sets root/ClientName and root/BalanceSheetDate of the folder's field-data file, keeping the rest;
// a file that does not load is left as it is and reported.
void WriteFieldData(const std::string& folder, const std::string& name, const std::string& date) {
  std::string path = folder + (folder.back() == '\\' ? "" : "\\") + basFieldData::kFieldDataFile;
  xml::Document data;
  if (!basFieldData::LoadFieldDataFile(path, data))
    throw vb::Error(kErrFieldDataFile, "KZMVLMR",
                    "The engagement information file " + path + " cannot be read, so it was left unchanged.");
  for (const auto& [field, value] : {std::pair<const char*, std::string>{"ClientName", name}, {"BalanceSheetDate", date}}) {
    xml::Node node = basFieldData::FieldElement(data, field);
    if (node.isNothing()) node = data.documentElement().appendChild(data.createElement(field));
    node.setText(value);
  }
  data.save(path);
}

}  // namespace

std::string GetProfileData(std::string& savePath, const com::Object& app, const com::Object& doc, bool isWord,
                           std::optional<long> top, std::optional<long> left) {
  if (!app.IsNothing() && basFieldData::IsHvtActive(app)) return "";
  bool share = basProperties::GetDataShare(doc) == "1";
  std::string file = basFieldData::FindFieldDataFile(savePath);
  std::string name, date;
  if (share) {
    name = basProperties::GetClientName(doc);
    date = basProperties::GetEngagementDate(doc);
  } else if (!file.empty()) {
    ReadFieldData(file, app, doc, name, date);
  }
  if (savePath.empty()) {
    bool saved = false;
    if (!doc.IsNothing()) {
      if (isWord) {
        saved = basSave::ShowWordSaveAsDialog(doc);
        if (saved) basOpen::InitializeDocumentMenus(doc, app);
      } else {
        saved = basSave::SaveWorkbookAs(doc);
      }
    }
    if (saved) {
      savePath = doc.Get("Path").ToString();
      share = false;
      file = basFieldData::FindFieldDataFile(savePath);
      if (!file.empty()) ReadFieldData(file, app, doc, name, date);
    } else {
      share = true;
    }
  }
  if (savePath.empty() || savePath.back() != '\\') savePath += '\\';

  auto form = std::make_unique<frmClientProfile>();
  form->SetData(file.empty() ? std::string() : FolderOf(file), name, date, share, savePath, top, left);
  form->Show(ui::vbModal);
  if (form->bIsCancel()) {
    form->Unload();
    return "";
  }
  std::string folder;
  form->GetData(folder, name, date, share);
  form->Unload();
  form.reset();
  if (!doc.IsNothing()) {
    basProperties::SetClientName(doc, name);
    basProperties::SetEngagementDate(doc, date);
    basProperties::SetDataShare(doc, share ? "1" : "0");
  }
  if (!folder.empty() && !share) WriteFieldData(folder, name, date);
  return std::string(share ? "1" : "0") + "," + name + "," + date;
}

void StuffEngagementProperties(const com::Object& doc, const std::string& profile) {
  if (profile.empty()) return;
  std::vector<std::string> parts = vb::Split(profile, ",");
  auto part = [&](std::size_t i) -> const std::string& {
    if (i >= parts.size()) com::RaiseError(com::err::SubscriptOutOfRange);
    return parts[i];
  };
  basProperties::SetDataShare(doc, part(0));
  basProperties::SetClientName(doc, part(1));
  basProperties::SetEngagementDate(doc, part(2));
}

}  // namespace basProfile
