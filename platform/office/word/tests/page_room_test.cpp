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

// Update with empty options, then ShapeSome in batches of 64 until it returns false; the heights,
// lines and page numbers the tests read afterwards come from a layout shaped as far as it goes.
PageLayout LaidOut(const Content& c) {
  PageLayout l;
  l.Update(c, {});
  while (l.ShapeSome(64)) {
  }
  return l;
}

// The first section's first header (header true) or first footer, reached through the object model
// as a macro would; Item counts from 1.
com::Object Headers(WordDoc& d, bool header) {
  return d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject().Get(header ? "Headers" : "Footers").ToObject().Call("Item", 1).ToObject();
}

// A flat ODF text document with the given automatic styles, master page contents and body.
std::string Odf(const std::string& autos, const std::string& master, const std::string& body) {
  // Only the office, style, text and fo namespaces are declared, so a body with a table must add
  // the table namespace itself. The master page always names page layout pm1, which every caller's
  // automatic styles must define, and Standard is Times New Roman at 12 points.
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
  // Page tops lie on one vertical axis running through all pages. The header's bottom is its
  // distance from the page's top plus its last block's bottom. The footer's top is the page height
  // less the footer's distance and its height.
  for (int page = 0; page < l.pageCount(); ++page) {
    const layout::Geometry& g = l.pageGeometry(page);
    const double top = l.page(page).top;
    const double headerBottom = top + g.header + (l.header(page).empty() ? 0 : l.header(page).back().bottom);
    const double footerTop = top + g.height - g.footer - l.footerHeight(page);
    // Every block is walked for every page, and the range check below drops lines that belong to
    // other pages.
    for (const layout::Block& b : l.blocks())
      if (b.paragraph && b.paragraph->shaped)
        for (int i = 0; i < b.paragraph->shaped->lineCount(); ++i) {
          const double y = b.paragraph->top + [&] {
            double sum = 0;
            for (int k = 0; k < i; ++k) sum += b.paragraph->lines[static_cast<std::size_t>(k)].height;
            return sum;
          }();
          const double bottom = y + b.paragraph->lines[static_cast<std::size_t>(i)].height;
          // Only lines whose top falls within this page are checked; the 0.01 tolerance below
          // absorbs rounding in the summed heights.
          if (y < top || y >= top + g.height) continue;
          EXPECT_GE(y, headerBottom - 0.01) << "page " << page + 1 << " line " << i << " of block at " << b.start;
          EXPECT_LE(bottom, footerTop + 0.01) << "page " << page + 1 << " line " << i << " of block at " << b.start;
        }
  }
}

TEST(PageRoom, TheBodyStartsBelowTheHeaderAndEndsAboveTheFooter) {
  // Constructed before any WordDoc or font is made, as in every test below.
  ui::Application();
  // Half-inch top and bottom margins. The header and footer have no minimum height and a quarter
  // inch between them and the body, so their text pushes the body down or up.
  const std::string layoutWithRoom = R"(<style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="0.5in" fo:margin-bottom="0.5in"
    fo:margin-left="1in" fo:margin-right="1in"/>
   <style:header-style><style:header-footer-properties fo:min-height="0in" fo:margin-bottom="0.25in"/></style:header-style>
   <style:footer-style><style:header-footer-properties fo:min-height="0in" fo:margin-top="0.25in"/></style:footer-style>
  </style:page-layout>)";
  // Each case builds its document differently; the checks in the loop below are shared.
  const struct {
    const char* name;
    std::function<void(WordDoc&)> make;
  } cases[] = {
      {"a four-line header and footer made through automation, taller than the margins",
       [](WordDoc& d) {
         // Each \r starts a paragraph, so header and footer get four lines each, more than the
         // half-inch margins hold.
         Headers(d, true).Get("Range").ToObject().Let("Text", "Firm\rStreet\rCity\rPhone");
         Headers(d, false).Get("Range").ToObject().Let("Text", "Audit\rprogram\rpage\rfoot");
         std::string text;
         // 120 paragraphs run past one page, which the ASSERT_GT below requires.
         for (int i = 0; i < 120; ++i) text += "Paragraph " + std::to_string(i) + "\r";
         d.Type(text);
       }},
      {"a file of another program: the page's margin is the header's, spacing below it",
       [&](WordDoc& d) {
         // The loaded document's state replaces the fixture's wholesale, so the object model then
         // works on the other program's file.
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
    // The first block's top must match exactly, not just the page count.
    EXPECT_DOUBLE_EQ(l.blocks().front().top, again.blocks().front().top);
    const Section &was = d.content().state().sections.front(), &read = back->state().sections.front();
    // All six vertical measures of the first section must come back exactly as they were.
    for (auto [a, b] : {std::pair{was.topMargin, read.topMargin}, {was.bottomMargin, read.bottomMargin},
                        {was.headerDistance, read.headerDistance}, {was.footerDistance, read.footerDistance},
                        {was.headerSpacing, read.headerSpacing}, {was.footerSpacing, read.footerSpacing}})
      EXPECT_DOUBLE_EQ(a, b);
  }
  // the other program's body starts at its margin, the header's height and the spacing
  WordDoc d;
  // The file's page margin of 0.5in (36 points) becomes the header distance and the header's
  // 0.25in bottom margin (18 points) the spacing; the top margin is their sum, 36 + 18 = 54
  // points.
  d.content().state() = LoadFlatOdf(Odf(layoutWithRoom, "<style:header><text:p>Letterhead</text:p></style:header>", Paragraphs(3)))->state();
  const Section& sec = d.content().state().sections.front();
  EXPECT_DOUBLE_EQ(36, sec.headerDistance);
  EXPECT_DOUBLE_EQ(18, sec.headerSpacing);
  EXPECT_DOUBLE_EQ(54, sec.topMargin);
  const PageLayout l = LaidOut(d.content());
  const double headerHeight = l.header(0).back().bottom;
  // In layout pixels at 96 per inch, 48 is the 0.5in distance and 24 the 0.25in spacing. With a
  // header 20 pixels high the body would start 92 below the page's top.
  EXPECT_DOUBLE_EQ(l.page(0).top + 48 + headerHeight + 24, l.blocks().front().top);
  // saved, the page's margin is still the header's distance, with the spacing below the header
  const std::string saved = SaveFlatOdf(d.content());
  // The saved page margin is the header distance alone (0.5in, not 54 points), and the spacing
  // goes back as the header's bottom margin in points.
  EXPECT_NE(saved.find("fo:margin-top=\"0.5in\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("fo:margin-bottom=\"18pt\""), std::string::npos) << saved;
}

// A page style without a header or footer: the body reaches its margins, as other programs lay it
// out, however small they are; once text is put in the header (or footer) the page has one, on
// the pages and in the file saved.
TEST(PageRoom, AHeaderOrFooterTheFileLacksTakesNoRoomUntilItHasText) {
  ui::Application();
  // Quarter-inch margins and no header-style or footer-style element, so the file declares neither
  // a header nor a footer.
  const std::string narrow = R"(<style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="0.25in" fo:margin-bottom="0.25in"
    fo:margin-left="1in" fo:margin-right="1in"/></style:page-layout>)";
  // A quarter inch in layout pixels: 24.
  const double margin = 0.25 * 96;
  for (bool header : {true, false}) {
    SCOPED_TRACE(header ? "header" : "footer");
    WordDoc d;
    d.content().state() = LoadFlatOdf(Odf(narrow, "", Paragraphs(120)))->state();
    // where the first page's body starts and ends
    auto body = [](const PageLayout& l) {
      double bottom = 0;
      for (const layout::Block& b : l.blocks())
        if (b.lastPage == 0) bottom = std::max(bottom, b.bottom);
      return std::pair{l.blocks().front().top - l.page(0).top, bottom - l.page(0).top};
    };
    const PageLayout l = LaidOut(d.content());
    ASSERT_GT(l.pageCount(), 1);
    const layout::Geometry& g = l.pageGeometry(0);
    EXPECT_TRUE(l.header(0).empty());
    EXPECT_DOUBLE_EQ(0, l.footerHeight(0));
    EXPECT_DOUBLE_EQ(margin, body(l).first);
    // the last line ends within two lines of the bottom margin
    EXPECT_LE(body(l).second, g.height - margin + 0.01);
    // 2 * 16 allows for two lines of 16-pixel (12-point) text.
    EXPECT_GT(body(l).second, g.height - margin - 2 * 16);
    const std::string saved = SaveFlatOdf(d.content());
    // With no text ever put in it, the element is not written.
    EXPECT_EQ(std::string::npos, saved.find(header ? "<style:header>" : "<style:footer>")) << saved;

    // Setting the range's text through the object model gives the page style a header or footer,
    // which from then on takes room.
    Headers(d, header).Get("Range").ToObject().Let("Text", "Brismoor and Partners");
    const PageLayout edited = LaidOut(d.content());
    const layout::Geometry& e = edited.pageGeometry(0);
    if (header) {
      ASSERT_FALSE(edited.header(0).empty());
      // With a header, the body starts no higher than the header distance plus the header's
      // height. In the footer case the body's top stays at the bare margin and its end moves above
      // the footer.
      EXPECT_GE(body(edited).first, e.header + edited.header(0).back().bottom - 0.01);
      EXPECT_LE(body(edited).second, e.height - margin + 0.01);
    } else {
      ASSERT_GT(edited.footerHeight(0), 0);
      EXPECT_DOUBLE_EQ(margin, body(edited).first);
      EXPECT_LE(body(edited).second, e.height - e.footer - edited.footerHeight(0) + 0.01);
    }
    const std::string written = SaveFlatOdf(d.content());
    EXPECT_NE(std::string::npos, written.find(header ? "<style:header>" : "<style:footer>")) << written;
    EXPECT_NE(std::string::npos, written.find("Brismoor and Partners")) << written;
    // read again, it takes the same room
    const PageLayout again = LaidOut(*LoadFlatOdf(written));
    EXPECT_EQ(edited.pageCount(), again.pageCount());
    EXPECT_DOUBLE_EQ(edited.blocks().front().top, again.blocks().front().top);
  }
  // the file's own header and footer emptied (as printing without them does) keep their room
  WordDoc d;
  // The same narrow page, this time with header and footer text in the file itself.
  d.content().state() = LoadFlatOdf(Odf(narrow,
                                        "<style:header><text:p>Letterhead</text:p></style:header>"
                                        "<style:footer><text:p>Page foot</text:p></style:footer>",
                                        Paragraphs(120)))
                            ->state();
  const double had = LaidOut(d.content()).blocks().front().top;
  // Deleting each range's text leaves the header and footer present but empty. Both still take
  // room, and the body's top does not move.
  for (bool header : {true, false}) Headers(d, header).Get("Range").ToObject().Call("Delete");
  const PageLayout emptied = LaidOut(d.content());
  EXPECT_FALSE(emptied.header(0).empty());
  EXPECT_GT(emptied.footerHeight(0), 0);
  EXPECT_DOUBLE_EQ(had, emptied.blocks().front().top);
}

