// The Excel COM objects over a Book: Range, Font, Areas, Worksheet, Chart, Worksheets/Sheets,
// Names/Name, Styles/Style, Shapes/Shape, and the members a host's Workbook and Application take.
//
//   auto book = std::make_shared<office::excel::BookObjects>();   // owns a new Book
//   book->book().addSheet("Sheet1");
//   office::excel::AddWorkbookMembers(myWorkbook, book);          // Worksheets, Names, Styles, ...
//   office::excel::AddApplicationMembers(myApplication, [&] { return activeBook; });
//
// Errors are vb::Error with Excel's numbers: 1004 (a protected sheet, a bad reference, past the
// grid, a wrong password), 9 (a missing member of a collection), 5 (a bad argument).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "office/excel/model.h"

namespace office::excel {

// The find options Excel keeps from one Find to the next (one set per application).
struct FindState {
  int lookIn = xlFormulas;
  int lookAt = xlPart;
  int searchOrder = xlByRows;
  bool matchCase = false;
  std::string what;
  int direction = xlNext;
};

// One workbook's model and the COM objects over it. The objects keep it alive.
class BookObjects : public std::enable_shared_from_this<BookObjects> {
 public:
  BookObjects();
  explicit BookObjects(std::shared_ptr<Book> book);

  Book& book() { return *book_; }
  const std::shared_ptr<Book>& bookPtr() { return book_; }

  // The host's objects: Application (Range.Application) and Workbook (Worksheet.Parent). Held
  // weakly; the host sets them.
  std::weak_ptr<com::Dispatch> application;
  std::weak_ptr<com::Dispatch> workbook;
  // The workbook's name for external addresses ("[Book1]Sheet1!$A$1").
  std::function<std::string()> name = [] { return std::string("Book1"); };
  // Called when a sheet becomes the active sheet (the host raises SheetActivate).
  std::function<void(Sheet*)> sheetActivated;
  // Called when the selection of the active sheet changed (the host raises SheetSelectionChange).
  std::function<void(Sheet*)> selectionChanged;
  // The find options; shared by the workbooks of one application.
  std::shared_ptr<FindState> find = std::make_shared<FindState>();

  // Objects. One object per sheet and per name, so Is compares them.
  com::Object SheetObject(Sheet* s);
  com::Object Worksheets();
  com::Object Sheets();
  com::Object Charts();
  com::Object Names(Sheet* scope = nullptr);
  com::Object Styles();
  com::Object StyleObject(const std::string& name);
  com::Object NameObject(int id);
  com::Object MakeRange(Sheet* s, std::vector<Rect> rects);
  com::Object ActiveSheet();   // Nothing without sheets
  com::Object ActiveCell();    // Nothing when the active sheet is no worksheet
  com::Object Selection();
  // Range of an address on the active sheet or of a reference text such as "=Sheet1!$B$3:$B$7"
  // (a defined name too). Raises 1004 when it is none.
  com::Object Range(const std::string& text, Sheet* base = nullptr);
  // Makes a sheet the active one (raises the host's hook).
  void Activate(Sheet* s);
  // Selects areas of the active sheet with the active cell at (row, col); the hook is called when
  // the selection changed.
  void Select(Sheet* s, std::vector<Rect> rects, int row, int col);

 private:
  std::shared_ptr<Book> book_;
  std::map<int, std::weak_ptr<com::Dispatch>> sheets_, names_;
};

// The members of a host's Workbook object: Worksheets, Sheets, Charts, Names, Styles, ActiveSheet,
// ProtectWindows, ProtectStructure, Protect, Unprotect.
void AddWorkbookMembers(com::DispatchBase& workbook, std::shared_ptr<BookObjects> book);
// The members of a host's Application that act on the active workbook: ActiveSheet, ActiveCell,
// Selection, Range, Cells, Union, Intersect. activeBook gives null when no workbook is open.
void AddApplicationMembers(com::DispatchBase& application,
                           std::function<std::shared_ptr<BookObjects>()> activeBook);

// Raises Excel's application-defined error 1004 with a text; without one, the text VB gives the number.
[[noreturn]] void Raise1004(const std::string& description = {});

}  // namespace office::excel
