/*
 * Builds and removes the tickmark legend. The Insert Legend dialog lists the tickmarks as check
 * boxes next to their pictures, with each picture's Tag holding its file. OK counts the ticked
 * rows, runs the Excel or Word insertion, and then closes. In Excel the legend is a bold heading
 * cell followed by one cell per ticked tickmark, each with a prefixed picture, all recorded in a
 * hidden sheet-level name built by LegendRefersTo. In Word it is a two-column table marked by a
 * bookmark. Each insertion first removes any earlier legend, and QuotedSheetName is shared with
 * the removal code that matches the sheet-level name.
 */
#include "frmInsertLegend.h"

#include <cctype>
#include <vector>

#include "CGUID.h"
#include "CTickmarkToolbar.h"
#include "modSharedCode.h"
#include "office/excel_constants.h"
#include "office/office_constants.h"
#include "office/word_constants.h"
#include "shared/branding.h"
#include "vb/picture.h"
#include "vb/strings.h"
#include "win/msgbox.h"

using namespace modSharedCode;
using namespace office;
using namespace office::excel;
using namespace office::word;

namespace {

// Used in the room check: a legend of r rows is refused when the active row is at or past kLastRow
// - (r + 1).
constexpr long kLastRow = 65536;
// An active cell in this column or any later one is refused.
constexpr long kColumnLimit = 255;

const char* const L1 = "You must select at least one Kitra Tickmark to include in the legend.";
const char* const L2 =
    "At the current location, there is not enough room to add the tickmarks legend. Please try a different location.";
const char* const L3 =
    "You cannot insert Kitra Tickmarks or the Tickmark Legend into a protected document, even if only certain "
    "sections of the document are protected. Please unprotect the document before proceeding.";
const char* const L4 = "The tickmarks legend cannot be inserted into a protected sheet.";
const char* const L5 = "The tickmarks legend cannot be inserted into a protected document.";

// Kept to the end of the process (never destroyed after the windowing system has gone).
frmInsertLegend*& Current() {
  static frmInsertLegend* form = nullptr;
  return form;
}

// 1004 shows the given protection text as information. Any other error shows its description in a
// critical message.
void ShowFailure(const vb::Error& e, const char* protectedText) {
  if (e.number() == 1004)
    basBranding::BrandedMsgBox(protectedText, win::vbInformation);
  else
    basBranding::BrandedMsgBox(
        "Unable to insert tickmarks legend.\r\nThe following was part of the error description: " + e.description(),
        win::vbCritical);
}

}  // namespace

// A name stays unquoted only when it is non-empty, does not start with a digit, and contains
// nothing but letters, digits, '_' and '.'. Otherwise it is wrapped in single quotes, with inner
// quotes doubled. For example, Sheet1 stays as it is, "My Sheet" becomes 'My Sheet', "Bob's"
// becomes 'Bob''s', "1Q" becomes '1Q', and an empty name becomes ''.
std::string QuotedSheetName(const std::string& name) {
  bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) plain = false;
  if (plain) return name;
  std::string quoted = "'";
  for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// Consecutive rows in the same column are merged into one range. For sheet Data with addresses
// $B$3, $B$4, $B$5 and $B$7, the result is =Data!$B$3:$B$5,Data!$B$7. Each address must end in $
// followed by the row number. An empty list gives just "=".
std::string LegendRefersTo(const std::string& sheetName, const std::vector<std::string>& addresses) {
  // "$B$3" -> ("$B", 3)
  auto split = [](const std::string& a) {
    std::size_t d = a.rfind('$');
    return std::pair<std::string, long>(a.substr(0, d), std::stol(a.substr(d + 1)));
  };
  const std::string sheet = QuotedSheetName(sheetName);
  std::string out = "=";
  for (std::size_t i = 0; i < addresses.size();) {
    auto [column, first] = split(addresses[i]);
    long last = first;
    std::size_t j = i + 1;
    // A run extends only while the next address is in the same column and exactly one row lower.
    while (j < addresses.size() && split(addresses[j]).first == column && split(addresses[j]).second == last + 1)
      last = split(addresses[j++]).second;
    // The output starts as "=", so a comma is added before every area except the first.
    if (out.size() > 1) out += ",";
    out += sheet + "!" + addresses[i];
    if (last != first) out += ":" + column + "$" + std::to_string(last);
    i = j;
  }
  return out;
}

frmInsertLegend& frmInsertLegend::Instance() {
  auto& form = Current();
  // The same replace-once-unloaded rule as the Define Tickmarks form.
  if (!form || form->unloaded_) {
    delete form;
    form = new frmInsertLegend();
  }
  return *form;
}

