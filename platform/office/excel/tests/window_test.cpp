// The workbook window on the offscreen platform: what it draws, checked on its pixels (grid lines,
// values in their cells, hidden rows and columns, pictures), and that it follows the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "event_sink.h"
#include "office/command_bars_widget.h"
#include "office/document_file.h"
#include "office/excel/odf_spreadsheet.h"
#include "testing/error_of.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "window_fixture.h"

namespace {

using namespace excel_window;

TEST_F(ExcelWindow, AFreshWorkbookShowsTheGridWithHeadersAndTheActiveCell) {
  QImage img = Shot();
  QRect b2 = At(2, 2), c3 = At(3, 3);
  ASSERT_FALSE(b2.isEmpty());
  // the grid lines at a cell's right and bottom edge, white within
  EXPECT_EQ(QColor(192, 192, 192).rgb(), img.pixel(b2.right(), b2.center().y()));
  EXPECT_EQ(QColor(192, 192, 192).rgb(), img.pixel(b2.center().x(), b2.bottom()));
  EXPECT_EQ(0, Dark(img, Inside(b2)));
  // the default geometry: 64 by 17 pixels
  EXPECT_EQ(QSize(64, 17), b2.size());
  EXPECT_EQ(b2.topLeft() + QPoint(64, 17), c3.topLeft());
  // column letters and row numbers in the headers
  EXPECT_GT(Dark(img, QRect(b2.left() + 2, 2, b2.width() - 4, 13)), 0);
  EXPECT_GT(Dark(img, QRect(2, b2.top() + 2, 36, b2.height() - 4)), 0);
  // the active cell A1 has its black border, and the name box says where it is
  QRect a1 = At(1, 1);
  EXPECT_EQ(qRgb(0, 0, 0), img.pixel(a1.left() + 1, a1.center().y()));
  EXPECT_EQ("A1", view->nameBox()->text().toStdString());
  // the whole sheet is reachable
  view->ScrollTo(65536, 256);
  EXPECT_FALSE(At(65536, 256).isEmpty());
  view->ScrollTo(70000, 300);
  EXPECT_EQ(65536, view->firstRow());
  EXPECT_EQ(256, view->firstColumn());
}

TEST_F(ExcelWindow, ValuesAreDrawnInTheirCellsAsDisplayedAndAligned) {
  const struct {
    const char* address;
    com::Variant value;
    int side;  // -1 left, 0 middle, 1 right of the cell
  } cases[] = {{"B2", com::Variant("Fee"), -1},
               {"B3", com::Variant(120), 1},
               {"B4", com::Variant(true), 0},
               {"B5", com::Variant("=1/0"), 0}};
  for (const auto& c : cases) Cell(c.address).Let("Formula", c.value);
  Cell("C6").Let("Value", 123456789012.0);  // wider than its cell: "#"s, not spilled into D6
  QImage img = Shot();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].address);
    QRect cell = At(2 + i, 2);
    int centre = DarkCentre(img, Inside(cell));
    ASSERT_GE(centre, 0);
    int third = Inside(cell).width() / 3;
    EXPECT_EQ(cases[i].side, centre < third ? -1 : centre > 2 * third ? 1 : 0) << centre;
    EXPECT_EQ(0, Dark(img, Inside(At(2 + i, 3))));
  }
  EXPECT_GT(Dark(img, Inside(At(6, 3))), 0);
  EXPECT_EQ(0, Dark(img, Inside(At(6, 4))));
  // long text runs on over the empty cells to its right, but not over a filled one
  Cell("B8").Let("Value", "A rather long caption of the lead sheet");
  Cell("B9").Let("Value", "A rather long caption of the lead sheet");
  Cell("C9").Let("Value", "x");
  img = Shot();
  EXPECT_GT(Dark(img, Inside(At(8, 3))), 0);
  QRect c9 = Inside(At(9, 3));
  EXPECT_EQ(0, Dark(img, QRect(c9.left() + 12, c9.top(), c9.width() - 12, c9.height())));
}

