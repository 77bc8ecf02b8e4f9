// Printing in the installed Word host: PrintOut, dialog 88 and the user's File > Print write what
// the window lays out to the machine's PDF printer (a PDF per job in the user's documents folder) or
// to the file asked for; the pages are read back from the PDFs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <QImage>

#include "event_sink.h"
#include "host_machine.h"
#include "testing/error_of.h"
#include "testing/pdf.h"
#include "testing/private_cups.h"
#include "ui/automation.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace {

using office::Host;
using namespace office_test;
using testing_support::Squeezed;

class WordPrint : public HostMachine {
 protected:
  // A document of two pages: "Visible " with hidden "secret", a page break, "Second page".
  void MakeDocument() {
    app = com::CreateObject("Word.Application");
    doc = app.Get("Documents").ToObject().Call("Add").ToObject();
    com::Object sel = app.Get("Selection").ToObject();
    sel.Call("TypeText", "Visible ");
    sel.Get("Font").ToObject().Let("Hidden", true);
    sel.Call("TypeText", "secret");
    sel.Get("Font").ToObject().Let("Hidden", false);
    sel.Call("InsertBreak", 7);
    sel.Call("TypeText", "Second page");
  }
  // The PDFs that appeared in the documents folder since the last call.
  std::vector<std::string> NewPdfs() {
    return testing_support::NewPdfFiles(PdfFolder(), &seen);
  }
  static std::vector<std::string> Pages(const std::string& pdf) {
    std::vector<std::string> out;
    for (const std::string& p : testing_support::PdfPageTexts(pdf)) out.push_back(Squeezed(p));
    return out;
  }
  com::Object app, doc;
  std::vector<std::string> seen;
};

using V = com::Variant;
const V M = V::Missing();

