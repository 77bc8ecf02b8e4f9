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

}  // namespace
