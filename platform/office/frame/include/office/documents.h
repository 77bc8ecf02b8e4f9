// Generic documents (Word) and workbooks (Excel) over office::DocumentFile, their windows, and the
// collection Application.Documents / Application.Workbooks.
//
// Extension point for the Word and Excel models: HostExtension::createModel (office/host_main.h)
// makes the DocumentModel of every new or opened document; the model reads its part of the file in
// Load, writes it back in Store before every save, and may add members to the Document (AddMethod,
// AddProperty) in its factory. The model raises its own events through Application::RaiseEvent and
// marks the document changed with Document::SetSaved(false).
//
// Names: "Document1", "Book1", ... until saved; Path "" until saved; FullName the path or the name.
// A host holds the file of each document it opened or saved for editing, from the open to the close
// and through every save without a gap (a handle open for reading and writing, shared for reading
// only, released at close or when the process ends; a save takes the new file before it replaces the
// old one). Moving, deleting, copying onto or changing the attributes of a held file through the
// platform fails with 32 (a sharing violation). Another host opening a held file gets a
// read-only copy: ReadOnly True, the caption marked (Word "(Read-Only)", Excel "[Read-Only]"),
// Save refused; ReadOnly:=True opens
// without taking the file. SaveAs onto a file another host holds raises (Word 5356, Excel 1004).
// Save of a never-saved document saves it as <Name>.doc / <Name>.xls in the user's documents folder
// (the Save As dialog's proposal); the user's save of one shows that dialog (SaveByUser).
//
// Event orders (every one raised through Application::RaiseEvent or Document::RaiseEvent, so none
// while Excel's EnableEvents is False; raised whether or not the host is visible). Excel raises the
// workbook's own event first, then the Application's (shown as Wb.Event / App.Event below); a
// by-reference Cancel set by the workbook's sinks reaches the Application's.
//   Word open / new:  Doc.Open / Doc.New, DocumentOpen(Doc) / NewDocument(Doc), then
//                     WindowDeactivate(old doc, old window) when one was active, then
//                     WindowActivate(Doc, Window)
//   Word save:        DocumentBeforeSave(Doc, SaveAsUI, Cancel), then the save unless cancelled; a save
//                     started inside the handler raises it again (nested); a document closed meanwhile
//                     is not saved
//   Word close:       DocumentBeforeClose(Doc, Cancel); the prompt (changed, SaveChanges to prompt,
//                     alerts on); on Yes the save as above; WindowDeactivate(Doc, Window) while
//                     Documents.Count still counts it; the document's Close event; removal; then
//                     WindowActivate of the next document. Cancel at the prompt: nothing more.
//   Word print:       DocumentBeforePrint(Doc, Cancel), then the pages go to the printer (the Print
//                     dialog, where there is one, comes before the event: Cancel there raises none)
//   Excel open / new: Wb.Open, App.WorkbookOpen(Wb) / App.NewWorkbook(Wb); then the old workbook's
//                     Wb.WindowDeactivate(Wn), App.WindowDeactivate(Wb, Wn), Wb.Deactivate,
//                     App.WorkbookDeactivate(Wb); then the new one's Wb.Activate,
//                     App.WorkbookActivate(Wb), Wb.WindowActivate(Wn), App.WindowActivate(Wb, Wn)
//   Excel close:      Wb.BeforeClose(Cancel), App.WorkbookBeforeClose(Wb, Cancel); Excel's prompt only
//                     when not Saved and alerts on (alerts off: closed unsaved); on Yes the save below;
//                     the deactivation events as above while Workbooks.Count still counts it; then the
//                     next workbook's activation events
//   Excel save:       Wb.BeforeSave(SaveAsUI, Cancel), App.WorkbookBeforeSave(Wb, SaveAsUI, Cancel)
//   Excel print:      Wb.BeforePrint(Cancel), App.WorkbookBeforePrint(Wb, Cancel)
//   Excel sheets:     Wb.SheetXxx(Sh, ...), App.SheetXxx(Sh, ...) (Document::RaiseSheetEvent)
// Activate of another document: the old one's deactivation events, then the new one's activation.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/events.h"
#include "office/document_file.h"
#include "office/printing.h"

class QWidget;

