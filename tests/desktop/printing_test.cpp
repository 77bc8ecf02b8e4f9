// Printing as a person prints: File > Print in a visible Word, the host's Print dialog on the
// screen, Print in it with the Return key, and the PDF that the machine's PDF printer writes into the
// user's documents folder, read back with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "com/com.h"
#include "desktop/desk.h"
#include "testing/pdf.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/shell.h"

namespace {

using desktop::Desk;
using desktop::FormDriver;
using desktop::XWindow;

// The machine's PDF printer made the default one; the host folder it writes into ("" when none).
std::string PdfPrinterFolder(Desk& desk) {
  win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device",
                      "Kitra PDF,winspool,Ne00:");
  std::string documents;
  if (!win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents)) return {};
  win::CreateDirectory(documents);
  return desk.Host(documents);
}

TEST(Printing, FilePrintShowsThePrintDialogWhosePrintWritesThePagesToThePdfPrinter) {
  Desk desk;
  const std::string folder = PdfPrinterFolder(desk);
  ASSERT_FALSE(folder.empty());
  com::Object word = com::CreateObject("Word.Application");
  word.Let("Visible", true);
  com::Object doc = word.Get("Documents").ToObject().Call("Add").ToObject();
  com::Object sel = word.Get("Selection").ToObject();
  sel.Call("TypeText", std::string("Engagement letter for printing"));
  sel.Call("InsertBreak", 7L);
  sel.Call("TypeText", std::string("Second page of the letter"));
  const std::string caption = doc.Get("ActiveWindow").ToObject().Get("Caption").ToString();
  std::optional<XWindow> window = desk.screen().WaitForWindow([&](const XWindow& w) { return w.title == caption; });
  ASSERT_TRUE(window) << "Word shows the document";
  ASSERT_TRUE(testing_support::PdfFiles(folder).empty());

  desk.HostMenu("Word.Application", {"Menu Bar", "File", "Print..."});
  std::optional<XWindow> dialog = desk.screen().WaitForTitle("Print", 60000);
  ASSERT_TRUE(dialog) << "the print dialog is shown";
  desk.Save(desk.WaitForStill(dialog->frame), "printing-word-dialog");
  desk.screen().Keys("Return");
  ASSERT_TRUE(e2e::WaitUntil([&] {
    std::vector<std::string> files = testing_support::PdfFiles(folder);
    return files.size() == 1 && testing_support::PdfPageCount(files[0]) == 2;
  })) << "the job's PDF in the documents folder";
  const std::string pdf = testing_support::PdfFiles(folder).front();
  EXPECT_EQ(folder + "/Document1.pdf", pdf);
  std::vector<std::string> pages = testing_support::PdfPageTexts(pdf);
  ASSERT_EQ(2u, pages.size());
  EXPECT_EQ("Engagement letter for printing", testing_support::Squeezed(pages[0]));
  EXPECT_EQ("Second page of the letter", testing_support::Squeezed(pages[1]));
  const std::string png = desk.machine().dir() + "/printed.png";
  if (testing_support::PdfPagePng(pdf, 1, 48, png)) desk.Save(QImage(QString::fromStdString(png)), "printing-word-page-1");
  EXPECT_TRUE(desk.WaitForFormGone("Print", 30000));
  for (const win::MsgBoxRecord& b : desk.Boxes()) ADD_FAILURE() << "message box of " << b.process << ": " << b.text;
  const std::size_t before = desk.Pids(desktop::kWord).size();
  word.Call("Quit", 0L);
  doc = com::Object();
  sel = com::Object();
  word = com::Object();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kWord).size() + 1 == before; }));
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

