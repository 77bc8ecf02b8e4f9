// A person at work in the audit programs on a real screen: AP200 in Word and AP210 in Excel, each
// made from the main window's tree, signed off from the suite's menu and from the right-click menu,
// typed into, marked with a tickmark, saved with the keys (a new document through the Save As
// dialog), closed from the File menu and opened again in a fresh host. Where a step, a cell or a command-bar control is drawn comes from the host's own
// automation (Window.GetPoint, Window.PointsToScreenPixelsX/Y, CommandBarControl.Left/Top/Width/
// Height); the input there is real (XTest); what it did is checked on the screen and in the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>

#include "com/com.h"
#include "audit_program.h"
#include "desktop/desk.h"
#include "vb/datetime.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/msgbox.h"
#include "win/shell.h"

namespace {

using desktop::Box;
using desktop::Desk;
using desktop::FromTheTree;
using desktop::kAP200;
using desktop::kAP210;
using desktop::Cell;
using desktop::CellText;
using desktop::FormDriver;
using desktop::XWindow;
using Path = std::vector<std::string>;


const std::string kSentence = "Cash counts agree with the ledger.";

std::string Today() { return vb::FormatDateTime(vb::Date(), vb::vbShortDate); }

// The sign-off settings of the company, so that a sign-off asks for no initials.
void StoreInitials() {
  vb::SaveSetting("KZMKitra", "Settings", "SignOffInitials", "AB");
  vb::SaveSetting("KZMKitra", "Settings", "UseSignOffDate", "True");
}

// The running host of a ProgID once it holds a document.
com::Object RunningHost(const char* progId, const char* collection) {
  com::Object app;
  e2e::WaitUntil([&] {
    try {
      app = com::GetObject("", progId);
      return app.Get(collection).ToObject().Get("Count").ToLong() == 1;
    } catch (const vb::Error&) {
      return false;
    }
  });
  return app;
}

// A command-bar control by its bar's name and captions ("&" and case ignored; "#n" the n-th control).
com::Object ControlAt(const com::Object& app, const Path& path) {
  com::Object c = app.Get("CommandBars").ToObject().Call("Item", path[0]).ToObject();
  for (std::size_t i = 1; i < path.size(); ++i) {
    com::Object controls = c.Get("Controls").ToObject();
    c = path[i][0] == '#' ? controls.Call("Item", std::stoi(path[i].substr(1))).ToObject()
                          : controls.Call("Item", path[i]).ToObject();
  }
  return c;
}

// Where the control is drawn on the screen, waited for (it may be in a menu that is opening).
Box ControlBox(Desk& desk, const com::Object& app, const Path& path) {
  Box b;
  e2e::WaitUntil([&] {
    try {
      com::Object c = ControlAt(app, path);
      b = {static_cast<int>(c.Get("Left").ToLong()), static_cast<int>(c.Get("Top").ToLong()),
           static_cast<int>(c.Get("Width").ToLong()), static_cast<int>(c.Get("Height").ToLong())};
      return !b.Empty();
    } catch (const vb::Error&) {
      return false;
    }
  });
  if (b.Empty()) desk.Save(desk.screen().Shot(), desktop::ShotName("not-shown-" + path.back()));
  return b;
}

// Clicks a menu's title on the menu bar, then each item down the path.
void ClickMenu(Desk& desk, const com::Object& app, const Path& path) {
  for (std::size_t i = 2; i <= path.size(); ++i) {
    Box b = ControlBox(desk, app, Path(path.begin(), path.begin() + static_cast<long>(i)));
    ASSERT_FALSE(b.Empty()) << path[i - 1] << " is shown";
    desk.screen().Click(b.Center());
  }
}

// Types a file name over what the Save As dialog's File name box holds, as a person does: a click
// into the box, End, Shift+Home, the name. False (a failure) when the box does not show it.
bool TypeFileName(Desk& desk, FormDriver& saveAs, const std::string& name) {
  desk.Click(saveAs, "txtFileName");
  if (!e2e::WaitUntil([&] { return saveAs.FocusedControl() == "txtFileName"; })) {
    ADD_FAILURE() << "the click gives the File name box the keys";
    return false;
  }
  desk.screen().Keys("End");
  desk.screen().Keys("shift+Home");
  desk.screen().Type(name);
  const bool typed = e2e::WaitUntil([&] { return saveAs.Text("txtFileName") == name; });
  EXPECT_TRUE(typed) << saveAs.Text("txtFileName");
  return typed;
}

// Word -------------------------------------------------------------------------------------------
int RowCount(const com::Object& doc) {
  return static_cast<int>(doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Get("Rows").ToObject().Get("Count").ToLong());
}

// Where a range of the main text is drawn (Window.GetPoint).
Box RangeBox(const com::Object& doc, const com::Variant& range) {
  com::Variant left, top, width, height;
  doc.Get("ActiveWindow").ToObject().Call("GetPoint", com::ByRef(left), com::ByRef(top), com::ByRef(width),
                                          com::ByRef(height), range);
  return {static_cast<int>(left.ToLong()), static_cast<int>(top.ToLong()), static_cast<int>(width.ToLong()),
          static_cast<int>(height.ToLong())};
}

// Where a cell of the document's first table is drawn.
Box CellBox(const com::Object& doc, int r, int c) { return RangeBox(doc, Cell(doc, r, c).Get("Range")); }

// The dark pixels of a cell once its drawing is still.
int CellInk(Desk& desk, const Box& cell) {
  QImage image = desk.WaitForStill(cell);
  return desktop::DarkPixels(image, {2, 2, cell.w - 4, cell.h - 4});
}

// Turns the mouse wheel over the document until the box's top lies well inside the window.
Box ScrolledTo(Desk& desk, const com::Object& doc, const std::function<Box()>& where) {
  std::optional<XWindow> w = desk.screen().WaitForWindow([&](const XWindow& x) {
    return desktop::IsDocumentTitle(x.title, doc.Get("ActiveWindow").ToObject().Get("Caption").ToString());
  });
  Box b = where();
  if (!w) return b;
  for (int turn = 0; turn < 40 && (b.y < w->client.y + 150 || b.y + 40 > w->client.Bottom() - 40); ++turn) {
    const bool down = b.y + 40 > w->client.Bottom() - 40;
    desk.screen().Click(w->client.Center(), down ? 5 : 4);
    if (!e2e::WaitUntil([&] { return !(where() == b); }, 5000)) break;  // at the end
    b = where();
  }
  return b;
}
Box ScrolledTo(Desk& desk, const com::Object& doc, int r, int c) {
  return ScrolledTo(desk, doc, [&] { return CellBox(doc, r, c); });
}

// A click into a cell's text, waited on until the selection is there.
void ClickIntoCell(Desk& desk, const com::Object& app, const com::Object& doc, int r, int c, int button = 1) {
  Box b = ScrolledTo(desk, doc, r, c);
  desk.screen().Click({b.x + 10, b.y + std::min(b.h / 2, 10)}, button);
  EXPECT_TRUE(e2e::WaitUntil([&] {
    com::Object sel = app.Get("Selection").ToObject();
    return sel.Call("Information", 13).ToLong() == r && sel.Call("Information", 16).ToLong() == c;
  })) << "the caret is in cell " << r << "," << c;
}

TEST(Documents, AnAuditProgramInWordIsSignedOffCommentedSavedAndReopened) {
  Desk desk;
  StoreInitials();
  FormDriver main = desk.OpenMainWindow();
  std::optional<XWindow> window = FromTheTree(desk, main, kAP200, desktop::kWord);
  ASSERT_TRUE(window) << "Word shows the new audit program";
  com::Object word = RunningHost("Word.Application", "Documents");
  ASSERT_FALSE(word.IsNothing());
  com::Object doc = word.Get("ActiveDocument").ToObject();
  desk.WaitForStill(window->client);
  const std::string signed_ = "AB " + Today();

  // a step's text, then the menu's sign-off: the row's first sign-off cell
  const Box signOff = CellBox(doc, 2, 3);
  EXPECT_EQ(0, CellInk(desk, signOff)) << "an empty sign-off cell";
  ClickIntoCell(desk, word, doc, 2, 2);
  ClickMenu(desk, word, {"Menu Bar", "KZM", "Step Sign-Off"});
  // the menu's item shows the sign-off options first, filled with the stored ones
  std::optional<FormDriver> options = desk.WaitForForm("Configure Sign Off");
  ASSERT_TRUE(options) << "the sign-off options";
  EXPECT_EQ("AB", options->Text("Text1"));
  desk.Save(desk.screen().Shot(window->client), "documents-word-sign-off-options");
  desk.Click(*options, "Command1");
  EXPECT_TRUE(desk.WaitForFormGone("Configure Sign Off"));
  EXPECT_TRUE(e2e::WaitUntil([&] { return CellText(doc, 2, 3) == signed_; })) << CellText(doc, 2, 3);
  EXPECT_GT(CellInk(desk, signOff), 30) << "the initials and date are drawn in the cell";
  desk.Save(desk.screen().Shot(window->client), "documents-word-signed");

  // the right-click menu over a sign-off cell: the suite's items, one click signs off
  ClickIntoCell(desk, word, doc, 3, 3, 3);
  Box item = ControlBox(desk, word, {"Table Text", "Step Sign-Off"});
  ASSERT_FALSE(item.Empty()) << "the shortcut menu offers the sign-off";
  EXPECT_FALSE(ControlBox(desk, word, {"Table Text", "Step NA"}).Empty());
  EXPECT_FALSE(ControlBox(desk, word, {"Table Text", "Add Comments"}).Empty());
  desk.Save(desk.screen().Shot(), "documents-word-right-click");
  desk.screen().Click(item.Center());
  EXPECT_TRUE(e2e::WaitUntil([&] { return CellText(doc, 3, 3) == signed_; })) << CellText(doc, 3, 3);
  EXPECT_GT(CellInk(desk, CellBox(doc, 3, 3)), 30);

  // a comment row below the step, from the menu, and a sentence typed into it
  const int rows = RowCount(doc);
  ClickMenu(desk, word, {"Menu Bar", "KZM", "Add Comments"});
  ASSERT_TRUE(e2e::WaitUntil([&] { return RowCount(doc) == rows + 1; })) << "a row is added";
  ClickIntoCell(desk, word, doc, 4, 2);
  desk.screen().Type(kSentence);
  EXPECT_TRUE(e2e::WaitUntil([&] { return CellText(doc, 4, 2) == kSentence; })) << CellText(doc, 4, 2);
  EXPECT_GT(CellInk(desk, CellBox(doc, 4, 2)), 100) << "the sentence is drawn";
  desk.Save(desk.screen().Shot(window->client), "documents-word-comment");

  // Ctrl+S on the new document: Word's Save As dialog asks where; then File > Close
  desk.screen().Keys("ctrl+s");
  std::optional<FormDriver> saveAs = desk.WaitForForm("Save As");
  ASSERT_TRUE(saveAs) << "the Save As dialog";
  EXPECT_EQ("Document1.doc", saveAs->Text("txtFileName")) << "the document's name proposed";
  desk.Save(desk.WaitForStill(desk.Where(*saveAs, "")), "documents-word-save-as");
  // a name typed over the proposal, saved in the folder the dialog shows
  const std::string path = saveAs->Text("txtFolder") + "\\Cash Audit.doc";
  ASSERT_TRUE(TypeFileName(desk, *saveAs, "Cash Audit.doc"));
  desk.screen().Keys("Return");
  ASSERT_TRUE(e2e::WaitUntil([&] { return doc.Get("Saved").ToBool() && doc.Get("FullName").ToString() == path; }))
      << doc.Get("FullName").ToString();
  EXPECT_TRUE(desk.WaitForFormGone("Save As"));
  ClickMenu(desk, word, {"Menu Bar", "File", "Close"});
  EXPECT_TRUE(desk.screen().WaitForNoWindow([&](const XWindow& w) { return w.id == window->id; }));
  EXPECT_TRUE(e2e::WaitUntil([&] { return word.Get("Documents").ToObject().Get("Count").ToLong() == 0; }));
  const std::vector<int> used = desk.Pids(desktop::kWord);
  doc = com::Object();
  word = com::Object();

  // a fresh Word opens what was saved
  word = com::CreateObject("Word.Application");
  EXPECT_EQ(used.size() + 1, desk.Pids(desktop::kWord).size()) << "a Word of its own";
  word.Let("Visible", true);
  doc = word.Get("Documents").ToObject().Call("Open", path).ToObject();
  EXPECT_EQ(signed_, CellText(doc, 2, 3));
  EXPECT_EQ(signed_, CellText(doc, 3, 3));
  EXPECT_EQ(kSentence, CellText(doc, 4, 2));
  for (auto [r, c, ink] : {std::tuple{2, 3, 30}, {3, 3, 30}, {4, 2, 100}})
    EXPECT_TRUE(e2e::WaitUntil([&] {
      try {
        return CellInk(desk, ScrolledTo(desk, doc, r, c)) > ink;
      } catch (const vb::Error&) {
        return false;  // not drawn yet
      }
    })) << "cell " << r << "," << c << " is on the screen again";
  desk.Save(desk.screen().Shot(), "documents-word-reopened");
  for (const win::MsgBoxRecord& b : desk.Boxes()) ADD_FAILURE() << "message box of " << b.process << ": " << b.text;
  word.Call("Quit", 0L);
  doc = com::Object();
  word = com::Object();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kWord).size() == used.size(); }));
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

