// Ranges through their COM members: addresses, cells, offsets, values and formulas, geometry,
// hidden rows, merged cells, row deletion, Find, styles and fonts.
#include "fixture.h"

#include <functional>

#include "com/variant.h"
#include "office/excel/odf_spreadsheet.h"
#include "vb/strings.h"

using namespace excel_test;
using com::Named;

namespace {

// Each case reads Address of a range with the given arguments, positional or named, and compares
// the text. Corners given backwards or in lower case come back ordered and upper case, so "C7:B3"
// reads "$B$3:$C$7". The first two positional arguments set the row's and the column's dollar sign
// in that order: {true, false} on B3 gives "B$3".
TEST(Range, AddressForms) {
  Workbook w;
  struct Case {
    const char* range;
    std::vector<com::Arg> args;
    const char* want;
  } cases[] = {
      {"B3", {}, "$B$3"},
      {"b3:c7", {}, "$B$3:$C$7"},
      {"C7:B3", {}, "$B$3:$C$7"},
      {"B3", {false, false}, "B3"},
      {"B3", {true, false}, "B$3"},
      {"B3", {false, true}, "$B3"},
      {"B3:C7", {true, true, office::excel::xlR1C1}, "R3C2:R7C3"},
      {"B3", {Named("ReferenceStyle", office::excel::xlR1C1)}, "R3C2"},
      {"A1,C3:D4", {}, "$A$1,$C$3:$D$4"},
      {"5:9", {}, "$5:$9"},
      {"B:C", {}, "$B:$C"},
      {"IV65536", {}, "$IV$65536"},
      {"B3", {Named("External", true)}, "[Book1]Sheet1!$B$3"},
  };
  for (auto& c : cases) {
    Object r = w.Range(c.range);
    // Invoke takes the argument vector as it stands, so one table can mix positional and Named
    // arguments; the range text labels any failure.
    EXPECT_EQ(com::Invoke(r, "Address", com::DISPATCH_PROPERTYGET, c.args).ToString(), c.want) << c.range;
  }
  // R1C1 relative to another cell.
  Object r = w.Range("B3");
  // The fifth argument is the cell that relative R1C1 offsets count from: B3 is two rows below and
  // one column right of A1, giving R[2]C[1].
  EXPECT_EQ(r.Get("Address", false, false, office::excel::xlR1C1, false, w.Range("A1")).ToString(), "R[2]C[1]");
}

// The first argument names the workbook's sheets; "My Sheet" contains a space, so it must be
// quoted in an address.
TEST(Range, BadAddressesRaise1004) {
  Workbook w({"Sheet1", "My Sheet"});
  // The bad texts cover an empty string, row 0, a column past IV, a row past 65536, a dangling
  // colon, an unknown sheet, an unquoted sheet name with a space, a half-open column pair and a
  // bare row number.
  for (const char* bad : {"", "A0", "IW1", "A65537", "B3:", "Nosuch!A1", "My Sheet!A1", "A1:B", "1"}) {
    EXPECT_EQ(ErrorOf([&] { w.Range(bad); }), 1004) << bad;
  }
  // The second argument picks the sheet by its 1-based position, so a quoted prefix naming that
  // same sheet is accepted and drops out of the address.
  EXPECT_EQ(w.Range("'My Sheet'!B3", 2).Get("Address").ToString(), "$B$3");
  // Another sheet's range through a sheet's Range raises.
  EXPECT_EQ(ErrorOf([&] { w.Range("'My Sheet'!B3", 1); }), 1004);
}

// An object whose sheet, name, style or rows are gone raises 424 from Excel with VB's text for it.
TEST(Range, ObjectsWhoseThingIsGoneRaiseObjectRequired) {
  // Each case builds an object, deletes what it refers to, and returns the object still held;
  // reading the member then has to fail.
  Workbook w;
  Object names = w.wb.Get("Names").ToObject();
  Object styles = w.wb.Get("Styles").ToObject();
  const struct {
    const char* what;
    std::function<Object()> gone;  // the object, after its thing was deleted
    const char* member;
  } cases[] = {
      {"range of a deleted sheet",
       [&] {
         // The range is taken on the third sheet before that sheet is deleted, so the Object
         // outlives its sheet.
         Object r = w.Range("A1", 3);
         w.Sheet(3).Call("Delete");
         return r;
       },
       "Value"},
      {"deleted name",
       [&] {
         names.Call("Add", "Gone", "=Sheet1!$A$1");
         Object n = names.Get("Item", "Gone").ToObject();
         n.Call("Delete");
         return n;
       },
       "RefersTo"},
      {"deleted style",
       [&] {
         Object st = styles.Call("Add", "Gone").ToObject();
         st.Call("Delete");
         return st;
       },
       "NumberFormat"},
      {"range of deleted rows",
       [&] {
         Object r = w.Range("A5:D9");
         // Deleting the entire rows removes every cell of A5:D9 at once, which leaves the held
         // range with no rows at all.
         r.Get("EntireRow").ToObject().Call("Delete");
         return r;
       },
       "Address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Object o = c.gone();
    // A plain try/catch is used instead of ErrorOf because the source and description are checked
    // besides the number.
    try {
      o.Get(c.member);
      // Reaching this line means the member was read without raising.
      ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number(), 424);
      EXPECT_EQ(e.source(), "Microsoft Excel");
      EXPECT_EQ(e.description(), "Object required");
    }
  }
}

// Every getter returns a Variant whose text is compared, so object results are reduced to their
// Address and counts to their text. Indexes are relative to B3:D6's top-left corner.
TEST(Range, CellsOffsetResizeAndCounts) {
  Workbook w;
  Object r = w.Range("B3:D6");
  struct Case {
    std::function<Variant()> get;
    const char* want;
  } cases[] = {
      {[&] { return r.Get("Cells", 1, 1).ToObject().Get("Address"); }, "$B$3"},
      {[&] { return r.Get("Cells", 2, 3).ToObject().Get("Address"); }, "$D$4"},
      {[&] { return r.Get("Cells", 5).ToObject().Get("Address"); }, "$C$4"},
      {[&] { return r.Get("Cells", 10, 1).ToObject().Get("Address"); }, "$B$12"},
      {[&] { return r.Get("Cells", 1, "C").ToObject().Get("Address"); }, "$D$3"},
      {[&] { return r.Get("Item", 1, 2).ToObject().Get("Address"); }, "$C$3"},
      {[&] { return r.Call("Offset", 1, 2).ToObject().Get("Address"); }, "$D$4:$F$7"},
      {[&] { return r.Call("Offset", Named("ColumnOffset", -1)).ToObject().Get("Address"); }, "$A$3:$C$6"},
      {[&] { return r.Call("Resize", 1).ToObject().Get("Address"); }, "$B$3:$D$3"},
      {[&] { return r.Call("Resize", 2, 2).ToObject().Get("Address"); }, "$B$3:$C$4"},
      {[&] { return r.Get("Rows", 2).ToObject().Get("Address"); }, "$B$4:$D$4"},
      {[&] { return r.Get("Columns", 3).ToObject().Get("Address"); }, "$D$3:$D$6"},
      {[&] { return r.Get("EntireRow").ToObject().Get("Address"); }, "$3:$6"},
      {[&] { return r.Get("EntireColumn").ToObject().Get("Address"); }, "$B:$D"},
      {[&] { return Variant(r.Get("Count").ToString()); }, "12"},
      {[&] { return Variant(r.Get("Cells").ToObject().Get("Count").ToString()); }, "12"},
      {[&] { return Variant(r.Get("Rows").ToObject().Get("Count").ToString()); }, "4"},
      {[&] { return Variant(r.Get("Columns").ToObject().Get("Count").ToString()); }, "3"},
      {[&] { return Variant(r.Get("Row").ToString() + "," + r.Get("Column").ToString()); }, "3,2"},
      {[&] { return Variant(w.Sheet(1).Get("Cells").ToObject().Get("Count").ToString()); }, "16777216"},
      {[&] { return w.Sheet(1).Get("Cells", 2, 3).ToObject().Get("Address"); }, "$C$2"},
  };
  // Worked cases: Cells(5) runs across the three columns row by row, row 2 column 2, giving C4;
  // Cells(10, 1) leaves the range to B12; Cells(1, "C") takes the third column from B, giving D3;
  // Offset(1, 2) moves both corners, B3 to D4 and D6 to F7; Count is 4 rows times 3 columns, 12;
  // the sheet's Cells count is 65536 rows times 256 columns.
  for (auto& c : cases) EXPECT_EQ(c.get().ToString(), c.want);
  // Past the grid.
  Object a1 = w.Range("A1");
  Object corner = w.Range("IV65536");
  // Any move or index that would land above row 1, left of column A, past column IV or past row
  // 65536 raises 1004, as does a resize to zero rows.
  EXPECT_EQ(ErrorOf([&] { a1.Call("Offset", -1, 0); }), 1004);
  EXPECT_EQ(ErrorOf([&] { a1.Call("Offset", 0, -1); }), 1004);
  EXPECT_EQ(ErrorOf([&] { corner.Call("Offset", 0, 1); }), 1004);
  EXPECT_EQ(ErrorOf([&] { corner.Call("Offset", 1, 0); }), 1004);
  EXPECT_EQ(ErrorOf([&] { corner.Get("Cells", 1, 2); }), 1004);
  EXPECT_EQ(ErrorOf([&] { a1.Call("Resize", 0); }), 1004);
  // Enumeration of cells and rows.
  EXPECT_EQ(com::ForEach(r).size(), 12u);
  EXPECT_EQ(com::ForEach(r.Get("Rows").ToObject()).size(), 4u);
}

// Text written to Value is read as a user's entry: numbers, percents, booleans, dates and errors
// become typed values, an impossible date such as 2/30 stays a string, a leading apostrophe keeps
// text and is dropped from Text and Formula, and a leading "=" makes a formula whose Value is its
// result.
TEST(Range, ValuesAndTypedEntries) {
  Workbook w;
  Object a1 = w.Range("A1");
  struct Case {
    Variant in;
    com::VarType type;
    const char* text;
    const char* formula;
  } cases[] = {
      {Variant("hello"), com::vbString, "hello", "hello"},
      {Variant("42"), com::vbDouble, "42", "42"},
      {Variant(" 1,234.5 "), com::vbDouble, "1234.5", "1234.5"},
      {Variant("50%"), com::vbDouble, "0.5", "0.5"},
      {Variant("+5"), com::vbDouble, "5", "5"},
      {Variant("-5"), com::vbDouble, "-5", "-5"},
      {Variant("true"), com::vbBoolean, "TRUE", "TRUE"},
      {Variant("12/15/2026"), com::vbDate, "12/15/2026", "12/15/2026"},
      {Variant("2/30/2026"), com::vbString, "2/30/2026", "2/30/2026"},
      {Variant("'0042"), com::vbString, "0042", "0042"},
      {Variant("#N/A"), com::vbError, "#N/A", "#N/A"},
      {Variant(3.25), com::vbDouble, "3.25", "3.25"},
      {Variant(true), com::vbBoolean, "TRUE", "TRUE"},
      {Variant("JD 12/15/2026"), com::vbString, "JD 12/15/2026", "JD 12/15/2026"},
      {Variant("=1+2"), com::vbDouble, "3", "=1+2"},
  };
  for (auto& c : cases) {
    a1.Let("NumberFormat", "General");  // a date entered before gave the cell a date format
    a1.Let("Value", c.in);
    // Each case checks the stored type, the displayed text and the formula text; the input labels
    // a failure.
    EXPECT_EQ(a1.Get("Value").Type(), c.type) << c.in.ToString();
    EXPECT_EQ(a1.Get("Text").ToString(), c.text) << c.in.ToString();
    EXPECT_EQ(a1.Get("Formula").ToString(), c.formula) << c.in.ToString();
  }
  // Writing an empty Variant clears the cell, after which the R1C1 formula text is empty too.
  a1.Let("Value", Variant());
  EXPECT_TRUE(a1.Get("Value").IsEmpty());
  EXPECT_EQ(a1.Get("FormulaR1C1").ToString(), "");

  // Arrays in and out of a block; a scalar fills it.
  Object block = w.Range("B2:C3");
  // A scalar written to a block fills each cell; reading the block gives a 2-dimensional array
  // indexed from 1, with UBound 2 on the row dimension for two rows.
  block.Let("Value", 7);
  Variant v = block.Get("Value");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.ArrayRef().Dims(), 2);
  EXPECT_EQ(v.ArrayRef().UBound(1), 2);
  EXPECT_EQ(v.ArrayRef().At({2, 2}).ToLong(), 7);
  // The array's first index is the row and the second the column, so {2, 1} lands in B3 and {1, 2}
  // in C2; B3's formula joins B2's "a" with "!" to give "a!".
  com::SafeArray in(com::vbVariant, {{1, 2}, {1, 2}});
  in.At({1, 1}) = Variant("a");
  in.At({1, 2}) = Variant(1);
  in.At({2, 1}) = Variant("=B2&\"!\"");
  in.At({2, 2}) = Variant(true);
  block.Let("Value", Variant(in));
  EXPECT_EQ(w.Range("B3").Get("Value").ToString(), "a!");
  EXPECT_EQ(w.Range("C2").Get("Value").ToLong(), 1);
  // The Wingdings check mark: the value is character 252.
  a1.Get("Font").ToObject().Let("Name", "Wingdings");
  a1.Let("Value", vb::Chr(252));
  a1.Get("Font").ToObject().Let("Size", 12);
  EXPECT_EQ(a1.Get("Value").ToString(), "\xC3\xBC");
  EXPECT_EQ(a1.Get("Font").ToObject().Get("Name").ToString(), "Wingdings");
  EXPECT_EQ(a1.Get("Font").ToObject().Get("Size").ToDouble(), 12);
}

