// File > Page Setup... of a visible Excel: the dialog shows the active sheet's page set-up in its
// fields, OK sets what the fields say on that sheet alone (and what prints follows), Cancel and a
// refused value change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "testing/pdf.h"
#include "ui/automation.h"
#include "vb/error.h"
#include "win/msgbox.h"
#include "window_fixture.h"

namespace {

using namespace excel_window;
using ui::automation::FormDriver;
namespace xl = office::excel;

// SetupOf reads these properties in this order, so two snapshots compare equal only if every
// listed property prints the same text, one "name=value" line each.
const char* const kProperties[] = {"Orientation",        "Zoom",
                                   "FitToPagesWide",     "FitToPagesTall",
                                   "PaperSize",          "FirstPageNumber",
                                   "TopMargin",          "BottomMargin",
                                   "LeftMargin",         "RightMargin",
                                   "HeaderMargin",       "FooterMargin",
                                   "CenterHorizontally", "CenterVertically",
                                   "LeftHeader",         "CenterHeader",
                                   "RightHeader",        "LeftFooter",
                                   "CenterFooter",       "RightFooter",
                                   "PrintArea",          "PrintTitleRows",
                                   "PrintTitleColumns",  "PrintGridlines",
                                   "BlackAndWhite",      "PrintHeadings",
                                   "PrintComments",      "Order"};

// Every property the dialog sets, as text.
std::string SetupOf(const com::Object& sheet) {
  // Builds one text snapshot of a sheet's page set-up that a test can take before and after a step
  // and compare as a whole.
  std::ostringstream o;
  com::Object setup = sheet.Get("PageSetup").ToObject();
  for (const char* p : kProperties) {
    const com::Variant v = setup.Get(p);
    o << p << "=";
    // Doubles are rounded to hundredths, so 40.3 gives lround(4030)/100.0 = 40.3, and two margins
    // that differ by less than a hundredth compare equal; that is why the exact 40.3 is checked on
    // its own after the untouched OK.
    if (v.Type() == com::vbDouble)
      o << std::lround(v.ToDouble() * 100) / 100.0;
    else
      o << v.ToString();
    o << "\n";
  }
  return o.str();
}

// Drives the dialog through the menu, as a user would, against the fixture's workbook; each test
// sets the sheet up, snapshots it, answers the dialog by script and then compares.
class PageSetupDialog : public ExcelWindow {
 protected:
  // Read fresh on each call, so it follows whichever sheet is active at that moment.
  com::Object Sheet() { return App().Get("ActiveSheet").ToObject(); }
  com::Object PageSetup() { return Sheet().Get("PageSetup").ToObject(); }
  // File > Page Setup... as the user chooses it, the dialog answered by the script.
  void ChoosePageSetup(std::function<void(FormDriver&)> script) {
    bool shown = false;
    // The script runs while the dialog is up, and the check after the click needs it to have run
    // by the time ClickControl returns.
    ui::automation::WhenShown("frmPageSetup", [&](FormDriver& f) {
      shown = true;
      script(f);
    });
    EXPECT_TRUE(App()
                    .Get("KitraUserActions")
                    .ToObject()
                    .Call("ClickControl", "Worksheet Menu Bar", "File", "Page Setup...")
                    .ToBool());
    EXPECT_TRUE(shown) << "the dialog was shown";
    // Drops this script and any nested ones it registered (custom footer, Print), so none of them
    // answers a dialog in a later call.
    ui::automation::ClearScripts();
  }
  // Returns the one PDF the print call added to the folder, or "" when it added none or more than
  // one.
  std::string Printed(const std::function<void()>& print) {
    std::vector<std::string> seen = testing_support::PdfFiles(PdfFolder());
    print();
    std::vector<std::string> added = testing_support::NewPdfFiles(PdfFolder(), &seen);
    return added.size() == 1 ? added[0] : std::string();
  }
};

// The fields show the sheet's set-up as it is; what the user puts in them is set on OK, with a
// custom footer from its own box; Print... sets them too and goes on to the Print dialog, whose
// page is turned and carries the chosen header. The other sheet and the other workbook keep theirs.
TEST_F(PageSetupDialog, TheFieldsShowTheSheetsSetUpAndOkSetsWhatTheySay) {
  // A second workbook whose first sheet must come out of the dialog unchanged; doc is activated
  // again so that the dialog works on doc's sheet.
  std::shared_ptr<office::Document> other = app->documents().Add("");
  com::Object otherSheet = other->Me().Get("Worksheets", 1).ToObject();
  const std::string otherBefore = SetupOf(otherSheet);
  doc->Activate();
  Settle();
  for (int r = 1; r <= 30; ++r) Cell(("A" + std::to_string(r)).c_str()).Let("Value", "row " + std::to_string(r));
  Cell("H1").Let("Value", "wide");
  com::Object setup = PageSetup();
  setup.Let("Zoom", 85);
  setup.Let("TopMargin", 90);
  setup.Let("LeftMargin", 40.5);
  setup.Let("CenterHeader", "&BLead&B &A");
  setup.Let("RightFooter", "Page &P");
  setup.Let("PrintArea", "$A$1:$H$30");
  setup.Let("PrintComments", xl::xlPrintInPlace);
  setup.Let("FirstPageNumber", 4);
  // The same workbook's second sheet, snapshotted after the first sheet's set-up, so that only
  // what the dialog does could change it.
  const std::string secondBefore = SetupOf(App().Get("ActiveWorkbook").ToObject().Get("Worksheets", 2).ToObject());

  // What each control shows before anything is touched: 90 points shows as 1.25 inches (90/72),
  // 40.5 as 0.56 (0.5625 rounded), and the header "&BLead&B &A" without its bold codes and with
  // the sheet's name.
  const struct {
    const char* control;
    const char* property;
    const char* shown;
  } shown[] = {
      {"optPortrait", "Value", "True"},
      {"optAdjustTo", "Value", "True"},
      {"txtZoom", "Text", "85"},
      {"txtFitWide", "Text", "1"},
      {"cboPaperSize", "Text", "Letter"},
      {"txtFirstPageNumber", "Text", "4"},
      {"txtTop", "Text", "1.25"},
      {"txtLeft", "Text", "0.56"},
      {"txtHeaderMargin", "Text", "0.5"},
      {"cboHeader", "Text", "Lead Sheet1"},
      {"cboFooter", "ListIndex", "0"},
      {"txtPrintArea", "Text", "$A$1:$H$30"},
      {"cboComments", "Text", "As displayed on sheet"},
      {"optDownThenOver", "Value", "True"},
      {"chkGridlines", "Value", "0"},
  };
  ChoosePageSetup([&](FormDriver& f) {
    EXPECT_EQ("Page Setup", f.Caption());
    for (const auto& s : shown) EXPECT_EQ(s.shown, f.Get(s.control, s.property).ToString()) << s.control;
    f.Press("optLandscape");
    f.Press("optFitTo");
    f.SetText("txtFitTall", "");
    // Index 5 is A4, which is stored as PaperSize 9 in the table below.
    f.Choose("cboPaperSize", 5);  // A4
    // Typing "auto" stores -4105, xlAutomatic, and not a number.
    f.SetText("txtFirstPageNumber", "auto");
    f.SetText("txtBottom", "0.5");
    f.Press("tabMargins");
    f.Press("chkCenterVertically");
    f.Press("tabHeaderFooter");
    // The fourth entry; the sheet's own header fills the first place in the list.
    f.Choose("cboHeader", 3);  // "Page 1 of ?", after the sheet's own
    EXPECT_EQ("Page 1 of ?", f.Text("cboHeader"));
    ui::automation::WhenShown("frmCustomFooter", [](FormDriver& c) {
      EXPECT_EQ("Page &P", c.Text("txtRight"));
      c.SetText("txtLeft", "&F");
      c.SetText("txtRight", "&D");
      c.Press("cmdOK");
    });
    f.Press("cmdCustomFooter");
    f.Press("tabSheet");
    f.SetText("txtTitleRows", "$1:$1");
    f.SetText("txtTitleColumns", "$A:$A");
    f.Press("chkGridlines");
    f.Press("chkBlackAndWhite");
    f.Press("chkRowColHeadings");
    f.Choose("cboComments", 1);
    f.Press("optOverThenDown");
    ui::automation::WhenShown("frmPrint", [](FormDriver& p) { p.Press("cmdOK"); });
    // Print... applies the fields first and then opens the Print dialog, which the nested script
    // accepts.
    f.Press("cmdPrint");
  });
  // The untouched top and left margins keep their exact 90 and 40.5, not 1.25*72 or 0.56*72 =
  // 40.32 read back from the rounded text; the bottom's 0.5 inch becomes 36 points.
  const struct {
    const char* property;
    const char* value;
  } set[] = {{"Orientation", "2"},
             {"Zoom", "False"},
             {"FitToPagesWide", "1"},
             {"FitToPagesTall", "False"},
             {"PaperSize", "9"},
             {"FirstPageNumber", "-4105"},
             {"TopMargin", "90"},
             {"BottomMargin", "36"},
             {"LeftMargin", "40.5"},
             {"CenterVertically", "True"},
             {"LeftHeader", ""},
             {"CenterHeader", "Page &P of &N"},
             {"LeftFooter", "&F"},
             {"RightFooter", "&D"},
             {"PrintTitleRows", "$1:$1"},
             {"PrintTitleColumns", "$A:$A"},
             {"PrintGridlines", "True"},
             {"BlackAndWhite", "True"},
             {"PrintHeadings", "True"},
             {"PrintComments", "1"},
             {"Order", "2"},
             {"PrintArea", "$A$1:$H$30"}};
  for (const auto& s : set) {
    const com::Variant v = setup.Get(s.property);
    // QString::number writes 40.5 as "40.5" and 90 as "90", with no trailing zeros.
    EXPECT_EQ(s.value, v.Type() == com::vbDouble ? QString::number(v.ToDouble()).toStdString() : v.ToString())
        << s.property;
  }
  // OK changed the sheet, so the workbook counts as unsaved.
  EXPECT_FALSE(doc->saved());
  EXPECT_EQ(secondBefore, SetupOf(App().Get("ActiveWorkbook").ToObject().Get("Worksheets", 2).ToObject()));
  EXPECT_EQ(otherBefore, SetupOf(otherSheet)) << "the other workbook";
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());

