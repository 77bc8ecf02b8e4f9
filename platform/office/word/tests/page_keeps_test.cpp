// How paragraphs break across pages: widow and orphan control, paragraphs kept with the next one
// and kept together, as files give them and ParagraphFormat sets them, laid out as LibreOffice lays
// out the same file; and the room footnotes referenced from table cells take at their page's foot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "internal.h"
#include "layout_keys.h"
#include "office/word/objects.h"
#include "page_layout.h"
#include "testing/libreoffice.h"
#include "testing/pdf.h"
#include "ui/app.h"
#include "word_fixture.h"

namespace office::word::testing {
namespace {

using layout::PageLayout;

PageLayout LaidOut(const Content& c) {
  PageLayout l;
  l.Update(c, {});
  while (l.ShapeSome(64)) {
  }
  return l;
}

// A flat ODF text document on Letter paper with inch margins: the named styles beside "Standard"
// (12-point Times on lines of exactly 17 points, whatever face each program finds for it), automatic
// styles and the body.
std::string Document(const std::string& styles, const std::string& autos, const std::string& body) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles><style:style style:name="Standard" style:family="paragraph">
  <style:paragraph-properties fo:line-height="17pt"/><style:text-properties style:font-name="Times New Roman" fo:font-size="12pt"/></style:style>)" +
         styles + R"(</office:styles>
 <office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="8.5in"
  fo:page-height="11in" fo:margin-top="1in" fo:margin-bottom="1in" fo:margin-left="1in" fo:margin-right="1in"/>
  </style:page-layout>)" +
         autos + R"(</office:automatic-styles>
 <office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
 <office:body><office:text>)" +
         body + "</office:text></office:body></office:document>";
}

// n one-line paragraphs "Fill 1", ...
std::string Fill(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "<text:p text:style-name=\"Standard\">Fill " + std::to_string(i) + "</text:p>";
  return out;
}

// A paragraph of n lines (line breaks between them): "<word>1", "<word>2", ...
std::string Lines(const std::string& style, const std::string& word, int n) {
  std::string out = "<text:p text:style-name=\"" + style + "\">";
  for (int i = 1; i <= n; ++i) out += (i > 1 ? "<text:line-break/>" : "") + word + std::to_string(i);
  return out + "</text:p>";
}

// How many lines a page's body holds.
int PerPage() { return static_cast<int>(9 * 72 / 17.0); }

int PageAt(const PageLayout& l, double y) {
  int page = 0;
  while (page + 1 < l.pageCount() && l.page(page + 1).top <= y) ++page;
  return page;
}

// The page each line of a shaped paragraph is on.
std::vector<int> LinePages(const PageLayout& l, const layout::Paragraph& p) {
  std::vector<int> out;
  for (int i = 0; i < p.shaped->lineCount(); ++i) out.push_back(PageAt(l, p.shaped->lineAt(i).position().y()));
  return out;
}

// The paragraph whose text starts with a word.
const layout::Block& BlockOf(const PageLayout& l, const std::string& word) {
  for (const layout::Block& b : l.blocks())
    if (b.paragraph && b.paragraph->text().startsWith(QString::fromStdString(word))) return b;
  ADD_FAILURE() << "no paragraph " << word;
  return l.blocks().front();
}

// How many times a word and a number after it (word1, word2, ...) are on a page's text.
int Count(const std::string& page, const std::string& word) {
  int n = 0;
  for (std::size_t at = page.find(word); at != std::string::npos; at = page.find(word, at + 1)) ++n;
  return n;
}

// Files converted by LibreOffice, each to its pages' texts.
std::vector<std::vector<std::string>> LibreOfficePages(const std::string& name, const std::vector<std::string>& files) {
  const auto dir = std::filesystem::temp_directory_path() / ("kitra_word_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < files.size(); ++i) {
    paths.push_back((dir / ("case" + std::to_string(i) + ".fodt")).string());
    std::ofstream(paths.back()) << files[i];
  }
  testing_support::LibreOffice lo;
  std::vector<std::vector<std::string>> out;
  if (!lo.Convert(paths, "pdf", dir.string())) {
    ADD_FAILURE() << lo.LastOutput();
    return out;
  }
  for (const std::string& p : paths)
    out.push_back(testing_support::PdfPageTexts(testing_support::LibreOffice::OutputOf(p, "pdf", dir.string())));
  std::filesystem::remove_all(dir);
  return out;
}

