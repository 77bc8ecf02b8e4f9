// Shared pieces of the Excel COM objects.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "office/excel/formula.h"
#include "office/excel/model.h"
#include "office/excel/objects.h"

namespace office::excel::detail {

using com::Args;
using com::Variant;

// The sheet of an object; raises 424 when the sheet is gone.
Sheet& SheetOf(BookObjects& b, int id);

com::Variant ToVariant(const Value& v);
Value ConstantOf(const com::Variant& v);

// Every cell of the areas: all of them for areas up to a size, else the cells that exist and, when
// some do not, one call with row 0 standing for every cell that does not.
void ForCells(const Sheet& s, const std::vector<Rect>& rects, const std::function<void(int r, int c)>& fn);
// The value of get for every cell when they agree, else Null.
com::Variant Uniform(const Sheet& s, const std::vector<Rect>& rects,
                     const std::function<com::Variant(int r, int c)>& get);

// Protection: raises 1004 for a write into a locked cell of a protected sheet, and for any
// formatting of one.
void CheckContents(const Sheet& s, const std::vector<Rect>& rects);
void CheckFormatting(const Sheet& s);
bool ProtectsContents(const Sheet& s);

// A NumberFormat given to a range or a style of the class named: 1004 past 255 characters;
// "General" in any case, and "", are "General".
std::string NumberFormatArg(const com::Variant& v, const char* className);
// A number shown by a date format is a date, a date shown by another format a number (as Excel's
// Value gives them).
void FollowFormat(Value& v, const std::string& code);

// A typed entry (text, number, formula...) into a cell; raises 1004 for a formula that does not parse.
void WriteEntry(Sheet& s, int r, int c, const com::Variant& v, Notation n);
// The formula text of a cell in a notation ("" when empty, the constant's text for constants).
std::string FormulaText(const Sheet& s, int r, int c, Notation n);
// After a change of content: the "changed" callback and recalculation.
void Changed(Book& b);

com::Object NewRange(std::shared_ptr<BookObjects> b, Sheet* s, std::shared_ptr<Areas> areas, int mode = 0);
com::Object NewFont(std::shared_ptr<BookObjects> b, int sheetId, std::shared_ptr<Areas> areas, std::string style);
com::Object NewShapes(std::shared_ptr<BookObjects> b, int sheetId);
com::Object NewNames(std::shared_ptr<BookObjects> b, int scope);

// Range(Cell1, Cell2) of a sheet: an address text or Range objects.
com::Object SheetRange(std::shared_ptr<BookObjects> b, Sheet* s, Args& a);
// The sheet and areas of a Range object of this library (false for anything else).
bool RangeParts(const com::Object& o, Sheet** sheet, std::vector<Rect>* rects);

}  // namespace office::excel::detail
