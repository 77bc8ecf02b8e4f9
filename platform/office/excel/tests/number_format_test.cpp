// Number formats: the codes' texts, the width of the column, Range.NumberFormat and Text, the
// kinds of the values they show, and the data styles of the file.
#include <gtest/gtest.h>

#include <regex>

#include "fixture.h"
#include "office/excel/number_format.h"
#include "office/excel/odf_spreadsheet.h"
#include "office/excel/text_wrap.h"

namespace {

namespace xl = office::excel;
using excel_test::ErrorOf;
using excel_test::Object;
using excel_test::Variant;
using excel_test::Workbook;

TEST(NumberFormat, CodesShowTheValueAsExcelDoes) {
  const double day = 46371;  // 12/15/2026, a Tuesday
  struct Case {
    xl::Value v;
    const char* code;
    const char* text;
  } cases[] = {
      {xl::Value::Num(1234.5), "General", "1234.5"},
      {xl::Value::Num(1234.5), "0", "1235"},
      {xl::Value::Num(2.5), "0", "3"},
      {xl::Value::Num(-2.5), "0", "-3"},
      {xl::Value::Num(2.675), "0.00", "2.68"},
      {xl::Value::Num(0.5), "0.00", "0.50"},
      {xl::Value::Num(0.5), "#.##", ".5"},
      {xl::Value::Num(5), "#.##", "5."},
      {xl::Value::Num(1234567.891), "#,##0", "1,234,568"},
      {xl::Value::Num(1234567.891), "#,##0.00", "1,234,567.89"},
      {xl::Value::Num(999.999), "#,##0.00", "1,000.00"},
      {xl::Value::Num(0), "#,##0", "0"},
      {xl::Value::Num(0), "#,###", ""},
      {xl::Value::Num(12), "000", "012"},
      {xl::Value::Num(123456789), "000-00-0000", "123-45-6789"},
      {xl::Value::Num(1), "000-00-0000", "000-00-0001"},
      {xl::Value::Num(1234), "0-0", "123-4"},
      {xl::Value::Num(1234567), "#,##0,", "1,235"},
      {xl::Value::Num(0.256), "0%", "26%"},
      {xl::Value::Num(0.25), "0.00%", "25.00%"},
      {xl::Value::Num(12345), "0.00E+00", "1.23E+04"},
      {xl::Value::Num(0.000123), "0.0E+00", "1.2E-04"},
      {xl::Value::Num(12345), "##0.0E+0", "12.3E+3"},
      {xl::Value::Num(123), "##0.0E+0", "123.0E+0"},
      {xl::Value::Num(0.00012345), "##0.0E+0", "123.5E-6"},
      {xl::Value::Num(999999), "##0.0E+0", "1.0E+6"},
      {xl::Value::Num(-4), "0.0;(0.0)", "(4.0)"},
      {xl::Value::Num(4), "0.0;(0.0)", "4.0"},
      {xl::Value::Num(0), "0;-0;\"zero\"", "zero"},
      {xl::Value::Num(-0.001), "0.00", "-0.00"},
      {xl::Value::Num(1234.5), "#,##0.00_);[Red](#,##0.00)", "1,234.50 "},
      {xl::Value::Num(-1234.5), "#,##0.00_);[Red](#,##0.00)", "(1,234.50)"},
      {xl::Value::Num(1234.5), "\"$\"#,##0.00", "$1,234.50"},
      {xl::Value::Num(1234.5), "[$€-407] #,##0.00", "€ 1,234.50"},
      {xl::Value::Num(3), "0 \"units\"", "3 units"},
      {xl::Value::Num(3), "\\#0", "#3"},
      {xl::Value::Num(1234.5), "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", " 1,234.50 "},
      {xl::Value::Num(0), "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", " -   "},
      {xl::Value::Str("note"), "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", " note "},
      {xl::Value::Str("note"), "0.00", "note"},
      {xl::Value::Str("note"), "\"Re: \"@", "Re: note"},
      {xl::Value::Num(42), "@", "42"},
      {xl::Value::Bool(true), "0.00", "TRUE"},
      {xl::Value::Err(xl::xlErrDiv0), "0.00", "#DIV/0!"},
      {xl::Value::Day(day), "mm/dd/yy", "12/15/26"},
      {xl::Value::Day(day), "m/d/yyyy", "12/15/2026"},
      {xl::Value::Day(day), "d-mmm-yy", "15-Dec-26"},
      {xl::Value::Day(day), "dddd, mmmm d, yyyy", "Tuesday, December 15, 2026"},
      {xl::Value::Day(day), "ddd mmmmm", "Tue D"},
      {xl::Value::Num(day), "yyyy-mm-dd", "2026-12-15"},
      {xl::Value::Day(day + 0.5625), "h:mm AM/PM", "1:30 PM"},
      {xl::Value::Day(day + 0.0625), "hh:mm:ss am/pm", "01:30:00 AM"},
      {xl::Value::Day(day + 0.5), "h:mm am/pm", "12:00 PM"},
      {xl::Value::Day(day + 0.009 / 86400), "hh:mm:ss.000", "00:00:00.009"},
      {xl::Value::Day(day + 0.5 + 0.0095 / 86400), "hh:mm:ss.00", "12:00:00.01"},
      {xl::Value::Day(day), "e", "2026"},
      {xl::Value::Day(day), "d/m/ee", "15/12/2026"},
      {xl::Value::Day(day + 0.5625), "h:mm a/p", "1:30 p"},
      {xl::Value::Day(day + 0.5625), "m/d/yyyy h:mm", "12/15/2026 13:30"},
      {xl::Value::Day(0.5 + 1.0 / 86400 * 0.6), "h:mm:ss", "12:00:01"},
      {xl::Value::Day(0.5 + 1.0 / 86400 * 0.25), "mm:ss.00", "00:00.25"},
      {xl::Value::Num(1.25), "[h]:mm", "30:00"},
      {xl::Value::Num(1.25), "[mm]:ss", "1800:00"},
      {xl::Value::Day(day + 0.99999999), "m/d/yyyy h:mm:ss", "12/16/2026 0:00:00"},
      {xl::Value::Day(day), "0.00", "46371.00"},
      {xl::Value::Num(3.25), "# ?/?", "3 1/4"},
      {xl::Value::Num(-1.5), "# ?/?", "-1 1/2"},
      {xl::Value::Num(2), "# ?/?", "2    "},
      {xl::Value::Num(2.3125), "# ?\?/16", "2  5/16"},
      {xl::Value::Num(5.1), "0 ?/8", "5 1/8"},
      {xl::Value::Num(1.5), "?/?", "3/2"},
      {xl::Value::Num(0.333), "# ?\?/?\?", "  1/3 "},
      {xl::Value::Num(3.14159), "# ??\?/??\?", "3  16/113"},
      {xl::Value::Num(-12.34), "# ?/10", "-12 3/10"},
      {xl::Value::Num(0.75), "# ?\?/100", " 75/100"},
      {xl::Value::Num(0.75), "|#\\:#/#|", "|3/4|"},
      {xl::Value::Num(1.75), "|#\\:#/#|", "|1:3/4|"},
      {xl::Value::Num(1.75), "# ?/4 \"in\"", "1 3/4 in"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xl::FormatValue(c.v, c.code).value_or("<none>"), c.text) << c.code << " " << c.v.number;
  }
  // a negative number in a date format cannot be shown
  EXPECT_FALSE(xl::FormatValue(xl::Value::Num(-1), "m/d/yyyy"));
  EXPECT_TRUE(xl::IsDateFormat("[h]:mm"));
  EXPECT_TRUE(xl::IsDateFormat("d-mmm"));
  EXPECT_FALSE(xl::IsDateFormat("0.00E+00"));
  EXPECT_FALSE(xl::IsDateFormat("\"day\" 0"));
  EXPECT_FALSE(xl::IsDateFormat("[Red]0.00"));
}

TEST(NumberFormat, ANumberThatDoesNotFitItsWidth) {
  // one unit a character
  auto chars = [](const std::string& t) { return static_cast<double>(t.size()); };
  struct Case {
    xl::Value v;
    const char* code;
    double width;
    const char* text;
  } cases[] = {
      {xl::Value::Num(1234.5), "0.00", 7, "1234.50"},
      {xl::Value::Num(1234.5), "0.00", 6, "######"},
      {xl::Value::Day(46371), "m/d/yyyy", 4, "####"},
      {xl::Value::Num(-1), "m/d/yyyy", 12, "############"},
      {xl::Value::Num(1.0 / 3), "General", 8, "0.333333"},
      {xl::Value::Num(-2.71828), "General", 4, "-2.7"},
      {xl::Value::Num(123456.7), "General", 6, "123457"},
      {xl::Value::Num(12345678901.0), "General", 8, "1.23E+10"},
      {xl::Value::Num(12345678901.0), "General", 2, "##"},
      {xl::Value::Str("a long text"), "0.00", 3, "a long text"},
  };
  for (const auto& c : cases) EXPECT_EQ(xl::FitValue(c.v, c.code, c.width, chars), c.text) << c.code << " " << c.width;
}

TEST(NumberFormat, RangeNumberFormatAndTextFollowEachOther) {
  Workbook w;
  Object a1 = w.Range("A1");
  EXPECT_EQ(a1.Get("NumberFormat").ToString(), "General");
  a1.Let("Value", 1234.5);
  a1.Let("NumberFormat", "#,##0.00");
  EXPECT_EQ(a1.Get("NumberFormat").ToString(), "#,##0.00");
  EXPECT_EQ(a1.Get("Text").ToString(), "1,234.50");
  EXPECT_EQ(a1.Get("Value").Type(), com::vbDouble);
  // a date format makes the number a date, General a number again
  a1.Let("NumberFormat", "mm/dd/yy");
  EXPECT_EQ(a1.Get("Value").Type(), com::vbDate);
  EXPECT_EQ(a1.Get("Text").ToString(), "05/18/03");
  EXPECT_EQ(a1.Get("Value2").ToDouble(), 1234.5);
  a1.Let("NumberFormat", "general");
  EXPECT_EQ(a1.Get("NumberFormat").ToString(), "General");
  EXPECT_EQ(a1.Get("Value").Type(), com::vbDouble);
  // a date written into General gives its cell Excel's date format; a typed time gives h:mm
  Object b1 = w.Range("B1");
  b1.Let("Value", Variant(com::Date{46371}));
  EXPECT_EQ(b1.Get("NumberFormat").ToString(), "m/d/yyyy");
  EXPECT_EQ(b1.Get("Text").ToString(), "12/15/2026");
  w.Range("B2").Let("Value", "10:30");
  EXPECT_EQ(w.Range("B2").Get("NumberFormat").ToString(), "h:mm");
  // a number written into a date-formatted cell is a date
  w.Range("B3").Let("NumberFormat", "d-mmm-yy");
  w.Range("B3").Let("Value", 46371);
  EXPECT_EQ(w.Range("B3").Get("Value").Type(), com::vbDate);
  EXPECT_EQ(w.Range("B3").Get("Text").ToString(), "15-Dec-26");
  // a cell formatted as text keeps what is typed
  Object c1 = w.Range("C1");
  c1.Let("NumberFormat", "@");
  for (const char* typed : {"=1+2", "0042", "12/15/2026"}) {
    c1.Let("Value", typed);
    EXPECT_EQ(c1.Get("Value").Type(), com::vbString) << typed;
    EXPECT_EQ(c1.Get("Text").ToString(), typed);
  }
  // a range of several formats has none
  EXPECT_TRUE(w.Range("A1:C1").Get("NumberFormat").IsNull());
  w.Range("D1:D3").Let("NumberFormat", "0%");
  EXPECT_EQ(w.Range("D1:D3").Get("NumberFormat").ToString(), "0%");
  // the Percent style's format, and a style's own
  w.Range("E1").Let("Value", 0.5);
  w.Range("E1").Let("Style", "Percent");
  EXPECT_EQ(w.Range("E1").Get("Text").ToString(), "50%");
  Object st = w.wb.Get("Styles").ToObject().Call("Add", "Amounts").ToObject();
  st.Let("NumberFormat", "0.000");
  w.Range("E2").Let("Value", 2);
  w.Range("E2").Let("Style", "Amounts");
  EXPECT_EQ(w.Range("E2").Get("Text").ToString(), "2.000");
  EXPECT_EQ(w.Range("E2").Get("NumberFormat").ToString(), "0.000");
  EXPECT_EQ(ErrorOf([&] { a1.Let("NumberFormat", std::string(256, '0')); }), 1004);
  // a protected sheet keeps its formats
  w.Sheet(1).Call("Protect");
  EXPECT_EQ(ErrorOf([&] { a1.Let("NumberFormat", "0"); }), 1004);
}

TEST(NumberFormat, TextShowsHashesWhereTheNumberDoesNotFitItsColumn) {
  Workbook w;
  Object a1 = w.Range("A1");
  a1.Let("Value", 1234567.5);
  a1.Let("NumberFormat", "#,##0.00");
  EXPECT_EQ(a1.Get("Text").ToString(), "########");
  a1.Get("EntireColumn").ToObject().Let("ColumnWidth", 12);
  EXPECT_EQ(a1.Get("Text").ToString(), "1,234,567.50");
  a1.Get("EntireColumn").ToObject().Let("ColumnWidth", 5);
  EXPECT_EQ(a1.Get("Text").ToString(), "#####");
  // General shows fewer decimals first; text runs on
  w.Range("A2").Let("Value", 3.14159265);
  EXPECT_EQ(w.Range("A2").Get("Text").ToString(), "3.1416");
  w.Range("A3").Let("Value", "a text longer than its column");
  EXPECT_EQ(w.Range("A3").Get("Text").ToString(), "a text longer than its column");
}

TEST(NumberFormat, TheFileKeepsTheFormatsAsDataStyles) {
  Workbook w;
  const std::vector<std::string> codes = {
      "0.00", "#,##0", "0%", "@", "mm/dd/yy", "d-mmm-yy", "h:mm AM/PM", "[h]:mm:ss", "0.00E+00",
      "#,##0.00;(#,##0.00)", "0;-0;\"none\"", "dddd, mmmm d, yyyy", "# ?/?", "# ?\?/16", "?/???",
      "000-00-0000", "##0.0E+0", "# ?/10"};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    Object c = w.Sheet(1).Get("Cells", static_cast<int>(i) + 1, 1).ToObject();
    c.Let("NumberFormat", codes[i]);
    c.Let("Value", i % 2 ? -12.5 : 46371.25);
  }
  w.Range("B1").Let("Style", "Percent");
  w.Range("B1").Let("Value", 0.5);
  const std::string xml = xl::SaveFlatSpreadsheet(w.book());
  for (const char* e : {"<number:number-style", "<number:percentage-style", "<number:date-style", "<number:time-style",
                        "<number:text-style", "style:data-style-name=", "<style:map"})
    EXPECT_NE(xml.find(e), std::string::npos) << e;
  auto readBack = [&](const std::string& text) {
    Workbook back(std::vector<std::string>{});
    xl::LoadFlatSpreadsheet(back.book(), text);
    std::vector<std::string> got;
    for (std::size_t i = 0; i < codes.size(); ++i)
      got.push_back(back.Sheet(1).Get("Cells", static_cast<int>(i) + 1, 1).ToObject().Get("NumberFormat").ToString());
    EXPECT_EQ(back.Range("B1").Get("Text").ToString(), "50%");
    return got;
  };
  EXPECT_EQ(readBack(xml), codes);
  // without our own attribute, as another program writes the file, the elements give the codes
  const std::string foreign = std::regex_replace(xml, std::regex(" kz:format-code=\"[^\"]*\""), "");
  ASSERT_EQ(foreign.find("kz:format-code"), std::string::npos);
  EXPECT_EQ(readBack(foreign), codes);
}

