// What Excel prints: a worksheet's print area (else its used range and its pictures) cut into pages
// of its page set-up (paper, orientation, margins, zoom or fit to pages), down then over, the print
// titles on every page; the cells drawn as the window draws them, without grid lines unless
// PrintGridlines, and the pictures where they lie.
#pragma once
#include <memory>
#include <vector>

#include "com/dispatch.h"
#include "office/excel/objects.h"
#include "office/printing.h"

namespace office {
class Document;
}

namespace office::excel {

// The pages of the sheets (ids) one after the other; ignoreAreas prints the used ranges.
office::PrintPages SheetPages(const std::shared_ptr<BookObjects>& b, const std::vector<int>& sheets, bool ignoreAreas = false);

// Worksheet.PageSetup and Worksheet.PrintOut.
void AddSheetPrintMembers(com::DispatchBase& sheet, const std::shared_ptr<BookObjects>& b, int id);
// Workbook.PrintOut: every visible worksheet.
void AddWorkbookPrintMembers(office::Document& doc, const std::shared_ptr<BookObjects>& b);

}  // namespace office::excel
