// basCheckOff: check marks in the check-off columns of audit programs (a Wingdings check in Word
// table cells and in Excel cells), one mark per line where the template asks for it.
#pragma once
#include "com/dispatch.h"

namespace basCheckOff {

// Word: the mark at the selection, in a check-off table cell of a single step.
void InsertWordCheckMark(const com::Object& app);
// Excel: the mark in the target cell, the row's other check-off cells emptied; true when placed.
bool InsertExcelCheckMark(const com::Object& app, const com::Object& target);

// The right-click tests: a single check-off cell.
bool IsWordCheckMarkCell(const com::Object& app, const com::Object& sel);
bool IsExcelCheckMarkCell(const com::Object& target);

// Excel is editing a cell: "&Zoom:" and "Sort &Ascending" of its Standard bar are both disabled.
// Raises 5 when the bar lacks one of them.
bool IsExcelInEditMode(const com::Object& app);

}  // namespace basCheckOff