const char* const kKeepStyles = R"(
  <style:style style:name="Kept" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:widows="2" fo:orphans="2"/></style:style>)";
const char* const kKeepAutos = R"(
  <style:style style:name="K3" style:family="paragraph" style:parent-style-name="Kept">
   <style:paragraph-properties fo:widows="3"/></style:style>
  <style:style style:name="Loose" style:family="paragraph" style:parent-style-name="Kept">
   <style:paragraph-properties fo:widows="0" fo:orphans="0"/></style:style>)";

TEST(PageKeeps, WidowsAndOrphansKeepLinesOnEachSideOfAPageBreak) {
  ui::Application();
  const int per = PerPage();
  ASSERT_GT(per, 20);
  // a page of one-line paragraphs less `room` lines, then a paragraph of `lines` lines
  const struct {
    const char* name;
    const char* style;
    int room, lines, onFirst;
  } cases[] = {
      {"no control: a widow stays", "Standard", 4, 5, 4},
      {"no control: a first line alone goes on", "Standard", 1, 5, 0},
      {"two lines each side: a widow takes a line with it", "Kept", 4, 5, 3},
      {"two lines each side: an orphan goes on", "Kept", 1, 5, 0},
      {"two lines each side: two and three", "Kept", 2, 5, 2},
      {"two lines each side: three lines cannot be split", "Kept", 2, 3, 0},
      {"an automatic style's widows, its parent's orphans", "K3", 4, 5, 2},
      {"an automatic style turns it off", "Loose", 4, 5, 4},
      {"longer than a page: the last page keeps its widows", "Kept", 10, 11 + per, 10},
  };
  std::vector<std::string> saved;
  std::vector<int> onFirst;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Document(kKeepStyles, kKeepAutos, Fill(per - c.room) + Lines(c.style, "Split", c.lines));
    const auto doc = LoadFlatOdf(file);
    const PageLayout l = LaidOut(*doc);
    const std::vector<int> pages = LinePages(l, *l.blocks().back().paragraph);
    ASSERT_EQ(static_cast<std::size_t>(c.lines), pages.size());
    EXPECT_EQ(c.onFirst, std::count(pages.begin(), pages.end(), 0));
    EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));
    EXPECT_EQ(c.lines > per ? 3 : 2, l.pageCount());
    // saved and read again, the same lines on each page
    saved.push_back(SaveFlatOdf(*doc));
    const PageLayout again = LaidOut(*LoadFlatOdf(saved.back()));
    EXPECT_EQ(pages, LinePages(again, *again.blocks().back().paragraph));
    onFirst.push_back(c.onFirst);
  }
  EXPECT_NE(saved[6].find("fo:widows=\"3\""), std::string::npos);
  // LibreOffice puts the same lines on the first page
  KITRA_REQUIRE_LIBREOFFICE();
  const auto theirs = LibreOfficePages("widows", saved);
  ASSERT_EQ(saved.size(), theirs.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    ASSERT_FALSE(theirs[i].empty());
    EXPECT_EQ(onFirst[i], Count(theirs[i][0], "Split")) << cases[i].name;
  }
}

const char* const kNextAutos = R"(
  <style:style style:name="K" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:keep-with-next="always"/></style:style>
  <style:style style:name="T" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:keep-together="always"/></style:style>)";

std::string Table(const std::string& word, int rows) {
  std::string out = "<table:table table:name=\"T1\"><table:table-column/>";
  for (int r = 1; r <= rows; ++r)
    out += "<table:table-row><table:table-cell><text:p>" + word + std::to_string(r) +
           "</text:p></table:table-cell></table:table-row>";
  return out + "</table:table>";
}