// One 12-point Times line as the font's metrics space it.
double Pitch() {
  // 16 pixels is 12 points at 96 per inch; the metrics' pitch is scaled by that size to give the
  // line's height in pixels.
  QFont f("Times New Roman");
  f.setPixelSize(16);
  return layout::LineMetricsOf(f).pitch * 16;
}

TEST(PageRoom, LinesAreSpacedByTheirFontsMetricsAndTheParagraphsSpacing) {
  ui::Application();
  const double single = Pitch();
  // The font's natural line lies between 1.1 and 1.4 times its size, i.e. between 17.6 and 22.4
  // pixels.
  EXPECT_GT(single, 16 * 1.1);
  EXPECT_LT(single, 16 * 1.4);
  // P1, P2 and P6 set proportional spacing, P3 an exact 0.5in, and P4 and P5 a minimum height.
  const std::string autos = R"(<style:page-layout style:name="pm1"/>
  <style:style style:name="P1" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:line-height="150%"/></style:style>
  <style:style style:name="P2" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:line-height="200%"/></style:style>
  <style:style style:name="P3" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:line-height="0.5in"/></style:style>
  <style:style style:name="P4" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties style:line-height-at-least="30pt"/></style:style>
  <style:style style:name="P5" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties style:line-height-at-least="6pt"/></style:style>
  <style:style style:name="P6" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:line-height="120%"/></style:style>)";
  // P3's 0.5in is 48 pixels. P4's 30-point minimum is 40 pixels, above any single line. P5's
  // 6-point minimum (8 pixels) is below it, so the font's own height stands.
  const struct {
    const char* style;
    double height;
  } cases[] = {
      {"Standard", single}, {"P1", single * 1.5}, {"P2", single * 2}, {"P3", 48},
      {"P4", 40},           {"P5", single},       {"P6", single * 1.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    // Two paragraphs, so the second's top shows where the first one ends.
    const auto doc = LoadFlatOdf(Odf(autos, "", Paragraphs(2, c.style)));
    const PageLayout l = LaidOut(*doc);
    const layout::Paragraph& p = *l.blocks().front().paragraph;
    ASSERT_EQ(1u, p.lines.size());
    EXPECT_NEAR(c.height, p.lines[0].height, 0.01);
    // These styles have no paragraph spacing, so the next block starts exactly one line below the
    // first.
    EXPECT_NEAR(l.blocks().front().top + c.height, l.blocks()[1].top, 0.01);
  }
  // a page takes as many single lines as its body has room for
  WordDoc d;
  std::string text;
  // 200 paragraph marks make 201 paragraphs, the last one empty, which is the 201 counted below.
  for (int i = 0; i < 200; ++i) text += "Memo line " + std::to_string(i) + "\r";
  d.Type(text);
  d.content().SetCharFormat(kMainStory, 0, d.content().Length(kMainStory), [](CharFormat& f) { f.font.size = 12; });
  const PageLayout l = LaidOut(d.content());
  // 9 * 96 is a body nine inches high in pixels. A page holds the whole lines that fit: with a
  // pitch of 18.4 that is 46 a page, and ceil(201 / 46) = 5 pages.
  const int perPage = static_cast<int>(9 * 96 / single);
  EXPECT_EQ((201 + perPage - 1) / perPage, l.pageCount());
}

// Where a shaped paragraph's line starts, in layout x.
double LineLeft(const layout::Paragraph& p, int line) { return p.x + p.shaped->lineAt(line).position().x(); }

