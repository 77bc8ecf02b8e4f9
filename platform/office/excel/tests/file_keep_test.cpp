// What a file of another program holds beside the model, as the user's edits meet it: formulas the
// host cannot compute, the file's number formats, page breaks and widths of rows and columns, the
// styles of columns on a protected sheet, the table's page style and its drawings.
#include "fixture.h"

#include <regex>

#include "office/excel/formula.h"
#include "office/excel/odf_spreadsheet.h"

using namespace excel_test;
namespace xl = office::excel;

namespace {

// A flat spreadsheet of another program: its styles (office:styles and office:automatic-styles)
// and its body (office:spreadsheet's children).
std::string File(const std::string& styles, const std::string& automatic, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
         "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
         "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
         "xmlns:tableooo=\"http://openoffice.org/2009/table\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
         "<office:styles>" + styles + "</office:styles><office:automatic-styles>" + automatic +
         "</office:automatic-styles><office:body><office:spreadsheet>" + body +
         "</office:spreadsheet></office:body></office:document>";
}

// How often part occurs in the text.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The number of matches of a pattern in the text.
std::size_t Matches(const std::string& text, const std::string& pattern) {
  std::regex re(pattern);
  return static_cast<std::size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// Formulas the host cannot compute keep the value the file carried and are written back as they
// were read; the user's own formula of the same kind is #NAME?.
TEST(FileKeep, FormulasTheHostCannotComputeKeepTheFilesValueAndText) {
  struct Case {
    const char* what;
    const char* formula;  // as the file writes it
    const char* attrs;    // the cell's other attributes
    double value;
  } cases[] = {
      {"a range over several sheets", "of:=SUM([$A.A1:$C.A1])", "", 6},
      {"another workbook's cell", "of:=['file:///C:/Audit/Prior.xls'#$Lead.E4]", "", 352000},
      {"an array formula", "of:=SUM([$A.A1:.A2]*[$A.B1:.B2])",
       " table:number-matrix-columns-spanned=\"1\" table:number-matrix-rows-spanned=\"1\"", 11},
      {"a name the workbook lacks", "of:=Missing*2", "", 42},
      {"a function the host does not know", "of:=NOSUCHFUNCTION(1)", "", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string sheets =
        "<table:table table:name=\"A\"><table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
        "<table:table-cell office:value-type=\"float\" office:value=\"3\"/></table:table-row><table:table-row>"
        "<table:table-cell office:value-type=\"float\" office:value=\"2\"/><table:table-cell office:value-type=\"float\" "
        "office:value=\"4\"/></table:table-row></table:table>"
        "<table:table table:name=\"B\"><table:table-row><table:table-cell office:value-type=\"float\" office:value=\"2\"/>"
        "</table:table-row></table:table><table:table table:name=\"C\"><table:table-row><table:table-cell "
        "office:value-type=\"float\" office:value=\"3\"/></table:table-row></table:table>"
        "<table:table table:name=\"Work\"><table:table-row><table:table-cell table:formula=\"" +
        std::string(c.formula) + "\"" + c.attrs +
        " office:value-type=\"float\" office:value=\"" + std::to_string(c.value) + "\"/></table:table-row></table:table>";
    Workbook w(std::vector<std::string>{});
    xl::LoadFlatSpreadsheet(w.book(), File("", "", sheets));
    Object cell = w.Range("A1", "Work");
    EXPECT_EQ(cell.Get("Value").ToDouble(), c.value);
    // a recalculation keeps it, and the file gets it back as it was
    w.book().recalc();
    EXPECT_EQ(cell.Get("Value").ToDouble(), c.value);
    const std::string saved = xl::SaveFlatSpreadsheet(w.book());
    EXPECT_NE(saved.find(std::string("table:formula=\"") + c.formula + "\""), std::string::npos);
    Workbook back(std::vector<std::string>{});
    xl::LoadFlatSpreadsheet(back.book(), saved);
    EXPECT_EQ(back.Range("A1", "Work").Get("Value").ToDouble(), c.value);
    EXPECT_EQ(back.Range("A1", "Work").Get("Formula").ToString(), cell.Get("Formula").ToString());
  }
  // the user's formula naming what the workbook lacks
  Workbook w({"Sheet1"});
  w.Range("A1").Let("Formula", "=Missing*2");
  EXPECT_EQ(w.Range("A1").Get("Text").ToString(), "#NAME?");
  w.Range("A2").Let("Formula", "=ISERROR(Missing)");
  EXPECT_TRUE(w.Range("A2").Get("Value").ToBool());
}

// A formula's result the host computes a bit or two from the file's 15-digit copy is the file's
// value: its value text, value type and shown text are written back as the file had them; a
// result another in the 15th digit or a formula changed is the host's. The empty text of a formula
// that the file wrote without a type stays without one.
TEST(FileKeep, AResultTheSameTo15DigitsKeepsTheFilesValueTypeAndText) {
  struct Case {
    const char* formula;
    const char* cell;  // the file's attributes and text
    const char* want;  // in the saved cell
  } cases[] = {
      {"of:=PI()", "office:value-type=\"float\" office:value=\"3.14159265358979\"><text:p>3.14159265358979</text:p>",
       "office:value-type=\"float\" office:value=\"3.14159265358979\"><text:p>3.14159265358979</text:p>"},
      {"of:=2/3", "office:value-type=\"float\" office:value=\"0.666666666666667\"><text:p>0.666666666666667</text:p>",
       "office:value=\"0.666666666666667\"><text:p>0.666666666666667</text:p>"},
      // one off in the 15th digit: the file rounded its own double
      {"of:=100*(1+0.05)^-10", "office:value-type=\"float\" office:value=\"61.3913253540759\"><text:p>61.3913253540759</text:p>",
       "office:value=\"61.3913253540759\"><text:p>61.3913253540759</text:p>"},
      {"of:=1/7", "office:value-type=\"percentage\" office:value=\"0.142857142857143\"><text:p>14.29%</text:p>",
       "office:value-type=\"percentage\" office:value=\"0.142857142857143\"><text:p>14.29%</text:p>"},
      {"of:=1000/7", "office:value-type=\"currency\" office:currency=\"USD\" office:value=\"142.857142857143\"><text:p>$142.86</text:p>",
       "office:value-type=\"currency\" office:currency=\"USD\" office:value=\"142.857142857143\"><text:p>$142.86</text:p>"},
      // another number: the host's
      {"of:=2/3", "office:value-type=\"float\" office:value=\"0.666666666666664\"><text:p>0.666666666666664</text:p>",
       "office:value-type=\"float\" office:value=\"0.6666666666666666\"><text:p>0.666666667</text:p>"},
      {"of:=PROPER(&quot;&quot;)", "><text:p/>", "of:=PROPER(&quot;&quot;)\"><text:p/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    std::string body = "<table:table table:name=\"Work\"><table:table-row><table:table-cell table:formula=\"" +
                       std::string(c.formula) + "\" " + c.cell + "</table:table-cell></table:table-row></table:table>";
    Workbook w(std::vector<std::string>{});
    xl::LoadFlatSpreadsheet(w.book(), File("", "", body));
    w.book().recalc();
    const std::string saved = xl::SaveFlatSpreadsheet(w.book());
    EXPECT_NE(saved.find(c.want), std::string::npos) << saved.substr(saved.find("<table:table-row"), 400);
  }
}

// A file's number format the model cannot spell (a colour for negatives, a currency's language)
// stays the file's while the cells keep it; a cell given a format of the user's has a data style
// of its own, the others keep the file's.
TEST(FileKeep, TheFilesNumberFormatsStayWhileTheCellsKeepThem) {
  const std::string styles =
      "<number:number-style style:name=\"NAccP0\"><number:number number:decimal-places=\"2\" "
      "number:min-integer-digits=\"1\" number:grouping=\"true\"/><number:text> </number:text></number:number-style>"
      "<number:number-style style:name=\"NAcc\"><style:text-properties fo:color=\"#ff0000\"/><number:text>(</number:text>"
      "<number:number number:decimal-places=\"2\" number:min-integer-digits=\"1\" number:grouping=\"true\"/>"
      "<number:text>)</number:text><style:map style:condition=\"value()&gt;=0\" style:apply-style-name=\"NAccP0\"/>"
      "</number:number-style>";
  const std::string automatic = "<style:style style:name=\"ceAcc\" style:family=\"table-cell\" style:data-style-name=\"NAcc\"/>";
  const std::string body =
      "<table:table table:name=\"S\"><table:table-row><table:table-cell table:style-name=\"ceAcc\" "
      "office:value-type=\"float\" office:value=\"-5\"/><table:table-cell table:style-name=\"ceAcc\" "
      "office:value-type=\"float\" office:value=\"7\"/></table:table-row></table:table>";
  Workbook w(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(w.book(), File(styles, automatic, body));
  EXPECT_EQ(w.Range("A1").Get("NumberFormat").ToString(), "#,##0.00 ;(#,##0.00)");
  EXPECT_EQ(w.Range("A1").Get("Text").ToString(), "(5.00)");
  std::string saved = xl::SaveFlatSpreadsheet(w.book());
  EXPECT_EQ(Count(saved, "fo:color=\"#ff0000\""), 1u);
  EXPECT_EQ(Matches(saved, "style:data-style-name=\"NAcc\""), 1u);
  // the user's format for one cell: a data style of its own beside the file's
  w.Range("B1").Let("NumberFormat", "0.0");
  w.Range("A1").Get("Font").ToObject().Let("Bold", true);
  saved = xl::SaveFlatSpreadsheet(w.book());
  EXPECT_EQ(Count(saved, "fo:color=\"#ff0000\""), 1u);
  EXPECT_EQ(Matches(saved, "style:data-style-name=\"NAcc\""), 1u) << "the bold cell keeps the file's format";
  EXPECT_EQ(Matches(saved, "kz:format-code=\"0.0\""), 1u);
  Workbook back(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(back.book(), saved);
  EXPECT_EQ(back.Range("B1").Get("Text").ToString(), "7.0");
  EXPECT_EQ(back.Range("A1").Get("Text").ToString(), "(5.00)");
}

// A row's page break and a column's exact width are the file's while the row and the column keep
// their size; deleted rows take the break along, a row given a new height loses it.
TEST(FileKeep, PageBreaksAndWidthsFollowTheirRowsAndColumns) {
  const std::string automatic =
      "<style:style style:name=\"roBreak\" style:family=\"table-row\"><style:table-row-properties "
      "style:row-height=\"0.178in\" fo:break-before=\"page\" style:use-optimal-row-height=\"true\"/></style:style>"
      "<style:style style:name=\"coExact\" style:family=\"table-column\"><style:table-column-properties "
      "style:column-width=\"2.6in\" fo:break-before=\"page\"/></style:style>"
      "<style:style style:name=\"taTab\" style:family=\"table\" style:master-page-name=\"Lead\"><style:table-properties "
      "table:display=\"true\" tableooo:tab-color=\"#c00000\"/></style:style>";
  std::string rows;
  for (int r = 1; r <= 6; ++r)
    rows += std::string("<table:table-row") + (r == 5 ? " table:style-name=\"roBreak\"" : "") +
            "><table:table-cell office:value-type=\"float\" office:value=\"" + std::to_string(r) + "\"/></table:table-row>";
  const std::string body = "<table:table table:name=\"S\" table:style-name=\"taTab\"><table:table-column/>"
                           "<table:table-column table:style-name=\"coExact\"/>" + rows + "</table:table>";
  Workbook w(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(w.book(), File("", automatic, body));
  auto breakRow = [&] {
    // the value of the row that comes after the break
    const std::string saved = xl::SaveFlatSpreadsheet(w.book());
    std::smatch m;
    std::string name;
    if (std::regex_search(saved, m, std::regex("style:name=\"(ro[0-9]+)\" style:family=\"table-row\"><style:table-row-properties[^>]*fo:break-before=\"page\"")))
      name = m[1];
    if (name.empty()) return std::string("none");
    std::regex row("table:style-name=\"" + name + "\"><table:table-cell office:value-type=\"float\" office:value=\"([0-9]+)\"");
    return std::regex_search(saved, m, row) ? std::string(m[1]) : std::string("?");
  };
  const std::string saved = xl::SaveFlatSpreadsheet(w.book());
  EXPECT_NE(saved.find("style:column-width=\"2.6in\""), std::string::npos);
  EXPECT_NE(saved.find("tableooo:tab-color=\"#c00000\""), std::string::npos);
  // the page style it names is not in the file: the sheet's set-up is written as a page style of its own
  EXPECT_NE(saved.find("<style:master-page style:name=\"kzPage1\""), std::string::npos);
  EXPECT_NE(saved.find("style:master-page-name=\"kzPage1\""), std::string::npos);
  EXPECT_EQ(breakRow(), "5");
  w.Range("2:3").Call("Delete");
  EXPECT_EQ(breakRow(), "5") << "the break moved up with its row (now the third)";
  EXPECT_EQ(w.Range("A3").Get("Value").ToLong(), 5);
  w.Range("A3").Get("EntireRow").ToObject().Let("RowHeight", 30);
  EXPECT_EQ(breakRow(), "none");
  // a new width is the model's own
  w.Range("B1").Get("EntireColumn").ToObject().Let("ColumnWidth", 12);
  EXPECT_EQ(xl::SaveFlatSpreadsheet(w.book()).find("2.6in"), std::string::npos);
}

// On a protected sheet whose input column is not locked, an entry into one of its empty cells is
// allowed and the cell has the column's style in the file; the locked column refuses it.
TEST(FileKeep, AnEmptyCellOfAStyledColumnIsOfItsColumnsStyle) {
  const std::string styles =
      "<style:style style:name=\"Input\" style:family=\"table-cell\"><style:table-cell-properties "
      "style:cell-protect=\"none\" fo:background-color=\"#fff2cc\"/></style:style>";
  const std::string body =
      "<table:table table:name=\"S\" table:protected=\"true\"><table:table-column table:default-cell-style-name=\"Default\"/>"
      "<table:table-column table:default-cell-style-name=\"Input\"/><table:table-row><table:table-cell "
      "office:value-type=\"string\"><text:p>Reviewed by</text:p></table:table-cell><table:table-cell/></table:table-row>"
      "</table:table>";
  Workbook w(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(w.book(), File(styles, "", body));
  EXPECT_FALSE(w.Range("B1").Get("Locked").ToBool());
  EXPECT_EQ(w.Range("B1").Get("Style").ToString(), "Input");
  EXPECT_EQ(ErrorOf([&] { w.Range("B1").Let("Value", "J. Lindqvist"); }), 0);
  EXPECT_EQ(ErrorOf([&] { w.Range("A2").Let("Value", "x"); }), 1004);
  const std::string saved = xl::SaveFlatSpreadsheet(w.book());
  EXPECT_EQ(Matches(saved, "<table:table-cell table:style-name=\"Input\" office:value-type=\"string\"><text:p>J\\. Lindqvist"), 1u);
  // an entry left empty leaves no cell behind
  w.book().sheets.front()->protection.on = false;
  w.Range("B5").Let("Value", "");
  EXPECT_FALSE(w.book().sheets.front()->cell(5, 2));
}

// A style names its font by the file's font face, whose family is the font (a program numbers the
// faces of one family: "Body1").
TEST(FileKeep, AStylesFontIsTheFamilyOfTheFacesItNames) {
  const std::string styles =
      "<style:style style:name=\"Heading\" style:family=\"table-cell\"><style:text-properties "
      "style:font-name=\"Body1\"/></style:style><style:style style:name=\"Plain\" style:family=\"table-cell\">"
      "<style:text-properties style:font-name=\"Undeclared\"/></style:style>";
  const std::string body =
      "<table:table table:name=\"S\"><table:table-row><table:table-cell table:style-name=\"Heading\" "
      "office:value-type=\"string\"><text:p>Lead</text:p></table:table-cell><table:table-cell table:style-name=\"Plain\" "
      "office:value-type=\"string\"><text:p>x</text:p></table:table-cell></table:table-row></table:table>";
  std::string file = File(styles, "", body);
  file.replace(file.find("<office:styles>"), 0,
               "<office:font-face-decls><style:font-face style:name=\"Body1\" svg:font-family=\"&apos;Liberation "
               "Serif&apos;\"/></office:font-face-decls>");
  Workbook w(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(w.book(), file);
  EXPECT_EQ(w.Range("A1").Get("Font").ToObject().Get("Name").ToString(), "Liberation Serif");
  EXPECT_EQ(w.Range("B1").Get("Font").ToObject().Get("Name").ToString(), "Undeclared");
}

// The drawings of a table the model does not hold (a chart, a shape) stay as they are; a picture
// keeps what its frame holds beyond the model (its style, title, anchor).
TEST(FileKeep, DrawingsStayAndPicturesKeepTheirFrames) {
  const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
  const std::string body =
      "<table:table table:name=\"S\"><table:shapes>"
      "<draw:rect draw:name=\"Query box\" svg:width=\"1in\" svg:height=\"1in\" svg:x=\"0in\" svg:y=\"0in\"><text:p>Query</text:p></draw:rect>"
      "<draw:frame draw:name=\"Chart\" svg:width=\"1in\" svg:height=\"1in\"><draw:object><office:document/></draw:object>"
      "<draw:image><office:binary-data>" + png + "</office:binary-data></draw:image></draw:frame>"
      "<draw:frame draw:name=\"Logo\" draw:style-name=\"gr1\" draw:z-index=\"3\" svg:width=\"10pt\" svg:height=\"10pt\" "
      "svg:x=\"1pt\" svg:y=\"2pt\"><draw:image draw:mime-type=\"image/png\"><office:binary-data>" + png +
      "</office:binary-data><text:p/></draw:image><svg:title>Firm logo</svg:title></draw:frame>"
      "</table:shapes><table:table-row><table:table-cell/></table:table-row></table:table>";
  Workbook w(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(w.book(), File("", "", body));
  EXPECT_EQ(w.Sheet("S").Get("Shapes").ToObject().Get("Count").ToLong(), 1);
  w.Sheet("S").Get("Shapes").ToObject().Get("Item", 1).ToObject().Let("Left", 20);
  const std::string saved = xl::SaveFlatSpreadsheet(w.book());
  for (const char* kept : {"<draw:rect draw:name=\"Query box\"", "<draw:object>", "draw:name=\"Chart\"",
                           "draw:style-name=\"gr1\"", "draw:z-index=\"3\"", "<svg:title>Firm logo</svg:title>",
                           "svg:x=\"20pt\""})
    EXPECT_NE(saved.find(kept), std::string::npos) << kept;
}

// A file's wrapped, vertically aligned cell style is the cells' format; written back as the file had
// it while the cells keep it. A cell whose wrapping the user changed has a style of its own with
// the file's other properties; its neighbour of the same style keeps the file's.
TEST(FileKeep, AWrappedStyleStaysTheFilesWhileItsCellsKeepIt) {
  const std::string automatic =
      "<style:style style:name=\"ceHead\" style:family=\"table-cell\" style:parent-style-name=\"Default\">"
      "<style:table-cell-properties fo:background-color=\"#d9e1f2\" fo:wrap-option=\"wrap\" "
      "style:vertical-align=\"middle\" style:shrink-to-fit=\"false\"/></style:style>";
  const std::string body =
      "<table:table table:name=\"Lead\"><table:table-row><table:table-cell table:style-name=\"ceHead\" "
      "office:value-type=\"string\"><text:p>Prior year</text:p></table:table-cell><table:table-cell "
      "table:style-name=\"ceHead\" office:value-type=\"string\"><text:p>Change</text:p></table:table-cell>"
      "</table:table-row></table:table>";
  Workbook w(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(w.book(), File("", automatic, body));
  EXPECT_TRUE(w.Range("A1:B1").Get("WrapText").ToBool());
  EXPECT_EQ(w.Range("A1:B1").Get("VerticalAlignment").ToLong(), xl::xlCenter);
  const std::string kept = xl::SaveFlatSpreadsheet(w.book());
  EXPECT_EQ(Count(kept, "style:shrink-to-fit=\"false\""), 1u);
  EXPECT_EQ(Count(kept, "table:style-name=\"ceHead\""), 2u);

  w.Range("A1").Let("WrapText", false);
  EXPECT_TRUE(w.Range("A1:B1").Get("WrapText").IsNull());
  const std::string saved = xl::SaveFlatSpreadsheet(w.book());
  EXPECT_EQ(Count(saved, "table:style-name=\"ceHead\""), 1u) << "B1 keeps the file's style";
  EXPECT_EQ(Count(saved, "fo:background-color=\"#d9e1f2\""), 2u) << "A1's own style keeps the shading";
  EXPECT_EQ(Count(saved, "fo:background-color=\"#d9e1f2\" fo:wrap-option=\"no-wrap\""), 1u);
  Workbook back(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(back.book(), saved);
  EXPECT_FALSE(back.Range("A1").Get("WrapText").ToBool());
  EXPECT_TRUE(back.Range("B1").Get("WrapText").ToBool());
  EXPECT_EQ(back.Range("A1:B1").Get("VerticalAlignment").ToLong(), xl::xlCenter);
}

}  // namespace
