// basClear: emptying an audit program's sign-offs and check marks, and separately its work-paper
// references, in Word and in Excel, with or without asking first.
#pragma once
#include <string>
#include <vector>

#include "com/dispatch.h"

namespace basClear {

// The Word styles whose text clearing the sign-offs deletes, in the order they are cleared.
const std::vector<std::string>& SignOffStyles();

// One replace-all deleting every text of the style in the active document; true when some was
// found. A style the document lacks gives false and changes nothing.
bool ClearStyle(const std::string& styleName, const com::Object& app);

// Each asks "Are you sure?" unless quiet; true when something was cleared (Excel's sign-off clearing
// also gives true when the user said No).
bool ClearWordSignOffs(const com::Object& app, bool quiet);
bool ClearWordWpRefs(const com::Object& app, bool quiet);
bool ClearExcelSignOffs(const com::Object& app, bool quiet);
bool ClearExcelWpRefs(const com::Object& app, bool quiet);

}  // namespace basClear