TEST_F(ExcelWindow, HiddenRowsAndColumnsAreLeftOutAndSizesFollowTheModel) {
  Cell("B2").Let("Value", "hidden column");
  Cell("A3").Let("Value", "hidden row");
  Cell("C2").Let("Value", "shown");
  com::Object sheet = App().Get("ActiveSheet").ToObject();
  sheet.Get("Range", "B:B").ToObject().Get("EntireColumn").ToObject().Let("Hidden", true);
  sheet.Get("Range", "A3").ToObject().Get("EntireRow").ToObject().Let("Hidden", true);
  sheet.Get("Range", "D1").ToObject().Let("ColumnWidth", 20);
  sheet.Get("Range", "A5").ToObject().Let("RowHeight", 30);
  QImage img = Shot();
  EXPECT_TRUE(At(2, 2).isEmpty());
  EXPECT_TRUE(At(3, 1).isEmpty());
  EXPECT_EQ(At(2, 1).right() + 1, At(2, 3).left());
  EXPECT_EQ(At(2, 1).bottom() + 1, At(4, 1).top());
  EXPECT_GT(Dark(img, Inside(At(2, 3))), 0);
  EXPECT_EQ(0, Dark(img, Inside(At(4, 1))));  // nothing of row 3 drawn in its place
  EXPECT_EQ(145, At(1, 4).width());            // 20 characters: 7 * 20 + 5 pixels
  EXPECT_EQ(40, At(5, 1).height());            // 30 points
}

TEST_F(ExcelWindow, APictureIsDrawnWhereItLies) {
  QImage red(12, 12, QImage::Format_RGB32);
  red.fill(Qt::red);
  std::string file = win::HostPath("C:\\users\\Public\\Documents\\tick.png");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  ASSERT_TRUE(red.save(QString::fromStdString(file)));
  com::Object sheet = App().Get("ActiveSheet").ToObject();
  com::Object c3 = Cell("C3");
  sheet.Get("Shapes").ToObject().Call("AddPicture", "C:\\users\\Public\\Documents\\tick.png", false, true,
                                      c3.Get("Left"), c3.Get("Top"), 9, 9);
  QImage img = Shot();
  QRect at = At(3, 3);
  EXPECT_EQ(qRgb(255, 0, 0), img.pixel(at.topLeft() + QPoint(5, 5)));
  EXPECT_NE(qRgb(255, 0, 0), img.pixel(at.topLeft() + QPoint(20, 5)));
  // scrolled, it moves with its cell
  view->ScrollTo(2, 2);
  img = Shot();
  EXPECT_EQ(qRgb(255, 0, 0), img.pixel(At(3, 3).topLeft() + QPoint(5, 5)));
}

TEST_F(ExcelWindow, ChangesThroughAutomationReachTheWindowOnceTheEventsRan) {
  QImage before = Shot();
  ASSERT_EQ(0, Dark(before, Inside(At(4, 2))));
  for (int i = 1; i <= 50; ++i) Cell("B4").Let("Value", i);  // one redraw for all of them
  EXPECT_EQ("A1", view->nameBox()->text().toStdString());
  Cell("D7").Call("Select");
  QImage after = Shot();
  EXPECT_GT(Dark(after, Inside(At(4, 2))), 0);
  EXPECT_EQ("D7", view->nameBox()->text().toStdString());
  EXPECT_EQ(qRgb(0, 0, 0), after.pixel(At(7, 4).left() + 1, At(7, 4).center().y()));
  // a sheet renamed and one added through automation show in the tabs
  App().Get("ActiveSheet").ToObject().Let("Name", "Lead");
  doc->Me().Get("Worksheets").ToObject().Call("Add");
  Settle();
  QStringList names;
  for (int i = 0; i < view->tabs()->count(); ++i) names << view->tabs()->tabText(i);
  EXPECT_TRUE(names.contains("Lead")) << names.join(",").toStdString();
  EXPECT_EQ(4, view->tabs()->count());
}

