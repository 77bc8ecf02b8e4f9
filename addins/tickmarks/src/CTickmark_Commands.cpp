// CTickmark: the commands of the fixed buttons: the options, define and legend dialogs.
#include <optional>

#include "CTickmark.h"
#include "CTickmarkToolbar.h"
#include "frmDefineTickmarks.h"
#include "frmInsertLegend.h"
#include "frmOptions.h"
#include "modSharedCode.h"
#include "office/word_constants.h"
#include "shared/branding.h"
#include "win/msgbox.h"

using namespace modSharedCode;
using namespace TickmarkMessages;
using namespace office::word;

namespace {
constexpr int kRowStep = 400;
// Horizontal offset of the second column. A row in column 1 has its controls placed 4200 to the
// right of the template row's Left values.
constexpr int kColumnStep = 4200;

// The rows of a dialog: each tickmark element of the configuration in document order, numbered from
// 1, in two columns (the second starts after row half).
struct Row {
  int index;
  std::string tick, caption;
  int column;  // 0 or 1
  int line;    // 0-based line within its column
};
std::vector<Row> DialogRows(int half) {
  std::vector<Row> rows;
  // g_objConfig must already hold the loaded configuration document. Each row takes its Tick and
  // Caption child texts from it.
  com::Object list = g_objConfig.Call("getElementsByTagName", "KZMTickmark").ToObject();
  int column = 0, line = 0;
  for (long i = 0, n = list.Get("length").ToLong(); i < n; ++i) {
    com::Object element = list.Call("item", i).ToObject();
    int index = int(i) + 1;
    rows.push_back({index, ChildText(element, "Tick"), ChildText(element, "Caption"), column, line});
    if (index == half) {
      column = 1;
      line = 0;
    } else {
      ++line;
    }
  }
  return rows;
}
}  // namespace

// The options dialog is modal. Only after it returns is the toolbar rebuilt, using whatever
// ShowUndefined choice the form now reports.
void CTickmark::ShowOptions() {
  frmOptions& form = frmOptions::Instance();
  form.SetExcelContext(m_App.object(), m_Workbook, m_Worksheet);
  form.Show(ui::vbModal);
  m_Toolbar->AddToolbarButtons(form.GetShowUndefined());
}

// Member 0 of each control array serves as a template. Its Top and Left give the origin from which
// every added row is placed, and it is hidden once the rows exist.
void CTickmark::ShowDefineTickmarks() {
  try {
    frmDefineTickmarks& form = frmDefineTickmarks::Instance();
    const int half = HalfOfRows();
    ui::Control& picture0 = form.Member("picTickmark", 0);
    ui::Control& text0 = form.Member("txtTickmark", 0);
    const int top0 = picture0.Get("Top").ToLong(), pictureLeft = picture0.Get("Left").ToLong(),
              textLeft = text0.Get("Left").ToLong();
    for (const Row& r : DialogRows(half))
      form.AddRow(r.index, r.tick, r.caption, pictureLeft + r.column * kColumnStep, textLeft + r.column * kColumnStep,
                  top0 + r.line * kRowStep);
    // Only the loaded members 1..n are meant to show, so the templates are hidden.
    picture0.SetVisible(false);
    text0.SetVisible(false);
    if (g_nHostType == kHostExcel)
      form.SetExcelContext(m_App.object(), m_Workbook, m_Worksheet);
    else
      form.SetWordContext(m_WordApp.object(), m_Document.object());
    form.Show(ui::vbModal);
    // After the modal dialog closes, the options are reloaded and the toolbar is rebuilt with the
    // reloaded ShowUndefined setting.
    frmOptions& options = frmOptions::Instance();
    options.LoadOptions();
    m_Toolbar->AddToolbarButtons(options.GetShowUndefined());
  } catch (const vb::Error& e) {
    // The form is unloaded so that the next Instance() call builds a new one rather than reusing a
    // half-filled form.
    frmDefineTickmarks::UnloadInstance();
    ReportTickmarkError("creating the Define Tickmarks dialog", e);
  }
}

void CTickmark::ShowInsertLegend() {
  try {
    const int half = HalfOfRows();
    if (g_nHostType != kHostExcel) {
      if (!WordDocumentReady()) return;
      com::Object selection = m_WordApp->Get("Selection").ToObject();
      // The legend always goes at the end of the document, in a new paragraph. If that new
      // paragraph carries hidden formatting (Hidden = -1, COM True), the command is refused with
      // W3.
      selection.Call("EndKey", wdStory);
      selection.Call("TypeParagraph");
      if (selection.Get("Font").ToObject().Get("Hidden").ToLong() == -1) {
        basBranding::BrandedMsgBox(W3, 0);
        return;
      }
    } else {
      // The workbook is picked up lazily from the active workbook. A missing worksheet ends the
      // command with M1.
      if (m_Workbook.IsNothing()) SetWorkbook(m_App->Get("ActiveWorkbook").ToObject());
      if (m_Worksheet.IsNothing()) {
        basBranding::BrandedMsgBox(M1, 0);
        return;
      }
      // a sheet the legend cannot unprotect is refused here; one it can is left as it was
      SheetUnprotect check(m_Worksheet);
      // A failure here raises 1004, which the handler below turns into the M3 information message.
      if (!check.Unprotect()) throw vb::Error(1004, "CTickmark", M3);
    }
    frmInsertLegend& form = frmInsertLegend::Instance();
    ui::Control& check0 = form.Member("chkTickmark", 0);
    ui::Control& picture0 = form.Member("picTickmark", 0);
    const int top0 = check0.Get("Top").ToLong(), checkLeft = check0.Get("Left").ToLong(),
              pictureLeft = picture0.Get("Left").ToLong();
    for (const Row& r : DialogRows(half)) {
      // A row starts ticked only when it has a real caption. Empty captions are shown as
      // "Undefined" and start unticked, as do captions that already read "Undefined".
      bool ticked = r.caption != "Undefined" && !r.caption.empty();
      form.AddRow(r.index, r.tick, r.caption.empty() ? "Undefined" : r.caption, ticked,
                  checkLeft + r.column * kColumnStep, pictureLeft + r.column * kColumnStep, top0 + r.line * kRowStep);
    }
    check0.SetVisible(false);
    picture0.SetVisible(false);
    if (g_nHostType == kHostExcel)
      form.SetExcelContext(m_App.object(), m_Workbook, m_Worksheet);
    else
      form.SetWordContext(m_WordApp.object(), m_Document.object());
    form.Show(ui::vbModal);
  } catch (const vb::Error& e) {
    frmInsertLegend::UnloadInstance();
    // 1004 is the number raised for a sheet that cannot be unprotected, so it gets M3 rather than
    // the generic report.
    if (e.number() == 1004)
      basBranding::BrandedMsgBox(M3, win::vbInformation);
    else
      ReportTickmarkError("creating the Insert Legend dialog", e);
  }
}
