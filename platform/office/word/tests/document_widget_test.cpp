// The document window's content drawn off screen: what a person sees of the text, its formatting,
// tables, hidden text, pictures, headers and pages, and changes made through automation reaching it.
#include "office/word/document_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "layout_keys.h"
#include "office/application.h"
#include "office/document_file.h"
#include "office/document_view.h"
#include "office/documents.h"
#include "office/word/host.h"
#include "page_layout.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "word_fixture.h"
#include "word_window.h"

namespace office::word::testing {
namespace {

constexpr int kWidth = 900, kHeight = 700;
// The text column's left edge and the first page's first line in the widget (the page centred in
// the viewport, beside the vertical scroll bar).
int kTextLeft = 0;
constexpr int kTextTop = 16 + 96;

struct Window {
  WordDoc d;
  std::unique_ptr<DocumentWidget> w;
  Window() {
    ui::Application();
    w = std::make_unique<DocumentWidget>(d.ctx, d.window);
    w->resize(kWidth, kHeight);
  }
  QImage Grab() {
    w->RefreshNow();
    QImage i = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    kTextLeft = std::max(16, (w->viewport()->width() - 816) / 2) + 96;
    return i;
  }
};

bool Dark(QRgb c) { return qGray(c) < 128; }
bool Red(QRgb c) { return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80; }

int Count(const QImage& img, QRect area, const std::function<bool(QRgb)>& is) {
  int n = 0;
  area = area.intersected(img.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += is(img.pixel(x, y));
  return n;
}

QRect Band(int top, int height) { return QRect(kTextLeft - 4, top, 624 + 8, height); }

TEST(DocumentWidget, TheTextIsDrawnAsTheSameTextRenderedOffScreen) {
  Window win;
  win.d.Type("Hello world");
  QImage shown = win.Grab();
  // the same text in the document's font at the first line's place
  com::Object font = win.d.doc.Get("Content").ToObject().Get("Font").ToObject();
  QImage expected(shown.size(), QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    QPainter p(&expected);
    QFont f(QString::fromStdString(font.Get("Name").ToString()));
    f.setPixelSize(static_cast<int>(std::lround(font.Get("Size").ToDouble() * 4 / 3)));
    QTextLayout l(QStringLiteral("Hello world "), f);
    QTextOption opt;
    opt.setUseDesignMetrics(true);
    l.setTextOption(opt);
    l.beginLayout();
    QTextLine line = l.createLine();
    line.setLineWidth(624);
    // its baseline the font's ascent (with its line gap) below the line's top
    line.setPosition(QPointF(0, layout::LineMetricsOf(f).ascent * f.pixelSize() - line.ascent()));
    l.endLayout();
    l.draw(&p, QPointF(kTextLeft, kTextTop));
  }
  const QRect band = Band(kTextTop, 18);
  const int ink = Count(shown, band, Dark);
  EXPECT_GT(ink, 40);
  EXPECT_EQ(Count(expected, band, Dark), ink);
  EXPECT_EQ(shown.copy(band), expected.copy(band));
}

// Each case formats "Sample text" and says what the first line shows against the plain text.
TEST(DocumentWidget, FontsShowTheirFaceSizeWeightAndColour) {
  Window plain;
  plain.d.Type("Sample text");
  const QImage base = plain.Grab();
  const int baseInk = Count(base, Band(kTextTop, 18), Dark);
  const struct {
    const char* name;
    const char* member;
    com::Variant value;
    std::function<bool(const QImage&)> shows;
  } cases[] = {
      {"bold", "Bold", com::Variant(true), [&](const QImage& i) { return Count(i, Band(kTextTop, 18), Dark) > baseInk * 1.2; }},
      {"colour", "Color", com::Variant::Long(255), [](const QImage& i) { return Count(i, Band(kTextTop, 18), Red) > 20; }},
      {"size", "Size", com::Variant(24.0), [](const QImage& i) { return Count(i, Band(kTextTop + 18, 16), Dark) > 20; }},
      {"face", "Name", com::Variant(std::string("DejaVu Sans Mono")),
       [&](const QImage& i) { return i.copy(Band(kTextTop, 18)) != base.copy(Band(kTextTop, 18)); }},
      {"italic", "Italic", com::Variant(true),
       [&](const QImage& i) { return i.copy(Band(kTextTop, 18)) != base.copy(Band(kTextTop, 18)); }},
      {"underline", "Underline", com::Variant::Long(wdUnderlineSingle),
       [&](const QImage& i) { return Count(i, Band(kTextTop, 22), Dark) > Count(base, Band(kTextTop, 22), Dark) + 40; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window win;
    win.d.Type("Sample text");
    win.d.doc.Get("Content").ToObject().Get("Font").ToObject().Let(c.member, c.value);
    EXPECT_TRUE(c.shows(win.Grab()));
  }
}

// The columns of a line's ink in the text band: its leftmost and rightmost dark pixel.
std::pair<int, int> InkSpan(const QImage& img, QRect area) {
  int left = img.width(), right = -1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Dark(img.pixel(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return {left, right};
}

TEST(DocumentWidget, ParagraphsAreAlignedAsTheirFormatSays) {
  const std::string longText =
      "A paragraph long enough to wrap onto a second line of the page, so that justified text reaches the "
      "right margin on its first line while the left aligned one stops short of it there.";
  const struct {
    int alignment;
    const char* text;
    std::function<bool(int left, int right)> placed;
  } cases[] = {
      {wdAlignParagraphLeft, "Short line", [](int l, int) { return std::abs(l - kTextLeft) <= 3; }},
      {wdAlignParagraphCenter, "Short line", [](int l, int r) { return std::abs((l + r) / 2 - (kTextLeft + 312)) <= 4; }},
      {wdAlignParagraphRight, "Short line", [](int, int r) { return std::abs(r - (kTextLeft + 624)) <= 4; }},
      {wdAlignParagraphJustify, longText.c_str(), [](int l, int r) { return l <= kTextLeft + 3 && r >= kTextLeft + 620; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.alignment) + " " + c.text);
    Window win;
    win.d.Type(c.text);
    win.d.doc.Get("Paragraphs").ToObject().Call("Item", 1).ToObject().Let("Alignment", c.alignment);
    QImage img = win.Grab();
    auto [left, right] = InkSpan(img, Band(kTextTop + 2, 12));
    ASSERT_GE(right, left);
    EXPECT_TRUE(c.placed(left, right)) << left << ".." << right << " column " << kTextLeft;
  }
  // justified: the first line's words spread to the margin, unlike the same paragraph aligned left
  Window ragged, justified;
  ragged.d.Type(longText);
  justified.d.Type(longText);
  justified.d.doc.Get("Content").ToObject().Get("ParagraphFormat").ToObject().Let("Alignment", wdAlignParagraphJustify);
  EXPECT_NE(ragged.Grab().copy(Band(kTextTop, 18)), justified.Grab().copy(Band(kTextTop, 18)));
  // a style's alignment, and the caret where the text is drawn
  Window win;
  win.d.Type("Styled");
  win.d.doc.Get("Styles").ToObject().Call("Item", "Normal").ToObject().Get("ParagraphFormat").ToObject().Let(
      "Alignment", wdAlignParagraphRight);
  QImage img = win.Grab();
  auto [left, right] = InkSpan(img, Band(kTextTop + 2, 12));
  EXPECT_NEAR(kTextLeft + 624, right, 4);
  EXPECT_NEAR(left, win.w->CaretRect(0).left(), 3);
}

// Text the window leaves out or replaces is drawn as the document without it would be.
TEST(DocumentWidget, HiddenTextAndFieldsShowAsTheViewSays) {
  const struct {
    const char* name;
    std::function<void(WordDoc&)> make;  // the document shown
    std::function<void(WordDoc&)> same;  // a document that looks the same
    bool equal;
  } cases[] = {
      {"hidden text, not shown",
       [](WordDoc& d) {
         d.Type("Visible secret");
         d.Range(8, 14).Get("Font").ToObject().Let("Hidden", true);
       },
       [](WordDoc& d) { d.Type("Visible "); }, true},
      {"hidden text, shown",
       [](WordDoc& d) {
         d.Type("Visible secret");
         d.Range(8, 14).Get("Font").ToObject().Let("Hidden", true);
         d.window->View().Let("ShowHiddenText", true);
       },
       [](WordDoc& d) { d.Type("Visible "); }, false},
      {"a hidden paragraph",
       [](WordDoc& d) {
         d.Type("First\rSecret\rLast");
         d.Range(6, 13).Get("Font").ToObject().Let("Hidden", true);
       },
       [](WordDoc& d) { d.Type("First\rLast"); }, true},
      {"a field shows its result",
       [](WordDoc& d) {
         d.Type("Client: ");
         d.content().InsertElements(kMainStory, 8, {Element{kField, 0, 0, 0, 77}});
         d.content().state().fields[77] = Field{" DOCVARIABLE Client ", "Acme"};
       },
       [](WordDoc& d) { d.Type("Client: Acme"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window a, b;
    c.make(a.d);
    c.same(b.d);
    const QRect page(kTextLeft - 4, kTextTop, 632, 60);
    EXPECT_EQ(c.equal, a.Grab().copy(page) == b.Grab().copy(page));
  }
}

TEST(DocumentWidget, ATableIsDrawnWithItsGridAndShading) {
  Window win;
  com::Object t = win.d.AddTable(2, 3);
  t.Call("Cell", 2, 2).ToObject().Get("Shading").ToObject().Let("BackgroundPatternColor", com::Variant::Long(255));
  QImage img = win.Grab();
  const QRect first = win.w->CaretRect(0);
  ASSERT_FALSE(first.isEmpty());
  const int y = first.center().y();
  // the column edges of three equal columns over the text width
  for (int edge : {0, 208, 416, 624}) {
    SCOPED_TRACE(edge);
    EXPECT_GT(Count(img, QRect(kTextLeft + edge - 1, y - 2, 3, 5), Dark), 4);
  }
  // each cell's text sits in its cell
  for (long pos : {0L, 5L, 10L}) EXPECT_GT(win.w->CaretRect(pos).x(), kTextLeft);
  EXPECT_GT(win.w->CaretRect(10).x(), kTextLeft + 416);
  // the second row's middle cell is red
  EXPECT_GT(Count(img, QRect(kTextLeft + 210, y + 20, 200, 10), Red), 1000);
}

TEST(DocumentWidget, PicturesSitWhereTheyAreAnchored) {
  Window win;
  win.d.Type("One\rTwo\rThree with a box ");
  Content& c = win.d.content();
  {
    Content::Edit edit(c);
    c.Touch();
    Shape sh;
    sh.id = 90;
    sh.width = sh.height = 12;
    sh.left = 150;
    sh.top = 3;
    sh.anchorStory = kMainStory;
    sh.anchor = 8;  // "Three ..."
    sh.picture.data = Png(Qt::red, 16, 16);
    c.state().shapes.push_back(sh);
    c.state().pictures[91] = Picture{"box.png", Png(QColor(255, 0, 0), 12, 12), 9, 9};
    c.InsertElements(kMainStory, c.Length(kMainStory) - 1, {Element{kPicture, 0, 0, 0, 91}});
  }
  QImage img = win.Grab();
  const QRect anchor = win.w->CaretRect(8);
  ASSERT_FALSE(anchor.isEmpty());
  // floating: 150 pt right of the column, 3 pt below the anchor paragraph's top
  const QRect floating(kTextLeft + 200, anchor.top() + 4, 16, 16);
  EXPECT_GT(Count(img, floating.adjusted(1, 1, -1, -1), Red), 150);
  // inline: on the anchor line after its text, nowhere on the lines above
  const QRect end = win.w->CaretRect(c.Length(kMainStory) - 2);
  EXPECT_GT(Count(img, QRect(end.x() - 2, anchor.top(), 20, anchor.height()), Red), 60);
  EXPECT_EQ(0, Count(img, QRect(kTextLeft, kTextTop, 190, anchor.top() - kTextTop), Red));
}

TEST(DocumentWidget, HeaderFooterAndPagesOfALongDocument) {
  Window win;
  win.d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject().Get("Headers").ToObject().Call("Item", 1)
      .ToObject().Get("Range").ToObject().Let("Text", "Letterhead of the firm");
  std::string text;
  // (the last paragraph, empty, on the same page as the one before it)
  for (int i = 0; i < 118; ++i) text += "Paragraph " + std::to_string(i) + " of a long document\r";
  win.d.Type(text);
  QImage img = win.Grab();
  EXPECT_GT(Count(img, QRect(kTextLeft, 16 + 48, 300, 40), Dark), 40);  // the header above the text
  ASSERT_GT(win.w->pageCount(), 2);
  const long last = win.d.content().Length(kMainStory) - 1;
  win.w->ScrollTo(last);
  img = win.w->grab().toImage();
  const QRect caret = win.w->CaretRect(last);
  ASSERT_TRUE(win.w->rect().contains(caret.center()));
  // the last paragraph drawn where it is, the one before it above
  EXPECT_GT(Count(img, QRect(kTextLeft, caret.top() - 18, 300, 18), Dark), 40);
  EXPECT_EQ(win.d.content().ParagraphStart(kMainStory, last - 1),
            win.w->PositionAt(QPoint(kTextLeft + 1, caret.top() - 9)));
}

// Scrolled through from top to end, the window keeps the text layouts of what is about in sight, not
// of all it drew; back at the top, the first page is drawn as it was.
TEST(DocumentWidget, ScrollingThroughALongDocumentKeepsTheTextLayoutsOfWhatIsInSight) {
  Window win;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "Paragraph " + std::to_string(i) + " of a long document\r";
  win.d.Type(text);
  win.w->show();
  const QImage first = win.Grab();
  QScrollBar* bar = win.w->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 60 * kHeight);
  long most = 0;
  for (int y = 0; y < bar->maximum(); y += bar->pageStep()) {
    bar->setValue(y);
    win.w->grab();
    QApplication::processEvents();
    most = std::max(most, layout::ShapedText::Kept());
  }
  EXPECT_LT(most, 1400) << "of 3,000 paragraphs drawn";
  bar->setValue(0);
  QApplication::processEvents();
  EXPECT_TRUE(first == win.Grab());
}

// The first page takes its own header when the PageSetup says so, even pages theirs.
TEST(DocumentWidget, EachPageShowsTheHeaderItTakes) {
  Window win;
  win.w->resize(kWidth, 3 * 1072 + 40);
  auto header = [&](long index) {
    return win.d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject().Get("Headers").ToObject().Call("Item", index)
        .ToObject();
  };
  header(wdHeaderFooterPrimary).Get("Range").ToObject().Let("Text", "Odd");
  header(wdHeaderFooterEvenPages).Get("Range").ToObject().Let("Text", "The even pages header of the firm");
  win.d.Type("one");
  win.d.sel.Call("InsertBreak", wdPageBreak);
  win.d.Type("two");
  win.d.sel.Call("InsertBreak", wdPageBreak);
  win.d.Type("three");
  auto inkOfHeaders = [&] {
    QImage img = win.Grab();
    std::vector<int> ink;
    for (int page = 0; page < 3; ++page) ink.push_back(Count(img, QRect(kTextLeft, 16 + page * 1072 + 48, 400, 30), Dark));
    return ink;
  };
  std::vector<int> ink = inkOfHeaders();
  ASSERT_EQ(3, win.w->pageCount());
  EXPECT_GT(ink[0], 10);
  EXPECT_EQ(ink[0], ink[1]);  // the primary header on every page
  EXPECT_EQ(ink[0], ink[2]);
  com::Object setup = win.d.doc.Get("PageSetup").ToObject();
  setup.Let("DifferentFirstPageHeaderFooter", true);  // an empty first-page header
  setup.Let("OddAndEvenPagesHeaderFooter", true);
  ink = inkOfHeaders();
  EXPECT_EQ(0, ink[0]);
  EXPECT_GT(ink[1], 2 * ink[2]);
  EXPECT_GT(ink[2], 10);
  // a page field shows each page's own number
  setup.Let("DifferentFirstPageHeaderFooter", false);
  setup.Let("OddAndEvenPagesHeaderFooter", false);
  com::Object end = header(wdHeaderFooterPrimary).Get("Range").ToObject();
  end.Call("Collapse", 0);
  win.d.doc.Get("Fields").ToObject().Call("Add", end, -1, "PAGE", false);
  QImage img = win.Grab();
  auto band = [](int page) { return QRect(kTextLeft, 16 + page * 1072 + 48, 400, 30); };
  EXPECT_GT(Count(img, band(0), Dark), ink[2] + 10);  // "Odd" and a number
  EXPECT_NE(img.copy(band(0)), img.copy(band(1)));
  EXPECT_NE(img.copy(band(1)), img.copy(band(2)));
}

// A portrait section then a landscape one: each page drawn in its own size, centred, with its own
// section's header over its own column.
TEST(DocumentWidget, EachSectionsPagesHaveTheirSizeAndHeader) {
  Window win;
  win.w->resize(1200, 16 + 1056 + 16 + 816 + 40);
  auto section = [&](long i) { return win.d.doc.Get("Sections").ToObject().Call("Item", i).ToObject(); };
  win.d.Type("The letter");
  win.d.sel.Call("InsertBreak", wdSectionBreakNextPage);
  win.d.Type("The schedule");
  section(2).Get("PageSetup").ToObject().Let("Orientation", wdOrientLandscape);
  section(1).Get("Headers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Let("Text", "Letterhead");
  section(2).Get("Headers").ToObject().Call("Item", 1).ToObject().Let("LinkToPrevious", false);
  section(2).Get("Headers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Let("Text",
                                                                                         "Schedule of fees for the year");
  QImage img = win.Grab();
  ASSERT_EQ(2, win.w->pageCount());
  const int centre = std::max(16, (win.w->viewport()->width() - 1056) / 2) + 528;
  const int top[] = {16, 16 + 1056 + 16};
  const int halfWidth[] = {408, 528};
  auto white = [](QRgb c) { return c == qRgb(255, 255, 255); };
  std::vector<int> ink;
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    const int left = centre - halfWidth[page];
    // the sheet: white from its left edge, the desk just outside it
    EXPECT_EQ(100, Count(img, QRect(left + 2, top[page] + 300, 10, 10), white));
    EXPECT_EQ(0, Count(img, QRect(left - 12, top[page] + 300, 8, 10), white));
    // the header in the page's column: ink there, none in the margin before it
    ink.push_back(Count(img, QRect(left + 96, top[page] + 48, 400, 30), Dark));
    EXPECT_GT(ink.back(), 40);
    EXPECT_EQ(0, Count(img, QRect(left + 8, top[page] + 40, 80, 40), Dark));
    EXPECT_GT(Count(img, QRect(left + 96, top[page] + 96, 300, 22), Dark), 40);  // its text
  }
  EXPECT_GT(ink[1], ink[0] * 2);  // the schedule's longer header on the landscape page
}

TEST(DocumentWidget, ChangesThroughAutomationReachTheWindowOnce) {
  Window win;
  win.d.Type("First");
  QImage before = win.Grab();
  EXPECT_FALSE(win.w->refreshPending());
  const int second = win.w->CaretRect(0).bottom() + 1;
  for (int i = 0; i < 50; ++i) win.d.Type(i == 0 ? "\rSecond" : "");
  EXPECT_TRUE(win.w->refreshPending());
  QApplication::processEvents();
  EXPECT_FALSE(win.w->refreshPending());
  QImage after = win.w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(0, Count(before, Band(second, 14), Dark));
  EXPECT_GT(Count(after, Band(second, 14), Dark), 30);
  // a View setting too
  win.d.Range(0, 5).Get("Font").ToObject().Let("Hidden", true);
  QApplication::processEvents();
  const int hidden = Count(win.w->grab().toImage(), Band(kTextTop, 16), Dark);
  win.d.window->View().Let("ShowHiddenText", true);
  EXPECT_TRUE(win.w->refreshPending());
  QApplication::processEvents();
  EXPECT_GT(Count(win.w->grab().toImage(), Band(kTextTop, 16), Dark), hidden + 30);
}

// The sample templates as they open: the letter's letterhead and body, the audit program's steps table.
TEST(DocumentWidget, TheSampleTemplatesShowTheirText) {
  const struct {
    const char* file;
    int lines;  // text lines with ink at least
    bool table;
  } cases[] = {{"YarbelTax/2007/TX100.dot", 12, false}, {"YarbelAudit/2007/AP200.dot", 12, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::string(KITRA_SOURCE_DIR) + "/sample/drive_c/Program Files/KZM/" + c.file);
    std::stringstream xml;
    xml << in.rdbuf();
    Window win;
    win.d.ctx->content = LoadFlatOdf(xml.str());
    win.w = std::make_unique<DocumentWidget>(win.d.ctx, win.d.window);
    win.w->resize(kWidth, kHeight);
    QImage img = win.Grab();
    int inked = 0;
    for (int y = kTextTop; y < kHeight - 20; y += 4) inked += Count(img, Band(y, 4), Dark) > 8;
    EXPECT_GE(inked, c.lines * 2);
    EXPECT_GT(Count(img, Band(kTextTop, 16), Dark), 40);  // the first line: letterhead or title
    // a table's grid: a long horizontal rule in the text column
    int rules = 0;
    for (int y = kTextTop; y < kHeight; ++y) rules += Count(img, QRect(kTextLeft, y, 600, 1), Dark) > 560;
    EXPECT_EQ(c.table, rules > 2);
  }
}

// The host's document window: its content is the model's drawing and follows automation.
TEST(DocumentWidget, TheHostsWindowDrawsTheDocumentAndFollowsAutomation) {
  testing_support::TempPrefix prefix;
  testing::WordWindow word;
  word.Open(kWidth, kHeight + 100);
  ASSERT_NE(nullptr, word.doc->view());
  DocumentWidget* w = word.w;
  ASSERT_NE(nullptr, w);
  word.Selection().Call("TypeText", "Typed through automation");
  EXPECT_TRUE(w->refreshPending());
  QApplication::processEvents();
  const QRect line = w->CaretRect(0);
  ASSERT_FALSE(line.isEmpty());
  EXPECT_GT(Count(w->grab().toImage(), QRect(line.x(), line.y(), 300, line.height()), Dark), 60);
}

// Window.GetPoint: where a range is on the screen, by reference in pixels; a whole cell gives the
// cell's box, text its line; a click there lands in it. Not on the screen: Word's error.
TEST(DocumentWidget, GetPointGivesWhereARangeIsOnTheScreen) {
  testing_support::TempPrefix prefix;
  testing::WordWindow word;
  word.Open(kWidth, kHeight);
  DocumentWidget* w = word.w;
  ASSERT_NE(nullptr, w);
  com::Object d = word.doc->Me(), window = d.Get("ActiveWindow").ToObject();
  com::Object sel = word.Selection();
  sel.Call("TypeText", "Before the table");
  sel.Call("TypeParagraph");
  com::Object table = d.Get("Tables").ToObject().Call("Add", sel.Get("Range"), 3, 3).ToObject();
  table.Call("Cell", 2, 3).ToObject().Get("Range").ToObject().Let("Text", "AB");
  auto point = [&](const com::Variant& range) {
    com::Variant left, top, width, height;
    window.Call("GetPoint", com::ByRef(left), com::ByRef(top), com::ByRef(width), com::ByRef(height), range);
    return QRect(left.ToLong(), top.ToLong(), width.ToLong(), height.ToLong());
  };
  auto local = [&](long pos) { return QRect(w->viewport()->mapToGlobal(w->CaretRect(pos).topLeft()), QSize(1, 1)); };
  for (auto [r, c] : {std::pair{1, 1}, {2, 3}, {3, 2}}) {
    SCOPED_TRACE(r * 10 + c);
    com::Object range = table.Call("Cell", r, c).ToObject().Get("Range").ToObject();
    const long start = range.Get("Start").ToLong(), end = range.Get("End").ToLong();
    const QRect box = point(range);
    EXPECT_GT(box.width(), 100) << "a third of the column";
    EXPECT_TRUE(box.contains(local(start)));
    const long at = w->PositionAt(w->viewport()->mapFromGlobal(box.center()));
    EXPECT_TRUE(at >= start && at < end) << at;
  }
  const QRect text = point(d.Call("Range", 0, 6));
  EXPECT_TRUE(text.contains(local(0)));
  EXPECT_TRUE(text.contains(local(5)));
  word.app->SetVisible(false);
  try {
    point(d.Call("Range", 0, 6));
    ADD_FAILURE() << "a hidden window shows nothing";
  } catch (const vb::Error& e) {
    EXPECT_EQ(4605, e.number());
  }
}

// A window out of sight (a hidden host's) lays out nothing: what automation changes there is laid out
// when the window is shown.
TEST(DocumentWidget, AWindowOutOfSightLaysOutNothingUntilShown) {
  testing_support::TempPrefix prefix;
  testing::WordWindow word;
  word.Open(kWidth, kHeight);
  DocumentWidget* w = word.w;
  ASSERT_NE(nullptr, w);
  QApplication::processEvents();
  word.app->SetVisible(false);
  std::string text;
  for (int i = 0; i < 300; ++i) text += "Paragraph " + std::to_string(i) + " typed while the window is hidden\r";
  word.Selection().Call("TypeText", text);
  QApplication::processEvents();
  EXPECT_EQ(1, w->pageCount()) << "laid out while hidden";
  word.app->SetVisible(true);
  QApplication::processEvents();
  EXPECT_GT(w->pageCount(), 5);
}

// A list paragraph shows its number left of its text, indented as its list style's level says.
TEST(DocumentWidget, AListParagraphShowsItsNumberBeforeItsText) {
  Window win;
  const std::string xml = NumberedListFile(
      "<text:list text:style-name=\"L1\"><text:list-item><text:p>Plan the audit</text:p></text:list-item></text:list>"
      "<text:p>Plan the audit</text:p>",
      8);
  auto file = office::DocumentFile::Parse(xml, office::Host::Word, "list");
  ReadDocument(win.d.content(), *file);
  ASSERT_EQ("8.", win.d.doc.Get("Paragraphs").ToObject().Call("Item", 1L).ToObject().Get("ListFormat").ToObject()
                      .Get("ListString").ToString());
  QImage img = win.Grab();
  const QRect listed = win.w->CaretRect(0), plain = win.w->CaretRect(win.d.content().ParagraphStart(kMainStory, 16));
  ASSERT_FALSE(listed.isEmpty());
  // the text starts half an inch in; the number a quarter inch in, where the plain text starts
  EXPECT_NEAR(listed.left() - plain.left(), 48, 2);
  EXPECT_GT(Count(img, QRect(plain.left() + 22, listed.top(), 20, listed.height()), Dark), 10) << "the number";
  EXPECT_EQ(0, Count(img, QRect(plain.left() - 2, listed.top(), 20, listed.height()), Dark)) << "room left of it";
}

// The letter of the corpus read into the window's document.
void ReadLetter(Window& win) {
  std::ifstream in(std::string(KITRA_SOURCE_DIR) + "/platform/office/word/tests/data/letter.fodt", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto file = office::DocumentFile::Parse(bytes.str(), office::Host::Word, "letter");
  ReadDocument(win.d.content(), *file);
}

// The letter of the corpus: its outline-numbered headings and its list items show their labels left
// of their text (KITRA_SCREENSHOT names a PNG file to keep the picture in).
TEST(DocumentWidget, HeadingsAndListItemsOfALetterShowTheirLabels) {
  Window win;
  ReadLetter(win);
  com::Object paragraphs = win.d.doc.Get("Paragraphs").ToObject();
  win.w->resize(kWidth, 2400);
  QImage img = win.Grab();
  if (const char* path = std::getenv("KITRA_SCREENSHOT")) img.save(path);
  for (const char* start : {"Scope of the audit", "Our responsibilities", "the assessment of the risks", "whether due to fraud"}) {
    SCOPED_TRACE(start);
    long at = -1;
    for (long i = 1; i <= paragraphs.Get("Count").ToLong() && at < 0; ++i) {
      com::Object r = paragraphs.Call("Item", i).ToObject().Get("Range").ToObject();
      if (r.Get("Text").ToString().rfind(start, 0) == 0) at = r.Get("Start").ToLong();
    }
    ASSERT_GE(at, 0);
    const QRect text = win.w->CaretRect(at);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GT(Count(img, QRect(text.left() - 30, text.top(), 26, text.height()), Dark), 10) << "the label";
  }
}

// A paragraph's own tab stops place what follows its tabs: the letter's "Billing<TAB>monthly<TAB>30.5
// days" has a left stop at 2 inches and a decimal one at 4 inches; a tab past the last stop goes to
// the next half inch.
TEST(DocumentWidget, TabsGoToTheParagraphsOwnStops) {
  Window win;
  ReadLetter(win);
  win.w->resize(kWidth, 2400);
  win.Grab();
  com::Object paragraphs = win.d.doc.Get("Paragraphs").ToObject();
  long at = -1;
  for (long i = 1; i <= paragraphs.Get("Count").ToLong() && at < 0; ++i) {
    com::Object r = paragraphs.Call("Item", i).ToObject().Get("Range").ToObject();
    if (r.Get("Text").ToString().rfind("Billing\tmonthly\t30.5 days", 0) == 0) at = r.Get("Start").ToLong();
  }
  ASSERT_GE(at, 0);
  const int left = win.w->CaretRect(at).left();
  const int inch = 96;
  EXPECT_NEAR(2 * inch, win.w->CaretRect(at + 8).left() - left, 3) << "monthly at the left stop";
  EXPECT_NEAR(4 * inch, win.w->CaretRect(at + 18).left() - left, 3) << "the decimal point at the decimal stop";
  // a tab typed after the last stop goes to the next default one
  win.d.sel.Let("Start", at + 25);
  win.d.sel.Let("End", at + 25);
  win.d.Type("\tnet");
  win.Grab();
  const int tab = win.w->CaretRect(at + 26).left() - left, past = tab % (inch / 2);
  EXPECT_GT(tab, 4 * inch);
  EXPECT_TRUE(past <= 3 || past >= inch / 2 - 3) << tab;
}

}  // namespace
}  // namespace office::word::testing
