// A work paper printed from the real Excel host: its print area with a tickmark placed from the bar,
// its print titles and fit to one page, read back from the PDF of the machine's PDF printer (the
// text with pdftotext, the tickmark's pixels with pdftoppm); Cancel in the Print dialog prints nothing.
#include <gtest/gtest.h>

#include <QImage>

#include "testing/pdf.h"
#include "tickmark_machine.h"
#include "ui/automation.h"

namespace {

using office::Host;
using namespace tickmarks_test;
using testing_support::Squeezed;

class WorkPaperPrint : public TickmarkMachine {
 protected:
  WorkPaperPrint() { ui::automation::ScriptDialogs(true); }
  ~WorkPaperPrint() override { ui::automation::ScriptDialogs(false); }
  std::vector<std::string> NewPdfs() {
    return testing_support::NewPdfFiles(PdfFolder(), &seen);
  }
  std::vector<std::string> seen;
};

// How dark the darkest pixel of an area of the picture is (255: all white).
int Darkest(const QImage& image, const QRect& area) {
  int darkest = 255;
  for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
      darkest = std::min(darkest, qGray(image.pixel(x, y)));
  return darkest;
}

TEST_F(WorkPaperPrint, ThePrintAreaPrintsWithItsTickmarkAndNothingOutsideIt) {
  com::Object excel = App(Host::Excel);
  AddInObject(excel, kExcelProgId).Get(Connection::CTickmarkToolbar.name).ToObject().Let("Visible", true);
  com::Object book = excel.Get("Workbooks").ToObject().Call("Add").ToObject();
  com::Object sheet = excel.Get("ActiveSheet").ToObject();
  auto cell = [&](const char* a) { return sheet.Call("Range", a).ToObject(); };
  cell("A1").Let("Value", "Cash work paper");
  cell("A3").Let("Value", "Balance per bank");
  cell("C3").Let("Value", 1250.5);
  cell("C3").Let("NumberFormat", "#,##0.00");
  cell("H30").Let("Value", "Outside the area");
  com::Object setup = sheet.Get("PageSetup").ToObject();
  setup.Let("PrintArea", "$A$1:$E$12");
  EXPECT_EQ("$A$1:$E$12", setup.Get("PrintArea").ToString());
  // a tickmark beside the balance, placed as the user places it
  cell("C3").Call("Select");
  ASSERT_TRUE(excel.Get("KitraUserActions").ToObject().Call("ClickControl", "Kitra Tickmarks", "Footed").ToBool());
  com::Object shape = sheet.Get("Shapes").ToObject().Call("Item", 1).ToObject();
  const double left = shape.Get("Left").ToDouble(), top = shape.Get("Top").ToDouble();
  const double width = shape.Get("Width").ToDouble(), height = shape.Get("Height").ToDouble();
  NewPdfs();

  book.Call("PrintOut");
  std::vector<std::string> added = NewPdfs();
  ASSERT_EQ(1u, added.size());
  EXPECT_EQ(PdfFolder() + "/Book1.pdf", added[0]);
  std::vector<std::string> pages = testing_support::PdfPageTexts(added[0]);
  ASSERT_EQ(1u, pages.size());
  const std::string text = Squeezed(pages[0]);
  EXPECT_NE(std::string::npos, text.find("Cash work paper")) << text;
  EXPECT_NE(std::string::npos, text.find("Balance per bank 1,250.50")) << text;
  EXPECT_EQ(std::string::npos, text.find("Outside the area")) << text;
  // the tickmark's pixels where it lies on the page (the sheet's origin at the margins: 0.75 in
  // left, 1 in top), white paper around it
  const std::string png = m.dir() + "/workpaper.png";
  ASSERT_TRUE(testing_support::PdfPagePng(added[0], 1, 96, png));
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  const double px = 96.0 / 72.0;
  const QRect mark(static_cast<int>((54 + left) * px) + 1, static_cast<int>((72 + top) * px) + 1,
                   static_cast<int>(width * px) - 2, static_cast<int>(height * px) - 2);
  EXPECT_LT(Darkest(image, mark), 160) << "the tickmark at " << mark.x() << "," << mark.y();
  EXPECT_EQ(255, Darkest(image, mark.translated(0, mark.height() * 4))) << "white below it";
  book.Call("Close", false);
  excel.Call("Quit");
}

TEST_F(WorkPaperPrint, TitlesRepeatOnEveryPageFitShrinksToOnePageAndCancelInTheDialogPrintsNothing) {
  com::Object excel = App(Host::Excel);
  com::Object book = excel.Get("Workbooks").ToObject().Call("Add").ToObject();
  com::Object sheet = excel.Get("ActiveSheet").ToObject();
  sheet.Call("Range", "A1").ToObject().Let("Value", "Account");
  sheet.Call("Range", "B1").ToObject().Let("Value", "Amount");
  for (int r = 2; r <= 120; ++r) {
    sheet.Call("Range", "A" + std::to_string(r)).ToObject().Let("Value", "Line " + std::to_string(r));
    sheet.Call("Range", "B" + std::to_string(r)).ToObject().Let("Value", r * 10);
  }
  com::Object setup = sheet.Get("PageSetup").ToObject();
  setup.Let("PrintTitleRows", "$1:$1");
  EXPECT_EQ("$1:$1", setup.Get("PrintTitleRows").ToString());
  NewPdfs();
  // three pages of 50 rows, each under the title row
  sheet.Call("PrintOut");
  std::vector<std::string> added = NewPdfs();
  ASSERT_EQ(1u, added.size());
  std::vector<std::string> pages = testing_support::PdfPageTexts(added[0]);
  ASSERT_EQ(3u, pages.size());
  for (const std::string& p : pages) EXPECT_EQ(0u, Squeezed(p).find("Account Amount")) << Squeezed(p);
  EXPECT_NE(std::string::npos, Squeezed(pages[1]).find("Line 60 600")) << pages[1];
  // pages 2 and 3, two copies collated
  sheet.Call("PrintOut", 2, 3, 2);
  added = NewPdfs();
  ASSERT_EQ(1u, added.size());
  std::vector<std::string> copies = testing_support::PdfPageTexts(added[0]);
  EXPECT_EQ((std::vector<std::string>{pages[1], pages[2], pages[1], pages[2]}), copies);
  // landscape, fit to one page
  setup.Let("Orientation", 2);
  setup.Let("Zoom", false);
  setup.Let("FitToPagesWide", 1);
  setup.Let("FitToPagesTall", 1);
  sheet.Call("PrintOut");
  added = NewPdfs();
  ASSERT_EQ(1u, added.size());
  pages = testing_support::PdfPageTexts(added[0]);
  ASSERT_EQ(1u, pages.size());
  EXPECT_NE(std::string::npos, Squeezed(pages[0]).find("Line 120 1200")) << pages[0];
  // File > Print, Cancel in its dialog: nothing
  ui::automation::ScriptDialog("frmPrint", ui::automation::DialogScript().Press("cmdCancel"));
  EXPECT_TRUE(excel.Get("KitraUserActions").ToObject().Call("ClickControl", "Worksheet Menu Bar", "File", "Print...").ToBool());
  EXPECT_TRUE(NewPdfs().empty());
  EXPECT_EQ(0u, ui::automation::PendingDialogScripts());
  book.Call("Close", false);
  excel.Call("Quit");
}

}  // namespace
