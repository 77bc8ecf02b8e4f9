// A worksheet printed to the machine's PDF printer, its page read back as pixels (pdftoppm at
// 96 dpi, one pixel a pixel of the window): wrapped cells print in lines inside their cell or merged
// area as the window draws them, unwrapped text on one line as before.
#include <gtest/gtest.h>

#include <QImage>

#include "testing/pdf.h"
#include "window_fixture.h"

namespace {

using namespace excel_window;
namespace xl = office::excel;

class ExcelPrint : public ExcelWindow {
 protected:
  com::Object Sheet() { return App().Get("ActiveSheet").ToObject(); }
  // Where a range lies on the printed page, in pixels: the print area starts at A1, inside the
  // page's left and top margins.
  QRect OnPage(const char* address) {
    com::Object r = Sheet().Get("Range", address).ToObject();
    com::Object setup = Sheet().Get("PageSetup").ToObject();
    const double px = 96.0 / 72.0;
    const int left = static_cast<int>(std::lround((setup.Get("LeftMargin").ToDouble() + r.Get("Left").ToDouble()) * px));
    const int top = static_cast<int>(std::lround((setup.Get("TopMargin").ToDouble() + r.Get("Top").ToDouble()) * px));
    return QRect(left, top, static_cast<int>(std::lround(r.Get("Width").ToDouble() * px)),
                 static_cast<int>(std::lround(r.Get("Height").ToDouble() * px)));
  }
  QImage PrintedPage() {
    std::vector<std::string> seen = testing_support::PdfFiles(PdfFolder());
    const com::Variant none = com::Variant::Missing();
    Sheet().Call("PrintOut", none, none, none, none, none, true);  // PrintToFile: the PDF printer
    std::vector<std::string> added = testing_support::NewPdfFiles(PdfFolder(), &seen);
    if (added.size() != 1 || testing_support::PdfPageCount(added[0]) != 1) return QImage();
    const std::string png = m.dir() + "/printed.png";
    if (!testing_support::PdfPagePng(added[0], 1, 96, png)) return QImage();
    return QImage(QString::fromStdString(png));
  }
};

// Each cell's lines on the page: how many, placed by the vertical alignment, and whether its text
// runs on into the empty cell to its right (unwrapped only). A fitted row shows its lines where
// the window shows them; a merged area wraps in its whole width and clips to its rows.
TEST_F(ExcelPrint, WrappedCellsPrintInLinesInsideTheirCellAsTheWindowDrawsThem) {
  const char* header = "Prior year signed accounts";  // "Prior year" / "signed" / "accounts"
  for (const char* c : {"B:B", "D:D", "F:F"}) Sheet().Get("Range", c).ToObject().Let("ColumnWidth", 12);
  Sheet().Get("PageSetup").ToObject().Let("PrintArea", "$A$1:$I$8");
  Cell("A4").Let("RowHeight", 67.5);
  Cell("A6").Let("RowHeight", 25.5);
  Cell("C6:D6").Call("Merge");
  const struct {
    const char* cell;
    const char* area;  // the cell or its merged area
    const char* text;
    bool wrap;
    int align;
    std::size_t lines;
    bool nearTop, nearBottom;  // its lines less than a line from the cell's top, its bottom
    const char* neighbour;  // empty, to the right
    bool runsOn;
  } cases[] = {
      {"B2", "B2", header, true, xl::xlBottom, 3, true, true, "C2", false},
      {"B4", "B4", header, true, xl::xlTop, 3, true, false, "C4", false},
      {"D4", "D4", header, true, xl::xlCenter, 3, false, false, "E4", false},
      {"F4", "F4", header, true, xl::xlBottom, 3, false, true, "G4", false},
      {"H2", "H2", header, false, xl::xlBottom, 1, false, true, "I2", true},
      // three lines in two lines' height: the third is cut off at the area's bottom
      {"C6", "C6:D6", "Revenue is recognised when control passes to the customer", true, xl::xlTop, 2, true, true, "E6",
       false},
  };
  for (const auto& c : cases) {
    Cell(c.cell).Let("Value", c.text);
    Cell(c.cell).Let("WrapText", c.wrap);
    Cell(c.cell).Let("VerticalAlignment", c.align);
  }
  const QImage window = Shot();
  const QImage page = PrintedPage();
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(QSize(816, 1056), page.size()) << "a letter page at 96 dpi";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    const QRect box = OnPage(c.area);
    const auto lines = DarkBands(page, box.adjusted(0, 0, -1, -1));
    ASSERT_EQ(c.lines, lines.size()) << testing::PrintToString(lines);
    const int above = lines.front().first - box.top(), below = box.bottom() - lines.back().second;
    EXPECT_EQ(c.nearTop, above < 17) << above;
    EXPECT_EQ(c.nearBottom, below < 17) << below;
    if (c.align == xl::xlCenter) {
      EXPECT_NEAR(above, below, 4);
    }
    EXPECT_EQ(c.runsOn, Dark(page, OnPage(c.neighbour)) > 0);
    if (!c.runsOn) {
      EXPECT_EQ(Dark(page, box), Dark(page, box.adjusted(1, 0, -2, 0))) << "the lines keep off the cell's edges";
    }
  }
  // the fitted row's lines where the window has them
  const QRect b2 = At(2, 2), printed = OnPage("B2");
  const auto shown = DarkBands(window, b2.adjusted(0, 0, -1, -1));
  const auto lines = DarkBands(page, printed.adjusted(0, 0, -1, -1));
  ASSERT_EQ(shown.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(shown[i].first - b2.top(), lines[i].first - printed.top(), 1);
    EXPECT_NEAR(shown[i].second - b2.top(), lines[i].second - printed.top(), 1);
  }
  // the merged area's lines use D6's part, and nothing spills into the rows around it
  const QRect merged = OnPage("C6:D6");
  EXPECT_GT(Dark(page, merged.adjusted(merged.width() / 2, 0, 0, 0)), 0);
  EXPECT_EQ(0, Dark(page, OnPage("C5:E5")) + Dark(page, OnPage("C7:E7")));
}

}  // namespace
