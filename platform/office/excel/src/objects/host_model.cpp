// The workbook model of the host: the Book of each Workbook over its file, and the members the
// model adds to the Workbook and the Application.
#include "office/excel/host_model.h"

#include <QPointer>
#include <cctype>
#include <cstdlib>

#include "com/com.h"
#include "objects_internal.h"
#include "office/application.h"
#include "office/command_bars.h"
#include "office/command_bars_widget.h"
#include "office/document_view.h"
#include "office/documents.h"
#include "office/excel/grid_view.h"
#include "office/excel/objects.h"
#include "office/excel/odf_spreadsheet.h"
#include "office/host.h"
#include "office/macros.h"
#include "office/user_actions.h"
#include "page_setup_dialog.h"
#include "print_pages.h"
#include "ui/commondialog.h"
#include "ui/forms.h"
#include "vb/error.h"
#include "win/msgbox.h"
#include "win/process.h"

namespace office::excel {

void ConnectFormatBoxes(CommandBarsWidget& bars, const std::weak_ptr<BookObjects>& book,
                        const std::function<void()>& back);

namespace {

using com::Args;
using com::Variant;

// "Book1", "Book2"...: the names of workbooks added without a template.
bool UntitledBook(const Document& doc) {
  // Only an unsaved document (empty path) named "Book" followed by one or more digits counts.
  // "Book1" and "Book12" pass. "Book", "Book1a", "Booklet" and a saved Book1.xls do not.
  const std::string& n = doc.name();
  if (!doc.path().empty() || n.size() <= 4 || n.compare(0, 4, "Book") != 0) return false;
  for (std::size_t i = 4; i < n.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
  return true;
}

// The DocumentModel of a workbook. It owns the BookObjects shared with the view and the script
// objects. The constructor wires the book's activation and selection callbacks to the document's
// sheet events and to redrawing the view.
class WorkbookModel : public DocumentModel {
 public:
  WorkbookModel(Document& doc, std::shared_ptr<FindState> find, std::shared_ptr<Book> read, bool autoRecalc)
      : doc_(doc), read_(read != nullptr), autoRecalc_(autoRecalc), objects_(read ? std::make_shared<BookObjects>(std::move(read)) : std::make_shared<BookObjects>()) {
    objects_->find = std::move(find);
    objects_->application = doc.app().Me().ptr();
    objects_->workbook = doc.Me().ptr();
    Document* d = &doc;
    objects_->name = [d] { return d->name(); };
    // shown_ remembers the sheet whose activation was last raised, so SheetDeactivate goes to that
    // sheet, before SheetActivate. When the same sheet is activated again, only SheetActivate is
    // raised.
    objects_->sheetActivated = [d, this](Sheet* s) {
      Sheet* old = objects_->book().sheetById(shown_);
      shown_ = s->id();
      if (old && old != s) d->RaiseSheetEvent("SheetDeactivate", objects_->SheetObject(old));
      d->RaiseSheetEvent("SheetActivate", objects_->SheetObject(s));
      ShowChange();
    };
    objects_->selectionChanged = [d, this](Sheet* s) {
      // The view is redrawn for any sheet, but SheetSelectionChange is raised only for worksheets.
      ShowChange();
      if (s->kind() != Sheet::Worksheet) return;
      d->RaiseSheetEvent("SheetSelectionChange", objects_->SheetObject(s), objects_->Selection());
    };
    // the screen pixel of a distance in points from the sheet's edge, as the window is scrolled
    for (bool x : {true, false})
      doc.window()->AddMethod(x ? "PointsToScreenPixelsX" : "PointsToScreenPixelsY", [this, x](Args& a) {
        // view_ is a QPointer and becomes null once the view widget is destroyed, so a missing or
        // hidden view raises instead of being dereferenced.
        if (!view_ || !view_->isVisible()) com::RaiseError(com::err::InvalidProcedureCall);
        const double points = a[0].ToDouble();
        return Variant(x ? view_->PointsToScreenX(points) : view_->PointsToScreenY(points));
      }, {"Points"});
  }

  void Load(DocumentFile& file) override {
    Book& book = objects_->book();
    // The changed callback is cleared while the file is read and the default sheets are added, so
    // loading neither marks the document unsaved nor refreshes a view. It is set again at the end.
    book.changed = nullptr;
    // a book read with the file has its sheets already
    if (!read_) ReadSpreadsheet(book, file);
    // After the first Load, any later Load reads the file itself.
    read_ = false;
    // A new untitled book with one empty sheet gets Sheet2 and Sheet3, for three sheets in all.
    if (UntitledBook(doc_) && book.sheets.size() == 1 && book.sheets[0]->cells().empty()) {
      book.addSheet("Sheet2");
      book.addSheet("Sheet3");
    }
    // After these two lines the book always has at least one sheet and a valid active sheet.
    if (book.sheets.empty()) book.addSheet("Sheet1");
    if (!book.active()) book.activeSheet = book.sheets.front()->id();
    // Seeding shown_ makes the first activation raised later deactivate the sheet that was shown
    // on load.
    shown_ = book.activeSheet;
    Document* d = &doc_;
    ReadUserFunctions(file);
    // The calculation mode in force when the model was created decides whether this book
    // recalculates by itself.
    book.autoRecalc = autoRecalc_;
    book.changed = [d, this] {
      d->SetSaved(false);
      if (view_) view_->ContentChanged();
      ShowChange();
    };
  }

  void Store(DocumentFile& file) override { WriteSpreadsheet(objects_->book(), file); }
  void Saved(DocumentFile& file) override { SavedSpreadsheet(file); }

  // The Formatting bar is linked only when the parent is a DocumentView with command bars. The
  // QPointer makes the focus callback do nothing once the grid is gone. After that, each Refresh
  // of the view refreshes the bar's combo boxes.
  QWidget* CreateView(QWidget* parent) override {
    view_ = new GridView(doc_, objects_, parent);
    // the Formatting bar's boxes follow the active cell
    if (auto* window = dynamic_cast<DocumentView*>(parent); window && window->bars()) {
      CommandBarsWidget* bars = window->bars();
      QPointer<GridView> grid = view_;
      ConnectFormatBoxes(*bars, objects_, [grid] {
        if (grid) grid->grid()->setFocus();
      });
      view_->refreshed = [bars] { bars->RefreshCombos(); };
    }
    return view_;
  }
  void RefreshView(QWidget*) override { ShowChange(); }
  bool RunCommand(const std::string& action) override {
    if (action == "PageSetup") {
      // File > Page Setup...; its Print... goes on to the Print dialog
      if (AskPageSetup(objects_) == PageSetupChoice::Print) {
        try {
          doc_.PrintWithDialog();
        } catch (const vb::Error& e) {
          win::MsgBox(e.description(), win::vbExclamation, doc_.app().host().name);
        }
      }
      return true;
    }
    // Every other command goes to the view. Without a view, no command is handled.
    return view_ && view_->RunCommand(action);
  }
  // File > Print: the active sheet with its page set-up, or what the Print dialog chose.
  office::PrintPages Pages() override { return SheetPages(objects_, {objects_->book().activeSheet}); }
  bool ChoosesWhatPrints() const override { return true; }
  office::PrintPages Pages(office::PrintWhat what) override {
    Book& book = objects_->book();
    if (what == office::PrintWhat::EntireWorkbook) return SheetPages(objects_, VisibleWorksheets(book));
    // Printing a selection applies only when the active sheet is a worksheet. Every other choice
    // falls back to the active sheet's pages.
    if (what == office::PrintWhat::Selection)
      if (Sheet* s = book.active(); s && s->kind() == Sheet::Worksheet)
        return SheetPages(objects_, {s->id()}, false, &s->selection);
    return Pages();
  }

  const std::shared_ptr<BookObjects>& objects() const { return objects_; }
  // Edited in place inside another application's window (a test switch: KitraUserActions.EditInPlace).
  bool inplace = false;

 private:
  Document& doc_;
  bool read_;
  bool autoRecalc_;
  std::shared_ptr<BookObjects> objects_;
  int shown_ = 0;  // the sheet whose activation was last raised
  QPointer<GridView> view_;  // the window's content, on a display
  void ShowChange() {
    if (view_) view_->Changed();
  }
  // The workbook's own macros, kept in its file, as the functions its formulas call.
  void ReadUserFunctions(DocumentFile& file) {
    auto macros = std::make_shared<MacroFile>();
    macros->name = doc_.name();
    // A file with no macros clears any earlier function hook.
    if (!ReadMacros(file.Root(), macros.get())) {
      objects_->book().userFunction = nullptr;
      return;
    }
    Document* d = &doc_;
    // Returning false reports that no macro has this name. The call arguments are ignored. Raise
    // gives #VALUE!, Return gives the macro's constant, and Record gives an empty value. Property
    // reads the custom document property at call time, so later edits to it show up, and gives ""
    // when it is missing or deleted.
    objects_->book().userFunction = [macros, d](const std::string& name, const std::vector<Value>&, Value* out) {
      const Macro* m = FindMacro(*macros, name);
      if (!m) return false;
      switch (m->effect) {
        case Macro::Effect::Raise: *out = Value::Err(xlErrValue); break;
        case Macro::Effect::Return: *out = detail::ConstantOf(m->value); break;
        case Macro::Effect::Property: {
          std::shared_ptr<Property> p = d->file().meta().FindCustom(m->property);
          *out = p && !p->deleted ? detail::ConstantOf(p->value) : Value::Str("");
          break;
        }
        case Macro::Effect::Record: *out = Value(); break;
      }
      return true;
    };
    objects_->book().recalc();  // the book was calculated as it was read, without them
  }
};

// Excel's own SaveAs and Close in place of the frame's generic ones.
void AddFileMembers(Document& doc) {
  Document* d = &doc;
  // A missing Filename saves under the current name. Only FileFormat == xlTemplate changes the
  // save. The other listed arguments are accepted so calls bind, but they are not read.
  doc.AddMethod("SaveAs", [d](Args& a) {
    std::string target = a.IsMissing(0) ? d->name() : a.String(0);
    bool asTemplate = !a.IsMissing(1) && a.Long(1) == xlTemplate;
    d->SaveAs(target, asTemplate);
    return Variant();
  }, {"Optional Filename", "Optional FileFormat", "Optional Password", "Optional WriteResPassword",
      "Optional ReadOnlyRecommended", "Optional CreateBackup", "Optional AccessMode", "Optional ConflictResolution",
      "Optional AddToMru", "Optional TextCodepage", "Optional TextVisualLayout", "Optional Local"});
  doc.AddMethod("Close", [d](Args& a) {
    // A missing SaveChanges passes -2, True passes -1 and False passes 0.
    int choice = a.IsMissing(0) ? -2 : (a.Bool(0) ? -1 : 0);
    // With SaveChanges True and a Filename given, an unsaved workbook is first saved under that
    // name. If that save does not succeed, the workbook stays open.
    if (choice == -1 && !a.IsMissing(1) && !d->saved()) {
      if (!d->SaveAs(a.String(1), false)) return Variant();
    }
    d->Close(choice);
    return Variant();
  }, {"Optional SaveChanges", "Optional Filename", "Optional RouteWorkbook"});
}

// Null when the document's model is not a workbook model.
WorkbookModel* ModelOf(Document& doc) { return dynamic_cast<WorkbookModel*>(doc.model()); }

// Excel's file filter ("Workbooks (*.xls), *.xls, All Files (*.*), *.*") in the common dialog's form
// ("Workbooks (*.xls)|*.xls|All Files (*.*)|*.*").
std::string DialogFilter(const std::string& excel) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = excel.find(',', start);
    std::string part = excel.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Spaces around each part are trimmed. An all-space or empty part gives an empty segment, so
    // "A,,B" becomes "A||B".
    std::size_t a = part.find_first_not_of(' '), z = part.find_last_not_of(' ');
    if (!out.empty()) out += "|";
    out += a == std::string::npos ? std::string() : part.substr(a, z - a + 1);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Application.GetSaveAsFilename: the chosen path, or False when the user cancelled.
Variant GetSaveAsFilename(Args& a) {
  ui::Form form("frmExcelSaveAs");
  ui::Control& dlg = form.AddControl(ui::ControlKind::CommonDialog, "dlgSaveAs");
  // Without FileFilter, only All Files is offered. FilterIndex is 1-based and defaults to the
  // first filter.
  std::string filter = a.IsMissing(1) ? "All Files (*.*), *.*" : a.String(1);
  dlg.Let("Filter", DialogFilter(filter));
  dlg.Let("FilterIndex", a.IsMissing(2) ? 1 : a.Long(2));
  if (!a.IsMissing(0)) dlg.Let("FileName", a.String(0));
  if (!a.IsMissing(3)) dlg.Let("DialogTitle", a.String(3));
  dlg.Let("Flags", static_cast<std::int32_t>(ui::cdlOFNOverwritePrompt | ui::cdlOFNHideReadOnly | ui::cdlOFNPathMustExist));
  // With CancelError set, Cancel raises cdlCancel, which is turned into False. Any other error is
  // raised again.
  dlg.Let("CancelError", true);
  try {
    ui::CommonDialogOf(dlg).ShowSave();
  } catch (const vb::Error& e) {
    if (e.number() == ui::cdlCancel) return Variant(false);
    throw;
  }
  return dlg.Get("FileName");
}

// Application.ActivateMicrosoftApp: Word (xlMicrosoftWord 1) is shown, started when none runs.
void ActivateMicrosoftApp(long index) {
  // Every index other than Word raises error 1004.
  if (index != xlMicrosoftWord) Raise1004("ActivateMicrosoftApp method of Application class failed");
  com::Object word;
  // A failed lookup of the running Word is treated the same as no Word running.
  try {
    word = com::GetActiveObject(Describe(Host::Word).clsid);
  } catch (const vb::Error&) {
  }
  if (!word.IsNothing()) {
    word.Let("Visible", true);
    return;
  }
  // The program path is quoted so a path with spaces stays one argument. A result of 0 from
  // StartProgram raises error 1004.
  if (win::StartProgram("\"" + HostProgramPath(Host::Word) + "\"", 1) == 0)
    Raise1004("ActivateMicrosoftApp method of Application class failed");
}

// Application.Calculation, Calculate and CalculateFull: the mode applies to every open workbook and
// to those opened after it; in manual mode a workbook is computed only when asked.
void AddCalculationMembers(Application& app, const std::shared_ptr<int>& mode) {
  Application* ap = &app;
  // The list is rebuilt on every call, so workbooks opened later are included. Closed documents
  // and documents without a workbook model are left out.
  auto books = [ap] {
    std::vector<std::shared_ptr<BookObjects>> out;
    for (const auto& d : ap->documents().items())
      if (auto b = d->closed() ? nullptr : ObjectsOf(*d)) out.push_back(std::move(b));
    return out;
  };
  auto calculate = [books](Args&) {
    for (const auto& b : books()) b->book().recalc();
    return Variant();
  };
  // The three calculate methods all do the same full recalculation of every open book.
  app.AddMethod("Calculate", calculate);
  app.AddMethod("CalculateFull", calculate);
  app.AddMethod("CalculateFullRebuild", calculate);
  app.AddProperty("Calculation", [mode](Args&) { return Variant(*mode); }, [mode, books](Args&, const Variant& v) {
    const long m = v.ToLong();
    // Only the three Calculation constants are accepted. Any other value raises error 1004 and
    // leaves the mode unchanged.
    if (m != xlCalculationAutomatic && m != xlCalculationManual && m != xlCalculationSemiautomatic)
      Raise1004("Unable to set the Calculation property of the Application class");
    // Semiautomatic counts as automatic here. Going from manual to automatic or semiautomatic
    // recalculates each book. Going from automatic to semiautomatic does not. The shared mode also
    // sets autoRecalc for workbooks created later, in createModel.
    const bool was = *mode != xlCalculationManual;
    *mode = static_cast<int>(m);
    for (const auto& b : books()) {
      b->book().autoRecalc = m != xlCalculationManual;
      // back to automatic: what changed meanwhile is computed
      if (!was && b->book().autoRecalc) b->book().recalc();
    }
  });
}

void AddHostMembers(Application& app) {
  app.AddMethod("GetSaveAsFilename", [](Args& a) { return GetSaveAsFilename(a); },
                {"Optional InitialFilename", "Optional FileFilter", "Optional FilterIndex", "Optional Title",
                 "Optional ButtonText"});
  app.AddMethod("ActivateMicrosoftApp", [](Args& a) {
    ActivateMicrosoftApp(a.Long(0));
    return Variant();
  }, {"Index As Long"});
}

// The user's actions on cells: a click selects, a right-click selects a cell outside the selection,
// a double-click not cancelled starts editing the cell.
void AddUserActions(Application& app) {
  Application* ap = &app;
  // Finds the workbook's window by its name in the first argument. The objects are null when that
  // document is not a workbook.
  auto open = [ap](Args& a) -> std::pair<std::shared_ptr<Document>, std::shared_ptr<BookObjects>> {
    auto d = WindowInUse(*ap, a.String(0));
    return {d, ObjectsOf(*d)};
  };
  // The cell or range at an address of the active sheet, selected as a click selects it (a
  // right-click inside the selection keeps it).
  auto click = [](BookObjects& b, const std::string& address, bool keepSelection) {
    Sheet* s = b.book().active();
    // Chart sheets, and books with no active sheet, return Nothing and leave the selection alone.
    if (!s || s->kind() != Sheet::Worksheet) return com::Object();
    com::Object target = b.Range(address, s);
    Sheet* rs = nullptr;
    std::vector<Rect> rects;
    // A target that does not split into rectangles is returned without changing the selection.
    if (!detail::RangeParts(target, &rs, &rects) || rects.empty()) return target;
    // The top-left cell of the first rectangle becomes the active cell, and it also decides
    // whether the click falls inside the current selection.
    int row = rects.front().r1, col = rects.front().c1;
    bool inside = false;
    for (const Rect& r : s->selection) inside = inside || r.contains(row, col);
    if (!(keepSelection && inside)) b.Select(s, rects, row, col);
    return target;
  };
  UserActions& user = app.userActions();
  user.AddMethod("Select", [open, click](Args& a) {
    auto [d, b] = open(a);
    if (b && !a.IsMissing(1)) click(*b, a.String(1), false);
    return Variant();
  }, {"Document", "Address"});
  // The click is applied before SheetBeforeRightClick is raised, so handlers see the new
  // selection. The result is the cancel flag the handlers left.
  user.AddMethod("RightClick", [open, click](Args& a) {
    auto [d, b] = open(a);
    bool cancel = false;
    // chart sheets raise no sheet events of the application
    if (!b || !b->ActiveCell()) return Variant(cancel);
    if (!a.IsMissing(1)) click(*b, a.String(1), true);
    d->RaiseSheetEvent("SheetBeforeRightClick", b->ActiveSheet(), b->Selection(), com::ByRef(cancel));
    return Variant(cancel);
  }, {"Document", "Address"});
  user.AddMethod("DoubleClick", [ap, open, click](Args& a) {
    auto [d, b] = open(a);
    bool cancel = false;
    if (!b || !b->ActiveCell()) return Variant(cancel);
    // Unlike Select and RightClick, DoubleClick reads the address unconditionally. Cell edit mode
    // starts only when no handler set cancel.
    com::Object target = click(*b, a.String(1), false);
    d->RaiseSheetEvent("SheetBeforeDoubleClick", b->ActiveSheet(), target, com::ByRef(cancel));
    if (!cancel) ap->commandBars().EnterCellEditMode();
    return Variant(cancel);
  }, {"Document", "Address"});
  user.AddMethod("EditInPlace", [ap](Args& a) {
    auto d = ap->documents().Find(a.String(0));
    WorkbookModel* m = d ? ModelOf(*d) : nullptr;
    if (!m) com::RaiseError(com::err::SubscriptOutOfRange, "UserActions", "no workbook " + a.String(0));
    // InPlace defaults to true. The document's IsInplace property reads this flag.
    m->inplace = a.Bool(1, true);
    return Variant();
  }, {"Workbook", "InPlace"});
}

}  // namespace

std::shared_ptr<BookObjects> ObjectsOf(Document& doc) {
  WorkbookModel* m = ModelOf(doc);
  // Null for any document whose model is not a workbook model.
  return m ? m->objects() : nullptr;
}

office::HostExtension HostExtension() {
  // One find state and one calculation mode are created per extension and shared by every workbook
  // model it creates, which is how Calculation reaches all books.
  auto find = std::make_shared<FindState>();
  auto calculation = std::make_shared<int>(xlCalculationAutomatic);
  office::HostExtension e;
  e.createModel = [find, calculation](Document& doc) -> std::unique_ptr<DocumentModel> {
    // TakeReadBook hands over a book the reader has already parsed, if there is one. The model
    // then skips reading it in Load.
    auto model = std::make_unique<WorkbookModel>(doc, find, TakeReadBook(doc.file()), *calculation != xlCalculationManual);
    AddWorkbookMembers(doc, model->objects());
    AddFileMembers(doc);
    AddWorkbookPrintMembers(doc, model->objects());
    WorkbookModel* m = model.get();
    doc.AddProperty("IsInplace", [m](Args&) { return Variant(m->inplace); });
    return model;
  };
  e.createReader = [] { return NewBookReader(); };
  e.extendApplication = [calculation](Application& app) {
    // The grid size follows the Excel version number. atof gives 0 for a version string it cannot
    // parse.
    SetGridForVersion(std::atof(HostVersion(Host::Excel).c_str()));
    Application* a = &app;
    // The provider is evaluated on each call, so Application members always act on the currently
    // active workbook.
    AddApplicationMembers(app, [a]() -> std::shared_ptr<BookObjects> {
      auto doc = a->documents().active();
      return doc ? ObjectsOf(*doc) : nullptr;
    });
    AddHostMembers(app);
    AddCalculationMembers(app, calculation);
    AddUserActions(app);
  };
  return e;
}

}  // namespace office::excel
