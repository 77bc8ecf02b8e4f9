// Printing as a person prints: File > Print in a visible Word, the host's Print dialog on the
// screen, Print in it with the Return key, and the PDF that the machine's PDF printer writes into the
// user's documents folder, read back with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>

#include "com/com.h"
#include "desktop/desk.h"
#include "testing/pdf.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/shell.h"

namespace {

using desktop::Desk;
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

}  // namespace
