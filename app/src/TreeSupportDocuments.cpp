// TreeSupport: the selection of templates, the single and several documents roads, the new file
// names and the invoked flag.
#include "app/TreeSupportDocuments.h"

#include <memory>

#include "app/TreeSupport.h"
#include "app/basKZMKitra.h"
#include "app/clsMousePointer.h"
#include "app/forms.h"
#include "app/frmProgressForm.h"
#include "app/frmSaveFolderDialog.h"
#include "app/frmSingleInstance.h"
#include "shared/branding.h"
#include "shared/files.h"
#include "shared/interfaces.h"
#include "ui/formwindow.h"
#include "ui/pointer.h"
#include "vb/convert.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "vb/strings.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/xml_escape.h"

namespace TreeSupport {

namespace {

constexpr const char* kCrLf2 = "\r\n\r\n";
constexpr std::int16_t kBusy = ui::vbHourglass;
constexpr std::int16_t kIdle = ui::vbDefault;

// Compares by upper-casing both sides, so "yrbx" and "YRBX" are equal.
bool EqualNoCase(const std::string& a, const std::string& b) { return vb::UCase(a) == vb::UCase(b); }

void Inform(const std::string& text) { basBranding::BrandedMsgBox(text, win::vbInformation); }

void TemplateMissing(const std::string& path) {
  Inform("The selected template below does not exist:" + std::string(kCrLf2) + path);
}

// Gives "" both when the child element is missing and when it is blank, so callers cannot tell
// these apart.
std::string Trimmed(const xml::Node& parent, const char* child) {
  xml::Node node = parent.selectSingleNode(child);
  return node ? vb::Trim(node.text()) : std::string();
}

// Builds "Type~Year", e.g. Type "YRBX" and Year "2005" give "YRBX~2005"; ProcessOneDoc reads the
// first four and the last four characters of this key.
std::string KeyOf(const xml::Node& document) {
  return Trimmed(document, "Type") + "~" + Trimmed(document, "Year");
}

// The file name of a path: the part after its last "\" or "/".
std::string LastComponent(const std::string& path) {
  // With no separator the whole string is returned, e.g. "a.xlt" stays "a.xlt", while "C:\T\a.xlt"
  // gives "a.xlt".
  std::size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The one folder dialog of the process: loaded on first use, kept after a cancel. It lives to the
// end of the process, which ends without destroying forms.
frmSaveFolderDialog*& FolderDialog() {
  static frmSaveFolderDialog* dialog = nullptr;
  return dialog;
}

// The template is checked before the wait form appears; the pointer is reset on that path because
// ProcessOK left it busy.
void SingleDocument(const xml::Node& document) {
  std::string templatePath = Trimmed(document, "FileName");
  std::string key = KeyOf(document);
  if (!basBranding::FileExists(templatePath)) {
    ::MousePointer().SetPointer(kIdle);
    TemplateMissing(templatePath);
    return;
  }
  auto wait = std::make_unique<frmSingleInstance>();
  wait->Load();
  (*wait)["lblInstanceName"].SetCaption(basBranding::GetFileName(templatePath));
  wait->Show(ui::vbModeless);
  std::string name, profile;
  // An empty folder with bMultiDocs and bSave both false makes a document from the template and
  // shows it without saving it, so the name and profile filled in here are not used afterwards.
  ProcessOneDoc(templatePath, key, "", name, false, false, profile);
  wait->Unload();
  // A host that got a document stays with the user; one left without is quit.
  QuitOfficeApps();
}

// A cancel in the folder dialog ends the run before anything is saved or made.
void SeveralDocuments(const xml::NodeList& documents, const xml::Document& selection) {
  ::MousePointer().Reset();
  frmSaveFolderDialog*& dialog = FolderDialog();
  if (!dialog) dialog = new frmSaveFolderDialog();
  dialog->Show(ui::vbModal);
  if (!dialog->bOK) return;
  std::string folder = dialog->getFilePath();
  // The chosen folder is stored as a setting before the company branch, so it is kept even when
  // the profile step later ends the run.
  basBranding::SaveBrandedSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, "DocumentFolder", folder);
  // The dialog's position is read before it is unloaded so the profile form can be placed at the
  // same spot.
  long left = ui::FormLeft(*dialog), top = ui::FormTop(*dialog);
  // After OK the dialog is destroyed and the pointer reset, so the next run loads a new one; only
  // a cancel keeps it.
  dialog->Unload();
  delete dialog;
  dialog = nullptr;

  // One comparison for the company decides both the folder and the profile.
  const bool defaultCompany = EqualNoCase(basBranding::GetCompanyID(), basBranding::kDefaultCompany);
  std::string profile;
  if (!defaultCompany) {
    // E.g. "D:\Docs" becomes "D:\Docs\", because later code joins the folder and the file name
    // without adding a separator.
    if (folder.empty() || folder.back() != '\\') folder += '\\';
  } else {
    com::Object vlmr;
    // A failure to create the object is ignored, which leaves vlmr empty and the profile empty, so
    // the run stops below.
    try {
      vlmr = basBranding::objCreateVLMR(interfaces::Connect::kProgID);
    } catch (const vb::Error&) {
    }
    if (vlmr) {
      try {
        // The folder is passed by reference, so the form may change it; the separator is therefore
        // added only after this call.
        profile =
            vlmr.Call(interfaces::Connect::TreeSelectProfileDataForm.name, com::ByRef(folder), top, left).ToString();
      } catch (const vb::Error& e) {
        basKZMKitra::ReportError("TreeSupport.ProcessSelectedDocs", e);
        profile.clear();
      }
      vlmr.Reset();
    }
    // An empty profile (form cancelled, call failed or object unavailable) ends the run without
    // making any document.
    if (profile.empty()) return;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
  }

  auto progress = std::make_unique<frmProgressForm>();
  // The progress form receives the node list together with the document it came from, the count,
  // the folder and the profile, and it makes the documents while it is shown modally.
  progress->SetRun(documents, selection, static_cast<long>(documents.length()), folder, profile);
  progress->Show(ui::vbModal);
  if (progress->IsLoaded()) progress->Unload();
}

}  // namespace

// Each value is wrapped in CDATA after passing through win::CDataContent; SingleDocument and KeyOf
// read the FileName, Type and Year children back from this element.
std::string DocumentElement(const std::string& title, const std::string& fileName, const std::string& type,
                            const std::string& year) {
  return "<Document><Title><![CDATA[" + win::CDataContent(title) + "]]></Title><FileName><![CDATA[" +
         win::CDataContent(fileName) + "]]></FileName><Type><![CDATA[" + win::CDataContent(type) +
         "]]></Type><Year><![CDATA[" + win::CDataContent(year) + "]]></Year></Document>";
}

void ProcessOK(TemplateTree& window) {
  try {
    ::MousePointer().SetPointer(kBusy);
    std::string& pending = basKZMKitra::PendingSelection();
    pending = "<Documents>";
    // Only nodes whose Tag reads as 3 are used; a Tag that is not numeric reads as 0 and is
    // skipped.
    for (ui::TreeNode* node : window.TreeView1.SelectedNodes()) {
      if (vb::Val(node->Tag()) != 3) continue;
      xml::Node document = GetLibraryNode(*node);
      if (!document) continue;
      xml::Node product = document.selectSingleNode("ancestor::Product");
      if (!product) continue;
      std::string acronym = product.getAttribute("Acronym").value_or("");
      std::string year = product.getAttribute("Year").value_or("");
      std::string type = product.getAttribute("Type").value_or("");
      // Without the status document every node is skipped, so the selection becomes an empty
      // "<Documents></Documents>" and nothing is made.
      if (!g_objStatusDOM) continue;
      // Values go into the query as variables, never into its text.
      xml::Node entry = g_objStatusDOM->selectSingleNode("//ProductRegistryNode[@Version=$year and ProductKey=$key]",
                                                         {{"year", year}, {"key", acronym}});
      if (!entry) continue;
      std::string folder = Trimmed(entry, "TemplatePath");
      if (folder.empty() || folder.back() != '\\') folder += '\\';
      // E.g. TemplatePath "C:\Tpl" and File "a.dot" give "C:\Tpl\a.dot"; a missing attribute on
      // the Product node adds an empty Type or Year.
      pending += DocumentElement(Trimmed(document, "Name"), folder + Trimmed(document, "File"), type, year);
    }
    pending += "</Documents>";
    // In hand-off mode the built selection stays in PendingSelection and the window is closed, so
    // no documents are made here.
    if (basKZMKitra::HandOffMode()) {
      ::MousePointer().SetPointer(kIdle);
      window.Unload();
      return;
    }
    ProcessSelectedDocs();
    ::MousePointer().SetPointer(kIdle);
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("TreeSupport.ProcessOK", e);
    ::MousePointer().SetPointer(kIdle);
  }
}

void ProcessSelectedDocs() {
  try {
    xml::Document selection(xml::SelectionLanguage::XPath);
    // A selection that does not parse ends the call without any message.
    if (!selection.loadXML(basKZMKitra::PendingSelection())) return;
    xml::NodeList documents = selection.selectNodes("Documents/Document");
    if (documents.length() == 0) return;
    // Exactly one document goes to the visible, unsaved path; two or more go through the folder
    // and profile steps.
    if (documents.length() == 1)
      SingleDocument(documents.item(0));
    else
      SeveralDocuments(documents, selection);
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("TreeSupport.ProcessSelectedDocs", e);
  }
}

bool ProcessOneDoc(const std::string& sTemplatePath, const std::string& sTypeYear, const std::string& sFolder,
                   std::string& sNewName, bool bMultiDocs, bool bSave, std::string& sProfile) {
  // A missing template is reported and gives false before the pointer is changed.
  if (!basBranding::FileExists(sTemplatePath)) {
    TemplateMissing(sTemplatePath);
    return false;
  }
  bool made = false;
  try {
    ::MousePointer().SetPointer(kBusy);
    std::string upper = vb::UCase(sTemplatePath);
    // The upper-cased path goes on to the creators. E.g. "c:\t\letter.dot" ends in ".DOT" and goes
    // to Word; every other path goes to Excel.
    if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".DOT") == 0) {
      made = CreateWordDocument(upper, sFolder, sNewName, bMultiDocs, bSave, sProfile);
    } else {
      // E.g. key "YRBX~2005": the left four characters are "YRBX" and the right four read as 2005,
      // which is at least 2004, so the flag is set to TRUE before the workbook is made.
      bool family = EqualNoCase(vb::Left(sTypeYear, 4), "YRBX");
      bool recent = vb::CInt(vb::Right(sTypeYear, 4)) >= 2004;
      if (family && recent) MarkTemplateInvoked(sTemplatePath, true);
      made = CreateExcelWorkbook(upper, sFolder, sNewName, bMultiDocs, bSave, sProfile);
    }
    ::MousePointer().SetPointer(kIdle);
  } catch (const vb::Error& e) {
    // The flag is reset to FALSE on error, and any failure of that reset is ignored so that the
    // first error is the one reported.
    try {
      MarkTemplateInvoked(sTemplatePath, false);
    } catch (const vb::Error&) {
    }
    basKZMKitra::ReportError("TreeSupport.ProcessOneDoc", e);
    ::MousePointer().SetPointer(kIdle);
    return false;
  }
  return made;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32) return false;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string ParseFileName(const std::string& sTemplatePath, const std::string& sTemplateExt,
                          const std::string& sFolder, const std::string& sNewExt) {
  // The extension is looked for in the file name only, so a folder named like it never cuts the
  // name, and a name that is not a plain file name never leaves the folder.
  std::string name = LastComponent(sTemplatePath);
  // The first case-insensitive match cuts the name, e.g. "Budget.xlt" with ".XLT" gives "Budget";
  // if there is no match the base is empty and is refused below.
  std::size_t at = vb::UCase(name).find(vb::UCase(sTemplateExt));
  std::string base = at == std::string::npos ? std::string() : name.substr(0, at);
  if (!IsPlainFileName(base)) {
    Inform("A document name cannot be made from the template below, so no document was saved for it:" +
           std::string(kCrLf2) + sTemplatePath);
    return {};
  }
  // sFolder is joined as given, so it is expected to end with a separator.
  return CreateNewFileName(sFolder + base, sNewExt);
}

