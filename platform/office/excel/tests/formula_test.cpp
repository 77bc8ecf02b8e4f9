// The evaluator: results of formulas, errors, circular references, long chains, recalculation.
#include "fixture.h"

#include <algorithm>

#include "office/excel/formula.h"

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
  for (const char* bad : {"=A65537", "=IW1", "=R65537C1", "=R1C257"}) {
    EXPECT_EQ(ErrorOf([&] { c.Let(bad[1] == 'R' ? "FormulaR1C1" : "Formula", bad); }), 1004) << bad;
  }
  // Nor does an A1 name that R1C1 would read as a reference (Excel allows no such name).
  for (const char* bad : {"=c", "=r+1", "=RC", "=R1C1", "=SUM(rc2)"}) {
    EXPECT_EQ(ErrorOf([&] { c.Let("Formula", bad); }), 1004) << bad;
  }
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
  const struct {
    const char* name;
    const char* call;    // typed
    const char* text;    // shown
    const char* wrong;   // wrong arguments, #VALUE!
  } cases[] = {
      {"ABS", "abs(A1)", "2.5", "abs(1,2)"},
      {"AND", "and(TRUE,A1<0)", "TRUE", "and(A2)"},
      {"AVERAGE", "average(A1,4.5)", "1", "average(\"x\")"},
      {"CHOOSE", "choose(2,\"a\",\"b\")", "b", "choose(3,\"a\",\"b\")"},
      {"COLUMN", "column(D1)", "4", "column(1)"},
      {"COLUMNS", "columns(D1:E3)", "2", "columns()"},
      {"CONCATENATE", "concatenate(A2,1)", "Mixed Case1", nullptr},
      {"COUNT", "count(A1:A2,1)", "2", nullptr},
      {"COUNTA", "counta(A1:A3)", "2", nullptr},
      {"ERROR.TYPE", "error.type(1/0)", "2", "error.type()"},
      {"FALSE", "false()", "FALSE", "false(1)"},
      {"HLOOKUP", "hlookup(2,D1:E3,2)", "2", "hlookup(1,D1:E3,0)"},
      {"HYPERLINK", "hyperlink(\"http://x.example/\",\"Site\")", "Site", "hyperlink()"},
      {"IF", "if(A1<0,\"neg\")", "neg", "if()"},
      {"IFERROR", "iferror(1/0,\"none\")", "none", "iferror(1)"},
      {"INDEX", "index(D1:E3,3,2)", "three", "index(D1:E3,-1)"},
      {"INT", "int(A1)", "-3", "int(A2)"},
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
      {"LEFT", "left(A2,3)", "Mix", "left(A2,-1)"},
      {"LEN", "len(A2)", "10", "len(A2,1)"},
      {"LOOKUP", "lookup(2.5,D1:D3,E1:E3)", "two", "lookup(1)"},
      {"LOWER", "lower(A2)", "mixed case", "lower()"},
      {"MATCH", "match(\"TWO\",E1:E3,0)", "2", "match(1)"},
      {"MAX", "max(A1,1)", "1", "max(\"x\")"},
      {"MID", "mid(A2,7,4)", "Case", "mid(A2,0,1)"},
      {"MIN", "min(A1,1)", "-2.5", "min(\"x\")"},
      {"N", "n(TRUE)", "1", "n()"},
      {"NA", "na()", "#N/A", "na(1)"},
      {"NOT", "not(A1<0)", "FALSE", "not(A2)"},
      {"OFFSET", "offset(D1,2,1)", "three", "offset(D1)"},
      {"OR", "or(FALSE,A1<0)", "TRUE", "or(A2)"},
      {"RIGHT", "right(A2,4)", "Case", "right()"},
      {"ROUND", "round(A1,0)", "-3", "round(1)"},
      {"ROW", "row(D3)", "3", "row(1)"},
      {"ROWS", "rows(D1:E3)", "3", "rows()"},
      {"SUM", "sum(A1,4)", "1.5", "sum(\"x\")"},
      {"T", "t(A2)", "Mixed Case", "t()"},
      {"TRIM", "trim(\"  a  b \")", "a b", "trim()"},
      {"TRUE", "true()", "TRUE", "true(1)"},
      {"TYPE", "type(A2)", "2", "type()"},
      {"UPPER", "upper(A2)", "MIXED CASE", "upper(1,2)"},
      {"VLOOKUP", "vlookup(2,D1:E3,2,FALSE)", "two", "vlookup(2,D1:E3,0)"},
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
