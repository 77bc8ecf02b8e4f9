// Range and Areas.
#include <algorithm>
#include <cctype>
#include <set>

#include "objects_internal.h"
#include "office/excel/number_format.h"
#include "print_pages.h"
#include "vb/error.h"
#include "win/casefold.h"

namespace office::excel::detail {

namespace {

// How a range counts, indexes, enumerates and deletes: kRows makes Count, Item and For Each go row
// by row over the first area or areas, kCols column by column, and kCells cell by cell.
enum Mode { kCells = 0, kRows = 1, kCols = 2 };

// Takes a column index given either as a number or as column letters such as "B". An empty string
// gives 0, which Item rejects in column mode. Letters that ColumnOfLetters maps to 0 raise 1004.
int ColumnArg(const Variant& v) {
  if (v.Type() == com::vbString) {
    if (v.StringRef().empty()) return 0;
    const int c = ColumnOfLetters(v.StringRef());
    if (!c) Raise1004();
    return c;
  }
  return v.ToLong();
}

// Entire is true for a rectangle that spans every grid column, so it holds whole rows.
// EntireColumns is true for one that spans every grid row.
bool Entire(const Rect& r) { return r.c1 == 1 && r.c2 == GridColumns(); }
bool EntireColumns(const Rect& r) { return r.r1 == 1 && r.r2 == office::excel::GridRows(); }

// Folds case so that Find can compare text when MatchCase is off.
std::string Upper(const std::string& s) { return win::UpperCaseName(s); }

// Excel's wildcards: * any run, ? one character, ~ quotes the next.
bool Wild(const std::string& p, std::size_t i, const std::string& s, std::size_t j) {
  // Matches pattern p from index i against text s from index j, advancing both together and
  // recursing only at '*'. For example, "a?c" against "abc" matches 'a', lets '?' take 'b',
  // matches 'c', and ends with j == 3, so the result is true.
  while (i < p.size()) {
    char c = p[i];
    // A '*' tries every split point from j up to and including s.size(), so it can also match an
    // empty run. It returns at once, because the recursive call checks the rest of the pattern.
    if (c == '*') {
      for (std::size_t k = j; k <= s.size(); ++k) {
        if (Wild(p, i + 1, s, k)) return true;
      }
      return false;
    }
    // Every pattern character other than '*' needs one character of text, so text that runs out
    // before the pattern fails.
    if (j >= s.size()) return false;
    // '~' quotes only when a character follows it: "~*" matches a literal "*" and nothing else. A
    // trailing '~' falls through and is compared as itself.
    if (c == '~' && i + 1 < p.size()) {
      if (p[i + 1] != s[j]) return false;
      i += 2;
      ++j;
      continue;
    }
    if (c != '?' && c != s[j]) return false;
    ++i;
    ++j;
  }
  // The pattern is used up, so the match holds only if the text is used up too.
  return j == s.size();
}

// A COM Range over a shared Areas of one sheet. It keeps the sheet id rather than a Sheet pointer,
// and each member resolves the sheet again through sheet(). Every property and method is
// registered in the constructor as a lambda that captures this.
class RangeObject : public com::DispatchBase {
 public:
  RangeObject(std::shared_ptr<BookObjects> b, int sheetId, std::shared_ptr<Areas> areas, int mode)
      : DispatchBase("Range"), b_(std::move(b)), sheetId_(sheetId), areas_(std::move(areas)), mode_(mode) {
    // Value, Value2 and Formula all write through ValueLet in A1 notation. Setting Value to text
    // that starts a formula therefore stores a formula. The Value getter does not read its
    // RangeValueDataType argument.
    AddProperty("Value", [this](Args&) { return ValueGet(false); }, [this](Args&, const Variant& v) { ValueLet(v, Notation::A1); }, {},
                {"Optional RangeValueDataType"});
    AddProperty("Value2", [this](Args&) { return ValueGet(true); }, [this](Args&, const Variant& v) { ValueLet(v, Notation::A1); });
    AddProperty("Formula", [this](Args&) { return FormulaGet(Notation::A1); },
                [this](Args&, const Variant& v) { ValueLet(v, Notation::A1); });
    // True when every cell holds a formula, False when none does, Null when some do
    AddProperty("HasFormula", [this](Args&) {
      Sheet& s = sheet();
      return Uniform(s, rects(), [&](int r, int c) {
        const Cell* cell = s.cell(r, c);
        return Variant(cell != nullptr && cell->formula != nullptr);
      });
    });
    AddProperty("FormulaR1C1", [this](Args&) { return FormulaGet(Notation::R1C1); },
                [this](Args&, const Variant& v) { ValueLet(v, Notation::R1C1); });
    // Yields Null when the displayed texts of the cells differ.
    AddProperty("Text", [this](Args&) {
      Sheet& s = sheet();
      return Uniform(s, rects(), [&](int r, int c) { return Variant(s.text(r, c)); });
    });
    // Cells with no number format of their own report kGeneral.
    AddProperty("NumberFormat", [this](Args&) {
      Sheet& s = sheet();
      return Uniform(s, rects(), [&](int r, int c) { return Variant(s.effective(r, c).numberFormat.value_or(kGeneral)); });
    }, [this](Args&, const Variant& v) {
      // Protection is checked before the format text is validated, so a protected sheet raises
      // before a format longer than 255 characters does.
      CheckFormatting(sheet());
      std::string code = NumberFormatArg(v, "Range");
      Sheet& s = sheet();
      SetFormat([&](Format& f) { f.numberFormat = code; });
      // Only cells that already exist are re-read. Formula cells keep their values as they are,
      // and constants are turned into dates or numbers to follow the new code.
      EachPresent([&](int r, int c) {
        Cell& cl = s.at(r, c);
        if (!cl.formula) FollowFormat(cl.value, code);
      });
    });
    // Row and Column are those of the first area's top-left cell.
    AddProperty("Row", [this](Args&) { return Variant(first().r1); });
    AddProperty("Column", [this](Args&) { return Variant(first().c1); });
    AddProperty("Address", [this](Args& a) { return Address(a); },
                {}, {}, {"Optional RowAbsolute = True", "Optional ColumnAbsolute = True", "Optional ReferenceStyle As Long = 1",
                         "Optional External As Boolean = False", "Optional RelativeTo"});
    AddProperty("Left", [this](Args&) { return Variant(sheet().left(first().c1)); });
    AddProperty("Top", [this](Args&) { return Variant(sheet().top(first().r1)); });
    // Sums the widths of the first area's columns only.
    AddProperty("Width", [this](Args&) {
      double w = 0;
      for (int c = first().c1; c <= first().c2; ++c) w += sheet().columnWidth(c);
      return Variant(w);
    });
    AddProperty("Height", [this](Args&) {
      double h = 0;
      Rect f = first();
      const int last = office::excel::GridRows();
      // When the first area covers every grid row, the height is taken as the bottom edge of the
      // last row, so the loop over each row is skipped. A whole column such as A:A takes this
      // path.
      if (f.rows() == last) return Variant(sheet().top(last) + sheet().rowHeight(last));
      for (int r = f.r1; r <= f.r2; ++r) h += sheet().rowHeight(r);
      return Variant(h);
    });
    AddMethod("Offset", [this](Args& a) { return Offset(a.Long(0), a.Long(1)); },
              {"Optional RowOffset As Long = 0", "Optional ColumnOffset As Long = 0"});
    AddMethod("Resize", [this](Args& a) { return Resize(a); }, {"Optional RowSize", "Optional ColumnSize"});
    // With no arguments, returns the same areas in cell mode; with arguments, it behaves like
    // Item.
    AddProperty("Cells", [this](Args& a) {
      if (a.IsMissing(0)) return Variant(Derived(rects(), kCells));
      return Item(a);
    }, {}, {}, {"Optional RowIndex", "Optional ColumnIndex"});
    // Item is the default member, so rng(2, 3) reaches Item.
    AddProperty("Item", [this](Args& a) { return Item(a); }, {}, {}, {"RowIndex", "Optional ColumnIndex"});
    SetDefaultMember("Item");
    AddProperty("Count", [this](Args&) { return Count(); });
    // Builds a row-mode range and then asks it for Item, so Rows(2) is the second row of the first
    // area.
    AddProperty("Rows", [this](Args& a) {
      Variant r = Derived(rects(), kRows);
      if (a.IsMissing(0)) return r;
      return com::Invoke(r.ToObject(), "Item", com::DISPATCH_PROPERTYGET, {com::Arg(a[0])});
    }, {}, {}, {"Optional Index"});
    AddProperty("Columns", [this](Args& a) {
      Variant r = Derived(rects(), kCols);
      if (a.IsMissing(0)) return r;
      return com::Invoke(r.ToObject(), "Item", com::DISPATCH_PROPERTYGET, {com::Arg(a[0])});
    }, {}, {}, {"Optional Index"});
    AddProperty("EntireRow", [this](Args&) {
      std::vector<Rect> out;
      // Each area is widened to columns 1 through GridColumns. The result is in cell mode, so
      // Count gives the number of cells, not rows.
      for (Rect r : rects()) out.push_back(Rect{r.r1, 1, r.r2, GridColumns()});
      return Derived(out, kCells);
    });
    AddProperty("EntireColumn", [this](Args&) {
      std::vector<Rect> out;
      for (Rect r : rects()) out.push_back(Rect{1, r.c1, office::excel::GridRows(), r.c2});
      return Derived(out, kCells);
    });
    AddProperty("Hidden", [this](Args&) { return HiddenGet(); }, [this](Args&, const Variant& v) { HiddenLet(v.ToBool()); });
    AddProperty("RowHeight", [this](Args&) {
      Variant v;
      bool firstRow = true;
      // Returns Null at the first row whose height differs from the first row's height.
      for (const Rect& r : rects()) {
        for (int row = r.r1; row <= r.r2; ++row) {
          Variant h(sheet().rowHeight(row));
          if (firstRow) v = h, firstRow = false;
          else if (!(h == v)) return Variant::Null();
          // An area taller than 4096 rows contributes only its first row to the comparison.
          if (r.rows() > 4096) break;
        }
      }
      return v;
    }, [this](Args&, const Variant& v) {
      double h = v.ToDouble();
      // Heights outside 0 to 409 raise 1004 even before protection is checked.
      if (h < 0 || h > 409) Raise1004("Unable to set the RowHeight property of the Range class");
      CheckFormatting(sheet());
      for (const Rect& r : rects())
        for (int row = r.r1; row <= r.r2; ++row) sheet().setRowHeight(row, h);
      sheet().book()->touch();
    });
    AddProperty("ColumnWidth", [this](Args&) {
      Variant v;
      bool firstCol = true;
      for (const Rect& r : rects()) {
        for (int c = r.c1; c <= r.c2; ++c) {
          // Hidden columns report a width of 0.
          Variant w(sheet().columnHidden(c) ? 0.0 : sheet().columnChars(c));
          if (firstCol) v = w, firstCol = false;
          else if (!(w == v)) return Variant::Null();
        }
      }
      return v;
    }, [this](Args&, const Variant& v) {
      double w = v.ToDouble();
      if (w < 0 || w > 255) Raise1004("Unable to set the ColumnWidth property of the Range class");
      CheckFormatting(sheet());
      for (const Rect& r : rects()) {
        for (int c = r.c1; c <= r.c2; ++c) sheet().setColumnChars(c, w);
        // Rows with wrapped text in the changed columns are refitted after each area's widths are
        // set.
        sheet().fitWrappedRows(r.c1, r.c2);
      }
      sheet().book()->touch();
    });
    // The print members get the areas through a callback, so they always see the range's current
    // areas.
    AddRangePrintMembers(*this, b_, sheetId_, [this] { return rects(); });
    AddMethod("Select", [this](Args&) {
      Sheet& s = sheet();
      // Works only on the active sheet. The whole range becomes the selection, and the first
      // area's top-left cell becomes the active cell.
      if (b_->book().activeSheet != s.id()) Raise1004("Select method of Range class failed");
      b_->Select(&s, rects(), first().r1, first().c1);
      return Variant(true);
    });
    AddMethod("Activate", [this](Args&) {
      Sheet& s = sheet();
      if (b_->book().activeSheet != s.id()) Raise1004("Activate method of Range class failed");
      bool inside = false;
      // If the new active cell already lies in the sheet's selection, that selection is kept and
      // only the active cell moves; otherwise this range becomes the selection.
      for (const Rect& r : s.selection) inside = inside || r.contains(first().r1, first().c1);
      b_->Select(&s, inside ? s.selection : rects(), first().r1, first().c1);
      return Variant(true);
    });
    AddMethod("ClearContents", [this](Args&) {
      ClearContents();
      return Variant(true);
    });
    AddMethod("Clear", [this](Args&) {
      Sheet& s = sheet();
      // Needs both contents and formatting to be unprotected. It erases whole cells, meaning
      // values, formulas and formats, then refits rows and recalculates.
      CheckContents(s, rects());
      CheckFormatting(s);
      EachPresent([&](int r, int c) { s.erase(r, c); });
      FitRows(s);
      Changed(*s.book());
      return Variant(true);
    });
    AddMethod("ClearFormats", [this](Args&) {
      Sheet& s = sheet();
      CheckFormatting(s);
      EachPresent([&](int r, int c) {
        // Resets style, direct format and file style. A cell left with nothing is erased, so only
        // cells that hold something stay in the sheet. This only marks the book as changed and
        // does not recalculate.
        Cell& cl = s.at(r, c);
        cl.style.clear();
        cl.format = Format{};
        cl.fileStyle = 0;
        if (cl.empty()) s.erase(r, c);
      });
      FitRows(s);
      s.book()->touch();
      return Variant(true);
    });
    AddMethod("Merge", [this](Args& a) {
      CheckFormatting(sheet());
      for (const Rect& r : rects()) {
        // With Across set to True, each row of every area is merged on its own; otherwise each
        // area becomes one merge.
        if (a.Bool(0)) {
          for (int row = r.r1; row <= r.r2; ++row) sheet().merge(Rect{row, r.c1, row, r.c2});
        } else {
          sheet().merge(r);
        }
      }
      sheet().book()->touch();
      return Variant();
    }, {"Optional Across As Boolean = False"});
    AddMethod("UnMerge", [this](Args&) {
      CheckFormatting(sheet());
      for (const Rect& r : rects()) sheet().unmerge(r);
      sheet().book()->touch();
      return Variant();
    });
    AddProperty("MergeCells", [this](Args&) {
      Sheet& s = sheet();
      // True when every cell is merged, False when none is, and Null for a mix.
      return Uniform(s, rects(), [&](int r, int c) { return Variant(s.mergeAt(r, c) != nullptr); });
    }, [this](Args&, const Variant& v) {
      CheckFormatting(sheet());
      for (const Rect& r : rects()) {
        if (v.ToBool()) sheet().merge(r);
        else sheet().unmerge(r);
      }
      sheet().book()->touch();
    });
    AddProperty("MergeArea", [this](Args&) {
      // The merged area holding the first cell, or that single cell when it is not merged.
      const Rect* m = sheet().mergeAt(first().r1, first().c1);
      return Derived({m ? *m : Rect{first().r1, first().c1, first().r1, first().c1}}, kCells);
    });
    AddMethod("Delete", [this](Args& a) {
      Sheet& s = sheet();
      std::vector<Rect> rs = rects();
      // Deleting is refused on a protected sheet unless the protection is for the user interface
      // only.
      if (s.protection.on && !s.protection.userInterfaceOnly) Raise1004("Delete method of Range class failed");
      // whole rows go up, whole columns left; other cells as Shift says, else up unless the range
      // is taller than wide
      bool up;
      if (mode_ == kRows || std::all_of(rs.begin(), rs.end(), Entire)) up = true;
      else if (mode_ == kCols || std::all_of(rs.begin(), rs.end(), EntireColumns)) up = false;
      else if (!a.IsMissing(0) && a.Long(0) != xlShiftUp && a.Long(0) != xlShiftToLeft) Raise1004("Delete method of Range class failed");
      else up = a.IsMissing(0) ? first().rows() <= first().cols() : a.Long(0) == xlShiftUp;
      // Areas are deleted from the bottom or right first, so each deletion shifts only cells past
      // it and leaves the coordinates of the areas still to be deleted valid.
      std::sort(rs.begin(), rs.end(), [up](const Rect& x, const Rect& y) { return up ? x.r1 > y.r1 : x.c1 > y.c1; });
      for (const Rect& r : rs) s.deleteCells(r, up);
      return Variant(true);
    }, {"Optional Shift"});
    AddMethod("Find", [this](Args& a) { return Find(a); },
              {"What", "Optional After", "Optional LookIn", "Optional LookAt", "Optional SearchOrder",
               "Optional SearchDirection", "Optional MatchCase", "Optional MatchByte", "Optional SearchFormat"});
    // FindNext reuses the direction stored by the last Find, and FindPrevious reverses it. Both
    // also use that call's What and other settings.
    AddMethod("FindNext", [this](Args& a) { return FindFrom(a.IsMissing(0) ? Variant() : a[0], b_->find->direction); },
              {"Optional After"});
    AddMethod("FindPrevious", [this](Args& a) {
      return FindFrom(a.IsMissing(0) ? Variant() : a[0], b_->find->direction == xlNext ? xlPrevious : xlNext);
    }, {"Optional After"});
    AddProperty("Areas", [this](Args& a) {
      // An index from 1 to the number of areas returns that area; any other index raises 1004.
      if (!a.IsMissing(0)) {
        long i = a.Long(0);
        if (i < 1 || i > static_cast<long>(rects().size())) vb::Raise(1004, "Microsoft Excel");
        return Derived({rects()[i - 1]}, kCells);
      }
      // A collection built from the areas as they are now. Its items are copied into each lambda,
      // so it does not depend on this range object. Its Item raises 9 when out of range.
      auto areas = std::make_shared<com::DispatchBase>("Areas");
      std::vector<Variant> items;
      for (const Rect& r : rects()) items.push_back(Derived({r}, kCells));
      areas->AddProperty("Count", [items](Args&) { return Variant(static_cast<int>(items.size())); });
      areas->AddProperty("Item", [items](Args& x) {
        long i = x.Long(0);
        if (i < 1 || i > static_cast<long>(items.size())) vb::Raise(9);
        return items[i - 1];
      }, {}, {}, {"Index As Long"});
      areas->SetDefaultMember("Item");
      areas->SetEnumerator([items] { return items; });
      return Variant(com::Object(areas));
    }, {}, {}, {"Optional Index"});
    // Worksheet and Parent both return the sheet's object.
    AddProperty("Worksheet", [this](Args&) { return Variant(b_->SheetObject(&sheet())); });
    AddProperty("Parent", [this](Args&) { return Variant(b_->SheetObject(&sheet())); });
    // The application is held weakly and locked at the time of the call.
    AddProperty("Application", [this](Args&) { return Variant(com::Object(b_->application.lock())); });
    // The Font shares this range's Areas, so it acts on the same cells.
    AddProperty("Font", [this](Args&) { return Variant(NewFont(b_, sheetId_, areas_, {})); });
    AddProperty("Style", [this](Args&) { return StyleGet(); }, [this](Args&, const Variant& v) { StyleLet(v); });
    // HorizontalAlignment takes any value; VerticalAlignment raises 1004 for anything outside the
    // listed constants.
    FormatProperty("HorizontalAlignment", &Format::hAlign);
    FormatProperty("VerticalAlignment", &Format::vAlign, {xlTop, xlCenter, xlBottom, xlJustify, xlDistributed});
    AddProperty("WrapText", [this](Args&) {
      Sheet& s = sheet();
      return Uniform(s, rects(), [&](int r, int c) { return Variant(s.effective(r, c).wrapText.value_or(false)); });
    }, [this](Args&, const Variant& v) {
      Sheet& s = sheet();
      CheckFormatting(s);
      bool x = v.ToBool();
      SetFormat([&](Format& f) { f.wrapText = x; });
      // Changing WrapText refits the rows of every area.
      FitRows(s);
    });
    // Cells with no setting report False for Locked and FormulaHidden.
    FormatBool("Locked", &Format::locked, false);
    FormatBool("FormulaHidden", &Format::formulaHidden, false);
    AddMethod("Calculate", [this](Args&) {
      // Recalculates this sheet only.
      sheet().book()->recalcSheet(&sheet());
      return Variant(true);
    });
    // For Each yields one range per row in row mode and one per column in column mode. In cell
    // mode it yields one range per cell in row-major order, raising 1004 for an area of more than
    // 1,000,000 cells.
    SetEnumerator([this] {
      std::vector<Variant> out;
      for (const Rect& r : rects()) {
        if (mode_ == kRows) {
          for (int row = r.r1; row <= r.r2; ++row) out.push_back(Derived({Rect{row, r.c1, row, r.c2}}, kCells));
        } else if (mode_ == kCols) {
          for (int c = r.c1; c <= r.c2; ++c) out.push_back(Derived({Rect{r.r1, c, r.r2, c}}, kCells));
        } else {
          if (r.count() > 1000000) Raise1004("Too many cells to enumerate");
          for (int row = r.r1; row <= r.r2; ++row)
            for (int c = r.c1; c <= r.c2; ++c) out.push_back(Derived({Rect{row, c, row, c}}, kCells));
        }
      }
      return out;
    });
  }