TEST_F(ExcelWindow, ClickingASheetTabActivatesItsSheet) {
  auto sink = Follow(App(), office::Host::Excel);
  doc->Me().Get("Worksheets", 2).ToObject().Get("Range", "A1").ToObject().Let("Value", "second sheet");
  QTabBar* tabs = view->tabs();
  ASSERT_EQ(3, tabs->count());
  EXPECT_EQ(0, tabs->currentIndex());
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  Settle();
  EXPECT_EQ("Sheet2", App().Get("ActiveSheet").ToObject().Get("Name").ToString());
  EXPECT_EQ(1, tabs->currentIndex());
  EXPECT_NE(sink->log.end(), std::find(sink->log.begin(), sink->log.end(), "SheetActivate(Sheet2)"));
  EXPECT_GT(Dark(Shot(), Inside(At(1, 1))), 0);
}

// The Formatting bar's Font and Font Size boxes show the active cell's font and follow the
// selection; a pick or a typed size goes to the selected cells; a size Excel refuses says so.
TEST_F(ExcelWindow, TheFontBoxesShowTheActiveCellsFontAndApplyTheUsersPick) {
  auto box = [&](const char* caption) -> QComboBox* {
    for (QToolBar* t : doc->view()->bars()->toolBars())
      if (auto* b = t->findChild<QComboBox*>(caption)) return b;
    return nullptr;
  };
  Settle();
  QComboBox *font = box("&Font:"), *size = box("&Font Size:");
  ASSERT_TRUE(font && size);
  Cell("B2").Get("Font").ToObject().Let("Name", "DejaVu Sans Mono");
  Cell("B2").Get("Font").ToObject().Let("Size", 14.5);
  Settle();
  const struct {
    const char* cell;
    const char* font;
    const char* size;
  } cases[] = {{"A1", "Arial", "10"}, {"B2", "DejaVu Sans Mono", "14.5"}, {"C3", "Arial", "10"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    Cell(c.cell).Call("Select");
    Settle();
    EXPECT_EQ(c.font, font->currentText().toStdString());
    EXPECT_EQ(c.size, size->currentText().toStdString());
  }
  // C3 selected: a size typed, then a face picked
  size->lineEdit()->setFocus();
  size->lineEdit()->setText("12");
  QTest::keyClick(size->lineEdit(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(12.0, Cell("C3").Get("Font").ToObject().Get("Size").ToDouble());
  const int mono = font->findText("DejaVu Sans Mono");
  ASSERT_GE(mono, 0);
  emit font->activated(mono);
  Settle();
  EXPECT_EQ("DejaVu Sans Mono", Cell("C3").Get("Font").ToObject().Get("Name").ToString());
  EXPECT_EQ("Arial", Cell("A1").Get("Font").ToObject().Get("Name").ToString());
  win::ClearMsgBoxTranscript();
  win::ScriptMsgBoxAnswer(win::vbOK);
  size->lineEdit()->setFocus();
  size->lineEdit()->setText("500");
  QTest::keyClick(size->lineEdit(), Qt::Key_Return);
  Settle();
  std::vector<win::MsgBoxRecord> boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("The number must be between 1 and 409.", boxes[0].text);
  EXPECT_EQ(12.0, Cell("C3").Get("Font").ToObject().Get("Size").ToDouble());
}

// Wrapped text: lines broken at words inside the cell (a word too long at characters), a line of the
// font apart, the row fitted to them unless its height was set, placed by the vertical alignment;
// nothing runs on into the empty neighbour. A merged area wraps in its whole width.
TEST_F(ExcelWindow, WrappedTextIsDrawnInLinesInsideItsCell) {
  namespace xl = office::excel;
  const char* header = "Prior year signed accounts";  // "Prior year" / "signed" / "accounts"
  App().Get("ActiveSheet").ToObject().Get("Range", "B:E").ToObject().Let("ColumnWidth", 12);  // 89 pixels
  Cell("B2").Let("Value", header);
  Cell("B2").Let("WrapText", true);
  QImage img = Shot();
  const QRect b2 = At(2, 2);
  EXPECT_EQ(3 * 17, b2.height()) << "the row fits three lines";
  EXPECT_DOUBLE_EQ(38.25, Cell("B2").Get("RowHeight").ToDouble());
  const auto lines = DarkBands(img, b2.adjusted(0, 0, -1, -1));
  ASSERT_EQ(3u, lines.size());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(lines[i].first, b2.top() + 17 * i);
    EXPECT_LE(lines[i].second, b2.top() + 17 * (i + 1));
  }
  EXPECT_EQ(0, Dark(img, At(2, 3))) << "nothing runs on into C2";
  EXPECT_EQ(Dark(img, b2), Dark(img, b2.adjusted(1, 0, -2, 0))) << "the lines keep off the cell's edges";

  // a set height stays; the lines sit as the vertical alignment says
  Cell("A4").Let("RowHeight", 67.5);  // 90 pixels
  const struct {
    const char* cell;
    int col;
    int align;
  } cases[] = {{"B4", 2, xl::xlTop}, {"C4", 3, xl::xlCenter}, {"D4", 4, xl::xlBottom}, {"E4", 5, xl::xlDistributed}};
  for (const auto& c : cases) {
    Cell(c.cell).Let("Value", header);
    Cell(c.cell).Let("WrapText", true);
    Cell(c.cell).Let("VerticalAlignment", c.align);
  }
  img = Shot();
  EXPECT_DOUBLE_EQ(67.5, Cell("B4").Get("RowHeight").ToDouble());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    const QRect box = At(4, c.col);
    const auto bands = DarkBands(img, box.adjusted(0, 0, -1, -1));
    ASSERT_EQ(3u, bands.size());
    const int above = bands.front().first - box.top(), below = box.bottom() - bands.back().second;
    if (c.align == xl::xlCenter) {
      EXPECT_NEAR(above, below, 4);
    } else {
      // at the top, the bottom, or spread over the whole height
      EXPECT_EQ(c.align != xl::xlBottom, above < 17) << above;
      EXPECT_EQ(c.align != xl::xlTop, below < 17) << below;
    }
  }

  // a word wider than the cell breaks between its characters
  Cell("B6").Let("Value", "Reconciliations");
  Cell("B6").Let("ColumnWidth", 5);
  Cell("B6").Let("WrapText", true);
  img = Shot();
  EXPECT_GE(DarkBands(img, At(6, 2).adjusted(0, 0, -1, -1)).size(), 2u);
  EXPECT_EQ(0, Dark(img, At(6, 3)));

  // a merged area wraps within its width and keeps its rows' height
  Cell("C8:D8").Call("Merge");
  Cell("C8").Let("Value", "Revenue is recognised when control passes to the customer");
  Cell("C8").Let("WrapText", true);
  Cell("A8").Let("RowHeight", 25.5);
  img = Shot();
  const QRect merged = At(8, 3);
  EXPECT_EQ(2 * 89, merged.width());
  EXPECT_EQ(2u, DarkBands(img, merged.adjusted(0, 0, -1, -1)).size());
  EXPECT_GT(Dark(img, merged.adjusted(merged.width() / 2, 0, 0, 0)), 0) << "the lines use D8's part";
  EXPECT_EQ(0, Dark(img, At(8, 5)));
  EXPECT_DOUBLE_EQ(25.5, Cell("C8").Get("RowHeight").ToDouble());

  // unwrapped, the same text runs on over the empty cell to its right again, on one line
  Cell("B2").Let("WrapText", false);
  img = Shot();
  EXPECT_EQ(17, At(2, 2).height());
  EXPECT_GT(Dark(img, At(2, 3)), 0);
  EXPECT_EQ(1u, DarkBands(img, At(2, 2).adjusted(0, 0, -1, -1)).size());
}

}  // namespace

