#include "practice/basSave.h"

#include <memory>

#include "office/excel_constants.h"
#include "office/word_constants.h"
#include "practice/basDialogs.h"
#include "practice/basFieldData.h"
#include "practice/basOpen.h"
#include "practice/basProperties.h"
#include "practice/basSignOff.h"
#include "shared/branding.h"
#include "shared/files.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/msgbox.h"

using namespace office::excel;
using namespace office::word;

namespace basSave {

namespace {

using basVLMR::Try;

constexpr long kErrWordSaveAs = 5356;

std::string ExtensionOf(const std::string& name) { return name.find('.') != std::string::npos ? vb::Right(name, 3) : ""; }

// Marks the attached template saved unless it is the Normal template.
void KeepAttachedTemplateSaved(const com::Object& doc, const com::Object& app) {
  com::Object attached = doc.Get("AttachedTemplate").ToObject();
  if (attached.Get("Name").ToString() != app.Get("NormalTemplate").ToObject().Get("Name").ToString())
    attached.Let("Saved", true);
}

}  // namespace

bool DocumentBeforeSave(WordSaveState& state, const com::Object& doc, bool& saveAsUI, bool bIsAboutToClose) {
  basVLMR::bIsWord = true;
  com::Object app = doc.Get("Application").ToObject();
  const bool suppress = basVLMR::bSuppressSaveAs.For(doc);
  const bool closing = state.bClosing;
  const bool doingVersions = state.bDoingVersions.For(doc);
  const bool saveFlag = basVLMR::bSaveFlag.For(doc);
  const bool forceShare = state.bForceShare.For(doc);
  // The flags set for this document are used up by this call, on every road out of it and before
  // the add-in's own save (whose nested before-save must not take them again).
  auto consumeFlags = [&] {
    basVLMR::bSuppressSaveAs.ConsumeFor(doc);
    basVLMR::bSaveFlag.ConsumeFor(doc);
    state.bDoingVersions.ConsumeFor(doc);
    state.bForceShare.ConsumeFor(doc);
  };
  bool cancel = false;
  bool refresh = false;
  const std::string ext = ExtensionOf(doc.Get("Name").ToString());
  com::Object range;
  Try([&] { range = app.Get("Selection").ToObject().Get("Range").ToObject(); });

  bool process = !(doingVersions || (!saveFlag && !bIsAboutToClose));
  if (process) {
    if (basProperties::IsAuditProgram(doc)) {
      basSignOff::ShadeSignOffs(app, doc);
      bool unsignedSteps = true;
      Try([&] { unsignedSteps = basDiagnostic::FindStyle("AP_StepSignoffShaded", app); });
      basProperties::SetHasUnsignedSteps(doc, unsignedSteps ? "True" : "False");
    }
    const bool isVlmr = basProperties::IsVlmrDocument(doc);
    if (app.Get("Visible").ToBool() || forceShare) {
      if (saveAsUI || doc.Get("Path").ToString().empty()) {
        cancel = SaveAsVlmrDocument(doc, refresh);
      } else if (isVlmr) {
        KeepAttachedTemplateSaved(doc, app);
        if (bIsAboutToClose) {
          consumeFlags();
          return false;
        }
        consumeFlags();
        doc.Call("Save");
        cancel = true;
      }
      auto extensionUnchanged = [&] { return ext.empty() || vb::Right(doc.Get("Name").ToString(), 3) == ext; };
      if (isVlmr && extensionUnchanged()) basOpen::InitializeDocumentMenus(doc, app);
      if (refresh) {
        basFieldData::RefreshMacroButtonFields(doc);
        if (closing) doc.Let("Saved", true);
      }
      if (cancel && refresh) doc.Let("Saved", true);
    }
  }
  if (suppress) basOpen::InitializeDocumentMenus(doc, app);
  KeepAttachedTemplateSaved(doc, app);
  bool extensionUnchanged = ext.empty() || vb::Right(doc.Get("Name").ToString(), 3) == ext;
  if (extensionUnchanged && basVLMR::ProtectionType(doc) == wdNoProtection && !range.IsNothing())
    range.Call("Select");
  range = com::Object();
  consumeFlags();
  return cancel;
}

bool SaveAsVlmrDocument(const com::Object& doc, bool& refresh) {
  bool result = false;
  if (basProperties::IsVlmrDocument(doc) && !basVLMR::bSuppressSaveAs.For(doc)) {
    result = true;
    if (ShowWordSaveAsDialog(doc)) refresh = true;
  }
  basVLMR::bSuppressSaveAs.ConsumeFor(doc);
  return result;
}

bool ShowWordSaveAsDialog(const com::Object& doc) {
  bool saved = false;
  try {
    com::Object app = doc.Get("Application").ToObject();
    std::string name = vb::Replace(
        vb::UCase(doc.Get("BuiltInDocumentProperties").ToObject().Call("Item", 6).ToObject().Get("Value").ToString()),
        ".DOT", ".DOC");
    KeepAttachedTemplateSaved(doc, app);
    com::Object dialog = app.Call("Dialogs", wdDialogFileSaveAs).ToObject();
    dialog.Let("Name", name);
    basVLMR::bSuppressSaveAs.Set(doc);
    std::string version = app.Get("Version").ToString();
    if (version == "9.0" || version > "11.0")
      saved = ShowOwnSaveAsDialog(name, doc);
    else
      saved = dialog.Call("Show").ToLong() != 0;
  } catch (const vb::Error& e) {
    if (e.number() == kErrWordSaveAs) {
      basBranding::BrandedMsgBox(e.description(), win::vbOKOnly);
    } else {
      saved = false;
    }
  }
  basVLMR::bSuppressSaveAs.ConsumeFor(doc);
  return saved;
}

bool ShowOwnSaveAsDialog(const std::string& name, const com::Object& doc) {
  try {
    basDialogs::SaveAsDialog dialog;
    dialog.SetFilter("All Files (*.*)|*.*|Word Document(*.doc)|*.doc", 2);
    std::string path = doc.Get("Path").ToString();
    if (!path.empty()) {
      dialog.SetInitDir(path);
      dialog.SetFileName(doc.Get("Name").ToString());
    } else {
      dialog.SetFileName(name);
    }
    std::string file = ForceDocExtension(dialog.Show());
    if (basBranding::FileExists(file)) {
      int answer = basBranding::BrandedMsgBox(
          "The document " + file + " already exists. Do you want to replace it?", win::vbYesNo, "Kitra");
      if (answer == win::vbNo) return false;
    }
    doc.Call("SaveAs", file, wdFormatDocument);
    return true;
  } catch (const vb::Error&) {
    return false;
  }
}

std::string ForceExtension(const std::string& path, const std::string& extension) {
  std::size_t folderEnd = path.rfind('\\');
  std::size_t nameStart = folderEnd == std::string::npos ? 0 : folderEnd + 1;
  std::size_t dot = path.find('.', nameStart);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

std::string ForceDocExtension(const std::string& path) { return ForceExtension(path, ".doc"); }

void WorkbookBeforeSave(bool& bClosing, const com::Object& wb, bool saveAsUI, bool& cancel) {
  basVLMR::bIsWord = false;
  if (!basProperties::IsVlmrDocument(wb)) return;
  com::Object app = wb.Get("Application").ToObject();
  if (!basVLMR::bSuppressSaveAs.For(wb)) {
    bool result = false;
    if (app.Get("Visible").ToBool()) {
      if (saveAsUI) {
        cancel = true;
        result = SaveWorkbookAs(wb);
      } else if (!wb.Get("Path").ToString().empty()) {
        if (!bClosing) cancel = true;
        basVLMR::SaveWithEventsOff(app, wb);
        result = true;
      }
    }
    if (!bClosing) basOpen::ShowWorkbookSheets(wb);
    wb.Let("Saved", result);
    if (bClosing) {
      app.Let("DisplayAlerts", false);
      basVLMR::bSuppressSaveAs.ConsumeFor(wb);
      return;
    }
  }
  if (!bClosing) {
    basFieldData::RefreshWorkbookClientData(app);
    basFieldData::RecalculateWorksheets(app);
  }
  basVLMR::bSuppressSaveAs.ConsumeFor(wb);
}

void WorkbookBeforeClose(bool& bClosing, const com::Object& wb, bool& cancel) {
  basVLMR::bIsWord = false;
  bClosing = true;
  bool ok = true;
  com::Object app = wb.Get("Application").ToObject();
  if (app.Get("Version").ToString() == "12.0") {
    bool noXls = HasNoXlsExtension(wb);
    if (basProperties::IsVlmrDocument(wb)) {
      if (!wb.Get("Saved").ToBool() && !basVLMR::bSuppressSaveAs.For(wb) && app.Get("Visible").ToBool()) {
        int answer = AskSaveWorkbook(wb);
        if (answer == win::vbNo) {
          wb.Let("Saved", true);
        } else if (answer == win::vbYes) {
          if (noXls) {
            ok = SaveWorkbookAs(wb);
          } else if (!wb.Get("Path").ToString().empty()) {
            basVLMR::SaveWithEventsOff(app, wb);
          }
          if (ok) wb.Let("Saved", true);
        }
        if (!ok || answer == win::vbCancel) {
          cancel = true;
          basOpen::ShowWorkbookSheets(wb);
          bClosing = false;
          wb.Let("Saved", false);
        }
      }
      basVLMR::bSuppressSaveAs.ConsumeFor(wb);
    }
  }
}

void WorkbookDeactivate(bool& bClosing, const com::Object& wb) {
  basVLMR::bIsWord = false;
  if (!bClosing) return;
  wb.Get("Application").ToObject().Let("DisplayAlerts", true);
  bClosing = false;
}

bool SaveWorkbookAs(const com::Object& wb) {
  com::Object app = wb.Get("Application").ToObject();
  std::string name = wb.Get("Name").ToString();
  if (name.find(".XLS") == std::string::npos && name.find(".xls") == std::string::npos) name += ".xls";
  com::Variant chosen =
      app.Call("GetSaveAsFilename", com::Named("InitialFilename", name),
               com::Named("FileFilter", "Microsoft Excel Workbook (*.xls), *.xls, Template (*.xlt), *.xlt"));
  if (chosen.ToString() == "False") return false;
  try {
    app.Let("EnableEvents", false);
    if (app.Get("Version").ToString() == "12.0")
      wb.Call("SaveAs", com::Named("Filename", ForceExtension(chosen.ToString(), ".xls")),
              com::Named("FileFormat", xlExcel8), com::Named("AccessMode", xlNoChange));
    else
      wb.Call("SaveAs", com::Named("Filename", chosen.ToString()), com::Named("AccessMode", xlNoChange));
    app.Let("EnableEvents", true);
    return true;
  } catch (const vb::Error& e) {
    if (e.number() == com::err::ApplicationDefined) basBranding::BrandedMsgBox(e.description(), win::vbOKOnly);
    Try([&] { app.Let("EnableEvents", true); });
    return false;
  }
}

int AskSaveWorkbook(const com::Object& wb) {
  return basBranding::BrandedMsgBox("Do you want to save the changes to " + wb.Get("Name").ToString() + "?",
                                    win::vbYesNoCancel | win::vbExclamation);
}

bool HasNoXlsExtension(const com::Object& wb) {
  std::string name = wb.Get("Name").ToString();
  return name.find(".XLS") == std::string::npos && name.find(".xls") == std::string::npos;
}

}  // namespace basSave