  // Every member passes through here. A removed sheet raises 424 in SheetOf, and Areas marked as
  // deleted raise 424 as well, so a stale range raises instead of acting.
  Sheet& sheet() {
    Sheet& s = SheetOf(*b_, sheetId_);
    if (areas_->deleted) vb::Raise(424, "Microsoft Excel");
    return s;
  }
  const std::vector<Rect>& rects() {
    // Called only for its checks, which raise 424 on a stale range.
    sheet();
    return areas_->rects;
  }
  // Assumes at least one area exists.
  Rect first() { return rects().front(); }
  int sheetId() const { return sheetId_; }

 private:
  std::shared_ptr<BookObjects> b_;
  int sheetId_;
  std::shared_ptr<Areas> areas_;
  int mode_;

  Variant Derived(std::vector<Rect> rs, int mode) {
    // New ranges are on the same sheet. Their areas come from sheet().track, which is the same way
    // this object's own areas are created.
    return Variant(NewRange(b_, &sheet(), sheet().track(std::move(rs)), mode));
  }

  // Collects the existing cells before calling fn, so fn may erase cells without disturbing
  // ForCells. Row 0, the call that stands for all missing cells, is skipped.
  void EachPresent(const std::function<void(int, int)>& fn) {
    Sheet& s = sheet();
    std::vector<std::pair<int, int>> cells;
    ForCells(s, rects(), [&](int r, int c) {
      if (r && s.cell(r, c)) cells.emplace_back(r, c);
    });
    for (auto [r, c] : cells) fn(r, c);
  }