TEST(PageKeeps, ParagraphsKeptWithTheNextOrTogetherGoToTheNextPage) {
  ui::Application();
  const int per = PerPage();
  const struct {
    const char* name;
    std::string body;
    const char* word;  // the first paragraph that moves, or stays
    int page;
  } cases[] = {
      {"a heading at the foot", Fill(per - 1) + Lines("K", "Head", 1) + Lines("Standard", "Next", 3), "Head", 1},
      {"a heading with two lines below it", Fill(per - 3) + Lines("K", "Head", 1) + Lines("Standard", "Next", 3),
       "Head", 0},
      {"a heading whose next paragraph goes on whole", Fill(per - 2) + Lines("K", "Head", 1) + Lines("T", "Next", 3),
       "Head", 1},
      {"two headings", Fill(per - 2) + Lines("K", "One", 1) + Lines("K", "Two", 1) + Lines("Standard", "Next", 3),
       "One", 1},
      {"a paragraph of lines kept with the next goes on whole",
       Fill(per - 7) + Lines("K", "Keep", 5) + Lines("T", "Next", 3), "Keep", 1},
      {"lines kept together", Fill(per - 2) + Lines("T", "Together", 3), "Together", 1},
      {"lines kept together, more than a page", Fill(10) + Lines("T", "Together", per + 5), "Together", 1},
      {"a heading before a table", Fill(per - 1) + Lines("K", "Head", 1) + Table("Row", 3), "Head", 1},
      {"every paragraph kept with the next: the pages fill",
       Fill(3) +
           [&] {
             std::string all;
             for (int i = 1; i <= 2 * per; ++i) all += Lines("K", "Chain" + std::to_string(i) + "x", 1);
             return all;
           }(),
       "Chain1x", 0},
  };
  std::vector<std::string> saved;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto doc = LoadFlatOdf(Document("", kNextAutos, c.body));
    const PageLayout l = LaidOut(*doc);
    const layout::Block& b = BlockOf(l, c.word);
    EXPECT_EQ(c.page, b.firstPage);
    // the paragraph after it starts on its page
    const auto next =
        std::find_if(l.blocks().begin(), l.blocks().end(), [&](const layout::Block& x) { return &x == &b; }) + 1;
    if (next != l.blocks().end() && b.paragraph->keepNext) {
      EXPECT_EQ(b.lastPage, next->firstPage);
    }
    saved.push_back(SaveFlatOdf(*doc));
    EXPECT_EQ(c.page, BlockOf(LaidOut(*LoadFlatOdf(saved.back())), c.word).firstPage);
  }
  // a chain of paragraphs kept with the next taller than a page fills the pages
  std::vector<int> chain;
  {
    const PageLayout l = LaidOut(*LoadFlatOdf(saved.back()));
    for (const layout::Block& b : l.blocks()) {
      if (!b.paragraph || !b.paragraph->text().startsWith(QStringLiteral("Chain"))) continue;
      if (chain.size() <= static_cast<std::size_t>(b.firstPage))
        chain.resize(static_cast<std::size_t>(b.firstPage) + 1);
      ++chain[static_cast<std::size_t>(b.firstPage)];
    }
    // (LibreOffice breaks such a chain elsewhere, leaving pages part empty)
    EXPECT_EQ((std::vector<int>{per - 3, per, 3}), chain);
  }

  // an edit of the paragraph after a heading moves the heading as a fresh layout does (the heading
  // on its page's last line but one, the paragraph after it growing to three lines)
  WordDoc d;
  d.Type("Fill\r");
  const int fit = static_cast<int>(9 * 96 / LaidOut(d.content()).blocks().front().paragraph->lines.front().height);
  std::string text;
  for (int i = 1; i <= fit - 3; ++i) text += "Fill " + std::to_string(i) + " of the work papers\r";
  d.Type(text + "Head\rNext\rAfter");
  d.doc.Get("Paragraphs")
      .ToObject()
      .Call("Item", fit - 1)
      .ToObject()
      .Get("Format")
      .ToObject()
      .Let("KeepWithNext", true);
  PageLayout kept;
  kept.Update(d.content(), {});
  while (kept.ShapeSome(64)) {
  }
  EXPECT_EQ(0, BlockOf(kept, "Head").firstPage);
  const long next = static_cast<long>(d.Text().find("Next") + 4);
  d.Range(next, next).Call("InsertAfter", std::string("\v second line\v third line"));
  kept.Update(d.content(), {});
  while (kept.ShapeSome(64)) {
  }
  EXPECT_EQ(1, BlockOf(LaidOut(d.content()), "Head").firstPage);
  EXPECT_EQ(1, BlockOf(kept, "Head").firstPage);
  ASSERT_TRUE(kept.changed().has_value());
  EXPECT_LE(kept.changed()->first, BlockOf(kept, "Fill " + std::to_string(fit - 3) + " ").bottom);

  // LibreOffice moves the same paragraphs
  KITRA_REQUIRE_LIBREOFFICE();
  const auto theirs = LibreOfficePages("keeps", saved);
  ASSERT_EQ(saved.size(), theirs.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    ASSERT_GT(theirs[i].size(), static_cast<std::size_t>(cases[i].page)) << cases[i].name;
    const std::string word = std::string(cases[i].word) + (std::string(cases[i].word).back() == 'x' ? "" : "1");
    EXPECT_GT(Count(theirs[i][static_cast<std::size_t>(cases[i].page)], word), 0) << cases[i].name;
  }
}