TEST(PageRoom, ParagraphsKeepTheirRoomAboveAndBelowAndTheirIndents) {
  ui::Application();
  const double single = Pitch();
  // Long enough to wrap to several lines at the Room style's width.
  const std::string words =
      "Words of the engagement letter that run on over the width of the line more than once. "
      "Words of the engagement letter that run on over the width of the line more than once.";
  // a named style with room, an automatic style taking some of it over, one with a break before it
  std::string file =
      Odf(R"(<style:page-layout style:name="pm1"/>
  <style:style style:name="R2" style:family="paragraph" style:parent-style-name="Room"><style:paragraph-properties fo:margin-top="18pt" fo:text-indent="-0.25in"/></style:style>
  <style:style style:name="RB" style:family="paragraph" style:parent-style-name="Room"><style:paragraph-properties fo:break-before="page"/></style:style>)",
          "",
          "<text:p text:style-name=\"Room\">" + words + "</text:p><text:p text:style-name=\"R2\">" + words +
              "</text:p><text:p text:style-name=\"RB\">After the break</text:p>" + Paragraphs(30, "Room"));
  // Room goes into office:styles as a named style, which Odf has no parameter for: 6pt (8 px)
  // above, 12pt (16 px) below, 0.5in (48 px) left, 1in (96 px) right, and a 0.25in (24 px)
  // first-line indent.
  file.replace(
      file.find("</office:styles>"), 0,
      R"(<style:style style:name="Room" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties
   fo:margin-top="6pt" fo:margin-bottom="12pt" fo:margin-left="0.5in" fo:margin-right="1in" fo:text-indent="0.25in"/></style:style>)");
  const auto doc = LoadFlatOdf(file);
  const PageLayout l = LaidOut(*doc);
  const layout::Geometry& g = l.pageGeometry(0);
  const layout::Paragraph &first = *l.blocks()[0].paragraph, &second = *l.blocks()[1].paragraph;
  ASSERT_GT(first.shaped->lineCount(), 1);
  // the first paragraph of the document keeps its room above; indents from the column's edges
  EXPECT_DOUBLE_EQ(l.page(0).top + g.top + 8, first.top);
  // The first line starts 48 + 24 = 72 pixels in from the column's left; later lines start at the
  // 48-pixel left indent.
  EXPECT_DOUBLE_EQ(g.columnLeft() + 48 + 24, LineLeft(first, 0));
  EXPECT_DOUBLE_EQ(g.columnLeft() + 48, LineLeft(first, 1));
  // A wrapped line fills the column less both indents (48 + 96) and falls short of that by under
  // 80 pixels.
  EXPECT_LE(first.shaped->lineAt(1).naturalTextWidth(), g.columnWidth() - 48 - 96 + 0.01);
  EXPECT_GT(first.shaped->lineAt(1).naturalTextWidth(), g.columnWidth() - 48 - 96 - 80);
  // the room below one paragraph and above the next add up; a negative first-line indent hangs
  EXPECT_NEAR(first.top + first.shaped->lineCount() * single + (12 + 18) * layout::kPxPerPt, second.top, 0.01);
  EXPECT_DOUBLE_EQ(g.columnLeft() + 48 - 24, LineLeft(second, 0));
  EXPECT_DOUBLE_EQ(g.columnLeft() + 48, LineLeft(second, 1));
  // after a page break the room above is kept; on a page the text ran on to it is not
  EXPECT_EQ(1, l.blocks()[2].firstPage);
  EXPECT_DOUBLE_EQ(l.page(1).top + g.top + 8, l.blocks()[2].top);
  ASSERT_EQ(3, l.pageCount());
  const auto ranOn =
      std::find_if(l.blocks().begin(), l.blocks().end(), [](const layout::Block& b) { return b.firstPage == 2; });
  ASSERT_NE(ranOn, l.blocks().end());
  EXPECT_DOUBLE_EQ(l.page(2).top + g.top, ranOn->top);
  // each paragraph of page 2 takes a line and its room: as many as fit
  const auto onPage2 =
      std::count_if(l.blocks().begin(), l.blocks().end(), [](const layout::Block& b) { return b.firstPage == 1; });
  // Each paragraph on page index 1 takes a line plus 8 + 16 pixels of room, and the added 16 lets
  // the last one's room below run past the body. With a pitch of 18.4, (864 + 16) / 42.4 gives 20.
  EXPECT_EQ(static_cast<long>((9 * 96 + 16) / (single + 24)), onPage2);
  // saved and read again, the same pages
  const auto back = LoadFlatOdf(SaveFlatOdf(*doc));
  const PageLayout again = LaidOut(*back);
  ASSERT_EQ(l.blocks().size(), again.blocks().size());
  // Every block's top must survive the round trip, index by index.
  for (std::size_t i = 0; i < l.blocks().size(); ++i) EXPECT_DOUBLE_EQ(l.blocks()[i].top, again.blocks()[i].top) << i;

  // set through ParagraphFormat: laid out, read back the same, saved and read again
  WordDoc d;
  d.Type("One\r" + words + "\rThree");
  com::Object paragraphs = d.doc.Get("Paragraphs").ToObject();
  com::Object format = paragraphs.Call("Item", 2).ToObject().Get("Format").ToObject();
  // In points: 24 before (32 px), 6 after (8 px), 36 left (48 px), 72 right, and -18 first line
  // (-24 px).
  const std::pair<const char*, double> set[] = {
      {"SpaceBefore", 24}, {"SpaceAfter", 6}, {"LeftIndent", 36}, {"RightIndent", 72}, {"FirstLineIndent", -18}};
  for (auto [name, value] : set) format.Let(name, value);
  const PageLayout made = LaidOut(d.content());
  const layout::Paragraph &one = *made.blocks()[0].paragraph, &two = *made.blocks()[1].paragraph,
                          &three = *made.blocks()[2].paragraph;
  // One's bottom plus paragraph two's 32 pixels before; then two's lines plus its 8 pixels after
  // give three's top.
  EXPECT_NEAR(one.top + one.height + 32, two.top, 0.01);
  EXPECT_NEAR(two.top + two.shaped->lineCount() * two.lines[0].height + 8, three.top, 0.01);
  EXPECT_DOUBLE_EQ(made.pageGeometry(0).columnLeft() + 48 - 24, LineLeft(two, 0));
  EXPECT_DOUBLE_EQ(made.pageGeometry(0).columnLeft() + 48, LineLeft(two, 1));
  // Read from the saved file into a fresh document, paragraph 2 must report each value exactly as
  // set.
  WordDoc r;
  r.content().state() = LoadFlatOdf(SaveFlatOdf(d.content()))->state();
  com::Object read = r.doc.Get("Paragraphs").ToObject().Call("Item", 2).ToObject().Get("Format").ToObject();
  for (auto [name, value] : set) EXPECT_DOUBLE_EQ(value, read.Get(name).ToDouble()) << name;
  // Paragraph 1 was never set, so its SpaceBefore stays 0 through the round trip.
  EXPECT_DOUBLE_EQ(0, r.doc.Get("Paragraphs")
                          .ToObject()
                          .Call("Item", 1)
                          .ToObject()
                          .Get("Format")
                          .ToObject()
                          .Get("SpaceBefore")
                          .ToDouble());
  // over paragraphs that differ: undefined; out of range: refused
  com::Object all = d.doc.Get("Content").ToObject().Get("ParagraphFormat").ToObject();
  // Across paragraphs whose SpaceBefore differs (0 and 24), the whole content reports wdUndefined.
  EXPECT_DOUBLE_EQ(wdUndefined, all.Get("SpaceBefore").ToDouble());
  // A negative space and a 1600-point indent are both rejected with BadParameter.
  EXPECT_EQ(err::BadParameter, ErrorOf([&] { all.Let("SpaceBefore", -1); }));
  EXPECT_EQ(err::BadParameter, ErrorOf([&] { all.Let("LeftIndent", 1600); }));
  // a style's room reaches its paragraphs and is saved with the style
  d.doc.Get("Styles")
      .ToObject()
      .Call("Item", "Normal")
      .ToObject()
      .Get("ParagraphFormat")
      .ToObject()
      .Let("SpaceAfter", 10);
  // The style's value reaches paragraph 1, which has none of its own, while paragraph 2 keeps its
  // direct 6.
  EXPECT_DOUBLE_EQ(10, paragraphs.Call("Item", 1).ToObject().Get("Format").ToObject().Get("SpaceAfter").ToDouble());
  EXPECT_DOUBLE_EQ(6, format.Get("SpaceAfter").ToDouble());
  WordDoc s;
  s.content().state() = LoadFlatOdf(SaveFlatOdf(d.content()))->state();
  // Paragraph 3 had no direct spacing either, so after the round trip it reports the saved style's
  // 10.
  EXPECT_DOUBLE_EQ(10, s.doc.Get("Paragraphs")
                           .ToObject()
                           .Call("Item", 3)
                           .ToObject()
                           .Get("Format")
                           .ToObject()
                           .Get("SpaceAfter")
                           .ToDouble());
}

