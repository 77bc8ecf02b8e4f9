#include "menu/clsMenuEventsHandler.h"

#include <utility>

#include "com/com.h"
#include "menu/AddInMisc.h"
#include "menu/Declarations.h"
#include "office/office_constants.h"
#include "shared/about.h"
#include "shared/branding.h"
#include "shared/errorlog.h"
#include "shared/help.h"
#include "shared/interfaces.h"
#include "ui/forms.h"
#include "vb/shell.h"

namespace {

constexpr const char* kSourcePrefix = "KZMMenu.clsMenuEventsHandler.";
constexpr const char* kTreeSelectorProgId = interfaces::ConnectionPoint::kProgID;
// The reference-link opener's automation class and its ShowLinkConfig.
constexpr const char* kLinkOpenerClsid = "{3561154C-DACA-40C5-85E8-A020D429B090}";
constexpr com::DispId kShowLinkConfig = 1;

const std::vector<std::string> kButtons = {
    "m_YRBX_CreateNewWbMenuBtn", "m_Sec_YRBX_CreateNewWbMenuBtn", "m_VQNX_SearchDisclosuresMenuBtn",
    "m_yRB_HelpMenuBtn", "m_Sec_yRB_HelpMenuBtn", "m_Common_PrintHeaderFooterBtn", "m_yRB_AboutMenuBtn",
    "m_Sec_yRB_AboutMenuBtn", "m_HOLC_RefreshMenuBtn", "m_HOLC_InsertEngMenuBtn", "m_HOLC_InsertWpRefMenuBtn",
    "m_HOLC_ClearWpRefMenuBtn", "m_HOLC_ConnectMenuBtn", "m_HOLC_ConvertPVNMenuBtn",
    "m_HOLC_SaveAsTemplateMenuBtn", "m_HOLC_DocPropertiesMenuBtn", "m_HOLC_HelpMenuBtn", "m_HOLC_AboutMenuBtn",
    "m_Common_TickmarksMenuBtn", "m_Sec_Common_TickmarksMenuBtn", "m_Common_AboutMenuBtn",
    "m_Common_LocationMenuBtn", "m_Sec_Common_LocationMenuBtn", "m_TOVN_NewDocBtn", "m_TOVN_CustomLetterBtn",
    "m_VRAX_SignOffNASmBtn", "m_TOVN_FinalizeBtn", "m_TOVN_ClearBtn", "m_TOVN_SaveDocBtn", "m_TOVN_HelpBtn",
    "m_TOVN_AboutBtn", "m_VRAX_SignOffSmBtn", "m_VRAX_SignOffCheckSmBtn", "m_VRAX_ReviewChangesBtn",
    "m_VRAX_ProfileDataBtn", "m_VRAX_FinalizeBtn", "m_VRAX_InsertPCBtn", "m_VRAX_ConfigSignOffBtn",
    "m_VRAX_PrintShowPCBtn", "m_VRAX_PrintHidePCBtn", "m_VRAX_ShowPCBtn", "m_VRAX_HidePCBtn",
    "m_VRAX_ClearSignOffBtn", "m_VRAX_SignOffCheckBtn", "m_VRAX_SignOffBtn", "m_VRAX_SignOffNABtn",
    "m_VRAX_DiagUnsignAPBtn", "m_VRAX_InsertCommentBtn", "m_BASE_Btn", "m_VRAX_SignOffCheckTbBtn",
    "m_VRAX_SignOffTbBtn", "m_VRAX_SignOffNATbBtn"};

// The workpaper builder's commands: handler member and the words of the "not active" message.
struct HolcRow {
  const char* property;
  const char* member;
  const char* what;
};
constexpr HolcRow kHolc[] = {
    {"m_HOLC_RefreshMenuBtn", "RefreshHandler", "Refresh"},
    {"m_HOLC_InsertEngMenuBtn", "InsertEngHandler", "Insert Engagement Information"},
    {"m_HOLC_InsertWpRefMenuBtn", "InsertWpRefHandler", "Insert Workpaper Reference"},
    {"m_HOLC_ConnectMenuBtn", "ConnectHandler", "Connect"},
    {"m_HOLC_ConvertPVNMenuBtn", "ConvertPVNHandler", "Convert PVN"},
    {"m_HOLC_SaveAsTemplateMenuBtn", "SaveAsTemplateHandler", "Save As Template"},
    {"m_HOLC_DocPropertiesMenuBtn", "DocPropertiesHandler", "Document Properties"},
    {"m_HOLC_HelpMenuBtn", "HelpHandler", "Help"},
};

// Practice-aid commands without arguments, named as the Word class declares them; the Excel class
// declares the shared ones alike and lacks the others, whose click then ends quietly.
namespace W = interfaces::Connect;
const std::map<std::string, const com::Member*> kPracticeAid = {
    {"m_HOLC_ClearWpRefMenuBtn", &W::NewClearWpRef},
    {"m_VRAX_SignOffNABtn", &W::SignoffNA},
    {"m_VRAX_SignOffNASmBtn", &W::SignoffNA},
    {"m_VRAX_SignOffNATbBtn", &W::SignoffNA},
    {"m_VRAX_SignOffCheckBtn", &W::SignOffCheck},
    {"m_VRAX_SignOffCheckSmBtn", &W::SignOffCheck},
    {"m_VRAX_SignOffCheckTbBtn", &W::SignOffCheck},
    {"m_VRAX_ClearSignOffBtn", &W::ClearSignOffs},
    {"m_VRAX_ConfigSignOffBtn", &W::ConfigSignOff},
    {"m_VRAX_DiagUnsignAPBtn", &W::Diagnostic},
    {"m_VRAX_FinalizeBtn", &W::Finalize},
    {"m_VRAX_InsertPCBtn", &W::InsertPracticalConsideration},
    {"m_VRAX_InsertCommentBtn", &W::InsertComment},
    {"m_VRAX_ProfileDataBtn", &W::ProfileData},
    {"m_VRAX_ReviewChangesBtn", &W::ReviewChanges},
};

const std::map<std::string, std::string> kLetterMacros = {
    {"m_TOVN_CustomLetterBtn", "callinput"},
    {"m_TOVN_ClearBtn", "Clearbutton"},
    {"m_TOVN_SaveDocBtn", "KZMTOVSaveDoc"},
    {"m_TOVN_HelpBtn", "TOVN_LaunchHelp"},
};

std::string Source(const std::string& property) { return kSourcePrefix + property + "_Click()"; }

void Report(const std::string& source, const vb::Error& e) {
  ErrorLogging::ShowError(source, std::nullopt, false, ErrorLogging::ErrorInfo{e.number(), e.description()});
}

std::string TagOf(const com::Object& ctrl) {
  try {
    return ctrl.IsNothing() ? std::string() : ctrl.Get("Tag").ToString();
  } catch (const vb::Error&) {
    return "";
  }
}

// The Saved flags of Word's Normal and the active document's attached template, written back as
// they were recorded (in Excel nothing is recorded).
struct SavedFlags {
  com::Object normal, attached;
  bool normalSaved = false, attachedSaved = false;
  bool haveNormal = false, haveAttached = false;