  void ClearContents() {
    Sheet& s = sheet();
    CheckContents(s, rects());
    // Wrapped rows are taken before clearing, because cells emptied here are erased and would no
    // longer be found.
    std::set<int> rows = WrappedRows();
    EachPresent([&](int r, int c) {
      Cell& cl = s.at(r, c);
      cl.formula.reset();
      cl.value = {};
      if (cl.empty()) s.erase(r, c);
    });
    Changed(*s.book());
    for (int r : rows) s.fitRows(r, r);
  }

  // Reads only the first area. A single cell gives a scalar. Larger areas give a 1-based
  // rows-by-columns array: for B2:C3, arr(1,1) is B2 and arr(2,2) is C3.
  Variant ValueGet(bool value2) {
    Sheet& s = sheet();
    Rect f = first();
    auto one = [&](int r, int c) {
      const Cell* cl = s.cell(r, c);
      if (!cl) return Variant();
      // Value2 gives a date as its plain serial number, while Value converts it through ToVariant.
      if (value2 && cl->value.kind == Value::Date) return Variant(cl->value.number);
      return ToVariant(cl->value);
    };
    // A missing cell reads as Empty.
    if (f.count() == 1) return one(f.r1, f.c1);
    if (f.count() > 1000000) Raise1004("Too many cells");
    com::SafeArray arr(com::vbVariant, {{1, static_cast<std::uint32_t>(f.rows())}, {1, static_cast<std::uint32_t>(f.cols())}});
    for (int r = f.r1; r <= f.r2; ++r)
      for (int c = f.c1; c <= f.c2; ++c) arr.At({r - f.r1 + 1, c - f.c1 + 1}) = one(r, c);
    return Variant(arr);
  }

