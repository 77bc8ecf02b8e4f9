// A worksheet printed to the machine's PDF printer, its page read back as pixels (pdftoppm at
// 96 dpi, one pixel a pixel of the window): wrapped cells print in lines inside their cell or merged
// area as the window draws them, unwrapped text on one line as before.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <set>

#include "testing/pdf.h"
#include "ui/automation.h"
#include "vb/error.h"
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
  // The PDF that a print made (the one file added to the documents folder); "" when none or more.
  std::string Printed(const std::function<void()>& print) {
    std::vector<std::string> seen = testing_support::PdfFiles(PdfFolder());
    print();
    std::vector<std::string> added = testing_support::NewPdfFiles(PdfFolder(), &seen);
    return added.size() == 1 ? added[0] : std::string();
  }
  void PrintToPdf(const com::Object& what) {
    const com::Variant none = com::Variant::Missing();
    what.Call("PrintOut", none, none, none, none, none, true);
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

// The words of a page whose text starts so ("r" the body's cells, "h" the header's, "f" the
// footer's).
std::vector<testing_support::PdfWord> Words(const testing_support::PdfPage& page, char first) {
  std::vector<testing_support::PdfWord> out;
  for (const auto& w : page.words)
    if (!w.text.empty() && w.text[0] == first) out.push_back(w);
  return out;
}

// The header at the header margin, the footer at the footer margin, their fields filled in on each
// page (the page's number, the count, the sheet, the file); a header taller than the top margin
// pushes the body down, so that no body line prints under it and no row is lost.
TEST_F(ExcelPrint, HeadersAndFootersPrintTheirFieldsOutsideTheBodyOnEveryPage) {
  for (int r = 1; r <= 120; ++r) Cell(("A" + std::to_string(r)).c_str()).Let("Value", "r" + std::to_string(r));
  com::Object setup = Sheet().Get("PageSetup").ToObject();
  setup.Let("LeftHeader", "h&A");
  setup.Let("CenterHeader", "hOne\nhTwo\nhThree\n&14hFour");
  setup.Let("RightHeader", "hPage &P of &N");
  setup.Let("LeftFooter", "f&F");
  setup.Let("RightFooter", "f&&&P");
  const std::string pdf = Printed([&] { PrintToPdf(Sheet()); });
  ASSERT_FALSE(pdf.empty());
  const std::vector<testing_support::PdfPage> pages = testing_support::PdfPages(pdf);
  ASSERT_GE(pages.size(), 3u);
  std::set<int> rows;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    const auto header = Words(pages[i], 'h'), footer = Words(pages[i], 'f'), body = Words(pages[i], 'r');
    std::vector<std::string> headerWords;
    std::string footerText;
    double headerBottom = 0, footerTop = 1e9;
    for (const auto& w : header) {
      headerWords.push_back(w.text);
      headerBottom = std::max(headerBottom, w.yMax);
    }
    std::sort(headerWords.begin(), headerWords.end());
    for (const auto& w : footer) {
      footerText += w.text + " ";
      footerTop = std::min(footerTop, w.yMin);
    }
    EXPECT_EQ((std::vector<std::string>{"hFour", "hOne", "hPage", "hSheet1", "hThree", "hTwo"}), headerWords);
    auto at = std::find_if(pages[i].words.begin(), pages[i].words.end(), [](const auto& w) { return w.text == "hPage"; });
    ASSERT_GE(std::distance(at, pages[i].words.end()), 4);
    EXPECT_EQ(std::to_string(i + 1) + " of " + std::to_string(pages.size()), at[1].text + " " + at[2].text + " " + at[3].text);
    EXPECT_EQ("fBook1 f&" + std::to_string(i + 1) + " ", footerText);
    ASSERT_FALSE(body.empty());
    EXPECT_NEAR(36, header.front().yMin, 4) << "the header at the header margin";
    EXPECT_NEAR(pages[i].height - 36 - 11, footerTop, 4) << "the footer's line ends at the footer margin";
    for (const auto& w : body) {
      EXPECT_GT(w.yMin, headerBottom) << w.text << " under the header";
      EXPECT_LT(w.yMax, footerTop) << w.text << " under the footer";
      rows.insert(std::atoi(w.text.c_str() + 1));
    }
  }
  EXPECT_EQ(120u, rows.size()) << "every row printed once";
}