void frmInsertLegend::UnloadInstance() {
  if (frmInsertLegend* form = Current()) {
    form->Unload();
    form->unloaded_ = true;
  }
}

frmInsertLegend::frmInsertLegend() : ui::Form("frmInsertLegend", "Insert Legend") {
  SetClientSize(8205 / 15, 7125 / 15);
  AddControlArray(ui::ControlKind::PictureBox, "picTickmark", 0).Move(120, 250, 240, 240);
  AddControlArray(ui::ControlKind::CheckBox, "chkTickmark", 0).Move(480, 270, 3075, 200);
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Move(5520, 6600, 1215, 375);
  ok.Let("Default", true);
  ui::Control& cancel = AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel");
  cancel.Move(6840, 6600, 1215, 375);
  for (ui::Control* c : Controls())
    if (c->HasProperty("FontName")) c->Let("FontName", "Tahoma");
  // OK validates and inserts. Cancel only closes.
  ok.OnClick([this] { cmdOK_Click(); });
  cancel.OnClick([this] { CloseForm(); });
}

void frmInsertLegend::Form_Load() { basBranding::BrandForm(*this); }
void frmInsertLegend::Form_Unload() { unloaded_ = true; }

void frmInsertLegend::AddRow(int index, const std::string& tick, const std::string& caption, bool ticked,
                             int checkLeft, int pictureLeft, int top) {
  ui::Control& check = LoadMember("chkTickmark", index);
  // Value 1 means checked. TickedCount and both insertions read it back.
  check.Let("Value", ticked ? 1 : 0);
  check.Move(checkLeft, top);
  check.SetCaption(caption);
  check.SetVisible(true);
  ui::Control& picture = LoadMember("picTickmark", index);
  picture.SetPicture(ui::LoadPicture(g_sImagesFolder + tick));
  picture.Move(pictureLeft, top);
  // The Tag keeps the picture file name, which the insertions join to the images folder.
  picture.Let("Tag", tick);
  picture.SetVisible(true);
}

void frmInsertLegend::SetExcelContext(const com::Object& app, const com::Object& workbook,
                                      const com::Object& worksheet) {
  m_App = app;
  m_Workbook = workbook;
  m_Worksheet = worksheet;
}

void frmInsertLegend::SetWordContext(const com::Object& app, const com::Object& document) {
  m_WordApp = app;
  m_Document = document;
}

void frmInsertLegend::ReleaseExcelContext() { m_Worksheet = m_Workbook = m_App = com::Object(); }
void frmInsertLegend::ReleaseWordContext() { m_WordApp = m_Document = com::Object(); }

void frmInsertLegend::CloseForm() {
  // The toolbar helper is dropped, along with the references for the current host only.
  m_Toolbar.reset();
  if (g_nHostType == kHostExcel)
    ReleaseExcelContext();
  else
    ReleaseWordContext();
  Hide();
  Unload();
}

// Counts the checked rows, ignoring the template member 0.
int frmInsertLegend::TickedCount() const {
  int n = 0;
  for (ui::Control* c : Members("chkTickmark"))
    if (c->Index() >= 1 && c->Get("Value").ToLong() == 1) ++n;
  return n;
}

// The count is kept in m_nTicked because the Word table needs one row per ticked tickmark plus a
// heading. With nothing ticked, L1 is shown and the form stays open. After an insertion, the form
// closes whether or not that insertion succeeded.
void frmInsertLegend::cmdOK_Click() {
  m_nTicked = TickedCount();
  if (m_nTicked == 0) {
    basBranding::BrandedMsgBox(L1);
    return;
  }
  if (g_nHostType == kHostExcel)
    InsertLegendExcel();
  else
    InsertLegendWord();
  CloseForm();
}

