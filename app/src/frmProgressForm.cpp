/*
 * Creates a batch of documents from templates and then lets the user open them. The caller passes
 * the document nodes, count, folder and profile through SetRun. The first activation runs
 * Process_Multi_Docs, which calls TreeSupport::ProcessOneDoc for each node, lists each created
 * file with an icon, advances the progress bar, quits the Office hosts and writes a summary to the
 * status bar. The buttons stay disabled from Form_Load until the run ends. Open opens the selected
 * files by extension, and m_bRunDone stops later activations from running the batch again.
 */
#include "app/frmProgressForm.h"

#include "app/TreeSupportDocuments.h"
#include "app/basKZMKitra.h"
#include "app/clsMousePointer.h"
#include "shared/branding.h"
#include "shared/files.h"
#include "shared/help.h"
#include "ui/app.h"
#include "ui/formwindow.h"
#include "ui/pointer.h"
#include "ui/treelist.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/msgbox.h"

namespace {

// Key codes for C and V, which are dropped with Ctrl while the list has focus.
constexpr int kKeyC = 67;
constexpr int kKeyV = 86;
// The help topic of the window (its Help button and F1).
constexpr int kHelpContext = 1;
// Added in this order, so the images are numbered 1 to 3 to match IconOf.
const char* const kIcons[] = {"Excel16.ico", "Word16.ico", "Default Page16.ico"};

std::string Trimmed(const xml::Node& parent, const char* child) {
  xml::Node node = parent.selectSingleNode(child);
  return node ? vb::Trim(node.text()) : std::string();
}

// The list's image of a template: 1 Excel, 2 Word, 3 any other page.
int IconOf(const std::string& templatePath) {
  // The check ignores case. "a.xlt" gives 1, "b.DOT" gives 2 and "c.htm" gives 3.
  std::string upper = vb::UCase(templatePath);
  if (vb::Right(upper, 3) == "XLT") return 1;
  if (vb::Right(upper, 3) == "DOT") return 2;
  return 3;
}

}  // namespace

frmProgressForm::frmProgressForm() : ui::Form("frmProgressForm", "Documents - Finished") {
  SetScaleMode(ui::vbPixels);
  SetClientSize(460, 420);
  SetStartUpPosition(ui::vbStartUpScreen);
  AddControl(ui::ControlKind::Label, "lblFolder", "Document &Folder").Move(8, 8, 300, 18);
  AddControl(ui::ControlKind::Label, "lblFolderPath", "").Move(8, 28, 444, 18);
  AddControl(ui::ControlKind::Label, "lblDocumentsCreated", "&Documents Created").Move(8, 54, 300, 18);
  ui::Control& list = AddControl(ui::ControlKind::TreeList, "TGenFileList");
  list.Move(8, 74, 444, 180);
  list.Let("MultiSelect", true);
  ui::Control& frame = AddControl(ui::ControlKind::Frame, "fraInstructions", " Instructions ");
  frame.Move(8, 262, 444, 64);
  AddControl(ui::ControlKind::Label, "lblInstructions1",
             "1. To open documents, select one or more documents below, and click Open.", &frame)
      .Move(10, 18, 424, 18);
  AddControl(ui::ControlKind::Label, "lblInstructions2", "2. To create more documents, click Finished.", &frame)
      .Move(10, 40, 424, 18);
  AddControl(ui::ControlKind::ProgressBar, "ProgressBar1").Move(8, 334, 444, 18);
  AddControl(ui::ControlKind::CommandButton, "cmdOpen", "&Open").Move(176, 360, 88, 28);
  ui::Control& finished = AddControl(ui::ControlKind::CommandButton, "cmdFinished", "&Finished");
  finished.Move(270, 360, 88, 28);
  finished.Let("Default", true);
  AddControl(ui::ControlKind::CommandButton, "cmdHelp", "&Help").Move(364, 360, 88, 28);
  sbProgress.AddPanel().SetAutoSize(ui::sbrSpring);
  sbProgress.SetAlign(ui::vbAlignBottom);

  (*this)["cmdOpen"].OnClick([this] { cmdOpen_Click(); });
  finished.OnClick([this] { cmdFinished_Click(); });
  (*this)["cmdHelp"].OnClick([this] { cmdHelp_Click(); });
  list.OnDblClick([this] { cmdOpen_Click(); });
  list.OnGotFocus([this] { m_bListFocus = true; });
  list.OnLostFocus([this] { m_bListFocus = false; });
}

