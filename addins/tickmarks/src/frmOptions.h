// frmOptions: the tickmark options of the current brand (alignment in empty Excel cells, buttons of
// undefined tickmarks), read from and written to the configuration's Options element.
#pragma once
#include <memory>
#include <string>

#include "com/com.h"
#include "ui/forms.h"

class frmOptions : public ui::Form {
 public:
  frmOptions();
  // The one form of the process (a new one after the last was unloaded).
  static frmOptions& Instance();

  void LoadOptions();
  void SaveOptions();
  void SetExcelContext(const com::Object& app, const com::Object& workbook, const com::Object& worksheet);
  bool GetShowUndefined() const { return s_showUndefined; }
  std::string GetAlignment() const { return s_alignment; }
  void CloseForm();
  // Loads the form without showing it (its Load reads the options) and gives the show-undefined choice.
  bool LoadedShowUndefined();

 protected:
  void Form_Load() override;
  void Form_Unload() override;

 private:
  // kept after the form is unloaded
  static std::string s_alignment;
  static bool s_showUndefined;
  bool unloaded_ = false;
  com::Object m_App, m_Workbook, m_Worksheet;
};