void frmInsertLegend::InsertLegendExcel() {
  // Declared outside the try so it lives until the function returns, after any catch.
  SheetUnprotect protection(m_Worksheet);
  try {
    // Rows are the heading plus the ticked count. With 3 ticked, rows is 4, and the legend is
    // refused when the active row is 65531 or later.
    long rows = 1 + TickedCount();
    com::Object cell = m_App.Get("ActiveCell").ToObject();
    if (cell.Get("Row").ToLong() >= kLastRow - (rows + 1) || cell.Get("Column").ToLong() >= kColumnLimit) {
      basBranding::BrandedMsgBox(L2, 0);
      return;
    }
    // Room is checked before the sheet is unprotected. A sheet that cannot be unprotected raises
    // 1004, which ShowFailure reports with L4.
    if (!protection.Unprotect()) throw vb::Error(1004, "frmInsertLegend", L4);
    const bool wasProtected = protection.wasProtected();
    // The toolbar helper is created once per form and reused. Through it, any earlier legend's
    // cells, name and pictures on this sheet are removed first. If no helper could be obtained, no
    // removal happens.
    if (!m_Toolbar) m_Toolbar = CTickmarkToolbar::From(com::CreateObject("KZMTickmarks.CTickmarkToolbar"));
    if (m_Toolbar) m_Toolbar->RemoveTickmarkLegend(m_Worksheet);

    std::vector<std::string> addresses;
    // The active cell is read again after the removal.
    cell = m_App.Get("ActiveCell").ToObject();
    // When the sheet was protected, the cells the legend writes are unlocked, and the heading's
    // formula is unhidden.
    if (wasProtected) {
      if (cell.Get("FormulaHidden").ToBool()) cell.Let("FormulaHidden", false);
      if (cell.Get("Locked").ToBool()) cell.Let("Locked", false);
    }
    cell.Let("FormulaR1C1", "Tickmark Legend");
    cell.Get("Font").ToObject().Let("Bold", true);
    addresses.push_back(cell.Get("Address").ToString());
    // Selects the cell below, then keeps stepping down while that row is hidden. Starting at row 5
    // with row 6 hidden, it stops at row 7. Legend cells can therefore be non-adjacent, which
    // shows up as separate areas in the name.
    auto moveDown = [&] {
      do {
        m_App.Get("ActiveCell").ToObject().Call("Offset", 1, 0).ToObject().Call("Select");
      } while (m_App.Get("ActiveCell").ToObject().Get("EntireRow").ToObject().Get("Hidden").ToBool());
    };
    moveDown();
    com::Object shapes = m_Worksheet.Get("Shapes").ToObject();
    for (ui::Control* check : Members("chkTickmark")) {
      if (check->Index() < 1 || check->Get("Value").ToLong() != 1) continue;
      cell = m_App.Get("ActiveCell").ToObject();
      if (wasProtected && cell.Get("Locked").ToBool()) cell.Let("Locked", false);
      // The picture is placed at this cell's top-left corner, over the start of the indented text.
      cell.Let("FormulaR1C1", "     - " + check->Caption());
      cell.Let("VerticalAlignment", xlTop);
      float left = float(cell.Get("Left").ToDouble()), top = float(cell.Get("Top").ToDouble());
      std::string path = g_sImagesFolder + Member("picTickmark", check->Index()).Get("Tag").ToString();
      std::string id = NewShortGUID();
      win::StdPicture picture = vb::LoadPicture(path);
      com::Object shape = shapes
                              .Call("AddPicture", path, msoFalse, msoTrue, left, top, HimetricToPoints(picture.Width()),
                                    HimetricToPoints(picture.Height()))
                              .ToObject();
      // The legend prefix in the name lets the prefix-based removal delete this picture along with
      // the legend.
      shape.Let("Name", std::string(kLegendPrefix) + id);
      shape.Let("Locked", false);
      addresses.push_back(cell.Get("Address").ToString());
      moveDown();
    }
    // The sheet-level name, which is hidden and covers the heading and every entry cell, is what
    // RemoveTickmarkLegend later finds as sheet!prefix so it can clear those cells.
    m_Worksheet.Get("Names").ToObject().Call(
        "Add", com::Named("Name", kLegendPrefix),
        com::Named("RefersTo", LegendRefersTo(m_Worksheet.Get("Name").ToString(), addresses)),
        com::Named("Visible", false));
    protection.Reprotect();
  } catch (const vb::Error& e) {
    ShowFailure(e, L4);
  }
}

