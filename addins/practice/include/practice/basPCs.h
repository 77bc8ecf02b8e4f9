// basPCs: practical considerations and comment rows. In Word they are hidden text in the
// practical-consideration styles (shown and printed as Word's hidden-text options say); in
// workbooks the rows of the workbook name "PCs".
#pragma once
#include <string>

#include "com/dispatch.h"

namespace basPCs {

// Word ----------------------------------------------------------------------------------------
// A changing command on a document protected against editing (comments, forms or reading only)
// shows a message titled "Kitra" and gives true: the command then changes nothing.
bool RefusedAsProtected(const com::Object& app);
// Shows or hides hidden text in the active window (not in print preview; asks to turn the
// formatting marks off first).
void ToggleWordPCs(const com::Object& app);
// Flips the application-wide print-hidden-text option.
void ToggleWordPCPrinting(const com::Object& app);
// In a table: flips the print option, adds a row before the selection's first row and gives its
// second cell "AP_PracticalBulleted".
void InsertWordPC(const com::Object& app);
// In a table: a row below the selection's row in "AP_Comment" (created when missing).
void InsertWordComment(const com::Object& app);
// Deletes the text of the seven practical-consideration styles; screen updating is on again on
// every path. A style the document lacks ends it with an error.
void RemoveWordPCs(const com::Object& app);
// Deletes the rows (in tables) or the text of one style while the style search finds it; stops
// when a found text was found before with nothing deleted since (text that cannot be deleted).
void RemoveStyledText(const std::string& styleName, const com::Object& app);
// After an OK: every endnote and the "CL_PracticalLink" text are deleted.
void FinalizeWordDocument(const com::Object& app);

// Excel ---------------------------------------------------------------------------------------
// "none", "hidden" or "shown": the state of the rows of the first area of the workbook's "PCs".
std::string GetExcelPCState(const com::Object& wb, const com::Object& app);
// Shows the rows when they are shown, hides them otherwise; errors end it quietly.
void ToggleExcelPCs(const com::Object& app);
// Shows (true) or hides the rows of every area of the active workbook's name "PCs".
void SetExcelPCsShown(bool show, const com::Object& app);
// Flips "KZM_Template_PrintPC" between "True" and "False"; nothing without the property.
void ToggleExcelPCPrinting(const com::Object& app);
// Deletes the rows of every area of the name "PCs" (any case), then the name.
void RemoveExcelPCs(const com::Object& app);

}  // namespace basPCs