// The start of a flat spreadsheet as another program writes it, up to its parts.
const char* const kFlatSheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">";

// A month's first letter ("mmmmm") as LibreOffice writes it from a workbook of Excel's: the
// abbreviated month's data style, the cells showing first letters. The host shows the letters,
// and its file keeps the data style as it was with the cells' texts.
TEST(NumberFormat, AFirstLetterMonthComesBackFromTheCellsText) {
  const std::string xml = std::string(kFlatSheet) +
      "<office:automatic-styles>"
      "<number:date-style style:name=\"N144\"><number:month number:textual=\"true\"/><number:text>|</number:text>"
      "</number:date-style><number:date-style style:name=\"N145\"><number:month number:textual=\"true\"/>"
      "</number:date-style><style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N144\"/>"
      "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:data-style-name=\"N145\"/>"
      "</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=\"S\"><table:table-row>"
      "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" office:date-value=\"2020-12-01\"><text:p>D|</text:p></table:table-cell>"
      "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" office:date-value=\"2020-03-01\"><text:p>M|</text:p></table:table-cell>"
      "<table:table-cell table:style-name=\"ce2\" office:value-type=\"date\" office:date-value=\"2020-12-01\"><text:p>Dec</text:p></table:table-cell>"
      "</table:table-row></table:table></office:spreadsheet></office:body></office:document>";
  Workbook w(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(w.book(), xml);
  auto shows = [](Workbook& b) {
    return b.Range("A1").Get("Text").ToString() + " " + b.Range("B1").Get("Text").ToString() + " " +
           b.Range("C1").Get("Text").ToString();
  };
  EXPECT_EQ("D| M| Dec", shows(w));
  EXPECT_EQ("mmm", w.Range("C1").Get("NumberFormat").ToString());
  const std::string saved = xl::SaveFlatSpreadsheet(w.book());
  EXPECT_NE(saved.find("<text:p>D|</text:p>"), std::string::npos);
  Workbook back(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(back.book(), saved);
  EXPECT_EQ("D| M| Dec", shows(back));
}

// Another program puts a column's cell style on the column: its cells with values take it, its
// empty cells stay empty.
TEST(NumberFormat, ACellWithoutAStyleTakesItsColumns) {
  const std::string xml = std::string(kFlatSheet) +
      "<office:styles>"
      "<number:number-style style:name=\"N4\"><number:number number:decimal-places=\"2\" "
      "number:min-integer-digits=\"1\" number:grouping=\"true\"/></number:number-style></office:styles>"
      "<office:automatic-styles><style:style style:name=\"ce5\" style:family=\"table-cell\" "
      "style:data-style-name=\"N4\"/></office:automatic-styles><office:body><office:spreadsheet>"
      "<table:table table:name=\"S\"><table:table-column table:default-cell-style-name=\"Default\"/>"
      "<table:table-column table:number-columns-repeated=\"2\" table:default-cell-style-name=\"ce5\"/>"
      "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1234.5\"/>"
      "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"float\" office:value=\"1234.5\"/>"
      "</table:table-row><table:table-row table:number-rows-repeated=\"60000\">"
      "<table:table-cell table:number-columns-repeated=\"3\"/></table:table-row></table:table>"
      "</office:spreadsheet></office:body></office:document>";
  Workbook w(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(w.book(), xml);
  EXPECT_EQ(w.Range("A1").Get("Text").ToString(), "1234.5");
  EXPECT_EQ(w.Range("B1").Get("Text").ToString(), "1,234.50");
  EXPECT_EQ(w.Range("C1").Get("NumberFormat").ToString(), "#,##0.00");
  EXPECT_EQ(w.book().sheets.front()->cells().size(), 3u);
}

// A wrapped cell's lines, measured here as one unit a byte: breaks at spaces (dropped there), line
// feeds kept, a word longer than the width broken between characters (never inside one).
TEST(WrapText, LinesBreakAtWordsThenAtCharacters) {
  auto bytes = [](const std::string& t) { return static_cast<double>(t.size()); };
  struct Case {
    const char* text;
    double width;
    std::vector<std::string> lines;
  } cases[] = {
      {"Prior year (signed accounts)", 12, {"Prior year", "(signed", "accounts)"}},
      {"Prior year", 10, {"Prior year"}},
      {"Prior year", 9, {"Prior", "year"}},
      {"a  b", 4, {"a  b"}},
      {"a  b", 3, {"a", "b"}},
      {"Reconciliation done", 6, {"Reconc", "iliati", "on", "done"}},
      {"first\nsecond line", 20, {"first", "second line"}},
      {"one\n\nthree", 20, {"one", "", "three"}},
      {"", 5, {""}},
      {"  indented", 20, {"  indented"}},
      {"trailing   ", 8, {"trailing"}},
      {"abc", 0, {"a", "b", "c"}},
      {"Z\xC3\xBCrich", 3, {"Z\xC3\xBC", "ric", "h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xl::WrapLines(c.text, c.width, bytes), c.lines);
  }
}

}  // namespace
