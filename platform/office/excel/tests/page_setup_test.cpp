// A worksheet's page set-up in the file: written as the page style of its table (page layout,
// master page with header and footer fields), its print area and repeated rows as the table's own,
// read back the same, and read from the page styles other programs write.
#include "fixture.h"

#include <QFile>
#include <regex>
#include <sstream>

#include "office/excel/odf_spreadsheet.h"

using namespace excel_test;
namespace xl = office::excel;

namespace {

const char* const kProperties[] = {"Orientation",  "Zoom",         "FitToPagesWide", "FitToPagesTall", "PrintGridlines", "PrintHeadings",
                                   "LeftMargin",   "RightMargin",  "TopMargin",      "BottomMargin",   "HeaderMargin",
                                   "FooterMargin", "CenterHorizontally", "CenterVertically", "Order", "FirstPageNumber",
                                   "PrintArea",    "PrintTitleRows", "LeftHeader",   "CenterHeader",   "RightHeader",
                                   "LeftFooter",   "CenterFooter", "RightFooter"};

// Every PageSetup property of a sheet, as text.
std::string SetupOf(const Object& sheet) {
  std::ostringstream o;
  Object setup = sheet.Get("PageSetup").ToObject();
  for (const char* p : kProperties) {
    const Variant v = setup.Get(p);
    o << p << "=";
    if (v.Type() == com::vbDouble) o << std::lround(v.ToDouble() * 100) / 100.0;
    else o << v.ToString();
    o << "\n";
  }
  return o.str();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// A work paper's page set-up, set as a macro sets it; the other sheets keep Excel's defaults.
void SetUpWorkPaper(Workbook& w) {
  Object setup = w.Sheet(1).Get("PageSetup").ToObject();
  setup.Let("Orientation", xl::xlLandscape);
  setup.Let("Zoom", false);
  setup.Let("FitToPagesWide", 1);
  setup.Let("FitToPagesTall", false);
  setup.Let("PrintGridlines", true);
  setup.Let("PrintHeadings", true);
  setup.Let("LeftMargin", 40.5);
  setup.Let("RightMargin", 30);
  setup.Let("TopMargin", 90);
  setup.Let("BottomMargin", 80);
  setup.Let("HeaderMargin", 20);
  setup.Let("FooterMargin", 25);
  setup.Let("CenterHorizontally", true);
  setup.Let("Order", 2);
  setup.Let("FirstPageNumber", 3);
  setup.Let("PrintArea", "$A$1:$F$40");
  setup.Let("PrintTitleRows", "$1:$2");
  setup.Let("LeftHeader", "&A");
  setup.Let("CenterHeader", "&BRidgeway && Co&B\nLead schedule");
  setup.Let("RightHeader", "Page &P of &N");
  setup.Let("LeftFooter", "Prepared &D &T");
  setup.Let("CenterFooter", "&Z&F");
  setup.Let("RightFooter", "&\"Arial,Bold\"&8&F");
  w.Range("A1").Let("Value", "Lead");
  w.Range("A2", 2).Let("Value", "Other");
}

// Saved and read again, every property of the page set-up is the same, in the forms a spreadsheet
// program reads: the table names its page style and print ranges, the header's codes are fields.
// Saved again, the page styles are not written twice.
TEST(PageSetupFile, ThePageSetUpIsSavedAsThePageStyleAndReadBackTheSame) {
  Workbook w;
  SetUpWorkPaper(w);
  const std::string xml = xl::SaveFlatSpreadsheet(w.book());
  for (const char* form : {"style:print-orientation=\"landscape\"", "style:scale-to-X=\"1\"", "table:print-ranges=\"Sheet1.A1:Sheet1.F40\"",
                           "<table:table-header-rows>", "<text:sheet-name>", "<text:page-number>", "<text:page-count>",
                           "<text:date", "<text:time", "text:display=\"full\"", "text:display=\"name-and-extension\"",
                           "style:print=\"grid headers ", "style:print-page-order=\"ltr\"", "style:first-page-number=\"3\"",
                           "style:table-centering=\"horizontal\"", "style:master-page-name=\"kzPage1\""})
    EXPECT_NE(std::string::npos, xml.find(form)) << form;
  // the body starts at the top margin: the header's margin, its height and spacing make it up
  EXPECT_NE(std::string::npos, xml.find("fo:margin-top=\"20pt\""));
  EXPECT_NE(std::string::npos, xml.find("fo:min-height=\"62.8pt\" fo:margin-left=\"0pt\" fo:margin-right=\"0pt\" fo:margin-bottom=\"7.2pt\""));

  Workbook back(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(back.book(), xml);
  for (int sheet : {1, 2, 3}) {
    SCOPED_TRACE(sheet);
    EXPECT_EQ(SetupOf(w.Sheet(sheet)), SetupOf(back.Sheet(sheet)));
  }
  EXPECT_EQ("$1:$2", back.Sheet(1).Get("PageSetup").ToObject().Get("PrintTitleRows").ToString());

  // saved again, changed or not: one page style a sheet
  back.Sheet(2).Get("PageSetup").ToObject().Let("CenterFooter", "&P");
  std::string again = xl::SaveFlatSpreadsheet(back.book());
  EXPECT_EQ(3, Count(again, "<style:master-page ")) << again;
  EXPECT_EQ(3, Count(again, "<style:page-layout "));
  Workbook third(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(third.book(), again);
  EXPECT_EQ(SetupOf(w.Sheet(1)), SetupOf(third.Sheet(1)));
  EXPECT_EQ("&P", third.Sheet(2).Get("PageSetup").ToObject().Get("CenterFooter").ToString());

  // the repeated rows taken away stay away
  third.Sheet(1).Get("PageSetup").ToObject().Let("PrintTitleRows", "");
  Workbook fourth(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(fourth.book(), xl::SaveFlatSpreadsheet(third.book()));
  EXPECT_EQ("", fourth.Sheet(1).Get("PageSetup").ToObject().Get("PrintTitleRows").ToString());
}

// A page style as other programs write it: its layout and its header's regions read as Excel's
// set-up and codes.
TEST(PageSetupFile, APageStyleOfAnotherProgramIsReadAsThePageSetUp) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
      "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
      "<office:automatic-styles>"
      "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Report\"/>"
      "<style:style style:name=\"ta2\" style:family=\"table\"/>";
  const struct {
    const char* what;
    const char* layout;  // of "Report"
    const char* master;  // its header and footer
    const char* expected;  // properties that differ from Excel's defaults, as SetupOf gives them (with
                           // the print area and the repeated rows of the table)
  } cases[] = {
      {"landscape, fit to one page wide, gridlines, header and footer in the margins",
       "<style:page-layout-properties fo:page-width=\"11in\" fo:page-height=\"8.5in\" style:print-orientation=\"landscape\" "
       "fo:margin-top=\"0.5in\" fo:margin-bottom=\"0.4in\" fo:margin-left=\"0.6in\" fo:margin-right=\"0.6in\" "
       "style:scale-to-X=\"1\" style:print=\"charts grid headers objects\" style:print-page-order=\"ltr\" "
       "style:first-page-number=\"1\" style:table-centering=\"both\"/>"
       "<style:header-style><style:header-footer-properties fo:min-height=\"0.3in\" fo:margin-bottom=\"0.1in\"/></style:header-style>"
       "<style:footer-style><style:header-footer-properties fo:min-height=\"0.2in\" fo:margin-top=\"0.1in\"/></style:footer-style>",
       "<style:header><style:region-left><text:p><text:sheet-name>Lead</text:sheet-name></text:p></style:region-left>"
       "<style:region-right><text:p>Page <text:page-number>1</text:page-number> of <text:page-count>9</text:page-count>"
       "</text:p><text:p>A &amp; B<text:s text:c=\"2\"/>x</text:p></style:region-right></style:header>"
       "<style:footer><style:region-center><text:p><text:span>Printed <text:date>1/1/20</text:date> <text:time>10:00</text:time>"
       "</text:span></text:p></style:region-center><style:region-right><text:p><text:file-name text:display=\"path\"/>"
       "<text:file-name text:display=\"name-and-extension\"/></text:p></style:region-right></style:footer>",
       "Orientation=2\nZoom=False\nFitToPagesTall=False\nPrintGridlines=True\nPrintHeadings=True\nLeftMargin=43.2\n"
       "RightMargin=43.2\nTopMargin=64.8\nBottomMargin=50.4\nFooterMargin=28.8\nCenterHorizontally=True\n"
       "CenterVertically=True\nOrder=2\nFirstPageNumber=1\nPrintArea=$A$1:$I$24,$K$1:$L$2\nPrintTitleRows=$1:$1\nLeftHeader=&A\nRightHeader=Page &P of &N\nA && B  x\n"
       "CenterFooter=Printed &D &T\nRightFooter=&Z&F\n"},
      {"a zoom; a header without regions is its centre; a footer not shown is none",
       "<style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" fo:margin=\"2cm\" style:scale-to=\"75%\"/>"
       "<style:header-style><style:header-footer-properties fo:min-height=\"0cm\"/></style:header-style>",
       "<style:header><text:p>Memo</text:p></style:header><style:footer style:display=\"false\"><text:p>gone</text:p></style:footer>",
       "Zoom=75\nLeftMargin=56.69\nRightMargin=56.69\nTopMargin=56.69\nBottomMargin=56.69\nHeaderMargin=56.69\n"
       "PrintArea=$A$1:$I$24,$K$1:$L$2\nPrintTitleRows=$1:$1\nCenterHeader=Memo\n"},
      {"all on so many pages: one page wide, so many long",
       "<style:page-layout-properties fo:page-width=\"8.5in\" fo:page-height=\"11in\" fo:margin-top=\"1in\" "
       "fo:margin-bottom=\"1in\" fo:margin-left=\"0.75in\" fo:margin-right=\"0.75in\" style:scale-to-pages=\"3\"/>",
       "", "Zoom=False\nFitToPagesTall=3\nPrintArea=$A$1:$I$24,$K$1:$L$2\nPrintTitleRows=$1:$1\n"},
  };
  Workbook defaults({"Defaults"});
  std::map<std::string, std::string> standard;
  {
    std::istringstream lines(SetupOf(defaults.Sheet(1)));
    for (std::string line; std::getline(lines, line);) standard[line.substr(0, line.find('='))] = line;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string xml = head + "<style:page-layout style:name=\"pm1\">" + c.layout + "</style:page-layout>" +
                            "</office:automatic-styles><office:master-styles>"
                            "<style:master-page style:name=\"Report\" style:page-layout-name=\"pm1\">" +
                            c.master + "</style:master-page></office:master-styles><office:body><office:spreadsheet>"
                            "<table:table table:name=\"Lead\" table:style-name=\"ta1\" table:print-ranges=\"Lead.A1:Lead.I24 $Lead.$K$1:.$L$2\">"
                            "<table:table-column/><table:table-header-rows><table:table-row><table:table-cell/></table:table-row>"
                            "</table:table-header-rows><table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
                            "</table:table-row></table:table>"
                            "<table:table table:name=\"Plain\" table:style-name=\"ta2\"><table:table-column/><table:table-row>"
                            "<table:table-cell/></table:table-row></table:table></office:spreadsheet></office:body></office:document>";
    Workbook w(std::vector<std::string>{});
    xl::LoadFlatSpreadsheet(w.book(), xml);
    // what differs from the defaults, with the print area and the repeated rows
    const std::string expected = c.expected;
    std::istringstream lines(SetupOf(w.Sheet(1)));
    std::string differs;
    for (std::string line; std::getline(lines, line);)
      if (standard[line.substr(0, line.find('='))] != line) differs += line + "\n";
    EXPECT_EQ(expected, differs);
    // a table whose style names no page style has Excel's set-up (the file has no default one)
    EXPECT_EQ(SetupOf(defaults.Sheet(1)), SetupOf(w.Sheet(2)));
  }
}

// The work paper of the real-files corpus, as another program saved it: its lead sheet's page
// style (landscape, one page wide, gridlines, centred, its header and footer) and print range.
TEST(PageSetupFile, TheWorkPapersPageStyleIsReadAsOtherProgramsWroteIt) {
  for (const char* file : {"workpaper.fods", "workpaper-direct.fods"}) {
    SCOPED_TRACE(file);
    QFile f(QString(KITRA_EXCEL_DATA) + "/real-files/" + file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    Workbook w(std::vector<std::string>{});
    xl::LoadFlatSpreadsheet(w.book(), std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    Object setup = w.Sheet("Lead").Get("PageSetup").ToObject();
    EXPECT_EQ(xl::xlLandscape, setup.Get("Orientation").ToLong());
    EXPECT_EQ(1, setup.Get("FitToPagesWide").ToLong());
    EXPECT_FALSE(setup.Get("FitToPagesTall").ToBool());
    EXPECT_TRUE(setup.Get("PrintGridlines").ToBool());
    EXPECT_TRUE(setup.Get("CenterHorizontally").ToBool());
    EXPECT_EQ("$A$1:$I$24", setup.Get("PrintArea").ToString());
    EXPECT_EQ("$3:$3", setup.Get("PrintTitleRows").ToString());
    EXPECT_NEAR(43.2, setup.Get("LeftMargin").ToDouble(), 0.01);
    EXPECT_NEAR(36, setup.Get("HeaderMargin").ToDouble(), 0.01);
    // (the header's runs in the text style the file gives them, where it gives one)
    const std::string face = std::string(file) == "workpaper.fods" ? "&\"DejaVu Sans,Regular\"" : "";
    EXPECT_EQ(face + "&A", setup.Get("LeftHeader").ToString());
    EXPECT_EQ(face + "Page &P of &N", setup.Get("RightHeader").ToString());
    EXPECT_EQ(xl::xlPortrait, w.Sheet("Jan").Get("PageSetup").ToObject().Get("Orientation").ToLong());
    // the source asks for its notes to print ("annotations"); its way through the other format
    // lost that
    EXPECT_EQ(std::string(file) == "workpaper.fods" ? xl::xlPrintNoComments : xl::xlPrintSheetEnd,
              setup.Get("PrintComments").ToLong());
  }
}

// PrintComments in the file: the notes after the sheet as the page style's "annotations", which
// other programs read; the notes where they stand in a word of the suite's own. Read back the same.
TEST(PageSetupFile, PrintCommentsIsKeptInThePageStyle) {
  const struct {
    int value;
    const char* written;  // what the page layout says, "" nothing of notes
  } cases[] = {{xl::xlPrintNoComments, ""},
               {xl::xlPrintSheetEnd, "grid annotations objects"},
               {xl::xlPrintInPlace, "kz:print-comments=\"in-place\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Workbook w;
    w.Sheet(1).Get("PageSetup").ToObject().Let("PrintComments", c.value);
    w.Sheet(1).Get("PageSetup").ToObject().Let("PrintGridlines", true);
    const std::string xml = xl::SaveFlatSpreadsheet(w.book());
    for (const char* form : {"annotations", "print-comments"}) {
      if (std::string(c.written).find(form) == std::string::npos) {
        EXPECT_EQ(std::string::npos, xml.find(form)) << form;
      }
    }
    if (*c.written) {
      EXPECT_NE(std::string::npos, xml.find(c.written)) << xml;
    }
    Workbook back(std::vector<std::string>{});
    xl::LoadFlatSpreadsheet(back.book(), xml);
    EXPECT_EQ(c.value, back.Sheet(1).Get("PageSetup").ToObject().Get("PrintComments").ToLong());
    EXPECT_EQ(xl::xlPrintNoComments, back.Sheet(2).Get("PageSetup").ToObject().Get("PrintComments").ToLong());
  }
}

// A header's runs in the text styles another program gave them (face by its declaration or named,
// size, bold, italic, underline) read as Excel's font codes; what a style leaves unsaid is Excel's
// default font. Written again, the runs are spans of text styles of those fonts, which read back
// as the same codes; saved once more, the styles are not written twice.
TEST(PageSetupFile, AHeadersFontsAreReadAsCodesAndWrittenAsTextStyles) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
      "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
      "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
      "<office:font-face-decls><style:font-face style:name=\"Serif1\" svg:font-family=\"&apos;DejaVu Serif&apos;\"/>"
      "</office:font-face-decls><office:automatic-styles>"
      "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Report\"/>"
      "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"8.5in\" "
      "fo:page-height=\"11in\"/>"
      "</style:page-layout>"
      "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties style:font-name=\"Serif1\" "
      "fo:font-size=\"14pt\" fo:font-weight=\"bold\"/></style:style>"
      "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties fo:font-family=\"Nimbus Sans\" "
      "fo:font-size=\"9pt\" fo:font-style=\"italic\" style:text-underline-style=\"solid\"/></style:style>"
      "<style:style style:name=\"T3\" style:family=\"text\"><style:text-properties "
      "fo:font-size=\"12pt\"/></style:style>"
      "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties "
      "fo:font-weight=\"700\"/></style:style>"
      "</office:automatic-styles><office:master-styles>"
      "<style:master-page style:name=\"Report\" style:page-layout-name=\"pm1\"><style:header>"
      "<style:region-left><text:p><text:span text:style-name=\"T1\">Ridgeway</text:span> "
      "Partners</text:p></style:region-left>"
      "<style:region-center><text:p text:style-name=\"P1\">Lead</text:p><text:p><text:span text:style-name=\"T3\">2024 "
      "plan"
      "</text:span></text:p></style:region-center>"
      "<style:region-right><text:p>Page <text:span "
      "text:style-name=\"T2\"><text:page-number>1</text:page-number></text:span>"
      "</text:p></style:region-right></style:header></style:master-page></office:master-styles>"
      "<office:body><office:spreadsheet><table:table table:name=\"Lead\" table:style-name=\"ta1\"><table:table-column/>"
      "<table:table-row><table:table-cell/></table:table-row></table:table></office:spreadsheet></office:body></"
      "office:document>";
  const std::string left = "&14&\"DejaVu Serif,Bold\"Ridgeway&10&\"Arial,Regular\" Partners";
  const std::string center = "&\"-,Bold\"Lead\n&12&\"-,Regular\"2024 plan";
  const std::string right = "Page &9&\"Nimbus Sans,Italic\"&U&P";
  Workbook w(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(w.book(), xml);
  Object setup = w.Sheet(1).Get("PageSetup").ToObject();
  auto header = [](const Object& s) {
    return std::vector<std::string>{s.Get("LeftHeader").ToString(), s.Get("CenterHeader").ToString(),
                                    s.Get("RightHeader").ToString()};
  };
  const std::vector<std::string> codes = {left, center, right};
  EXPECT_EQ(codes, header(setup));

  // changed, the page style is written anew: its runs in text styles of their fonts
  setup.Let("Orientation", xl::xlLandscape);
  std::string saved = xl::SaveFlatSpreadsheet(w.book());
  for (const char* form :
       {"fo:font-family=\"'DejaVu Serif'\" fo:font-size=\"14pt\" fo:font-weight=\"bold\" fo:font-style=\"normal\"",
        "fo:font-family=\"'Nimbus Sans'\" fo:font-size=\"9pt\" fo:font-weight=\"normal\" fo:font-style=\"italic\" "
        "style:text-underline-style=\"solid\"",
        "<text:span text:style-name=\"kzT1\">Ridgeway</text:span> Partners"})
    EXPECT_NE(std::string::npos, saved.find(form)) << form << "\n" << saved;
  // read without the suite's own copy of the codes, the spans give the same codes
  const std::regex kept(" kz:codes=\"[^\"]*\"");
  const std::string plain = std::regex_replace(saved, kept, "");
  ASSERT_NE(plain, saved);
  Workbook back(std::vector<std::string>{});
  xl::LoadFlatSpreadsheet(back.book(), plain);
  Object again = back.Sheet(1).Get("PageSetup").ToObject();
  EXPECT_EQ(codes, header(again));
  // saved again after another change: the earlier write's text styles go
  again.Let("Orientation", xl::xlPortrait);
  const std::string twice = xl::SaveFlatSpreadsheet(back.book());
  EXPECT_EQ(Count(saved, "kz:page-style=\"true\"><style:text-properties"),
            Count(twice, "kz:page-style=\"true\"><style:text-properties"));
}

// The paper by its number and black-and-white printing are kept in the page style: the paper as its
// size (a size of no number as it is), black and white in our own attribute.
TEST(PageSetupFile, ThePaperSizeAndBlackAndWhiteAreKeptInThePageStyle) {
  const struct {
    int paper;         // 0: the file's own size, 20 x 25 cm
    const char* size;  // as written, turned
    bool blackAndWhite;
  } cases[] = {{xl::xlPaperA4, "fo:page-width=\"841.89pt\" fo:page-height=\"595.28pt\"", true},
               {xl::xlPaperLegal, "fo:page-width=\"1008pt\" fo:page-height=\"612pt\"", false},
               {0, "fo:page-width=\"708.661pt\" fo:page-height=\"566.929pt\"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Workbook w;
    Object setup = w.Sheet(1).Get("PageSetup").ToObject();
    if (c.paper) {
      setup.Let("PaperSize", c.paper);
    } else {
      w.book().sheets[0]->pageSetup.paperWidth = 566.929;
      w.book().sheets[0]->pageSetup.paperHeight = 708.661;
    }
    setup.Let("Orientation", xl::xlLandscape);
    setup.Let("BlackAndWhite", c.blackAndWhite);
    const std::string xml = xl::SaveFlatSpreadsheet(w.book());
    EXPECT_NE(std::string::npos, xml.find(c.size)) << xml;
    EXPECT_EQ(c.blackAndWhite, xml.find("kz:black-and-white=\"true\"") != std::string::npos);
    Workbook back(std::vector<std::string>{});
    xl::LoadFlatSpreadsheet(back.book(), xml);
    Object read = back.Sheet(1).Get("PageSetup").ToObject();
    EXPECT_EQ(c.paper ? c.paper : xl::xlPaperUser, read.Get("PaperSize").ToLong());
    EXPECT_EQ(c.blackAndWhite, read.Get("BlackAndWhite").ToBool());
    EXPECT_EQ(xl::xlLandscape, read.Get("Orientation").ToLong());
    EXPECT_NE(std::string::npos, xl::SaveFlatSpreadsheet(back.book()).find(c.size)) << "saved again the same";
  }
}

}  // namespace
