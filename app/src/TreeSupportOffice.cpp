// TreeSupport: Word and Excel automation. The kept hosts, the practice-aid add-in inside them, adding,
// saving, closing, opening and showing documents and workbooks.
#include <functional>

#include "app/TreeSupportDocuments.h"
#include "office/excel_constants.h"
#include "office/word_constants.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "ui/app.h"
#include "vb/convert.h"
#include "vb/error.h"
#include "vb/quietly.h"
#include "vb/strings.h"
#include "win/msgbox.h"

using namespace office::excel;
using namespace office::word;

namespace TreeSupport {

// These are the kept hosts shared by every function here; they stay empty until a Get*Application
// result is assigned to them, and ReleaseOfficeApps empties them.
com::Object g_objWord;
com::Object g_objExcel;

namespace {

constexpr const char* kCrLf2 = "\r\n\r\n";

using vb::Quietly;  // On Error Resume Next for one step

// Gives an empty object when the member cannot be read, e.g. when no document is open; the callers
// pass it on unchecked.
com::Object Active(const com::Object& host, const char* member) {
  com::Object out;
  Quietly([&] { out = host.Get(member).ToObject(); });
  return out;
}

// Empty when the add-in cannot be got, and each caller checks for that before calling into it.
com::Object PracticeAid(const com::Object& host, const char* progId) {
  com::Object addin;
  Quietly([&] { addin = basBranding::objGetCOMAddins(host, progId); });
  return addin;
}

void Report(const std::string& what, const std::string& path, const vb::Error& e) {
  basBranding::BrandedMsgBox(what + kCrLf2 + path + kCrLf2 + e.description(), win::vbExclamation);
}

// The new path for a saved document ("" when none can be had; the reason has been shown), and its
// name without folder into sNewName.
std::string NewPath(const std::string& sTemplatePath, const char* templateExt, const char* newExt,
                    const std::string& sFolder, std::string& sNewName) {
  // A name supplied by the caller is used as the base, without extension, in sFolder; otherwise
  // the base comes from the template's file name.
  std::string path = sNewName.empty() ? ParseFileName(sTemplatePath, templateExt, sFolder, newExt)
                                      : CreateNewFileName(sFolder + sNewName, newExt);
  // E.g. "D:\Docs\Budget_000.XLS" leaves "Budget_000.XLS" in sNewName; a failed lookup empties it.
  sNewName = path.empty() ? std::string() : path.substr(path.find_last_of("\\/") + 1);
  return path;
}

com::Object NewHost(double version, const char* progId, const char* clsid) {
  com::Object host;
  // A version of 10 or more creates the host by ProgID; a lower version, including the 0 returned
  // when the probe fails, creates it by CLSID. A failure of either leaves the object empty.
  Quietly([&] { host = version >= 10.0 ? com::CreateObject(progId) : com::CreateObjectFromClsid(clsid); });
  return host;
}

bool Shown(const com::Object& host) {
  bool visible = false;
  // Reads as false when the query fails.
  Quietly([&] { visible = host.Get("Visible").ToBool(); });
  return visible;
}

long CountOf(const com::Object& host, const char* collection) {
  long count = 0;
  // Reads as 0 when the query fails, and in QuitOfficeApps that causes the host to be quit.
  Quietly([&] { count = host.Get(collection).ToObject().Get("Count").ToLong(); });
  return count;
}

}  // namespace

// An existing object is returned as it is. Otherwise the version probe starts and quits a separate
// Word before the new one is created, and callers have to store the result in g_objWord
// themselves.
com::Object GetWordApplication(com::Object& objWord) {
  if (objWord) return objWord;
  com::Object word = NewHost(GetWordVersion(), "Word.Application", kWordApplicationClsid);
  if (word) MakeAddInInstalled(word, "KZMYRBWordAddin.Dot");
  return word;
}

com::Object GetExcelApplication(com::Object& objExcel) {
  if (objExcel) return objExcel;
  com::Object excel = NewHost(GetExcelVersion(), "Excel.Application", kExcelApplicationClsid);
  if (excel) MakeAddInInstalled(excel, "YRBX2.xla");
  return excel;
}

// Gives 0 if Word cannot be created; each later step fails on its own without ending the rest, so
// Quit is still tried after a failed read. Val turns "16.0" into 16.
double GetWordVersion() {
  double version = 0;
  Quietly([&] {
    com::Object word = com::CreateObjectFromClsid(kWordApplicationClsid);
    Quietly([&] { version = vb::Val(word.Get("Version").ToString()); });
    Quietly([&] {
      word.Get("ActiveDocument").ToObject().Get("ActiveWindow").ToObject().Call("Close", wdDoNotSaveChanges);
    });
    Quietly([&] { word.Call("Quit"); });
  });
  ui::DoEvents();
  return version;
}

double GetExcelVersion() {
  double version = 0;
  Quietly([&] {
    com::Object excel = com::CreateObjectFromClsid(kExcelApplicationClsid);
    Quietly([&] { version = vb::Val(excel.Get("Version").ToString()); });
    Quietly([&] { excel.Get("ActiveWorkbook").ToObject().Call("Close", false); });
    // The reader's own Excel is quit, not only released.
    Quietly([&] { excel.Call("Quit"); });
  });
  ui::DoEvents();
  return version;
}

// Matches the name case-insensitively over the 1-based collection, sets Installed only when it is
// off, and stops at the first match; any failure ends the search without a message.
void MakeAddInInstalled(const com::Object& host, const std::string& name) {
  Quietly([&] {
    com::Object addins = host.Get("AddIns").ToObject();
    long count = addins.Get("Count").ToLong();
    for (long i = 1; i <= count; ++i) {
      com::Object addin = addins.Call("Item", i).ToObject();
      if (vb::UCase(addin.Get("Name").ToString()) != vb::UCase(name)) continue;
      if (!addin.Get("Installed").ToBool()) addin.Let("Installed", true);
      return;
    }
  });
}

bool CreateWordDocument(const std::string& sTemplatePath, const std::string& sFolder, std::string& sNewName,
                        bool bMultiDocs, bool bSave, std::string& sProfile) {
  std::string newPath;
  if (bSave) {
    // The new path is worked out before Word is started, so no host is started when no name can be
    // had.
    newPath = NewPath(sTemplatePath, ".DOT", ".DOC", sFolder, sNewName);
    if (newPath.empty()) return false;
  }
  g_objWord = GetWordApplication(g_objWord);
  com::Object word = g_objWord;
  if (!word) {
    sNewName.clear();
    return false;
  }
  // Hosts stay hidden only while several documents are being saved; a single document or an
  // unsaved one is made visible.
  const bool hidden = bMultiDocs && bSave;
  if (!hidden) Quietly([&] { word.Let("Visible", true); });
  try {
    word.Get("Documents").ToObject().Call("Add", com::Named("Template", sTemplatePath));
  } catch (const vb::Error& e) {
    Report("The selected template below could not be opened:", sTemplatePath, e);
    sNewName.clear();
    return false;
  }
  com::Object addin = PracticeAid(word, interfaces::Connect::kProgID);
  // Starts as true when nothing is to be saved, so a shown but unsaved document counts as made.
  bool saved = !bSave;
  if (bSave) {
    if (addin) {
      // These add-in calls run before SaveAs; a call that fails is skipped without stopping the
      // ones after it.
      Quietly([&] { addin.Call(interfaces::Connect::SuppressSaveAs.name); });
      Quietly([&] { addin.Call(interfaces::Connect::SetSaveFlag.name); });
      if (bMultiDocs) Quietly([&] { addin.Call(interfaces::Connect::SetForceShareFlag.name); });
      Quietly([&] {
        addin.Call(interfaces::Connect::StuffProperties.name, Active(word, "ActiveDocument"), com::ByRef(sProfile));
      });
    }
    try {
      // After a failed save the document stays open and still goes through the field refresh and
      // the close-or-show step.
      word.Get("ActiveDocument")
          .ToObject()
          .Call("SaveAs", com::Named("FileName", newPath), com::Named("FileFormat", wdFormatDocument));
      saved = true;
    } catch (const vb::Error& e) {
      Report("The document below could not be saved:", newPath, e);
      sNewName.clear();
    }
  }
  if (addin) Quietly([&] { addin.Call(interfaces::Connect::RefreshFields.name, Active(word, "ActiveDocument")); });
  addin.Reset();
  if (hidden) {
    // Saved (or not savable): the field refresh is not asked about in a Word nobody sees.
    Quietly([&] { word.Get("ActiveDocument").ToObject().Call("Close", wdDoNotSaveChanges); });
  } else {
    ShowWordWindow(word);
  }
  return saved;
}

bool CreateExcelWorkbook(const std::string& sTemplatePath, const std::string& sFolder, std::string& sNewName,
                         bool bMultiDocs, bool bSave, std::string& sProfile) {
  std::string newPath;
  if (bSave) {
    newPath = NewPath(sTemplatePath, ".XLT", ".XLS", sFolder, sNewName);
    if (newPath.empty()) return false;
  }
  g_objExcel = GetExcelApplication(g_objExcel);
  com::Object excel = g_objExcel;
  if (!excel) {
    sNewName.clear();
    return false;
  }
  const bool hidden = bMultiDocs && bSave;
  if (!hidden) Quietly([&] { excel.Let("Visible", true); });
  // Events are turned off only around Add during multi-document runs, and they are turned back on
  // in both the success path and the failure path.
  if (bMultiDocs) Quietly([&] { excel.Let("EnableEvents", false); });
  try {
    excel.Get("Workbooks").ToObject().Call("Add", com::Named("Template", sTemplatePath));
  } catch (const vb::Error& e) {
    Quietly([&] { excel.Let("EnableEvents", true); });
    Report("The selected template below could not be opened:", sTemplatePath, e);
    sNewName.clear();
    return false;
  }
  if (bMultiDocs) Quietly([&] { excel.Let("EnableEvents", true); });
  com::Object addin = PracticeAid(excel, interfaces::ExcelConnect::kProgID);
  if (addin) {
    Quietly([&] {
      // Unlike in Word, the properties are filled in whether or not the workbook will be saved;
      // protection is turned off only when saving.
      addin.Call(interfaces::ExcelConnect::StuffProperties.name, Active(excel, "ActiveWorkbook"), com::ByRef(sProfile));
    });
    if (bSave)
      Quietly(
          [&] { addin.Call(interfaces::ExcelConnect::ProtectExcelDoc.name, Active(excel, "ActiveWorkbook"), false); });
  }
  addin.Reset();
  if (!bSave) {
    ShowExcelWindow(excel);
    return true;
  }
  bool saved = false;
  // Events are off around SaveAs and are turned back on whether or not the save succeeds.
  Quietly([&] { excel.Let("EnableEvents", false); });
  double version = 0;
  Quietly([&] { version = vb::Val(excel.Get("Version").ToString()); });
  try {
    com::Object book = excel.Get("ActiveWorkbook").ToObject();
    // E.g. Version "12.0" reads as 12, which is above 11, so the file format is given explicitly;
    // an unreadable version reads as 0 and uses the call without a format.
    if (version > 11.0)
      book.Call("SaveAs", com::Named("Filename", newPath), com::Named("FileFormat", xlExcel8),
                com::Named("AccessMode", xlNoChange));
    else
      book.Call("SaveAs", com::Named("Filename", newPath), com::Named("AccessMode", xlNoChange));
    saved = true;
  } catch (const vb::Error& e) {
    Report("The workbook below could not be saved:", newPath, e);
    sNewName.clear();
  }
  Quietly([&] { excel.Let("EnableEvents", true); });
  // A single workbook gets its protection turned back on through a newly fetched add-in and is
  // shown; in a multi-document run each workbook is closed without saving.
  if (!bMultiDocs) {
    com::Object again = PracticeAid(excel, interfaces::ExcelConnect::kProgID);
    if (again)
      Quietly(
          [&] { again.Call(interfaces::ExcelConnect::ProtectExcelDoc.name, Active(excel, "ActiveWorkbook"), true); });
    ShowExcelWindow(excel);
  } else {
    Quietly([&] { excel.Get("ActiveWorkbook").ToObject().Call("Close", false); });
  }
  return saved;
}

void ShowWordWindow(com::Object& objWord) {
  Quietly([&] { objWord.Let("Visible", true); });
  Quietly([&] {
    objWord.Get("ActiveWindow").ToObject().Get("ActivePane").ToObject().Get("Document").ToObject().Call("Activate");
  });
}

// Each step is tried on its own, so a failing view change does not keep the window from being
// shown.
void ShowExcelWindow(com::Object& objExcel) {
  Quietly([&] { objExcel.Let("EnableEvents", true); });
  Quietly([&] { objExcel.Get("ActiveWindow").ToObject().Let("View", xlNormalView); });
  Quietly([&] { objExcel.Let("Visible", true); });
  Quietly([&] { objExcel.Get("ActiveWindow").ToObject().Get("ActivePane").ToObject().Call("Activate"); });
}

void OpenWordDocument(const std::string& sPath) {
  g_objWord = GetWordApplication(g_objWord);
  com::Object word = g_objWord;
  if (!word) return;
  Quietly([&] { word.Let("Visible", true); });
  // A file that fails to open is ignored without a message, and the refresh then acts on whatever
  // document is active.
  Quietly([&] { word.Get("Documents").ToObject().Call("Open", com::Named("FileName", sPath)); });
  com::Object addin = PracticeAid(word, interfaces::Connect::kProgID);
  if (addin) Quietly([&] { addin.Call(interfaces::Connect::RefreshFields.name, Active(word, "ActiveDocument")); });
  ShowWordWindow(word);
}

void OpenWorkbook(const std::string& sPath) {
  g_objExcel = GetExcelApplication(g_objExcel);
  com::Object excel = g_objExcel;
  if (!excel) return;
  ShowExcelWindow(excel);
  Quietly([&] { excel.Get("Workbooks").ToObject().Call("Open", com::Named("Filename", sPath)); });
}

// Drops the references without quitting the hosts.
void ReleaseOfficeApps() {
  g_objWord.Reset();
  g_objExcel.Reset();
}

// A host is quit when it is hidden or has no open files; a visible host that has files is left to
// the user. Both references are released either way, so the next Get*Application call creates a
// new host.
void QuitOfficeApps() {
  if (g_objWord && (!Shown(g_objWord) || CountOf(g_objWord, "Documents") == 0))
    Quietly([] { g_objWord.Call("Quit", wdDoNotSaveChanges); });
  if (g_objExcel && (!Shown(g_objExcel) || CountOf(g_objExcel, "Workbooks") == 0)) {
    // Alerts are turned off so that quitting does not stop on a save prompt.
    Quietly([] { g_objExcel.Let("DisplayAlerts", false); });
    Quietly([] { g_objExcel.Call("Quit"); });
  }
  ReleaseOfficeApps();
}

// This Word is not kept in g_objWord; on failure it is quit and the error is passed on to the
// caller.
void NewBlankWordDocument() {
  com::Object word = com::CreateObject("Word.Application");
  try {
    word.Get("Documents").ToObject().Call("Add");
    word.Let("Visible", true);
  } catch (const vb::Error&) {
    Quietly([&] { word.Call("Quit", wdDoNotSaveChanges); });
    throw;
  }
}

void NewBlankExcelWorkbook() {
  com::Object excel = com::CreateObject("Excel.Application");
  try {
    // Excel is made visible before the workbook is added, and on failure it is quit with alerts
    // off before the error is passed on.
    excel.Let("Visible", true);
    excel.Get("Workbooks").ToObject().Call("Add");
  } catch (const vb::Error&) {
    Quietly([&] { excel.Let("DisplayAlerts", false); });
    Quietly([&] { excel.Call("Quit"); });
    throw;
  }
}

}  // namespace TreeSupport