  explicit SavedFlags(const com::Object& app) {
    try {
      normal = app.Get("NormalTemplate").ToObject();
      normalSaved = normal.Get("Saved").ToBool();
      haveNormal = true;
    } catch (const vb::Error&) {
    }
    try {
      attached = app.Get("ActiveDocument").ToObject().Get("AttachedTemplate").ToObject();
      attachedSaved = attached.Get("Saved").ToBool();
      haveAttached = true;
    } catch (const vb::Error&) {
    }
  }
  void WriteBack() const {
    try {
      if (haveNormal) normal.Let("Saved", normalSaved);
    } catch (const vb::Error&) {
    }
    try {
      if (haveAttached) attached.Let("Saved", attachedSaved);
    } catch (const vb::Error&) {
    }
  }
};

// The running Office connection point, else a new one; Nothing when neither can be had.
com::Object TreeSelector() {
  try {
    com::Object running = com::GetObject("", kTreeSelectorProgId);
    if (!running.IsNothing()) return running;
  } catch (const vb::Error&) {
  }
  try {
    return com::CreateObject(kTreeSelectorProgId);
  } catch (const vb::Error&) {
  }
  return com::Object();
}

// The workpapers add-in's presence check; a host without an add-in list has none.
bool WorkpapersAddIn(const com::Object& app) {
  try {
    return AddInMisc::IsYrbx2AddInInstalled(app);
  } catch (const vb::Error&) {
    return false;
  }
}

}  // namespace