  // printed by Print... through the Print dialog: A4 turned, all on one page, the header's text
  std::vector<std::string> seen = testing_support::PdfFiles(PdfFolder());
  // Only one PDF is in the folder, and it is the page Print... printed.
  ASSERT_EQ(1u, seen.size()) << "Print... printed";
  std::vector<testing_support::PdfPage> pages = testing_support::PdfPages(seen[0]);
  ASSERT_EQ(1u, pages.size());
  // 842 by 595 points is A4 turned to landscape.
  EXPECT_EQ(842, std::lround(pages[0].width));
  EXPECT_EQ(595, std::lround(pages[0].height));
  std::string words;
  for (const auto& w : pages[0].words) words += w.text + " ";
  // The page's first words are the header; &N counts a single page, so the rows all fitted on one.
  EXPECT_EQ(0u, words.find("Page 1 of 1 ")) << words;
}

// Cancel, and OK on fields left as they were, change nothing and leave the workbook unchanged.
TEST_F(PageSetupDialog, CancelAndAnUntouchedOkChangeNothing) {
  // 40.3 shows as 0.56 (0.5597 rounded); if OK set it back from that text it would become 40.32.
  PageSetup().Let("LeftMargin", 40.3);  // shown rounded, kept as it is
  // A footer with font and size codes, which the dialog must not rewrite when nothing in it is
  // touched.
  PageSetup().Let("CenterFooter", "&\"Arial,Bold\"&8&F");
  // Marked saved, so the check at the end shows that neither Cancel nor the untouched OK dirtied
  // the workbook.
  doc->SetSaved(true);
  const std::string before = SetupOf(Sheet());
  ChoosePageSetup([](FormDriver& f) {
    f.Press("optLandscape");
    f.SetText("txtZoom", "50");
    f.Press("tabSheet");
    f.Press("chkGridlines");
    f.Press("cmdCancel");
  });
  ChoosePageSetup([](FormDriver& f) { f.Press("cmdOK"); });
  EXPECT_EQ(before, SetupOf(Sheet()));
  EXPECT_EQ(40.3, PageSetup().Get("LeftMargin").ToDouble());
  EXPECT_TRUE(doc->saved());
}

