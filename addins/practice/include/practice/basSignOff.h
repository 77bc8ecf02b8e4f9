// basSignOff: signing off audit-program steps in Word tables and Excel cells with the user's
// initials (and the date), the sign-off settings both hosts share, and the sign-off shading that
// opening, saving and the selection handler use.
#pragma once
#include <cstdint>
#include <string>

#include "com/dispatch.h"

namespace basSignOff {

// Held sign-off values, one set per process.
extern std::string sSignOffInitials;
extern bool bUseSignOffDate;
// Word: the column WriteSignOff fills (-1 none).
extern std::int16_t nSignOffColumn;

// Shows "Configure Sign Off" unless initials are held and force is false; true when confirmed
// (the held values and both settings are then the dialog's).
bool ConfigureSignOff(bool force);
void LoadSignOffSettings();
void SaveSignOffSettings();
// The initials, a blank and today's short date, or the initials alone.
std::string SignOffText();

// Word.
void WordSignOff(const com::Object& app, bool bConfig);
void WordSignOffNA(const com::Object& app);
bool FindSignOffColumn(const com::Object& app);
void WriteSignOff(const com::Object& app, const std::string& text);
bool IsSingleStepSelected(const com::Object& app);
// One of the eight sign-off style names (already upper-cased).
bool IsSignOffStyleName(const std::string& upperName);
// The right-click test of Connect.IsSignOffCell.
bool IsWordSignOffCell(const com::Object& app, const com::Object& sel);

// Excel.
void ExcelSignOff(const com::Object& app, bool bConfig);
void ExcelSignOffNA(const com::Object& app);
bool IsSignOffStyledCell(const com::Object& cell);

// Every empty sign-off cell "AP_StepSignoffShaded", every filled one "AP_StepSignoff"; the cursor
// ends at the start of the document.
void ShadeSignOffs(const com::Object& app, const com::Object& doc);
// One cell: "AP_StepSignoff" unless its text begins with character 13.
void ShadeSignOffCell(const com::Object& cell);
// Find forward, wrapping, with formatting, every match option off.
void PlainFindOptions(const com::Object& find);
// One replace-all restyling the find style's text (of the find text) with the replacement style.
void ReplaceStyle(const std::string& findStyle, const std::string& replaceStyle, const com::Object& app,
                  const std::string& findText, const com::Object& doc);

// The document's style of that name; raises when it has none.
com::Object DocumentStyle(const com::Object& doc, const std::string& name);
// The name of a Style (or a style name); "" for Nothing.
std::string StyleName(const com::Variant& style);

}  // namespace basSignOff

namespace basDiagnostic {

// True when text of the style was found (it is then the selection). A style the active document
// lacks raises.
bool FindStyle(const std::string& styleName, const com::Object& app);

}  // namespace basDiagnostic