clsMenuEventsHandler::clsMenuEventsHandler() : DispatchBase("clsMenuEventsHandler") {
  for (const std::string& name : kButtons) {
    auto ref = std::make_unique<com::WithEvents>();
    ref->On("Click", [this, name](com::Args& a) { Click(name, a.Obj(0)); });
    m_Buttons.emplace(name, std::move(ref));
  }
  DeclareMembers();
}

clsMenuEventsHandler::~clsMenuEventsHandler() {
  clsHOLCMenuHandler = com::Object();
  objAppInstance = com::Object();
  for (auto& [name, ref] : m_Buttons) ref->Set(com::Object());
}

com::Object NewMenuEventsHandler() { return com::Object(std::make_shared<clsMenuEventsHandler>()); }

std::shared_ptr<clsMenuEventsHandler> clsMenuEventsHandler::From(const com::Object& object) {
  return std::dynamic_pointer_cast<clsMenuEventsHandler>(object.ptr());
}

const std::vector<std::string>& clsMenuEventsHandler::ButtonProperties() { return kButtons; }

void clsMenuEventsHandler::DeclareMembers() {
  AddProperty(
      "m_TOVN_IsFinalized", [this](com::Args&) { return com::Variant(m_TOVN_IsFinalized); },
      [this](com::Args&, const com::Variant& v) { m_TOVN_IsFinalized = v.ToBool(); });
  for (const std::string& name : kButtons) {
    AddProperty(
        name, [this, name](com::Args&) { return com::Variant(Button(name)); }, {},
        [this, name](com::Args&, const com::Variant& v) { SetButton(name, v.ToObject()); });
  }
  AddProperty("clsHOLCMenuHandler", {}, {},
              [this](com::Args&, const com::Variant& v) { clsHOLCMenuHandler = v.ToObject(); });
  AddProperty("objAppInstance", {}, {}, [this](com::Args&, const com::Variant& v) { objAppInstance = v.ToObject(); });
  AddProperty("nYrbxProduct", {}, [this](com::Args&, const com::Variant& v) {
    nYrbxProduct = std::to_string(v.ToInteger());
  });
  // Inside the add-in: a count and an array of (name, version, rights) arrays.
  AddMethod("SetProductList", [this](com::Args& a) {
    std::vector<AboutRecord> records;
    if (a[1].IsArray()) {
      for (const com::Variant& r : a[1].ArrayRef().data()) {
        AboutRecord rec;
        if (r.IsArray()) {
          const std::vector<com::Variant>& f = r.ArrayRef().data();
          if (f.size() > 0) rec.name = f[0].ToString();
          if (f.size() > 1) rec.version = f[1].ToString();
          if (f.size() > 2) rec.rights = f[2].ToString();
        }
        records.push_back(rec);
      }
    }
    SetProductList(static_cast<std::int16_t>(a[0].ToInteger()), records);
    return com::Variant();
  });
  AddMethod(
      "DoSignOff",
      [this](com::Args& a) {
        bool bConfig = a[0].ToBool();
        DoSignOff(bConfig);
        a[0] = com::Variant(bConfig);
        return com::Variant();
      },
      {"bConfig As Boolean"});
}