// A document of a portrait section and a landscape one, scrolled through with the wheel: each page in
// its own size, centred, with its own section's header over its text.
TEST(Documents, AWordDocumentOfTwoSectionsShowsEachPageInItsSizeWithItsHeader) {
  Desk desk;
  com::Object word = com::CreateObject("Word.Application");
  word.Let("Visible", true);
  com::Object doc = word.Get("Documents").ToObject().Call("Add").ToObject();
  com::Object sel = word.Get("Selection").ToObject();
  sel.Call("TypeText", std::string("The engagement letter"));
  sel.Call("InsertBreak", 2L);  // a section break to the next page
  sel.Call("TypeText", std::string("Schedule of fees"));
  auto section = [&](long i) { return doc.Get("Sections").ToObject().Call("Item", i).ToObject(); };
  section(2).Get("PageSetup").ToObject().Let("Orientation", 1L);
  const char* const headers[] = {"Letterhead", "Schedule of fees for the year ended"};
  for (long i = 1; i <= 2; ++i) {
    com::Object header = section(i).Get("Headers").ToObject().Call("Item", 1L).ToObject();
    header.Let("LinkToPrevious", false);  // the second section's own
    header.Get("Range").ToObject().Let("Text", std::string(headers[i - 1]));
  }
  std::optional<XWindow> window = desk.screen().WaitForWindow(
      [&](const XWindow& w) { return desktop::IsDocumentTitle(w.title, doc.Get("ActiveWindow").ToObject().Get("Caption").ToString()); });
  ASSERT_TRUE(window) << "Word shows the document";
  auto start = [&](long i) { return section(i).Get("Range").ToObject().Get("Start").ToLong(); };
  ASSERT_TRUE(e2e::WaitUntil([&] {
    try {
      return !RangeBox(doc, doc.Call("Range", start(2), start(2) + 8)).Empty();
    } catch (const vb::Error&) {
      return false;  // not laid out yet
    }
  })) << "the second section is laid out";
  std::vector<Box> text;
  std::vector<int> ink;
  for (long i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    const long at = start(i);
    const Box b = ScrolledTo(desk, doc, [&] { return RangeBox(doc, doc.Call("Range", at, at + 8)); });
    ASSERT_TRUE(b.Inside(window->client)) << desktop::ToString(b);
    text.push_back(b);
    EXPECT_GT(desktop::DarkPixels(desk.WaitForStill(b), {0, 0, b.w, b.h}), 20) << "the section's text";
    // its header half an inch above its first line, in its column; nothing in the margin
    const Box header{b.x, b.y - 48, 360, 30};
    ink.push_back(desktop::DarkPixels(desk.WaitForStill(header), {0, 0, header.w, header.h}));
    EXPECT_GT(ink.back(), 40) << "the header";
    const Box margin{b.x - 90, b.y - 60, 84, 80};
    EXPECT_EQ(0, desktop::DarkPixels(desk.WaitForStill(margin), {0, 0, margin.w, margin.h}));
    // the page's left edge an inch before the text: desk outside, paper inside
    const QImage edge = desk.WaitForStill({b.x - 110, b.y, 30, 1});
    EXPECT_NE(qRgb(255, 255, 255), edge.pixel(4, 0) | 0xFF000000) << "the desk left of the page";
    EXPECT_EQ(qRgb(255, 255, 255), edge.pixel(24, 0) | 0xFF000000) << "the page";
    desk.Save(desk.screen().Shot(window->client), "documents-word-section-" + std::to_string(i));
  }
  EXPECT_EQ(text[0].x - 120, text[1].x) << "the landscape page 1.25 in wider on each side";
  EXPECT_GT(ink[1], ink[0] * 2) << "the second section's own header";
  for (const win::MsgBoxRecord& b : desk.Boxes()) ADD_FAILURE() << "message box of " << b.process << ": " << b.text;
  const std::size_t before = desk.Pids(desktop::kWord).size();
  word.Call("Quit", 0L);
  doc = com::Object();
  sel = com::Object();
  word = com::Object();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kWord).size() + 1 == before; }));
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