// Tries the plain name first, then _000 through _998, and gives "" once all of them are taken.
// E.g. if "D:\Docs\Budget.XLS" exists, the next try is "D:\Docs\Budget_000.XLS".
std::string CreateNewFileName(const std::string& sBase, const std::string& sExt) {
  std::string candidate = sBase + sExt;
  int counter = 0;
  // Anything at the path (a file of any attributes, a folder) makes the name taken.
  while (win::GetFileAttributes(candidate) != win::INVALID_FILE_ATTRIBUTES) {
    if (counter > 998) {
      Inform("Every file name for the document below is taken in its folder, so it was not saved:" +
             std::string(kCrLf2) + sBase + sExt);
      return {};
    }
    std::string number = std::to_string(counter);
    // The counter is zero-padded to three digits, e.g. 7 becomes "007".
    candidate = sBase + "_" + std::string(3 - number.size(), '0') + number + sExt;
    ++counter;
  }
  return candidate;
}

void MarkTemplateInvoked(const std::string& sTemplatePath, bool value) {
  // The value is stored as the text "TRUE" or "FALSE" under a key made of the prefix and the
  // template's file name.
  vb::SaveSetting(kInvokedApp, kInvokedSection, kInvokedKeyPrefix + basBranding::GetFileName(sTemplatePath, true),
                  value ? "TRUE" : "FALSE");
}

}  // namespace TreeSupport