bool clsMenuEventsHandler::SetButton(const std::string& property, const com::Object& button) {
  auto it = m_Buttons.find(property);
  if (it == m_Buttons.end()) return false;
  it->second->Set(button);
  return true;
}

com::Object clsMenuEventsHandler::Button(const std::string& property) const {
  auto it = m_Buttons.find(property);
  return it == m_Buttons.end() ? com::Object() : it->second->object();
}

void clsMenuEventsHandler::SetProductList(std::int16_t count, const std::vector<AboutRecord>& records) {
  m_nAboutRecords = count;
  m_AboutRecords.assign(static_cast<std::size_t>(count < 0 ? 0 : count), AboutRecord{});
  for (std::size_t i = 0; i < m_AboutRecords.size() && i < records.size(); ++i) m_AboutRecords[i] = records[i];
}

bool clsMenuEventsHandler::HostIsWord() const {
  try {
    return objAppInstance.Get("Name").ToString() != "Microsoft Excel";
  } catch (const vb::Error&) {
    return true;
  }
}

std::string clsMenuEventsHandler::CommandCompany(const com::Object& ctrl, bool exactCreateTag) const {
  std::string company = basBranding::GetCompanyID();
  if (company != basBranding::kDefaultCompany) return company;
  std::string tag = TagOf(ctrl);
  bool sec = exactCreateTag ? tag == "Sec_YRBX_Create" : tag.rfind("Sec_", 0) == 0;
  return sec ? basBranding::kSisterCompany : company;
}

com::Object clsMenuEventsHandler::PracticeAid() const {
  return basBranding::objGetCOMAddins(objAppInstance, Declarations::GetPracticeAidProgId(HostIsWord()));
}

void clsMenuEventsHandler::ForwardToPracticeAid(const com::Member& member, std::vector<com::Arg> args) {
  // A missing add-in or member ends the click without a message of the menu's own.
  try {
    com::Object aid = PracticeAid();
    if (aid.IsNothing()) return;
    com::Invoke(aid, member.name, com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, std::move(args));
  } catch (const vb::Error&) {
  }
}

void clsMenuEventsHandler::DoSignOff(bool& bConfig) {
  ForwardToPracticeAid(interfaces::PracticeAid::Signoff, {com::ByRef(bConfig)});
}

void clsMenuEventsHandler::Click(const std::string& property, const com::Object& ctrl) {
  if (property == "m_YRBX_CreateNewWbMenuBtn" || property == "m_Sec_YRBX_CreateNewWbMenuBtn")
    return CreateNewWorkpaper(ctrl);
  if (property == "m_VQNX_SearchDisclosuresMenuBtn") return SearchDisclosures();
  if (property == "m_yRB_HelpMenuBtn" || property == "m_Sec_yRB_HelpMenuBtn") return ShowHelp(ctrl);
  if (property == "m_TOVN_AboutBtn") {
    try {
      ShowAboutBox(ctrl.Get("Tag").ToString());
    } catch (const vb::Error& e) {
      Report(Source(property), e);
    }
    return;
  }
  if (property == "m_yRB_AboutMenuBtn" || property == "m_Sec_yRB_AboutMenuBtn" || property == "m_HOLC_AboutMenuBtn" ||
      property == "m_Common_AboutMenuBtn")
    return ShowAboutBox(TagOf(ctrl));
  if (property == "m_Common_TickmarksMenuBtn" || property == "m_Sec_Common_TickmarksMenuBtn")
    return ToggleTickmarks(ctrl);
  if (property == "m_Common_LocationMenuBtn" || property == "m_Sec_Common_LocationMenuBtn") return ShowLocation();
  if (property == "m_Common_PrintHeaderFooterBtn") return TogglePrintHeaderFooter();
  for (const HolcRow& row : kHolc) {
    if (property == row.property) return HolcCommand(property, row.member, row.what);
  }
  if (auto it = kLetterMacros.find(property); it != kLetterMacros.end()) return RunLetterMacro(property, it->second);
  if (property == "m_TOVN_NewDocBtn") return StartLauncher();
  if (property == "m_TOVN_FinalizeBtn") return FinalizeLetter(ctrl);
  if (property == "m_VRAX_SignOffBtn") {
    bool bConfig = true;
    return DoSignOff(bConfig);
  }
  if (property == "m_VRAX_SignOffSmBtn" || property == "m_VRAX_SignOffTbBtn") {
    bool bConfig = false;
    return DoSignOff(bConfig);
  }
  if (property == "m_VRAX_ShowPCBtn") return ForwardToPracticeAid(interfaces::PracticeAid::DisplayPCs, {true});
  if (property == "m_VRAX_HidePCBtn") return ForwardToPracticeAid(interfaces::PracticeAid::DisplayPCs, {false});
  if (property == "m_VRAX_PrintShowPCBtn") return ForwardToPracticeAid(interfaces::PracticeAid::PrintPCs, {true});
  if (property == "m_VRAX_PrintHidePCBtn") return ForwardToPracticeAid(interfaces::PracticeAid::PrintPCs, {false});
  if (auto it = kPracticeAid.find(property); it != kPracticeAid.end()) return ForwardToPracticeAid(*it->second, {});
  // m_BASE_Btn: accepted and ignored.
}

