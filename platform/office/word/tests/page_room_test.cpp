// What lands on each page of the print layout: the body below the header and above the footer,
// lines spaced by their fonts' metrics and their paragraphs' spacing, page breaks as Word and other
// programs keep them, tables' widths and repeated heading rows, footnotes and endnotes, fields as
// printing updates them, floating pictures where other programs put them, and the object model's
// page numbers from the same layout.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "internal.h"
#include "layout_keys.h"
#include "odf_names.h"
#include "office/word/objects.h"
#include "page_layout.h"
#include "testing/libreoffice.h"
#include "testing/pdf.h"
#include "ui/app.h"
#include "vb/datetime.h"
#include "word_fixture.h"

namespace office::word::testing {
namespace {

using layout::PageLayout;
using odfnames::FieldKeyword;

PageLayout LaidOut(const Content& c) {
  PageLayout l;
  l.Update(c, {});
  while (l.ShapeSome(64)) {
  }
  return l;
}

com::Object Headers(WordDoc& d, bool header) {
  return d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject().Get(header ? "Headers" : "Footers").ToObject().Call("Item", 1).ToObject();
}

// A flat ODF text document with the given automatic styles, master page contents and body.
std::string Odf(const std::string& autos, const std::string& master, const std::string& body) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles><style:style style:name="Standard" style:family="paragraph">
  <style:text-properties style:font-name="Times New Roman" fo:font-size="12pt"/></style:style></office:styles>
 <office:automatic-styles>)" +
         autos + R"(</office:automatic-styles>
 <office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">)" +
         master + R"(</style:master-page></office:master-styles>
 <office:body><office:text>)" +
         body + "</office:text></office:body></office:document>";
}

std::string Paragraphs(int n, const std::string& style = "Standard") {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "<text:p text:style-name=\"" + style + "\">Line " + std::to_string(i) + "</text:p>";
  return out;
}

// Each page's body lines: none above the bottom of its header or below the top of its footer.
void ExpectBodyClear(const PageLayout& l) {
  for (int page = 0; page < l.pageCount(); ++page) {
    const layout::Geometry& g = l.pageGeometry(page);
    const double top = l.page(page).top;
    const double headerBottom = top + g.header + (l.header(page).empty() ? 0 : l.header(page).back().bottom);
    const double footerTop = top + g.height - g.footer - l.footerHeight(page);
    for (const layout::Block& b : l.blocks())
      if (b.paragraph && b.paragraph->shaped)
        for (int i = 0; i < b.paragraph->shaped->lineCount(); ++i) {
          const double y = b.paragraph->top + [&] {
            double sum = 0;
            for (int k = 0; k < i; ++k) sum += b.paragraph->lineHeights[static_cast<std::size_t>(k)];
            return sum;
          }();
          const double bottom = y + b.paragraph->lineHeights[static_cast<std::size_t>(i)];
          if (y < top || y >= top + g.height) continue;
          EXPECT_GE(y, headerBottom - 0.01) << "page " << page + 1 << " line " << i << " of block at " << b.start;
          EXPECT_LE(bottom, footerTop + 0.01) << "page " << page + 1 << " line " << i << " of block at " << b.start;
        }
  }
}