// Excel ------------------------------------------------------------------------------------------
// The coloured pixels of a cell (a tickmark's picture; text, grid and borders are grey or black).
int ColouredInk(Desk& desk, const Box& cell) {
  QImage image = desk.WaitForStill(cell);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c(image.pixel(x, y));
      n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80;
    }
  return n;
}

com::Object RangeOf(const com::Object& excel, const std::string& address) {
  return excel.Get("ActiveSheet").ToObject().Get("Range", address).ToObject();
}

// Where a cell of the active sheet is drawn (its points through Window.PointsToScreenPixelsX/Y).
Box ExcelCellBox(const com::Object& excel, const std::string& address) {
  com::Object r = RangeOf(excel, address), window = excel.Get("ActiveWindow").ToObject();
  const double left = r.Get("Left").ToDouble(), top = r.Get("Top").ToDouble();
  const int x = static_cast<int>(window.Call("PointsToScreenPixelsX", left).ToLong());
  const int y = static_cast<int>(window.Call("PointsToScreenPixelsY", top).ToLong());
  const int right = static_cast<int>(window.Call("PointsToScreenPixelsX", left + r.Get("Width").ToDouble()).ToLong());
  const int bottom = static_cast<int>(window.Call("PointsToScreenPixelsY", top + r.Get("Height").ToDouble()).ToLong());
  return {x, y, right - x, bottom - y};
}

void ClickCell(Desk& desk, const com::Object& excel, const std::string& address, int button = 1) {
  desk.screen().Click(ExcelCellBox(excel, address).Center(), button);
  EXPECT_TRUE(e2e::WaitUntil([&] {
    return excel.Get("ActiveCell").ToObject().Get("Address").ToString() == RangeOf(excel, address).Get("Address").ToString();
  })) << address << " is the active cell";
}

std::string Value(const com::Object& excel, const std::string& address) {
  return RangeOf(excel, address).Get("Value").ToString();
}