// Must be called before the window is activated, because activation starts the run. count sets the
// bar's maximum and the summary, separately from the number of nodes.
void frmProgressForm::SetRun(const xml::NodeList& documents, const xml::Document& selection, long count,
                             const std::string& folder, const std::string& profile) {
  m_documents = documents;
  m_selection = selection;
  m_nCount = count;
  m_sFolder = folder;
  m_sProfile = profile;
  (*this)["lblFolderPath"].SetCaption(folder);
}

// All status text goes to the status bar's single spring panel.
void frmProgressForm::Status(const std::string& text) { sbProgress.Panel(1).SetText(text); }

void frmProgressForm::Form_Load() {
  ui::SetHelpContextID(*this, kHelpContext);
  ::MousePointer().SetPointer(ui::vbHourglass);
  try {
    ui::ImageList& images = ui::TreeListOf((*this)["TGenFileList"]).Images();
    // A failure to load an icon is reported, and loading continues.
    for (const char* icon : kIcons) images.Add(icon, basBranding::LoadBrandedPicture(icon));
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("frmProgressForm.Form_Load", e);
  }
  for (const char* button : {"cmdOpen", "cmdFinished", "cmdHelp"}) (*this)[button].SetEnabled(false);
  basBranding::BrandForm(*this);
  sbProgress.Attach(*this);
  // Nothing is copied out of or pasted into the list.
  ui::OnFormKeyDown(*this, [this](int& keyCode, int& shift) {
    if ((keyCode == kKeyC || keyCode == kKeyV) && shift == ui::vbCtrlMask && m_bListFocus) {
      keyCode = 0;
      shift = 0;
    }
  });
  ::MousePointer().SetPointer(ui::vbDefault);
}

// The list is disabled on each activation. It is enabled again here after the run, or by the run
// when it succeeds.
void frmProgressForm::Form_Activate() {
  try {
    ui::Control& list = (*this)["TGenFileList"];
    list.SetEnabled(false);
    // The run is guarded by its own flag: a run that made nothing is not run again.
    if (m_bRunDone) {
      list.SetEnabled(true);
      return;
    }
    // The flag is set before the run, so even a failing run is not repeated.
    m_bRunDone = true;
    Process_Multi_Docs();
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("frmProgressForm.Form_Activate", e);
  }
}

