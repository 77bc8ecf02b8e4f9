// The print layout of documents of several sections: each page's size, the section it belongs to and
// the header it shows, as the section breaks, page setups and LinkToPrevious say; laid out again
// after edits as a fresh layout lays it out.
#include "page_layout.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "office/document_file.h"
#include "office/word/odf_text.h"
#include "page_paint.h"
#include "ui/app.h"
#include "word_fixture.h"

namespace office::word::testing {
namespace {

using layout::PageLayout;

com::Object Section(WordDoc& d, long i) { return d.doc.Get("Sections").ToObject().Call("Item", i).ToObject(); }
com::Object Header(WordDoc& d, long section, long index) {
  return Section(d, section).Get("Headers").ToObject().Call("Item", index).ToObject();
}
// A header of the section's own, no longer the previous section's.
void SetHeader(WordDoc& d, long section, long index, const std::string& text) {
  Header(d, section, index).Let("LinkToPrevious", false);
  Header(d, section, index).Get("Range").ToObject().Let("Text", text);
}
void Break(WordDoc& d, int type) { d.sel.Call("InsertBreak", type); }

std::string Shown(const std::vector<layout::Block>& blocks) {
  std::string out;
  for (const layout::Block& b : blocks)
    if (b.paragraph) out += b.paragraph->text().trimmed().toStdString();
  return out;
}

// Each page as "width x height, section, header" (sizes in points).
std::vector<std::string> Pages(const PageLayout& l) {
  std::vector<std::string> out;
  for (int p = 0; p < l.pageCount(); ++p) {
    const layout::Geometry& g = l.pageGeometry(p);
    std::ostringstream s;
    s << g.width / layout::kPxPerPt << "x" << g.height / layout::kPxPerPt << " s" << l.page(p).section + 1 << " "
      << Shown(l.header(p));
    out.push_back(s.str());
  }
  return out;
}

PageLayout LaidOut(const Content& c) {
  PageLayout l;
  l.Update(c, {});
  while (l.ShapeSome(64)) {
  }
  return l;
}

TEST(PageLayout, EachSectionHasItsPagesSetupAndHeaders) {
  ui::Application();
  const struct {
    const char* name;
    std::function<void(WordDoc&)> make;
    std::vector<std::string> pages;
  } cases[] = {
      {"a landscape section after a portrait one, each with its header",
       [](WordDoc& d) {
         SetHeader(d, 1, wdHeaderFooterPrimary, "Engagement letter");
         d.Type("Dear client");
         Break(d, wdSectionBreakNextPage);
         d.Type("Fee schedule");
         Section(d, 2).Get("PageSetup").ToObject().Let("Orientation", wdOrientLandscape);
         SetHeader(d, 2, wdHeaderFooterPrimary, "Schedule A");
       },
       {"612x792 s1 Engagement letter", "792x612 s2 Schedule A"}},
      {"a continuous break stays on the page; a page break goes on in the second section",
       [](WordDoc& d) {
         SetHeader(d, 1, wdHeaderFooterPrimary, "One");
         d.Type("first");
         Break(d, wdSectionBreakContinuous);
         d.Type("second");
         Break(d, wdPageBreak);
         d.Type("more");
         SetHeader(d, 2, wdHeaderFooterPrimary, "Two");
       },
       {"612x792 s1 One", "612x792 s2 Two"}},
      {"a continuous break into another page size starts a page",
       [](WordDoc& d) {
         d.Type("first");
         Break(d, wdSectionBreakContinuous);
         d.Type("second");
         Section(d, 2).Get("PageSetup").ToObject().Let("PageHeight", 1008);
       },
       {"612x792 s1 ", "612x1008 s2 "}},
      {"an odd-page section after one page leaves page 2 blank, with the first section's header",
       [](WordDoc& d) {
         SetHeader(d, 1, wdHeaderFooterPrimary, "One");
         d.Type("first");
         Break(d, wdSectionBreakOddPage);
         d.Type("second");
         SetHeader(d, 2, wdHeaderFooterPrimary, "Two");
       },
       {"612x792 s1 One", "612x792 s1 One", "612x792 s2 Two"}},
      {"an even-page section after one page starts on page 2",
       [](WordDoc& d) {
         d.Type("first");
         Break(d, wdSectionBreakEvenPage);
         d.Type("second");
         SetHeader(d, 2, wdHeaderFooterPrimary, "Two");
       },
       {"612x792 s1 ", "612x792 s2 Two"}},
      {"linked headers lead back through sections; the first page of a section takes its own",
       [](WordDoc& d) {
         SetHeader(d, 1, wdHeaderFooterPrimary, "Firm");
         d.Type("one");
         Break(d, wdSectionBreakNextPage);
         d.Type("two");
         Break(d, wdSectionBreakNextPage);
         d.Type("three");
         Break(d, wdPageBreak);
         d.Type("four");
         Header(d, 2, wdHeaderFooterPrimary).Let("LinkToPrevious", true);
         Header(d, 3, wdHeaderFooterPrimary).Let("LinkToPrevious", true);
         Section(d, 3).Get("PageSetup").ToObject().Let("DifferentFirstPageHeaderFooter", true);
         SetHeader(d, 3, wdHeaderFooterFirstPage, "Cover of three");
       },
       {"612x792 s1 Firm", "612x792 s2 Firm", "612x792 s3 Cover of three", "612x792 s3 Firm"}},
      {"page numbers go on through the sections",
       [](WordDoc& d) {
         d.Type("one");
         Break(d, wdSectionBreakNextPage);
         d.Type("two");
         Break(d, wdPageBreak);
         d.Type("three");
         Header(d, 2, wdHeaderFooterPrimary).Let("LinkToPrevious", false);
         com::Object at = Header(d, 2, wdHeaderFooterPrimary).Get("Range").ToObject();
         at.Let("Text", "Page ");
         at.Call("Collapse", 0);
         d.doc.Get("Fields").ToObject().Call("Add", at, wdFieldEmpty, "PAGE", false);
       },
       {"612x792 s1 ", "612x792 s2 Page 2", "612x792 s2 Page 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    c.make(d);
    PageLayout l = LaidOut(d.content());
    EXPECT_EQ(Pages(l), c.pages);
    // printing puts the same headers on the same pages
    std::vector<std::string> printed = d.content().PrintedPages(false);
    ASSERT_EQ(printed.size(), c.pages.size());
    for (std::size_t p = 0; p < printed.size(); ++p) {
      const std::string head = Shown(l.header(static_cast<int>(p)));
      EXPECT_EQ(head.empty() ? "" : head + "\r", printed[p].substr(0, head.empty() ? 0 : head.size() + 1)) << p;
    }
  }
}

// Text of each section in its own column: the margins of its section, wherever its page is.
TEST(PageLayout, TextTakesItsSectionsColumn) {
  ui::Application();
  WordDoc d;
  d.Type("first section");
  Break(d, wdSectionBreakContinuous);
  d.Type("second section, narrow and on the same page");
  com::Object setup = Section(d, 2).Get("PageSetup").ToObject();
  setup.Let("LeftMargin", 144);
  setup.Let("RightMargin", 144);
  d.AddTable(1, 2);
  PageLayout l = LaidOut(d.content());
  ASSERT_EQ(1, l.pageCount());
  const auto& blocks = l.blocks();
  ASSERT_EQ(4u, blocks.size());  // and the paragraph after the table
  const double pageLeft = -612 * layout::kPxPerPt / 2;
  EXPECT_DOUBLE_EQ(pageLeft + 96, blocks[0].paragraph->x);
  EXPECT_DOUBLE_EQ(624, blocks[0].paragraph->width);
  EXPECT_DOUBLE_EQ(pageLeft + 192, blocks[1].paragraph->x);
  EXPECT_DOUBLE_EQ(432, blocks[1].paragraph->width);
  EXPECT_GT(blocks[1].top, blocks[0].bottom - 1);
  ASSERT_FALSE(blocks[2].rows.empty());
  EXPECT_DOUBLE_EQ(pageLeft + 192, blocks[2].rows[0].cells[0].left);
  EXPECT_DOUBLE_EQ(pageLeft + 192 + 432, blocks[2].rows[0].cells[1].right);
}

// After each edit the layout is the one a fresh layout makes of the document: pages, their sections
// and every block's place.
TEST(PageLayout, AnEditLaysOutSectionsAsAFreshLayout) {
  ui::Application();
  WordDoc d;
  std::string text;
  for (int i = 0; i < 60; ++i) text += "Paragraph " + std::to_string(i) + " of the first section\r";
  d.Type(text);
  Break(d, wdSectionBreakOddPage);
  d.Type("The second section\rand its second paragraph");
  Section(d, 2).Get("PageSetup").ToObject().Let("Orientation", wdOrientLandscape);
  PageLayout l = LaidOut(d.content());
  auto places = [](const PageLayout& x) {
    std::ostringstream s;
    for (int p = 0; p < x.pageCount(); ++p) s << "page " << x.page(p).top << " s" << x.page(p).section << "\n";
    for (const layout::Block& b : x.blocks()) s << b.start << ": " << b.top << " s" << b.section << "\n";
    return s.str();
  };
  const struct {
    const char* name;
    std::function<void()> edit;
  } edits[] = {
      {"typing in the second section", [&] { d.Type(" grows"); }},
      {"a paragraph in the first section", [&] { d.Range(5, 5).Call("InsertBefore", "Inserted\r"); }},
      {"paragraphs that push the section break a page on",
       [&] { d.Range(5, 5).Call("InsertBefore", std::string(40, '\r')); }},
      {"forty paragraph ends taken away", [&] {
         d.Range(5, 45).Call("Delete");
       }},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    e.edit();
    l.Update(d.content(), {});
    while (l.ShapeSome(64)) {
    }
    EXPECT_EQ(places(l), places(LaidOut(d.content())));
  }
  EXPECT_EQ(3, l.pageCount());

  // without the section break, all of the text is on the second section's landscape pages
  const long at = static_cast<long>(d.Text().find('\f'));
  d.Range(at, at + 1).Call("Delete");
  l.Update(d.content(), {});
  while (l.ShapeSome(64)) {
  }
  const PageLayout fresh = LaidOut(d.content());
  EXPECT_EQ(places(l), places(fresh));
  EXPECT_EQ(Pages(l), Pages(fresh));
  for (const std::string& page : Pages(l)) EXPECT_EQ("792x612 s1 ", page);
}

// Shaping in the background, a block a turn: each turn the block just shaped lies where a layout
// that placed everything again after each block puts it, and can be found by its place; at the end
// the whole layout is that one. Placing costs a few blocks' worth a block, not the rest of the
// document each turn.
TEST(PageLayout, ShapingInTheBackgroundPlacesEachBlockAFewTimes) {
  ui::Application();
  WordDoc d;
  std::string text;
  for (int i = 0; i < 1000; ++i)
    text += "Paragraph " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 400), 'x') + " ends\r";
  d.Type(text);
  Break(d, wdSectionBreakNextPage);
  d.Type("The second section");
  Section(d, 2).Get("PageSetup").ToObject().Let("Orientation", wdOrientLandscape);
  // each block shaped and everything after it placed again
  PageLayout all;
  all.Update(d.content(), {});
  while (all.ShapeRange(0, 1e12)) {
  }
  PageLayout l;
  l.Update(d.content(), {});
  const std::size_t n = l.blocks().size();
  ASSERT_EQ(n, all.blocks().size());
  ASSERT_GT(n, 1000u);
  const std::size_t before = l.blocksPlaced();
  for (std::size_t i = 0; l.ShapeSome(1); ++i) {
    if (i >= n) continue;
    ASSERT_TRUE(l.blocks()[i].shaped());
    ASSERT_EQ(all.blocks()[i].top, l.blocks()[i].top) << "block " << i;
    ASSERT_EQ(all.blocks()[i].lastPage, l.blocks()[i].lastPage) << "block " << i;
    ASSERT_EQ(i, l.BlockAt(l.blocks()[i].bottom - 0.5)) << "block " << i;
  }
  ASSERT_EQ(all.pageCount(), l.pageCount());
  for (int p = 0; p < l.pageCount(); ++p) {
    EXPECT_EQ(all.page(p).top, l.page(p).top);
    EXPECT_EQ(all.page(p).section, l.page(p).section);
  }
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(all.blocks()[i].top, l.blocks()[i].top) << "block " << i;
    EXPECT_EQ(all.blocks()[i].bottom, l.blocks()[i].bottom) << "block " << i;
  }
  EXPECT_LT(l.blocksPlaced() - before, 8 * n);
}

// Every page of a layout drawn as the window draws it.
std::vector<QImage> Drawn(const PageLayout& l) {
  std::vector<QImage> out;
  for (int p = 0; p < l.pageCount(); ++p) {
    const layout::Geometry& g = l.pageGeometry(p);
    QImage img(static_cast<int>(g.width), static_cast<int>(g.height), QImage::Format_RGB32);
    QPainter painter(&img);
    layout::PaintPage(painter, l, p);
    out.push_back(img);
  }
  return out;
}

// Paragraphs shaped out of sight keep only their lines; drawn later, every page is the one drawn from
// paragraphs shaped in sight: bold, underlined and centred runs, justified lines, a line break; list
// numbers, tabs and a table. Let go again out of sight, they draw the same once more.
TEST(PageLayout, ParagraphsShapedOutOfSightDrawAsThoseShapedInSight) {
  ui::Application();
  WordDoc typed;
  std::string text;
  for (int i = 0; i < 120; ++i)
    text += "Step " + std::to_string(i) + ": agree the ledger to the confirmations and note every difference found\r";
  typed.Type(text);
  typed.Range(0, 40).Get("Font").ToObject().Let("Bold", true);
  typed.Range(200, 260).Get("Font").ToObject().Let("Underline", 1);
  typed.Range(300, 300).Get("ParagraphFormat").ToObject().Let("Alignment", 1);
  typed.Range(500, 500).Call("InsertBefore", std::string("line\vbreak"));
  // numbered items with tabs, read from a file, and a table after them
  std::string items;
  for (int i = 0; i < 90; ++i)
    items += "<text:list-item><text:p>Tick<text:tab/>the sample of item " + std::to_string(i) +
             " against the invoices and the ledger's postings</text:p></text:list-item>";
  const std::string xml =
      NumberedListFile("<text:list text:style-name=\"L1\">" + items + "</text:list><text:p>After the list</text:p>");
  WordDoc listed;
  auto file = office::DocumentFile::Parse(xml, office::Host::Word, "list");
  ReadDocument(listed.content(), *file);
  listed.AddTable(3, 2);
  for (WordDoc* d : {&typed, &listed}) {
    PageLayout inSight;
    inSight.Update(d->content(), {});
    while (inSight.ShapeRange(0, 1e12)) {
    }
    PageLayout outOfSight = LaidOut(d->content());
    const std::vector<QImage> a = Drawn(inSight), b = Drawn(outOfSight);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 2u);
    int ink = 0;
    for (int y = 0; y < b[0].height(); ++y)
      for (int x = 0; x < b[0].width(); ++x) ink += qGray(b[0].pixel(x, y)) < 128;
    EXPECT_GT(ink, 5000) << "the first page shows its text";
    for (std::size_t p = 0; p < a.size(); ++p) EXPECT_TRUE(a[p] == b[p]) << "page " << p + 1;
    // drawing made their text layouts again; all but the first page's let go, then drawn once more
    const long kept = layout::ShapedText::Kept();
    outOfSight.Trim(0, outOfSight.page(1).top);
    EXPECT_LT(layout::ShapedText::Kept(), kept - 40);
    for (const layout::Block& blk : outOfSight.blocks())
      if (blk.paragraph && blk.top > outOfSight.page(1).top) {
        EXPECT_FALSE(blk.paragraph->shaped.kept()) << blk.start;
      }
    const std::vector<QImage> c = Drawn(outOfSight);
    for (std::size_t p = 0; p < a.size(); ++p) EXPECT_TRUE(a[p] == c[p]) << "page " << p + 1 << " drawn again";
  }
}