TEST(Documents, AnAuditProgramInExcelIsSignedOffTypedIntoTickedSavedAndReopened) {
  Desk desk;
  StoreInitials();
  FormDriver main = desk.OpenMainWindow();
  std::optional<XWindow> window = FromTheTree(desk, main, kAP210, desktop::kExcel);
  ASSERT_TRUE(window) << "Excel shows the new audit program";
  com::Object excel = RunningHost("Excel.Application", "Workbooks");
  ASSERT_FALSE(excel.IsNothing());
  com::Object book = excel.Get("ActiveWorkbook").ToObject();
  ASSERT_EQ("Audit Program", excel.Get("ActiveSheet").ToObject().Get("Name").ToString());
  desk.WaitForStill(window->client);
  const std::string signed_ = "AB " + Today();

  // a sign-off cell, signed off from its right-click menu
  ClickCell(desk, excel, "C6");
  ClickCell(desk, excel, "C6", 3);
  Box item = ControlBox(desk, excel, {"cell", "Step Sign-Off"});
  ASSERT_FALSE(item.Empty()) << "the cell menu offers the sign-off";
  desk.Save(desk.screen().Shot(), "documents-excel-right-click");
  desk.screen().Click(item.Center());
  EXPECT_TRUE(e2e::WaitUntil([&] { return Value(excel, "C6") == signed_; })) << Value(excel, "C6");
  EXPECT_GT(CellInk(desk, ExcelCellBox(excel, "C6")), 30) << "the sign-off is drawn in its cell";

  // a value typed into another cell
  ClickCell(desk, excel, "B16");
  desk.screen().Type("Reviewed 42");
  desk.screen().Keys("Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return Value(excel, "B16") == "Reviewed 42"; })) << Value(excel, "B16");

  // the tickmark toolbar from the menu, its first button on an empty check-off cell
  ClickMenu(desk, excel, {"Worksheet Menu Bar", "KZM", "Tickmarks Toolbar"});
  ClickCell(desk, excel, "D8");
  com::Object shapes = excel.Get("ActiveSheet").ToObject().Get("Shapes").ToObject();
  const long before = shapes.Get("Count").ToLong();
  EXPECT_EQ(0, ColouredInk(desk, ExcelCellBox(excel, "D8"))) << "an empty cell";
  Box first = ControlBox(desk, excel, {"Kitra Tickmarks", "#1"});
  ASSERT_FALSE(first.Empty()) << "the tickmark toolbar shows";
  desk.screen().Click(first.Center());
  ASSERT_TRUE(e2e::WaitUntil([&] { return shapes.Get("Count").ToLong() == before + 1; })) << "a tickmark is placed";
  com::Object tick = shapes.Call("Item", before + 1).ToObject();
  com::Object d8 = RangeOf(excel, "D8");
  EXPECT_DOUBLE_EQ(d8.Get("Left").ToDouble(), tick.Get("Left").ToDouble()) << "at the cell's left edge";
  EXPECT_DOUBLE_EQ(d8.Get("Top").ToDouble(), tick.Get("Top").ToDouble()) << "on the cell's top edge";
  EXPECT_GT(ColouredInk(desk, ExcelCellBox(excel, "D8")), 10) << "the picture is drawn at the cell";
  desk.Save(desk.screen().Shot(window->client), "documents-excel-ticked");
  const std::string name = tick.Get("Name").ToString();

  // File > Save, then File > Close
  // a new workbook: the practice aid asks where, in the Save As dialog
  ClickMenu(desk, excel, {"Worksheet Menu Bar", "File", "Save"});
  std::optional<FormDriver> saveAs = desk.WaitForForm("Save As");
  ASSERT_TRUE(saveAs) << "the Save As dialog";
  const std::string path = "C:\\users\\Public\\Documents\\Receivables.xls";
  ASSERT_TRUE(TypeFileName(desk, *saveAs, path));
  desk.Click(*saveAs, "cmdOK");
  ASSERT_TRUE(e2e::WaitUntil([&] { return book.Get("Saved").ToBool() && book.Get("FullName").ToString() == path; }))
      << book.Get("FullName").ToString();
  ClickMenu(desk, excel, {"Worksheet Menu Bar", "File", "Close"});
  EXPECT_TRUE(desk.screen().WaitForNoWindow([&](const XWindow& w) { return w.id == window->id; }));
  EXPECT_TRUE(e2e::WaitUntil([&] { return excel.Get("Workbooks").ToObject().Get("Count").ToLong() == 0; }));
  const std::vector<int> used = desk.Pids(desktop::kExcel);
  shapes = tick = d8 = book = excel = com::Object();

  // a fresh Excel opens what was saved
  excel = com::CreateObject("Excel.Application");
  EXPECT_EQ(used.size() + 1, desk.Pids(desktop::kExcel).size()) << "an Excel of its own";
  excel.Let("Visible", true);
  book = excel.Get("Workbooks").ToObject().Call("Open", path).ToObject();
  EXPECT_EQ(signed_, Value(excel, "C6"));
  EXPECT_EQ("Reviewed 42", Value(excel, "B16"));
  tick = excel.Get("ActiveSheet").ToObject().Get("Shapes").ToObject().Call("Item", name).ToObject();
  EXPECT_DOUBLE_EQ(RangeOf(excel, "D8").Get("Top").ToDouble(), tick.Get("Top").ToDouble());
  EXPECT_TRUE(e2e::WaitUntil([&] {
    try {
      return CellInk(desk, ExcelCellBox(excel, "C6")) > 30 && ColouredInk(desk, ExcelCellBox(excel, "D8")) > 10;
    } catch (const vb::Error&) {
      return false;  // not drawn yet
    }
  })) << "the sign-off and the tickmark are on the screen again";
  desk.Save(desk.screen().Shot(), "documents-excel-reopened");
  for (const win::MsgBoxRecord& b : desk.Boxes()) ADD_FAILURE() << "message box of " << b.process << ": " << b.text;
  book.Call("Close", false);
  excel.Call("Quit");
  tick = book = excel = com::Object();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kExcel).size() == used.size(); }));
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

// The tickmark toolbar ---------------------------------------------------------------------------
// Pixels of an area that differ from its top left one (a button's face or caption on its bar).
int Ink(const QImage& image) {
  const QColor back(image.pixel(0, 0));
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c(image.pixel(x, y));
      n += std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue()) > 90;
    }
  return n;
}

