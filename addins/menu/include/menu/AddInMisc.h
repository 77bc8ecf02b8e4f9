// Document properties of the current document or workbook, the suite's macro templates, the
// workpapers add-in check and the add-in's error message.
#pragma once
#include <cstdint>
#include <string>

#include "com/com.h"
#include "shared/officeaddin.h"

namespace AddInMisc {

inline constexpr const char* kWordCommonTemplate = "VRAXWordVBACommon.dot";
inline constexpr const char* kExcelCommonAddIn = "VRAXExcelVBACommon.xla";
inline constexpr const char* kExcelCommonAddInName = "Vraxexcelvbacommon";

// The property's value as text; "" when it is missing or the object has no properties.
std::string GetDocProperty(const com::Object& doc, const std::string& name);
// Adds a text property, or sets the existing one; errors are ignored.
void SetDocProperty(const com::Object& doc, const std::string& name, const std::string& value);

std::string GetProductCode(const com::Object& doc);
void SetProductCode(const com::Object& doc, const std::string& value);
std::string GetMenuType(const com::Object& doc);
std::string GetTemplateVersion(const com::Object& doc);
void SetTemplateVersion(const com::Object& doc, const std::string& value);
std::string GetTemplateFile(const com::Object& doc);
std::string GetPrintPC(const com::Object& doc);
std::string GetTemplateAccepted(const com::Object& doc);
std::string GetTemplateFinalized(const com::Object& doc);
void SetTemplateFinalized(const com::Object& doc, const std::string& value);

void checkWordAddins(const com::Object& app);
void checkExcelAddins(const com::Object& app);
bool VbaCommonTemplateExists(bool bWord);
bool IsYrbx2AddInInstalled(const com::Object& app);

// Shows the current error (vb::Err()) as the add-in's error, unless it is -2147467259.
void ReportAddInError();

// Topmost on or off without moving or sizing the window.
std::int32_t SetTopMost(std::int32_t hwnd, bool on);

// The host's add-in calls and the published property clsMenuManager of a connection class (one with
// OnConnection, OnStartupComplete, OnBeginShutdown and Manager).
template <typename Connection>
void AddConnectionMembers(Connection& self) {
  OfficeAddIns::AddConnectionCalls(
      self, {.onConnection = [&self](const com::Object& app, long, const com::Object& inst) { self.OnConnection(app, inst); },
             .onDisconnection = {},
             .onStartupComplete = [&self] { self.OnStartupComplete(); },
             .onBeginShutdown = [&self] { self.OnBeginShutdown(); }});
  self.AddProperty("clsMenuManager", [&self](com::Args&) { return com::Variant(self.Manager().Me()); });
}

}  // namespace AddInMisc