void clsMenuEventsHandler::CreateNewWorkpaper(const com::Object& ctrl) {
  com::Object selector = TreeSelector();
  if (selector.IsNothing()) {
    if (WorkpapersAddIn(objAppInstance)) {
      try {
        objAppInstance.Call("Run", "YRBX2_CreateNewWorkbook");
      } catch (const vb::Error&) {
      }
    } else {
      ErrorLogging::ShowError(Source("m_YRBX_CreateNewWbMenuBtn"),
                              std::string("The KZMTSelector.KZMTreeSelector cannot be created."));
    }
    return;
  }
  std::string company = CommandCompany(ctrl, true);
  try {
    // The connection point ends its process once the request is handed on: a failure is expected.
    selector.Call(interfaces::ConnectionPoint::ShowTreeForCompany.name, com::ByRef(company));
  } catch (const vb::Error&) {
  }
}

void clsMenuEventsHandler::SearchDisclosures() {
  bool alerts = true;
  try {
    alerts = objAppInstance.Get("DisplayAlerts").ToBool();
  } catch (const vb::Error&) {
  }
  com::Object selector = TreeSelector();
  if (!selector.IsNothing()) {
    try {
      objAppInstance.Let("DisplayAlerts", false);
    } catch (const vb::Error&) {
    }
    try {
      selector.Call(interfaces::ConnectionPoint::searchVQN.name);
    } catch (const vb::Error&) {
    }
    selector = com::Object();
    try {
      // Written back as a Boolean: Word's -2 comes back as -1.
      objAppInstance.Let("DisplayAlerts", alerts);
    } catch (const vb::Error&) {
    }
    return;
  }
  if (WorkpapersAddIn(objAppInstance)) {
    try {
      objAppInstance.Call("Run", "YRBX2_RunSearch");
    } catch (const vb::Error&) {
    }
  } else {
    ErrorLogging::ShowError(std::nullopt, std::string("The KZM Yarbel VQN search dialog cannot be created."));
  }
}

void clsMenuEventsHandler::ShowHelp(const com::Object& ctrl) {
  std::string company = CommandCompany(ctrl, false);
  std::string remembered = basBranding::GetCompanyID();
  basBranding::SetCompanyID(company);
  try {
    basHTMLHelp::ShowHelpContents();
  } catch (const vb::Error&) {
  }
  basBranding::SetCompanyID(remembered);
}