TEST(PageKeeps, WidowControlAndKeepsAreSetThroughParagraphFormatAndSaved) {
  ui::Application();
  WordDoc d;
  d.Type("Opening\rKept paragraph\rClosing");
  com::Object paragraphs = d.doc.Get("Paragraphs").ToObject();
  auto format = [&](long i) { return paragraphs.Call("Item", i).ToObject().Get("Format").ToObject(); };
  com::Object styles = d.doc.Get("Styles").ToObject();
  // Word's Normal style has widow control, its headings keep with the next paragraph
  EXPECT_EQ(-1, format(1).Get("WidowControl").ToLong());
  EXPECT_EQ(0, format(1).Get("KeepWithNext").ToLong());
  EXPECT_EQ(0, format(1).Get("KeepTogether").ToLong());
  EXPECT_EQ(-1,
            styles.Call("Item", "Heading 1").ToObject().Get("ParagraphFormat").ToObject().Get("KeepWithNext").ToLong());
  format(2).Let("WidowControl", false);
  format(2).Let("KeepWithNext", true);
  format(2).Let("KeepTogether", true);
  com::Object all = d.doc.Get("Content").ToObject().Get("ParagraphFormat").ToObject();
  EXPECT_EQ(kUndefined, all.Get("WidowControl").ToLong());
  EXPECT_EQ(kUndefined, all.Get("KeepWithNext").ToLong());
  const PageLayout l = LaidOut(d.content());
  const layout::Paragraph& laid = *l.blocks()[1].paragraph;
  EXPECT_TRUE(laid.keepNext);
  EXPECT_TRUE(laid.keepTogether);
  EXPECT_EQ(0, laid.widows);
  // a style's settings reach its paragraphs
  styles.Call("Item", "Normal").ToObject().Get("ParagraphFormat").ToObject().Let("KeepTogether", true);
  EXPECT_EQ(-1, format(3).Get("KeepTogether").ToLong());
  EXPECT_EQ(-1, all.Get("KeepTogether").ToLong());
  // saved as other programs keep them, read back the same
  const std::string saved = SaveFlatOdf(d.content());
  for (const char* want : {"fo:widows=\"2\"", "fo:orphans=\"2\"", "fo:widows=\"0\"", "fo:keep-with-next=\"always\"",
                           "fo:keep-together=\"always\""})
    EXPECT_NE(saved.find(want), std::string::npos) << want;
  WordDoc r;
  r.content().state() = LoadFlatOdf(saved)->state();
  com::Object read = r.doc.Get("Paragraphs").ToObject();
  for (const char* member : {"WidowControl", "KeepWithNext", "KeepTogether"})
    for (long i = 1; i <= 3; ++i)
      EXPECT_EQ(format(i).Get(member).ToLong(),
                read.Call("Item", i).ToObject().Get("Format").ToObject().Get(member).ToLong())
          << member << " " << i;
  EXPECT_EQ(SaveFlatOdf(d.content()), SaveFlatOdf(r.content()));
  // turned off in the style: its paragraphs have none, unless their own
  styles.Call("Item", "Normal").ToObject().Get("ParagraphFormat").ToObject().Let("WidowControl", false);
  EXPECT_EQ(0, format(1).Get("WidowControl").ToLong());
  format(1).Let("WidowControl", true);
  EXPECT_EQ(-1, format(1).Get("WidowControl").ToLong());
  EXPECT_EQ(2, LaidOut(d.content()).blocks()[0].paragraph->widows);
}

