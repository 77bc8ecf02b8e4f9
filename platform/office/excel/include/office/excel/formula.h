// Formulas: parsing in A1, R1C1 and OpenFormula ("of:") notation, writing back in each, and a small
// evaluator (references, ranges, arithmetic, comparison, text joining, and a set of functions).
//
// References keep absolute coordinates with their $ flags, so a formula written in one notation
// reads the same in the others and follows its rows when rows are deleted.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "office/excel/model.h"

namespace office::excel {

enum class Notation { A1, R1C1, ODF };

struct RefEnd {
  int row = 1, col = 1;
  bool rowAbs = false, colAbs = false;
};

// One reference: a cell, a rectangle, whole rows or whole columns, on a sheet (0: the formula's own).
struct Ref {
  int sheet = 0;
  RefEnd a, b;            // b == a for a single cell
  bool range = false;     // written with ":"
  bool wholeRows = false, wholeCols = false;
  bool bad = false;       // #REF!
  Rect rect() const;
};

// Union joins areas ("," in A1, "~" in OpenFormula), Intersect takes the cells two areas share (a
// space in A1, "!" in OpenFormula), Span is the range operator ":" between other than two plain
// cell addresses (names, functions giving references).
struct Node {
  enum Kind { Num, Str, Bool, Err, Reference, NameRef, Func, Unary, Binary, Percent, Paren, Union, Intersect, Span } kind = Num;
  double num = 0;
  std::string text;  // Str value, NameRef and Func name, operator
  Ref ref;           // of a NameRef: the sheet that qualifies it ('Dec'!Profit), 0 for none
  std::vector<std::unique_ptr<Node>> args;
};

struct Formula {
  std::unique_ptr<Node> root;  // null for a formula of a file that did not parse (see kept)
  // Read from a file: where the host cannot evaluate it (a function or name it does not know), the
  // cell keeps the value the file carried.
  bool fromFile = false;
  // The file's text of a formula that did not parse ("of:=..."), written back as it was read.
  std::string kept;
  // A file's array formula (its cells' values the file's): the host does not evaluate it.
  bool array = false;
};

// Excel's longest formula in A1 or R1C1, its "=" included: a longer text does not parse.
constexpr std::size_t kMaxFormulaLength = 8192;

// Parses the text after "=" ("of:=" for ODF) of a formula in the cell (row, col) of sheet. Sheet
// names resolve through book. Returns null when the text does not parse; error receives why.
std::shared_ptr<Formula> ParseFormula(const std::string& text, Notation notation, const Book& book,
                                      const Sheet* sheet, int row, int col, std::string* error = nullptr);
// Writes the formula back (without the leading "="); a formula kept as a file wrote it gives the
// file's text.
std::string RenderFormula(const Formula& f, Notation notation, const Book& book, const Sheet* sheet,
                          int row, int col);

// A reference written alone (an address as Range() takes it: "B3", "$B$3:$C$7", "Sheet1!A1",
// "'My Sheet'!$B$3", several areas joined by ","). Parsed in A1 unless r1c1. False when it is none.
struct Address {
  Sheet* sheet = nullptr;  // null: no sheet named
  std::vector<Rect> rects;
};
bool ParseAddress(const std::string& text, const Book& book, bool r1c1, Address* out, int baseRow = 1,
                  int baseCol = 1);

std::string ColumnLetters(int col);
// An A1 or R1C1 address of a rectangle ("$A$1", "$A$1:$B$2", "R1C1:R2C2", "A1" relative...).
std::string FormatRect(const Rect& r, bool rowAbs, bool colAbs, bool r1c1, int baseRow = 1, int baseCol = 1);
// A sheet name as it is written before "!" (quoted when it needs quotes).
std::string QuoteSheetName(const std::string& name);
bool SheetNameNeedsQuotes(const std::string& name);

// A function the evaluator knows (any case); a formula writes its name upper-cased. Any other name
// is a workbook's own function (Book::userFunction), kept as written.
bool IsBuiltInFunction(const std::string& name);
// The names of the functions the evaluator knows, upper-cased.
std::vector<std::string> BuiltInFunctionNames();

// Evaluates a formula of the cell (row, col) of sheet; circular references give 0 as Excel does.
// A range where one value is wanted gives the cell of the formula's row (a range of one column) or
// column (of one row), else #VALUE!, as Excel intersects implicitly.
Value Evaluate(const Formula& f, Sheet& sheet, int row, int col);

// The areas a name's formula refers to (its references, several areas joined by ","); false when it
// is no plain reference.
bool FormulaAreas(const Formula& f, const Book& book, const Sheet* own,
                  std::vector<std::pair<Sheet*, Rect>>* out);

// Follows a deletion of rows r1..r2 of sheet sheetId in every reference of the formula; deleted
// references become #REF!. formulaSheet is the sheet holding the formula.
void ShiftRows(Formula& f, int formulaSheet, int sheetId, int r1, int r2);
// The same for a deletion of the cells of area: the cells below it in its columns move up (up),
// else the cells right of it in its rows move left. References within its columns (its rows) follow;
// references only partly in the band stay.
void ShiftCells(Formula& f, int formulaSheet, int sheetId, const Rect& area, bool up);

// A deletion of the cells of area (as ShiftCells): moves a rectangle; false when all of it went.
bool CutRect(Rect& x, const Rect& area, bool up);

// Converts an entry typed into a cell (a number, a date, TRUE/FALSE, a leading apostrophe) to its
// value. Text that starts a formula is not handled here.
Value TypedEntry(const std::string& text);

}  // namespace office::excel