  Variant FormulaGet(Notation n) {
    Sheet& s = sheet();
    Rect f = first();
    if (f.count() == 1) return Variant(FormulaText(s, f.r1, f.c1, n));
    if (f.count() > 1000000) Raise1004("Too many cells");
    com::SafeArray arr(com::vbVariant, {{1, static_cast<std::uint32_t>(f.rows())}, {1, static_cast<std::uint32_t>(f.cols())}});
    for (int r = f.r1; r <= f.r2; ++r)
      for (int c = f.c1; c <= f.c2; ++c) arr.At({r - f.r1 + 1, c - f.c1 + 1}) = Variant(FormulaText(s, r, c, n));
    return Variant(arr);
  }

  // Protection is checked before the value's type, so a protected range raises 1004 even for an
  // object.
  void ValueLet(const Variant& v, Notation n) {
    Sheet& s = sheet();
    CheckContents(s, rects());
    if (v.IsObject()) vb::Raise(13);
    // An array fills the first area only, and positions outside the array get #N/A. Array(1,2)
    // written to A1:C2 gives A1 = 1 and B1 = 2, and C1 and all of row 2 get #N/A, because a 1-D
    // array fills only the first row. An array with more than two dimensions fills everything with
    // #N/A.
    if (v.IsArray()) {
      const com::SafeArray& a = v.ArrayRef();
      Rect f = first();
      if (f.count() > 1000000) Raise1004("Too many cells");
      for (int r = f.r1; r <= f.r2; ++r) {
        for (int c = f.c1; c <= f.c2; ++c) {
          int i = r - f.r1, j = c - f.c1;
          Variant x = Variant::Error(xlErrNA);
          if (a.Dims() == 1 && i == 0 && j < static_cast<int>(a.bounds()[0].count)) x = a.At({a.LBound(1) + j});
          if (a.Dims() == 2 && i < static_cast<int>(a.bounds()[0].count) && j < static_cast<int>(a.bounds()[1].count))
            x = a.At({a.LBound(1) + i, a.LBound(2) + j});
          WriteEntry(s, r, c, x, n);
        }
      }
    } else if (v.IsEmpty() || v.IsNull()) {
      // Empty or Null only visits cells that exist, so clearing a large range does not create
      // cells.
      EachPresent([&](int r, int c) { WriteEntry(s, r, c, Variant(), n); });
    } else {
      // Any other scalar is written to every cell of every area.
      for (const Rect& r : rects()) {
        if (r.count() > 1000000) Raise1004("Too many cells");
        for (int row = r.r1; row <= r.r2; ++row)
          for (int c = r.c1; c <= r.c2; ++c) WriteEntry(s, row, c, v, n);
      }
    }
    // Here wrapped rows are taken after the writes, so cells created by this write are included.
    std::set<int> rows = WrappedRows();
    Changed(*s.book());
    for (int r : rows) s.fitRows(r, r);
  }