// A value Excel refuses says why and leaves the dialog open; the sheet keeps its set-up, the
// values the same OK set before the refusal included.
TEST_F(PageSetupDialog, AValueRefusedSaysWhyAndSetsNothing) {
  Cell("A1").Let("Value", "lead");
  PageSetup().Let("PrintArea", "$A$1:$C$3");
  doc->SetSaved(true);
  // Every refused case is compared with this one snapshot, so no refused OK may set anything, not
  // even the valid landscape and print area typed in the same pass.
  const std::string before = SetupOf(Sheet());
  const struct {
    const char* box;
    const char* text;
    const char* message;
  } cases[] = {
      {"txtZoom", "9", "Adjust to must be"},
      {"txtZoom", "401", "Adjust to must be"},
      {"txtZoom", "50%", "Adjust to must be"},
      {"txtFitWide", "0", "Fit to must be"},
      {"txtFitTall", "2.5", "Fit to must be"},
      {"txtTop", "-0.25", "cannot be negative"},
      {"txtFooterMargin", "-1", "cannot be negative"},
      {"txtLeft", "one", "numbers of inches"},
      {"txtLeft", "11", "do not fit page size"},
      {"txtBottom", "20", "do not fit page size"},
      {"txtFirstPageNumber", "0", "First page number"},
      {"txtFirstPageNumber", "first", "First page number"},
      {"txtTitleColumns", "not a column", "Reference is not valid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.text);
    // Each case counts only its own message boxes.
    win::ClearMsgBoxTranscript();
    bool open = false;
    ChoosePageSetup([&](FormDriver& f) {
      f.Press("optLandscape");
      f.SetText("txtPrintArea", "$A$1:$B$2");  // set before the titles are refused
      f.SetText(c.box, c.text);
      // The fit boxes are read only when Fit to is chosen, so the option is pressed after the bad
      // value is typed.
      if (std::string(c.box) == "txtFitWide" || std::string(c.box) == "txtFitTall") f.Press("optFitTo");
      f.Press("cmdOK");
      // Read before Cancel, while the refusal should have left the dialog up.
      open = f.IsVisible();
      f.Press("cmdCancel");
    });
    EXPECT_TRUE(open) << "the dialog stays open";
    std::vector<win::MsgBoxRecord> boxes = win::ReadMsgBoxTranscript();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].text.find(c.message)) << boxes[0].text;
    EXPECT_EQ("Page Setup", boxes[0].title);
    EXPECT_EQ(before, SetupOf(Sheet()));
    EXPECT_TRUE(doc->saved());
  }
}