// A1:Z65536 is 26 columns of 65536 rows, 1,703,936 cells; both a scalar and a 1-by-1 array are
// refused for Value and for Formula.
TEST(Range, ABlockTooLargeIsRefusedWhateverIsWrittenIntoIt) {
  Workbook w;
  Object big = w.Range("A1:Z65536");  // 1,703,936 cells
  com::SafeArray small(com::vbVariant, {{1, 1}, {1, 1}});
  small.At({1, 1}) = Variant(1);
  // The refusal does not depend on what is written: the scalar would fill the block and the small
  // array would fit its corner.
  for (const Variant& v : {Variant(1), Variant(small)}) {
    EXPECT_EQ(ErrorOf([&] { big.Let("Value", v); }), 1004) << v.IsArray();
    EXPECT_EQ(ErrorOf([&] { big.Let("Formula", v); }), 1004) << v.IsArray();
    // Both corners stay empty, so the refusal comes before any cell is written.
    EXPECT_TRUE(w.Range("A1").Get("Value").IsEmpty()) << "nothing was written before the refusal";
    EXPECT_TRUE(w.Range("Z65536").Get("Value").IsEmpty());
  }
}

// Each pair must convert both ways in C3: writing the A1 text gives the R1C1 text, and writing
// that R1C1 text gives back the A1 text.
TEST(Range, FormulasInBothNotations) {
  Workbook w({"Sheet1", "My Sheet"});
  Object c3 = w.Range("C3");
  struct Case {
    const char* a1;
    const char* r1c1;
  } cases[] = {
      {"=A1", "=R[-2]C[-2]"},
      {"=$A$1", "=R1C1"},
      {"=A$1+$B2", "=R1C[-2]+R[-1]C2"},
      {"=SUM(A1:B2)", "=SUM(R[-2]C[-2]:R[-1]C[-1])"},
      {"=C3", "=RC"},
      {"=IF(A1>1,\"big\",\"small\")", "=IF(R[-2]C[-2]>1,\"big\",\"small\")"},
      {"='My Sheet'!$B$3*2", "='My Sheet'!R3C2*2"},
      {"=Sheet1!A:A", "=Sheet1!C[-2]"},
      {"=SUM(5:9)", "=SUM(R[2]:R[6])"},
      {"=\"a\"&\"b\"", "=\"a\"&\"b\""},
      {"=-A1^2%", "=-R[-2]C[-2]^2%"},
  };
  // Worked cases from C3: A1 is two rows up and two columns left, R[-2]C[-2]; in A$1+$B2 the fixed
  // row 1 gives R1 and the relative column A gives C[-2], the relative row 2 gives R[-1] and the
  // fixed column B gives C2; C3 itself is RC; whole column A is C[-2] and rows 5:9 are R[2]:R[6].
  for (auto& c : cases) {
    c3.Let("Formula", c.a1);
    EXPECT_EQ(c3.Get("FormulaR1C1").ToString(), c.r1c1) << c.a1;
    c3.Let("FormulaR1C1", c.r1c1);
    EXPECT_EQ(c3.Get("Formula").ToString(), c.a1) << c.r1c1;
  }
}