TEST(PageRoom, TheBodyStartsBelowTheHeaderAndEndsAboveTheFooter) {
  ui::Application();
  const std::string layoutWithRoom = R"(<style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="0.5in" fo:margin-bottom="0.5in"
    fo:margin-left="1in" fo:margin-right="1in"/>
   <style:header-style><style:header-footer-properties fo:min-height="0in" fo:margin-bottom="0.25in"/></style:header-style>
   <style:footer-style><style:header-footer-properties fo:min-height="0in" fo:margin-top="0.25in"/></style:footer-style>
  </style:page-layout>)";
  const struct {
    const char* name;
    std::function<void(WordDoc&)> make;
  } cases[] = {
      {"a four-line header and footer made through automation, taller than the margins",
       [](WordDoc& d) {
         Headers(d, true).Get("Range").ToObject().Let("Text", "Firm\rStreet\rCity\rPhone");
         Headers(d, false).Get("Range").ToObject().Let("Text", "Audit\rprogram\rpage\rfoot");
         std::string text;
         for (int i = 0; i < 120; ++i) text += "Paragraph " + std::to_string(i) + "\r";
         d.Type(text);
       }},
      {"a file of another program: the page's margin is the header's, spacing below it",
       [&](WordDoc& d) {
         d.content().state() = LoadFlatOdf(Odf(layoutWithRoom, "<style:header><text:p>Letterhead</text:p></style:header>"
                                                               "<style:footer><text:p>Page foot</text:p></style:footer>",
                                               Paragraphs(100)))
                                   ->state();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    c.make(d);
    const PageLayout l = LaidOut(d.content());
    ASSERT_GT(l.pageCount(), 1);
    ExpectBodyClear(l);
    // saved and read again, the pages are the same
    const auto back = LoadFlatOdf(SaveFlatOdf(d.content()));
    const PageLayout again = LaidOut(*back);
    EXPECT_EQ(l.pageCount(), again.pageCount());
    EXPECT_DOUBLE_EQ(l.blocks().front().top, again.blocks().front().top);
    const Section &was = d.content().state().sections.front(), &read = back->state().sections.front();
    for (auto [a, b] : {std::pair{was.topMargin, read.topMargin}, {was.bottomMargin, read.bottomMargin},
                        {was.headerDistance, read.headerDistance}, {was.footerDistance, read.footerDistance},
                        {was.headerSpacing, read.headerSpacing}, {was.footerSpacing, read.footerSpacing}})
      EXPECT_DOUBLE_EQ(a, b);
  }
  // the other program's body starts at its margin, the header's height and the spacing
  WordDoc d;
  d.content().state() = LoadFlatOdf(Odf(layoutWithRoom, "<style:header><text:p>Letterhead</text:p></style:header>", Paragraphs(3)))->state();
  const Section& sec = d.content().state().sections.front();
  EXPECT_DOUBLE_EQ(36, sec.headerDistance);
  EXPECT_DOUBLE_EQ(18, sec.headerSpacing);
  EXPECT_DOUBLE_EQ(54, sec.topMargin);
  const PageLayout l = LaidOut(d.content());
  const double headerHeight = l.header(0).back().bottom;
  EXPECT_DOUBLE_EQ(l.page(0).top + 48 + headerHeight + 24, l.blocks().front().top);
  // saved, the page's margin is still the header's distance, with the spacing below the header
  const std::string saved = SaveFlatOdf(d.content());
  EXPECT_NE(saved.find("fo:margin-top=\"0.5in\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("fo:margin-bottom=\"18pt\""), std::string::npos) << saved;
}

// One 12-point Times line as the font's metrics space it.
double Pitch() {
  QFont f("Times New Roman");
  f.setPixelSize(16);
  return layout::LineMetricsOf(f).pitch * 16;
}

TEST(PageRoom, LinesAreSpacedByTheirFontsMetricsAndTheParagraphsSpacing) {
  ui::Application();
  const double single = Pitch();
  EXPECT_GT(single, 16 * 1.1);
  EXPECT_LT(single, 16 * 1.4);
  const std::string autos = R"(<style:page-layout style:name="pm1"/>
  <style:style style:name="P1" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:line-height="150%"/></style:style>
  <style:style style:name="P2" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:line-height="200%"/></style:style>
  <style:style style:name="P3" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:line-height="0.5in"/></style:style>
  <style:style style:name="P4" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties style:line-height-at-least="30pt"/></style:style>
  <style:style style:name="P5" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties style:line-height-at-least="6pt"/></style:style>
  <style:style style:name="P6" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:line-height="120%"/></style:style>)";
  const struct {
    const char* style;
    double height;
  } cases[] = {
      {"Standard", single}, {"P1", single * 1.5}, {"P2", single * 2}, {"P3", 48},
      {"P4", 40},           {"P5", single},       {"P6", single * 1.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    const auto doc = LoadFlatOdf(Odf(autos, "", Paragraphs(2, c.style)));
    const PageLayout l = LaidOut(*doc);
    const layout::Paragraph& p = *l.blocks().front().paragraph;
    ASSERT_EQ(1u, p.lineHeights.size());
    EXPECT_NEAR(c.height, p.lineHeights[0], 0.01);
    EXPECT_NEAR(l.blocks().front().top + c.height, l.blocks()[1].top, 0.01);
  }
  // a page takes as many single lines as its body has room for
  WordDoc d;
  std::string text;
  for (int i = 0; i < 200; ++i) text += "Memo line " + std::to_string(i) + "\r";
  d.Type(text);
  d.content().SetCharFormat(kMainStory, 0, d.content().Length(kMainStory), [](CharFormat& f) { f.font.size = 12; });
  const PageLayout l = LaidOut(d.content());
  const int perPage = static_cast<int>(9 * 96 / single);
  EXPECT_EQ((201 + perPage - 1) / perPage, l.pageCount());
}

TEST(PageRoom, PageBreaksOfOtherProgramsAndOfTheHostStartPages) {
  ui::Application();
  const std::string autos = R"(<style:page-layout style:name="pm1"/>
  <style:style style:name="PB" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:break-before="page"/></style:style>
  <style:style style:name="PA" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:break-after="page"/></style:style>)";
  const auto doc = LoadFlatOdf(Odf(autos, "",
                                   "<text:p text:style-name=\"PB\">first, a break before it at the top</text:p>"
                                   "<text:p text:style-name=\"PB\">second page</text:p>"
                                   "<text:p text:style-name=\"PA\">third page, a break after it</text:p>"
                                   "<text:p>fourth page</text:p>"));
  const PageLayout l = LaidOut(*doc);
  ASSERT_EQ(4u, l.blocks().size());
  EXPECT_EQ(3, l.pageCount());
  std::vector<int> pages;
  for (const layout::Block& b : l.blocks()) pages.push_back(b.firstPage);
  EXPECT_EQ((std::vector<int>{0, 1, 1, 2}), pages);
  // saved again, the breaks are where they were
  const std::string again = SaveFlatOdf(*doc);
  EXPECT_EQ(3, LaidOut(*LoadFlatOdf(again)).pageCount());

  // a page break made in the host: written as other programs keep one, read back as it was
  WordDoc d;
  d.Type("Before the break");
  d.sel.Call("InsertBreak", wdPageBreak);
  d.Type("after it");
  const std::string text = d.Text();
  const std::string saved = SaveFlatOdf(d.content());
  EXPECT_EQ(saved.find("page-break"), std::string::npos) << saved;
  EXPECT_NE(saved.find("fo:break-before=\"page\""), std::string::npos) << saved;
  WordDoc r;
  r.content().state() = LoadFlatOdf(saved)->state();
  EXPECT_EQ(text, r.Text());
  EXPECT_EQ(2, LaidOut(r.content()).pageCount());
  EXPECT_EQ(SaveFlatOdf(d.content()), SaveFlatOdf(r.content()));
}