// A work paper's page set-up (landscape, one page wide, gridlines, a print range, a repeated row, a
// header) prints the same pages after SaveAs and Open: the file keeps it.
TEST_F(ExcelPrint, AWorkPaperPrintsTheSamePagesAfterSaveAsAndOpen) {
  for (int c = 1; c <= 12; ++c) Sheet().Get("Cells", 1, c).ToObject().Let("ColumnWidth", 14);
  for (int r = 1; r <= 150; ++r)
    for (int c = 1; c <= 12; c += 3) Sheet().Get("Cells", r, c).ToObject().Let("Value", "c" + std::to_string(r * 100 + c));
  Cell("A1").Let("Value", "Heading");
  com::Object setup = Sheet().Get("PageSetup").ToObject();
  setup.Let("Orientation", office::excel::xlLandscape);
  setup.Let("Zoom", false);
  setup.Let("FitToPagesWide", 1);
  setup.Let("FitToPagesTall", false);
  setup.Let("PrintGridlines", true);
  setup.Let("PrintArea", "$A$1:$L$140");
  setup.Let("PrintTitleRows", "$1:$1");
  setup.Let("CenterHeader", "Lead &P");
  auto print = [&](const com::Object& sheet) {
    std::vector<std::string> texts;
    const std::string pdf = Printed([&] { PrintToPdf(sheet); });
    for (const auto& page : testing_support::PdfPages(pdf)) {
      std::string t = std::to_string(std::lround(page.width)) + "x" + std::to_string(std::lround(page.height)) + ":";
      for (const auto& w : page.words) t += " " + w.text;
      texts.push_back(t);
    }
    return texts;
  };
  const std::vector<std::string> before = print(Sheet());
  ASSERT_GE(before.size(), 2u);
  EXPECT_EQ(0u, before[0].rfind("792x612: Lead 1 Heading", 0)) << before[0];
  EXPECT_NE(std::string::npos, before[1].find("Lead 2 Heading")) << "the title row on the next page: " << before[1];
  EXPECT_NE(std::string::npos, before.back().find("c14010")) << before.back();
  EXPECT_EQ(std::string::npos, before.back().find("c14110")) << "past the print area";

  std::string path;
  win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &path);
  path += "\\Lead.xls";
  doc->Me().Call("SaveAs", path);
  doc->Close(0);
  com::Object reopened = App().Get("Workbooks").ToObject().Call("Open", path).ToObject();
  doc = app->documents().active();
  // the same pages, but for the file's name
  EXPECT_EQ(before, print(reopened.Get("ActiveSheet").ToObject()));
}

