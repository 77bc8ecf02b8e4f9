// ExcelConnect ("KZMVLMR.ExcelConnect"): the practice-aid add-in inside Excel.
#pragma once
#include <string>

#include "com/dispatch.h"
#include "com/events.h"

class ExcelConnect : public com::DispatchBase {
 public:
  ExcelConnect();
  ~ExcelConnect() override;

  void OnConnection(const com::Object& application, long connectMode, const com::Object& addInInst);
  void OnDisconnection();
  void SetExcelApp(const com::Object& app);
  const com::Object& ExcelApp() const { return ExcelApp_.object(); }
  bool Closing() const { return bClosing_; }

  // The link opener's command line for a double-clicked cell of that style (the style name as its
  // one argument), or "" when the style is no reference link.
  static std::string TethrixCommandLine(const std::string& styleName);

 private:
  void AddMembers();
  void AddEventHandlers();
  void SheetBeforeDoubleClick(const com::Object& target);
  com::Object ActiveWorkbook() const;
  std::string ActiveProperty(const char* name) const;

  com::WithEvents ExcelApp_;
  bool bClosing_ = false;
};

inline constexpr const char* kExcelConnectClsid = "{8C3A5E21-4B7D-4E0A-9F21-5D6B0A1C7E02}";
inline constexpr const char* kExcelConnectProgId = "KZMVLMR.ExcelConnect";