TEST(PageRoom, LineSpacingSetThroughParagraphFormatIsLaidOutAndSaved) {
  ui::Application();
  const double single = Pitch();
  // Each case sets paragraph 1 one way and gives the rule and LineSpacing it must then report, and
  // the line height in pixels it must lay out to.
  const struct {
    const char* name;
    std::function<void(com::Object&)> set;
    int rule;
    // Setting LineSpacing alone chooses the rule from the value: 18 points on 12-point text is 1.5
    // lines, and 15 points, 1.25 lines, becomes a multiple.
    double spacing, height;
  } cases[] = {
      {"double", [](com::Object& f) { f.Let("LineSpacingRule", wdLineSpaceDouble); }, wdLineSpaceDouble, 24,
       single * 2},
      {"one and a half", [](com::Object& f) { f.Let("LineSpacingRule", wdLineSpace1pt5); }, wdLineSpace1pt5, 18,
       single * 1.5},
      {"Space2", [](com::Object& f) { f.Call("Space2"); }, wdLineSpaceDouble, 24, single * 2},
      {"Space15", [](com::Object& f) { f.Call("Space15"); }, wdLineSpace1pt5, 18, single * 1.5},
      {"Space1 after double",
       [](com::Object& f) {
         // Space1 after Space2 returns the paragraph to single with 12 points: the later call
         // replaces the rule.
         f.Call("Space2");
         f.Call("Space1");
       },
       wdLineSpaceSingle, 12, single},
      {"exactly 30 points",
       [](com::Object& f) {
         // Exactly 30 points is 40 pixels, whatever the font's metrics.
         f.Let("LineSpacingRule", wdLineSpaceExactly);
         f.Let("LineSpacing", 30);
       },
       wdLineSpaceExactly, 30, 40},
      {"at least 6 points: the font's own",
       [](com::Object& f) {
         // A 6-point minimum is below the font's own line, so the line keeps its natural height.
         f.Let("LineSpacingRule", wdLineSpaceAtLeast);
         f.Let("LineSpacing", 6);
       },
       wdLineSpaceAtLeast, 6, single},
      {"18 points of lines are one and a half", [](com::Object& f) { f.Let("LineSpacing", 18); }, wdLineSpace1pt5, 18,
       single * 1.5},
      {"15 points of lines are a multiple", [](com::Object& f) { f.Let("LineSpacing", 15); }, wdLineSpaceMultiple, 15,
       single * 1.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    d.Type("First\rSecond");
    // Times New Roman at 12 points matches the font Pitch measures, so `single` is the expected
    // natural height.
    d.content().SetCharFormat(kMainStory, 0, d.content().Length(kMainStory), [](CharFormat& f) {
      f.font.name = "Times New Roman";
      f.font.size = 12;
    });
    com::Object f = d.doc.Get("Paragraphs").ToObject().Call("Item", 1).ToObject().Get("ParagraphFormat").ToObject();
    c.set(f);
    EXPECT_EQ(c.rule, f.Get("LineSpacingRule").ToLong());
    EXPECT_DOUBLE_EQ(c.spacing, f.Get("LineSpacing").ToDouble());
    const PageLayout l = LaidOut(d.content());
    EXPECT_NEAR(c.height, l.blocks()[0].paragraph->lines[0].height, 0.01);
    // Only paragraph 1 was changed; paragraph 2 stays single.
    EXPECT_NEAR(single, l.blocks()[1].paragraph->lines[0].height, 0.01);
    WordDoc r;
    r.content().state() = LoadFlatOdf(SaveFlatOdf(d.content()))->state();
    com::Object read = r.doc.Get("Paragraphs").ToObject().Call("Item", 1).ToObject().Get("ParagraphFormat").ToObject();
    EXPECT_EQ(c.rule, read.Get("LineSpacingRule").ToLong());
    EXPECT_DOUBLE_EQ(c.spacing, read.Get("LineSpacing").ToDouble());
    EXPECT_NEAR(c.height, LaidOut(r.content()).blocks()[0].paragraph->lines[0].height, 0.01);
  }
  WordDoc d;
  d.Type("Only");
  com::Object f = d.doc.Get("Content").ToObject().Get("ParagraphFormat").ToObject();
  // An out-of-range rule and a zero spacing are refused, and the refusals leave the paragraph
  // single.
  EXPECT_EQ(err::BadParameter, ErrorOf([&] { f.Let("LineSpacingRule", 6); }));
  EXPECT_EQ(err::BadParameter, ErrorOf([&] { f.Let("LineSpacing", 0); }));
  EXPECT_EQ(wdLineSpaceSingle, f.Get("LineSpacingRule").ToLong());
  // a style's line spacing reaches its paragraphs
  d.doc.Get("Styles").ToObject().Call("Item", "Normal").ToObject().Get("ParagraphFormat").ToObject().Call("Space2");
  EXPECT_EQ(wdLineSpaceDouble, f.Get("LineSpacingRule").ToLong());
}

TEST(PageRoom, PageBreaksOfOtherProgramsAndOfTheHostStartPages) {
  ui::Application();
  // PB breaks before its paragraph, PA after it.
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
  // A break before the very first paragraph starts no empty page, so the blocks fall on page
  // indexes 0, 1, 1 and 2. The second PB opens page 1, and PA's break after moves the last
  // paragraph to page 2.
  std::vector<int> pages;
  for (const layout::Block& b : l.blocks()) pages.push_back(b.firstPage);
  EXPECT_EQ((std::vector<int>{0, 1, 1, 2}), pages);
  // saved again, the breaks are where they were
  const std::string again = SaveFlatOdf(*doc);
  EXPECT_EQ(3, LaidOut(*LoadFlatOdf(again)).pageCount());

  // a page break made in the host: written as other programs keep one, read back as it was
  WordDoc d;
  d.Type("Before the break");
  // wdPageBreak is inserted at the selection, between the two typed runs.
  d.sel.Call("InsertBreak", wdPageBreak);
  d.Type("after it");
  const std::string text = d.Text();
  const std::string saved = SaveFlatOdf(d.content());
  // The saved text contains nothing named page-break; the break is written as a break-before
  // property on the paragraph after it.
  EXPECT_EQ(saved.find("page-break"), std::string::npos) << saved;
  EXPECT_NE(saved.find("fo:break-before=\"page\""), std::string::npos) << saved;
  WordDoc r;
  r.content().state() = LoadFlatOdf(saved)->state();
  EXPECT_EQ(text, r.Text());
  EXPECT_EQ(2, LaidOut(r.content()).pageCount());
  // Saving the reread document gives byte-identical output, so a second save changes nothing.
  EXPECT_EQ(SaveFlatOdf(d.content()), SaveFlatOdf(r.content()));
}

// A page break made in a list paragraph and in a numbered heading: saved as other programs keep
// one, the paragraph's number where it was, read back the same.
TEST(PageRoom, APageBreakInAListParagraphOrAHeadingIsOneOtherProgramsSee) {
  ui::Application();
  // A numbered list style L1 with '.' as suffix, a two-item list, and a level-1 heading.
  std::string file =
      Odf(R"(<style:page-layout style:name="pm1"/>
  <text:list-style style:name="L1"><text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/></text:list-style>)",
          "",
          R"(<text:list text:style-name="L1"><text:list-item><text:p>Item one before</text:p></text:list-item>
  <text:list-item><text:p>Item two</text:p></text:list-item></text:list>
  <text:h text:outline-level="1">Heading before</text:h><text:p>Last</text:p>)");
  // The outline style goes into office:styles. The model does not hold it, so only writing back
  // into the parsed DocumentFile keeps it.
  file.replace(
      file.find("</office:styles>"), 0,
      R"(<text:outline-style style:name="Outline"><text:outline-level-style text:level="1" style:num-format="1"/></text:outline-style>)");
  // read and written as the host keeps a file: its parts the model does not hold (the outline style) stay
  WordDoc d;
  // Parsed as a DocumentFile and read into the content, so that WriteDocument can later write into
  // this same parsed file.
  auto opened = office::DocumentFile::Parse(file, office::Host::Word, "breaks");
  ReadDocument(d.content(), *opened);
  for (const char* in : {"Item one ", "Heading "}) {
    // Just after "Item one " and "Heading ", mid-paragraph, before the word "before".
    const long at = static_cast<long>(d.Text().find(in) + std::string(in).size());
    d.Range(at, at).Call("Select");
    d.sel.Call("InsertBreak", wdPageBreak);
  }
  // Each paragraph's ListString, in paragraph order.
  auto labels = [](WordDoc& w) {
    std::vector<std::string> out;
    com::Object ps = w.doc.Get("Paragraphs").ToObject();
    for (long i = 1; i <= ps.Get("Count").ToLong(); ++i)
      out.push_back(ps.Call("Item", i)
                        .ToObject()
                        .Get("Range")
                        .ToObject()
                        .Get("ListFormat")
                        .ToObject()
                        .Get("ListString")
                        .ToString());
    return out;
  };
  const std::vector<std::string> numbers = labels(d);
  // Still four paragraphs: the breaks split none, the list items and heading keep their numbers,
  // and the last paragraph has none.
  EXPECT_EQ((std::vector<std::string>{"1.", "2.", "1", ""}), numbers);
  // Two breaks make three pages.
  EXPECT_EQ(3, LaidOut(d.content()).pageCount());
  WriteDocument(d.content(), *opened);
  const std::string saved = opened->Serialize();
  EXPECT_EQ(saved.find("page-break"), std::string::npos) << saved;
  WordDoc r;
  auto again = office::DocumentFile::Parse(saved, office::Host::Word, "breaks");
  ReadDocument(r.content(), *again);
  EXPECT_EQ(d.Text(), r.Text());
  EXPECT_EQ(numbers, labels(r));
  EXPECT_EQ(3, LaidOut(r.content()).pageCount());
  // saved again as it was read; edited before a break, each part once
  WriteDocument(r.content(), *again);
  // the part before the break is no heading
  for (const std::string& xml : {saved, again->Serialize()})
    for (std::size_t at = xml.find("<text:h "); at != std::string::npos; at = xml.find("<text:h ", at + 1))
      EXPECT_EQ(std::string::npos, xml.substr(at, xml.find('>', at) - at).find("kz:break")) << xml.substr(at, 120);
  {
    WordDoc same;
    ReadDocument(same.content(), *office::DocumentFile::Parse(again->Serialize(), office::Host::Word, "breaks"));
    EXPECT_EQ(r.Text(), same.Text());
  }
  // Text is inserted at the start of each broken paragraph, so those paragraphs are written anew;
  // their numbers must still read back unchanged.
  for (const char* in : {"Item one ", "Heading "}) {
    const long at = static_cast<long>(r.Text().find(in));
    r.Range(at, at).Call("InsertBefore", "New ");
  }
  WriteDocument(r.content(), *again);
  WordDoc e;
  ReadDocument(e.content(), *office::DocumentFile::Parse(again->Serialize(), office::Host::Word, "breaks"));
  EXPECT_EQ(r.Text(), e.Text());
  EXPECT_EQ(numbers, labels(e));
  // LibreOffice starts the same pages
  KITRA_REQUIRE_LIBREOFFICE();
  // The process id keeps concurrent runs from sharing a folder.
  const auto dir = std::filesystem::temp_directory_path() / ("kitra_word_breaks_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "breaks.fodt") << saved;
  testing_support::LibreOffice lo;
  ASSERT_TRUE(lo.Convert((dir / "breaks.fodt").string(), "pdf", dir.string())) << lo.LastOutput();
  const std::vector<std::string> pages = testing_support::PdfPageTexts((dir / "breaks.pdf").string());
  std::filesystem::remove_all(dir);
  // Page 1 holds "Item one" but not the "before" after its break. Page 2 starts with that
  // "before", then "Item two" and the heading. Page 3 holds the heading's "before" and "Last".
  ASSERT_EQ(3u, pages.size());
  EXPECT_NE(pages[0].find("Item one"), std::string::npos) << pages[0];
  EXPECT_EQ(pages[0].find("before"), std::string::npos) << pages[0];
  EXPECT_LT(pages[1].find("before"), pages[1].find("Item two")) << pages[1];
  EXPECT_NE(pages[1].find("Heading"), std::string::npos) << pages[1];
  EXPECT_NE(pages[2].find("before"), std::string::npos) << pages[2];
  EXPECT_NE(pages[2].find("Last"), std::string::npos) << pages[2];
}

TEST(PageRoom, TablesTakeTheirColumnWidthsAndRepeatTheirHeadingRows) {
  ui::Application();
  std::string rows;
  // 80 body rows under one heading row, enough to run over several pages.
  for (int i = 1; i <= 80; ++i)
    rows += "<table:table-row><table:table-cell><text:p>" + std::to_string(i) + "</text:p></table:table-cell><table:table-cell><text:p>Item " +
            std::to_string(i) + "</text:p></table:table-cell></table:table-row>";
  // A 4-inch table of a 1-inch and a 3-inch column, with its first row in table-header-rows.
  std::string xml = Odf(R"(<style:page-layout style:name="pm1"/>
  <style:style style:name="Table1" style:family="table"><style:table-properties style:width="4in" table:align="left"/></style:style>
  <style:style style:name="Table1.A" style:family="table-column"><style:table-column-properties style:column-width="1in" style:rel-column-width="16383*"/></style:style>
  <style:style style:name="Table1.B" style:family="table-column"><style:table-column-properties style:column-width="3in" style:rel-column-width="49152*"/></style:style>)",
                        "",
                        R"(<table:table table:name="Table1" table:style-name="Table1"><table:table-column table:style-name="Table1.A"/>
  <table:table-column table:style-name="Table1.B"/><table:table-header-rows><table:table-row><table:table-cell><text:p>No.</text:p></table:table-cell>
  <table:table-cell><text:p>Heading</text:p></table:table-cell></table:table-row></table:table-header-rows>)" +
                            rows + "</table:table><text:p/>");
  // Odf declares no table namespace, so it is spliced into the root element just before the fo
  // declaration.
  xml.replace(xml.find("xmlns:fo="), 0, "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" ");
  WordDoc d;
  d.content().state() = LoadFlatOdf(xml)->state();
  auto check = [](const Content& c) {
    const PageLayout l = LaidOut(c);
    const layout::Block& t = l.blocks().front();
    // 81 is the heading row plus 80; 96 and 288 pixels are the 1-inch and 3-inch columns.
    ASSERT_EQ(81u, t.rows.size());
    EXPECT_NEAR(96, t.rows[0].cells[0].right - t.rows[0].cells[0].left, 0.01);
    EXPECT_NEAR(288, t.rows[0].cells[1].right - t.rows[0].cells[1].left, 0.01);
    ASSERT_GT(t.lastPage, 0);
    // the heading row again at the top of each page after the first, the rows below it
    ASSERT_EQ(static_cast<std::size_t>(t.lastPage), t.repeats().size());
    for (std::size_t k = 0; k < t.repeats().size(); ++k) {
      // Each repeat sits at the body's top on page k + 1. Page 0's geometry serves for every page,
      // since all pages here use the one page layout.
      const double bodyTop = l.page(static_cast<int>(k) + 1).top + l.pageGeometry(0).top;
      EXPECT_DOUBLE_EQ(bodyTop, t.repeats()[k]);
      // The first row at or below that top is the next body row, directly under the repeated
      // heading's height.
      const auto first = std::find_if(t.rows.begin(), t.rows.end(), [&](const layout::Row& r) { return r.top >= bodyTop; });
      ASSERT_NE(first, t.rows.end());
      EXPECT_DOUBLE_EQ(bodyTop + t.rows[0].height, first->top);
    }
  };
  check(d.content());
  com::Object table = d.doc.Get("Tables").ToObject().Call("Item", 1).ToObject();
  com::Object tableRows = table.Get("Rows").ToObject();
  // A heading row reports -1 (true in the object model) and a plain row 0; the Rows collection
  // reports kUndefined because its rows differ.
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
  // A second layout, kept across the edits below and updated in place each time; after each edit
  // its rows must equal a fresh LaidOut's.
  kept.Update(d.content(), {});
  while (kept.ShapeSome(64)) {
  }
  // Collects each row's top and height and the y of every cell line, so any change of spacing
  // inside a cell shows up.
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
  // The last position before the final paragraph mark; an endnote there changes the document
  // without touching the table.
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
  // With row 2 also marked as a heading, the table has two heading rows.
  EXPECT_EQ(2, d.content().state().tables.begin()->second.headingRows);
  // Row 3 extends the heading rows to 3. Row 5, below the plain row 4, is not counted, as the next
  // check shows.
  tableRows.Call("Item", 3).ToObject().Let("HeadingFormat", true);
  tableRows.Call("Item", 5).ToObject().Let("HeadingFormat", true);  // below rows that do not repeat
  EXPECT_EQ(3, d.content().state().tables.begin()->second.headingRows);
  // Clearing HeadingFormat on the whole collection leaves no heading rows and no repeats.
  tableRows.Let("HeadingFormat", false);
  EXPECT_EQ(0, d.content().state().tables.begin()->second.headingRows);
  EXPECT_TRUE(LaidOut(d.content()).blocks().front().repeats().empty());
}