// Range.PrintOut prints that range; File > Print prints the selection, the active sheet or the
// entire workbook as its dialog chooses. Print Preview and Page Break Preview are not offered.
TEST_F(ExcelPrint, ARangeTheSelectionTheSheetOrTheEntireWorkbookPrint) {
  Cell("A1").Let("Value", "first");
  Cell("C5").Let("Value", "inside");
  Cell("D6").Let("Value", "corner");
  App().Get("ActiveWorkbook").ToObject().Get("Worksheets", 2).ToObject().Get("Range", "B2").ToObject().Let("Value", "second");
  auto texts = [](const std::string& pdf) {
    std::vector<std::string> out;
    for (const std::string& t : testing_support::PdfPageTexts(pdf)) out.push_back(testing_support::Squeezed(t));
    return out;
  };
  const std::vector<std::string> range = texts(Printed([&] { PrintToPdf(Cell("C5:D6")); }));
  EXPECT_EQ(std::vector<std::string>{"inside corner"}, range);

  ui::automation::ScriptDialogs(true);
  using ui::automation::DialogScript;
  Cell("C5").Call("Select");
  const struct {
    const char* choice;
    std::vector<std::string> pages;
  } cases[] = {
      {nullptr, {"first inside corner"}},  // the active sheet, as the dialog starts
      {"optSelection", {"inside"}},
      {"optEntireWorkbook", {"first inside corner", "second"}},
      {"optActiveSheets", {"first inside corner"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice ? c.choice : "as it starts");
    DialogScript script;
    if (c.choice) script.Set(c.choice, "Value", true);
    ui::automation::ScriptDialog("frmPrint", script.Press("cmdOK"));
    const std::string pdf = Printed([&] { App().Get("KitraUserActions").ToObject().Call("Print", doc->name()); });
    EXPECT_EQ(c.pages, texts(pdf));
  }
  ui::automation::ScriptDialogs(false);

  com::Object bars = App().Get("CommandBars").ToObject();
  com::Object file = bars.Get("Item", "Worksheet Menu Bar").ToObject().Get("Controls").ToObject().Get("Item", "File").ToObject();
  EXPECT_FALSE(file.Get("Controls").ToObject().Get("Item", "Print Preview").ToObject().Get("Enabled").ToBool());
  com::Object view = bars.Get("Item", "Worksheet Menu Bar").ToObject().Get("Controls").ToObject().Get("Item", "View").ToObject();
  for (const char* caption : {"Header and Footer...", "Page Break Preview"})
    EXPECT_FALSE(view.Get("Controls").ToObject().Get("Item", caption).ToObject().Get("Enabled").ToBool()) << caption;
  EXPECT_FALSE(bars.Get("Item", "Standard").ToObject().Get("Controls").ToObject().Get("Item", "Print Preview").ToObject().Get("Enabled").ToBool());
}

// A row's page break of the file starts a page there while the row keeps its height; the row
// numbers and column letters print beside and above the cells with PrintHeadings.
TEST_F(ExcelPrint, AFilesRowPageBreakStartsAPageAndTheHeadingsPrint) {
  std::string rows;
  for (int r = 1; r <= 6; ++r)
    rows += std::string("<table:table-row table:style-name=\"") + (r == 4 ? "roBreak" : "ro") +
            "\"><table:table-cell office:value-type=\"string\"><text:p>v" + std::to_string(r) + "</text:p></table:table-cell></table:table-row>";
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
      "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:automatic-styles>"
      "<style:style style:name=\"ro\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"12.75pt\"/></style:style>"
      "<style:style style:name=\"roBreak\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"12.75pt\" fo:break-before=\"page\"/></style:style>"
      "<style:style style:name=\"ta\" style:family=\"table\" style:master-page-name=\"P\"/>"
      "<style:page-layout style:name=\"pm\"><style:page-layout-properties fo:page-width=\"8.5in\" fo:page-height=\"11in\" style:print=\"headers\"/></style:page-layout>"
      "</office:automatic-styles><office:master-styles><style:master-page style:name=\"P\" style:page-layout-name=\"pm\"/></office:master-styles>"
      "<office:body><office:spreadsheet><table:table table:name=\"Breaks\" table:style-name=\"ta\"><table:table-column/>" + rows +
      "</table:table></office:spreadsheet></office:body></office:document>";
  m.prefix().writeHostFile(m.prefix().host("C:\\users\\Public\\Breaks.xls"), xml);
  com::Object wb = App().Get("Workbooks").ToObject().Call("Open", "C:\\users\\Public\\Breaks.xls").ToObject();
  com::Object sheet = wb.Get("ActiveSheet").ToObject();
  auto pages = [&] {
    std::vector<std::string> out;
    for (const std::string& t : testing_support::PdfPageTexts(Printed([&] { PrintToPdf(sheet); }))) out.push_back(testing_support::Squeezed(t));
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"A 1 v1 2 v2 3 v3", "A 4 v4 5 v5 6 v6"}), pages());
  sheet.Get("PageSetup").ToObject().Let("PrintHeadings", false);
  sheet.Get("Range", "A4").ToObject().Let("RowHeight", 20);
  EXPECT_EQ((std::vector<std::string>{"v1 v2 v3 v4 v5 v6"}), pages()) << "a row given a new height loses the file's break";
  wb.Call("Close", false);
}