TEST(PageRoom, TablesTakeTheirColumnWidthsAndRepeatTheirHeadingRows) {
  ui::Application();
  std::string rows;
  for (int i = 1; i <= 80; ++i)
    rows += "<table:table-row><table:table-cell><text:p>" + std::to_string(i) + "</text:p></table:table-cell><table:table-cell><text:p>Item " +
            std::to_string(i) + "</text:p></table:table-cell></table:table-row>";
  std::string xml = Odf(R"(<style:page-layout style:name="pm1"/>
  <style:style style:name="Table1" style:family="table"><style:table-properties style:width="4in" table:align="left"/></style:style>
  <style:style style:name="Table1.A" style:family="table-column"><style:table-column-properties style:column-width="1in" style:rel-column-width="16383*"/></style:style>
  <style:style style:name="Table1.B" style:family="table-column"><style:table-column-properties style:column-width="3in" style:rel-column-width="49152*"/></style:style>)",
                        "",
                        R"(<table:table table:name="Table1" table:style-name="Table1"><table:table-column table:style-name="Table1.A"/>
  <table:table-column table:style-name="Table1.B"/><table:table-header-rows><table:table-row><table:table-cell><text:p>No.</text:p></table:table-cell>
  <table:table-cell><text:p>Heading</text:p></table:table-cell></table:table-row></table:table-header-rows>)" +
                            rows + "</table:table><text:p/>");
  xml.replace(xml.find("xmlns:fo="), 0, "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" ");
  WordDoc d;
  d.content().state() = LoadFlatOdf(xml)->state();
  auto check = [](const Content& c) {
    const PageLayout l = LaidOut(c);
    const layout::Block& t = l.blocks().front();
    ASSERT_EQ(81u, t.rows.size());
    EXPECT_NEAR(96, t.rows[0].cells[0].right - t.rows[0].cells[0].left, 0.01);
    EXPECT_NEAR(288, t.rows[0].cells[1].right - t.rows[0].cells[1].left, 0.01);
    ASSERT_GT(t.lastPage, 0);
    // the heading row again at the top of each page after the first, the rows below it
    ASSERT_EQ(static_cast<std::size_t>(t.lastPage), t.repeats.size());
    for (std::size_t k = 0; k < t.repeats.size(); ++k) {
      const double bodyTop = l.page(static_cast<int>(k) + 1).top + l.pageGeometry(0).top;
      EXPECT_DOUBLE_EQ(bodyTop, t.repeats[k]);
      const auto first = std::find_if(t.rows.begin(), t.rows.end(), [&](const layout::Row& r) { return r.top >= bodyTop; });
      ASSERT_NE(first, t.rows.end());
      EXPECT_DOUBLE_EQ(bodyTop + t.rows[0].height, first->top);
    }
  };
  check(d.content());
  com::Object table = d.doc.Get("Tables").ToObject().Call("Item", 1).ToObject();
  com::Object tableRows = table.Get("Rows").ToObject();
  EXPECT_EQ(-1, tableRows.Call("Item", 1).ToObject().Get("HeadingFormat").ToLong());
  EXPECT_EQ(0, tableRows.Call("Item", 2).ToObject().Get("HeadingFormat").ToLong());
  EXPECT_EQ(kUndefined, tableRows.Get("HeadingFormat").ToLong());
  // saved, another program sees the widths and the heading row; read again, so does the host
  d.content().state().tables.begin()->second.columns = {{72, wdPreferredWidthPoints}, {216, wdPreferredWidthPoints}};
  const std::string saved = SaveFlatOdf(d.content());
  EXPECT_NE(saved.find("<table:table-header-rows>"), std::string::npos);
  EXPECT_NE(saved.find("style:column-width=\"216pt\""), std::string::npos);
  const auto back = LoadFlatOdf(saved);
  check(*back);

  // laid out again after a change, the cells keep their lines' spacing: the same rows as a fresh layout
  PageLayout kept;
  kept.Update(d.content(), {});
  while (kept.ShapeSome(64)) {
  }
  auto rowsOf = [](const PageLayout& x) {
    std::vector<double> out;  // each row's top and height, and where its cells' lines are
    for (const layout::Row& r : x.blocks().front().rows) {
      out.insert(out.end(), {r.top, r.height});
      for (const layout::Cell& c : r.cells)
        for (const auto& p : c.paragraphs)
          for (int i = 0; p->shaped && i < p->shaped->lineCount(); ++i) out.push_back(p->shaped->lineAt(i).y());
    }
    return out;
  };
  const long end = d.content().Length(kMainStory) - 1;
  d.doc.Get("Endnotes").ToObject().Call("Add", d.Range(end, end), com::Variant::Missing(), "A note");
  kept.Update(d.content(), {});
  while (kept.ShapeSome(64)) {
  }
  EXPECT_EQ(rowsOf(LaidOut(d.content())), rowsOf(kept));
  // through automation: the second row made a heading too, then none
  tableRows.Call("Item", 2).ToObject().Let("HeadingFormat", true);
  kept.Update(d.content(), {});
  while (kept.ShapeSome(64)) {
  }
  EXPECT_EQ(rowsOf(LaidOut(d.content())), rowsOf(kept));
  EXPECT_EQ(2, d.content().state().tables.begin()->second.headingRows);
  tableRows.Call("Item", 3).ToObject().Let("HeadingFormat", true);
  tableRows.Call("Item", 5).ToObject().Let("HeadingFormat", true);  // below rows that do not repeat
  EXPECT_EQ(3, d.content().state().tables.begin()->second.headingRows);
  tableRows.Let("HeadingFormat", false);
  EXPECT_EQ(0, d.content().state().tables.begin()->second.headingRows);
  EXPECT_TRUE(LaidOut(d.content()).blocks().front().repeats.empty());
}