  // The rows of the range's wrapped cells (which fit their lines after a change of text).
  std::set<int> WrappedRows() {
    Sheet& s = sheet();
    std::set<int> rows;
    EachPresent([&](int r, int c) {
      if (s.effective(r, c).wrapText.value_or(false)) rows.insert(r);
    });
    return rows;
  }

  // Row and column default to absolute. Only xlR1C1 switches the reference style. RelativeTo
  // supplies the base cell for relative references and must be a Range of this library, else error
  // 13. The base is 1,1 when it is missing.
  Variant Address(Args& a) {
    bool rowAbs = a[0].IsMissing() ? true : a[0].ToBool();
    bool colAbs = a[1].IsMissing() ? true : a[1].ToBool();
    bool r1c1 = a.Long(2) == xlR1C1;
    int baseRow = 1, baseCol = 1;
    if (!a.IsMissing(4)) {
      Sheet* rs = nullptr;
      std::vector<Rect> rr;
      if (!RangeParts(a[4].ToObject(), &rs, &rr)) vb::Raise(13);
      baseRow = rr.front().r1;
      baseCol = rr.front().c1;
    }
    std::string out;
    for (const Rect& r : rects()) {
      if (!out.empty()) out += ",";
      out += FormatRect(r, rowAbs, colAbs, r1c1, baseRow, baseCol);
    }
    // External adds the book and sheet name, quoted as a whole when the sheet name needs quotes.
    if (a.Bool(3)) {
      std::string prefix = "[" + b_->name() + "]" + sheet().name();
      out = (SheetNameNeedsQuotes(sheet().name()) ? "'" + prefix + "'" : prefix) + "!" + out;
    }
    return Variant(out);
  }

