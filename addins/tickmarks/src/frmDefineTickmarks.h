// frmDefineTickmarks: one row per tickmark (its picture and its caption for editing); OK writes the
// changed captions into the configuration and saves it.
#pragma once
#include <map>
#include <string>

#include "com/com.h"
#include "ui/forms.h"

class frmDefineTickmarks : public ui::Form {
 public:
  frmDefineTickmarks();
  // A new form for each use (the last one once it was unloaded).
  static frmDefineTickmarks& Instance();
  // Unloads the instance a failed preparation left loaded, so that the next one starts afresh.
  static void UnloadInstance();

  void SetExcelContext(const com::Object& app, const com::Object& workbook, const com::Object& worksheet);
  void SetWordContext(const com::Object& app, const com::Object& document);
  // Row i: the picture's Tag is the tickmark's picture file, the text box its caption.
  void AddRow(int index, const std::string& tick, const std::string& caption, int pictureLeft, int textLeft, int top);
  void SaveDefinitions();
  void CloseForm();

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload() override;

 private:
  void SelectAll(int index);
  bool unloaded_ = false;
  std::map<int, std::string> loaded_;  // the caption each row was filled with
  com::Object m_App, m_Workbook, m_Worksheet, m_WordApp, m_Document;
};