TEST(PageRoom, FootnotesGoToTheFootOfTheirPageAndEndnotesToTheEnd) {
  ui::Application();
  WordDoc d;
  std::string text;
  // 70 paragraphs span two pages.
  for (int i = 0; i < 70; ++i) text += "Procedure " + std::to_string(i) + "\r";
  d.Type(text);
  // The offset of "Procedure 60", which falls on the second page.
  const long mid = static_cast<long>(d.Text().find("Procedure 60"));
  com::Object foot = d.doc.Get("Footnotes").ToObject(), end = d.doc.Get("Endnotes").ToObject();
  // Position 9 lies inside the first paragraph, "Procedure 0". With each paragraph 12 characters
  // long, the endnote at 20 falls in the second.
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
    // A note ends no lower than the page's bottom margin, and every body block starting on that
    // page ends at least kNoteSeparator above the note's top.
    EXPECT_LE(f.top + f.height(), pageTop + g.height - g.bottom + 0.01);
    for (const layout::Block& b : l.blocks())
      if (b.firstPage == f.page) {
        EXPECT_LE(b.bottom, f.top - layout::kNoteSeparator + 0.01) << b.start;
      }
  }
  EXPECT_EQ(0, l.footnotes()[0].page);
  EXPECT_EQ(1, l.footnotes()[1].page);
  // each note's text starts with its number, raised as its reference is
  EXPECT_EQ("1Footnote on the first page", l.footnotes()[0].blocks.front().paragraph->text().trimmed().toStdString());
  ASSERT_EQ(1u, l.endnotes().size());
  const layout::Paragraph& note = *l.endnotes().front().paragraph;
  EXPECT_EQ("iThe endnote", note.text().trimmed().toStdString());
  // The endnote comes below the last body block.
  EXPECT_GT(l.endnotes().front().top, l.blocks().back().bottom);
  EXPECT_EQ(QTextCharFormat::AlignSuperScript, note.formats.front().format.verticalAlignment());
  // The reference mark at position 9 must be superscript: some format range starting at its index
  // within the paragraph raises it.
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
  // Moves the selection to the end, adds an empty-type field with the given code there, then types
  // a blank so the next field follows it.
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
  // Every result is marked stale first, so only the fields the update touches change.
  for (auto& [id, f] : d.content().state().fields) f.result = "stale";
  // The file's name and its full path; FILENAME, with no switch, takes the name alone.
  UpdatePrintedFields(d.content(), "Renamed Letter.doc", "C:\\Work\\Renamed Letter.doc");
  std::map<std::string, std::string> results;
  // Results are keyed by the code's keyword, so the DATE code with its picture switch is found
  // under "DATE".
  for (const auto& [id, f] : d.content().state().fields) results[FieldKeyword(f.code)] = f.result;
  // Today's date in the field's own picture, d MMMM yyyy, formatted through vb with the same
  // pattern.
  EXPECT_EQ(vb::FormatDate(vb::Date(), "d mmmm yyyy"), results["DATE"]);
  EXPECT_EQ("Renamed Letter.doc", results["FILENAME"]);
  EXPECT_EQ("stale", results["PAGE"]);  // the layout shows the page's number
  const std::string saved = SaveFlatOdf(d.content());
  // The date picture is written as a number style of day, long textual month and long year.
  for (const char* element : {"<text:page-number text:select-page=\"current\"", "<text:page-count", "<text:file-name",
                              "<number:day/>", "<number:month number:style=\"long\" number:textual=\"true\"/>",
                              "<number:year number:style=\"long\"/>"})
    EXPECT_NE(saved.find(element), std::string::npos) << element << "\n" << saved;
  // read again, the same fields
  WordDoc r;
  r.content().state() = LoadFlatOdf(saved)->state();
  // The codes are compared as sets, so the order the fields come back in does not matter.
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
    // The shape is added straight to the content's state inside a Content::Edit scope, after
    // Touch, not through the object model.
    Content::Edit edit(c);
    c.Touch();
    Shape sh;
    sh.id = c.NewId();
    sh.name = "Tickmark 1";
    // A 12 by 12 tickmark with left 300 and top 2, not wrapped, anchored at position 0 of the main
    // story.
    sh.width = sh.height = 12;
    sh.left = 300;
    sh.top = 2;
    sh.wrapType = wdWrapNone;
    sh.anchorStory = kMainStory;
    sh.anchor = 0;
    // Filled pure red so its pixels can be found in LibreOffice's rendering by colour alone.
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
  // Page 1 of the PDF is rendered at 96 dots per inch, the scale of the layout's pixels.
  ASSERT_TRUE(testing_support::PdfPagePng((dir / "tick.pdf").string(), 1, 96, (dir / "tick.png").string()));
  const QImage page((dir / "tick.png").string().c_str());
  ASSERT_FALSE(page.isNull());
  QRect theirs;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor px = page.pixelColor(x, y);
      // Strongly red pixels are joined into one bounding rectangle.
      if (px.red() > 200 && px.green() < 80 && px.blue() < 80) theirs |= QRect(x, y, 1, 1);
    }
  ASSERT_FALSE(theirs.isEmpty());
  // Within 3 pixels at both the left and the top.
  EXPECT_NEAR(ours.left(), theirs.left(), 3);
  EXPECT_NEAR(ours.top(), theirs.top(), 3);
  // The folder is kept when a check failed, so the files are left to look at.
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