  Variant Offset(long dr, long dc) {
    std::vector<Rect> out;
    // Each area is shifted, and any area that leaves the grid raises 1004. The mode is kept, so an
    // offset of Rows is still row-wise.
    for (Rect r : rects()) {
      r.r1 += dr, r.r2 += dr, r.c1 += dc, r.c2 += dc;
      if (r.r1 < 1 || r.c1 < 1 || r.r2 > office::excel::GridRows() || r.c2 > GridColumns()) {
        Raise1004();
      }
      out.push_back(r);
    }
    return Derived(out, mode_);
  }

  Variant Resize(Args& a) {
    // Anchored at the first area's top-left cell. A missing size keeps that of the first area. For
    // example, B2 with Resize(3,2) gives rows 2 to 4 and columns 2 to 3, that is B2:C4.
    Rect f = first();
    long rows = a.IsMissing(0) ? f.rows() : a[0].ToLong();
    long cols = a.IsMissing(1) ? f.cols() : a[1].ToLong();
    if (rows < 1 || cols < 1 || f.r1 + rows - 1 > office::excel::GridRows() || f.c1 + cols - 1 > GridColumns()) Raise1004();
    return Derived({Rect{f.r1, f.c1, static_cast<int>(f.r1 + rows - 1), static_cast<int>(f.c1 + cols - 1)}}, kCells);
  }

  Variant Item(Args& a) {
    Rect f = first();
    long r = 0, c = 0;
    // In row mode, one index picks row i of the first area, spanning that area's columns.
    if (mode_ == kRows && a.IsMissing(1)) {
      long i = a[0].ToLong();
      r = f.r1 + i - 1;
      if (i < 1 || r > office::excel::GridRows()) Raise1004();
      return Derived({Rect{static_cast<int>(r), f.c1, static_cast<int>(r), f.c2}}, kCells);
    }
    if (mode_ == kCols && a.IsMissing(1)) {
      long i = ColumnArg(a[0]);
      c = f.c1 + i - 1;
      if (i < 1 || c > GridColumns()) Raise1004();
      return Derived({Rect{f.r1, static_cast<int>(c), f.r2, static_cast<int>(c)}}, kCells);
    }
    // One index walks row-major across the first area's width and may go below the area. In B2:D3,
    // Item(5) gives row 2+4/3 = 3 and column 2+4%3 = 3, which is C3.
    if (a.IsMissing(1)) {
      long i = a[0].ToLong();
      if (i < 1) Raise1004();
      r = f.r1 + (i - 1) / f.cols();
      c = f.c1 + (i - 1) % f.cols();
    } else {
      // Two indexes are relative to the first cell and are not limited to the area: Item(0,1) on
      // B2 gives B1. Only the grid bounds are checked.
      r = f.r1 + a[0].ToLong() - 1;
      c = f.c1 + ColumnArg(a[1]) - 1;
    }
    if (r < 1 || c < 1 || r > office::excel::GridRows() || c > GridColumns()) Raise1004();
    return Derived({Rect{static_cast<int>(r), static_cast<int>(c), static_cast<int>(r), static_cast<int>(c)}}, kCells);
  }

  Variant Count() {
    // Rows and columns modes count only the first area. Cell mode sums all areas in a long long.
    if (mode_ == kRows) return Variant(first().rows());
    if (mode_ == kCols) return Variant(first().cols());
    long long n = 0;
    for (const Rect& r : rects()) n += r.count();
    return Variant(n);
  }