// The tickmark toolbar in a window of 800 pixels shows every button, the tickmarks as their faces;
// in a window made narrow with the mouse the buttons beyond the bar's end are clicked through its
// overflow button.
TEST(Documents, TheTickmarkToolbarShowsItsFacesWithinTheWindowInWordAndExcel) {
  Desk desk;
  FormDriver main = desk.OpenMainWindow();
  const struct {
    const char* progId;
    std::string key, program;
    const char* collection;
    Path showBar;
  } hosts[] = {
      {"Word.Application", kAP200, desktop::kWord, "Documents", {"Menu Bar", "KZM", "Tickmarks Toolbar"}},
      {"Excel.Application", kAP210, desktop::kExcel, "Workbooks", {"Worksheet Menu Bar", "KZM", "Tickmarks Toolbar"}},
  };
  for (const auto& h : hosts) {
    SCOPED_TRACE(h.progId);
    std::optional<XWindow> window = FromTheTree(desk, main, h.key, h.program);
    ASSERT_TRUE(window);
    com::Object app = RunningHost(h.progId, h.collection);
    ASSERT_FALSE(app.IsNothing());
    desk.WaitForStill(window->client);
    if (desk.InHostNow(h.progId, {"Kitra Tickmarks"}).Empty()) ClickMenu(desk, app, h.showBar);
    desk.WhereInHost(h.progId, {"Kitra Tickmarks"});
    EXPECT_EQ(800, window->client.w);
    const QImage shot = desk.WaitForStill(window->client);
    desk.Save(shot, std::string("documents-tickmark-bar-") + h.progId);

    int faces = 0;
    com::Object controls = ControlAt(app, {"Kitra Tickmarks"}).Get("Controls").ToObject();
    for (const com::Variant& v : com::ForEach(controls)) {
      com::Object c = v.ToObject();
      if (!c.Get("Visible").ToBool()) continue;
      const std::string caption = c.Get("Caption").ToString();
      const Box b = ControlBox(desk, app, {"Kitra Tickmarks", caption});
      EXPECT_TRUE(!b.Empty() && b.Inside(window->client)) << caption << " at " << desktop::ToString(b);
      if (b.Empty() || c.Get("Style").ToLong() != 1) continue;
      ++faces;
      EXPECT_LT(b.w, 40) << caption << " is drawn as its face";
      EXPECT_GT(Ink(desk.screen().Shot(b)), 10) << caption << "'s face";
    }
    EXPECT_GE(faces, 6) << "the tickmarks";
    EXPECT_TRUE(desk.InHostNow(h.progId, {"Kitra Tickmarks", "››"}).Empty()) << "nothing behind the bar's end";

    // the window's right edge dragged to the left, as far as the window goes
    const Box f = window->frame;
    desk.screen().Drag({f.Right() - 1, f.Bottom() - 1}, {f.x + 100, f.Bottom() - 1});
    std::optional<XWindow> narrow =
        desk.screen().WaitForWindow([&](const XWindow& w) { return w.id == window->id && w.client.w < 600; });
    ASSERT_TRUE(narrow) << "the window is made narrower";
    desk.WaitForStill(narrow->client);
    desk.Save(desk.screen().Shot(narrow->frame), std::string("documents-tickmark-bar-narrow-") + h.progId);
    EXPECT_TRUE(desk.InHostNow(h.progId, {"Kitra Tickmarks", "Options"}).Empty()) << "Options lies beyond the bar's end";
    desk.HostButton(h.progId, {"Kitra Tickmarks", "Options"});
    std::optional<FormDriver> options = desk.WaitForForm("Options");
    ASSERT_TRUE(options) << "the tickmark options, from the overflow's drop-down";
    desk.Click(*options, "cmdCancel");
    EXPECT_TRUE(desk.WaitForFormGone("Options"));

    if (std::string(h.collection) == "Documents") {
      app.Get("ActiveDocument").ToObject().Call("Close", 0L);
      app.Call("Quit", 0L);
    } else {
      app.Get("ActiveWorkbook").ToObject().Call("Close", false);
      app.Call("Quit");
    }
    controls = app = com::Object();
    EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(h.program).empty(); })) << "the host ends";
  }
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

// Typing where the host refuses it ---------------------------------------------------------------
// The host's message box that the typing brought up, seen on the screen by its title and answered
// with Enter; its title and text as the transcript records them once answered.
std::string RefusalBox(Desk& desk, const std::string& title, std::size_t before) {
  std::optional<XWindow> box = desk.screen().WaitForTitle(title, 30000);
  if (!box) return "(no message box)";
  desk.Save(desk.WaitForStill(box->frame), desktop::ShotName("documents-refused-" + title));
  desk.screen().Keys("Return");
  // a box is in the transcript from when it appears; its answer follows
  if (!e2e::WaitUntil([&] { return desk.Boxes().size() > before && desk.Boxes().back().answer != 0; }))
    return "(not answered)";
  EXPECT_TRUE(desk.screen().WaitForNoWindow([&](const XWindow& w) { return w.id == box->id; }));
  const win::MsgBoxRecord r = desk.Boxes().back();
  EXPECT_EQ(win::vbOK, r.answer);
  return r.title + "|" + r.text;
}

TEST(Documents, TypingIntoAProtectedDocumentOrALockedCellIsRefusedWithTheHostsMessage) {
  Desk desk;
  FormDriver main = desk.OpenMainWindow();
  std::optional<XWindow> window = FromTheTree(desk, main, kAP200, desktop::kWord);
  ASSERT_TRUE(window);
  com::Object word = RunningHost("Word.Application", "Documents");
  com::Object doc = word.Get("ActiveDocument").ToObject();
  const std::string step = CellText(doc, 2, 2);
  const struct {
    const char* what;
    int type;
  } protections[] = {{"comments only", 1}, {"reading only", 3}};
  for (const auto& p : protections) {
    SCOPED_TRACE(p.what);
    doc.Call("Protect", p.type);
    ClickIntoCell(desk, word, doc, 2, 2);
    const std::size_t before = desk.Boxes().size();
    desk.screen().Type("x");
    EXPECT_EQ("Microsoft Word|This modification is not allowed because the selection is locked.",
              RefusalBox(desk, "Microsoft Word", before));
    EXPECT_EQ(step, CellText(doc, 2, 2));
    doc.Call("Unprotect");
  }
  doc.Call("Close", 0L);
  word.Call("Quit", 0L);
  doc = word = com::Object();

  window = FromTheTree(desk, main, kAP210, desktop::kExcel);
  ASSERT_TRUE(window);
  com::Object excel = RunningHost("Excel.Application", "Workbooks");
  excel.Get("ActiveSheet").ToObject().Call("Protect");
  const std::string text = Value(excel, "B6");
  ClickCell(desk, excel, "B6");
  const std::size_t before = desk.Boxes().size();
  desk.screen().Type("x");
  EXPECT_EQ(0u, RefusalBox(desk, "Microsoft Excel", before).rfind(
                    "Microsoft Excel|The cell or chart you are trying to change is protected and therefore read-only.", 0));
  EXPECT_EQ(text, Value(excel, "B6"));
  // an unlocked cell of the same sheet takes the typing
  ClickCell(desk, excel, "C8");
  desk.screen().Type("AB");
  desk.screen().Keys("Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return Value(excel, "C8") == "AB"; })) << Value(excel, "C8");
  // File > Open shows the Open dialog; Cancel leaves the workbooks as they are
  ClickMenu(desk, excel, {"Worksheet Menu Bar", "File", "Open..."});
  std::optional<FormDriver> open = desk.WaitForForm("Open");
  ASSERT_TRUE(open) << "the Open dialog";
  desk.Save(desk.WaitForStill(desk.Where(*open, "")), "documents-excel-open");
  desk.Click(*open, "cmdCancel");
  EXPECT_TRUE(desk.WaitForFormGone("Open"));
  EXPECT_EQ(1, excel.Get("Workbooks").ToObject().Get("Count").ToLong());
  excel.Get("ActiveWorkbook").ToObject().Call("Close", false);
  excel.Call("Quit");
  excel = com::Object();
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

// Closing a changed document never saved ---------------------------------------------------------
// Where openbox draws a window's close box: the last button at the right end of its title bar.
Box::Point CloseBoxOf(const XWindow& w) {
  const int title = w.client.y - w.frame.y;
  return {w.frame.Right() - title / 2 - 2, w.frame.y + title / 2};
}

// A new document of a host, typed into as a person types.
struct NewDocument {
  const char* name;
  const char* progId;
  std::string program;
  const char* collection;
  const char* menuBar;
  const char* ext;
  const char* title;  // of the host's prompts
  std::function<void(Desk&, const com::Object& app, const com::Object& doc, const XWindow&)> typeInto;
};

void TypeIntoWord(Desk& desk, const com::Object&, const com::Object& doc, const XWindow& window) {
  const Box page = desktop::WhiteArea(desk.WaitForStill(window.client));
  ASSERT_FALSE(page.Empty()) << "a page";
  desk.screen().Click({window.client.x + page.x + page.w / 2, window.client.y + page.y + 120});
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.screen().Focused() == window.id; })) << "the click gives Word the keys";
  desk.screen().Type("Engagement notes");
  EXPECT_TRUE(e2e::WaitUntil([&] {
    return doc.Get("Content").ToObject().Get("Text").ToString().rfind("Engagement notes", 0) == 0;
  })) << doc.Get("Content").ToObject().Get("Text").ToString();
}