// Window.PointsToScreenPixelsX/Y: a cell's Left and Top in points land on its drawn corner on the
// screen, with the grid scrolled, a wide column and a hidden row before it too.
TEST_F(ExcelWindow, PointsOfACellLandOnItsCornerOnTheScreen) {
  com::Object window = App().Get("ActiveWindow").ToObject();
  Cell("B1").Let("ColumnWidth", 30);
  Cell("A3").Get("EntireRow").ToObject().Let("Hidden", true);
  const struct {
    const char* address;
    int row, col;
    int firstRow, firstCol;  // scrolled to
  } cases[] = {{"A1", 1, 1, 1, 1}, {"C4", 4, 3, 1, 1}, {"D10", 10, 4, 1, 1}, {"F30", 30, 6, 20, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    view->ScrollTo(c.firstRow, c.firstCol);
    Settle();
    com::Object r = Cell(c.address);
    const QPoint corner = view->grid()->mapToGlobal(At(c.row, c.col).topLeft());
    EXPECT_EQ(corner.x(), window.Call("PointsToScreenPixelsX", r.Get("Left")).ToLong());
    EXPECT_EQ(corner.y(), window.Call("PointsToScreenPixelsY", r.Get("Top")).ToLong());
  }
  app->SetVisible(false);
  EXPECT_THROW(window.Call("PointsToScreenPixelsX", 0), vb::Error) << "no window on the screen";
}

// Application.Calculation, Calculate and CalculateFull: manual mode leaves formulas as they were
// until asked, in every open workbook and in one added after the switch; automatic again computes.
TEST_F(ExcelWindow, ManualCalculationWaitsForCalculateInEveryWorkbook) {
  com::Object xl = App();
  EXPECT_EQ(office::excel::xlCalculationAutomatic, xl.Get("Calculation").ToLong());
  Cell("A1").Let("Value", 2);
  Cell("B1").Let("Formula", "=A1*3");
  EXPECT_EQ(6, Cell("B1").Get("Value").ToLong());
  xl.Let("Calculation", office::excel::xlCalculationManual);
  EXPECT_EQ(office::excel::xlCalculationManual, xl.Get("Calculation").ToLong());
  com::Object first = App().Get("ActiveSheet").ToObject();
  Cell("A1").Let("Value", 5);
  EXPECT_EQ(6, first.Get("Range", "B1").ToObject().Get("Value").ToLong());
  // a workbook added now is manual too
  auto second = app->documents().Add("");
  Cell("A1").Let("Value", 1);
  Cell("B1").Let("Formula", "=A1+1");
  Cell("A1").Let("Value", 10);
  const long before = Cell("B1").Get("Value").ToLong();
  xl.Call("Calculate");
  EXPECT_EQ(15, first.Get("Range", "B1").ToObject().Get("Value").ToLong());
  EXPECT_EQ(11, Cell("B1").Get("Value").ToLong());
  EXPECT_NE(11, before);
  Cell("A1").Let("Value", 20);
  xl.Call("CalculateFull");
  EXPECT_EQ(21, Cell("B1").Get("Value").ToLong());
  Cell("A1").Let("Value", 30);
  xl.Let("Calculation", office::excel::xlCalculationAutomatic);
  EXPECT_EQ(31, Cell("B1").Get("Value").ToLong());
  Cell("A1").Let("Value", 40);
  EXPECT_EQ(41, Cell("B1").Get("Value").ToLong());
  EXPECT_EQ(1004, testing_support::ErrorOf([&] { xl.Let("Calculation", 7); }));
  second->Close(0);
}

// A save writes the sheets into the file from the model and lets them go from the file's tree once
// the file is written: the workbook holds its cells once, and each save writes them again.
TEST_F(ExcelWindow, ASaveLeavesNoSheetInTheFilesTreeAndWritesThemAllEachTime) {
  win::CreateDirectory("C:\\Work");
  Cell("A1").Let("Value", "Client");
  Cell("B2").Let("Formula", "=20*2");
  auto tables = [this] {
    int n = 0;
    for (xmlNodePtr c = doc->file().Content()->children; c; c = c->next) n += c->type == XML_ELEMENT_NODE;
    return n;
  };
  auto read = [](const char* address) {
    auto file = office::DocumentFile::Load("C:\\Work\\Book.xls", office::Host::Excel, office::excel::NewBookReader());
    std::shared_ptr<office::excel::Book> book = office::excel::TakeReadBook(*file);
    return book->sheets.front()->text(address[1] - '0', address[0] - 'A' + 1);
  };
  doc->Me().Call("SaveAs", "C:\\Work\\Book.xls");
  EXPECT_EQ(0, tables());
  EXPECT_EQ("Client", read("A1"));
  EXPECT_EQ("40", read("B2"));
  Cell("A1").Let("Value", "Client 2026");
  doc->Me().Call("Save");
  EXPECT_EQ(0, tables());
  EXPECT_EQ("Client 2026", read("A1"));
  EXPECT_EQ("40", read("B2"));
}