// Text written to FormulaR1C1 that starts with "=", "-" or "+" must parse as a formula; a failed
// parse raises 1004 and leaves the previous value untouched.
TEST(Range, TextStartingAFormulaMustParse) {
  Workbook w;
  Object a1 = w.Range("A1");
  a1.Let("Value", "kept");
  // Each of these raises 1004 and leaves the cell as it was.
  for (const char* bad : {"=", "=1+", "=(1", "=SUM(1,", "- JD 12/15", "+A1 B", "=\"open", "=A1:", "=#BAD!",
                          "=1 2", "=Nosuch!A1"}) {
    // "- JD 12/15" and "+A1 B" fail because their leading sign makes them formulas, while text
    // without such a sign is stored as it stands.
    EXPECT_EQ(ErrorOf([&] { a1.Let("FormulaR1C1", bad); }), 1004) << bad;
    EXPECT_EQ(a1.Get("Value").ToString(), "kept") << bad;
  }
  // A leading minus alone starts a formula, so the absolute R1C2 comes back in A1 notation as
  // =-$B$1.
  a1.Let("FormulaR1C1", "-R1C2");
  EXPECT_EQ(a1.Get("Formula").ToString(), "=-$B$1");
  a1.Let("FormulaR1C1", "JD 12/15/2026");
  EXPECT_EQ(a1.Get("Value").ToString(), "JD 12/15/2026");
  // 10,000 nested parentheses do not parse.
  std::string deep = "=" + std::string(10000, '(') + "1" + std::string(10000, ')');
  EXPECT_EQ(ErrorOf([&] { a1.Let("Formula", deep); }), 1004);
  std::string ok = "=" + std::string(60, '(') + "1" + std::string(60, ')');
  a1.Let("Formula", ok);
  EXPECT_EQ(a1.Get("Value").ToLong(), 1);
}

