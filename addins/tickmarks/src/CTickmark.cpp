/*
 * Gives each toolbar button its command bar control and keeps references to the active workbook,
 * worksheet or document current through host events, so a click can act on them. InitExcel or
 * InitWord must run before the control setters in the header, because only they create the
 * control, through CreateButton. Click picks one of the three fixed commands by button name and
 * otherwise places the button's tickmark file in the current host.
 */
#include "CTickmark.h"

#include "CTickmarkToolbar.h"
#include "modSharedCode.h"
#include "office/office_constants.h"

using namespace modSharedCode;
using namespace office;

namespace {
bool IsWorksheet(const com::Object& sheet) { return !sheet.IsNothing() && sheet->TypeName() == "Worksheet"; }
}  // namespace

CTickmark::CTickmark() : DispatchBase("CTickmark") {
  using com::Args;
  // Any other sheet type leaves m_Worksheet empty rather than keeping the previous worksheet.
  m_App.On("SheetActivate", [this](Args& a) {
    m_Worksheet = com::Object();
    if (IsWorksheet(a.Obj(0))) m_Worksheet = a.Obj(0);
  });
  m_App.On("WindowActivate", [this](Args& a) { SetWorkbook(a.Obj(0)); });
  m_App.On("WorkbookActivate", [this](Args& a) { SetWorkbook(a.Obj(0)); });
  m_App.On("WorkbookDeactivate", [this](Args&) { ClearWorkbook(); });
  // The three Word events share one handler, so whichever fires last decides the document.
  for (const char* e : {"DocumentOpen", "NewDocument", "WindowActivate"})
    m_WordApp.On(e, [this](Args& a) { SetDocument(a.Obj(0)); });
  m_Document.On("Close", [this](Args&) { m_Document = com::Object(); });
  m_TickmarksToolbarButton.On("Click", [this](Args&) { Click(); });
}

CTickmark::~CTickmark() {
  // The control's event link is dropped first, so no Click can reach a half-cleared object.
  m_TickmarksToolbarButton = com::Object();
  m_Toolbar.reset();
  m_TickmarkBar = com::Object();
  m_Worksheet = com::Object();
  m_Workbook = com::Object();
  m_Document = com::Object();
  m_WordApp = com::Object();
  m_App = com::Object();
}

std::shared_ptr<CTickmark> CTickmark::From(const com::Object& object) {
  return std::dynamic_pointer_cast<CTickmark>(object.ptr());
}

void CTickmark::InitExcel(const com::Object& app, const com::Object& workbook, const com::Object& worksheet,
                          const com::Object& bar, const std::shared_ptr<CTickmarkToolbar>& toolbar) {
  m_App = app;
  m_Workbook = workbook;
  m_Worksheet = worksheet;
  m_TickmarkBar = bar;
  m_Toolbar = toolbar;
  CreateButton();
}

void CTickmark::InitWord(const com::Object& app, const com::Object& document, const com::Object& bar,
                         const std::shared_ptr<CTickmarkToolbar>& toolbar) {
  m_WordApp = app;
  m_Document = document;
  m_TickmarkBar = bar;
  m_Toolbar = toolbar;
  CreateButton();
}

void CTickmark::CreateButton() {
  // The bar is found again by its Index in the host's own CommandBars, and the control is added
  // there; Temporary means the host does not keep the control after it closes.
  com::Variant index = m_TickmarkBar.Get("Index");
  // g_nHostType picks the link that InitExcel or InitWord filled; the other stays empty.
  const com::Object& app = g_nHostType == kHostExcel ? m_App.object() : m_WordApp.object();
  com::Object bar = app.Get("CommandBars").ToObject().Call("Item", index).ToObject();
  m_TickmarksToolbarButton = bar.Get("Controls")
                                 .ToObject()
                                 .Call("Add", com::Named("Type", msoControlButton), com::Named("Temporary", true))
                                 .ToObject();
}

void CTickmark::SetWorkbook(const com::Object& workbook) {
  m_Worksheet = com::Object();
  m_Workbook = com::Object();
  // Both references are cleared first, so an empty workbook leaves neither set.
  if (workbook.IsNothing()) return;
  m_Workbook = workbook;
  com::Object sheet = workbook.Get("ActiveSheet").ToObject();
  if (IsWorksheet(sheet)) m_Worksheet = sheet;
}

void CTickmark::ClearWorkbook() {
  m_Worksheet = com::Object();
  m_Workbook = com::Object();
}

void CTickmark::SetDocument(const com::Object& document) {
  m_Document = com::Object();
  if (!document.IsNothing()) m_Document = document;
}

void CTickmark::Click() {
  // Names are compared exactly, so a tickmark whose button name equals one of the three command
  // names runs that command instead of being placed.
  if (m_ButtonName == "Insert Legend")
    ShowInsertLegend();
  else if (m_ButtonName == "Define Tickmarks")
    ShowDefineTickmarks();
  else if (m_ButtonName == "Options")
    ShowOptions();
  else if (g_nHostType == kHostExcel)
    InsertTickmarkExcel(m_TickmarkFile);
  else
    InsertTickmarkWord(m_TickmarkFile);
}

// Rounds up to even before halving: 7 buttons give 8 / 2 = 4 rows, 6 give 3, 0 give 0.
int CTickmark::HalfOfRows() {
  int count = g_nButtonCount + (g_nButtonCount % 2);
  return count / 2;
}
