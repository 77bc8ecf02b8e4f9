// frmInsertLegend: one check box per tickmark; OK inserts a legend of the ticked ones (Excel: at the
// active cell and the visible cells below it; Word: a two-column table at the end of the document).
// Also the removal of a Word legend.
#pragma once
#include <memory>
#include <string>

#include "com/com.h"
#include "ui/forms.h"

class CTickmarkToolbar;

class frmInsertLegend : public ui::Form {
 public:
  frmInsertLegend();
  static frmInsertLegend& Instance();
  // Unloads the instance a failed preparation left loaded, so that the next one starts afresh.
  static void UnloadInstance();

  void SetExcelContext(const com::Object& app, const com::Object& workbook, const com::Object& worksheet);
  void SetWordContext(const com::Object& app, const com::Object& document);
  void ReleaseExcelContext();
  void ReleaseWordContext();
  void AddRow(int index, const std::string& tick, const std::string& caption, bool ticked, int checkLeft,
              int pictureLeft, int top);
  void CloseForm();
  void RemoveTickmarkLegend_Word();

  com::Object m_App, m_Workbook, m_Worksheet, m_WordApp, m_Document;

 protected:
  void Form_Load() override;
  void Form_Unload() override;

 private:
  void cmdOK_Click();
  void InsertLegendExcel();
  void InsertLegendWord();
  int TickedCount() const;
  bool unloaded_ = false;
  long m_nTicked = 0;
  std::shared_ptr<CTickmarkToolbar> m_Toolbar;
};

// The RefersTo text of cells of one column of a sheet: "=" and the sheet's name (quoted when a
// reference needs it) with each run of consecutive rows as one area, e.g. ='My Sheet'!$B$3,'My Sheet'!$B$6:$B$7.
std::string LegendRefersTo(const std::string& sheetName, const std::vector<std::string>& addresses);
std::string QuotedSheetName(const std::string& sheetName);