// Excel's auto height: a row whose height was never set fits its tallest font; a set height stays.
TEST(Range, ARowFitsItsTallestFontUnlessItsHeightWasSet) {
  // With the default font a row is 12.75 points high; a 14-point font makes it 18, a 16-point one
  // 20.25 and a 20-point one 25.5.
  Workbook w;
  auto height = [&](const char* cell) { return w.Range(cell).Get("RowHeight").ToDouble(); };
  auto size = [&](const char* cells, double points) {
    w.Range(cells).Get("Font").ToObject().Let("Size", points);
  };
  size("A1", 14);
  EXPECT_DOUBLE_EQ(18, height("A1"));
  // A2's top equals row 1's height because row 1 is the only row above it.
  EXPECT_DOUBLE_EQ(18, w.Range("A2").Get("Top").ToDouble()) << "the next row moves down";
  size("C1", 20);
  // Two fonts share row 1: C1's 20 points outweighs A1's 14, and shrinking C1 to 10 hands the row
  // back to A1's 18.
  EXPECT_DOUBLE_EQ(25.5, height("A1")) << "the tallest font of the row";
  size("C1", 10);
  EXPECT_DOUBLE_EQ(18, height("A1"));
  w.Range("A1").Call("ClearFormats");
  EXPECT_DOUBLE_EQ(12.75, height("A1")) << "back to the standard font";
  // A font smaller than the standard one never lowers the row below 12.75.
  size("A2", 8);
  EXPECT_DOUBLE_EQ(12.75, height("A2")) << "a small font keeps the standard height";
  // a set height, also the standard one, is kept
  w.Range("A3").Let("RowHeight", 30);
  w.Range("A4").Let("RowHeight", 12.75);
  size("A3:A4", 24);
  EXPECT_DOUBLE_EQ(30, height("A3"));
  EXPECT_DOUBLE_EQ(12.75, height("A4"));
  // a style's font reaches the rows of its cells
  w.wb.Get("Styles").ToObject().Call("Add", "Title");
  // A fresh style gives the standard height; raising its font to 16 points refits B6's row to
  // 20.25 without any write to the cell.
  w.Range("B6").Let("Style", "Title");
  EXPECT_DOUBLE_EQ(12.75, height("B6"));
  w.wb.Get("Styles").ToObject().Call("Item", "Title").ToObject().Get("Font").ToObject().Let("Size", 16);
  EXPECT_DOUBLE_EQ(20.25, height("B6"));
  // saved and read again: the fitted row still fits, the set one stays
  size("A8", 14);
  // Round-trips the workbook through the flat spreadsheet format into a separate Book and checks
  // the first sheet's rows, numbered from 1.
  office::excel::Book back;
  office::excel::LoadFlatSpreadsheet(back, office::excel::SaveFlatSpreadsheet(w.book()));
  const office::excel::Sheet& s = *back.sheets.front();
  // Row 8 keeps its fitted 18 points but is not marked custom, while row 3 keeps 30 and the custom
  // mark.
  EXPECT_DOUBLE_EQ(18, s.rowHeight(8));
  EXPECT_FALSE(s.customRowHeight(8));
  EXPECT_DOUBLE_EQ(30, s.rowHeight(3));
  EXPECT_TRUE(s.customRowHeight(3));
}

TEST(Range, GeometryInPoints) {
  Workbook w;
  Object sheet = w.Sheet(1);
  Object b3 = w.Range("B3");
  // B3's left is column A's default 48-point width and its top is two standard rows, 2 times 12.75
  // = 25.5.
  EXPECT_DOUBLE_EQ(b3.Get("Left").ToDouble(), 48);
  EXPECT_DOUBLE_EQ(b3.Get("Top").ToDouble(), 25.5);
  EXPECT_DOUBLE_EQ(b3.Get("Width").ToDouble(), 48);
  EXPECT_DOUBLE_EQ(b3.Get("Height").ToDouble(), 12.75);
  w.Range("A1").Let("ColumnWidth", 20);
  w.Range("A2").Let("RowHeight", 30);
  w.Range("A1").Get("EntireRow").ToObject().Let("Hidden", true);
  // A 20-character column is 20 * 7 + 5 = 145 pixels, at 0.75 points a pixel 108.75 points, which
  // is B3's new left.
  EXPECT_DOUBLE_EQ(b3.Get("Left").ToDouble(), (20 * 7 + 5) * 0.75);
  EXPECT_DOUBLE_EQ(b3.Get("Top").ToDouble(), 30);  // row 1 hidden: 0 high
  EXPECT_DOUBLE_EQ(w.Range("A1").Get("Height").ToDouble(), 0);
  EXPECT_DOUBLE_EQ(w.Range("A2").Get("Height").ToDouble(), 30);
  EXPECT_DOUBLE_EQ(w.Range("B1:B3").Get("Height").ToDouble(), 30 + 12.75);
  // All of column B: row 1 hidden counts 0, row 2 counts 30, and every other row of the grid
  // 12.75.
  EXPECT_DOUBLE_EQ(w.Range("B:B").Get("Height").ToDouble(), 30 + 12.75 * (office::excel::GridRows() - 2));
  // The next cell's left is this one's right.
  EXPECT_DOUBLE_EQ(b3.Call("Offset", 0, 1).ToObject().Get("Left").ToDouble(),
                   b3.Get("Left").ToDouble() + b3.Get("Width").ToDouble());
  // A hidden row is still selectable and its cells usable.
  sheet.Call("Activate");
  // Row 1 is hidden, yet A1 can still be selected and becomes the active cell.
  w.Range("A1").Call("Select");
  EXPECT_EQ(w.app.Get("ActiveCell").ToObject().Get("Address").ToString(), "$A$1");
}

// Hidden of a set of rows reads false when none is hidden, true when all are, and Null when they
// differ; the steps build on each other.
TEST(Range, HiddenRowsAndMixedState) {
  Workbook w;
  Object rows = w.Range("A5:D9");
  struct Step {
    const char* set;  // rows to hide ("" none)
    bool hide;
    Variant want;
  } steps[] = {
      {"", false, Variant(false)},
      {"6:6", true, Variant::Null()},
      {"5:9", true, Variant(true)},
      {"7:7", false, Variant::Null()},
      {"5:9", false, Variant(false)},
  };
  for (auto& s : steps) {
    // An empty set text skips the write, so the first step checks the starting state.
    if (*s.set) w.Range(s.set).Let("Hidden", s.hide);
    EXPECT_TRUE(rows.Get("Rows").ToObject().Get("Hidden") == s.want) << s.set;
    EXPECT_TRUE(rows.Get("EntireRow").ToObject().Get("Hidden") == s.want) << s.set;
  }
  rows.Get("Rows").ToObject().Let("Hidden", true);
  // Row 7 on the first sheet's model confirms that the write through Rows reached every row of the
  // range.
  EXPECT_TRUE(w.book().sheets[0]->rowHidden(7));
  // Hidden of a plain block of cells raises, as in Excel.
  EXPECT_EQ(ErrorOf([&] { rows.Let("Hidden", true); }), 1004);
}

