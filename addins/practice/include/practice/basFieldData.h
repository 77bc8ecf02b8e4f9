// basFieldData: the engagement's field data (the field-data file "KzmFieldData.xml", HVT, the
// document's own properties), the MACROBUTTON fields that show it, and workbook client data.
#pragma once
#include <optional>
#include <string>

#include "com/dispatch.h"
#include "xml/dom.h"

namespace basFieldData {

inline constexpr const char* kFieldDataFile = "KzmFieldData.xml";
// A field-data file larger than this is not loaded (it holds a few short elements).
inline constexpr long long kMaxFieldDataBytes = 1 << 20;

// The nearest field-data file from the folder upwards; "" when none.
std::string FindFieldDataFile(const std::string& folder);
// Loads a field-data file; false (and the document empty) when it is missing, too large, not XML,
// or its document element is not "root".
bool LoadFieldDataFile(const std::string& path, xml::Document& doc);
// True when the text can stand as an element name (letters, digits, "_", "-", "." and characters
// beyond ASCII; not beginning with a digit, "-" or ".").
bool IsFieldName(const std::string& name);
// The element root/<field> of a loaded field-data file; Nothing when the name is no element name.
xml::Node FieldElement(const xml::Document& file, const std::string& field);

// The value of a field (file may be null: none).
std::string GetFieldText(const xml::Document* file, const std::string& field, bool hvt, const com::Object& app,
                         const com::Object& doc);
// The value of a field for the Excel application's active workbook in the folder; nullopt when
// neither a field-data file nor HVT serves it.
std::optional<std::string> LookupFieldValue(const std::string& field, const std::string& folder,
                                            const com::Object& app);

void RefreshMacroButtonFields(const com::Object& doc);
// The macro name of a MACROBUTTON field's code ("" for other fields).
std::string ParseMacroButtonCode(const std::string& code);
std::string ParseMacroButton(const com::Object& field);
void StuffMacroButtonFields(const com::Object& doc, const std::string& profile);

void RefreshWorkbookClientData(const com::Object& app);
void RecalculateWorksheets(const com::Object& app);

bool IsHvtActive(const com::Object& object);
com::Object FindCommandBar(const com::Object& object, const std::string& name);

}  // namespace basFieldData