void TypeIntoExcel(Desk& desk, const com::Object& excel, const com::Object&, const XWindow& window) {
  desk.WaitForStill(window.client);
  ClickCell(desk, excel, "B2");
  desk.screen().Type("42");
  desk.screen().Keys("Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return Value(excel, "B2") == "42"; })) << Value(excel, "B2");
}

const NewDocument kNewDocuments[] = {
    {"Word", "Word.Application", desktop::kWord, "Documents", "Menu Bar", ".doc", "Microsoft Word", TypeIntoWord},
    {"Excel", "Excel.Application", desktop::kExcel, "Workbooks", "Worksheet Menu Bar", ".xls", "Microsoft Excel",
     TypeIntoExcel},
};

void PrintTo(const NewDocument& d, std::ostream* os) { *os << d.name; }

class Closing : public ::testing::TestWithParam<NewDocument> {};

// The host's save prompt on the screen, answered Yes with Enter; then its Save As dialog, once shown.
std::optional<FormDriver> YesThenSaveAs(Desk& desk, const NewDocument& d, const std::string& shot) {
  std::optional<XWindow> box = desk.screen().WaitForTitle(d.title);
  if (!box) {
    ADD_FAILURE() << "no save prompt";
    return std::nullopt;
  }
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.screen().Focused() == box->id; })) << "the prompt has the keys";
  desk.Save(desk.WaitForStill(box->frame), desktop::ShotName("closing-" + shot + "-prompt"));
  desk.screen().Keys("Return");
  std::optional<FormDriver> saveAs = desk.WaitForForm("Save As");
  if (!saveAs) {
    ADD_FAILURE() << "no Save As dialog after Yes";
    return std::nullopt;
  }
  desk.WaitForStill(desk.Where(*saveAs, ""));
  desk.Save(desk.WaitForStill(desk.screen().Area()), desktop::ShotName("closing-" + shot + "-save-as"));
  return saveAs;
}

// A person types into a new document, closes its window with the close box and then chooses File >
// Exit, each time answering Yes at the host's save prompt: the host's Save As dialog asks where.
// Cancel there keeps the document (and the host) as it was; a name typed without an extension saves
// the file with the host's; nothing lands in the documents folder.
TEST_P(Closing, YesAtTheSavePromptOfANewDocumentAsksWhereInSaveAs) {
  const NewDocument& d = GetParam();
  Desk desk;
  std::string documents;
  win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
  // the files there (the add-ins keep a work folder of their own in it)
  auto inDocuments = [&] {
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(desk.Host(documents)))
      if (f.is_regular_file()) files.push_back(f.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  };
  const std::vector<std::string> before = inDocuments();
  com::Object app = com::CreateObject(d.progId);
  const std::vector<int> hosts = desk.Pids(d.program);
  ASSERT_EQ(1u, hosts.size());
  // a new document in the host's window, typed into
  auto fresh = [&](com::Object* doc) {
    app.Let("Visible", true);
    *doc = app.Get(d.collection).ToObject().Call("Add").ToObject();
    const std::string caption = doc->Get("Windows", 1L).ToObject().Get("Caption").ToString();
    std::optional<XWindow> w =
        desk.screen().WaitForWindow([&](const XWindow& x) { return desktop::IsDocumentTitle(x.title, caption); });
    if (w) d.typeInto(desk, app, *doc, *w);
    EXPECT_FALSE(doc->Get("Saved").ToBool()) << "the typing changed it";
    return w;
  };
  const struct {
    const char* how;
    std::function<void(const XWindow&)> close;
    const char* file;  // typed in Save As; Cancel when null
  } steps[] = {
      {"close-box-cancelled", [&](const XWindow& w) { desk.screen().Click(CloseBoxOf(w)); }, nullptr},
      {"close-box", [&](const XWindow& w) { desk.screen().Click(CloseBoxOf(w)); }, "C:\\users\\Public\\Documents\\Closed"},
      {"exit-cancelled", [&](const XWindow&) { desk.HostMenu(d.progId, {d.menuBar, "File", "Exit"}); }, nullptr},
      {"exit", [&](const XWindow&) { desk.HostMenu(d.progId, {d.menuBar, "File", "Exit"}); },
       "C:\\users\\Public\\Documents\\Exited"},
  };
  com::Object doc;
  std::optional<XWindow> window;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.how);
    const std::string shot = std::string(d.name) + "-" + step.how;
    if (!window) window = fresh(&doc);
    ASSERT_TRUE(window) << "the host shows the new document";
    desk.Save(desk.WaitForStill(window->client), desktop::ShotName("closing-" + shot + "-typed"));
    step.close(*window);
    std::optional<FormDriver> saveAs = YesThenSaveAs(desk, d, shot);
    ASSERT_TRUE(saveAs);
    if (!step.file) {
      desk.Click(*saveAs, "cmdCancel");
      EXPECT_TRUE(desk.WaitForFormGone("Save As"));
      EXPECT_EQ(1, app.Get(d.collection).ToObject().Get("Count").ToLong()) << "the document stays open";
      EXPECT_FALSE(doc.Get("Saved").ToBool());
      EXPECT_TRUE(desk.screen().WaitForWindow([&](const XWindow& x) { return x.id == window->id; }, 1000))
          << "its window stays";
      continue;
    }
    ASSERT_TRUE(TypeFileName(desk, *saveAs, step.file));
    desk.screen().Keys("Return");
    const std::string file = desk.Host(step.file + std::string(d.ext));
    EXPECT_TRUE(e2e::WaitUntil([&] { return std::filesystem::exists(file); })) << file << " is saved";
    EXPECT_TRUE(desk.screen().WaitForNoWindow([&](const XWindow& x) { return x.id == window->id; }))
        << "the window is closed";
    window.reset();
  }
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(d.program).empty(); })) << "Exit ends the host";
  doc = app = com::Object();
  EXPECT_EQ(before, inDocuments()) << "nothing is written to the documents folder";
  std::vector<std::string> answers;
  for (const win::MsgBoxRecord& b : desk.Boxes()) answers.push_back(b.title + ": " + b.text + " -> " + std::to_string(b.answer));
  EXPECT_EQ(4u, answers.size()) << ::testing::PrintToString(answers);
  for (const win::MsgBoxRecord& b : desk.Boxes()) EXPECT_EQ(win::vbYes, b.answer) << b.text;
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