  // Overlapping areas repeat row numbers.
  std::vector<int> Rows() {
    std::vector<int> rows;
    for (const Rect& r : rects())
      for (int row = r.r1; row <= r.r2; ++row) rows.push_back(row);
    return rows;
  }

  // Hidden of whole rows, else of whole columns; 1004 for other cells.
  bool HiddenColumns(const char* what) {
    // Rows take precedence: a range that covers the whole sheet is both whole rows and whole
    // columns, and is treated as rows.
    if (mode_ == kRows || std::all_of(rects().begin(), rects().end(), Entire)) return false;
    if (mode_ == kCols || std::all_of(rects().begin(), rects().end(), EntireColumns)) return true;
    Raise1004(std::string("Unable to ") + what + " the Hidden property of the Range class");
  }

  std::vector<int> Columns() {
    std::vector<int> cols;
    for (const Rect& r : rects())
      for (int c = r.c1; c <= r.c2; ++c) cols.push_back(c);
    return cols;
  }

  Variant HiddenGet() {
    bool columns = HiddenColumns("get");
    bool any = false, all = true;
    // True when every row or column is hidden, False when none is, and Null for a mix.
    for (int i : columns ? Columns() : Rows()) {
      bool h = columns ? sheet().columnHidden(i) : sheet().rowHidden(i);
      any = any || h;
      all = all && h;
    }
    if (all) return Variant(true);
    if (!any) return Variant(false);
    return Variant::Null();
  }

  void HiddenLet(bool h) {
    bool columns = HiddenColumns("set");
    CheckFormatting(sheet());
    if (columns) {
      for (int c : Columns()) sheet().setColumnHidden(c, h);
    } else {
      for (int r : Rows()) sheet().setRowHidden(r, h);
    }
    sheet().book()->touch();
  }

  Variant StyleGet() {
    Sheet& s = sheet();
    // Null when the cells have different styles; otherwise the style object with that name.
    Variant name = Uniform(s, rects(), [&](int r, int c) { return Variant(s.styleOf(r, c)); });
    if (name.IsNull()) return name;
    return Variant(b_->StyleObject(name.ToString()));
  }

  void StyleLet(const Variant& v) {
    Sheet& s = sheet();
    // Accepts a style object, read through its Name property, or a name. An unknown style raises
    // 1004 before protection is checked.
    std::string name = v.IsObject() ? com::Invoke(v.ToObject(), "Name", com::DISPATCH_PROPERTYGET, {}).ToString() : v.ToString();
    const Style* st = s.book()->style(name);
    if (!st) Raise1004("Unable to set the Style property of the Range class");
    CheckFormatting(s);
    // "Normal", in any case, is stored as an empty style name.
    std::string stored = win::NamesEqualNoCase(st->name, "Normal") ? std::string() : st->name;
    for (const Rect& r : rects()) {
      if (r.count() > 1000000) Raise1004("Too many cells");
      for (int row = r.r1; row <= r.r2; ++row) {
        for (int c = r.c1; c <= r.c2; ++c) {
          // Applying a style drops each cell's direct format and file style. Cells left empty are
          // erased again.
          Cell& cl = s.at(row, c);
          cl.style = stored;
          cl.format = Format{};
          cl.fileStyle = 0;
          if (cl.empty()) s.erase(row, c);
        }
      }
    }
    FitRows(s);
    s.book()->touch();
  }

  void FitRows(Sheet& s) {
    for (const Rect& r : rects()) s.fitRows(r.r1, r.r2);
  }

  void SetFormat(const std::function<void(Format&)>& set) {
    Sheet& s = sheet();
    for (const Rect& r : rects()) {
      // Writes through s.entry for every cell of every area, raising 1004 for an area of more than
      // 1,000,000 cells. It marks the book as changed but does not refit rows.
      if (r.count() > 1000000) Raise1004("Too many cells");
      for (int row = r.r1; row <= r.r2; ++row)
        for (int c = r.c1; c <= r.c2; ++c) set(s.entry(row, c).format);
    }
    s.book()->touch();
  }