// The menu item is offered; PaperSize takes the sizes it lists and refuses others.
TEST_F(PageSetupDialog, TheMenuItemIsOfferedAndPaperSizeTakesTheListedSizes) {
  // The File menu of the worksheet menu bar, where the dialog's item has to be present and
  // enabled.
  com::Object file = App()
                         .Get("CommandBars")
                         .ToObject()
                         .Get("Item", "Worksheet Menu Bar")
                         .ToObject()
                         .Get("Controls")
                         .ToObject()
                         .Get("Item", "File")
                         .ToObject();
  EXPECT_TRUE(file.Get("Controls").ToObject().Get("Item", "Page Setup...").ToObject().Get("Enabled").ToBool());
  com::Object setup = PageSetup();
  EXPECT_EQ(xl::xlPaperLetter, setup.Get("PaperSize").ToLong());
  setup.Let("PaperSize", xl::xlPaperLegal);
  // 0, 2 and 257 are refused with a vb::Error, and the Legal size set before them stays.
  for (long bad : {0L, 2L, 257L}) EXPECT_THROW(setup.Let("PaperSize", bad), vb::Error) << bad;
  EXPECT_EQ(xl::xlPaperLegal, setup.Get("PaperSize").ToLong());
  Cell("A1").Let("Value", "legal");
  const com::Variant none = com::Variant::Missing();
  // The sixth argument is PrintOut's PrintToFile, so the sheet lands in the folder that Printed
  // watches.
  const std::string pdf = Printed([&] { Sheet().Call("PrintOut", none, none, none, none, none, true); });
  std::vector<testing_support::PdfPage> pages = testing_support::PdfPages(pdf);
  ASSERT_EQ(1u, pages.size());
  // 612 by 1008 points is Legal, 8.5 by 14 inches, printed upright.
  EXPECT_EQ(612, std::lround(pages[0].width));
  EXPECT_EQ(1008, std::lround(pages[0].height));
}

}  // namespace