TEST_F(WordPrint, EachJobIsAPdfOfTheLaidOutPagesWithItsRangeCopiesAndHiddenTextOnlyWhenAsked) {
  win::CreateDirectory("C:\\Work");
  MakeDocument();
  auto sink = Follow(app, Host::Word);
  ui::automation::ScriptDialogs(true);
  using ui::automation::DialogScript;
  struct Case {
    const char* what;
    std::function<void()> print;
    bool hidden;
    std::vector<std::string> pages;  // of the new PDF; none: nothing printed
    const char* file = nullptr;      // its name in the documents folder
  } cases[] = {
      {"PrintOut", [&] { doc.Call("PrintOut"); }, false, {"Visible", "Second page"}, "Document1.pdf"},
      {"PrintOut with hidden text, a second job: a name of its own", [&] { doc.Call("PrintOut"); }, true,
       {"Visible secret", "Second page"}, "Document1 (2).pdf"},
      {"pages from 2 to 2, two copies",
       [&] { doc.Call("PrintOut", M, M, office::word::wdPrintFromTo, M, "2", "2", M, 2); }, false,
       {"Second page", "Second page"}},
      {"pages 1,2, two copies not collated",
       [&] { doc.Call("PrintOut", M, M, office::word::wdPrintRangeOfPages, M, M, M, M, 2, "1-2", M, M, false); }, false,
       {"Visible", "Visible", "Second page", "Second page"}},
      {"the current page: where the selection is", [&] { doc.Call("PrintOut", M, M, office::word::wdPrintCurrentPage); },
       false, {"Second page"}},
      {"pages past the end print nothing", [&] { doc.Call("PrintOut", M, M, office::word::wdPrintFromTo, M, "5", "6"); },
       false, {}},
      {"the print dialog, OK",
       [&] {
         ui::automation::ScriptDialog("frmPrint", DialogScript().Press("cmdOK"));
         EXPECT_EQ(-1, app.Call("Dialogs", 88).ToObject().Call("Show").ToLong());
       },
       false, {"Visible", "Second page"}},
      {"the print dialog, Cancel: nothing printed, no event",
       [&] {
         ui::automation::ScriptDialog("frmPrint", DialogScript().Press("cmdCancel"));
         EXPECT_EQ(0, app.Call("Dialogs", 88).ToObject().Call("Show").ToLong());
       },
       false, {}},
      {"the print dialog, page 2 and two copies",
       [&] {
         ui::automation::ScriptDialog("frmPrint", DialogScript().SetText("txtPages", "2").SetText("txtCopies", "2").Press("cmdOK"));
         EXPECT_EQ(-1, app.Call("Dialogs", 88).ToObject().Call("Show").ToLong());
       },
       false, {"Second page", "Second page"}},
      {"the user's File > Print, OK in its dialog",
       [&] {
         ui::automation::ScriptDialog("frmPrint", DialogScript().Press("cmdOK"));
         EXPECT_TRUE(app.Get("KitraUserActions").ToObject().Call("Print", "Document1").ToBool());
       },
       false, {"Visible", "Second page"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink->log.clear();
    app.Get("Options").ToObject().Let("PrintHiddenText", c.hidden);
    c.print();
    std::vector<std::string> added = NewPdfs();
    if (c.pages.empty()) {
      EXPECT_TRUE(added.empty()) << testing::PrintToString(added);
      if (std::string(c.what).find("Cancel") != std::string::npos) {
        EXPECT_TRUE(sink->log.empty());
      }
      continue;
    }
    EXPECT_EQ(std::vector<std::string>{"DocumentBeforePrint(Document1,False)"}, sink->log);
    ASSERT_EQ(1u, added.size());
    if (c.file) {
      EXPECT_EQ(PdfFolder() + "/" + c.file, added[0]);
    }
    EXPECT_EQ(c.pages, Pages(added[0]));
  }
  EXPECT_EQ(0u, ui::automation::PendingDialogScripts());
  ui::automation::ScriptDialogs(false);
}

TEST_F(WordPrint, PrintToFileWritesThatFileAndAFailingPrinterRaisesCommandFailedAndChangesNothing) {
  win::CreateDirectory("C:\\Work");
  MakeDocument();
  EXPECT_EQ("Kitra PDF", app.Get("ActivePrinter").ToString());
  NewPdfs();
  // PrintToFile with OutputFileName: that file, whatever printer is active, and nothing else
  doc.Call("PrintOut", M, M, M, "C:\\Work\\Memo.pdf", M, M, M, M, M, M, true);
  EXPECT_EQ((std::vector<std::string>{"Visible", "Second page"}), Pages(m.prefix().host("C:\\Work\\Memo.pdf")));
  EXPECT_TRUE(NewPdfs().empty());
  // a folder that is not there: Word's error, no file, the document as it was
  const bool saved = doc.Get("Saved").ToBool();
  EXPECT_EQ(4198, testing_support::ErrorOf([&] { doc.Call("PrintOut", M, M, M, "C:\\Missing\\Memo.pdf", M, M, M, M, M, M, true); }));
  EXPECT_EQ(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes("C:\\Missing\\Memo.pdf"));
  EXPECT_EQ(saved, doc.Get("Saved").ToBool());
  // a printer that is not there cannot become the active one
  EXPECT_EQ(4216, testing_support::ErrorOf([&] { app.Let("ActivePrinter", "No Such Printer"); }));
  EXPECT_EQ("Kitra PDF", app.Get("ActivePrinter").ToString());
  // a page range that is none
  EXPECT_EQ(4198, testing_support::ErrorOf([&] { doc.Call("PrintOut", M, M, office::word::wdPrintRangeOfPages, M, M, M, M, M, "x"); }));
  EXPECT_TRUE(NewPdfs().empty());
}

// A CUPS printer of the test's own scheduler, with the cups-pdf backend: the job comes out of it.
TEST_F(WordPrint, AJobToACupsPrinterComesOutOfIt) {
  testing_support::PrivateCups cups;  // before Word starts, which finds it by CUPS_SERVER
  if (!cups.why().empty()) GTEST_SKIP() << cups.why();
  const std::string out = cups.outFolder(), printer = cups.queue();
  MakeDocument();
  app.Let("ActivePrinter", printer);
  EXPECT_EQ(printer, app.Get("ActivePrinter").ToString());
  doc.Call("PrintOut");
  EXPECT_TRUE(NewPdfs().empty()) << "not to the machine's own PDF printer";
  // the printer's PDF, once CUPS has run the job
  std::string printed;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    for (const std::string& f : cups.PrintedPdfs())
      if (testing_support::PdfPageCount(f) == 2) printed = f;
    return !printed.empty();
  }, 120000)) << "a new PDF in " << out;
  // its pages carry the text's ink where the PDF printer's do (the printer's own conversion leaves
  // no text to extract)
  const std::string ours = m.dir() + "/ours.pdf";
  doc.Call("PrintOut", M, M, M, "Z:" + ours, M, M, M, M, M, M, true);
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const std::string a = m.dir() + "/cups.png", b = m.dir() + "/ours.png";
    ASSERT_TRUE(testing_support::PdfPagePng(printed, page, 24, a));
    ASSERT_TRUE(testing_support::PdfPagePng(ours, page, 24, b));
    QImage cups(QString::fromStdString(a)), own(QString::fromStdString(b));
    ASSERT_EQ(own.size(), cups.size());
    int inkCups = 0, inkOwn = 0, apart = 0;
    for (int y = 0; y < own.height(); ++y)
      for (int x = 0; x < own.width(); ++x) {
        const bool c = qGray(cups.pixel(x, y)) < 200, o = qGray(own.pixel(x, y)) < 200;
        inkCups += c;
        inkOwn += o;
        apart += c != o;
      }
    EXPECT_GT(inkOwn, 5);
    EXPECT_GT(inkCups, 5);
    EXPECT_LE(apart, inkOwn) << "the same lines on the same places";
  }
}

}  // namespace
