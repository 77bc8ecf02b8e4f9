// basSignOff: the sign-off shading of audit programs that opening, saving and the selection
// handler use.
#pragma once
#include <string>

#include "com/dispatch.h"

namespace basSignOff {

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

}  // namespace basSignOff

namespace basDiagnostic {

// True when text of the style was found (it is then the selection). A style the active document
// lacks raises.
bool FindStyle(const std::string& styleName, const com::Object& app);

}  // namespace basDiagnostic