// Excel's File > Print: the system's print dialog with Excel's "Print what" among its options, the
// active sheet as it starts; Return prints that sheet alone, its header with the page's number.
TEST(Printing, ExcelsFilePrintPrintsTheActiveSheetWithItsHeader) {
  Desk desk;
  const std::string folder = PdfPrinterFolder(desk);
  ASSERT_FALSE(folder.empty());
  com::Object excel = com::CreateObject("Excel.Application");
  excel.Let("Visible", true);
  com::Object wb = excel.Get("Workbooks").ToObject().Call("Add").ToObject();
  com::Object first = wb.Get("Worksheets", 1).ToObject(), second = wb.Get("Worksheets", 2).ToObject();
  first.Get("Range", "A1").ToObject().Let("Value", std::string("Lead schedule"));
  first.Get("PageSetup").ToObject().Let("CenterHeader", std::string("Page &P of &N"));
  second.Get("Range", "A1").ToObject().Let("Value", std::string("Second sheet"));
  std::optional<XWindow> window = desk.screen().WaitForWindow([&](const XWindow& w) { return w.title.find("Book1") != std::string::npos; });
  ASSERT_TRUE(window) << "Excel shows the workbook";

  desk.HostMenu("Excel.Application", {"Worksheet Menu Bar", "File", "Print..."});
  std::optional<XWindow> dialog = desk.screen().WaitForTitle("Print", 60000);
  ASSERT_TRUE(dialog) << "the print dialog is shown";
  desk.Save(desk.WaitForStill(dialog->frame), "printing-excel-dialog");
  desk.screen().Keys("Return");
  ASSERT_TRUE(e2e::WaitUntil([&] {
    std::vector<std::string> files = testing_support::PdfFiles(folder);
    return files.size() == 1 && testing_support::PdfPageCount(files[0]) == 1;
  })) << "the job's PDF in the documents folder";
  const std::string pdf = testing_support::PdfFiles(folder).front();
  EXPECT_EQ("Page 1 of 1 Lead schedule", testing_support::Squeezed(testing_support::PdfPageTexts(pdf).at(0)));
  const std::string png = desk.machine().dir() + "/printed.png";
  if (testing_support::PdfPagePng(pdf, 1, 48, png)) desk.Save(QImage(QString::fromStdString(png)), "printing-excel-page-1");
  EXPECT_TRUE(desk.WaitForFormGone("Print", 30000));
  for (const win::MsgBoxRecord& b : desk.Boxes()) ADD_FAILURE() << "message box of " << b.process << ": " << b.text;
  const std::size_t before = desk.Pids(desktop::kExcel).size();
  wb.Call("Close", false);
  excel.Call("Quit");
  first = second = wb = com::Object();
  excel = com::Object();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kExcel).size() + 1 == before; }));
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

// The setting of a sheet's PageSetup that the dialog changes, as text.
std::string PageSetupOf(const com::Object& sheet) {
  com::Object setup = sheet.Get("PageSetup").ToObject();
  std::string out;
  for (const char* p :
       {"Orientation", "Zoom", "FitToPagesWide", "FitToPagesTall", "PaperSize", "LeftMargin", "PrintGridlines"})
    out += std::string(p) + "=" + setup.Get(p).ToString() + " ";
  return out;
}