// A file of another program whose paragraphs change the page style: a first page of its own
// followed by the plain page style, a landscape page in the middle, the plain pages again.
std::string PageStylesFile(const std::string& landscapeBody) {
  // 70 cover lines open with PF, which starts the First Page master whose next style is Standard.
  // PL starts the landscape Wide master on landscapeBody, and PS returns to Standard.
  std::string body = "<text:p text:style-name=\"PF\">Cover line 1</text:p>";
  for (int i = 2; i <= 70; ++i) body += "<text:p>Cover line " + std::to_string(i) + "</text:p>";
  body += "<text:p text:style-name=\"PL\">" + landscapeBody + "</text:p><text:p>Wide line 2</text:p>";
  body += "<text:p text:style-name=\"PS\">Back line 1</text:p><text:p>Back line 2</text:p>";
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles><style:style style:name="Standard" style:family="paragraph">
  <style:text-properties fo:font-family="'Liberation Serif'" fo:font-size="12pt"/></style:style></office:styles>
 <office:automatic-styles>
  <style:style style:name="PF" style:family="paragraph" style:parent-style-name="Standard" style:master-page-name="First_20_Page"/>
  <style:style style:name="PL" style:family="paragraph" style:parent-style-name="Standard" style:master-page-name="Wide"/>
  <style:style style:name="PS" style:family="paragraph" style:parent-style-name="Standard" style:master-page-name="Standard"/>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in"
    fo:margin-top="0.5in" fo:margin-bottom="0.5in" fo:margin-left="1in" fo:margin-right="1in"/>
   <style:header-style><style:header-footer-properties fo:min-height="0in" fo:margin-bottom="0.25in"/></style:header-style>
   <style:footer-style><style:header-footer-properties fo:min-height="0in" fo:margin-top="0.25in"/></style:footer-style></style:page-layout>
  <style:page-layout style:name="pm2"><style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in"
    fo:margin-top="2in" fo:margin-bottom="0.5in" fo:margin-left="1in" fo:margin-right="1in"/>
   <style:header-style><style:header-footer-properties fo:min-height="0in" fo:margin-bottom="0.25in"/></style:header-style>
   <style:footer-style><style:header-footer-properties fo:min-height="0in" fo:margin-top="0.25in"/></style:footer-style></style:page-layout>
  <style:page-layout style:name="pm3"><style:page-layout-properties fo:page-width="11in" fo:page-height="8.5in"
    style:print-orientation="landscape" fo:margin-top="0.75in" fo:margin-bottom="0.5in" fo:margin-left="0.75in" fo:margin-right="0.75in"/>
   <style:footer-style><style:header-footer-properties fo:min-height="0in" fo:margin-top="0.25in"/></style:footer-style></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>Plain header</text:p></style:header>
   <style:footer><text:p>Plain footer</text:p></style:footer></style:master-page>
  <style:master-page style:name="First_20_Page" style:display-name="First Page" style:page-layout-name="pm2" style:next-style-name="Standard">
   <style:header><text:p>Cover header</text:p></style:header><style:footer><text:p>Cover footer</text:p></style:footer></style:master-page>
  <style:master-page style:name="Wide" style:page-layout-name="pm3"><style:footer><text:p>Wide footer</text:p></style:footer></style:master-page>
 </office:master-styles>
 <office:body><office:text>)" +
         body + "</office:text></office:body></office:document>";
}

// What each page of a layout is: its size, the top of its body, its header's and footer's text.
struct PageSeen {
  // Page size and body top are in layout pixels; `first` is the text of the first paragraph that
  // begins on the page, and the defaulted == compares every field.
  double width, height, bodyTop;
  std::string header, footer, first;
  bool operator==(const PageSeen&) const = default;
};

// bodyTop starts at -1 and is filled once, from the first paragraph block whose first page is this
// one; a page with none keeps -1 and an empty `first`.
std::vector<PageSeen> PagesSeen(const Content& c, const PageLayout& l) {
  auto text = [&](const std::vector<layout::Block>& blocks) {
    std::string out;
    // Header and footer blocks are read from their own story, not the main one.
    for (const layout::Block& b : blocks)
      if (b.paragraph) out += c.Text(b.paragraph->story, b.paragraph->start, b.paragraph->end);
    return out;
  };
  std::vector<PageSeen> out;
  for (int page = 0; page < l.pageCount(); ++page) {
    const layout::Geometry g = l.pageGeometry(page);
    PageSeen seen{g.width, g.height, -1, text(l.header(page)), text(l.footer(page)), {}};
    for (const layout::Block& b : l.blocks())
      if (b.paragraph && b.firstPage == page && seen.bodyTop < 0) {
        seen.bodyTop = b.top - l.page(page).top;
        seen.first = c.Text(kMainStory, b.start, b.end);
        // Paragraph marks and form feeds are removed so that only the words are compared.
        seen.first.erase(
            std::remove_if(seen.first.begin(), seen.first.end(), [](char ch) { return ch == '\r' || ch == '\f'; }),
            seen.first.end());
      }
    out.push_back(seen);
  }
  return out;
}