  // allowed: the values the property takes (any when empty)
  void FormatProperty(const char* name, SmallInt Format::*field, std::vector<int> allowed = {}) {
    AddProperty(name, [this, field](Args&) {
      Sheet& s = sheet();
      // Unset values read as 0, and a mix of values reads as Null.
      return Uniform(s, rects(), [&](int r, int c) { return Variant((s.effective(r, c).*field).value_or(0)); });
    }, [this, field, name, allowed](Args&, const Variant& v) {
      CheckFormatting(sheet());
      int x = v.ToLong();
      if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), x) == allowed.end())
        Raise1004(std::string("Unable to set the ") + name + " property of the Range class");
      SetFormat([&](Format& f) { f.*field = x; });
    });
  }

  void FormatBool(const char* name, std::optional<bool> Format::*field, bool def) {
    AddProperty(name, [this, field, def](Args&) {
      Sheet& s = sheet();
      return Uniform(s, rects(), [&](int r, int c) { return Variant((s.effective(r, c).*field).value_or(def)); });
    }, [this, field](Args&, const Variant& v) {
      // Locked and FormulaHidden cannot change while the sheet is protected.
      CheckFormatting(sheet());
      bool x = v.ToBool();
      SetFormat([&](Format& f) { f.*field = x; });
    });
  }

  // Find ------------------------------------------------------------------------------------------
  Variant Find(Args& a) {
    // Settings are kept in the book's FindState for FindNext and FindPrevious. A missing What
    // raises 449. LookIn, LookAt, SearchOrder and MatchCase keep their earlier values when
    // omitted, but the direction resets to xlNext. MatchByte and SearchFormat are not read.
    FindState& st = *b_->find;
    if (a.IsMissing(0)) vb::Raise(449);
    st.what = a[0].ToString();
    if (!a.IsMissing(2)) st.lookIn = a[2].ToLong();
    if (!a.IsMissing(3)) st.lookAt = a[3].ToLong();
    if (!a.IsMissing(4)) st.searchOrder = a[4].ToLong();
    if (!a.IsMissing(6)) st.matchCase = a[6].ToBool();
    st.direction = a.IsMissing(5) ? xlNext : a[5].ToLong();
    return FindFrom(a.IsMissing(1) ? Variant() : a[1], st.direction);
  }

  bool Matches(int r, int c) {
    const FindState& st = *b_->find;
    Sheet& s = sheet();
    std::string text;
    // xlValues compares the text the cell shows under its number format, xlFormulas compares the
    // formula text, and any other LookIn never matches.
    if (st.lookIn == xlValues) {
      const Cell* cl = s.cell(r, c);
      text = cl ? FormatValue(cl->value, s.effective(r, c).numberFormat.value_or(kGeneral)).value_or(std::string()) : std::string();
    } else if (st.lookIn == xlFormulas) {
      text = FormulaText(s, r, c, Notation::A1);
    } else {
      return false;
    }
    // An empty text never matches, even for the pattern "*".
    if (text.empty()) return false;
    std::string what = st.what;
    if (!st.matchCase) {
      what = Upper(what);
      text = Upper(text);
    }
    if (st.lookAt == xlWhole) return Wild(what, 0, text, 0);
    // Any other LookAt matches a part of the text: What "b?" finds "abc".
    return Wild("*" + what + "*", 0, text, 0);
  }

  Variant FindFrom(const Variant& after, int direction) {
    Sheet& s = sheet();
    // An empty What finds nothing.
    if (b_->find->what.empty()) return Variant::Nothing();
    // The cells to look at, in search order (cells that exist only: empty cells never match).
    std::vector<std::pair<int, int>> order;
    std::vector<Rect> rs = rects();
    // Only existing cells inside an area are candidates. They are sorted row-major, or
    // column-major for xlByColumns.
    for (const auto& [key, cell] : s.cells()) {
      int r = Sheet::RowOf(key), c = Sheet::ColOf(key);
      for (const Rect& x : rs) {
        if (x.contains(r, c)) {
          order.emplace_back(r, c);
          break;
        }
      }
    }
    bool byCols = b_->find->searchOrder == xlByColumns;
    auto less = [byCols](const std::pair<int, int>& x, const std::pair<int, int>& y) {
      return byCols ? (x.second != y.second ? x.second < y.second : x.first < y.first) : x < y;
    };
    std::sort(order.begin(), order.end(), less);
    // The default start is the first area's top-left cell. The search begins past it, so that cell
    // is checked last. After must be a Range of this library, else error 13.
    std::pair<int, int> start{rs.front().r1, rs.front().c1};
    if (!after.IsMissing() && !after.IsEmpty()) {
      Sheet* as = nullptr;
      std::vector<Rect> ar;
      if (!RangeParts(after.ToObject(), &as, &ar)) vb::Raise(13);
      start = {ar.front().r1, ar.front().c1};
    } else if (direction == xlPrevious) {
      start = {rs.front().r1, rs.front().c1};
    }
    if (order.empty()) return Variant::Nothing();
    std::size_t n = order.size();
    std::size_t begin = 0;
    if (direction == xlPrevious) {
      // Searching backwards starts at the last cell before start, wrapping to the end when none
      // exists. If start equals order[2], lower_bound gives 2, and the cells visited are 1, 0, n-1
      // and so on.
      auto it = std::lower_bound(order.begin(), order.end(), start, less);  // first >= start
      begin = (it == order.begin() ? n : static_cast<std::size_t>(it - order.begin())) - 1;
      for (std::size_t k = 0; k < n; ++k) {
        auto [r, c] = order[(begin + n - k) % n];
        if (Matches(r, c)) return Derived({Rect{r, c, r, c}}, kCells);
      }
      return Variant::Nothing();
    }
    // Searching forwards starts at the first cell after start, wrapping through %n. With n = 4 and
    // start past every cell, begin is 4 and the cells visited are 0, 1, 2, 3.
    auto it = std::upper_bound(order.begin(), order.end(), start, less);  // first > start
    begin = static_cast<std::size_t>(it - order.begin());
    for (std::size_t k = 0; k < n; ++k) {
      auto [r, c] = order[(begin + k) % n];
      if (Matches(r, c)) return Derived({Rect{r, c, r, c}}, kCells);
    }
    return Variant::Nothing();
  }
};

}  // namespace

com::Object NewRange(std::shared_ptr<BookObjects> b, Sheet* s, std::shared_ptr<Areas> areas, int mode) {
  // Only the sheet's id is stored, so the new range checks again on each call that its sheet still
  // exists.
  return com::Object(std::make_shared<RangeObject>(std::move(b), s->id(), std::move(areas), mode));
}

bool RangeParts(const com::Object& o, Sheet** sheet, std::vector<Rect>* rects) {
  // Objects that are not this library's Range fail the cast and give false. A stale range raises
  // 424 instead.
  auto* r = dynamic_cast<RangeObject*>(o.get());
  if (!r) return false;
  *sheet = &r->sheet();
  *rects = r->rects();
  return true;
}

}  // namespace office::excel::detail