// Merging B2:D3 makes every cell inside it report MergeCells true and the whole area as its
// MergeArea.
TEST(Range, MergeAndUnMerge) {
  Workbook w;
  Object r = w.Range("B2:D3");
  r.Call("Merge");
  EXPECT_TRUE(w.Range("C3").Get("MergeCells").ToBool());
  EXPECT_EQ(w.Range("C3").Get("MergeArea").ToObject().Get("Address").ToString(), "$B$2:$D$3");
  // A1:B2 overlaps the merged area only at B2, so the mixed answer is Null; F1 lies outside it and
  // reads false.
  EXPECT_TRUE(w.Range("A1:B2").Get("MergeCells").IsNull());
  EXPECT_FALSE(w.Range("F1").Get("MergeCells").ToBool());
  // UnMerge from one inner cell, C2, removes the whole area, so B2 no longer reads as merged.
  w.Range("C2").Call("UnMerge");
  EXPECT_FALSE(w.Range("B2").Get("MergeCells").ToBool());
  w.Range("A1:C1").Call("Merge", true);
  // UnMerge on the entire row 1 reaches the A1:C1 area, leaving the sheet's list of merged areas
  // empty.
  w.Range("A1:C1").Get("EntireRow").ToObject().Call("UnMerge");
  EXPECT_TRUE(w.book().sheets[0]->merged.empty());
}

TEST(Range, RowDeletionMovesRangesNamesAndFormulas) {
  Workbook w;
  Object sheet = w.Sheet(1);
  // The two areas of a name taken as ranges before anything is deleted.
  w.wb.Get("Names").ToObject().Call("Add", "PCs", "=Sheet1!$A$5:$D$9,Sheet1!$A$20:$D$24");
  w.Range("A22").Let("Value", "in second block");
  w.Range("A30").Let("Value", 5);
  w.Range("B1").Let("Formula", "=A30*2");
  w.Range("B2").Let("Formula", "=SUM(A4:A10)");
  Object first = w.Range("$A$5:$D$9");
  Object second = w.Range("$A$20:$D$24");
  first.Call("UnMerge");
  // Deleting rows 5 to 9 shifts everything below up by five: the second block moves from 20:24 to
  // 15:19 and A22 becomes A17.
  first.Get("EntireRow").ToObject().Call("Delete");
  EXPECT_EQ(second.Get("Address").ToString(), "$A$15:$D$19");
  EXPECT_EQ(w.Range("A17").Get("Value").ToString(), "in second block");
  // After both deletions, ten rows are gone above row 30, so A30 is now A20 and B1's formula
  // follows it, 5 * 2 = 10.
  second.Get("EntireRow").ToObject().Call("Delete");
  EXPECT_EQ(w.Range("A20").Get("Value").ToLong(), 5);
  EXPECT_EQ(w.Range("B1").Get("Formula").ToString(), "=A20*2");
  EXPECT_EQ(w.Range("B1").Get("Value").ToLong(), 10);
  // SUM(A4:A10) lost rows 5 to 9 from its middle and shrank to A4:A5; the second deletion lies
  // below it.
  EXPECT_EQ(w.Range("B2").Get("Formula").ToString(), "=SUM(A4:A5)");
  // Each area of the name was deleted entirely, so each becomes #REF! while the name itself
  // remains.
  EXPECT_EQ(w.wb.Get("Names", "PCs").ToObject().Get("RefersTo").ToString(), "=Sheet1!#REF!,Sheet1!#REF!");
  // A range whose rows are gone is no range any more.
  EXPECT_EQ(ErrorOf([&] { first.Get("Address"); }), 424);
  // A reference into deleted rows.
  w.Range("C1").Let("Formula", "=A3");
  // Deleting the row that C1 refers to turns the reference into #REF!, both in the formula and in
  // its displayed result.
  w.Range("3:3").Call("Delete");
  EXPECT_EQ(w.Range("C1").Get("Formula").ToString(), "=#REF!");
  EXPECT_EQ(w.Range("C1").Get("Text").ToString(), "#REF!");
  // A Shift that is neither up nor left.
  EXPECT_EQ(ErrorOf([&] { w.Range("A1:B2").Call("Delete", 7); }), 1004);
}