TEST(PageKeeps, FootnotesReferencedFromTableCellsGoToTheFootOfTheirPage) {
  ui::Application();
  WordDoc d;
  d.Type("Schedule\r");
  com::Object t = d.AddTable(70, 2);
  com::Object notes = d.doc.Get("Footnotes").ToObject();
  auto cellEnd = [&](int row) {
    com::Object r = t.Call("Cell", row, 2).ToObject().Get("Range").ToObject();
    const long at = r.Get("End").ToLong() - 1;
    return d.Range(at, at);
  };
  // one on the first page, one whose long text does not fit below its row there, one on the second page
  notes.Call("Add", cellEnd(5), com::Variant::Missing(), "Agreed to the ledger");
  std::string tall;
  for (int i = 0; i < 12; ++i) tall += "Line " + std::to_string(i) + " of a note that takes room\r";
  notes.Call("Add", cellEnd(40), com::Variant::Missing(), tall + "end");
  notes.Call("Add", cellEnd(60), com::Variant::Missing(), "Second page");
  const PageLayout l = LaidOut(d.content());
  ASSERT_EQ(3u, l.footnotes().size());
  const layout::Block& table = l.blocks()[1];
  ASSERT_EQ(70u, table.rows.size());
  for (auto [note, row] : {std::pair{0, 5}, {1, 40}, {2, 60}}) {
    SCOPED_TRACE(row);
    const layout::Footnote& f = l.footnotes()[static_cast<std::size_t>(note)];
    const layout::Row& r = table.rows[static_cast<std::size_t>(row - 1)];
    EXPECT_EQ(PageAt(l, r.top), f.page);
    // the page's rows end above its notes
    for (const layout::Row& other : table.rows)
      if (PageAt(l, other.top) == f.page) {
        EXPECT_LE(other.top + other.height, f.top - layout::kNoteSeparator + 0.01);
      }
  }
  EXPECT_EQ(l.footnotes()[1].page, l.footnotes()[2].page);
  EXPECT_EQ(0, l.footnotes()[0].page);
  EXPECT_EQ(1, l.footnotes()[1].page);

  // a note whose reference is in a header is not placed on each page the header is on
  com::Object header = d.doc.Get("Sections")
                           .ToObject()
                           .Call("Item", 1)
                           .ToObject()
                           .Get("Headers")
                           .ToObject()
                           .Call("Item", 1)
                           .ToObject()
                           .Get("Range")
                           .ToObject();
  header.Let("Text", "Letterhead");
  header.Call("Collapse", 0);
  if (ErrorOf([&] { notes.Call("Add", header, com::Variant::Missing(), "In the header"); }) == 0) {
    const PageLayout h = LaidOut(d.content());
    EXPECT_EQ(3u, h.footnotes().size());
    EXPECT_EQ(l.pageCount(), h.pageCount());
  }
}

}  // namespace
}  // namespace office::word::testing