TEST(PageRoom, AParagraphNamingAPageStyleStartsASectionInIt) {
  ui::Application();
  WordDoc d;
  auto opened = office::DocumentFile::Parse(PageStylesFile("Wide line 1"), office::Host::Word, "styles");
  ReadDocument(d.content(), *opened);
  // Word's sections: the first with a first page of its own, the landscape one, the plain one again
  com::Object sections = d.doc.Get("Sections").ToObject();
  // Three sections: cover with plain pages, landscape, then plain again.
  ASSERT_EQ(3, sections.Get("Count").ToLong());
  auto setup = [&](long k) { return sections.Call("Item", k).ToObject().Get("PageSetup").ToObject(); };
  auto side = [&](long k, const char* which, long index) {
    return sections.Call("Item", k)
        .ToObject()
        .Get(which)
        .ToObject()
        .Call("Item", index)
        .ToObject()
        .Get("Range")
        .ToObject()
        .Get("Text")
        .ToString();
  };
  // Section 1 holds both page styles: the cover's header as its first-page header, and the plain
  // one as the one indexed wdHeaderFooterPrimary.
  EXPECT_TRUE(setup(1).Get("DifferentFirstPageHeaderFooter").ToBool());
  EXPECT_EQ("Cover header", side(1, "Headers", wdHeaderFooterFirstPage));
  EXPECT_EQ("Plain header", side(1, "Headers", wdHeaderFooterPrimary));
  EXPECT_EQ(wdOrientLandscape, setup(2).Get("Orientation").ToLong());
  // 792 points is 11 inches.
  EXPECT_DOUBLE_EQ(792, setup(2).Get("PageWidth").ToDouble());
  EXPECT_EQ("Wide footer", side(2, "Footers", wdHeaderFooterPrimary));
  EXPECT_EQ(wdOrientPortrait, setup(3).Get("Orientation").ToLong());
  EXPECT_EQ("Plain header", side(3, "Headers", wdHeaderFooterPrimary));
  // The second landscape paragraph lies in section 2 as well.
  EXPECT_EQ(2, d.Range(static_cast<long>(d.Text().find("Wide line 2")), static_cast<long>(d.Text().find("Wide line 2")))
                   .Get("Sections")
                   .ToObject()
                   .Call("Item", 1)
                   .ToObject()
                   .Get("Index")
                   .ToLong());

  // the pages: the cover's own margins and header, then the plain pages, landscape, plain again
  // (the cover's body holds 38 lines exactly)
  const PageLayout l = LaidOut(d.content());
  const std::vector<PageSeen> pages = PagesSeen(d.content(), l);
  ASSERT_EQ(4u, pages.size());
  const double header = l.header(0).back().bottom;
  EXPECT_EQ("Cover header", pages[0].header);
  // The cover's 2-inch margin is 192 pixels, then the header's height, then its 24-pixel spacing;
  // the plain page has 48 pixels in place of the 192.
  EXPECT_DOUBLE_EQ(2 * 96 + header + 24, pages[0].bodyTop);
  EXPECT_EQ("Plain header", pages[1].header);
  EXPECT_DOUBLE_EQ(48 + l.header(1).back().bottom + 24, pages[1].bodyTop);
  EXPECT_EQ((std::pair{11.0 * 96, 8.5 * 96}), (std::pair{pages[2].width, pages[2].height}));
  EXPECT_EQ("", pages[2].header);
  EXPECT_EQ("Wide footer", pages[2].footer);
  EXPECT_EQ("Wide line 1", pages[2].first);
  // The landscape page has no header, so its body starts at its 0.75in margin, 72 pixels.
  EXPECT_DOUBLE_EQ(72, pages[2].bodyTop);
  EXPECT_EQ((std::pair{8.5 * 96, 11.0 * 96}), (std::pair{pages[3].width, pages[3].height}));
  EXPECT_EQ("Plain header", pages[3].header);
  EXPECT_EQ("Back line 1", pages[3].first);
  ExpectBodyClear(l);

  // saved as other programs keep page styles (edited, so that the paragraphs are written anew,
  // and as read), read back the same pages
  const long wide = static_cast<long>(d.Text().find("Wide line 1"));
  for (bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "edited" : "as read");
    auto file = office::DocumentFile::Parse(PageStylesFile("Wide line 1"), office::Host::Word, "styles");
    WordDoc f;
    ReadDocument(f.content(), *file);
    // Replaces "Wide", 4 characters, with "Broad", so that paragraph is written anew.
    if (edit) f.Range(wide, wide + 4).Let("Text", "Broad");
    WriteDocument(f.content(), *file);
    const std::string saved = file->Serialize();
    // Section boundaries are written as paragraphs naming master pages, not as anything called
    // section-break.
    EXPECT_EQ(std::string::npos, saved.find("section-break")) << saved;
    WordDoc r;
    ReadDocument(r.content(), *office::DocumentFile::Parse(saved, office::Host::Word, "styles"));
    EXPECT_EQ(f.Text(), r.Text());
    EXPECT_EQ(PagesSeen(f.content(), LaidOut(f.content())), PagesSeen(r.content(), LaidOut(r.content())));
    EXPECT_EQ(3u, r.content().state().sections.size());
  }

  // a section break made in the host, its section landscape: saved so that other programs start
  // the page style there
  WordDoc h;
  h.Type("Portrait text");
  h.sel.Call("InsertBreak", wdSectionBreakNextPage);
  h.Type("Landscape text");
  h.doc.Get("Sections")
      .ToObject()
      .Call("Item", 2)
      .ToObject()
      .Get("PageSetup")
      .ToObject()
      .Let("Orientation", wdOrientLandscape);
  const std::string made = SaveFlatOdf(h.content());
  EXPECT_EQ(std::string::npos, made.find("section-break")) << made;
  // The second section gets a master page of its own, Kz_Section_2, named on its first paragraph.
  EXPECT_NE(std::string::npos, made.find("style:master-page-name=\"Kz_Section_2\"")) << made;
  WordDoc back;
  back.content().state() = LoadFlatOdf(made)->state();
  EXPECT_EQ(h.Text(), back.Text());
  EXPECT_EQ(PagesSeen(h.content(), LaidOut(h.content())), PagesSeen(back.content(), LaidOut(back.content())));

  // LibreOffice lays out the saved files on the same pages
  KITRA_REQUIRE_LIBREOFFICE();
  // Writes the host's document back into the file it was parsed from.
  WriteDocument(d.content(), *opened);
  const auto dir = std::filesystem::temp_directory_path() / ("kitra_word_page_styles_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "styles.fodt") << opened->Serialize();
  std::ofstream(dir / "made.fodt") << made;
  testing_support::LibreOffice lo;
  // Both files are converted in one call.
  ASSERT_TRUE(lo.Convert({(dir / "styles.fodt").string(), (dir / "made.fodt").string()}, "pdf", dir.string()))
      << lo.LastOutput();
  const std::vector<std::string> theirs = testing_support::PdfPageTexts((dir / "styles.pdf").string());
  ASSERT_EQ(pages.size(), theirs.size());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // Each of LibreOffice's pages contains the first paragraph, header and footer that our layout
    // shows on it.
    EXPECT_NE(std::string::npos, theirs[p].find(pages[p].first))
        << "page " << p + 1 << " starts with " << pages[p].first << ": " << theirs[p];
    for (const std::string& side : {pages[p].header, pages[p].footer})
      EXPECT_NE(std::string::npos, theirs[p].find(side)) << "page " << p + 1 << ": " << theirs[p];
  }
  std::vector<std::pair<double, double>> sizes;
  for (const testing_support::PdfPage& p : testing_support::PdfPages((dir / "made.pdf").string()))
    sizes.emplace_back(p.width, p.height);
  // 612 by 792 points is a portrait Letter page, followed by the same page turned landscape.
  EXPECT_EQ((std::vector<std::pair<double, double>>{{612, 792}, {792, 612}}), sizes);
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

// A paragraph of the text "Dear Sirs, " and `words` in a span of text properties `span` (and `after`
// after it), on a Letter page with 1-inch margins.
std::string SpanFile(const std::string& span, const std::string& words, const std::string& after = "") {
  // "Dear Sirs, " is 11 characters, so the span begins at position 11; `after` is in the
  // paragraph's own style.
  return Odf(
      R"(<style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="1in" fo:margin-bottom="1in"
    fo:margin-left="1in" fo:margin-right="1in"/></style:page-layout>
   <style:style style:name="P1" style:family="paragraph" style:parent-style-name="Standard">
    <style:text-properties fo:font-family="'Times New Roman'" fo:font-size="12pt"/></style:style>
   <style:style style:name="T1" style:family="text"><style:text-properties )" +
          span + R"(/></style:style>)",
      "",
      "<text:p text:style-name=\"P1\">Dear Sirs, <text:span text:style-name=\"T1\">" + words + "</text:span>" + after +
          "</text:p>");
}

