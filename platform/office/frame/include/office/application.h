// The Application object both hosts share. The host program builds one at start; the Word and
// Excel models extend it.
//
// Extension points (for the Word and Excel models):
//   - members: call AddMethod / AddProperty on the Application (com::DispatchBase) from the host's
//     extension (office/host_main.h); a member added under an existing name replaces it.
//   - events: the Application declares every application event of its host (kWordEvents,
//     kExcelEvents); raise them with RaiseEvent, which honours EnableEvents and records the errors
//     of sinks (the host's action goes on).
//   - documents: documents().SetModelFactory (office/documents.h) gives each document its model;
//     Excel's workbook-level events go through Document::RaiseEvent, its sheet events (workbook's,
//     then Application's) through Document::RaiseSheetEvent; DocumentModel::Content fills the
//     document window (office/document_view.h).
//   - command bars: commandBars() (office/command_bars.h); every change marks Normal unsaved.
//   - macros: AddMacroSource adds macro files that Run searches first (office/addins.h).
//   - shutdown: OnShutdown(fn) runs fn when the host ends (after the add-ins are disconnected).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/events.h"
#include "office/host.h"
#include "office/word_constants.h"

namespace office {

class AddIns;
class CommandBars;
class ComAddIns;
class Documents;
class Templates;
class UserActions;
struct MacroFile;

// The application events of each host, in the declaration order of their event interfaces.
extern const std::vector<std::string> kWordEvents;
extern const std::vector<std::string> kExcelEvents;

// Word's WdAlertLevel values of DisplayAlerts.
using word::wdAlertsAll;
using word::wdAlertsMessageBox;
using word::wdAlertsNone;

class Application : public com::DispatchBase {
 public:
  explicit Application(Host kind);
  ~Application() override;

  Host kind() const { return kind_; }
  const HostDescription& host() const { return Describe(kind_); }

  // The host's state as its members show it.
  bool visible() const { return visible_; }
  void SetVisible(bool on);
  // After the user closed a document's window: a host left without documents hides and is no
  // longer under user control, so it ends as soon as no client holds it.
  void UserClosedDocument();
  bool alertsOn() const { return displayAlerts_ != wdAlertsNone; }
  bool eventsEnabled() const { return enableEvents_; }
  bool screenUpdating() const { return screenUpdating_; }
  // The printer jobs go to (ActivePrinter): at first the machine's default printer
  // (office/printing.h). SetActivePrinter raises the host's error for a printer that is not there.
  std::string activePrinter();
  void SetActivePrinter(const std::string& name);
  // The host's error for a print that failed (Word 4198 "Command failed", Excel 1004).
  [[noreturn]] void RaisePrintFailure(const std::string& why) const;

  // Raises an application event to every sink unless events are off (Excel's EnableEvents);
  // sinks' errors are recorded in the add-in error log.
  template <typename... A>
  com::RaiseResult RaiseEvent(std::string_view event, A&&... args) {
    return RaiseEventArgs(event, std::vector<com::Arg>{com::Arg(std::forward<A>(args))...});
  }
  com::RaiseResult RaiseEventArgs(std::string_view event, std::vector<com::Arg> args);

  // Appends an error raised by an add-in (its OnConnection, an event handler, a macro it runs) to
  // the host's add-in error log; the host goes on.
  void RecordAddInError(const std::string& where, const vb::Error& error);

  ComAddIns& comAddIns() { return *comAddIns_; }
  AddIns& addIns() { return *addIns_; }
  Templates* templates() { return templates_.get(); }  // Word only
  Documents& documents() { return *documents_; }       // Documents or Workbooks
  CommandBars& commandBars() { return *commandBars_; }
  UserActions& userActions() { return *userActions_; }  // office/user_actions.h

  // The macro files Run searches, in order: those of the sources (documents add the active
  // document's attached template), then Word's Normal template, then the installed add-ins.
  void AddMacroSource(std::function<std::vector<const MacroFile*>()> source) { macroSources_.push_back(std::move(source)); }
  std::vector<const MacroFile*> macroFiles();

  // Start and end of the host: COM add-ins connected (connectMode: ext_cm_Startup 1 when a user
  // started the host, ext_cm_External 2 when started for automation) and disconnected.
  void Startup(int connectMode);
  void Shutdown();
  // The user's File > Exit: Quit with its save prompts, each document closed as the user closes
  // it (Document::CloseByUser: Yes on a never-saved one shows the Save As dialog). False when the
  // user cancelled a prompt or that dialog: that document and the ones after it stay open and the
  // host goes on.
  bool ExitByUser();
  // A built-in command as its menu item runs it ("Open", "Save", "Print", ...).
  void RunBuiltIn(const std::string& action);
  // Quit was called (or the host was released): the message loop ends after the running call.
  void RequestQuit();
  bool quitting() const { return quitting_; }
  void OnShutdown(std::function<void()> fn) { onShutdown_.push_back(std::move(fn)); }

 private:
  void addCommonMembers();
  void addDocumentMembers();
  // Quit (byUser: File > Exit): the documents closed, Word's template prompts, the Quit event, the
  // end requested; false when the user cancelled.
  bool quit(int saveChanges, bool byUser);
  bool closeForQuit(int saveChanges, bool byUser);
  Host kind_;
  bool visible_ = false;
  bool visibleLock_ = false;
  int displayAlerts_ = wdAlertsAll;
  bool screenUpdating_ = true;
  bool enableEvents_ = true;
  bool quitting_ = false;
  bool shutDown_ = false;
  std::string activePrinter_;
  std::shared_ptr<ComAddIns> comAddIns_;
  std::shared_ptr<AddIns> addIns_;
  std::shared_ptr<Templates> templates_;
  std::shared_ptr<Documents> documents_;
  std::unique_ptr<CommandBars> commandBars_;
  std::shared_ptr<UserActions> userActions_;
  std::vector<std::function<std::vector<const MacroFile*>()>> macroSources_;
  std::vector<std::function<void()>> onShutdown_;
};

// The add-in error log: <prefix>/office/<host>/add-in errors.log, one line per error:
// process, where, number, source, description.
struct AddInErrorRecord {
  std::string process, where;
  long number = 0;
  std::string source, description;
};
std::vector<AddInErrorRecord> ReadAddInErrors(Host kind);
std::string AddInErrorLogPath(Host kind);

}  // namespace office