INSTANTIATE_TEST_SUITE_P(Hosts, Closing, ::testing::ValuesIn(kNewDocuments),
                         [](const ::testing::TestParamInfo<NewDocument>& i) { return std::string(i.param.name); });

// The keys a person formats, finds, copies and pastes with, in a host's window: Ctrl+B, Ctrl+I, Ctrl+U
// and Ctrl+F in Word; Ctrl+C, Ctrl+X and Ctrl+V in Excel, the paste bringing the copied cell's format.
TEST(Documents, TheFormattingAndClipboardKeysActAsInWordAndExcel) {
  Desk desk;
  com::Object word = com::CreateObject("Word.Application");
  word.Let("Visible", true);
  com::Object doc = word.Get("Documents").ToObject().Call("Add").ToObject();
  const std::string caption = doc.Get("Windows", 1L).ToObject().Get("Caption").ToString();
  std::optional<XWindow> window =
      desk.screen().WaitForWindow([&](const XWindow& x) { return desktop::IsDocumentTitle(x.title, caption); });
  ASSERT_TRUE(window);
  const Box page = desktop::WhiteArea(desk.WaitForStill(window->client));
  ASSERT_FALSE(page.Empty()) << "a page";
  desk.screen().Click({window->client.x + page.x + page.w / 2, window->client.y + page.y + 120});
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.screen().Focused() == window->id; }));
  desk.screen().Type("Fees");
  ASSERT_TRUE(e2e::WaitUntil([&] { return doc.Get("Content").ToObject().Get("Text").ToString().rfind("Fees", 0) == 0; }));
  desk.screen().Keys("shift+Home");
  for (const char* k : {"ctrl+b", "ctrl+i", "ctrl+u"}) desk.screen().Keys(k);
  com::Object font = doc.Call("Range", 0L, 4L).ToObject().Get("Font").ToObject();
  EXPECT_TRUE(e2e::WaitUntil([&] { return font.Get("Underline").ToLong() == 1; })) << "Ctrl+U";
  EXPECT_EQ(-1, font.Get("Bold").ToLong()) << "Ctrl+B";
  EXPECT_EQ(-1, font.Get("Italic").ToLong()) << "Ctrl+I";
  desk.Save(desk.WaitForStill(window->client), "keys-word-formatted");
  // Ctrl+F: Word's Find dialog takes the keys; Enter finds, Escape closes it
  desk.screen().Keys("End");
  desk.screen().Keys("ctrl+f");
  std::optional<FormDriver> find = desk.WaitForForm("Find and Replace");
  ASSERT_TRUE(find) << "Ctrl+F opens the Find dialog";
  ASSERT_TRUE(e2e::WaitUntil([&] { return find->FocusedControl() == "txtFind"; })) << "its Find what box has the keys";
  desk.screen().Type("ees");
  desk.screen().Keys("Return");
  com::Object sel = word.Get("Selection").ToObject();
  EXPECT_TRUE(e2e::WaitUntil([&] { return sel.Get("Start").ToLong() == 1 && sel.Get("End").ToLong() == 4; }))
      << "the match selected";
  desk.Save(desk.WaitForStill(desk.screen().Area()), "keys-word-find");
  desk.screen().Keys("Escape");
  EXPECT_TRUE(desk.WaitForFormGone("Find and Replace"));
  sel = com::Object();
  doc.Call("Close", 0L);
  word.Call("Quit", 0L);
  font = doc = word = com::Object();

  com::Object excel = com::CreateObject("Excel.Application");
  excel.Let("Visible", true);
  com::Object book = excel.Get("Workbooks").ToObject().Call("Add").ToObject();
  RangeOf(excel, "A1").Let("Value", "Cash");
  RangeOf(excel, "A1").Get("Font").ToObject().Let("Bold", true);
  const std::string title = book.Get("Windows", 1L).ToObject().Get("Caption").ToString();
  window = desk.screen().WaitForWindow([&](const XWindow& x) { return desktop::IsDocumentTitle(x.title, title); });
  ASSERT_TRUE(window);
  desk.WaitForStill(window->client);
  ClickCell(desk, excel, "A1");
  desk.screen().Keys("ctrl+c");
  ClickCell(desk, excel, "C3");
  desk.screen().Keys("ctrl+v");
  EXPECT_TRUE(e2e::WaitUntil([&] { return Value(excel, "C3") == "Cash"; })) << "Ctrl+C, Ctrl+V";
  EXPECT_TRUE(RangeOf(excel, "C3").Get("Font").ToObject().Get("Bold").ToBool()) << "with the cell's format";
  desk.screen().Keys("ctrl+x");
  ClickCell(desk, excel, "D5");
  desk.screen().Keys("ctrl+v");
  EXPECT_TRUE(e2e::WaitUntil([&] { return Value(excel, "D5") == "Cash"; })) << "Ctrl+X, Ctrl+V";
  EXPECT_EQ("", Value(excel, "C3")) << "the cut cell cleared";
  desk.Save(desk.WaitForStill(window->client), "keys-excel-pasted");
  for (const win::MsgBoxRecord& b : desk.Boxes()) ADD_FAILURE() << "message box of " << b.process << ": " << b.text;
  book.Call("Close", false);
  excel.Call("Quit");
  book = excel = com::Object();
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

// A message box of the host on the screen, given the keys and answered with Enter; gone after.
void AnswerWithEnter(Desk& desk, const std::string& title) {
  std::optional<XWindow> box = desk.screen().WaitForTitle(title);
  ASSERT_TRUE(box) << "a box of " << title;
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.screen().Focused() == box->id; })) << "the box has the keys";
  // framed as Windows frames a message box: the close box, no minimise or maximise button
  std::optional<unsigned long> asked = desk.screen().MotifFunctions(box->id);
  EXPECT_TRUE(asked && (*asked & desktop::Screen::kMwmClose)) << "the close box";
  EXPECT_TRUE(asked && !(*asked & (desktop::Screen::kMwmMinimize | desktop::Screen::kMwmMaximize)))
      << "no minimise, no maximise";
  desk.Save(desk.WaitForStill(box->frame), desktop::ShotName("read-only-box"));
  desk.screen().Keys("Return");
  EXPECT_TRUE(desk.screen().WaitForNoWindow([&](const XWindow& x) { return x.id == box->id; }));
}

