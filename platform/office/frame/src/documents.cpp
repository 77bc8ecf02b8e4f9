/*
 * Keeps the host's open documents (workbooks in Excel) and which of them is active; each Document
 * holds its file, its model, an optional window and the Window object that scripts see. Open and
 * Add build a Document through adopt, raise its own events while it is temporarily active, and
 * then Activate it, which deactivates the old document before activating the new one. Saving goes
 * through saveTo: it raises the BeforeSave events, takes the target file, writes it and keeps a
 * handle on the saved file. Close raises the BeforeClose events, may ask or save, and then Remove
 * makes the last remaining document active. Event names, error numbers and messages differ by host
 * kind throughout.
 */
#include "office/documents.h"

#include <malloc.h>
#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <utility>

#include "builtin_commands.h"
#include "office/addins.h"
#include "office/application.h"
#include "office/command_bars_widget.h"
#include "office/document_properties.h"
#include "office/document_view.h"
#include "office/excel_constants.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/recordfile.h"
#include "win/shell.h"
#include "names.h"

namespace office {

namespace {
using namespace names;

bool IsWord(const Application& app) { return app.kind() == Host::Word; }

// Word errors carry the given number; Excel errors always use 1004 with the same description.
[[noreturn]] void RaiseHost(const Application& app, long wordNumber, const std::string& description) {
  if (IsWord(app)) throw vb::Error(wordNumber, "Microsoft Word", description);
  throw vb::Error(1004, "Microsoft Excel", description);
}

// Takes a file for editing: open for reading and writing, shared for reading only, so that another
// host's take fails (it gets a read-only copy) and the platform's file operations refuse to move,
// delete or overwrite the file. A file that may not be written is taken for reading, with the same
// sharing. False when another handle holds the file; *held stays invalid when the file is missing.
bool TakeFile(const std::string& windowsPath, win::HANDLE* held) {
  *held = win::INVALID_HANDLE_VALUE;
  // Read-write is tried first, then read-only.
  for (win::DWORD access : {win::GENERIC_READ | win::GENERIC_WRITE, win::GENERIC_READ}) {
    win::HANDLE h = win::CreateFile(windowsPath, access, win::FILE_SHARE_READ, win::OPEN_EXISTING);
    if (h != win::INVALID_HANDLE_VALUE) {
      *held = h;
      return true;
    }
    // A sharing violation means another handle holds the file (false). Access denied moves on to
    // the read-only attempt. Any other error, such as a missing file, returns true with *held
    // invalid. A file refused in both modes also ends up true with no handle.
    win::DWORD e = win::GetLastError();
    if (e == static_cast<win::DWORD>(win::ERROR_SHARING_VIOLATION)) return false;
    if (e != static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED)) return true;
  }
  return true;
}

// Word refuses a file name with a character Windows does not take in names (the drive's colon aside).
void CheckFileName(const Application& app, const std::string& path) {
  // Excel file names skip the check.
  if (!IsWord(app)) return;
  // The drive prefix is skipped: for "C:\a.doc" the check starts at index 2, so only a later colon
  // is refused. Backslashes pass as folder separators.
  const std::size_t from = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  for (std::size_t i = from; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    // Control characters below 32 and any of <>:"|?* raise Word's error 5152.
    if (c < 32 || std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
      RaiseHost(app, 5152,
                "This is not a valid file name.\rTry one or more of the following:\r* Check the path to make sure it "
                "was typed correctly.\r* Select a file from the list of files and folders.");
  }
}

// Gives the memory that freed documents leave in the allocator back to the system, once the event
// loop runs again (after the document and its file are gone).
void TrimSoon() {
  // Several releases within one pass of the event loop share a single malloc_trim.
  static bool pending = false;
  if (pending) return;
  pending = true;
  QTimer::singleShot(0, [] {
    pending = false;
    malloc_trim(0);
  });
}

// Closes a handle unless it was handed on.
struct HeldFile {
  win::HANDLE h = win::INVALID_HANDLE_VALUE;
  ~HeldFile() {
    if (h != win::INVALID_HANDLE_VALUE) win::CloseHandle(h);
  }
  // Handing the handle on leaves the holder invalid, so its destructor no longer closes what the
  // new owner keeps.
  win::HANDLE take() { return std::exchange(h, win::INVALID_HANDLE_VALUE); }
};

}  // namespace

// Declared on every Excel workbook; Word documents declare only New, Open and Close.
const std::vector<std::string> kWorkbookEvents = {
    "Open",          "Activate",          "Deactivate",           "BeforeClose",         "BeforeSave",
    "BeforePrint",   "NewSheet",          "AddinInstall",         "AddinUninstall",      "WindowResize",
    "WindowActivate", "WindowDeactivate", "SheetSelectionChange", "SheetBeforeDoubleClick",
    "SheetBeforeRightClick", "SheetActivate", "SheetDeactivate",  "SheetCalculate",      "SheetChange"};

int AskHost(Application& app, const std::string& prompt) {
  // A result of 0 becomes a host error (Word 4198, Excel 1004) naming the prompt. Otherwise the
  // Yes, No or Cancel answer is returned.
  int answer = win::MsgBoxMustAnswer(prompt, win::vbYesNoCancel | win::vbExclamation, app.host().name);
  if (answer == 0) RaiseHost(app, 4198, "Unanswered prompt: " + prompt);
  return answer;
}

// Window -----------------------------------------------------------------------------------------
Window::Window(Document* doc) : DispatchBase("Window"), doc_(doc) {
  AddProperty("Caption", [this](com::Args&) { return com::Variant(caption()); });
  SetDefaultMember("Caption");
  AddMethod("Activate", [this](com::Args&) {
    doc_->Activate();
    return com::Variant();
  });
  AddMethod("Close", [this](com::Args& a) {
    // A missing SaveChanges becomes -2, which close treats as "ask".
    doc_->Close(a.IsMissing(0) ? -2 : a.Long(0));
    return com::Variant();
  }, {"SaveChanges"});
  // The same property is named Document in Word and Parent in Excel.
  AddProperty(doc_->app().kind() == Host::Word ? "Document" : "Parent", [this](com::Args&) { return com::Variant(doc_->Me()); });
  // Each document has exactly one window, so its index is always 1.
  AddProperty("Index", [](com::Args&) { return com::Variant::Long(1); });
  AddProperty("Application", [this](com::Args&) { return com::Variant(doc_->app().Me()); });
  AddProperty(
      "Visible", [this](com::Args&) { return com::Variant(visible_); },
      [this](com::Args&, const com::Variant& v) { visible_ = v.ToBool(); });
}

std::string Window::caption() const {
  // For example "Report.doc (Read-Only) - Microsoft Word" in Word, and "Book1  [Read-Only]" (two
  // spaces) in Excel.
  if (doc_->app().kind() == Host::Word)
    return doc_->name() + (doc_->readOnly() ? " (Read-Only)" : "") + " - Microsoft Word";
  return doc_->name() + (doc_->readOnly() ? "  [Read-Only]" : "");
}

// Document ---------------------------------------------------------------------------------------
namespace {

// Counts Documents constructed and not yet destroyed; atomic, so it can be read from any thread.
std::atomic<long> liveDocuments{0};

}  // namespace

long Document::LiveCount() { return liveDocuments.load(); }

Document::Document(Application* app, std::unique_ptr<DocumentFile> file, std::string name, std::string path, bool readOnly)
    : DispatchBase(app->kind() == Host::Word ? "Document" : "Workbook"),
      app_(app),
      file_(std::move(file)),
      name_(std::move(name)),
      path_(std::move(path)),
      readOnly_(readOnly) {
  DeclareEvents(app->kind() == Host::Word ? std::vector<std::string>{"New", "Open", "Close"} : kWorkbookEvents);
  window_ = std::make_shared<Window>(this);
  addMembers();
  ++liveDocuments;
}

Document::~Document() {
  --liveDocuments;
  release();
  // Trimming is deferred until the event loop runs again, after the handle has been released
  // above.
  TrimSoon();
}

void Document::RefreshWindow() {
  if (view_) view_->Refresh();
}

void Document::release() {
  if (hold_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(hold_);
  hold_ = win::INVALID_HANDLE_VALUE;
}

com::RaiseResult Document::RaiseEventArgs(std::string_view event, std::vector<com::Arg> args) {
  // With events disabled no handler runs and an empty result comes back. A sink's error is
  // recorded under a name such as "event Workbook.BeforeSave".
  if (!app_->eventsEnabled()) return {};
  com::RaiseResult r = Events().RaiseArgs(event, std::move(args));
  for (const com::SinkError& e : r.errors) app_->RecordAddInError("event " + TypeName() + "." + std::string(event), e.error);
  return r;
}

void Document::RaiseSheetEventArgs(std::string_view event, std::vector<com::Arg> args) {
  // The document's handlers get a copy of the arguments; the vector is then moved to the
  // application's handlers.
  RaiseEventArgs(event, args);
  app_->RaiseEventArgs(event, std::move(args));
}

void Document::raiseActivation(bool activate) {
  const bool word = app_->kind() == Host::Word;
  // Excel activation order: the workbook's Activate, the application's WorkbookActivate, the
  // workbook's WindowActivate, then the application's WindowActivate. Deactivation runs windows
  // first, then the workbook. Word raises only the application's window events.
  if (activate) {
    if (!word) {
      RaiseEvent("Activate");
      app_->RaiseEvent("WorkbookActivate", Me());
      RaiseEvent("WindowActivate", windowObject());
    }
    app_->RaiseEvent("WindowActivate", Me(), windowObject());
  } else {
    if (!word) RaiseEvent("WindowDeactivate", windowObject());
    app_->RaiseEvent("WindowDeactivate", Me(), windowObject());
    if (!word) {
      RaiseEvent("Deactivate");
      app_->RaiseEvent("WorkbookDeactivate", Me());
    }
  }
}

std::shared_ptr<Template> Document::attachedTemplate() {
  // Without a template collection there is no template. An empty path or the Normal path gives the
  // normal template; any other path is opened.
  if (!app_->templates()) return nullptr;
  const std::string& t = file_->meta().templatePath();
  if (t.empty() || EqualAsciiNoCase(t, NormalTemplatePath())) return app_->templates()->normal();
  return app_->templates()->Open(t);
}

void Document::addMembers() {
  const bool word = app_->kind() == Host::Word;
  AddProperty("Name", [this](com::Args&) { return com::Variant(name_); });
  SetDefaultMember("Name");
  AddProperty("FullName", [this](com::Args&) { return com::Variant(fullName()); });
  // A document that was never saved has an empty Path.
  AddProperty("Path", [this](com::Args&) { return com::Variant(path_.empty() ? std::string() : FolderOf(path_)); });
  AddProperty(
      "Saved", [this](com::Args&) { return com::Variant(saved_); },
      [this](com::Args&, const com::Variant& v) { saved_ = v.ToBool(); });
  AddProperty("ReadOnly", [this](com::Args&) { return com::Variant(readOnly_); });
  AddMethod("Save", [this](com::Args&) {
    Save();
    return com::Variant();
  });
  AddMethod("SaveAs", [this, word](com::Args& a) {
    // A missing FileName saves under the current name, resolved by SaveAs against the current
    // folder. Only the host's template format saves as a template; any other FileFormat saves the
    // file as a non-template.
    std::string target = a.IsMissing(0) ? name_ : a.String(0);
    bool asTemplate = !a.IsMissing(1) && a.Long(1) == (word ? word::wdFormatTemplate : excel::xlTemplate);
    SaveAs(target, asTemplate);
    return com::Variant();
  }, {word ? "FileName" : "Filename", "FileFormat"});
  AddMethod("Close", [this, word](com::Args& a) {
    int choice = -2;
    // Word takes SaveChanges as a number. Excel's True means -1 (save) and False means 0
    // (discard); a missing value is -2 (ask).
    if (!a.IsMissing(0)) choice = word ? a.Long(0) : (a.Bool(0) ? -1 : 0);
    Close(choice);
    return com::Variant();
  }, {"SaveChanges"});
  AddMethod("PrintOut", [this](com::Args&) {
    PrintOut();
    return com::Variant();
  });
  AddMethod("Activate", [this](com::Args&) {
    Activate();
    return com::Variant();
  });
  if (word) AddProperty("ActiveWindow", [this](com::Args&) { return com::Variant(windowObject()); });
  AddMethod("Windows", [this](com::Args& a) {
    // Only index 1, or no index, names the single window.
    if (!a.IsMissing(0) && a.Long(0) != 1) com::RaiseError(com::err::SubscriptOutOfRange);
    return com::Variant(windowObject());
  }, {"Index"});
  // made on first use (the document is not yet shared while it is built)
  auto properties = [this](com::Object& slot, DocumentProperties::Which which) {
    // The collection is cached in its slot, so later reads return the same object. Any change it
    // reports marks the document unsaved.
    if (slot.IsNothing())
      slot = DocumentProperties::Create(file_->metaPtr(), which, [this] { saved_ = false; }, Me(), app_->Me());
    return com::Variant(slot);
  };
  AddProperty("CustomDocumentProperties", [this, properties](com::Args&) { return properties(custom_, DocumentProperties::Custom); });
  AddProperty("BuiltinDocumentProperties", [this, properties](com::Args&) { return properties(builtIn_, DocumentProperties::BuiltIn); });
  if (word) {
    AddProperty("AttachedTemplate", [this](com::Args&) {
      auto t = attachedTemplate();
      return t ? com::Variant(t->Me()) : com::Variant::Nothing();
    });
  }
  AddProperty("Application", [this](com::Args&) { return com::Variant(app_->Me()); });
  AddProperty("Parent", [this](com::Args&) { return com::Variant(app_->Me()); });
}

bool Document::saveTo(const std::string& given, bool saveAsUI, bool asTemplate,
                      const std::function<std::string()>& choose) {
  // keep holds the document alive through the event handlers, which may close it.
  std::shared_ptr<Dispatch> keep = shared_from_this();
  const bool word = app_->kind() == Host::Word;
  bool ui = saveAsUI, cancel = false;
  if (!word) RaiseEvent("BeforeSave", com::ByRef(ui), com::ByRef(cancel));
  app_->RaiseEvent(word ? "DocumentBeforeSave" : "WorkbookBeforeSave", Me(), com::ByRef(ui), com::ByRef(cancel));
  // Either BeforeSave handler may cancel, and a document that a handler closed is not saved. The
  // Save As dialog (choose) is shown only after the events pass; an empty path, as from a
  // cancelled dialog, saves nothing.
  if (cancel || closed_) return false;
  const std::string path = choose ? choose() : given;
  if (path.empty()) return false;
  CheckFileName(*app_, path);
  // The file stays held from before the new one replaces it: another save's target is taken first.
  HeldFile target;
  // Saving to the file the document already holds reuses that handle, since a fresh take would be
  // refused by the document's own read-share handle.
  const bool ownHold = EqualAsciiNoCase(path, path_) && hold_ != win::INVALID_HANDLE_VALUE;
  // A target held elsewhere raises Word's 5356 or Excel's 1004 before anything is written.
  if (!ownHold && !TakeFile(path, &target.h)) {
    RaiseHost(*app_, 5356,
              word ? "Word cannot save this file because it is already open elsewhere.\r(" + path + ")"
                   : "Cannot access '" + FileOf(path) + "'.");
  }
  // Order: the model stores into the file, metadata is stamped, the kind is switched to or from
  // template to match asTemplate, and the file is written through the held handle.
  if (model_) model_->Store(*file_);
  file_->meta().StampSave({});
  if (IsTemplate(file_->kind()) != asTemplate) file_->SetKind(AsTemplate(file_->kind(), asTemplate));
  win::HANDLE fresh = file_->SaveHeld(path, ownHold ? hold_ : target.h);
  if (model_) model_->Saved(*file_);
  // The old handle is closed only once the new one exists. The document then carries the saved
  // file's name and path and counts as saved, writable and no longer held elsewhere.
  release();
  hold_ = fresh;
  path_ = path;
  name_ = FileOf(path);
  saved_ = true;
  readOnly_ = false;
  heldElsewhere_ = false;
  RefreshWindow();
  return true;
}

bool Document::Save() {
  // Read-only documents raise here; SaveByUser handles them without raising.
  if (readOnly_) RaiseHost(*app_, 4198, "'" + name_ + "' is read-only.");
  // A document that was never saved goes to the personal folder with the host's extension, for
  // example Book1 becomes <folder>\Book1.xls. The BeforeSave handlers are told the UI flag is
  // true.
  if (path_.empty()) {
    std::string folder;
    win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &folder);
    std::string ext = app_->kind() == Host::Word ? ".doc" : ".xls";
    return saveTo(win::FullPathName(folder + "\\" + name_ + ext), true, false);
  }
  // A template keeps its template kind when saved in place.
  return saveTo(path_, false, IsTemplate(file_->kind()));
}

bool Document::SaveAs(const std::string& fileName, bool asTemplate) {
  return saveTo(win::FullPathName(fileName), false, asTemplate);
}

bool Document::SaveAsChosen(const std::function<std::string()>& choose) {
  // A cancelled choice stays empty so that saveTo returns false; any other choice is made
  // absolute.
  return saveTo({}, true, IsTemplate(file_->kind()), [&choose] {
    std::string chosen = choose();
    return chosen.empty() ? chosen : win::FullPathName(chosen);
  });
}

bool Document::SaveByUser() {
  // A writable document with a path is saved in place. A new document or a read-only copy goes to
  // Save As; Excel's Cancel on its read-only notice returns false.
  if (readOnly_) {
    // a read-only copy is saved under another name: Excel says so first, Word shows Save As at once
    if (app_->kind() == Host::Excel &&
        win::MsgBoxMustAnswer("'" + name_ + "' is read-only. To save a copy, click OK, then give the workbook a new "
                              "name in the Save As dialog box.",
                              win::vbOKCancel | win::vbExclamation, app_->host().name) != win::vbOK)
      return false;
  } else if (!path_.empty()) {
    return Save();
  }
  return SaveAsChosen([this] { return AskSaveAsPath(*app_, *this); });
}

bool Document::Close(int saveChanges) { return close(saveChanges, false); }

bool Document::CloseByUser() {
  std::shared_ptr<Dispatch> keep = shared_from_this();
  // The application hears of a user close only when the close really happened.
  if (!close(-2, true)) return false;
  app_->UserClosedDocument();
  return true;
}

// saveChanges: -1 saves, 0 discards, and -2 asks, or discards when alerts are off. Returns false
// when a handler or the user cancels, and true when already closed or closed by a handler
// meanwhile.
bool Document::close(int saveChanges, bool byUser) {
  std::shared_ptr<Dispatch> keep = shared_from_this();
  if (closed_) return true;
  const bool word = app_->kind() == Host::Word;
  bool cancel = false;
  if (!word) RaiseEvent("BeforeClose", com::ByRef(cancel));
  if (!closed_) app_->RaiseEvent(word ? "DocumentBeforeClose" : "WorkbookBeforeClose", Me(), com::ByRef(cancel));
  // A document that a handler already closed counts as closed, not as cancelled.
  if (cancel || closed_) return !cancel;
  if (!saved_) {
    int choice = saveChanges;
    if (choice == -2) {
      if (!app_->alertsOn()) {
        choice = 0;
      } else {
        int answer = AskHost(*app_, word ? "Do you want to save the changes to " + name_ + "?"
                                         : "Do you want to save the changes you made to '" + name_ + "'?");
        if (answer == win::vbCancel) return false;
        choice = answer == win::vbYes ? -1 : 0;
      }
    }
    // an add-in may cancel the host's save and save the document itself: it is saved all the same
    if (choice == -1 && !(byUser ? SaveByUser() : Save()) && !saved_) return false;
  }
  // A save's event handlers may have closed the document already.
  if (closed_) return true;
  // Deactivation events are raised only for the active document; Remove then picks the next active
  // one.
  if (app_->documents().active().get() == this) raiseActivation(false);
  if (word) RaiseEvent("Close");
  // closed_ is set before the handle is released and the document removed, so any call that
  // re-enters close returns at once.
  closed_ = true;
  release();
  if (view_) {
    // later: the close may come from a click inside the window itself
    view_->hide();
    view_.release()->deleteLater();
  }
  // keep is still in scope here, so erasing the last list reference does not destroy the document
  // during this call.
  app_->documents().Remove(this);
  return true;
}

// Cancelling BeforePrint returns false. A failed print is reported through RaisePrintFailure and
// still returns true. Pages come from the given function, else from the model, else none.
bool Document::PrintOut(PrintJob job, const std::function<PrintPages()>& pages) {
  bool cancel = false;
  if (app_->kind() == Host::Excel) RaiseEvent("BeforePrint", com::ByRef(cancel));
  app_->RaiseEvent(app_->kind() == Host::Word ? "DocumentBeforePrint" : "WorkbookBeforePrint", Me(), com::ByRef(cancel));
  if (cancel) return false;
  if (job.printer.empty()) job.printer = app_->activePrinter();
  if (job.documentName.empty()) job.documentName = name_;
  PrintPages drawn = pages ? pages() : model_ ? model_->Pages() : PrintPages{};
  PrintResult printed = Print(job, drawn);
  if (!printed.ok) app_->RaisePrintFailure(printed.error);
  return true;
}

bool Document::PrintWithDialog(PrintJob job, const std::function<PrintPages()>& pages, bool* chosen) {
  // *chosen becomes true only once the dialog is accepted; a cancelled dialog returns false
  // without printing.
  if (chosen) *chosen = false;
  if (job.printer.empty()) job.printer = app_->activePrinter();
  if (job.documentName.empty()) job.documentName = name_;
  const PrintPages count = pages ? pages() : model_ ? model_->Pages() : PrintPages{};
  PrintWhat what = PrintWhat::ActiveSheets;
  // The dialog offers what to print only when no pages function was given and the model supports
  // the choice. The pages are then drawn for that choice.
  const bool choice = !pages && model_ && model_->ChoosesWhatPrints();
  if (!AskPrint(job, count.count, model_ ? model_->CurrentPage() : 1, choice ? &what : nullptr)) return false;
  if (chosen) *chosen = true;
  // the printer chosen there stays the active one, as in Office
  if (job.outputFile.empty()) app_->SetActivePrinter(job.printer);
  if (choice) return PrintOut(std::move(job), [this, what] { return model_ ? model_->Pages(what) : PrintPages{}; });
  return PrintOut(std::move(job), pages);
}

void Document::Activate() {
  // A document no longer in the list, such as a closed one, is not activated.
  for (auto& d : app_->documents().items())
    if (d.get() == this) app_->documents().Activate(d);
}

// Documents --------------------------------------------------------------------------------------
Documents::Documents(Application* app) : DispatchBase(app->kind() == Host::Word ? "Documents" : "Workbooks"), app_(app) {
  const bool word = app->kind() == Host::Word;
  AddProperty("Count", [this](com::Args&) { return com::Variant::Long(static_cast<std::int32_t>(items_.size())); });
  AddMethod("Item", [this](com::Args& a) { return com::Variant(item(a[0])->Me()); }, {"Index"});
  SetDefaultMember("Item");
  AddMethod("Add", [this](com::Args& a) {
    // Only a string Template is used; any other first argument makes a blank document.
    std::string t = a[0].IsString() ? a.String(0) : std::string();
    return com::Variant(Add(t)->Me());
  }, {"Template", "NewTemplate", "DocumentType", "Visible"});
  AddMethod("Open", [this](com::Args& a) {
    // Passes FileName and the third argument, ReadOnly, to Open.
    return com::Variant(Open(a.String(0), a.Bool(2))->Me());
  }, {word ? "FileName" : "Filename", word ? "ConfirmConversions" : "UpdateLinks", "ReadOnly"});
  AddMethod("Close", [this](com::Args& a) {
    CloseAll(a.IsMissing(0) ? -2 : a.Long(0));
    return com::Variant();
  }, {"SaveChanges"});
  AddProperty("Application", [this](com::Args&) { return com::Variant(app_->Me()); });
  AddProperty("Parent", [this](com::Args&) { return com::Variant(app_->Me()); });
  SetEnumerator([this] {
    std::vector<com::Variant> out;
    for (auto& d : items_) out.emplace_back(d->Me());
    return out;
  });
}

std::shared_ptr<Document> Documents::item(const com::Variant& index) {
  // A string is matched through Find; anything else is a 1-based position. A failure raises Word's
  // 5941 or Excel's subscript out of range.
  if (index.IsString()) {
    if (auto d = Find(index.ToString())) return d;
  } else if (!index.IsMissing()) {
    std::int32_t n = index.ToLong();
    if (n >= 1 && n <= static_cast<std::int32_t>(items_.size())) return items_[n - 1];
  }
  if (app_->kind() == Host::Word)
    throw vb::Error(5941, "Microsoft Word", "The requested member of the collection does not exist.");
  com::RaiseError(com::err::SubscriptOutOfRange);
}

// Matches the name or full path ignoring ASCII case; in Excel also the name without its extension,
// so "book1" finds "Book1.xls".
std::shared_ptr<Document> Documents::Find(const std::string& key) const {
  for (auto& d : items_)
    if (EqualAsciiNoCase(d->name(), key) || EqualAsciiNoCase(d->fullName(), key) ||
        (app_->kind() == Host::Excel && EqualAsciiNoCase(WithoutExtension(d->name()), key)))
      return d;
  return nullptr;
}

std::shared_ptr<Document> Documents::adopt(std::unique_ptr<DocumentFile> file, std::string name, std::string path,
                                           bool readOnly) {
  // The model comes from the factory and is loaded from the file. A window exists only when there
  // is a display, and it is shown only while the application is visible.
  auto doc = std::make_shared<Document>(app_, std::move(file), std::move(name), std::move(path), readOnly);
  if (factory_) {
    doc->SetModel(factory_(*doc));
    if (doc->model()) doc->model()->Load(doc->file());
  }
  if (HostHasDisplay()) {
    doc->view_ = std::make_unique<DocumentView>(*doc);
    if (app_->visible()) doc->view_->show();
  }
  // Appended last, which is the document Remove makes active next.
  items_.push_back(doc);
  return doc;
}

// The new or opened document is the active one while its own events run (ActiveDocument in a
// NewDocument or DocumentOpen handler); the activation events follow them.
struct Documents::ActiveDuring {
  // Only the pointer is swapped and restored; no activation events are raised here, as Activate
  // runs them afterwards.
  ActiveDuring(Documents& docs, const std::shared_ptr<Document>& doc) : docs(docs), old(docs.active_) {
    docs.active_ = doc;
  }
  ~ActiveDuring() { docs.active_ = old; }
  Documents& docs;
  std::weak_ptr<Document> old;
};

std::shared_ptr<Document> Documents::Add(const std::string& templatePath) {
  const bool word = app_->kind() == Host::Word;
  const office::Host host = word ? office::Host::Word : office::Host::Excel;
  std::unique_ptr<DocumentFile> file;
  std::string base = word ? "Document" : "Book";
  // The untitled counter rises on every Add: Document1, Document2 and so on. An Excel book from a
  // template is named after the template's file name without its extension plus the counter. A
  // blank Word document is attached to the Normal template.
  if (templatePath.empty()) {
    file = DocumentFile::New(word ? DocumentKind::Text : DocumentKind::Spreadsheet);
    if (word) file->meta().SetTemplatePath(NormalTemplatePath());
  } else {
    std::string path = win::FullPathName(templatePath);
    file = DocumentFile::NewFromTemplate(*DocumentFile::Load(path, host), path);
    if (!word) base = WithoutExtension(FileOf(path));
  }
  auto doc = adopt(std::move(file), base + std::to_string(++untitled_), {}, false);
  {
    ActiveDuring active(*this, doc);
    if (word) doc->RaiseEvent("New");
    app_->RaiseEvent(word ? "NewDocument" : "NewWorkbook", doc->Me());
  }
  Activate(doc);
  return doc;
}

std::shared_ptr<Document> Documents::Open(const std::string& fileName, bool readOnly) {
  const bool word = app_->kind() == Host::Word;
  std::string path = win::FullPathName(fileName);
  CheckFileName(*app_, path);
  // A document already open at this path is activated and returned, without any Open events.
  for (auto& d : items_)
    if (EqualAsciiNoCase(d->path(), path)) {
      Activate(d);
      return d;
    }
  // Taken before it is read, so that what is read is what is held.
  HeldFile held;
  // Opening read-only takes nothing. A file held elsewhere is opened read-only and marked as held
  // elsewhere.
  const bool elsewhere = !readOnly && !TakeFile(path, &held.h);
  std::unique_ptr<DocumentFile> file;
  try {
    file = DocumentFile::Load(path, word ? office::Host::Word : office::Host::Excel, readers_ ? readers_() : nullptr);
  } catch (...) {
    // The error is rethrown, and the HeldFile destructor closes any handle taken.
    TrimSoon();  // a refused file keeps nothing
    throw;
  }
  auto doc = adopt(std::move(file), FileOf(path), path, readOnly || elsewhere);
  // The document keeps the taken handle; the holder gives it up.
  doc->hold_ = held.take();
  if (elsewhere) {
    doc->heldElsewhere_ = true;
    doc->RefreshWindow();
  }
  {
    ActiveDuring active(*this, doc);
    doc->RaiseEvent("Open");
    app_->RaiseEvent(word ? "DocumentOpen" : "WorkbookOpen", doc->Me());
  }
  Activate(doc);
  return doc;
}

void Documents::Activate(const std::shared_ptr<Document>& doc) {
  std::shared_ptr<Document> old = active_.lock();
  // Activating the current document only brings its window forward and raises no events.
  if (old == doc) {
    if (DocumentView* v = doc ? doc->view() : nullptr) v->BecomeActive();
    return;
  }
  if (old) old->raiseActivation(false);
  active_ = doc;
  // A null doc leaves no document active once the old one is deactivated.
  if (!doc) return;
  if (DocumentView* v = doc->view()) {
    v->Refresh();
    v->BecomeActive();
  }
  doc->raiseActivation(true);
  // The bars catch up only after the activation handlers have run.
  if (DocumentView* v = doc->view()) v->bars()->CatchUp();
}

void Documents::Remove(Document* doc) {
  // The removed document's deactivation was already raised by close.
  bool wasActive = active_.lock().get() == doc;
  std::shared_ptr<Document> keep;
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (it->get() == doc) {
      keep = *it;
      items_.erase(it);
      break;
    }
  if (!wasActive) return;
  active_.reset();
  if (items_.empty()) return;
  // The most recently added remaining document becomes active; its activation events are raised,
  // but its window is not refreshed here.
  std::shared_ptr<Document> next = items_.back();
  active_ = next;
  if (DocumentView* v = next->view()) v->BecomeActive();
  next->raiseActivation(true);
  if (DocumentView* v = next->view()) v->bars()->CatchUp();
}

void Documents::ShowWindows(bool on) {
  for (auto& d : items_)
    if (DocumentView* v = d->view()) v->setVisible(on);
}

void Documents::DropWindows() {
  // Destroys every window; the documents stay open.
  for (auto& d : items_) d->view_.reset();
}

bool Documents::CloseAll(int saveChanges) { return closeAll(saveChanges, false); }

bool Documents::CloseAllByUser() { return closeAll(-2, true); }

bool Documents::closeAll(int saveChanges, bool byUser) {
  // Works on a copy because each close removes from items_. It stops at the first close that is
  // refused, leaving the remaining documents open, and returns false.
  std::vector<std::shared_ptr<Document>> docs = items_;
  for (auto& d : docs)
    if (!d->closed() && !d->close(saveChanges, byUser)) return false;
  return true;
}

}  // namespace office
