// The Word members of the host's Application: Selection, Options, Dialogs, ChangeFileOpenDirectory,
// InchesToPoints, System, Browser, UndoRecord (FileSearch in file_search.cpp).
#include "office/addins.h"
#include "office/application.h"
#include "office/documents.h"
#include "office/user_actions.h"
#include "office/word/host.h"
#include "internal.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/shell.h"

namespace office::word {

// Declared here for the FileSearch property set up in AddApplicationMembers.
com::Object NewFileSearch();

namespace {

// Raised as error 4248 whenever a member needs a document and none is open.
[[noreturn]] void NoDocument() {
  throw vb::Error(4248, "Microsoft Word", "This command is not available because no document is open.");
}

std::shared_ptr<office::Document> ActiveDocument(office::Application& app) {
  std::shared_ptr<office::Document> doc = app.documents().active();
  if (!doc) NoDocument();
  return doc;
}

// A document that has no Word model counts as no document.
DocumentModel& ActiveModel(office::Application& app) {
  DocumentModel* model = ModelOf(*ActiveDocument(app));
  if (!model) NoDocument();
  return *model;
}

// The host's dialog, answered as its prompts are (the transcript shows it; OK or Cancel).
bool AskDialog(const std::string& title, const std::string& text) {
  // An answer of 0 means the prompt went unanswered and raises CommandFailed; only OK gives true.
  int answer = win::MsgBoxMustAnswer(text, win::vbOKCancel, title);
  if (answer == 0) throw vb::Error(err::CommandFailed, "Microsoft Word", "Unanswered dialog: " + title);
  return answer == win::vbOK;
}

// The full path a Save As dialog's name stands for: a bare name in the document's folder (the
// current folder for a document never saved), ".doc" added when it has no extension.
std::string SaveAsTarget(const office::Document& doc, std::string name) {
  if (name.empty()) Raise(err::BadFileName, "This is not a valid file name.");
  std::size_t slash = name.find_last_of("\\/");
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  // Only the part after the last slash is checked for a dot, so "dir.v\file" still gets ".doc".
  if (file.find('.') == std::string::npos) name += ".doc";
  // A name with a slash or a colon is left relative to itself, so "D:x.doc" is not joined with the
  // document's folder.
  if (slash == std::string::npos && name.find(':') == std::string::npos) {
    // For a document at "C:\a\b.doc" the folder is "C:\a", so "report" becomes "C:\a\report.doc".
    std::string folder = doc.path().empty() ? win::GetCurrentDirectory() : doc.path().substr(0, doc.path().find_last_of('\\'));
    name = folder + "\\" + name;
  }
  // An empty result from the full-path lookup is treated as an invalid name.
  std::string full = win::FullPathName(name);
  if (full.empty()) Raise(err::BadFileName, "This is not a valid file name.");
  return full;
}

// The active document is fixed when the dialog is made, and a dialog cannot be made without one.
com::Object NewDialog(office::Application& app, int type) {
  auto d = std::make_shared<com::DispatchBase>("Dialog");
  office::Application* a = &app;
  auto doc = ActiveDocument(app);
  // Name is shared by the property and the actions and starts as the document's name. The Save As
  // target is worked out from it each time, so setting Name before Show changes where the file
  // goes.
  auto name = std::make_shared<std::string>(doc->name());
  d->AddProperty("Type", [type](com::Args&) { return com::Variant::Long(type); });
  d->AddProperty("Application", [a](com::Args&) { return com::Variant(a->Me()); });
  if (type == wdDialogFilePrint) {
    // the host's Print dialog: Show prints on OK (-1) and nothing on Cancel (0); Display only asks;
    // Execute prints as the dialog stands
    d->AddMethod("Show", [doc](com::Args&) {
      // PrintWithDialog reports through chosen whether OK was picked.
      bool chosen = false;
      doc->PrintWithDialog({}, {}, &chosen);
      return com::Variant::Long(chosen ? -1 : 0);
    }, {"TimeOut"});
    d->AddMethod("Display", [doc](com::Args&) {
      office::PrintJob job;
      job.printer = doc->app().activePrinter();
      job.documentName = doc->name();
      // Without a model, the page count comes from a default PrintPages and the current page is 1.
      office::PrintPages pages = doc->model() ? doc->model()->Pages() : office::PrintPages{};
      return com::Variant::Long(office::AskPrint(job, pages.count, doc->model() ? doc->model()->CurrentPage() : 1) ? -1 : 0);
    }, {"TimeOut"});
    d->AddMethod("Execute", [doc](com::Args&) {
      doc->PrintOut();
      return com::Variant();
    });
    return com::Object(d);
  }
  // what OK does: save under the name
  auto act = [doc, name] { doc->SaveAs(SaveAsTarget(*doc, *name)); };
  // The prompt shows the full target path, worked out again from the current Name.
  auto ask = [doc, name] { return AskDialog("Save As", "Save " + doc->name() + " as " + SaveAsTarget(*doc, *name) + "?"); };
  d->AddProperty("Name", [name](com::Args&) { return com::Variant(*name); },
                 [name](com::Args&, const com::Variant& v) { *name = v.ToString(); });
  // Show: -1 when OK was chosen (after its action), 0 when cancelled; Display asks only; Execute acts.
  d->AddMethod("Show", [ask, act](com::Args&) {
    // Cancel returns 0 without saving.
    if (!ask()) return com::Variant::Long(0);
    act();
    return com::Variant::Long(-1);
  }, {"TimeOut"});
  d->AddMethod("Display", [ask](com::Args&) { return com::Variant::Long(ask() ? -1 : 0); }, {"TimeOut"});
  d->AddMethod("Execute", [act](com::Args&) {
    act();
    return com::Variant();
  });
  return com::Object(d);
}

// Application.UndoRecord: a custom record is kept by the document active at its start.
com::Object NewUndoRecord(office::Application& app) {
  // Shared by every member: the content a recording started on, and its name.
  struct Recording {
    std::weak_ptr<Content> content;
    std::string name;
  };
  auto rec = std::make_shared<Recording>();
  // The content counts only while its custom record level is above zero. After the outermost End,
  // every member reads as not recording even though rec still holds the content.
  auto recording = [rec] {
    std::shared_ptr<Content> c = rec->content.lock();
    return c && c->CustomRecordLevel() > 0 ? c : nullptr;
  };
  office::Application* a = &app;
  auto d = std::make_shared<com::DispatchBase>("UndoRecord");
  d->AddMethod("StartCustomRecord",
               [a, rec, recording](com::Args& args) {
                 // A nested Start reuses the content the recording began on, even if another
                 // document has since become active.
                 std::shared_ptr<Content> c = recording();
                 if (!c) {
                   c = ActiveModel(*a).ctx()->content;
                   rec->content = c;
                   // Only the outermost Start sets the name, cut to 64 characters; a missing name
                   // becomes empty.
                   rec->name = args.IsMissing(0) ? std::string() : args.String(0).substr(0, 64);
                 }
                 c->StartCustomRecord();
                 return com::Variant();
               },
               {"Optional Name"});
  // End outside a recording does nothing.
  d->AddMethod("EndCustomRecord", [recording](com::Args&) {
    if (std::shared_ptr<Content> c = recording()) c->EndCustomRecord();
    return com::Variant();
  });
  // CustomRecordName reads empty whenever no recording is open.
  d->AddProperty("IsRecordingCustomRecord", [recording](com::Args&) { return Bool(recording() != nullptr); });
  d->AddProperty("CustomRecordLevel", [recording](com::Args&) {
    std::shared_ptr<Content> c = recording();
    return com::Variant::Long(c ? c->CustomRecordLevel() : 0);
  });
  d->AddProperty("CustomRecordName",
                 [rec, recording](com::Args&) { return com::Variant(recording() ? rec->name : std::string()); });
  return com::Object(d);
}

}  // namespace

// Registers the Word members on the application, including the options object, whose
// DefaultFilePath is added here.
void AddApplicationMembers(office::Application& app, const std::shared_ptr<AppOptions>& options) {
  office::Application* a = &app;
  com::Object optionsObject = NewOptions(options);
  // Options.DefaultFilePath: 14 the current folder (ChangeFileOpenDirectory's), 0 the documents folder
  auto* opts = dynamic_cast<com::DispatchBase*>(optionsObject.get());
  // dynamic_cast reaches AddProperty on the options object created just above.
  opts->AddProperty(
      "DefaultFilePath",
      [](com::Args& args) {
        int which = args.Long(0);
        if (which == wdCurrentFolderPath) return com::Variant(win::GetCurrentDirectory());
        if (which == wdDocumentsPath) {
          std::string folder;
          win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &folder);
          return com::Variant(folder);
        }
        // Any other path kind raises BadParameter.
        Raise(err::BadParameter, "One of the values passed to this method or property is out of range.");
      },
      [](com::Args& args, const com::Variant& v) {
        // Only the current folder can be set, and setting it changes the process's current
        // directory.
        if (args.Long(0) != wdCurrentFolderPath) Raise(err::BadParameter, "One of the values passed to this method or property is out of range.");
        if (!win::SetCurrentDirectory(v.ToString())) Raise(err::BadFileName, "This is not a valid file name.");
      },
      {}, {"Path As Long"});
  app.AddProperty("Options", [optionsObject](com::Args&) { return com::Variant(optionsObject); });
  app.AddProperty("Selection", [a](com::Args&) { return com::Variant(ActiveModel(*a).window()->Selection()); });
  // Uses 72 points to the inch: 1.5 inches gives 108.
  app.AddMethod("InchesToPoints", [](com::Args& args) { return com::Variant(args.Double(0) * 72.0); }, {"Inches As Single"});
  // The folder File > Open starts in, which is the host's current folder.
  app.AddMethod("ChangeFileOpenDirectory", [](com::Args& args) {
    std::string path = args.String(0);
    // A path with no attributes, such as one that does not exist, raises before any change is
    // made.
    if (win::GetFileAttributes(path) == win::INVALID_FILE_ATTRIBUTES || !win::SetCurrentDirectory(path))
      Raise(err::BadFileName, "This is not a valid file name.");
    return com::Variant();
  }, {"Path As String"});
  auto dialogs = std::make_shared<com::DispatchBase>("Dialogs");
  dialogs->AddMethod("Item", [a](com::Args& args) {
    int type = args.Long(0);
    // Only the Save As and Print dialogs exist; every other type raises NoSuchMember.
    if (type != wdDialogFileSaveAs && type != wdDialogFilePrint)
      Raise(err::NoSuchMember, "The requested member of the collection does not exist.");
    return com::Variant(NewDialog(*a, type));
  }, {"Index As Long"});
  dialogs->SetDefaultMember("Item");
  // Without an argument this returns the collection; with one it forwards to Item, so Dialogs(n)
  // and Dialogs.Item(n) give the same dialog.
  app.AddProperty("Dialogs", [dialogs](com::Args& args) {
    if (args.IsMissing(0)) return com::Variant(com::Object(dialogs));
    return com::Invoke(com::Object(dialogs), "Item", com::DISPATCH_METHOD, {com::Arg(args[0])});
  }, {}, {}, {"Index"});
  com::Object fileSearch = NewFileSearch();
  app.AddProperty("FileSearch", [fileSearch](com::Args&) { return com::Variant(fileSearch); });
  // the name new revisions take
  app.AddProperty("UserName", [](com::Args&) { return com::Variant(UserName()); },
                  [](com::Args&, const com::Variant& v) { SetUserName(v.ToString()); });
  // System.Cursor and Browser.Target: kept, with no effect on a host without a display.
  auto system = std::make_shared<com::DispatchBase>("System");
  // The value lives with this registration, starting at 0, and is returned unchanged when read
  // back.
  auto cursor = std::make_shared<int>(0);
  system->AddProperty("Cursor", [cursor](com::Args&) { return com::Variant::Long(*cursor); },
                      [cursor](com::Args&, const com::Variant& v) { *cursor = v.ToLong(); });
  app.AddProperty("System", [system](com::Args&) { return com::Variant(com::Object(system)); });
  auto browser = std::make_shared<com::DispatchBase>("Browser");
  // Starts at wdBrowsePage and keeps whatever is set.
  auto target = std::make_shared<int>(wdBrowsePage);
  browser->AddProperty("Target", [target](com::Args&) { return com::Variant::Long(*target); },
                       [target](com::Args&, const com::Variant& v) { *target = v.ToLong(); });
  app.AddProperty("Browser", [browser](com::Args&) { return com::Variant(com::Object(browser)); });
  // the documents' contents not yet freed, those of closed documents included (beside KitraLiveDocuments)
  app.AddProperty("KitraLiveContents", [](com::Args&) { return com::Variant::Long(Content::LiveCount()); });
  // One UndoRecord object is made here and returned on every access, so its recording state
  // persists between accesses.
  app.AddProperty("UndoRecord", [undoRecord = NewUndoRecord(app)](com::Args&) { return com::Variant(undoRecord); });
  // Run finds the macros of the active document's attached template first
  app.AddMacroSource([a]() -> std::vector<const office::MacroFile*> {
    // No source is given when there is no active document, no attached template, or the attached
    // template is Normal.
    std::shared_ptr<office::Document> doc = a->documents().active();
    std::shared_ptr<office::Template> t = doc ? doc->attachedTemplate() : nullptr;
    if (!t || t == a->templates()->normal()) return {};
    return {&t->macros()};
  });
}

}  // namespace office::word
