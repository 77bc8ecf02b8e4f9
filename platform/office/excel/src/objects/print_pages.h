// What Excel prints: a worksheet's print area (else its used range and its pictures) cut into pages
// of its page set-up (paper, orientation, margins, zoom or fit to pages), down then over, the print
// titles on every page; the cells drawn as the window draws them, without grid lines unless
// PrintGridlines, and the pictures where they lie.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "com/dispatch.h"
#include "office/excel/objects.h"
#include "office/printing.h"

namespace office {
class Document;
}

namespace office::excel {

// The pages of the sheets (ids) one after the other, numbered on through them; ignoreAreas prints
// the used ranges, only (when given) those areas of each sheet.
office::PrintPages SheetPages(const std::shared_ptr<BookObjects>& b, const std::vector<int>& sheets, bool ignoreAreas = false,
                              const std::vector<Rect>* only = nullptr);

// The paper sizes PageSetup.PaperSize takes: its number, its name, its size in points upright.
struct PaperKind {
  int number;
  const char* name;
  double width, height;
};
const std::vector<PaperKind>& PaperSizes();
const PaperKind* FindPaper(int number);  // nullptr for a number not listed
// The number of the page set-up's paper; xlPaperUser for a size not listed.
int PaperSizeOf(const PageSetup& s);

// The ids of the visible worksheets, in order (what the entire workbook prints).
std::vector<int> VisibleWorksheets(const Book& book);

// Worksheet.PageSetup and Worksheet.PrintOut.
void AddSheetPrintMembers(com::DispatchBase& sheet, const std::shared_ptr<BookObjects>& b, int id);
// Workbook.PrintOut: every visible worksheet.
void AddWorkbookPrintMembers(office::Document& doc, const std::shared_ptr<BookObjects>& b);
// Range.PrintOut: the range's areas of its sheet, with the sheet's page set-up.
void AddRangePrintMembers(com::DispatchBase& range, const std::shared_ptr<BookObjects>& b, int sheet,
                          std::function<std::vector<Rect>()> areas);

}  // namespace office::excel
