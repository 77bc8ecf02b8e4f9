// Printing of the hosts' documents through the system's printers (Qt Print Support, which reaches
// them through CUPS) and the machine's own PDF printer.
//
// The printers are the prefix's "Kitra PDF" and every CUPS printer. "Kitra PDF" writes each job as a
// PDF into the user's documents folder, named after the document ("Memo.pdf", then "Memo (2).pdf",
// never over a file that is there). The default printer is the one the registry names under
// HKCU\Software\Microsoft\Windows NT\CurrentVersion\Windows "Device" ("name,winspool,port") when it is
// there, else CUPS's default destination, else "Kitra PDF". A job with an output file is written to
// that file as PDF whatever its printer (Word's PrintToFile, Excel's PrToFileName).
//
//   office::PrintJob job;
//   job.printer = app.activePrinter();
//   job.documentName = "Memo.doc";
//   office::PrintResult r = office::Print(job, pages);   // r.file: the PDF's Windows path
#pragma once
#include <QSizeF>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QPainter;

namespace office {

inline constexpr const char* kPdfPrinter = "Kitra PDF";

// The pages a job draws: how many, each one's size, and its drawing in pixels at 100% (96 per inch)
// from its top-left corner (the painter is scaled to the printer's resolution).
struct PrintPages {
  int count = 0;
  std::function<QSizeF(int page)> size;  // page from 0
  std::function<void(QPainter& painter, int page)> paint;
};

using PageRanges = std::vector<std::pair<int, int>>;  // 1-based, inclusive

struct PrintJob {
  std::string printer;       // "" the default printer
  std::string outputFile;    // a Windows path: the job is written to this PDF file
  std::string documentName;  // the job's title; the PDF printer's file takes its name from it
  int copies = 1;
  bool collate = true;  // copies of the whole job one after the other, else each page's together
  PageRanges pages;     // the pages to print; empty for all
};

struct PrintResult {
  bool ok = false;
  std::string error;  // why not
  std::string file;   // the PDF's Windows path when the job went to a file
};

// The printers' names: "Kitra PDF" first, then CUPS's.
std::vector<std::string> Printers();
// The printer of that name (any case) as Printers() spells it; "" when there is none. A name in
// Windows' "<printer> on <port>" form names its printer.
std::string FindPrinter(const std::string& name);
std::string DefaultPrinter();

// Prints the pages of the job's ranges (those past the last page are left out), its copies, to its
// printer. Fails when the printer is missing or refuses the job, or the output file cannot be
// written; then nothing was printed and no file is left.
PrintResult Print(const PrintJob& job, const PrintPages& pages);

// "1,3-5" as ranges; false for a text that names no pages or is malformed.
bool ParsePageRanges(const std::string& text, PageRanges* out);
// The pages a job prints of a document of `count` pages, in order (1-based).
std::vector<int> PagesToPrint(const PageRanges& ranges, int count);

// What Excel's Print dialog prints ("Print what").
enum class PrintWhat { Selection, ActiveSheets, EntireWorkbook };

// The host's Print dialog (printer, page range, copies, collate) for a document of pageCount pages
// whose selection is on currentPage; the choice is written into the job. False when cancelled, and
// without a display when no dialog script answers it. With what, the dialog also asks what prints
// (Excel's "Print what": optSelection, optActiveSheets, optEntireWorkbook), starting from *what and
// writing the choice there. It is the form "frmPrint" (caption "Print"), on the screen as dialog
// scripts answer it:
//   cboPrinter (Text: the printer, "Kitra PDF" or a CUPS printer), optAll, optCurrentPage, optPages
//   with txtPages ("1,3-5"), txtCopies, chkCollate, cmdOK (the default button), cmdCancel.
bool AskPrint(PrintJob& job, int pageCount, int currentPage, PrintWhat* what = nullptr);

}  // namespace office