// The protection check comes first. Screen updating is then switched off, and the inner try makes
// sure it is switched back on even when building the table fails.
void frmInsertLegend::InsertLegendWord() {
  const com::Object app = m_WordApp;
  try {
    if (m_Document.Get("ProtectionType").ToLong() != wdNoProtection) {
      basBranding::BrandedMsgBox(L3);
      return;
    }
    app.Let("ScreenUpdating", false);
    try {
      RemoveTickmarkLegend_Word();
      com::Object selection = app.Get("Selection").ToObject();
      // The page where the selection ends is recorded so the table's page span can be compared
      // afterwards.
      long startPage = selection.Call("Information", wdActiveEndPageNumber).ToLong();
      com::Object table = m_Document.Get("Tables")
                              .ToObject()
                              .Call("Add", selection.Get("Range"), m_nTicked + 1, 2)
                              .ToObject();
      // From here on, the table used is the first table in the selection's range.
      table = selection.Get("Tables").ToObject().Call("Item", 1).ToObject();
      table.Let("AllowAutoFit", true);
      com::Object columns = table.Get("Columns").ToObject();
      // Column widths in inches: a narrow first column for the pictures and a wide second column
      // for the captions.
      const double widths[] = {0.35, 3.65};
      for (int c = 1; c <= 2; ++c) {
        com::Object column = columns.Call("Item", c).ToObject();
        column.Let("PreferredWidthType", wdPreferredWidthPoints);
        column.Let("PreferredWidth", app.Call("InchesToPoints", widths[c - 1]));
      }
      selection.Call("StartOf", wdTable, wdMove);
      // A bookmark at the table's start marks it, so the removal routine and the page-break step
      // below can find the legend again.
      m_Document.Get("Bookmarks").ToObject().Call("Add", kLegendPrefix, selection.Get("Range"));
      // The first row's cells are merged into a single heading cell.
      selection.Call("SelectRow");
      selection.Get("Cells").ToObject().Call("Merge");
      selection.Call("MoveLeft", wdCharacter, 1);
      selection.Get("Font").ToObject().Let("Bold", true);
      selection.Call("TypeText", "Tickmark Legend");
      selection.Get("Font").ToObject().Let("Bold", false);
      for (ui::Control* check : Members("chkTickmark")) {
        if (check->Index() < 1 || check->Get("Value").ToLong() != 1) continue;
        std::string path = g_sImagesFolder + Member("picTickmark", check->Index()).Get("Tag").ToString();
        std::string id = NewShortGUID();
        // Each ticked tickmark takes the next row: one step right reaches its first cell, where
        // the picture goes, and a second step reaches the caption cell. With 2 ticked, rows 2 and
        // 3 are filled.
        selection.Call("MoveRight", wdCell, 1);
        AddFloatingPicture(app, path, selection.Get("Range"), std::string(kLegendPrefix) + id).Let("Visible", msoTrue);
        selection.Call("MoveRight", wdCell, 1);
        selection.Call("TypeText", check->Caption());
      }
      long endPage = selection.Call("Information", wdActiveEndPageNumber).ToLong();
      // Only when the table ends exactly one page after it started is a page break inserted at the
      // bookmarked start. Larger spans are left as they are.
      if (endPage == startPage + 1) {
        m_Document.Get("Bookmarks").ToObject().Call("Item", kLegendPrefix).ToObject().Call("Select");
        app.Get("Selection").ToObject().Call("InsertBreak", wdPageBreak);
      }
    } catch (const vb::Error& e) {
      // A failure is reported here, and the screen is still refreshed and updating restored below.
      ShowFailure(e, L5);
    }
    app.Call("ScreenRefresh");
    app.Let("ScreenUpdating", true);
  } catch (const vb::Error& e) {
    ShowFailure(e, L5);
  }
}

// Each step runs inside its own quiet wrapper, so a failing step is ignored and the next one still
// runs. The bookmarks are copied into a list before anything is deleted. Only the first bookmark
// whose name matches the prefix, ignoring case, is handled, and its table is deleted only when the
// bookmark lies inside one. The move to the end of the document and the new paragraph happen even
// when no legend was found.
void frmInsertLegend::RemoveTickmarkLegend_Word() {
  const com::Object app = m_WordApp;
  auto quiet = [](auto fn) {
    try {
      fn();
    } catch (const vb::Error&) {
    }
  };
  quiet([&] {
    std::vector<com::Object> marks;
    for (const com::Variant& v : com::ForEach(m_Document.Get("Bookmarks").ToObject())) marks.push_back(v.ToObject());
    for (const com::Object& mark : marks) {
      if (vb::UCase(mark.Get("Name").ToString()) != vb::UCase(kLegendPrefix)) continue;
      quiet([&] { mark.Call("Select"); });
      quiet([&] {
        com::Object selection = app.Get("Selection").ToObject();
        if (selection.Call("Information", wdWithInTable).ToBool())
          selection.Get("Tables").ToObject().Call("Item", 1).ToObject().Call("Delete");
      });
      quiet([&] { mark.Call("Delete"); });
      break;
    }
  });
  quiet([&] { app.Get("Selection").ToObject().Call("EndKey", wdStory); });
  quiet([&] { app.Get("Selection").ToObject().Call("TypeParagraph"); });
}
