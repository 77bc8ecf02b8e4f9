// basSave: saving practice-aid documents in Word (the before-save processing, the add-in's Save As)
// and workbooks in Excel (the before-save and before-close handlers, the add-in's Save As).
#pragma once
#include <string>

#include "com/dispatch.h"
#include "practice/basVLMR.h"

namespace basSave {

// The flags a Connect object keeps for its saves.
struct WordSaveState {
  bool bClosing = false;
  basVLMR::DocumentFlag bDoingVersions;
  basVLMR::DocumentFlag bForceShare;
};

// True cancels the host's own save.
bool DocumentBeforeSave(WordSaveState& state, const com::Object& doc, bool& saveAsUI, bool bIsAboutToClose);
bool SaveAsVlmrDocument(const com::Object& doc, bool& refresh);
bool ShowWordSaveAsDialog(const com::Object& doc);
bool ShowOwnSaveAsDialog(const std::string& name, const com::Object& doc);
std::string ForceDocExtension(const std::string& path);
// The file-name part of a path without every dot-suffix, then the extension (".doc", ".xls").
std::string ForceExtension(const std::string& path, const std::string& extension);

void WorkbookBeforeSave(bool& bClosing, const com::Object& wb, bool saveAsUI, bool& cancel);
void WorkbookBeforeClose(bool& bClosing, const com::Object& wb, bool& cancel);
void WorkbookDeactivate(bool& bClosing, const com::Object& wb);
bool SaveWorkbookAs(const com::Object& wb);
int AskSaveWorkbook(const com::Object& wb);
bool HasNoXlsExtension(const com::Object& wb);

}  // namespace basSave