void clsMenuEventsHandler::ShowAboutBox(const std::string& tag) {
  std::string remembered = basBranding::GetCompanyID();
  std::string company = remembered;
  if (company == basBranding::kDefaultCompany && tag.rfind("Sec_", 0) == 0) company = basBranding::kSisterCompany;
  try {
    auto form = std::make_unique<frmAbout>(frmAbout::Variant::MenuAddIn);
    std::vector<frmAbout::ProductRecord> records;
    for (const AboutRecord& r : m_AboutRecords) records.push_back({r.name, r.version, r.rights});
    std::int16_t count = m_nAboutRecords;
    form->SetProductList(count, records);
    basBranding::SetCompanyID(company);
    form->Show(ui::vbModal);
  } catch (const vb::Error& e) {
    Report(std::string(kSourcePrefix) + "ShowAboutBox()", e);
  }
  basBranding::SetCompanyID(remembered);
}

void clsMenuEventsHandler::ToggleTickmarks(const com::Object& ctrl) {
  SavedFlags saved(objAppInstance);
  try {
    com::Object bar = objAppInstance.Get("CommandBars").ToObject().Get("Item", "Kitra Tickmarks").ToObject();
    if (!bar.IsNothing()) {
      if (bar.Get("Visible").ToBool()) {
        bar.Let("Visible", false);
        ctrl.Let("State", office::msoButtonUp);
      } else {
        bar.Let("Visible", true);
        ctrl.Let("State", office::msoButtonDown);
      }
    }
  } catch (const vb::Error&) {
  }
  saved.WriteBack();
}

void clsMenuEventsHandler::ShowLocation() {
  com::Object opener;
  try {
    opener = com::CreateObjectFromClsid(kLinkOpenerClsid);
  } catch (const vb::Error&) {
    return;
  }
  if (opener.IsNothing()) return;
  try {
    com::InvokeId(opener, kShowLinkConfig, com::DISPATCH_METHOD, {});
  } catch (const vb::Error&) {
  }
}

void clsMenuEventsHandler::HolcCommand(const std::string& property, const std::string& member,
                                       const std::string& what) {
  if (clsHOLCMenuHandler.IsNothing()) {
    ErrorLogging::ShowError(std::nullopt, "Error: HOLC " + what + " menu handler not active.");
    return;
  }
  try {
    clsHOLCMenuHandler.Call(member);
  } catch (const vb::Error& e) {
    Report(Source(property), e);
  }
}

void clsMenuEventsHandler::RunLetterMacro(const std::string& property, const std::string& macro) {
  try {
    objAppInstance.Call("Run", macro);
  } catch (const vb::Error& e) {
    Report(Source(property), e);
  }
}

void clsMenuEventsHandler::StartLauncher() {
  try {
    vb::Shell(basBranding::GetKZMPath(true) + "Arborix.exe", vb::vbMinimizedFocus);
  } catch (const vb::Error&) {
  }
}

void clsMenuEventsHandler::FinalizeLetter(const com::Object& ctrl) {
  try {
    SavedFlags saved(objAppInstance);
    objAppInstance.Call("Run", "finalize");
    com::Object controls = ctrl.Get("Parent").ToObject().Get("Controls").ToObject();
    for (const com::Variant& v : com::ForEach(controls)) {
      com::Object c = v.ToObject();
      if (c.Get("Caption").ToString() == "C&ustomize a Letter") {
        m_TOVN_IsFinalized = !c.Get("Enabled").ToBool();
        break;
      }
    }
    AddInMisc::SetTemplateFinalized(objAppInstance.Get("ActiveDocument").ToObject(), "True");
    saved.WriteBack();
  } catch (const vb::Error& e) {
    Report(Source("m_TOVN_FinalizeBtn"), e);
  }
}

void clsMenuEventsHandler::TogglePrintHeaderFooter() {
  try {
    com::Object aid = PracticeAid();
    if (aid.IsNothing()) return;
    // Word's class only: in Excel the call fails and the click ends.
    bool on = aid.Call(interfaces::Connect::GetPrintHeaderFooters.name).ToBool();
    aid.Call(interfaces::Connect::SetPrintHeaderFooters.name, !on);
  } catch (const vb::Error&) {
  }
}