TEST(PageRoom, FootnotesGoToTheFootOfTheirPageAndEndnotesToTheEnd) {
  ui::Application();
  WordDoc d;
  std::string text;
  for (int i = 0; i < 70; ++i) text += "Procedure " + std::to_string(i) + "\r";
  d.Type(text);
  const long mid = static_cast<long>(d.Text().find("Procedure 60"));
  com::Object foot = d.doc.Get("Footnotes").ToObject(), end = d.doc.Get("Endnotes").ToObject();
  foot.Call("Add", d.Range(9, 9), com::Variant::Missing(), "Footnote on the first page");
  foot.Call("Add", d.Range(mid, mid), com::Variant::Missing(), "Footnote on the second page\rin two paragraphs");
  end.Call("Add", d.Range(20, 20), com::Variant::Missing(), "The endnote");
  const PageLayout l = LaidOut(d.content());
  ASSERT_EQ(2u, l.footnotes().size());
  ASSERT_EQ(2, l.pageCount());
  for (const layout::Footnote& f : l.footnotes()) {
    ASSERT_GE(f.page, 0);
    // at the foot of the page its reference is on, below the body's last line
    const layout::Geometry& g = l.pageGeometry(f.page);
    const double pageTop = l.page(f.page).top;
    EXPECT_LE(f.top + f.height(), pageTop + g.height - g.bottom + 0.01);
    for (const layout::Block& b : l.blocks())
      if (b.firstPage == f.page) {
        EXPECT_LE(b.bottom, f.top - layout::kNoteSeparator + 0.01) << b.start;
      }
  }
  EXPECT_EQ(0, l.footnotes()[0].page);
  EXPECT_EQ(1, l.footnotes()[1].page);
  // each note's text starts with its number, raised as its reference is
  EXPECT_EQ("1Footnote on the first page", l.footnotes()[0].blocks.front().paragraph->text.trimmed().toStdString());
  ASSERT_EQ(1u, l.endnotes().size());
  const layout::Paragraph& note = *l.endnotes().front().paragraph;
  EXPECT_EQ("iThe endnote", note.text.trimmed().toStdString());
  EXPECT_GT(l.endnotes().front().top, l.blocks().back().bottom);
  EXPECT_EQ(QTextCharFormat::AlignSuperScript, note.formats.front().format.verticalAlignment());
  const layout::Paragraph* ref = l.ParagraphOf(9);
  ASSERT_NE(ref, nullptr);
  bool raised = false;
  for (const auto& r : ref->formats)
    raised = raised || (r.start == ref->IndexOf(9) && r.format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
  EXPECT_TRUE(raised);
}

// Printing updates DATE, TIME and FILENAME as Word does; saved, the page number, date and file
// name fields are the elements other programs print them from.
TEST(PageRoom, FieldsOnPaperAreUpdatedAndSavedAsOtherProgramsPrintThem) {
  ui::Application();
  WordDoc d;
  com::Object fields = d.doc.Get("Fields").ToObject();
  auto add = [&](const std::string& code) {
    d.sel.Call("EndKey", 6);
    fields.Call("Add", d.sel.Get("Range"), wdFieldEmpty, code, false);
    d.Type(" ");
  };
  d.Type("Dated ");
  add("DATE \\@ \"d MMMM yyyy\"");
  add("FILENAME");
  add("PAGE");
  add("NUMPAGES");
  for (auto& [id, f] : d.content().state().fields) f.result = "stale";
  UpdatePrintedFields(d.content(), "Renamed Letter.doc", "C:\\Work\\Renamed Letter.doc");
  std::map<std::string, std::string> results;
  for (const auto& [id, f] : d.content().state().fields) results[FieldKeyword(f.code)] = f.result;
  EXPECT_EQ(vb::FormatDate(vb::Date(), "d mmmm yyyy"), results["DATE"]);
  EXPECT_EQ("Renamed Letter.doc", results["FILENAME"]);
  EXPECT_EQ("stale", results["PAGE"]);  // the layout shows the page's number
  const std::string saved = SaveFlatOdf(d.content());
  for (const char* element : {"<text:page-number text:select-page=\"current\"", "<text:page-count", "<text:file-name",
                              "<number:day/>", "<number:month number:style=\"long\" number:textual=\"true\"/>",
                              "<number:year number:style=\"long\"/>"})
    EXPECT_NE(saved.find(element), std::string::npos) << element << "\n" << saved;
  // read again, the same fields
  WordDoc r;
  r.content().state() = LoadFlatOdf(saved)->state();
  std::set<std::string> codes, again;
  for (const auto& [id, f] : d.content().state().fields) codes.insert(f.code);
  for (const auto& [id, f] : r.content().state().fields) again.insert(f.code);
  EXPECT_EQ(codes, again);
}

// A picture floating from its paragraph (a tickmark) is where LibreOffice puts it too.
TEST(PageRoom, AFloatingPictureIsWhereOtherProgramsPutIt) {
  ui::Application();
  KITRA_REQUIRE_LIBREOFFICE();
  WordDoc d;
  d.Type("Cash agreed to the bank statement\rSecond paragraph");
  {
    Content& c = d.content();
    Content::Edit edit(c);
    c.Touch();
    Shape sh;
    sh.id = c.NewId();
    sh.name = "Tickmark 1";
    sh.width = sh.height = 12;
    sh.left = 300;
    sh.top = 2;
    sh.wrapType = wdWrapNone;
    sh.anchorStory = kMainStory;
    sh.anchor = 0;
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    red.save(&buf, "PNG");
    sh.picture.data = png.toStdString();
    c.state().shapes.push_back(sh);
  }
  const PageLayout l = LaidOut(d.content());
  ASSERT_EQ(1u, l.shapes().size());
  // in points from the page's top-left corner
  const QRectF ours = l.shapes().front().rect.translated(l.pageGeometry(0).width / 2, -l.page(0).top);
  const auto dir = std::filesystem::temp_directory_path() / ("kitra_word_shape_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "tick.fodt") << SaveFlatOdf(d.content());
  testing_support::LibreOffice lo;
  ASSERT_TRUE(lo.Convert((dir / "tick.fodt").string(), "pdf", dir.string())) << lo.LastOutput();
  ASSERT_TRUE(testing_support::PdfPagePng((dir / "tick.pdf").string(), 1, 96, (dir / "tick.png").string()));
  const QImage page((dir / "tick.png").string().c_str());
  ASSERT_FALSE(page.isNull());
  QRect theirs;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor px = page.pixelColor(x, y);
      if (px.red() > 200 && px.green() < 80 && px.blue() < 80) theirs |= QRect(x, y, 1, 1);
    }
  ASSERT_FALSE(theirs.isEmpty());
  EXPECT_NEAR(ours.left(), theirs.left(), 3);
  EXPECT_NEAR(ours.top(), theirs.top(), 3);
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

TEST(PageRoom, PageNumbersOfTheModelAreThePrintedPages) {
  ui::Application();
  const struct {
    const char* name;
    double size;
    int paragraphs;
  } cases[] = {{"72-point text", 72, 40}, {"12-point text", 12, 250}, {"10-point text", 10, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    std::string text;
    for (int i = 0; i < c.paragraphs; ++i) text += "Line " + std::to_string(i) + "\r";
    d.Type(text);
    d.content().SetCharFormat(kMainStory, 0, d.content().Length(kMainStory), [&](CharFormat& f) { f.font.size = c.size; });
    const PageLayout l = LaidOut(d.content());
    ASSERT_GT(l.pageCount(), 1);
    com::Object end = d.Range(d.content().Length(kMainStory) - 1, d.content().Length(kMainStory) - 1);
    EXPECT_EQ(l.pageCount(), end.Call("Information", wdNumberOfPagesInDocument).ToLong());
    EXPECT_EQ(l.pageCount(), end.Call("Information", wdActiveEndPageNumber).ToLong());
    EXPECT_EQ(l.pageCount(), static_cast<int>(d.content().PrintedPages(false).size()));
    // the first paragraph of the second page
    const layout::Block* second = nullptr;
    for (const layout::Block& b : l.blocks())
      if (!second && b.firstPage == 1) second = &b;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(2, d.Range(second->start, second->start).Call("Information", wdActiveEndPageNumber).ToLong());
    EXPECT_EQ(1, d.Range(second->start - 1, second->start - 1).Call("Information", wdActiveEndPageNumber).ToLong());
    // the page's printed text starts with that paragraph
    const std::string printed = d.content().PrintedPages(false)[1];
    EXPECT_EQ(0u, printed.find(d.content().Text(kMainStory, second->start, second->end))) << printed.substr(0, 40);
  }
}

}  // namespace
}  // namespace office::word::testing