// A workbook file of cells with notes, as a spreadsheet program writes them: on Lead a hidden note
// at B2 (its author and two paragraphs) and one shown at D5 where the sheet shows it; on Many a
// note in each of A1:A70, for the pages that list them.
std::string NotesWorkbook() {
  std::string many;
  for (int r = 1; r <= 70; ++r)
    many += "<table:table-row><table:table-cell office:value-type=\"string\"><office:annotation><text:p>n" +
            std::to_string(r) +
            " checked against the ledger and the bank letter for the year</text:p></office:annotation><text:p>c" +
            std::to_string(r) + "</text:p></table:table-cell></table:table-row>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
         "office:version=\"1.3\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet>"
         "<table:table table:name=\"Lead\"><table:table-column table:number-columns-repeated=\"6\"/>"
         "<table:table-row><table:table-cell "
         "office:value-type=\"string\"><text:p>vTop</text:p></table:table-cell></table:table-row>"
         "<table:table-row><table:table-cell/><table:table-cell office:value-type=\"float\" "
         "office:value=\"12\"><office:annotation>"
         "<dc:creator>M. Okafor</dc:creator><dc:date>2025-02-10T09:30:00</dc:date><text:p>Agreed to the "
         "monthly</text:p>"
         "<text:p>management "
         "accounts.</text:p></office:annotation><text:p>12</text:p></table:table-cell></table:table-row>"
         "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell/></table:table-row>"
         "<table:table-row><table:table-cell table:number-columns-repeated=\"3\"/><table:table-cell "
         "office:value-type=\"string\">"
         "<office:annotation office:display=\"true\" svg:x=\"2.1in\" svg:y=\"0.05in\" svg:width=\"1.2in\" "
         "svg:height=\"0.45in\">"
         "<text:p>Query the prior "
         "year</text:p></office:annotation><text:p>vAsked</text:p></table:table-cell></table:table-row>"
         "<table:table-row><table:table-cell table:number-columns-repeated=\"5\"/><table:table-cell "
         "office:value-type=\"string\">"
         "<text:p>vEdge</text:p></table:table-cell></table:table-row>"
         "</table:table><table:table table:name=\"Many\"><table:table-column/>" +
         many + "</table:table></office:spreadsheet></office:body></office:document>";
}

// Notes print as PrintComments says: none by default (the file's page style does not ask for them),
// listed on pages of their own after the sheet's ("Cell:", "Comment:" and the author), or the shown
// ones where the sheet shows them.
TEST_F(ExcelPrint, TheCellsNotesPrintAsPrintCommentsSays) {
  m.prefix().writeHostFile(m.prefix().host("C:\\users\\Public\\Notes.xls"), NotesWorkbook());
  com::Object wb = App().Get("Workbooks").ToObject().Call("Open", "C:\\users\\Public\\Notes.xls").ToObject();
  com::Object lead = wb.Get("Worksheets", "Lead").ToObject();
  com::Object setup = lead.Get("PageSetup").ToObject();
  setup.Let("CenterHeader", "hPage &P of &N");
  EXPECT_EQ(xl::xlPrintNoComments, setup.Get("PrintComments").ToLong());
  auto pages = [&](const com::Object& sheet) {
    std::vector<std::string> out;
    for (const std::string& t : testing_support::PdfPageTexts(Printed([&] { PrintToPdf(sheet); })))
      out.push_back(testing_support::Squeezed(t));
    return out;
  };
  const std::string cells = "vTop 12 vAsked vEdge";
  const struct {
    int printComments;
    std::vector<std::string> pages;
  } cases[] = {
      {xl::xlPrintNoComments, {"hPage 1 of 1 " + cells}},
      {xl::xlPrintSheetEnd,
       {"hPage 1 of 2 " + cells,
        "hPage 2 of 2 Cell: B2 Comment: M. Okafor: Agreed to the monthly management accounts. Cell: D5 Comment: Query "
        "the prior year"}},
      // (the shown note's words between the cells' lines)
      {xl::xlPrintInPlace, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printComments);
    setup.Let("PrintComments", c.printComments);
    EXPECT_EQ(c.printComments, setup.Get("PrintComments").ToLong());
    const std::vector<std::string> printed = pages(lead);
    if (!c.pages.empty()) {
      EXPECT_EQ(c.pages, printed);
    } else {
      EXPECT_EQ(1u, printed.size());
    }
    const bool shown = std::any_of(printed.begin(), printed.end(),
                                   [](const std::string& t) { return t.find("Query the prior") != std::string::npos; });
    EXPECT_EQ(c.printComments != xl::xlPrintNoComments, shown);
  }
  // the shown note stands where the sheet shows it, its box over the cells
  const std::string pdf = Printed([&] { PrintToPdf(lead); });
  const std::vector<testing_support::PdfPage> placed = testing_support::PdfPages(pdf);
  ASSERT_EQ(1u, placed.size());
  auto query =
      std::find_if(placed[0].words.begin(), placed[0].words.end(), [](const auto& w) { return w.text == "Query"; });
  ASSERT_NE(placed[0].words.end(), query);
  const double left = setup.Get("LeftMargin").ToDouble(), top = setup.Get("TopMargin").ToDouble();
  EXPECT_NEAR(left + 2.1 * 72 + 2, query->xMin, 3);
  EXPECT_NEAR(top + 0.05 * 72 + 2, query->yMin, 4);
  EXPECT_EQ(std::string::npos, testing_support::PdfPageTexts(pdf)[0].find("Agreed")) << "a hidden note is not shown";
  EXPECT_THROW(setup.Let("PrintComments", 2), vb::Error);

  // seventy notes run over pages of their own, each note's two lines on one page
  com::Object many = wb.Get("Worksheets", "Many").ToObject();
  many.Get("PageSetup").ToObject().Let("PrintComments", xl::xlPrintSheetEnd);
  const std::vector<std::string> listed = pages(many);
  ASSERT_GE(listed.size(), 3u);
  EXPECT_EQ(std::string::npos, listed[0].find("Cell:")) << "the cells' own page first";
  for (int r = 1; r <= 70; ++r) {
    const std::string note = "Cell: A" + std::to_string(r) + " Comment: n" + std::to_string(r) + " checked";
    EXPECT_EQ(1, std::count_if(listed.begin() + 1, listed.end(),
                               [&](const std::string& t) { return t.find(note) != std::string::npos; }))
        << note;
  }
  wb.Call("Close", false);
}