namespace office {

class Application;
class Document;
class DocumentView;
class Template;

// The events of an Excel Workbook object, in the declaration order of its event interface.
extern const std::vector<std::string> kWorkbookEvents;

// What a document's window shows, read-only (office/document_view.h draws it).
struct DocumentContent {
  std::string text;                            // Word: the text, each paragraph ended by "\n"
  std::vector<std::vector<std::string>> rows;  // Excel: the active sheet's cells as shown, from A1
};

class DocumentModel {
 public:
  virtual ~DocumentModel() = default;
  // The file was opened or made from a template: read the model's part.
  virtual void Load(DocumentFile& file) = 0;
  // Before every save: write the model's part into the file.
  virtual void Store(DocumentFile& file) = 0;
  // After a save that wrote the file: what Store put in the file for the save alone may go.
  virtual void Saved(DocumentFile& /*file*/) {}
  // What the document's window shows; asked when the window is drawn, activated, saved, or when
  // the model calls Document::RefreshWindow. Nothing by default.
  virtual DocumentContent Content() { return {}; }
  // The content widget of the document's window, drawn by the model itself, or nullptr for the
  // frame's plain view of Content(). Made once, when the window is made; the window owns it.
  virtual QWidget* CreateView(QWidget* /*parent*/) { return nullptr; }
  // The window is to be drawn again (Document::RefreshWindow): a model's own view updates itself.
  virtual void RefreshView(QWidget* /*view*/) {}
  // A built-in command of the command bars that acts on the document's content ("Undo", "Cut",
  // "Copy", "Paste"); false when the model has none of that name.
  virtual bool RunCommand(const std::string& /*action*/) { return false; }
  // What a print of the whole document draws (Word: its pages as the window lays them out; Excel:
  // the active sheet with its page set-up), made after the before-print events. None by default.
  virtual PrintPages Pages() { return {}; }
  // Excel's Print dialog chooses what prints (the selection, the active sheet, the entire
  // workbook): a model that has the choice says so and draws each.
  virtual bool ChoosesWhatPrints() const { return false; }
  virtual PrintPages Pages(PrintWhat /*what*/) { return Pages(); }
  // The page the selection is on (the Print dialog's current page).
  virtual int CurrentPage() { return 1; }
};
using DocumentModelFactory = std::function<std::unique_ptr<DocumentModel>(Document&)>;
// Makes the reader that takes an opened file's content as it is read (DocumentFile::Load); the
// model finds it in the file (DocumentFile::TakeReader).
using ContentReaderFactory = std::function<std::unique_ptr<ContentReader>()>;

class Window : public com::DispatchBase {
 public:
  explicit Window(Document* doc);
  Document* document() const { return doc_; }
  std::string caption() const;

 private:
  Document* doc_;
  bool visible_ = true;  // Visible: the user's or a caller's choice, shown until hidden
};

class Document : public com::DispatchBase {
 public:
  Document(Application* app, std::unique_ptr<DocumentFile> file, std::string name, std::string path, bool readOnly);
  ~Document() override;
  // The Document objects of the process not yet freed, closed ones included (Application.KitraLiveDocuments).
  static long LiveCount();

  Application& app() const { return *app_; }
  DocumentFile& file() { return *file_; }
  DocumentModel* model() { return model_.get(); }
  void SetModel(std::unique_ptr<DocumentModel> model) { model_ = std::move(model); }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }  // full path, "" until saved
  std::string fullName() const { return path_.empty() ? name_ : path_; }
  bool saved() const { return saved_; }
  void SetSaved(bool on) { saved_ = on; }
  bool readOnly() const { return readOnly_; }
  // The file is another host's: this is a read-only copy.
  bool heldElsewhere() const { return heldElsewhere_; }
  bool closed() const { return closed_; }
  std::shared_ptr<Window> window() { return window_; }
  com::Object windowObject() { return window_->Me(); }
  std::shared_ptr<Template> attachedTemplate();

  // The host's actions (with their events); false when cancelled.
  bool Save();
  bool SaveAs(const std::string& fileName, bool asTemplate = false);
  // File > Save As: the before-save events with SaveAsUI True, then choose gives the file (the Save
  // As dialog; "" when cancelled), then the save.
  bool SaveAsChosen(const std::function<std::string()>& choose);
  // The user's File > Save or Ctrl+S: a document never saved goes through the host's Save As
  // dialog as SaveAsChosen does (Cancel saves nothing), and so does a read-only copy (in Excel after
  // its "is read-only" box, OK or Cancel); any other is saved as Save does.
  bool SaveByUser();
  // saveChanges: 0 do not save, -1 save, -2 prompt (Word's values; Excel's Boolean maps to them).
  bool Close(int saveChanges);
  // The user's File > Close or close box: as Close(-2), but Yes at the prompt saves as SaveByUser
  // does (Cancel in the Save As dialog keeps the document open; a save an add-in cancelled and made
  // itself counts as saved, as on every close). The host's last document closed
  // so leaves it hidden, ending when no client holds it (Application::UserClosedDocument).
  bool CloseByUser();
  // The print: the before-print events (a handler may cancel: false), then the pages that `pages`
  // makes once the handlers ran (the model's Pages() when none) go to the job's printer, the host's
  // active printer when it names none. When the printer fails or is missing the host's error is
  // raised (Word 4198, Excel 1004) and nothing was printed.
  bool PrintOut(PrintJob job = {}, const std::function<PrintPages()>& pages = {});
  // File > Print and Word's dialog 88: the Print dialog (office/printing.h AskPrint), then PrintOut
  // with the choice; false when cancelled there or by a handler (chosen: whether OK was chosen).
  bool PrintWithDialog(PrintJob job = {}, const std::function<PrintPages()>& pages = {}, bool* chosen = nullptr);
  void Activate();

