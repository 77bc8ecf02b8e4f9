// basProperties: the engagement properties of practice-aid documents and workbooks (custom text
// properties whose names begin "KZM_") and the product tests.
#pragma once
#include <string>

#include "com/dispatch.h"

namespace basProperties {

// The value of the first custom property of exactly that name, as text; "" when missing or on error.
std::string GetDocProperty(const com::Object& doc, const std::string& name);
// Sets the property, adding a text property when it is missing.
void SetDocProperty(const com::Object& doc, const std::string& name, const std::string& value);
// Adds a text property not linked to content; errors are ignored.
void AddDocProperty(const com::Object& doc, const std::string& name, const std::string& value);

bool IsVlmrDocument(const com::Object& doc);
bool IsAuditProgram(const com::Object& doc);
bool HasProductCode(const com::Object& wb);

// One reader and one writer per property.
std::string GetProductCode(const com::Object& doc);
std::string GetTemplateVersion(const com::Object& doc);
std::string GetTemplateMenuType(const com::Object& doc);
std::string GetTemplateType(const com::Object& doc);
std::string GetBookAcronym(const com::Object& doc);
std::string GetTemplateID(const com::Object& doc);
std::string GetTemplateTitle(const com::Object& doc);
std::string GetTemplateFile(const com::Object& doc);
std::string GetTemplateAccepted(const com::Object& doc);
std::string GetDataShare(const com::Object& doc);
std::string GetClientName(const com::Object& doc);
std::string GetEngagementDate(const com::Object& doc);
void SetDataShare(const com::Object& doc, const std::string& value);
void SetClientName(const com::Object& doc, const std::string& value);
void SetEngagementDate(const com::Object& doc, const std::string& value);
void SetHasUnsignedSteps(const com::Object& doc, const std::string& value);

}  // namespace basProperties