// Text in any script prints: letters the cell's face lacks come from a face that has them.
TEST_F(ExcelPrint, TextInEveryScriptPrints) {
  const char* text =
      "Z\xC3\xBCrich \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 "
      "\xE6\x9D\xB1\xE4\xBA\xAC \xE2\x82\xAC";  // Zürich Ελλάδα Москва 東京 €
  Cell("A1").Let("Value", text);
  const std::vector<std::string> pages = testing_support::PdfPageTexts(Printed([&] { PrintToPdf(Sheet()); }));
  ASSERT_EQ(1u, pages.size());
  EXPECT_EQ(text, testing_support::Squeezed(pages[0]));
}

// BlackAndWhite prints the grid lines black and the pictures in greys; without it the lines are
// grey and the pictures in their colours.
TEST_F(ExcelPrint, BlackAndWhitePrintsTheGridLinesBlackAndThePicturesInGreys) {
  QImage red(40, 40, QImage::Format_RGB32);
  red.fill(QColor(230, 20, 20));
  const std::string file = "C:\\users\\Public\\red.png";
  ASSERT_TRUE(red.save(QString::fromStdString(m.prefix().host(file)), "PNG"));
  Cell("A1:D6").Let("Value", "x");
  com::Object c3 = Cell("C3");
  Sheet().Get("Shapes").ToObject().Call("AddPicture", file, 0, -1, c3.Get("Left"), c3.Get("Top"), 30, 30);
  com::Object setup = Sheet().Get("PageSetup").ToObject();
  setup.Let("PrintGridlines", true);
  for (bool blackAndWhite : {false, true}) {
    SCOPED_TRACE(blackAndWhite ? "black and white" : "in colour");
    setup.Let("BlackAndWhite", blackAndWhite);
    const QImage page = PrintedPage();
    ASSERT_FALSE(page.isNull());
    const QRect a1 = OnPage("A1"), picture = OnPage("C3");
    // the darkest pixel of the line right of A1, between the texts
    int line = 255;
    for (int x = a1.right() - 2; x <= a1.right() + 2; ++x) line = std::min(line, qGray(page.pixel(x, a1.bottom() - 2)));
    const QColor middle = page.pixelColor(picture.left() + 18, picture.top() + 18);
    if (blackAndWhite) {
      EXPECT_LT(line, 60);
      EXPECT_LT(std::abs(middle.red() - middle.green()), 10) << middle.name().toStdString();
    } else {
      EXPECT_GT(line, 90);
      EXPECT_LT(line, 200);
      EXPECT_GT(middle.red(), 180) << middle.name().toStdString();
      EXPECT_LT(middle.green(), 90) << middle.name().toStdString();
    }
  }
}

}  // namespace