// An audit program typed into, then File > Exit and Yes at Word's prompt: the practice aid cancels
// Word's save and saves the document itself through Word's Save As dialog; Word ends after it.
TEST(Documents, YesAtExitsPromptSavesAnAuditProgramThroughThePracticeAidAndWordEnds) {
  Desk desk;
  com::Object word = com::CreateObject("Word.Application");
  word.Let("Visible", true);
  com::Object doc =
      word.Get("Documents").ToObject().Call("Add", "C:\\Program Files\\KZM\\YarbelAudit\\2007\\AP200.dot").ToObject();
  const std::string caption = doc.Get("Windows", 1L).ToObject().Get("Caption").ToString();
  std::optional<XWindow> window =
      desk.screen().WaitForWindow([&](const XWindow& x) { return desktop::IsDocumentTitle(x.title, caption); });
  ASSERT_TRUE(window) << caption;
  desk.WaitForStill(window->client);
  ClickIntoCell(desk, word, doc, 2, 2);
  const std::string before = CellText(doc, 2, 2);
  desk.screen().Type(" Engagement notes");
  ASSERT_TRUE(e2e::WaitUntil([&] { return CellText(doc, 2, 2) != before; })) << CellText(doc, 2, 2);
  doc = com::Object();
  ClickMenu(desk, word, {"Menu Bar", "File", "Exit"});
  AnswerWithEnter(desk, "Microsoft Word");  // Do you want to save the changes to Document1?
  AnswerWithEnter(desk, "Save As");         // the practice aid's Save As of the document
  std::string documents;
  win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
  EXPECT_TRUE(e2e::WaitUntil([&] { return std::filesystem::exists(desk.Host(documents + "\\AP200.DOC")); }))
      << "saved under the template's name";
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kWord).empty(); })) << "Word ends after the save";
  word = com::Object();
  std::vector<std::string> texts;
  for (const win::MsgBoxRecord& b : desk.Boxes()) texts.push_back(b.title + ": " + b.text);
  ASSERT_EQ(2u, texts.size()) << ::testing::PrintToString(texts);
  EXPECT_EQ("Microsoft Word: Do you want to save the changes to Document1?", texts[0]);
  EXPECT_EQ(0u, texts[1].rfind("Save As: Save Document1 as ", 0)) << texts[1];
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

// A workbook another Excel holds opens read-only in a second Excel; what a person types there is
// never dropped: Ctrl+S says the workbook is read-only and offers Save As (Cancel saves nothing),
// File > Exit asks, and Yes saves the copy under the name typed in Save As before Excel ends.
TEST(Documents, AReadOnlyWorkbookTypedIntoIsSavedUnderANewNameNeverDroppedSilently) {
  Desk desk;
  const std::string path = "C:\\users\\Public\\Documents\\AP210.xls";
  const std::string copy = "C:\\users\\Public\\Documents\\AP210 JD.xls";
  com::Object holder = com::CreateObject("Excel.Application");
  com::Object held = holder.Get("Workbooks").ToObject().Call("Add", "C:\\Program Files\\KZM\\YarbelAudit\\2007\\AP210.xlt").ToObject();
  held.Call("SaveAs", path);
  com::Object excel = com::CreateObject("Excel.Application");
  excel.Let("Visible", true);
  com::Object book = excel.Get("Workbooks").ToObject().Call("Open", path).ToObject();
  ASSERT_TRUE(book.Get("ReadOnly").ToBool()) << "the other Excel holds the file";
  EXPECT_TRUE(book.Get("Saved").ToBool()) << "opening it is no change of the user's";
  const std::string caption = book.Get("Windows", 1L).ToObject().Get("Caption").ToString();
  std::optional<XWindow> window =
      desk.screen().WaitForWindow([&](const XWindow& x) { return desktop::IsDocumentTitle(x.title, caption); });
  ASSERT_TRUE(window) << caption;
  desk.WaitForStill(window->client);
  const std::string before = Value(excel, "C8");
  ClickCell(desk, excel, "C8");
  desk.screen().Type("JD");
  desk.screen().Keys("Return");
  ASSERT_TRUE(e2e::WaitUntil([&] { return Value(excel, "C8") == "JD"; })) << Value(excel, "C8");

  // Ctrl+S: the read-only box, OK, then Save As; Cancel there saves nothing
  desk.screen().Keys("ctrl+s");
  AnswerWithEnter(desk, "Microsoft Excel");
  std::optional<FormDriver> saveAs = desk.WaitForForm("Save As");
  ASSERT_TRUE(saveAs) << "Save As after the read-only box";
  desk.Click(*saveAs, "cmdCancel");
  EXPECT_TRUE(desk.WaitForFormGone("Save As"));
  EXPECT_FALSE(book.Get("Saved").ToBool());

  // File > Exit: Yes at the prompt, OK at the read-only box, the copy's name in Save As
  const std::vector<int> hosts = desk.Pids(desktop::kExcel);
  ClickMenu(desk, excel, {"Worksheet Menu Bar", "File", "Exit"});
  AnswerWithEnter(desk, "Microsoft Excel");
  AnswerWithEnter(desk, "Microsoft Excel");
  saveAs = desk.WaitForForm("Save As");
  ASSERT_TRUE(saveAs) << "Save As at Exit";
  ASSERT_TRUE(TypeFileName(desk, *saveAs, copy));
  desk.screen().Keys("Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kExcel).size() + 1 == hosts.size(); })) << "Excel ends";
  book = excel = com::Object();
  std::vector<std::string> texts;
  for (const win::MsgBoxRecord& b : desk.Boxes()) texts.push_back(b.text);
  const std::string readOnly = "'AP210.xls' is read-only. To save a copy, click OK, then give the workbook a new name "
                               "in the Save As dialog box.";
  EXPECT_EQ((std::vector<std::string>{readOnly, "Do you want to save the changes you made to 'AP210.xls'?", readOnly}),
            texts);
  EXPECT_EQ(before, Value(holder, "C8")) << "the held workbook is as it was";
  com::Object saved = holder.Get("Workbooks").ToObject().Call("Open", copy).ToObject();
  EXPECT_EQ("JD", Value(holder, "C8")) << "the entry is in the copy";
  saved.Call("Close", false);
  held.Call("Close", false);
  holder.Call("Quit");
  saved = held = holder = com::Object();
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

}  // namespace
