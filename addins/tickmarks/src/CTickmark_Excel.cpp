// CTickmark: placing a tickmark picture beside the active cell of an Excel worksheet.
#include <optional>

#include "CGUID.h"
#include "CTickmark.h"
#include "modSharedCode.h"
#include "office/excel_constants.h"
#include "office/office_constants.h"
#include "shared/branding.h"
#include "vb/convert.h"
#include "vb/picture.h"
#include "win/msgbox.h"

using namespace modSharedCode;
using namespace TickmarkMessages;
using namespace office;
using namespace office::excel;

namespace {
// Columns at or beyond this number have no right neighbour to measure against.
constexpr int kLastColumn = 256;

// The left edge of the cell's right neighbour: the cell's own right edge in the last column, which
// has no neighbour.
double RightEdge(const com::Object& cell) {
  // In the last column the right edge is computed from the cell itself. For example, Left 1200
  // plus Width 48 gives 1248.
  if (cell.Get("Column").ToLong() >= kLastColumn)
    return cell.Get("Left").ToDouble() + cell.Get("Width").ToDouble();
  return cell.Call("Offset", 0, 1).ToObject().Get("Left").ToDouble();
}
}  // namespace

// The steps run in order: find the workbook and active cell, check the command bar controls,
// unprotect the sheet, measure the picture, compute the position, add the picture, then reprotect.
// Any early check that fails shows a message and inserts nothing.
void CTickmark::InsertTickmarkExcel(const std::string& tickmarkFile) {
  const std::string path = g_sImagesFolder + tickmarkFile;
  // The protection object is built only after the earlier checks pass. It is declared outside the
  // try, so it outlives the catch handlers.
  std::optional<SheetUnprotect> protection;
  try {
    if (m_Workbook.IsNothing()) SetWorkbook(m_App->Get("ActiveWorkbook").ToObject());
    com::Object cell;
    if (!m_Workbook.IsNothing()) cell = m_App->Get("ActiveCell").ToObject();
    if (cell.IsNothing() || m_Worksheet.IsNothing()) {
      basBranding::BrandedMsgBox(M1, 0);
      return;
    }
    com::Object bars = m_App->Get("CommandBars").ToObject();
    // A control counts as enabled only when FindControl returns a real object whose Enabled is
    // true. A control that is not found counts as disabled.
    auto enabled = [&](int id) {
      com::Variant c = bars.Call("FindControl", com::Named("Id", id));
      return c.IsObject() && !c.IsNothing() && c.ToObject().Get("Enabled").ToBool();
    };
    // Insertion is refused with M2 unless at least one of the two controls is enabled.
    if (!enabled(210) && !enabled(1733)) {
      basBranding::BrandedMsgBox(M2, 0);
      return;
    }
    protection.emplace(m_Worksheet);
    if (!protection->Unprotect()) {
      basBranding::BrandedMsgBox(M3, 0);
      return;
    }
    // The picture is loaded here only to learn its width in points, which the left-edge
    // calculation needs. AddTickmarkPicture loads it again.
    win::StdPicture picture = vb::LoadPicture(path);
    float width = HimetricToPoints(picture.Width());
    double left = GetTickmarkLeft(cell, width);
    double top = GetTickmarkTop(cell);
    AddTickmarkPicture(path, float(left), float(top));
    protection->Reprotect();
  } catch (const vb::Error& e) {
    // Error 5 shows M4, and 1004 shows M3 as information. Every other error goes to
    // ReportTickmarkError.
    if (e.number() == 5)
      basBranding::BrandedMsgBox(M4, 0);
    else if (e.number() == 1004)
      basBranding::BrandedMsgBox(M3, win::vbInformation);
    else
      ReportTickmarkError("inserting a Kitra tickmark", e);
  }
  // an unprotected sheet is protected again as it was, on every path (the destructor)
}

// An empty cell follows the AlignOnEmptyCell option: "Right" puts the picture flush against the
// right edge, and anything else puts it at the cell's left. A cell with a numeric formula, or one
// aligned right, gets the picture at its left. Every other filled cell gets it at the right: with
// a right edge of 96 and width 12, left is 84.
double CTickmark::GetTickmarkLeft(const com::Object& cell, float width) {
  std::string formula = cell.Get("FormulaR1C1").ToString();
  if (formula.empty()) {
    if (ReadOption("AlignOnEmptyCell") == "Right") return RightEdge(cell) - width;
    return cell.Get("Left").ToDouble();
  }
  if (vb::IsNumeric(formula) || cell.Get("HorizontalAlignment").ToLong() == xlRight) return cell.Get("Left").ToDouble();
  return RightEdge(cell) - width;
}

double CTickmark::GetTickmarkTop(const com::Object& cell) { return cell.Get("Top").ToDouble(); }

// The picture is embedded rather than linked. Its name is the tickmark prefix plus a new short id,
// which is what the prefix-based removal matches.
void CTickmark::AddTickmarkPicture(const std::string& path, float left, float top) {
  try {
    std::string id = NewShortGUID();
    win::StdPicture picture = vb::LoadPicture(path);
    float width = HimetricToPoints(picture.Width());
    float height = HimetricToPoints(picture.Height());
    com::Object shape = m_Worksheet.Get("Shapes")
                            .ToObject()
                            .Call("AddPicture", path, msoFalse, msoTrue, left, top, width, height)
                            .ToObject();
    shape.Let("Name", std::string(kTickmarkPrefix) + id);
    shape.Let("Locked", false);
  } catch (const vb::Error& e) {
    ReportTickmarkError("inserting the Kitra tickmark", e);
  }
}