// Cells and columns deleted: the rest of their columns move up or of their rows move left, and
// references within the band follow.
TEST(Range, CellAndColumnDeletionShiftsTheirBand) {
  // Each case deletes a range from a fresh 4-by-4 block on Sheet1, then checks Sheet1's texts and
  // the formulas on Sheet2 that point into the block.
  constexpr int up = -4162, left = -4159;
  struct Case {
    const char* range;
    Variant shift;
    std::vector<std::pair<const char*, const char*>> values;   // Sheet1 cell, value afterwards
    std::vector<std::pair<const char*, const char*>> formulas;  // Sheet2 cell, formula afterwards
  } cases[] = {
      {"B2", Variant(up),
       {{"B2", "B3"}, {"B3", "B4"}, {"B4", ""}, {"A2", "A2"}, {"C2", "C2"}},
       {{"A1", "=Sheet1!B2"}, {"A2", "=SUM(Sheet1!B2:B3)"}, {"A3", "=SUM(Sheet1!A2:C2)"}, {"A4", "=Sheet1!#REF!"}}},
      {"B2", Variant(left),
       {{"B2", "C2"}, {"C2", "D2"}, {"D2", ""}, {"B3", "B3"}},
       {{"A1", "=Sheet1!B3"}, {"A2", "=SUM(Sheet1!B2:B4)"}, {"A3", "=SUM(Sheet1!A2:B2)"}, {"A4", "=Sheet1!#REF!"}}},
      {"B2:C2", Variant::Missing(),  // wider than tall: up
       {{"B2", "B3"}, {"C2", "C3"}, {"D2", "D2"}},
       {{"A1", "=Sheet1!B2"}, {"A3", "=SUM(Sheet1!A2:C2)"}}},
      {"B:B", Variant::Missing(),
       {{"B2", "C2"}, {"A2", "A2"}, {"C4", "D4"}},
       {{"A1", "=Sheet1!#REF!"}, {"A2", "=SUM(Sheet1!#REF!)"}, {"A3", "=SUM(Sheet1!A2:B2)"}, {"A4", "=Sheet1!#REF!"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    Workbook w;
    // Every cell of A1:D4 holds its own address as text, so a moved value shows where it came from
    // and "" means the cell was emptied.
    for (const char* col : {"A", "B", "C", "D"})
      for (int r = 1; r <= 4; ++r) w.Range(std::string(col) + std::to_string(r)).Let("Value", std::string(col) + std::to_string(r));
    w.Range("C1").Let("ColumnWidth", 20);
    w.Range("A1", 2).Let("Formula", "=Sheet1!B3");
    w.Range("A2", 2).Let("Formula", "=SUM(Sheet1!B2:B4)");
    w.Range("A3", 2).Let("Formula", "=SUM(Sheet1!A2:C2)");
    w.Range("A4", 2).Let("Formula", "=Sheet1!B2");
    // D4 is held as a range before the deletion so the column case can check that the object
    // follows its cell.
    Object tracked = w.Range("D4");
    // Worked case B2 up: B3 and B4 move up, =Sheet1!B3 follows to B2, SUM(B2:B4) loses a cell to
    // B2:B3, A2:C2 keeps its span since only column B moved, and the reference to B2 itself
    // becomes #REF!. Shifting left instead shortens A2:C2 to A2:B2 and leaves the column ranges
    // alone.
    w.Range(c.range).Call("Delete", c.shift);
    for (const auto& [cell, value] : c.values) EXPECT_EQ(value, w.Range(cell).Get("Text").ToString()) << cell;
    for (const auto& [cell, formula] : c.formulas) EXPECT_EQ(formula, w.Range(cell, 2).Get("Formula").ToString()) << cell;
    // Deleting column B moves column C, with its 20-character width, into B, and the held D4
    // becomes C4.
    if (std::string(c.range) == "B:B") {
      EXPECT_EQ(20, w.Range("B1").Get("ColumnWidth").ToLong());  // C's width went with it
      EXPECT_EQ("$C$4", tracked.Get("Address").ToString());
    }
  }
}

TEST(Range, HiddenColumnsAreZeroWideAndKeepTheirWidth) {
  Workbook w;
  // C's left is taken before the hiding, so E's left can be compared with it after C and D count
  // as zero wide.
  w.Range("C1").Let("ColumnWidth", 20);
  const double c = w.Range("C1").Get("Left").ToDouble();
  w.Range("C:D").Let("Hidden", true);
  EXPECT_TRUE(w.Range("C1:D9").Get("EntireColumn").ToObject().Get("Hidden").ToBool());
  EXPECT_TRUE(w.Range("C5:D9").Get("Columns").ToObject().Get("Hidden").ToBool());
  // C:E mixes two hidden columns with a visible one, so Hidden reads Null.
  EXPECT_TRUE(w.Range("C:E").Get("Hidden").IsNull());
  EXPECT_EQ(0, w.Range("C1").Get("ColumnWidth").ToLong());
  EXPECT_EQ(0, w.Range("C1").Get("Width").ToLong());
  EXPECT_EQ(c, w.Range("E1").Get("Left").ToDouble());
  // Hidden is refused both ways on a block that is neither whole rows nor whole columns.
  EXPECT_EQ(1004, ErrorOf([&] { w.Range("A1:B2").Let("Hidden", true); }));
  EXPECT_EQ(1004, ErrorOf([&] { w.Range("A1:B2").Get("Hidden"); }));
  // Unhiding brings back the 20-character width stored while the column read as 0.
  w.Range("C:C").Get("EntireColumn").ToObject().Let("Hidden", false);
  EXPECT_EQ(20, w.Range("C1").Get("ColumnWidth").ToLong());
  EXPECT_FALSE(w.Range("A:A").Get("Hidden").ToBool());
}

TEST(Range, FindKeepsTheOptionsOfTheLastFind) {
  Workbook w;
  Object sheet = w.Sheet(1);
  // KZMWPREF is an unknown function, so the formulas in A1 and C3 show #NAME? as values, while B2
  // holds the same text in lower case as plain text.
  w.Range("A1").Let("Formula", "=KZMWPREF(1)");
  w.Range("B2").Let("Value", "see =kzmwpref here");
  w.Range("C3").Let("Formula", "=KZMWPREF(2)");
  w.Range("A4").Let("Value", "KZMWPREF");
  Object used = sheet.Get("UsedRange").ToObject();
  EXPECT_EQ(used.Get("Address").ToString(), "$A$1:$C$4");
  auto found = [](const Variant& v) { return v.IsNothing() ? std::string("Nothing") : v.ToObject().Get("Address").ToString(); };
  struct Case {
    std::vector<com::Arg> args;
    const char* want;
  } cases[] = {
      // Defaults: formulas, part of a cell, any case; the search starts after the first cell.
      {{"=KZMWPREF"}, "$B$2"},
      {{"=KZMWPREF", Named("LookAt", office::excel::xlWhole)}, "Nothing"},
      {{"=KZMWPREF"}, "Nothing"},  // xlWhole stays
      {{"KZMWPREF", Named("LookAt", office::excel::xlWhole)}, "$A$4"},
      {{"=KZMWPREF", Named("LookAt", office::excel::xlPart), Named("MatchCase", true)}, "$C$3"},
      {{"=kzmwpref"}, "$B$2"},  // MatchCase stays
      {{"=KZMWPREF", Named("MatchCase", false), Named("LookIn", office::excel::xlValues)}, "$B$2"},
      {{"#NAME?"}, "$C$3"},  // LookIn values stays: the formulas show #NAME?
      {{"=KZMWPREF", Named("LookIn", office::excel::xlFormulas), Named("SearchDirection", office::excel::xlPrevious)}, "$C$3"},
      {{"=KZ?WPREF*"}, "$B$2"},
  };
  // Each Find goes through Invoke so named options can be passed; any option left out keeps its
  // value from the previous call.
  for (auto& c : cases) EXPECT_EQ(found(com::Invoke(used, "Find", com::DISPATCH_METHOD, c.args)), c.want) << c.want;
  // The clearing loop of work-paper references: find, clear, find the next.
  int cleared = 0;
  // The options left by the last case apply: formulas, part of a cell, any case, backwards. A1, B2
  // and C3 match; A4 lacks the "=".
  Variant c = used.Call("Find", "=KZMWPREF");
  // The loop ends because each cleared cell stops matching, so FindNext runs out of matches and
  // returns Nothing.
  while (!c.IsNothing()) {
    c.ToObject().Call("ClearContents");
    ++cleared;
    c = used.Call("FindNext", c);
  }
  EXPECT_EQ(cleared, 3);
  EXPECT_EQ(w.Range("A4").Get("Value").ToString(), "KZMWPREF");
}

TEST(Range, StylesAndFormats) {
  Workbook w;
  Object styles = w.wb.Get("Styles").ToObject();
  Object signoff = styles.Call("Add", "Signoff").ToObject();
  signoff.Get("Font").ToObject().Let("Bold", true);
  styles.Call("Add", "KZMRef1");
  // Style names compare without regard to case: adding "signoff" next to "Signoff" raises 1004,
  // and assigning "signoff" to a cell picks "Signoff".
  EXPECT_EQ(ErrorOf([&] { styles.Call("Add", "signoff"); }), 1004);
  // An unknown style name raises 9 from Item but 1004 when assigned to a cell.
  EXPECT_EQ(ErrorOf([&] { styles.Get("Item", "Nosuch"); }), 9);
  Object a1 = w.Range("A1");
  EXPECT_EQ(a1.Get("Style").ToObject().Get("Name").ToString(), "Normal");
  a1.Let("Style", "signoff");
  EXPECT_EQ(a1.Get("Style").ToObject().Get("Name").ToString(), "Signoff");
  EXPECT_EQ(a1.Get("Style").ToString(), "Signoff");  // the default member
  EXPECT_TRUE(a1.Get("Font").ToObject().Get("Bold").ToBool());
  EXPECT_EQ(ErrorOf([&] { a1.Let("Style", "Nosuch"); }), 1004);
  // A Style object can be assigned as well as a name; A1 and B1 then have different styles, so the
  // pair reads Null.
  w.Range("B1").Let("Style", styles.Get("Item", "KZMRef1"));
  EXPECT_TRUE(w.Range("A1:B1").Get("Style").IsNull());
  // Direct formats over the style; mixed gives Null.
  a1.Let("HorizontalAlignment", office::excel::xlRight);
  a1.Let("VerticalAlignment", office::excel::xlTop);
  EXPECT_EQ(a1.Get("HorizontalAlignment").ToLong(), office::excel::xlRight);
  EXPECT_EQ(w.Range("B1").Get("HorizontalAlignment").ToLong(), office::excel::xlGeneral);
  EXPECT_TRUE(w.Range("A1:B1").Get("HorizontalAlignment").IsNull());
  EXPECT_EQ(w.Range("C1").Get("VerticalAlignment").ToLong(), office::excel::xlBottom);
  EXPECT_TRUE(w.Range("C1").Get("Locked").ToBool());
  EXPECT_FALSE(w.Range("C1").Get("FormulaHidden").ToBool());
  w.Range("C1:C2").Let("Locked", false);
  EXPECT_FALSE(w.Range("C1:C2").Get("Locked").ToBool());
  // C3 is still locked while C1 and C2 are not, so the three together read Null.
  EXPECT_TRUE(w.Range("C1:C3").Get("Locked").IsNull());
  // Deleting a style gives its cells Normal.
  styles.Get("Item", "KZMRef1").ToObject().Call("Delete");
  EXPECT_EQ(w.Range("B1").Get("Style").ToObject().Get("Name").ToString(), "Normal");
  EXPECT_EQ(ErrorOf([&] { styles.Get("Item", "Normal").ToObject().Call("Delete"); }), 1004);
  // Clear takes formats too, ClearContents only the content.
  a1.Let("Value", "x");
  // ClearContents removes only the value and keeps the Signoff style, while Clear also resets the
  // style to Normal.
  a1.Call("ClearContents");
  EXPECT_EQ(a1.Get("Style").ToString(), "Signoff");
  a1.Call("Clear");
  EXPECT_EQ(a1.Get("Style").ToString(), "Normal");
}

TEST(Range, SelectionAndActiveCell) {
  Workbook w;
  // A fresh workbook starts with A1 active.
  EXPECT_EQ(w.app.Get("ActiveCell").ToObject().Get("Address").ToString(), "$A$1");
  w.Range("B2:C4").Call("Select");
  EXPECT_EQ(w.app.Get("Selection").ToObject().Get("Address").ToString(), "$B$2:$C$4");
  // Activating a cell inside the selection moves the active cell without changing the selection.
  w.Range("C3").Call("Activate");
  EXPECT_EQ(w.app.Get("Selection").ToObject().Get("Address").ToString(), "$B$2:$C$4");
  EXPECT_EQ(w.app.Get("ActiveCell").ToObject().Get("Address").ToString(), "$C$3");
  // Selecting the cell below the active one makes it both the selection and the active cell.
  w.app.Get("ActiveCell").ToObject().Call("Offset", 1, 0).ToObject().Call("Select");
  EXPECT_EQ(w.app.Get("ActiveCell").ToObject().Get("Address").ToString(), "$C$4");
  // A range of a sheet that is not active cannot be selected.
  EXPECT_EQ(ErrorOf([&] { w.Range("A1", 2).Call("Select"); }), 1004);
  // Application.Range of a RefersTo text, Union and Intersect.
  Object r = w.app.Get("Range", "=Sheet2!$B$3:$B$7").ToObject();
  EXPECT_EQ(r.Get("Worksheet").ToObject().Get("Name").ToString(), "Sheet2");
  EXPECT_EQ(r.Get("Count").ToLong(), 5);
  // Union keeps its parts as two areas; Intersect gives the overlap B2:C3 and returns Nothing when
  // the ranges share no cell.
  Object u = w.app.Call("Union", w.Range("A1"), w.Range("C3:D4")).ToObject();
  EXPECT_EQ(u.Get("Address").ToString(), "$A$1,$C$3:$D$4");
  EXPECT_EQ(u.Get("Areas").ToObject().Get("Count").ToLong(), 2);
  Object x = w.app.Call("Intersect", w.Range("A1:C3"), w.Range("B2:D4")).ToObject();
  EXPECT_EQ(x.Get("Address").ToString(), "$B$2:$C$3");
  EXPECT_TRUE(w.app.Call("Intersect", w.Range("A1"), w.Range("C3")).IsNothing());
}

// WrapText and VerticalAlignment: a cell's own format over its style, Null for a mixed range, Excel's
// values of vertical alignment alone.
TEST(Range, WrapTextAndVerticalAlignment) {
  namespace xl = office::excel;
  Workbook w;
  // WrapText set on the Head style reaches A1:B1 through the style; C1 keeps Normal, so A1:C1 is
  // mixed and reads Null.
  Object head = w.wb.Get("Styles").ToObject().Call("Add", "Head").ToObject();
  head.Let("WrapText", true);
  w.Range("A1:B1").Let("Style", "Head");
  EXPECT_TRUE(w.Range("A1:B1").Get("WrapText").ToBool());
  EXPECT_FALSE(w.Range("C1").Get("WrapText").ToBool());
  EXPECT_TRUE(w.Range("A1:C1").Get("WrapText").IsNull());
  // A direct WrapText false on A1 overrides the style for that cell only, while B1 and the style
  // keep true and A1 keeps the style name.
  w.Range("A1").Let("WrapText", false);
  EXPECT_FALSE(w.Range("A1").Get("WrapText").ToBool());
  EXPECT_TRUE(w.Range("B1").Get("WrapText").ToBool()) << "the style's other cell keeps it";
  EXPECT_TRUE(head.Get("WrapText").ToBool());
  EXPECT_EQ(w.Range("A1").Get("Style").ToString(), "Head");

  // Each of the five vertical alignments written to D2 reads back unchanged, while D3, never
  // written, stays at bottom.
  for (int v : {xl::xlTop, xl::xlCenter, xl::xlBottom, xl::xlJustify, xl::xlDistributed}) {
    SCOPED_TRACE(v);
    w.Range("D2").Let("VerticalAlignment", v);
    EXPECT_EQ(w.Range("D2").Get("VerticalAlignment").ToLong(), v);
    EXPECT_EQ(w.Range("D3").Get("VerticalAlignment").ToLong(), xl::xlBottom);
  }
  EXPECT_TRUE(w.Range("D2:D3").Get("VerticalAlignment").IsNull());
  // 0, 1 and the two horizontal-alignment values are refused with 1004, leaving D2 at the last
  // accepted value, xlDistributed.
  for (int bad : {0, 1, xl::xlLeft, -4131})
    EXPECT_EQ(ErrorOf([&] { w.Range("D2").Let("VerticalAlignment", bad); }), 1004) << bad;
  EXPECT_EQ(w.Range("D2").Get("VerticalAlignment").ToLong(), xl::xlDistributed);
  // After Protect, a format write to a cell of the protected sheet raises 1004.
  w.Sheet(1).Call("Protect");
  EXPECT_EQ(ErrorOf([&] { w.Range("E5").Let("WrapText", true); }), 1004);
}

// A row whose height was never set fits the lines of its wrapped text (at the model's estimate of
// widths: a 10-character column has 70 pixels for them, "aaaa" is 28) as its texts, fonts and
// widths change; a set height stays, numbers and merged areas do not wrap into the height.
TEST(Range, ARowFitsItsWrappedLines) {
  Workbook w;
  auto height = [&](const char* cell) { return w.Range(cell).Get("RowHeight").ToDouble(); };
  // Columns A and B are 10 characters wide, the width the line estimates above rest on.
  w.Range("A:B").Let("ColumnWidth", 10);
  w.Range("A1:A9").Let("WrapText", true);
  const struct {
    const char* text;
    double height;
  } cases[] = {
      {"aaaa aaaa", 12.75},
      {"aaaa aaaa aaaa", 25.5},
      {"aaaaaaaaaaaaaaaaaaaa", 25.5},  // 10 characters a line
      {"aaaaaaaaaaaaaaaaaaaaa", 38.25},
      {"one\ntwo\nthree\nfour", 51},
  };
  // Worked heights at 12.75 points a line: "aaaa aaaa" takes 28 + space + 28 pixels, one line; a
  // third word makes two lines, 25.5; 20 letters fill two lines of 10, 21 need a third, 38.25;
  // four newline-separated lines give 4 * 12.75 = 51.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    w.Range("A1").Let("Value", c.text);
    EXPECT_DOUBLE_EQ(height("A1"), c.height);
  }
  w.Range("A1").Let("Value", "aaaa aaaa aaaa");
  // At 14 points each word is 39 pixels, two of them pass 70, so each of the three words takes an
  // 18-point line: 3 * 18 = 54.
  w.Range("A1").Get("Font").ToObject().Let("Size", 14);  // 18-point lines, 39 pixels a word
  EXPECT_DOUBLE_EQ(height("A1"), 54);
  // At 30 characters the three words fit one line; going back to 10 characters refits to 54.
  w.Range("A1").Let("ColumnWidth", 30);
  EXPECT_DOUBLE_EQ(height("A1"), 18) << "a wider column, one line";
  w.Range("A1").Let("ColumnWidth", 10);
  EXPECT_DOUBLE_EQ(height("A1"), 54);
  // Without wrapping, or after the text is cleared, the row falls back to one line of the 14-point
  // font the cell keeps, 18 points.
  w.Range("A1").Let("WrapText", false);
  EXPECT_DOUBLE_EQ(height("A1"), 18);
  w.Range("A1").Let("WrapText", true);
  w.Range("A1").Call("ClearContents");
  EXPECT_DOUBLE_EQ(height("A1"), 18);

  w.Range("A2").Let("RowHeight", 20);
  w.Range("A2").Let("Value", "aaaa aaaa aaaa aaaa");
  EXPECT_DOUBLE_EQ(height("A2"), 20) << "a set height stays";
  // A long number stays on one line even in a wrapping cell, so its row keeps the standard 12.75.
  w.Range("A3").Let("Value", 1234567890123.0);
  EXPECT_DOUBLE_EQ(height("A3"), 12.75) << "a number never wraps";
  w.Range("A4:B4").Call("Merge");
  w.Range("A4").Let("Value", "aaaa aaaa aaaa aaaa aaaa");
  EXPECT_DOUBLE_EQ(height("A4"), 12.75) << "a merged area keeps its height";
  // a style's wrapping reaches the rows of its cells
  w.Range("B6").Let("Value", "aaaa aaaa aaaa");
  EXPECT_DOUBLE_EQ(height("B6"), 12.75);
  // Turning WrapText on in the Normal style reaches B6, whose 10-character column then needs two
  // lines: 25.5 points.
  w.wb.Get("Styles").ToObject().Call("Item", "Normal").ToObject().Let("WrapText", true);
  EXPECT_DOUBLE_EQ(height("B6"), 25.5);
}

}  // namespace
