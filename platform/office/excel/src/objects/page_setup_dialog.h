// File > Page Setup...: the form "frmPageSetup" (caption "Page Setup") with the active worksheet's
// page set-up on four tabs (tabPage, tabMargins, tabHeaderFooter, tabSheet, each showing its frame
// fraPage, fraMargins, fraHeaderFooter, fraSheet), on the screen or answered by dialog scripts:
//   Page: optPortrait, optLandscape; optAdjustTo with txtZoom (10-400), optFitTo with txtFitWide and
//     txtFitTall (1-32767, empty: free); cboPaperSize; txtFirstPageNumber ("Auto" or 1-32767)
//   Margins (inches): txtTop, txtBottom, txtLeft, txtRight, txtHeaderMargin, txtFooterMargin;
//     chkCenterHorizontally, chkCenterVertically
//   Header/Footer: cboHeader, cboFooter (the texts offered, the sheet's own first when it is none
//     of them), cmdCustomHeader, cmdCustomFooter (the forms "frmCustomHeader", "frmCustomFooter":
//     txtLeft, txtCenter, txtRight in Excel's codes, cmdOK, cmdCancel)
//   Sheet: txtPrintArea, txtTitleRows, txtTitleColumns, chkGridlines, chkBlackAndWhite,
//     chkRowColHeadings, cboComments ("(None)", "At end of sheet", "As displayed on sheet"),
//     optDownThenOver, optOverThenDown
//   cmdOK (the default button), cmdCancel, cmdPrint ("Print...": OK, then the Print dialog).
// OK sets everything on the sheet's PageSetup at once, or nothing when a value is refused (a
// message box says which); Cancel changes nothing.
#pragma once
#include <memory>

#include "office/excel/objects.h"

namespace office {
class Document;
}

namespace office::excel {

enum class PageSetupChoice { Cancelled, Applied, Print };

// The dialog for the book's active worksheet; Cancelled without a display unless a dialog script
// answers it, and for a chart sheet.
PageSetupChoice AskPageSetup(const std::shared_ptr<BookObjects>& b);

}  // namespace office::excel