// A paragraph's text as laid out and drawn, whatever its characters: ASCII, accented Latin-1 and
// characters beyond it (held two bytes each), on one line or many; its lines cover it in order, and
// after an edit before it, the paragraph taken over from the last layout keeps them as a fresh
// layout breaks them.
TEST(PageLayout, ParagraphTextAndLinesHoldEveryKindOfCharacter) {
  ui::Application();
  const std::string many = " the ledger agreed to the confirmations and every difference noted";
  const struct {
    const char* name;
    std::string text;
    bool severalLines;
  } cases[] = {
      {"ascii", "Agree the ledger", false},
      {"latin-1", "Caf\u00e9 r\u00e9sum\u00e9 na\u00efve \u00bd \u00ff", false},
      {"wide", "\u03a9\u03bc\u03ad\u03b3\u03b1 \u4e2d\u6587 \u20ac 5", false},
      {"ascii lines", "Step" + many + many + many, true},
      {"wide lines", "\u03a9" + many + " \u4e2d\u6587" + many + many, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    d.Type("Before\r" + c.text + "\rAfter");
    PageLayout l = LaidOut(d.content());
    ASSERT_GE(l.blocks().size(), 3u);
    const layout::Paragraph& p = *l.blocks()[1].paragraph;
    EXPECT_EQ(QString::fromStdString(c.text) + QChar(' '), p.text());
    EXPECT_EQ(p.text().size(), p.textSize());
    ASSERT_TRUE(p.shaped);
    EXPECT_EQ(c.severalLines, p.lines.size() > 1) << p.lines.size();
    int at = 0;
    for (const layout::Paragraph::Line& line : p.lines) {
      EXPECT_EQ(at, line.start);
      at += line.length;
    }
    EXPECT_EQ(p.textSize(), at);
    // an edit of the first paragraph: the others are taken over, their lines with them
    d.Range(0, 0).Call("InsertBefore", std::string("Now "));
    l.Update(d.content(), {});
    while (l.ShapeSome(64)) {
    }
    const PageLayout fresh = LaidOut(d.content());
    ASSERT_EQ(fresh.blocks().size(), l.blocks().size());
    for (std::size_t i = 0; i < l.blocks().size(); ++i) {
      const layout::Paragraph &a = *l.blocks()[i].paragraph, &b = *fresh.blocks()[i].paragraph;
      EXPECT_EQ(b.text(), a.text()) << "block " << i;
      ASSERT_EQ(b.lines.size(), a.lines.size()) << "block " << i;
      for (std::size_t k = 0; k < a.lines.size(); ++k) {
        EXPECT_EQ(b.lines[k].start, a.lines[k].start);
        EXPECT_EQ(b.lines[k].y, a.lines[k].y);
      }
    }
  }
}

}  // namespace
}  // namespace office::word::testing
