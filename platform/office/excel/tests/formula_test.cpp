// The evaluator: results of formulas, errors, circular references, long chains, recalculation.
#include "fixture.h"

#include <algorithm>
#include <cmath>

#include "office/excel/formula.h"
#include "office/excel/odf_spreadsheet.h"
#include "vb/datetime.h"

using namespace excel_test;
namespace xl = office::excel;

namespace {

TEST(Formula, Results) {
  Workbook w({"Sheet1", "Data Sheet"});
  w.Range("A1").Let("Value", 2);
  w.Range("A2").Let("Value", 3);
  w.Range("A3").Let("Value", "text");
  w.Range("A4").Let("Value", true);
  w.Range("A5").Let("Value", "12/15/2026");
  w.Range("B1", 2).Let("Value", 10);
  w.Range("C1", 2).Let("Value", 7);
  w.wb.Get("Names").ToObject().Call("Add", "Prefix", "=\"W/P \"");
  w.wb.Get("Names").ToObject().Call("Add", "Rate", "=0.5");
  struct Case {
    const char* formula;
    const char* text;
  } cases[] = {
      {"=A1+A2*2", "8"},
      {"=Prefix&\"B-1\"", "W/P B-1"},
      {"=Rate*A1", "1"},
      {"=(A1+A2)*2", "10"},
      {"=-A1^2", "4"},
      {"=2^3^2", "64"},
      {"=A1/0", "#DIV/0!"},
      {"=A3+1", "#VALUE!"},
      // text in arithmetic reads as VALUE reads it
      {"=\"2024-01-31\"+0", "45322"},
      {"=\"1/2/2024\"-\"1/1/2024\"", "1"},
      {"=\"Jan 31, 2024\"+0", "45322"},
      {"=\"6:00 PM\"*24", "18"},
      {"=\"1,000\"*2", "2000"},
      {"=\"$1,234.50\"+0", "1234.5"},
      {"=-\"50%\"", "-0.5"},
      {"=\"(5)\"+0", "-5"},
      {"=\" 7 \"^2", "49"},
      {"=\"1e3\"/1", "1000"},
      {"=\"abc\"+1", "#VALUE!"},
      {"=\"TRUE\"+0", "#VALUE!"},
      {"=\"\"+1", "#VALUE!"},
      {"=A3&\"-\"&A1&A4", "text-2TRUE"},
      {"=A1=2", "TRUE"},
      {"=\"abc\"=\"ABC\"", "TRUE"},
      {"=A3>A1", "TRUE"},
      {"=A1<>A2", "TRUE"},
      {"=SUM(A1:A5)", "46376"},
      {"=SUM(A1,A2,\"4\")", "9"},
      {"=SUM(A:A)", "46376"},
      {"=SUM('Data Sheet'!B1,A1)", "12"},
      {"=IF(A1>2,\"big\",\"small\")", "small"},
      {"=IF(A4,A1)", "2"},
      {"=IF(FALSE,1)", "FALSE"},
      {"=AND(A4,A1>1)", "TRUE"},
      {"=OR(FALSE,A1>5)", "FALSE"},
      {"=NOT(A4)", "FALSE"},
      {"=MIN(A1:A2)&\"/\"&MAX(A1:A2)&\"/\"&AVERAGE(A1:A2)", "2/3/2.5"},
      {"=COUNT(A1:A5)&\"/\"&COUNTA(A1:A9)", "3/5"},
      {"=ROUND(2.567,2)", "2.57"},
      {"=LEN(A3)&UPPER(A3)&LEFT(A3,2)&RIGHT(A3)&MID(A3,2,2)", "4TEXTtetex"},
      {"=CONCATENATE(\"a\",1,TRUE)", "a1TRUE"},
      {"=TRIM(\"  a   b \")", "a b"},
      {"=ISBLANK(Z99)", "TRUE"},
      {"=IFERROR(1/0,\"none\")", "none"},
      {"=ISERROR(#N/A)", "TRUE"},
      {"=A5+1", "46372"},
      {"=50%*A1", "1"},
      {"=Z99", "0"},
      {"=Z99&\"\"", ""},
      {"=Nosuch", "#NAME?"},
      {"=NOSUCHFN(1)", "#NAME?"},
      {"=R1C1X", "#NAME?"},  // a name, as R1C1 reads it too
      {"=rc1x+1", "#NAME?"},
      {"=1/3", "0.3333333"},  // General: the decimals that fit the column
      // a range where one value is wanted: the cell of the formula's row or column
      {"=A1:A2", "2"},
      {"=A2:A3", "#VALUE!"},
      {"=A1:A3*3", "6"},
      {"=ABS('Data Sheet'!B1:B3)", "10"},
      {"='Data Sheet'!A1:D1", "7"},
      {"=A1:B2", "#VALUE!"},
  };
  Object c = w.Range("C1");
  for (auto& k : cases) {
    c.Let("Formula", k.formula);
    EXPECT_EQ(c.Get("Text").ToString(), k.text) << k.formula;
  }
  // A reference past the grid does not parse.
  for (const char* bad : {"=A65537", "=IW1", "=R65537C1", "=R1C257", "=R[9223372036854775807]C", "=RC[-9223372036854775807]"}) {
    EXPECT_EQ(ErrorOf([&] { c.Let(bad[1] == 'R' ? "FormulaR1C1" : "Formula", bad); }), 1004) << bad;
  }
  // Nor does an A1 name that R1C1 would read as a reference (Excel allows no such name).
  for (const char* bad : {"=c", "=r+1", "=RC", "=R1C1", "=SUM(rc2)"}) {
    EXPECT_EQ(ErrorOf([&] { c.Let("Formula", bad); }), 1004) << bad;
  }
}

// Column letters in either case, as formulas, Range.Columns and saved print areas name them.
TEST(Formula, ColumnLettersNameTheirColumnWithinTheGrid) {
  const bool big = office::excel::GridColumns() == 16384;
  const struct {
    const char* letters;
    int column;
  } cases[] = {
      {"A", 1}, {"z", 26}, {"AA", 27}, {"iv", 256},     {"XFD", big ? 16384 : 0},   {"XFE", 0}, {"IW", big ? 257 : 0},
      {"", 0},  {"A1", 0}, {"A B", 0}, {"\xC3\x89", 0}, {"AAAAAAAAAAAAAAAAAAAA", 0}};
  for (const auto& c : cases) EXPECT_EQ(c.column, office::excel::ColumnOfLetters(c.letters)) << c.letters;
}

TEST(Formula, CircularReferencesAndLongChains) {
  Workbook w;
  w.Range("A1").Let("Formula", "=B1+1");
  w.Range("B1").Let("Formula", "=A1+1");
  // Excel's answer for a circular reference: 0 in the cell that closes it, no hang.
  EXPECT_TRUE(w.Range("A1").Get("Value").IsNumeric());
  w.Range("C1").Let("Formula", "=C1");
  EXPECT_EQ(w.Range("C1").Get("Value").ToLong(), 0);
  // A chain of 20,000 references, each to the cell below, evaluates without deep recursion.
  auto& s = *w.book().sheets[0];
  w.book().autoRecalc = false;
  for (int r = 1; r < 20000; ++r) {
    s.at(r, 5).formula = xl::ParseFormula("E" + std::to_string(r + 1) + "+1", xl::Notation::A1, w.book(), &s, r, 5);
  }
  s.at(20000, 5).value = xl::Value::Num(1);
  w.book().autoRecalc = true;
  w.book().recalc();
  EXPECT_EQ(w.Range("E1").Get("Value").ToLong(), 20000);
  // The same chain closed into a loop ends too.
  w.Range("E20000").Let("Formula", "=E1");
  EXPECT_TRUE(w.Range("E1").Get("Value").IsNumeric());
}

TEST(Formula, EnableCalculationAndRecalculationCount) {
  Workbook w({"Customize", "Other"});
  auto& s = *w.book().sheets[0];
  Object sheet = w.Sheet(1);
  w.Range("A1").Let("Value", 1);
  w.Range("A2").Let("Formula", "=A1*10");
  EXPECT_EQ(w.Range("A2").Get("Value").ToLong(), 10);
  sheet.Let("EnableCalculation", false);
  long before = s.recalcCount;
  w.Range("A1").Let("Value", 2);
  EXPECT_EQ(w.Range("A2").Get("Value").ToLong(), 10);  // not recalculated
  EXPECT_EQ(s.recalcCount, before);
  sheet.Let("EnableCalculation", true);  // switching it back recalculates the sheet
  EXPECT_EQ(s.recalcCount, before + 1);
  EXPECT_EQ(w.Range("A2").Get("Value").ToLong(), 20);
  sheet.Let("EnableCalculation", true);  // already on: nothing
  EXPECT_EQ(s.recalcCount, before + 1);
  // Range("C13").Text as the recalculation pass reads it.
  w.Range("C13").Let("Value", "Client location:");
  EXPECT_EQ(sheet.Get("Range", "C13").ToObject().Get("Text").ToString(), "Client location:");
}

TEST(Formula, ParseAndRenderRoundTrip) {
  xl::Book b;
  b.addSheet("Sheet1");
  b.addSheet("It's mine");
  const xl::Sheet* s = b.sheets[0].get();
  struct Case {
    const char* a1;
    const char* odf;
  } cases[] = {
      {"A1+$B$2", "[.A1]+[.$B$2]"},
      {"SUM(A1:B3,5)", "SUM([.A1:.B3];5)"},
      {"'It''s mine'!$A$1", "[$'It''s mine'.$A$1]"},
      {"IF(A1>=2,\"a\"\"b\",#N/A)", "IF([.A1]>=2;\"a\"\"b\";#N/A)"},
      {"SUM($5:$9)", "SUM([.$5:.$9])"},
      {"-A1%", "-[.A1]%"},
      // a union keeps its parentheses where its operator would read otherwise
      {"SUM((A1,B2),C3)", "SUM(([.A1]~[.B2]);[.C3])"},
      {"(A1,B2)=1", "([.A1]~[.B2])=1"},
      {"A1,(B1=1)", "[.A1]~([.B1]=1)"},
      // Excel's CEILING and FLOOR have names of their own in OpenFormula
      {"CEILING(A1,0.5)+FLOOR(A1,1)", "COM.MICROSOFT.CEILING([.A1];0.5)+COM.MICROSOFT.FLOOR([.A1];1)"},
  };
  for (auto& c : cases) {
    auto f = xl::ParseFormula(c.a1, xl::Notation::A1, b, s, 1, 1);
    ASSERT_TRUE(f) << c.a1;
    EXPECT_EQ(xl::RenderFormula(*f, xl::Notation::ODF, b, s, 1, 1), c.odf);
    auto g = xl::ParseFormula(c.odf, xl::Notation::ODF, b, s, 1, 1);
    ASSERT_TRUE(g) << c.odf;
    EXPECT_EQ(xl::RenderFormula(*g, xl::Notation::A1, b, s, 1, 1), c.a1);
  }
}

// Built-in function names are written upper-cased however they were typed; a workbook's own
// function keeps the case it was written in, in every notation, and is asked for by that name.
TEST(Formula, OnlyBuiltInFunctionNamesAreUpperCased) {
  Workbook w({"Sheet1"});
  std::vector<std::string> asked;
  w.book().userFunction = [&asked](const std::string& name, const std::vector<xl::Value>&, xl::Value* out) {
    asked.push_back(name);
    *out = xl::Value::Num(2);
    return true;
  };
  const struct {
    const char* typed;
    const char* formula;  // as read back
    const char* odf;
    const char* text;     // the value shown
  } cases[] = {
      {"=sum(1,round(2.4,0))", "=SUM(1,ROUND(2.4,0))", "SUM(1;ROUND(2.4;0))", "3"},
      {"=KZM_GetClientName()", "=KZM_GetClientName()", "KZM_GetClientName()", "2"},
      {"=If(kzm_Rate()>1,Upper(\"a\"),\"\")", "=IF(kzm_Rate()>1,UPPER(\"a\"),\"\")",
       "IF(kzm_Rate()>1;UPPER(\"a\");\"\")", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Object cell = w.Range("A1");
    cell.Let("Formula", c.typed);
    EXPECT_EQ(c.formula, cell.Get("Formula").ToString());
    EXPECT_EQ(c.text, cell.Get("Text").ToString());
    const xl::Sheet* s = w.book().sheets[0].get();
    auto f = xl::ParseFormula(c.typed + 1, xl::Notation::A1, w.book(), s, 1, 1);
    ASSERT_TRUE(f);
    EXPECT_EQ(c.odf, xl::RenderFormula(*f, xl::Notation::ODF, w.book(), s, 1, 1));
  }
  EXPECT_EQ((std::vector<std::string>{"KZM_GetClientName", "kzm_Rate"}),
            std::vector<std::string>(asked.begin(), std::unique(asked.begin(), asked.end())));
}

// One table is both the evaluator's functions and the names formulas upper-case: each built-in
// name, typed in any case, is read back upper-cased and evaluated by its own function (never asked
// of the workbook, never #NAME?), and wrong arguments give #VALUE!; any other name is the workbook's.
TEST(Formula, EveryBuiltInFunctionIsEvaluatedAndEveryEvaluatedOneIsBuiltIn) {
  Workbook w({"Sheet1"});
  std::vector<std::string> asked;
  w.book().userFunction = [&asked](const std::string& name, const std::vector<xl::Value>&, xl::Value* out) {
    asked.push_back(name);
    *out = xl::Value::Str("user");
    return true;
  };
  w.Range("A1").Let("Value", -2.5);
  w.Range("A2").Let("Value", "Mixed Case");
  for (int r = 1; r <= 3; ++r) {
    w.Range("D" + std::to_string(r)).Let("Value", r);
    w.Range("E" + std::to_string(r)).Let("Value", std::vector<const char*>{"one", "two", "three"}[r - 1]);
  }
  w.Range("G1").Let("Value", -100);  // cash flows
  w.Range("G2").Let("Value", 110);
  const struct {
    const char* name;
    const char* call;    // typed
    const char* text;    // shown
    const char* wrong;   // wrong arguments, #VALUE!
  } cases[] = {
      {"ABS", "abs(A1)", "2.5", "abs(1,2)"},
      {"ADDRESS", "address(2,3)", "$C$2", "address(0,1)"},
      {"AND", "and(TRUE,A1<0)", "TRUE", "and(A2)"},
      {"AREAS", "areas(D1:E3)", "1", "areas(1)"},
      {"AVERAGE", "average(A1,4.5)", "1", "average(\"x\")"},
      {"AVERAGEA", "averagea(D1:E3)", "1", "averagea(\"x\")"},
      {"CEILING", "ceiling(A1,-1)", "-3", "ceiling(1)"},
      {"CELL", "cell(\"row\",D3)", "3", "cell(\"row\",1)"},
      {"CHAR", "char(65)", "A", "char(0)"},
      {"CHOOSE", "choose(2,\"a\",\"b\")", "b", "choose(3,\"a\",\"b\")"},
      {"CLEAN", "clean(A2)", "Mixed Case", "clean()"},
      {"CODE", "code(A2)", "77", "code(\"\")"},
      {"COLUMN", "column(D1)", "4", "column(1)"},
      {"COLUMNS", "columns(D1:E3)", "2", "columns()"},
      {"CONCATENATE", "concatenate(A2,1)", "Mixed Case1", nullptr},
      {"COUNT", "count(A1:A2,1)", "2", nullptr},
      {"COUNTA", "counta(A1:A3)", "2", nullptr},
      {"COUNTBLANK", "countblank(D1:F3)", "3", "countblank(1)"},
      {"COUNTIF", "countif(D1:D3,\">1\")", "2", "countif(1,1)"},
      {"DATE", "date(2024,1,31)+0", "45322", "date(2024,1)"},
      {"DATEVALUE", "datevalue(\"1/31/2024\")", "45322", "datevalue(1)"},
      {"DAY", "day(45322)", "31", "day(\"x\")"},
      {"DAYS360", "days360(45322,45351)", "29", "days360(1)"},
      {"DDB", "ddb(2400,300,10,1)", "480", "ddb(1,2,3)"},
      {"DOLLAR", "dollar(A1)", "($2.50)", "dollar()"},
      {"EDATE", "edate(45322,1)", "45351", "edate(1)"},
      {"EOMONTH", "eomonth(45322,1)", "45351", "eomonth(\"x\",1)"},
      {"ERROR.TYPE", "error.type(1/0)", "2", "error.type()"},
      {"EVEN", "even(A1)", "-4", "even(A2)"},
      {"EXACT", "exact(A2,\"Mixed Case\")", "TRUE", "exact(1)"},
      {"EXP", "exp(0)", "1", "exp(A2)"},
      {"FACT", "fact(5)", "120", "fact(A2)"},
      {"FALSE", "false()", "FALSE", "false(1)"},
      {"FIND", "find(\"C\",A2)", "7", "find(\"c\",A2)"},
      {"FIXED", "fixed(1234.5,1)", "1,234.5", "fixed()"},
      {"FLOOR", "floor(A1,-1)", "-2", "floor(1)"},
      {"FV", "fv(0,10,-100)", "1000", "fv(1)"},
      {"HLOOKUP", "hlookup(2,D1:E3,2)", "2", "hlookup(1,D1:E3,0)"},
      {"HOUR", "hour(0.75)", "18", "hour(A2)"},
      {"HYPERLINK", "hyperlink(\"http://x.example/\",\"Site\")", "Site", "hyperlink()"},
      {"IF", "if(A1<0,\"neg\")", "neg", "if()"},
      {"IFERROR", "iferror(1/0,\"none\")", "none", "iferror(1)"},
      {"INDEX", "index(D1:E3,3,2)", "three", "index(D1:E3,-1)"},
      {"INDIRECT", "indirect(\"E2\")", "two", "indirect()"},
      {"INT", "int(A1)", "-3", "int(A2)"},
      {"IPMT", "ipmt(0.1,1,3,8000)", "-800", "ipmt(1)"},
      {"IRR", "irr(G1:G2)", "0.1", "irr()"},
      {"ISBLANK", "isblank(A3)", "TRUE", "isblank(A1,A2)"},
      {"ISERR", "iserr(1/0)", "TRUE", "iserr()"},
      {"ISERROR", "iserror(1/0)", "TRUE", "iserror()"},
      {"ISEVEN", "iseven(4)", "TRUE", "iseven(A2)"},
      {"ISLOGICAL", "islogical(TRUE)", "TRUE", "islogical()"},
      {"ISNA", "isna(na())", "TRUE", "isna()"},
      {"ISNONTEXT", "isnontext(A1)", "TRUE", "isnontext()"},
      {"ISNUMBER", "isnumber(A1)", "TRUE", "isnumber(1,2)"},
      {"ISODD", "isodd(A1)", "FALSE", "isodd()"},
      {"ISREF", "isref(D1)", "TRUE", "isref()"},
      {"ISTEXT", "istext(A2)", "TRUE", "istext()"},
      {"LARGE", "large(D1:D3,1)", "3", "large(D1:D3)"},
      {"LEFT", "left(A2,3)", "Mix", "left(A2,-1)"},
      {"LEN", "len(A2)", "10", "len(A2,1)"},
      {"LN", "ln(1)", "0", "ln(A2)"},
      {"LOG", "log(100)", "2", "log()"},
      {"LOG10", "log10(1000)", "3", "log10(A2)"},
      {"LOOKUP", "lookup(2.5,D1:D3,E1:E3)", "two", "lookup(1)"},
      {"LOWER", "lower(A2)", "mixed case", "lower()"},
      {"MATCH", "match(\"TWO\",E1:E3,0)", "2", "match(1)"},
      {"MAX", "max(A1,1)", "1", "max(\"x\")"},
      {"MAXA", "maxa(A1,D1:E3)", "3", "maxa(\"x\")"},
      {"MEDIAN", "median(D1:D3)", "2", "median(\"x\")"},
      {"MID", "mid(A2,7,4)", "Case", "mid(A2,0,1)"},
      {"MIN", "min(A1,1)", "-2.5", "min(\"x\")"},
      {"MINA", "mina(D1:E3)", "0", "mina(\"x\")"},
      {"MINUTE", "minute(0.5)", "0", "minute(A2)"},
      {"MOD", "mod(7,D2)", "1", "mod(7)"},
      {"MONTH", "month(45322)", "1", "month(A2)"},
      {"MROUND", "mround(7,D3)", "6", "mround(7)"},
      {"N", "n(TRUE)", "1", "n()"},
      {"NA", "na()", "#N/A", "na(1)"},
      {"NOT", "not(A1<0)", "FALSE", "not(A2)"},
      {"NOW", "now()-now()", "0", "now(1)"},
      {"NPER", "nper(0,-100,1000)", "10", "nper(1)"},
      {"NPV", "npv(0,D1:D3)", "6", "npv(0)"},
      {"ODD", "odd(D2)", "3", "odd(A2)"},
      {"OFFSET", "offset(D1,2,1)", "three", "offset(D1)"},
      {"OR", "or(FALSE,A1<0)", "TRUE", "or(A2)"},
      {"PI", "pi()*0", "0", "pi(1)"},
      {"PMT", "pmt(0,10,1000)", "-100", "pmt(1)"},
      {"POWER", "power(D2,10)", "1024", "power(2)"},
      {"PPMT", "ppmt(0,1,10,1000)", "-100", "ppmt(1)"},
      {"PRODUCT", "product(D1:D3)", "6", "product(\"x\")"},
      {"PROPER", "proper(\"mIXED\")", "Mixed", "proper()"},
      {"PV", "pv(0,10,-100)", "1000", "pv(1)"},
      {"RANK", "rank(2,D1:D3)", "2", "rank(2,5)"},
      {"RATE", "rate(1,0,-100,110)", "0.1", "rate(1)"},
      {"REPLACE", "replace(A2,1,6,\"\")", "Case", "replace(A2,0,1,\"\")"},
      {"REPT", "rept(\"ab\",2)", "abab", "rept(\"ab\",-1)"},
      {"RIGHT", "right(A2,4)", "Case", "right()"},
      {"ROUND", "round(A1,0)", "-3", "round(1)"},
      {"ROUNDDOWN", "rounddown(A1,0)", "-2", "rounddown(1)"},
      {"ROUNDUP", "roundup(A1,0)", "-3", "roundup(1)"},
      {"ROW", "row(D3)", "3", "row(1)"},
      {"ROWS", "rows(D1:E3)", "3", "rows()"},
      {"SEARCH", "search(\"c*e\",A2)", "7", "search(\"z\",A2)"},
      {"SECOND", "second(0.5)", "0", "second(A2)"},
      {"SIGN", "sign(A1)", "-1", "sign(A2)"},
      {"SLN", "sln(100,10,9)", "10", "sln(1)"},
      {"SMALL", "small(D1:D3,1)", "1", "small(D1:D3)"},
      {"SQRT", "sqrt(D3+6)", "3", "sqrt(A2)"},
      {"STDEV", "stdev(D1:D3)", "1", "stdev(\"x\")"},
      {"STDEVP", "stdevp(1,1)", "0", "stdevp(\"x\")"},
      {"SUBSTITUTE", "substitute(A2,\" \",\"-\")", "Mixed-Case", "substitute(A2)"},
      {"SUBTOTAL", "subtotal(9,D1:D3)", "6", "subtotal(12,D1:D3)"},
      {"SUM", "sum(A1,4)", "1.5", "sum(\"x\")"},
      {"SUMIF", "sumif(E1:E3,\"t*\",D1:D3)", "5", "sumif(1,1)"},
      {"SUMPRODUCT", "sumproduct(D1:D3,D1:D3)", "14", "sumproduct(D1:D3,D1:D2)"},
      {"SUMSQ", "sumsq(D1:D3)", "14", "sumsq(\"x\")"},
      {"SYD", "syd(30,0,2,1)", "20", "syd(1)"},
      {"T", "t(A2)", "Mixed Case", "t()"},
      {"TEXT", "text(A1,\"0.0\")", "-2.5", "text(1)"},
      {"TIME", "time(12,0,0)*2", "1", "time(1)"},
      {"TIMEVALUE", "timevalue(\"12:00\")", "0.5", "timevalue(1)"},
      {"TODAY", "today()-today()", "0", "today(1)"},
      {"TRIM", "trim(\"  a  b \")", "a b", "trim()"},
      {"TRUE", "true()", "TRUE", "true(1)"},
      {"TRUNC", "trunc(A1)", "-2", "trunc(A2)"},
      {"TYPE", "type(A2)", "2", "type()"},
      {"UPPER", "upper(A2)", "MIXED CASE", "upper(1,2)"},
      {"VALUE", "value(\"12\")", "12", "value(A2)"},
      {"VAR", "var(D1:D3)", "1", "var(\"x\")"},
      {"VARP", "varp(1,1)", "0", "varp(\"x\")"},
      {"VLOOKUP", "vlookup(2,D1:E3,2,FALSE)", "two", "vlookup(2,D1:E3,0)"},
      {"WEEKDAY", "weekday(45322)", "4", "weekday(A2)"},
      {"YEAR", "year(45322)", "2024", "year(A2)"},
  };
  std::vector<std::string> tested;
  Object cell = w.Range("B1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    tested.push_back(c.name);
    EXPECT_TRUE(xl::IsBuiltInFunction(c.name));
    cell.Let("Formula", std::string("=") + c.call);
    const std::string formula = cell.Get("Formula").ToString();
    EXPECT_EQ(std::string("=") + c.name, formula.substr(0, formula.find('('))) << "upper-cased";
    EXPECT_EQ(c.text, cell.Get("Text").ToString());
    if (c.wrong) {
      cell.Let("Formula", std::string("=") + c.wrong);
      EXPECT_EQ("#VALUE!", cell.Get("Text").ToString());
    }
  }
  EXPECT_EQ(std::vector<std::string>{}, asked) << "no built-in was asked of the workbook";
  // the functions evaluated are exactly the names built in, and each of those is evaluated
  std::sort(tested.begin(), tested.end());
  EXPECT_EQ(tested, xl::BuiltInFunctionNames());
  for (const std::string& name : xl::BuiltInFunctionNames()) {
    SCOPED_TRACE(name);
    cell.Let("Formula", "=" + name + "(1,2,3,4)");
    EXPECT_NE("#NAME?", cell.Get("Text").ToString());
    EXPECT_NE("user", cell.Get("Text").ToString());
  }
  EXPECT_EQ(std::vector<std::string>{}, asked);
  cell.Let("Formula", "=Kzm_Lookup(1)");
  EXPECT_EQ("=Kzm_Lookup(1)", cell.Get("Formula").ToString());
  EXPECT_EQ("user", cell.Get("Text").ToString());
  EXPECT_EQ(std::vector<std::string>{"Kzm_Lookup"}, asked);
  EXPECT_FALSE(xl::IsBuiltInFunction("Kzm_Lookup"));
}


// The value of a formula in A1 notation, evaluated at J20 of the first sheet.
xl::Value Eval(xl::Book& b, const std::string& formula) {
  xl::Sheet& s = *b.sheets[0];
  auto f = xl::ParseFormula(formula, xl::Notation::A1, b, &s, 20, 10);
  return f ? xl::Evaluate(*f, s, 20, 10) : xl::Value::Str("does not parse");
}

std::string Shown(const xl::Value& v) {
  return v.kind == xl::Value::Text ? "\"" + v.text + "\"" : xl::DisplayText(v) + " (kind " + std::to_string(v.kind) + ")";
}

// UPPER, LOWER and PROPER change the case of every cased letter, one character for one, and undo
// each other: "ß" keeps its form, and no letter outside ASCII becomes an ASCII one.
TEST(Formula, LetterCaseOfTextBeyondAscii) {
  xl::Book b;
  b.addSheet("Sheet1");
  const struct {
    const char* formula;
    const char* value;
  } cases[] = {
      {"UPPER(\"stra\xC3\x9F"
       "e\")",
       "STRA\xC3\x9F"
       "E"},                                                                                  // straße
      {"UPPER(\"d\xC3\xA9j\xC3\xA0 \xC3\xBF\")", "D\xC3\x89J\xC3\x80 \xC5\xB8"},              // déjà ÿ
      {"UPPER(\"\xCE\xB1\xCE\xB2 \xCE\xAC\xCE\xAD\")", "\xCE\x91\xCE\x92 \xCE\x86\xCE\x88"},  // αβ άέ
      {"UPPER(\"\xD0\xB6\xD1\x91\xD1\xA3\")", "\xD0\x96\xD0\x81\xD1\xA2"},                    // жёѣ
      {"UPPER(\"\xC4\xB1\")", "\xC4\xB1"},                                                    // ı
      {"LOWER(\"\xC3\x80\xC3\x89 \xC5\x92\xC5\xB8\")", "\xC3\xA0\xC3\xA9 \xC5\x93\xC3\xBF"},  // ÀÉ ŒŸ
      {"LOWER(\"\xCE\x86\xCE\x88 \xCE\xA3\xCE\x91\")", "\xCE\xAC\xCE\xAD \xCF\x83\xCE\xB1"},  // ΆΈ ΣΑ
      {"LOWER(\"\xD0\x96\xD0\x81\xD1\xA2\")", "\xD0\xB6\xD1\x91\xD1\xA3"},                    // ЖЁѢ
      {"LOWER(\"\xC4\xB0\")", "\xC4\xB0"},                                                    // İ
      {"PROPER(\"\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1 \xCE\x92\xCE\x97\xCE\xA4\xCE\x91\")",
       "\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1 \xCE\x92\xCE\xB7\xCF\x84\xCE\xB1"},  // άλφα ΒΗΤΑ
      {"UPPER(\"\xC7\x8E\xC3\xA9\")&LOWER(\"\xC7\x8D\xC3\x89\")", "\xC7\x8D\xC3\x89\xC7\x8E\xC3\xA9"},  // ǎé ǍÉ
  };
  for (const auto& c : cases) EXPECT_EQ(xl::DisplayText(Eval(b, c.formula)), c.value) << c.formula;
}

// Where LibreOffice computes otherwise, the functions follow Excel: logical values are no numbers
// in SUMPRODUCT, SUMIF and COUNTIF, and neither are numbers texts for a pattern; arrays of other
// sizes give #N/A where one does not reach; the signs of CEILING and FLOOR, 0^0, FLOOR by 0 and
// LOG to base 1; direct text numbers and logical values count in the statistics; the 1900 leap
// year of serials and years 0 to 1899 as 1900 to 3799; errors as Excel names them; ADDRESS of a
// sheet written with "!"; DOLLAR in parentheses; CHAR and CODE in Windows-1252; numbers joined to
// text in scientific notation from 1E+15.
TEST(Formula, FunctionsFollowExcelWhereLibreOfficeDiffers) {
  xl::Book b;
  b.addSheet("Sheet1");
  b.addSheet("My Sheet");
  xl::Sheet& s = *b.sheets[0];
  const xl::Value cells[3][3] = {{xl::Value::Num(1), xl::Value::Bool(true), xl::Value::Str("3")},
                                 {xl::Value::Num(2), xl::Value::Bool(false), xl::Value::Str("abc")},
                                 {xl::Value::Num(3), xl::Value::Bool(true), xl::Value::Num(5)}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) s.at(r + 1, c + 1).value = cells[r][c];
  using V = xl::Value;
  const V num = V::Err(xl::xlErrNum), value = V::Err(xl::xlErrValue), div0 = V::Err(xl::xlErrDiv0), na = V::Err(xl::xlErrNA);
  const struct {
    const char* formula;
    V want;
  } cases[] = {
      {"SUMPRODUCT(A1:A3>1)", V::Num(0)},
      {"SUMPRODUCT(B1:B3)", V::Num(0)},
      {"SUMPRODUCT(1*(A1:A3>1))", V::Num(2)},
      {"SUMPRODUCT(A1:A3*A1:A2)", na},
      {"COUNTIF(B1:B3,1)", V::Num(0)},
      {"COUNTIF(A1:C3,\"*\")", V::Num(2)},
      {"COUNTIF(A1:A3,\"1*\")", V::Num(0)},
      {"SUMIF(A1:A3,\">0\",B1:B3)", V::Num(0)},
      {"CEILING(-2.5,2)", num},
      {"FLOOR(-2.5,2)", num},
      {"FLOOR(5,0)", div0},
      {"POWER(0,0)", num},
      {"0^0", num},
      {"POWER(0,-1)", div0},
      {"0^-1", div0},
      {"POWER(-8,1/3)", num},
      {"SQRT(-1)", num},
      {"LN(0)", num},
      {"LOG(8,1)", div0},
      {"LOG10(-1)", num},
      {"FACT(171)", num},
      {"FACT(-1)", num},
      {"MROUND(5,-2)", num},
      {"SUMSQ(\"3\",TRUE)", V::Num(10)},
      {"PRODUCT(\"2\",3)", V::Num(6)},
      {"MEDIAN(1,\"3\",TRUE,5)", V::Num(2)},
      {"MEDIAN(C2)", num},
      {"VAR(1,2,\"3\")", V::Num(1)},
      {"AVERAGEA(1,\"3\",TRUE)", V::Num(5.0 / 3)},
      {"MAXA(B1:B3)", V::Num(1)},
      {"RANK(7,A1:A3)", na},
      {"LARGE(A1:A3,0)", num},
      {"LARGE(A1:A3,4)", num},
      {"TEXT(TRUE,\"0\")", V::Str("TRUE")},
      {"TEXT(-1,\"mm/dd/yyyy\")", value},
      {"VALUE(TRUE)", value},
      {"VALUE(\"abc\")", value},
      {"VALUE(\"\")", value},
      {"LEN(TRUE)", V::Num(4)},
      {"FIND(\"\",\"apple\")", V::Num(1)},
      {"FIND(\"\",\"apple\",5)", V::Num(5)},
      {"FIND(\"\",\"apple\",6)", value},
      {"SUBSTITUTE(\"a-b\",\"-\",\"+\",0)", value},
      {"REPLACE(\"abc\",0,1,\"X\")", value},
      {"REPT(\"ab\",-1)", value},
      {"CHAR(0)", value},
      {"CHAR(256)", value},
      {"CHAR(146)", V::Str("\xE2\x80\x99")},
      {"CODE(\"\")", value},
      {"CODE(\"\xC3\xA9\")", V::Num(233)},
      {"CODE(CHAR(146))", V::Num(146)},
      {"DOLLAR(-1234.567)", V::Str("($1,234.57)")},
      {"DOLLAR(-1234.567,-2)", V::Str("($1,200)")},
      {"DATE(1900,1,1)+0", V::Num(1)},
      {"DATE(1900,2,29)+0", V::Num(60)},
      {"DATE(1900,3,0)+0", V::Num(60)},
      {"DATE(1900,3,1)+0", V::Num(61)},
      {"DATE(24,1,1)+0", V::Num(8767)},
      {"DATE(1899,12,31)-DATE(3799,12,31)", V::Num(0)},
      {"DATE(10000,1,1)", num},
      {"DATE(-1,1,1)", num},
      {"DATE(1900,1,0)+0", V::Num(0)},
      {"DATE(1900,0,1)", num},
      {"YEAR(0)", V::Num(1900)},
      {"MONTH(0)", V::Num(1)},
      {"DAY(0)", V::Num(0)},
      {"MONTH(60)", V::Num(2)},
      {"DAY(60)", V::Num(29)},
      {"DAY(61)", V::Num(1)},
      {"YEAR(-1)", num},
      {"WEEKDAY(1)", V::Num(1)},
      {"WEEKDAY(-1)", num},
      {"WEEKDAY(45322,4)", num},
      {"HOUR(-0.5)", num},
      {"EDATE(-1,1)", num},
      {"DATEVALUE(45322)", value},
      {"DATEVALUE(\"2/30/2024\")", value},
      {"DATEVALUE(\"1/1/1900\")", V::Num(1)},
      {"DATEVALUE(\"2/29/1900\")", V::Num(60)},
      {"DATEVALUE(\"31 January 2024\")", V::Num(45322)},
      {"DATEVALUE(\"2024/01/31\")", V::Num(45322)},
      {"ADDRESS(1,1,1,TRUE,\"Sheet1\")", V::Str("Sheet1!$A$1")},
      {"ADDRESS(1,1,4,TRUE,\"My Sheet\")", V::Str("'My Sheet'!A1")},
      {"ADDRESS(1,257)", value},
      {"ADDRESS(1,1,5)", value},
      {"ADDRESS(0,1)", value},
      {"IRR(A1:A3)", num},
      {"RATE(12,100,1000)", num},
      {"NPV(-1,100)", div0},
      {"NPV(0.1,\"100\",TRUE)", V::Num(100 / 1.1 + 1 / 1.21)},
      {"DDB(2400,300,10,11)", num},
      {"DDB(2400,300,10,0)", num},
      {"SUBTOTAL(12,A1:A3)", value},
      {"1E+15&\"\"", V::Str("1E+15")},
      {"1E-15&\"\"", V::Str("1E-15")},
      {"123456789012345678&\"\"", V::Str("1.23456789012346E+17")},
      {"999999999999999&\"\"", V::Str("999999999999999")},
  };
  for (const auto& k : cases) {
    V got = Eval(b, k.formula);
    if (k.want.kind == V::Number && got.kind == V::Number) {
      EXPECT_NEAR(k.want.number, got.number, 1e-12) << k.formula;
    } else {
      EXPECT_EQ(Shown(k.want), Shown(got)) << k.formula;
    }
  }
}

// A number no index, count or position can be (huge, or NaN where a file or a client put one)
// gives the error Excel gives for one out of range, never an int of its own.
TEST(Formula, NumbersOutOfAnyRangeGiveTheErrorOfOneOutOfRange) {
  xl::Book b;
  b.addSheet("Sheet1");
  xl::Sheet& s = *b.sheets[0];
  for (int r = 1; r <= 3; ++r) s.at(r, 1).value = xl::Value::Num(r), s.at(r, 2).value = xl::Value::Num(10 * r);
  s.at(4, 1).value = xl::Value::Num(std::nan(""));
  s.at(5, 1).value = xl::Value::Day(std::nan(""));
  using V = xl::Value;
  const V num = V::Err(xl::xlErrNum), value = V::Err(xl::xlErrValue), ref = V::Err(xl::xlErrRef);
  const struct {
    const char* formula;
    V want;
  } cases[] = {
      {"VLOOKUP(1,A1:B3,1E+300)", ref},
      {"VLOOKUP(1,A1:B3,-1E+300)", value},
      {"VLOOKUP(1,A1:B3,4294967297)", ref},
      {"HLOOKUP(1,A1:B3,1E+300)", ref},
      {"VLOOKUP(1,A1:B3,A4)", num},
      {"CHOOSE(1E+300,1,2)", value},
      {"CHOOSE(-1E+300,1,2)", value},
      {"CHOOSE(4294967297,1,2)", value},
      {"CHOOSE(A4,1,2)", num},
      {"INDEX(A1:B3,1E+300)", ref},
      {"INDEX(A1:B3,-1E+300)", value},
      {"INDEX(A1:B3,1,1E+300)", ref},
      {"INDEX(A1:B3,4294967297,1)", ref},
      {"INDEX((A1:A3,B1:B3),1,1,1E+300)", ref},
      {"INDEX((A1:A3,B1:B3),1,1,4294967298)", ref},
      {"INDEX(A1:B3,2,2)", V::Num(20)},
      {"OFFSET(A1,1E+300,0)", ref},
      {"OFFSET(A1,-1E+300,0)", ref},
      {"OFFSET(A1,0,1E+300)", ref},
      {"OFFSET(A1,0,0,1E+300)", ref},
      {"OFFSET(A1,0,0,1,-1E+300)", ref},
      {"SUM(OFFSET(A1,1,0,2))", V::Num(5)},
      {"ADDRESS(1E+300,1)", value},
      {"ADDRESS(1,1,1E+300)", value},
      {"ADDRESS(A4,1)", value},
      {"LARGE(A1:A3,1E+300)", num},
      {"SMALL(A1:A3,-1E+300)", num},
      {"SUBTOTAL(1E+300,A1:A3)", value},
      {"FACT(1E+300)", num},
      {"ROUND(2.5,1E+300)", V::Num(2.5)},
      {"ROUND(2.5,-1E+300)", V::Num(0)},
      {"ROUNDDOWN(-2.5,-400)", V::Num(0)},
      {"LEFT(\"abc\",1E+300)", V::Str("abc")},
      {"MID(\"abc\",1E+300,1E+300)", V::Str("")},
      {"REPLACE(\"abc\",1E+300,1,\"x\")", V::Str("abcx")},
      {"REPT(\"a\",1E+300)", value},
      {"FIND(\"a\",\"abc\",1E+300)", value},
      {"SEARCH(\"a\",\"abc\",-1E+300)", value},
      {"FIXED(1,1E+300)", value},
      {"FIXED(1,-1E+300)", V::Str("0")},
      {"DATE(2024,1E+300,1)", num},
      {"DATE(2024,1,1E+300)", num},
      {"DATE(1E+300,1,1)", num},
      {"TIME(1E+300,0,0)", num},
      {"EDATE(1,1E+300)", num},
      {"WEEKDAY(1,1E+300)", num},
      {"WEEKDAY(1,4294967297)", num},
      {"YEAR(A5)", num},
      {"HOUR(A5)", num},
      {"A4+1", num},
  };
  for (const auto& k : cases) {
    V got = Eval(b, k.formula);
    EXPECT_EQ(Shown(k.want), Shown(got)) << k.formula;
  }
}

// TODAY and NOW are the machine's date and time, evaluated again by every recalculation.
TEST(Formula, TodayAndNowAreTheClock) {
  Workbook w({"Sheet1"});
  const double before = vb::Now();
  w.Range("A1").Let("Formula", "=TODAY()");
  w.Range("A2").Let("Formula", "=NOW()");
  const double after = vb::Now();
  const xl::Sheet& s = *w.book().sheets[0];
  const xl::Value today = s.cell(1, 1)->value, now = s.cell(2, 1)->value;
  EXPECT_EQ(xl::Value::Date, today.kind);
  EXPECT_EQ(xl::Value::Date, now.kind);
  EXPECT_TRUE(today.number == std::floor(before) || today.number == std::floor(after)) << today.number;
  EXPECT_GE(now.number, before - 1.0 / 86400);
  EXPECT_LE(now.number, after + 1.0 / 86400);
  w.book().sheets[0]->at(2, 1).value = xl::Value::Num(0);
  w.book().recalc();
  EXPECT_GE(s.cell(2, 1)->value.number, before - 1.0 / 86400);
}

// A formula of a file keeps the file's value where the host cannot compute it: a function of cells
// in SUMPRODUCT's arrays that is no function of values, CELL's information the host does not keep.
TEST(Formula, FileFormulasTheHostCannotComputeKeepTheirValues) {
  Workbook w({"Sheet1"});
  xl::Book& b = w.book();
  xl::Sheet& s = *b.sheets[0];
  for (int r = 1; r <= 3; ++r) s.at(r, 1).value = xl::Value::Num(r);
  const char* kept[] = {"SUMPRODUCT(IF(A1:A3>1,1,0))", "CELL(\"filename\",A1)", "CELL(\"width\",A1)",
                        "CELL(\"address\",'My'!A1)"};
  b.addSheet("My");
  int row = 10;
  for (const char* text : kept) {
    auto f = xl::ParseFormula(text, xl::Notation::A1, b, &s, row, 2);
    ASSERT_TRUE(f) << text;
    f->fromFile = true;
    s.at(row, 2).formula = f;
    s.at(row, 2).value = xl::Value::Str("the file's");
    ++row;
  }
  b.recalc();
  for (int r = 10; r < row; ++r) EXPECT_EQ(xl::Value::Str("the file's"), s.cell(r, 2)->value) << kept[r - 10];
  // typed, the same formulas are #NAME?, as for a function the host does not know
  w.Range("C1").Let("Formula", "=CELL(\"width\",A1)");
  EXPECT_EQ(xl::Value::Err(xl::xlErrName), s.cell(1, 3)->value);
}

// A chain of operators is as deep as it is long: past what the host computes it is refused when
// typed and kept as the file wrote it when read (with the file's value), never a crash; within it,
// it is written back and computed. Excel's longest formula is 8,192 characters.
TEST(Formula, LongOperatorChainsAndLongFormulasAreBounded) {
  Workbook w({"Sheet1"});
  auto chain = [](int operators, const char* op) {
    std::string t = "1";
    for (int i = 0; i < operators; ++i) t += std::string(op) + "1";
    return t;
  };
  for (const char* op : {"+", "^", "&", "<"}) {
    SCOPED_TRACE(op);
    EXPECT_EQ(ErrorOf([&] { w.Range("A1").Let("Formula", "=" + chain(100000, op)); }), 1004);
  }
  EXPECT_EQ(ErrorOf([&] { w.Range("A1").Let("Formula", "=" + std::string(100000, '-') + "1"); }), 1004);
  EXPECT_EQ(ErrorOf([&] { w.Range("A1").Let("Formula", "=1" + std::string(100000, '%')); }), 1004);
  w.Range("A2").Let("Formula", "=" + chain(1400, "+"));
  EXPECT_EQ(w.Range("A2").Get("Value").ToLong(), 1401);
  EXPECT_EQ(w.Range("A2").Get("Formula").ToString(), "=" + chain(1400, "+"));
  const std::string quoted = "\"" + std::string(8189, 'x') + "\"";  // with "=", 8,192 characters
  w.Range("A3").Let("Formula", "=" + quoted);
  EXPECT_EQ(w.Range("A3").Get("Value").ToString().size(), 8189u);
  EXPECT_EQ(ErrorOf([&] { w.Range("A3").Let("Formula", "=\"x" + quoted.substr(1)); }), 1004);

  // From a file: the chain of 100,000 keeps the file's formula and value, and saves as it was.
  w.Range("B1").Let("Value", 7);
  std::string file = xl::SaveFlatSpreadsheet(w.book());
  const std::size_t at = file.find("office:value=\"7\"");
  ASSERT_NE(at, std::string::npos);
  file.insert(at, "table:formula=\"of:=" + chain(100000, "+") + "\" ");
  xl::Book b;
  xl::LoadFlatSpreadsheet(b, file);
  ASSERT_TRUE(b.sheets[0]->cell(1, 2));
  EXPECT_EQ(b.sheets[0]->cell(1, 2)->value, xl::Value::Num(7));
  EXPECT_NE(xl::SaveFlatSpreadsheet(b).find("of:=" + chain(100000, "+")), std::string::npos);
}

// Names that refer to themselves, directly, through each other or inside a union, give no areas:
// the workbook saves, Print_Area prints the sheet's used range, and their values are #NAME?.
TEST(Formula, NamesThatReferToThemselvesEnd) {
  Workbook w({"Sheet1"});
  Object names = w.wb.Get("Names").ToObject();
  w.Range("A1").Let("Value", 1);
  for (auto [name, refers] : {std::pair{"NS", "=NS"}, {"NP", "=NQ"}, {"NQ", "=NP"}, {"NU", "=NU,Sheet1!$A$1"},
                              {"NR", "=NR:Sheet1!$A$1"}, {"Print_Area", "=Sheet1!Print_Area"}})
    names.Call("Add", name, refers);
  xl::Book& b = w.book();
  for (const char* name : {"NS", "NP", "NQ", "NU", "NR", "Print_Area"}) {
    SCOPED_TRACE(name);
    xl::DefinedName* d = b.lookup(name, b.sheets[0]->id());
    ASSERT_TRUE(d && d->refersTo);
    std::vector<std::pair<xl::Sheet*, xl::Rect>> areas;
    EXPECT_FALSE(xl::FormulaAreas(*d->refersTo, b, b.sheets[0].get(), &areas));
  }
  const std::string saved = xl::SaveFlatSpreadsheet(b);
  EXPECT_NE(saved.find("table:name=\"NS\""), std::string::npos);
  xl::Book back;
  xl::LoadFlatSpreadsheet(back, saved);
  EXPECT_EQ(back.names.size(), b.names.size());
  w.Range("B1").Let("Formula", "=NP+1");
  EXPECT_EQ(xl::Value::Err(xl::xlErrName), b.sheets[0]->cell(1, 2)->value);
}

}  // namespace

// Texts that parse write back in every notation to a text that parses to the same text again.
TEST(Formula, WrittenFormulasParseBackInEveryNotation) {
  xl::Book b;
  b.addSheet("Sheet1");
  b.addSheet("My Sheet");
  const xl::Sheet* s = b.sheets[0].get();
  const std::string cases[] = {
      std::string("BB2,GA\xda" "16BB\xff\xff\xff\xff.A", 17),
      "c",
      "A<=B2,+GA",
      "SUM(A1,B1)=[.A1]~[.B1]",
      "[.A1]~[.B1]=1",
      "SUM([.A1]~[.B1];1)",
      "-[.A1]~[.B1]",
      "[.A1]~[.B1]%",
      "A1,B1=1",
      // a range or intersection joined by a union keeps its meaning in OpenFormula
      "UM-(SA:B1,5)",
      "A1,B1:SA",
      "(A1 B1),5",
      "UM!(5)",
      "A1:UM (B1)",
      "UM!\xcd\xd7\xca",
  };
  for (const std::string& text : cases) {
    for (xl::Notation n : {xl::Notation::A1, xl::Notation::R1C1, xl::Notation::ODF}) {
      auto f = xl::ParseFormula(text, n, b, s, 3, 3);
      if (!f) continue;
      for (xl::Notation m : {xl::Notation::A1, xl::Notation::R1C1, xl::Notation::ODF}) {
        std::string out = xl::RenderFormula(*f, m, b, s, 3, 3);
        std::string why;
        auto g = xl::ParseFormula(out, m, b, s, 3, 3, &why);
        ASSERT_TRUE(g) << text << " read as " << static_cast<int>(n) << " written as " << static_cast<int>(m) << ": " << out << ": " << why;
        EXPECT_EQ(out, xl::RenderFormula(*g, m, b, s, 3, 3));
      }
    }
  }
}
