#include "office/application.h"

#include <unistd.h>

#include <QTimer>

#include "builtin_commands.h"
#include "com/apartment.h"
#include "office/addins.h"
#include "office/com_addins.h"
#include "office/command_bars.h"
#include "office/documents.h"
#include "office/user_actions.h"
#include "win/msgbox.h"
#include "win/recordfile.h"

namespace office {

const std::vector<std::string> kWordEvents = {
    "Startup",           "Quit",           "DocumentChange",         "DocumentOpen",
    "DocumentBeforeClose", "DocumentBeforePrint", "DocumentBeforeSave", "NewDocument",
    "WindowActivate",    "WindowDeactivate", "WindowSelectionChange", "WindowBeforeRightClick",
    "WindowBeforeDoubleClick", "WindowSize"};
const std::vector<std::string> kExcelEvents = {
    "NewWorkbook",        "SheetSelectionChange", "SheetBeforeDoubleClick", "SheetBeforeRightClick",
    "SheetActivate",      "SheetDeactivate",      "SheetCalculate",         "SheetChange",
    "WorkbookOpen",       "WorkbookActivate",     "WorkbookDeactivate",     "WorkbookBeforeClose",
    "WorkbookBeforeSave", "WorkbookBeforePrint",  "WorkbookNewSheet",       "WorkbookAddinInstall",
    "WorkbookAddinUninstall", "WindowResize",     "WindowActivate",         "WindowDeactivate"};

std::string AddInErrorLogPath(Host kind) { return HostDataFile(kind, "add-in errors.log"); }

std::vector<AddInErrorRecord> ReadAddInErrors(Host kind) {
  std::vector<AddInErrorRecord> out;
  for (const auto& f : win::records::ReadLines(AddInErrorLogPath(kind))) {
    if (f.size() < 5) continue;
    AddInErrorRecord r;
    r.process = f[0];
    r.where = f[1];
    r.number = std::atol(f[2].c_str());
    r.source = f[3];
    r.description = f[4];
    out.push_back(r);
  }
  return out;
}

Application::Application(Host kind) : DispatchBase("Application"), kind_(kind) {
  DeclareEvents(kind == Host::Word ? kWordEvents : kExcelEvents);
  comAddIns_ = std::make_shared<ComAddIns>(this);
  addIns_ = std::make_shared<AddIns>(this);
  if (kind == Host::Word) templates_ = std::make_shared<Templates>(this);
  documents_ = std::make_shared<Documents>(this);
  CommandBarsHooks hooks;
  hooks.customized = [this] {
    if (templates_) templates_->normal()->SetSaved(false);
  };
  hooks.runMacro = [this](const std::string& macro, const com::Object&) { RunHostMacro(*this, macro, {}); };
  hooks.sinkError = [this](const vb::Error& e) { RecordAddInError("event Click", e); };
  hooks.currentAddIn = [this] { return comAddIns_->CurrentAddIn(); };
  hooks.addInAction = [this](const std::string& progId) { comAddIns_->LoadOnDemand(progId); };
  hooks.runBuiltIn = [this](const std::string& action, int id, const com::Object&) { RunBuiltInCommand(*this, action, id); };
  hooks.hasBuiltIn = [this](const std::string& action, int) { return HasBuiltInCommand(*this, action); };
  commandBars_ = std::make_unique<CommandBars>(kind, hooks);
  userActions_ = std::make_shared<UserActions>(this);
  addCommonMembers();
  addDocumentMembers();
}

void Application::RunBuiltIn(const std::string& action) { RunBuiltInCommand(*this, action); }

Application::~Application() {
  documents_->DropWindows();
  if (visibleLock_) com::ReleaseLifetimeLock();
}

void Application::SetVisible(bool on) {
  visible_ = on;
  documents_->ShowWindows(on);
  // headless, no window keeps a shown host: the flag does
  if (on && !visibleLock_) {
    visibleLock_ = true;
    com::AddLifetimeLock();
  } else if (!on && visibleLock_) {
    visibleLock_ = false;
    com::ReleaseLifetimeLock();
  }
}

void Application::UserClosedDocument() {
  if (!documents_->items().empty()) return;
  SetVisible(false);
  com::SetUserControl(false);
}

std::string Application::activePrinter() {
  // kept while it is gone: a job to it fails as the host's print fails
  if (activePrinter_.empty()) activePrinter_ = DefaultPrinter();
  return activePrinter_;
}

void Application::SetActivePrinter(const std::string& name) {
  std::string found = FindPrinter(name);
  if (found.empty()) {
    if (kind_ == Host::Word) throw vb::Error(4216, "Microsoft Word", "There is a printer error.");
    throw vb::Error(1004, "Microsoft Excel", "Method 'ActivePrinter' of object '_Application' failed");
  }
  activePrinter_ = found;
}

void Application::RaisePrintFailure(const std::string& why) const {
  (void)why;
  if (kind_ == Host::Word) throw vb::Error(4198, "Microsoft Word", "Command failed");
  throw vb::Error(1004, "Microsoft Excel", "PrintOut method of Workbook class failed");
}

void Application::addCommonMembers() {
  const bool word = kind_ == Host::Word;
  AddProperty(
      "ActivePrinter", [this](com::Args&) { return com::Variant(activePrinter()); },
      [this](com::Args&, const com::Variant& v) { SetActivePrinter(v.ToString()); });
  AddProperty("Name", [this](com::Args&) { return com::Variant(host().name); });
  SetDefaultMember("Name");
  AddProperty("Version", [this](com::Args&) { return com::Variant(HostVersion(kind_)); });
  AddProperty("Application", [this](com::Args&) { return com::Variant(Me()); });
  AddProperty("Parent", [this](com::Args&) { return com::Variant(Me()); });
  AddProperty("Path", [this](com::Args&) { return com::Variant(std::string(host().folder)); });
  AddProperty(
      "Visible", [this](com::Args&) { return com::Variant(visible_); },
      [this](com::Args&, const com::Variant& v) { SetVisible(v.ToBool()); });
  if (word) {
    // read-only in Word
    AddProperty("UserControl", [](com::Args&) { return com::Variant(com::UserControl()); });
    AddProperty(
        "DisplayAlerts", [this](com::Args&) { return com::Variant::Long(displayAlerts_); },
        [this](com::Args&, const com::Variant& v) {
          int level = v.ToLong();
          if (level != wdAlertsNone && level != wdAlertsAll && level != wdAlertsMessageBox)
            com::RaiseError(5, "Microsoft Word", "The requested member of the collection does not exist.");
          displayAlerts_ = level;
        });
    AddMethod("ScreenRefresh", [](com::Args&) { return com::Variant(); });
    AddMethod("Activate", [](com::Args&) { return com::Variant(); });
    AddMethod("Quit", [this](com::Args& a) {
                quit(a.IsMissing(0) ? -2 : a.Long(0), false);
                return com::Variant();
              },
              {"Optional SaveChanges", "Optional OriginalFormat", "Optional RouteDocument"});
  } else {
    AddProperty(
        "UserControl", [](com::Args&) { return com::Variant(com::UserControl()); },
        [](com::Args&, const com::Variant& v) { com::SetUserControl(v.ToBool()); });
    AddProperty(
        "DisplayAlerts", [this](com::Args&) { return com::Variant(displayAlerts_ != wdAlertsNone); },
        [this](com::Args&, const com::Variant& v) { displayAlerts_ = v.ToBool() ? wdAlertsAll : wdAlertsNone; });
    AddProperty(
        "EnableEvents", [this](com::Args&) { return com::Variant(enableEvents_); },
        [this](com::Args&, const com::Variant& v) { enableEvents_ = v.ToBool(); });
    AddMethod("Quit", [this](com::Args&) {
      quit(-2, false);
      return com::Variant();
    });
  }
  AddProperty(
      "ScreenUpdating", [this](com::Args&) { return com::Variant(screenUpdating_); },
      [this](com::Args&, const com::Variant& v) { screenUpdating_ = v.ToBool(); });
  AddProperty("COMAddIns", [this](com::Args&) { return com::Variant(comAddIns_->Me()); });
  AddProperty("AddIns", [this](com::Args&) { return com::Variant(addIns_->Me()); });
  std::vector<std::string> runParams = {word ? "MacroName" : "Macro"};
  for (int i = 1; i <= 30; ++i) runParams.push_back((word ? "varg" : "Arg") + std::to_string(i));
  AddMethod("Run", [this](com::Args& a) {
    if (a.IsMissing(0)) com::RaiseError(com::err::ArgumentNotOptional);
    std::vector<com::Variant> args;
    for (std::size_t i = 1; i < a.size(); ++i) args.push_back(a[i]);
    while (!args.empty() && args.back().IsMissing()) args.pop_back();
    return RunHostMacro(*this, a.String(0), args);
  }, runParams);
  if (word) {
    AddProperty("Templates", [this](com::Args&) { return com::Variant(templates_->Me()); });
    AddProperty("NormalTemplate", [this](com::Args&) { return com::Variant(templates_->normal()->Me()); });
  }
}

com::RaiseResult Application::RaiseEventArgs(std::string_view event, std::vector<com::Arg> args) {
  if (!enableEvents_) return {};
  com::RaiseResult r = Events().RaiseArgs(event, std::move(args));
  for (const com::SinkError& e : r.errors) RecordAddInError("event " + std::string(event), e.error);
  return r;
}

void Application::RecordAddInError(const std::string& where, const vb::Error& error) {
  std::string process = win::AppTitle() + "[" + std::to_string(getpid()) + "]";
  win::records::AppendLine(AddInErrorLogPath(kind_), {process, where, std::to_string(error.number()), error.source(),
                                                      error.description()});
}

void Application::addDocumentMembers() {
  const bool word = kind_ == Host::Word;
  AddProperty(word ? "Documents" : "Workbooks", [this](com::Args&) { return com::Variant(documents_->Me()); });
  auto active = [this, word]() -> std::shared_ptr<Document> {
    auto d = documents_->active();
    if (!d && word) throw vb::Error(4248, "Microsoft Word", "This command is not available because no document is open.");
    return d;
  };
  AddProperty(word ? "ActiveDocument" : "ActiveWorkbook", [active](com::Args&) {
    auto d = active();
    return d ? com::Variant(d->Me()) : com::Variant::Nothing();
  });
  AddProperty("ActiveWindow", [active](com::Args&) {
    auto d = active();
    return d ? com::Variant(d->windowObject()) : com::Variant::Nothing();
  });
  AddProperty("CommandBars", [this](com::Args&) { return com::Variant(commandBars_->Object()); });
  AddProperty("KitraUserActions", [this](com::Args&) { return com::Variant(userActions_->Me()); });
  // What of the documents is not yet freed: a test's check that a closed one leaves nothing behind.
  AddProperty("KitraLiveDocuments", [](com::Args&) { return com::Variant::Long(Document::LiveCount()); });
}

bool Application::ExitByUser() { return quit(-2, true); }

bool Application::quit(int saveChanges, bool byUser) {
  if (!closeForQuit(saveChanges, byUser)) return false;
  if (kind_ == Host::Word) RaiseEvent("Quit");
  RequestQuit();
  return true;
}

bool Application::closeForQuit(int saveChanges, bool byUser) {
  if (!(byUser ? documents_->CloseAllByUser() : documents_->CloseAll(saveChanges))) return false;
  if (!templates_) return true;
  for (auto& t : templates_->all()) {
    if (t->saved()) continue;
    bool normal = t == templates_->normal();
    int choice = saveChanges;
    if (choice == -2) {
      if (displayAlerts_ == wdAlertsNone) {
        choice = 0;
      } else {
        int answer = AskHost(*this, normal ? "Changes have been made that affect the global template, Normal.dot. "
                                             "Do you want to save those changes?"
                                           : "Do you want to save the changes to the document template " + t->name() + "?");
        if (answer == win::vbCancel) return false;
        choice = answer == win::vbYes ? -1 : 0;
      }
    }
    if (choice == -1) t->Save();
  }
  return true;
}

std::vector<const MacroFile*> Application::macroFiles() {
  std::vector<const MacroFile*> out;
  for (auto& source : macroSources_)
    for (const MacroFile* f : source()) out.push_back(f);
  if (templates_) out.push_back(&templates_->normal()->macros());
  for (auto& a : addIns_->installed()) out.push_back(&a->file());
  return out;
}

void Application::Startup(int connectMode) {
  addIns_->Load();
  comAddIns_->Load();
  comAddIns_->StartAll(connectMode);
}

void Application::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  comAddIns_->EndAll();
  documents_->DropWindows();
  commandBars_->EndSession();
  for (auto& fn : onShutdown_) fn();
}

void Application::RequestQuit() {
  if (quitting_) return;
  quitting_ = true;
  // the reply of the running call leaves first
  QTimer::singleShot(0, [] { com::QuitMessageLoop(0); });
}

}  // namespace office
