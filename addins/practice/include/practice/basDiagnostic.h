// basDiagnostic: what an audit program holds (practical considerations, sign-off cells, check-mark
// cells), the marking of unsigned steps, and the field editor's entry. The style search itself,
// FindStyle, is declared in basSignOff.h.
#pragma once
#include <string>

#include "com/dispatch.h"
#include "practice/basSignOff.h"

namespace basDiagnostic {

enum class Content { PCs, SignOffs, CheckMarks };

// Word: a style of the query's list found in the active document (styles it lacks count as not
// found); the selection and the display of hidden text end as they were.
bool WordHas(Content what, const com::Object& app);
// Excel: a workbook name of the active workbook matching the query.
bool ExcelHas(Content what, const com::Object& app);

// Light green for each empty sign-off cell of a step row, automatic shading for each filled one.
// A Word error (a row lacking the sign-off column's cell) ends it; the cursor is the normal one
// again on every path. A document protected against editing gets a message instead.
void MarkUnsignedSteps(const com::Object& app);

// The client-profile request for the document, then its engagement fields refreshed; nothing for a
// protected document.
void FieldEditor(const com::Object& doc, const com::Object& app);

}  // namespace basDiagnostic