// The first page of LibreOffice's print of a flat file (none where LibreOffice fails).
testing_support::PdfPage LibreOfficePage(const std::string& xml, const std::string& stem) {
  // EXPECT rather than ASSERT is used, so a failed conversion returns an empty page instead of
  // leaving early; the folder is removed before returning.
  const auto dir = std::filesystem::temp_directory_path() / ("kitra_word_" + stem + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / (stem + ".fodt")) << xml;
  testing_support::LibreOffice lo;
  EXPECT_TRUE(lo.Convert((dir / (stem + ".fodt")).string(), "pdf", dir.string())) << lo.LastOutput();
  const std::vector<testing_support::PdfPage> pages = testing_support::PdfPages((dir / (stem + ".pdf")).string());
  std::filesystem::remove_all(dir);
  return pages.empty() ? testing_support::PdfPage{} : pages.front();
}

// Small capitals: lower-case letters drawn as smaller capitals, the lines broken where LibreOffice
// breaks them.
TEST(PageRoom, SmallCapitalsAreDrawnAsCapitalsAndBreakLinesAsOtherProgramsDo) {
  ui::Application();
  std::string words;
  // Four copies of one sentence, so the paragraph runs to several lines.
  for (int i = 0; i < 4; ++i)
    words +=
        "The engagement of M\xC3\xBCller and S\xC3\xB8n, chartered accountants, covers the audit of the "
        "financial statements of the company and of its subsidiaries for the year. ";
  const std::string xml = SpanFile(R"(fo:font-variant="small-caps")", words);
  WordDoc d;
  d.content().state() = LoadFlatOdf(xml)->state();
  const PageLayout l = LaidOut(d.content());
  const layout::Paragraph& p = *l.blocks().front().paragraph;
  ASSERT_TRUE(p.shaped);
  // each line's words as drawn
  std::vector<std::string> ours;
  // Each line's text as shaped, taken by its start and length in the paragraph's text.
  for (int i = 0; i < p.shaped->lineCount(); ++i) {
    const QTextLine line = p.shaped->lineAt(i);
    ours.push_back(
        testing_support::Squeezed(p.text().mid(line.textStart(), line.textLength()).trimmed().toStdString()));
  }
  ASSERT_GT(ours.size(), 3u);
  // The first line starts with the plain words, followed by the span's words in capitals.
  EXPECT_EQ(0u, ours.front().find("Dear Sirs, THE ENGAGEMENT OF M\xC3\x9CLLER AND S\xC3\x98N,")) << ours.front();
  // capitals of their own as large as the font (16 pixels), the others four fifths of it
  std::set<int> sizes;
  for (const QTextLayout::FormatRange& r : p.formats) sizes.insert(r.format.font().pixelSize());
  // 13 is the small capitals' size: 16 * 4/5 = 12.8, rounded.
  EXPECT_EQ((std::set<int>{13, 16}), sizes);

  KITRA_REQUIRE_LIBREOFFICE();
  std::vector<std::string> theirs;
  double y = -1;
  // PDF words are grouped into lines: a word whose bottom differs from the current line's by more
  // than 2 starts a new line.
  for (const testing_support::PdfWord& w : LibreOfficePage(xml, "caps").words) {
    if (theirs.empty() || std::abs(w.yMax - y) > 2) {
      theirs.emplace_back();
      y = w.yMax;
    }
    theirs.back() += (theirs.back().empty() ? "" : " ") + w.text;
  }
  // (pdftotext cuts a word where its letters change size: the lines are compared without blanks)
  auto unblanked = [](std::vector<std::string> lines) {
    for (std::string& line : lines) line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    return lines;
  };
  EXPECT_EQ(unblanked(theirs), unblanked(ours));
}

// The room between letters (Font.Spacing, fo:letter-spacing): after each letter of the text, blanks
// and small capitals too, as LibreOffice's print measures; letters drawn closer where it is
// negative. Where the text after such a span starts, beside LibreOffice's print.
TEST(PageRoom, LettersAreSpacedApartOrDrawnCloserAsOtherProgramsDo) {
  ui::Application();
  const std::string words = "The engagement of M\xC3\xBCller and S\xC3\xB8n";  // 32 letters and blanks
  const struct {
    const char* name;
    const char* span;  // the span's text properties
    double spacing;    // Font.Spacing of the span (points)
  } cases[] = {
      {"plain", "", 0},
      {"spaced apart", R"(fo:letter-spacing="0.0201in")", 1.4472},
      {"small capitals spaced apart", R"(fo:font-variant="small-caps" fo:letter-spacing="0.0201in")", 1.4472},
      {"drawn closer", R"(fo:letter-spacing="-0.5pt")", -0.5},
      {"spaced far apart", R"(fo:letter-spacing="3pt")", 3},
  };
  std::vector<double> ours;  // where "|" after the span starts, in points from the page's left
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    d.content().state() = LoadFlatOdf(SpanFile(c.span, words, "|"))->state();
    // Range(12, 20) lies inside the span, which starts at 11; 0.0201in is 0.0201 * 72 = 1.4472
    // points.
    EXPECT_NEAR(c.spacing, d.Range(12, 20).Get("Font").ToObject().Get("Spacing").ToDouble(), 1e-4);
    const PageLayout l = LaidOut(d.content());
    const layout::Paragraph& p = *l.blocks().front().paragraph;
    ASSERT_TRUE(p.shaped);
    ASSERT_EQ(1, p.shaped->lineCount());
    const int bar = static_cast<int>(p.text().indexOf('|'));
    // 72 points of left margin plus the bar's x in pixels times 0.75, the points per pixel at 96
    // per inch.
    ours.push_back(72 + p.shaped->lineAt(0).cursorToX(bar) * 0.75);
  }
  // 32 letters and blanks, each with its room after it
  EXPECT_NEAR(ours[0] + 32 * 1.4472, ours[1], 0.5);
  EXPECT_NEAR(ours[0] - 32 * 0.5, ours[3], 0.5);
  EXPECT_NEAR(ours[0] + 32 * 3, ours[4], 0.5);

  KITRA_REQUIRE_LIBREOFFICE();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    double theirs = -1;
    // Only the first PDF word ending with the bar is taken.
    for (const testing_support::PdfWord& w : LibreOfficePage(SpanFile(cases[i].span, words, "|"), "spacing").words)
      if (const std::size_t at = w.text.find('|'); at != std::string::npos && at + 1 == w.text.size() && theirs < 0)
        theirs = w.xMax - 1.2;  // the bar's advance is 2.4 points: its middle less half of it
    ASSERT_GT(theirs, 0);
    // Within 1.5 points of LibreOffice's position.
    EXPECT_NEAR(theirs, ours[i], 1.5);
  }
}

TEST(PageRoom, PageNumbersOfTheModelAreThePrintedPages) {
  ui::Application();
  // Three sizes, each with enough paragraphs to run past one page.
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
    // The last position before the final paragraph mark, which lies on the last page.
    com::Object end = d.Range(d.content().Length(kMainStory) - 1, d.content().Length(kMainStory) - 1);
    // The object model's page count, the end's page number and PrintedPages' count must all equal
    // the layout's.
    EXPECT_EQ(l.pageCount(), end.Call("Information", wdNumberOfPagesInDocument).ToLong());
    EXPECT_EQ(l.pageCount(), end.Call("Information", wdActiveEndPageNumber).ToLong());
    EXPECT_EQ(l.pageCount(), static_cast<int>(d.content().PrintedPages(false).size()));
    // the first paragraph of the second page
    const layout::Block* second = nullptr;
    for (const layout::Block& b : l.blocks())
      if (!second && b.firstPage == 1) second = &b;
    ASSERT_NE(second, nullptr);
    // The second page's first paragraph begins on page 2, and the position just before it is still
    // on page 1.
    EXPECT_EQ(2, d.Range(second->start, second->start).Call("Information", wdActiveEndPageNumber).ToLong());
    EXPECT_EQ(1, d.Range(second->start - 1, second->start - 1).Call("Information", wdActiveEndPageNumber).ToLong());
    // the page's printed text starts with that paragraph
    const std::string printed = d.content().PrintedPages(false)[1];
    // PrintedPages(false)[1] is page 2's text, and it must begin with that paragraph's text.
    EXPECT_EQ(0u, printed.find(d.content().Text(kMainStory, second->start, second->end))) << printed.substr(0, 40);
  }
}

}  // namespace
}  // namespace office::word::testing