  // The document's window on a display (nullptr when the host runs headless).
  DocumentView* view() const { return view_.get(); }
  // Draws the window's caption and content again (the model calls it after a change it wants shown).
  void RefreshWindow();

  // An event of the document itself (Word: New, Open, Close; Excel: kWorkbookEvents), raised as
  // Application::RaiseEvent raises (none while EnableEvents is False, sinks' errors recorded).
  template <typename... A>
  com::RaiseResult RaiseEvent(std::string_view event, A&&... args) {
    return RaiseEventArgs(event, std::vector<com::Arg>{com::Arg(std::forward<A>(args))...});
  }
  com::RaiseResult RaiseEventArgs(std::string_view event, std::vector<com::Arg> args);
  // Excel's sheet events (SheetActivate, SheetChange, SheetCalculate, SheetSelectionChange,
  // SheetBeforeRightClick, ...): the workbook's own, then the Application's, with the same arguments.
  template <typename... A>
  void RaiseSheetEvent(std::string_view event, A&&... args) {
    RaiseSheetEventArgs(event, std::vector<com::Arg>{com::Arg(std::forward<A>(args))...});
  }
  void RaiseSheetEventArgs(std::string_view event, std::vector<com::Arg> args);

 private:
  // Activation and deactivation events (Excel's workbook and window pairs, Word's window ones).
  void raiseActivation(bool activate);
  friend class Documents;
  // choose, when given, names the file after the before-save events ("" cancels).
  bool saveTo(const std::string& path, bool saveAsUI, bool asTemplate, const std::function<std::string()>& choose = {});
  bool close(int saveChanges, bool byUser);
  void addMembers();
  Application* app_;
  std::unique_ptr<DocumentFile> file_;
  std::unique_ptr<DocumentModel> model_;
  std::string name_, path_;
  // Closes the handle that holds the file for this host.
  void release();
  bool saved_ = true, readOnly_ = false, closed_ = false, heldElsewhere_ = false;
  win::HANDLE hold_ = win::INVALID_HANDLE_VALUE;
  std::shared_ptr<Window> window_;
  std::unique_ptr<DocumentView> view_;
  com::Object custom_, builtIn_;
};

class Documents : public com::DispatchBase {
 public:
  explicit Documents(Application* app);
  void SetModelFactory(DocumentModelFactory f) { factory_ = std::move(f); }
  void SetReaderFactory(ContentReaderFactory f) { readers_ = std::move(f); }
  const std::vector<std::shared_ptr<Document>>& items() const { return items_; }
  std::shared_ptr<Document> active() const { return active_.lock(); }

  std::shared_ptr<Document> Add(const std::string& templatePath);
  std::shared_ptr<Document> Open(const std::string& fileName, bool readOnly);
  std::shared_ptr<Document> Find(const std::string& nameOrPath) const;
  // Switches the active document with the deactivation and activation events.
  void Activate(const std::shared_ptr<Document>& doc);
  // Takes a closed document out, activating the next one.
  void Remove(Document* doc);
  // Quit: closes every document (saveChanges as for Close); false when one was cancelled, which
  // keeps it and the ones after it open.
  bool CloseAll(int saveChanges);
  // File > Exit: the same, each document closed as Document::CloseByUser closes it.
  bool CloseAllByUser();
  // Shows or hides every document's window (Application.Visible).
  void ShowWindows(bool on);
  // The host ends: the windows go before the command bars they draw.
  void DropWindows();

 private:
  struct ActiveDuring;
  bool closeAll(int saveChanges, bool byUser);
  std::shared_ptr<Document> item(const com::Variant& index);
  std::shared_ptr<Document> adopt(std::unique_ptr<DocumentFile> file, std::string name, std::string path, bool readOnly);
  Application* app_;
  DocumentModelFactory factory_;
  ContentReaderFactory readers_;
  std::vector<std::shared_ptr<Document>> items_;
  std::weak_ptr<Document> active_;
  int untitled_ = 0;
};

// The host's save prompt: vbYes, vbNo or vbCancel. Through the platform message box; in a test
// (scripted answers) a prompt with no answer scripted raises the host's error with the prompt's text.
int AskHost(Application& app, const std::string& prompt);

}  // namespace office