void frmProgressForm::Process_Multi_Docs() {
  clsMousePointer& pointer = ::MousePointer();
  try {
    pointer.SetPointer(ui::vbHourglass);
    for (const char* button : {"cmdOpen", "cmdFinished", "cmdHelp"}) (*this)[button].SetVisible(false);
    for (const char* part : {"fraInstructions", "lblInstructions1", "lblInstructions2"})
      (*this)[part].SetEnabled(false);
    ui::Control& bar = (*this)["ProgressBar1"];
    bar.SetVisible(true);
    // The bar runs from 1 to count + 1, one step per document. With 3 documents the value goes 1,
    // 2, 3, 4 and ends at the maximum.
    bar.Let("Max", m_nCount + 1);
    bar.Let("Value", 1);
    ui::TreeList& list = ui::TreeListOf((*this)["TGenFileList"]);
    for (const xml::Node& document : m_documents) {
      Status(" Now saving " + Trimmed(document, "Title") + "...");
      std::string templatePath = Trimmed(document, "FileName");
      // For example, type "Audit" and year "2020" give the key "Audit~2020".
      std::string key = Trimmed(document, "Type") + "~" + Trimmed(document, "Year");
      bool made = TreeSupport::ProcessOneDoc(templatePath, key, m_sFolder, m_sNewName, true, true, m_sProfile);
      // A document counts as created only when it was made and a new name came back. Otherwise it
      // counts as failed.
      if (made && !m_sNewName.empty()) {
        list.Add(0, "", m_sNewName, IconOf(templatePath));
        ++m_nCreated;
      } else {
        ++m_nFailed;
      }
      bar.Let("Value", bar.Get("Value").ToLong() + 1);
      // Cleared for each document, so a name from one document never counts for the next.
      m_sNewName.clear();
    }
    TreeSupport::QuitOfficeApps();
    bar.SetVisible(false);
    // Lets the window repaint with the bar hidden before the controls come back.
    ui::DoEvents();
    for (const char* part : {"fraInstructions", "lblInstructions1", "lblInstructions2"})
      (*this)[part].SetEnabled(true);
    for (const char* button : {"cmdOpen", "cmdFinished", "cmdHelp"}) {
      (*this)[button].SetVisible(true);
      (*this)[button].SetEnabled(true);
    }
    (*this)["TGenFileList"].SetEnabled(true);
    // For example, 5 documents with 3 created and 2 failed give "3 of 5 documents were created; 2
    // could not be created."
    if (m_nFailed == 0)
      Status(" Multiple documents were successfully created.");
    else
      Status(" " + std::to_string(m_nCreated) + " of " + std::to_string(m_nCount) + " documents were created; " +
             std::to_string(m_nFailed) + " could not be created.");
    (*this)["cmdFinished"].SetFocus();
    pointer.SetPointer(ui::vbDefault);
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("frmProgressForm.Process_Multi_Docs", e);
    // Hidden hosts are quit, not left behind.
    TreeSupport::QuitOfficeApps();
    // After a failure only Finished and Help come back. Open and the list stay unavailable.
    for (const char* button : {"cmdFinished", "cmdHelp"}) {
      (*this)[button].SetVisible(true);
      (*this)[button].SetEnabled(true);
    }
    pointer.SetPointer(ui::vbDefault);
  }
}

void frmProgressForm::cmdOpen_Click() {
  ::MousePointer().SetPointer(ui::vbHourglass);
  try {
    ui::TreeList& list = ui::TreeListOf((*this)["TGenFileList"]);
    // Opens the files in the order they were selected. A file that no longer exists is reported,
    // and the rest are still opened.
    for (long index : list.SelectionOrder()) {
      std::string text = list.Entry(index).text;
      if (!basBranding::FileExists(m_sFolder + text)) {
        basBranding::BrandedMsgBox("The document " + text + " does not exist at " + m_sFolder, win::vbInformation);
        continue;
      }
      std::string ending = vb::UCase(vb::Right(text, 3));
      // Only XLS and DOC endings are opened. Any other file is skipped without a message.
      if (ending == "XLS")
        TreeSupport::OpenWorkbook(m_sFolder + text);
      else if (ending == "DOC")
        TreeSupport::OpenWordDocument(m_sFolder + text);
    }
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("frmProgressForm.cmdOpen_Click", e);
  }
  // The hosts are released, not quit, so the opened documents stay open.
  TreeSupport::ReleaseOfficeApps();
  ::MousePointer().SetPointer(ui::vbDefault);
}

void frmProgressForm::cmdFinished_Click() { Unload(); }

void frmProgressForm::cmdHelp_Click() { basHTMLHelp::ShowHelpContext(kHelpContext); }

// Drops the document list and the selection document passed in by SetRun.
void frmProgressForm::Form_Unload() {
  m_documents = xml::NodeList();
  m_selection = xml::Document();
}
