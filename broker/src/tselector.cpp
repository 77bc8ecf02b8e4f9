#include "broker/tselector.h"

#include "broker/launcher.h"
#include "com/apartment.h"
#include "shared/basKitraActiveXManager.h"
#include "shared/branding.h"
#include "shared/errorlog.h"
#include "shared/files.h"
#include "shared/interfaces.h"
#include "ui/app.h"
#include "vb/error.h"
#include "vb/fileio.h"
#include "vb/strings.h"
#include "win/msgbox.h"

namespace tselector {
namespace {

std::string g_companyID = basBranding::kDefaultCompany;
int g_selectionWaits = 0;
bool g_endAfterWaits = false;

// The end that a plain request put off until the selection request returned: once the reply of
// that request has been sent.
void ScheduleEnd() {
  static ui::Timer* timer = nullptr;
  if (!timer) {
    timer = new ui::Timer;
    timer->SetHandler([] { ui::EndProcess(0); });
  }
  timer->SetInterval(1);
}

}  // namespace

// Hand-off file ----------------------------------------------------------------------------------
bool ReadFirstField(const std::string& text, std::string* field) {
  field->clear();
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size()) return false;
  if (text[i] == '"') {
    std::size_t end = text.find('"', i + 1);
    *field = text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    return true;
  }
  std::size_t end = text.find_first_of(",\r\n", i);
  *field = vb::RTrim(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
  return true;
}

bool IsSoundHandOffText(const std::string& fileText) {
  std::size_t first = fileText.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return true;
  if (fileText[first] != '"') return false;
  std::size_t close = fileText.find('"', first + 1);
  if (close == std::string::npos) return false;
  std::string field = fileText.substr(first + 1, close - first - 1);
  if (!field.empty() && (field.front() != '<' || field.find('\0') != std::string::npos)) return false;
  return fileText.find_first_not_of(" \t\r\n", close + 1) == std::string::npos;
}

std::string DecodeHandOffText(const std::string& field) {
  return vb::Replace(vb::Replace(field, "|", "\""), "\r\n", " ");
}

std::string NormalizeCompanyArgument(const std::string& argument) {
  std::string id = vb::Trim(basBranding::TrimAtNull(argument));
  if (id.empty()) return basBranding::kDefaultCompany;
  return broker::CheckedCompanyID(id);
}

const std::string& CompanyID() { return g_companyID; }

bool SelectionWaiting() { return g_selectionWaits > 0; }

void EndAfterPlainRequest() {
  if (g_selectionWaits > 0) {
    g_endAfterWaits = true;
    return;
  }
  ui::EndProcess(0);
}

// Wait window -----------------------------------------------------------------------------------
TemplateTree::TemplateTree() : ui::Form("TemplateTree", "KZMTSelector") {
  SetScaleMode(ui::vbPixels);
  SetClientSize(31, 30);  // 465 x 450 twips
  tmWait.SetInterval(0);
  tmWait.SetHandler([this] { tmWait_Timer(); });
}

void TemplateTree::Form_Load() { tmWait.SetInterval(2000); }

void TemplateTree::tmWait_Timer() {
  tmWait.SetInterval(0);
  ui::HWND hwnd = 0;
  try {
    hwnd = broker::FindMainWindow(g_companyID);
  } catch (...) {
    hwnd = 0;
  }
  if (hwnd == 0) {
    Unload();
    return;
  }
  tmWait.SetInterval(500);
}

TemplateTree& DefaultTemplateTree() {
  static TemplateTree* form = new TemplateTree;
  return *form;
}

// KZMTreeSelector -------------------------------------------------------------------------------
KZMTreeSelector::KZMTreeSelector() : DispatchBase("KZMTreeSelector") {
  namespace I = interfaces::ConnectionPoint;
  g_companyID = basBranding::kDefaultCompany;
  auto plain = [this](void (KZMTreeSelector::*member)()) { return com::SubHandler(this, member); };
  auto selection = [this](bool (KZMTreeSelector::*member)(std::string&)) {
    return [this, member](com::Args& a) {
      std::string xml;
      bool ok = (this->*member)(xml);
      if (a.size() > 0) a[0] = com::Variant(xml);
      return com::Variant(ok);
    };
  };
  com::Implement(*this, I::kInterface,
                 {
                     {I::ShowTreeDirectly, plain(&KZMTreeSelector::ShowTreeDirectly)},
                     {I::ShowTreeHvx, selection(&KZMTreeSelector::ShowTreeHvx)},
                     {I::ShowEngagementList, selection(&KZMTreeSelector::ShowEngagementList)},
                     {I::searchVQN, plain(&KZMTreeSelector::searchVQN)},
                     {I::show_aboutDialog, plain(&KZMTreeSelector::show_aboutDialog)},
                     {I::YRB_Help, plain(&KZMTreeSelector::YRB_Help)},
                     {I::makeTopWindow, plain(&KZMTreeSelector::makeTopWindow)},
                     {I::bGetMyDocPathVB,
                      [](com::Args& a) {
                        std::string path = a.IsMissing(0) ? std::string() : a[0].ToString();
                        std::optional<std::string> tail;
                        if (!a.IsMissing(1)) tail = a[1].ToString();
                        bool mkDirAll = a.IsMissing(2) ? false : a[2].ToBool();
                        bool ok = ErrorLogging::bGetMyDocPathVB(path, tail, mkDirAll);
                        if (a.size() > 0) a[0] = com::Variant(path);
                        return com::Variant(ok);
                      }},
                     {I::ShowTreeForCompany,
                      [this](com::Args& a) {
                        ShowTreeForCompany(a.String(0));
                        return com::Variant();
                      }},
                 });
}

KZMTreeSelector::~KZMTreeSelector() {
  try {
    basKitraActiveXManager::ReleaseActXManager();
  } catch (...) {
  }
}

com::Object KZMTreeSelector::GetTree() {
  if (ui::PrevInstance()) ui::EndProcess(0);
  std::string caption = DefaultTemplateTree().Caption();
  DefaultTemplateTree().Load();
  return basKitraActiveXManager::GetTreeSelector(g_companyID, caption);
}

void KZMTreeSelector::ShowTreeDirectly() {
  broker::RestoreMainWindowIfMinimised(g_companyID);
  com::Object tree = GetTree();
  std::string companyID = g_companyID;
  tree.Call(interfaces::TreeObject::ShowTreeForCompany.name, com::ByRef(companyID));
  tree.Reset();
  EndAfterPlainRequest();
}

void KZMTreeSelector::ShowTreeForCompany(const std::string& sCompanyID) {
  g_companyID = NormalizeCompanyArgument(sCompanyID);
  ShowTreeDirectly();
}

void KZMTreeSelector::Forward(const com::Member& member) {
  com::Object tree = GetTree();
  tree.Call(member.name);
  tree.Reset();
  EndAfterPlainRequest();
}

void KZMTreeSelector::searchVQN() { Forward(interfaces::TreeObject::searchVQN); }
void KZMTreeSelector::show_aboutDialog() { Forward(interfaces::TreeObject::show_aboutDialog); }
void KZMTreeSelector::YRB_Help() { Forward(interfaces::TreeObject::YRB_Help); }
void KZMTreeSelector::makeTopWindow() { Forward(interfaces::TreeObject::makeTopWindow); }

bool KZMTreeSelector::SelectionRequest(const com::Member& member, std::string& strXML) {
  com::Object tree = GetTree();
  // The wait counts from the request on: a plain request served while the call to the tree is
  // still under way must not end the process either.
  ++g_selectionWaits;
  try {
    tree.Call(member.name);
    TemplateTree wait;
    wait.Show(ui::vbModal);
  } catch (...) {
    --g_selectionWaits;
    if (g_selectionWaits == 0 && g_endAfterWaits) ScheduleEnd();
    throw;
  }
  --g_selectionWaits;
  tree.Reset();
  bool ok = ReadHandOffFile(strXML);
  if (g_selectionWaits == 0 && g_endAfterWaits) ScheduleEnd();
  return ok;
}

// Both are the tree object's members without the selection: it comes back in the hand-off file.
bool KZMTreeSelector::ShowTreeHvx(std::string& strXML) {
  return SelectionRequest(interfaces::TreeObject::ShowTreeHVX, strXML);
}
bool KZMTreeSelector::ShowEngagementList(std::string& strXML) {
  return SelectionRequest(interfaces::TreeObject::ShowEngagementListHVX, strXML);
}

bool KZMTreeSelector::ReadHandOffFile(std::string& strXML) {
  strXML.clear();
  try {
    if (!pathComputed_) {
      std::string folder;
      if (ErrorLogging::bGetMyDocPathVB(folder, std::string(ErrorLogging::kWorkFolderTail), true))
        handOffPath_ = folder + kHandOffFileName;
      pathComputed_ = true;
    }
    if (vb::Trim(handOffPath_).empty() || !basBranding::FileExists(handOffPath_)) return false;
    int n = vb::FreeFile();
    vb::Open(handOffPath_, vb::OpenMode::Input, n);
    std::string text;
    try {
      text = vb::Input(static_cast<long>(vb::LOF(n)), n);
    } catch (...) {
      vb::Close(n);
      throw;
    }
    vb::Close(n);
    if (!IsSoundHandOffText(text)) {
      // A damaged file is no selection: the caller hears of it rather than getting part of one.
      basBranding::BrandedMsgBox("The selection could not be read: the file \"" + handOffPath_ +
                                     "\" is damaged or incomplete.\r\n\r\nPlease make the selection again.",
                                 win::vbOKOnly + win::vbExclamation);
      return false;
    }
    std::string field;
    if (!ReadFirstField(text, &field) || field.empty()) return false;
    strXML = DecodeHandOffText(field);
    return true;
  } catch (const vb::Error&) {
    return false;
  }
}

com::ClassInfo KZMTreeSelectorClass() {
  com::ClassInfo c = com::ClassOf<KZMTreeSelector>(kKZMTreeSelectorClsid, kKZMTreeSelectorProgID);
  c.versionedProgId = "KZMTSelector.KZMTreeSelector.1";
  return c;
}

}  // namespace tselector