// Excel's File > Page Setup... as a person uses it: Landscape and Fit to 1 page wide chosen with
// clicks and typed keys, each tab looked at, OK. The active workbook's sheet prints turned on one
// page and keeps it through Save As and Open; the workbook in the other window stays as it was.
TEST(Printing, ExcelsPageSetupTurnsTheSheetAndFitsItToOnePageWide) {
  Desk desk;
  const std::string folder = PdfPrinterFolder(desk);
  ASSERT_FALSE(folder.empty());
  com::Object excel = com::CreateObject("Excel.Application");
  excel.Let("Visible", true);
  com::Object other = excel.Get("Workbooks").ToObject().Call("Add").ToObject();
  other.Get("Worksheets", 1).ToObject().Get("Range", "A1").ToObject().Let("Value", std::string("Other workbook"));
  const std::string otherBefore = PageSetupOf(other.Get("Worksheets", 1).ToObject());
  com::Object wb = excel.Get("Workbooks").ToObject().Call("Add").ToObject();
  com::Object sheet = wb.Get("Worksheets", 1).ToObject();
  // 20 columns of 12 characters: two pages wide upright
  sheet.Get("Range", "A1:T40").ToObject().Let("Value", std::string("schedule"));
  sheet.Get("Range", "A:T").ToObject().Let("ColumnWidth", 12);
  sheet.Get("PageSetup").ToObject().Let("CenterHeader", std::string("Lead &A"));
  sheet.Get("PageSetup").ToObject().Let("RightFooter", std::string("Page &P of &N"));
  const std::string name = wb.Get("Name").ToString();
  std::optional<XWindow> window =
      desk.screen().WaitForWindow([&](const XWindow& w) { return w.title.find(name) != std::string::npos; });
  ASSERT_TRUE(window) << "Excel shows the workbook";
  ASSERT_TRUE(e2e::WaitUntil([&] { return excel.Get("ActiveWorkbook").ToObject().Get("Name").ToString() == name; }));
  const com::Variant none = com::Variant::Missing();
  std::string pdf;  // the last one printed
  auto printedPages = [&] {
    std::vector<std::string> seen = testing_support::PdfFiles(folder);
    sheet.Call("PrintOut", none, none, none, none, none, true);
    std::vector<std::string> added = testing_support::NewPdfFiles(folder, &seen);
    pdf = added.size() == 1 ? added[0] : std::string();
    return pdf.empty() ? std::vector<testing_support::PdfPage>{} : testing_support::PdfPages(pdf);
  };
  ASSERT_GE(printedPages().size(), 2u) << "upright, the sheet takes two pages or more";

  desk.HostMenu("Excel.Application", {"Worksheet Menu Bar", "File", "Page Setup..."});
  std::optional<XWindow> dialog = desk.screen().WaitForTitle("Page Setup", 60000);
  ASSERT_TRUE(dialog) << "the Page Setup dialog is shown";
  std::optional<FormDriver> form = desk.WaitForForm("Page Setup");
  ASSERT_TRUE(form);
  desk.Click(*form, "optLandscape");
  desk.Click(*form, "optFitTo");
  desk.Click(*form, "txtFitWide");
  desk.screen().Keys("ctrl+a");
  desk.screen().Type("1");
  desk.Click(*form, "txtFitTall");
  desk.screen().Keys("ctrl+a");
  desk.screen().Keys("BackSpace");
  ASSERT_TRUE(e2e::WaitUntil([&] { return form->Text("txtFitWide") == "1" && form->Text("txtFitTall").empty(); }));
  EXPECT_TRUE(form->Get("optLandscape", "Value").ToBool());
  desk.Save(desk.WaitForStill(dialog->frame), "page-setup-excel-page");
  for (const char* tab : {"tabMargins", "tabHeaderFooter", "tabSheet"}) {
    desk.Click(*form, tab);
    const std::string frame = std::string("fra") + (tab + 3);
    ASSERT_TRUE(e2e::WaitUntil([&] { return form->Get(frame, "Visible").ToBool(); })) << tab;
    desk.Save(desk.WaitForStill(dialog->frame), std::string("page-setup-excel-") + (tab + 3));
    if (std::string(tab) == "tabHeaderFooter") {
      // the header's own box, closed with Escape as it was
      desk.Click(*form, "cmdCustomHeader");
      std::optional<XWindow> custom = desk.screen().WaitForTitle("Header", 60000);
      ASSERT_TRUE(custom) << "the Custom Header box";
      std::optional<FormDriver> box = desk.WaitForForm("Header");
      ASSERT_TRUE(box);
      EXPECT_EQ("Lead &A", box->Text("txtCenter"));
      desk.Save(desk.WaitForStill(custom->frame), "page-setup-excel-custom-header");
      ASSERT_TRUE(desk.WaitForKeyboard(*box));
      desk.screen().Keys("Escape");
      EXPECT_TRUE(desk.WaitForFormGone("Header", 30000));
    }
  }
  // the keys go from tab to tab as well
  ASSERT_TRUE(desk.WaitForKeyboard(*form));
  desk.screen().Keys("ctrl+Prior");
  EXPECT_TRUE(e2e::WaitUntil([&] { return form->Get("fraHeaderFooter", "Visible").ToBool(); })) << "Ctrl+Page Up";
  desk.screen().Keys("ctrl+Tab");
  EXPECT_TRUE(e2e::WaitUntil([&] { return form->Get("fraSheet", "Visible").ToBool(); })) << "Ctrl+Tab";
  desk.Click(*form, "cmdOK");
  EXPECT_TRUE(desk.WaitForFormGone("Page Setup", 30000));

  EXPECT_EQ(
      "Orientation=2 Zoom=False FitToPagesWide=1 FitToPagesTall=False PaperSize=1 LeftMargin=54 PrintGridlines=False ",
      PageSetupOf(sheet));
  std::vector<testing_support::PdfPage> pages = printedPages();
  ASSERT_EQ(1u, pages.size()) << "turned and fitted, one page";
  EXPECT_EQ(792, std::lround(pages[0].width));
  EXPECT_EQ(612, std::lround(pages[0].height));
  const std::string png = desk.machine().dir() + "/printed.png";
  if (testing_support::PdfPagePng(pdf, 1, 48, png))
    desk.Save(QImage(QString::fromStdString(png)), "page-setup-excel-printed");
  EXPECT_EQ(otherBefore, PageSetupOf(other.Get("Worksheets", 1).ToObject())) << "the other workbook as it was";

  std::string documents;
  ASSERT_TRUE(win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents));
  const std::string path = documents + "\\Turned.xls";
  wb.Call("SaveAs", path);
  wb.Call("Close", false);
  sheet = wb = com::Object();
  wb = excel.Get("Workbooks").ToObject().Call("Open", path).ToObject();
  sheet = wb.Get("Worksheets", 1).ToObject();
  EXPECT_EQ(
      "Orientation=2 Zoom=False FitToPagesWide=1 FitToPagesTall=False PaperSize=1 LeftMargin=54 PrintGridlines=False ",
      PageSetupOf(sheet))
      << "saved and opened again";
  EXPECT_EQ(1u, printedPages().size());

  for (const win::MsgBoxRecord& b : desk.Boxes()) ADD_FAILURE() << "message box of " << b.process << ": " << b.text;
  const std::size_t before = desk.Pids(desktop::kExcel).size();
  wb.Call("Close", false);
  other.Call("Close", false);
  excel.Call("Quit");
  sheet = wb = other = com::Object();
  excel = com::Object();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kExcel).size() + 1 == before; }));
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

}  // namespace
