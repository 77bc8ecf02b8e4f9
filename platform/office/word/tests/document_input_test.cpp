// A person at the document window: keys and mouse move the Selection, edits go through the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <functional>

#include "com/events.h"
#include "office/application.h"
#include "office/command_bars.h"
#include "office/command_bars_widget.h"
#include "office/document_view.h"
#include "office/documents.h"
#include "office/word/document_widget.h"
#include "office/word/host.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "vb/clipboard.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "word_fixture.h"
#include "word_window.h"

namespace office::word::testing {
namespace {

struct Window {
  testing_support::TempPrefix prefix;  // the clipboard's
  WordDoc d;
  std::unique_ptr<DocumentWidget> w;
  std::vector<long> refused;
  int selectionChanges = 0;
  explicit Window(const std::string& text = "alpha beta gamma\rsecond line\r") {
    ui::Application();
    d.Type(text);
    d.sel.Call("HomeKey", 6);
    w = std::make_unique<DocumentWidget>(d.ctx, d.window);
    w->resize(900, 700);
    DocumentWidget::Hooks hooks;
    hooks.selectionChanged = [this] { ++selectionChanges; };
    hooks.refused = [this](const vb::Error& e) { refused.push_back(e.number()); };
    w->SetHooks(hooks);
    w->RefreshNow();
  }
  std::pair<long, long> Sel() { return {d.sel.Get("Start").ToLong(), d.sel.Get("End").ToLong()}; }
  QPoint At(long pos) { return w->CaretRect(pos).center() + QPoint(1, 0); }
  void Click(long pos, Qt::KeyboardModifiers m = {}) { QTest::mouseClick(w->viewport(), Qt::LeftButton, m, At(pos)); }
  void Key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(w.get(), k, m); }
};

using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;

TEST(DocumentInput, KeysMoveAndExtendTheSelection) {
  // "alpha beta gamma" 0-16, its mark 16; "second line" 17-28, its mark 28; the last mark 29
  const struct {
    const char* name;
    long from;
    Keys keys;
    long start, end;
  } cases[] = {
      {"right", 0, {{Qt::Key_Right, {}}}, 1, 1},
      {"left at the start", 0, {{Qt::Key_Left, {}}}, 0, 0},
      {"shift+right three times", 0, {{Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}}, 0, 3},
      {"shift+left from 8", 8, {{Qt::Key_Left, kShift}, {Qt::Key_Left, kShift}}, 6, 8},
      {"left collapses a selection to its start", 0, {{Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}, {Qt::Key_Left, {}}}, 0, 0},
      {"right collapses it to its end", 0, {{Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}, {Qt::Key_Right, {}}}, 2, 2},
      {"end of the line", 3, {{Qt::Key_End, {}}}, 16, 16},
      {"home of the line", 20, {{Qt::Key_Home, {}}}, 17, 17},
      {"shift+end", 6, {{Qt::Key_End, kShift}}, 6, 16},
      {"ctrl+right: the next word", 0, {{Qt::Key_Right, kCtrl}}, 6, 6},
      {"ctrl+left: the word's start", 8, {{Qt::Key_Left, kCtrl}}, 6, 6},
      {"ctrl+shift+right", 0, {{Qt::Key_Right, kCtrl | kShift}, {Qt::Key_Right, kCtrl | kShift}}, 0, 11},
      {"ctrl+end", 0, {{Qt::Key_End, kCtrl}}, 29, 29},
      {"ctrl+home", 20, {{Qt::Key_Home, kCtrl}}, 0, 0},
      {"down: the next line", 2, {{Qt::Key_Down, {}}}, 19, 19},
      {"up: the line before", 19, {{Qt::Key_Up, {}}}, 2, 2},
      {"ctrl+down: the next paragraph", 3, {{Qt::Key_Down, kCtrl}}, 17, 17},
      {"ctrl+a", 5, {{Qt::Key_A, kCtrl}}, 0, 30},
      {"page down: the end", 0, {{Qt::Key_PageDown, {}}}, 29, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window win;
    win.Click(c.from);
    ASSERT_EQ((std::pair<long, long>{c.from, c.from}), win.Sel());
    for (auto [k, m] : c.keys) win.Key(k, m);
    EXPECT_EQ((std::pair<long, long>{c.start, c.end}), win.Sel());
  }
}

TEST(DocumentInput, TheMouseSelectsAndEachNewSelectionIsTold) {
  Window win;
  win.Click(8);
  EXPECT_EQ((std::pair<long, long>{8, 8}), win.Sel());
  EXPECT_EQ(1, win.selectionChanges);
  win.Click(8);  // the same place: no new selection
  EXPECT_EQ(1, win.selectionChanges);
  win.Click(13, kShift);
  EXPECT_EQ((std::pair<long, long>{8, 13}), win.Sel());
  // a drag
  QTest::mousePress(win.w->viewport(), Qt::LeftButton, {}, win.At(18));
  QMouseEvent move(QEvent::MouseMove, QPointF(win.At(24)), win.w->viewport()->mapToGlobal(QPointF(win.At(24))),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(win.w->viewport(), &move);
  QTest::mouseRelease(win.w->viewport(), Qt::LeftButton, {}, win.At(24));
  EXPECT_EQ((std::pair<long, long>{18, 24}), win.Sel());
  // double-click: the word with its space; a third click: the paragraph with its mark
  QTest::mouseDClick(win.w->viewport(), Qt::LeftButton, {}, win.At(8));
  EXPECT_EQ((std::pair<long, long>{6, 11}), win.Sel());
  QTest::mouseClick(win.w->viewport(), Qt::LeftButton, {}, win.At(8));
  EXPECT_EQ((std::pair<long, long>{0, 17}), win.Sel());
}

TEST(DocumentInput, AClickInATableCellPutsTheSelectionInThatCell) {
  Window win("Before\r");
  win.d.AddTable(2, 3);
  win.w->RefreshNow();
  com::Object cell = win.d.doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Call("Cell", 2, 3).ToObject();
  const long start = cell.Get("Range").ToObject().Get("Start").ToLong();
  win.Click(start + 2);
  EXPECT_TRUE(win.d.sel.Call("Information", 12).ToBool());
  EXPECT_EQ(2, win.d.sel.Call("Information", 13).ToLong());
  EXPECT_EQ(3, win.d.sel.Call("Information", 16).ToLong());
  EXPECT_EQ(start + 2, win.Sel().first);
}

// Each case edits "alpha beta gamma\rsecond line" with the caret at `at`.
TEST(DocumentInput, EditsGoThroughTheModel) {
  const struct {
    const char* name;
    long at;
    std::function<void(Window&)> act;
    std::string text;
  } cases[] = {
      {"typing", 6, [](Window& w) { QTest::keyClicks(w.w.get(), "big "); }, "alpha big beta gamma\rsecond line\r\r"},
      {"enter", 6, [](Window& w) { w.Key(Qt::Key_Return); }, "alpha \rbeta gamma\rsecond line\r\r"},
      {"backspace", 6, [](Window& w) { w.Key(Qt::Key_Backspace); }, "alphabeta gamma\rsecond line\r\r"},
      {"delete", 6, [](Window& w) { w.Key(Qt::Key_Delete); }, "alpha eta gamma\rsecond line\r\r"},
      {"typing over a selection", 0,
       [](Window& w) {
         w.Key(Qt::Key_Right, kCtrl | kShift);
         QTest::keyClicks(w.w.get(), "A ");
       },
       "A beta gamma\rsecond line\r\r"},
      {"undo of typing", 6,
       [](Window& w) {
         QTest::keyClicks(w.w.get(), "x");
         w.Key(Qt::Key_Z, kCtrl);
       },
       "alpha beta gamma\rsecond line\r\r"},
      {"undo and redo of typing", 6,
       [](Window& w) {
         QTest::keyClicks(w.w.get(), "x");
         w.Key(Qt::Key_Z, kCtrl);
         w.Key(Qt::Key_Y, kCtrl);
       },
       "alpha xbeta gamma\rsecond line\r\r"},
      {"cut and paste", 0,
       [](Window& w) {
         w.Key(Qt::Key_Right, kCtrl | kShift);
         w.Key(Qt::Key_X, kCtrl);
         w.Key(Qt::Key_End);
         w.Key(Qt::Key_V, kCtrl);
       },
       "beta gammaalpha \rsecond line\r\r"},
      {"copy and paste", 0,
       [](Window& w) {
         w.Key(Qt::Key_Right, kCtrl | kShift);
         w.Key(Qt::Key_C, kCtrl);
         w.Key(Qt::Key_End, kCtrl);
         w.Key(Qt::Key_V, kCtrl);
       },
       "alpha beta gamma\rsecond line\ralpha \r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window win;
    win.Click(c.at);
    c.act(win);
    EXPECT_EQ(c.text, win.d.Text());
    EXPECT_TRUE(win.refused.empty());
  }
}

// Where each paragraph starts, in layout coordinates, as "position: y height" lines; each shaped
// first (scrolled into sight).
std::string Starts(DocumentWidget& w, const std::vector<long>& starts) {
  for (long p : starts) w.ScrollTo(p);
  std::string out;
  for (long p : starts) {
    const QRect r = w.CaretRect(p).translated(0, w.verticalScrollBar()->value());
    out += std::to_string(p) + ": " + std::to_string(r.y()) + " " + std::to_string(r.height()) + "\n";
  }
  return out;
}

TEST(DocumentInput, AfterEachKeyTheWindowIsLaidOutAsAFreshOne) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "Paragraph " + std::to_string(i) + " of the audit program's steps.\r";
  Window win(text);
  auto paragraphs = [&] {
    std::vector<long> starts{0};
    const std::string now = win.d.Text();
    for (std::size_t i = 0; i + 1 < now.size(); ++i)
      if (now[i] == '\r') starts.push_back(static_cast<long>(i) + 1);
    return starts;
  };
  Starts(*win.w, paragraphs());  // all of it shaped before the keys
  const long middle = win.d.content().Length(kMainStory) / 2;
  win.d.Range(middle, middle).Call("Select");
  const std::vector<std::pair<const char*, std::function<void()>>> keys = {
      {"typing", [&] { QTest::keyClicks(win.w.get(), "more "); }},
      {"a line longer than the column",
       [&] { QTest::keyClicks(win.w.get(), "words that make this paragraph wrap onto a second line of the page "); }},
      {"enter", [&] { win.Key(Qt::Key_Return); }},
      {"backspace over the paragraph end", [&] { win.Key(Qt::Key_Backspace); win.Key(Qt::Key_Backspace); }},
      {"delete", [&] { win.Key(Qt::Key_Delete); }},
      {"undo", [&] { win.Key(Qt::Key_Z, kCtrl); win.Key(Qt::Key_Z, kCtrl); }},
      {"redo", [&] { win.Key(Qt::Key_Y, kCtrl); }},
      {"typing at the start", [&] { win.Key(Qt::Key_Home, kCtrl); QTest::keyClicks(win.w.get(), "A "); }},
      {"typing at the end", [&] { win.Key(Qt::Key_End, kCtrl); win.Key(Qt::Key_Return); QTest::keyClicks(win.w.get(), "End"); }},
  };
  for (const auto& [name, act] : keys) {
    SCOPED_TRACE(name);
    act();
    const std::vector<long> starts = paragraphs();
    DocumentWidget fresh(win.d.ctx, win.d.window);
    fresh.resize(900, 700);
    fresh.RefreshNow();
    EXPECT_EQ(Starts(*win.w, starts), Starts(fresh, starts));
    EXPECT_EQ(win.w->pageCount(), fresh.pageCount());
  }
}

TEST(DocumentInput, TabMovesToTheNextCellAndTrackedAndProtectedDocumentsBehaveAsForAutomation) {
  {
    Window win("");
    win.d.AddTable(1, 2);
    win.w->RefreshNow();
    win.Click(0);
    win.Key(Qt::Key_Tab);
    EXPECT_EQ(2, win.d.sel.Call("Information", 16).ToLong());
  }
  {
    Window win;
    win.d.doc.Let("TrackRevisions", true);
    win.Click(6);
    QTest::keyClicks(win.w.get(), "new ");
    EXPECT_GT(win.d.doc.Get("Revisions").ToObject().Get("Count").ToLong(), 0);
  }
  {  // form fields only: the text is locked
    Window win;
    win.d.doc.Call("Protect", 2);
    win.Click(6);
    QTest::keyClicks(win.w.get(), "x");
    win.Key(Qt::Key_Delete);
    EXPECT_EQ("alpha beta gamma\rsecond line\r\r", win.d.Text());
    EXPECT_EQ((std::vector<long>{5485, 5485}), win.refused);
  }
  {
    Window win;
    win.d.doc.Call("Protect", 3);  // reading only
    win.Click(6);
    QTest::keyClicks(win.w.get(), "x");
    win.Key(Qt::Key_Return);
    win.Key(Qt::Key_Backspace);
    EXPECT_EQ("alpha beta gamma\rsecond line\r\r", win.d.Text());
    EXPECT_EQ((std::vector<long>{4605, 4605, 4605}), win.refused);
  }
}

TEST(DocumentInput, AFloatingPictureIsSelectedByAClickAndDeletedByTheDeleteKey) {
  Window win;
  Content& c = win.d.content();
  {
    Content::Edit edit(c);
    c.Touch();
    Shape sh;
    sh.id = 90;
    sh.name = "kzmtickmark_1";
    sh.width = sh.height = 12;
    sh.left = 300;
    sh.anchorStory = kMainStory;
    sh.anchor = 17;
    c.state().shapes.push_back(sh);
  }
  win.w->RefreshNow();
  const QRect line = win.w->CaretRect(17);
  const QPoint onPicture(win.w->CaretRect(0).x() + 400 + 8, line.top() + 8);  // 300 pt right, 12 pt square
  QTest::mouseClick(win.w->viewport(), Qt::LeftButton, {}, onPicture);
  EXPECT_EQ(90u, win.w->selectedShape());
  win.Key(Qt::Key_Delete);
  EXPECT_TRUE(c.state().shapes.empty());
  EXPECT_EQ("alpha beta gamma\rsecond line\r\r", win.d.Text());  // the text stays
  win.Key(Qt::Key_Z, kCtrl);
  EXPECT_EQ(1u, c.state().shapes.size());
  // a click on the text selects text again
  QTest::mouseClick(win.w->viewport(), Qt::LeftButton, {}, onPicture);
  win.Click(3);
  EXPECT_EQ(0u, win.w->selectedShape());
  EXPECT_EQ((std::pair<long, long>{3, 3}), win.Sel());
}

// Tab as a person presses it in the host's window (the key reaches the window and goes where its
// focus is): in text a tab typed, in a table the next cell, Shift+Tab the previous one, at the last
// cell a new row; the keys stay in the document, never in the bars' boxes.
TEST(DocumentInput, TabInTheHostsWindowIsTheDocumentsInTextAndInTables) {
  testing_support::TempPrefix prefix;
  ui::Application();
  testing::WordWindow word;
  word.Open(900, 800);
  DocumentWidget* w = word.w;
  ASSERT_NE(nullptr, w);
  com::Object sel = word.Selection();
  com::Object doc = word.doc->Me();
  sel.Call("TypeText", "Intro");
  sel.Call("TypeParagraph");
  com::Object table = doc.Get("Tables").ToObject().Call("Add", sel.Get("Range"), 2, 2).ToObject();
  QWindow* window = word.doc->view()->windowHandle();
  ASSERT_NE(nullptr, window);
  word.doc->view()->activateWindow();
  w->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w; }, 20000));
  auto cellOf = [&] {
    return std::pair<long, long>{sel.Call("Information", 13).ToLong(), sel.Call("Information", 16).ToLong()};
  };
  auto caretIn = [&](int r, int c) {
    table.Call("Cell", r, c).ToObject().Call("Select");
    sel.Call("Collapse", 1);
  };
  // the caret after "Intro"
  sel.Call("HomeKey", 6);
  sel.Call("EndKey", 5);
  QTest::keyClick(window, Qt::Key_Tab);
  EXPECT_EQ("Intro\t\r", doc.Get("Paragraphs").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Get("Text").ToString());
  EXPECT_EQ(w, QApplication::focusWidget());
  const struct {
    const char* what;
    int r, c;
    Qt::KeyboardModifiers mods;
    std::pair<long, long> to;
    long rows;
  } cases[] = {{"Tab: the next cell", 1, 1, {}, {1, 2}, 2},
               {"Tab at a row's end: the next row's first cell", 1, 2, {}, {2, 1}, 2},
               {"Shift+Tab: the previous cell", 2, 1, Qt::ShiftModifier, {1, 2}, 2},
               {"Tab at the last cell: a new row", 2, 2, {}, {3, 1}, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    caretIn(c.r, c.c);
    QTest::keyClick(window, c.mods & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, c.mods);
    EXPECT_EQ(c.to, cellOf());
    EXPECT_EQ(c.rows, table.Get("Rows").ToObject().Get("Count").ToLong());
    EXPECT_EQ(w, QApplication::focusWidget()) << "the keys stay in the document";
  }
  QTest::keyClick(window, Qt::Key_X);
  EXPECT_EQ("x\r\a", table.Call("Cell", 3, 1).ToObject().Get("Range").ToObject().Get("Text").ToString());
}

// The host's window: the user's selection raises WindowSelectionChange, a right-click
// WindowBeforeRightClick and the "Text" or "Table Text" menu, File > Exit and Ctrl+S on a document
// never saved raise DocumentBeforeSave and ask where in the Save As dialog, and a refused edit
// shows Word's message.
TEST(DocumentInput, TheHostRaisesItsEventsForTheUsersActions) {
  testing_support::TempPrefix prefix;
  ui::Application();
  win::ScriptMsgBoxAnswer(win::vbOK);
  testing::WordWindow word;
  word.Open(900, 800);
  DocumentWidget* w = word.w;
  ASSERT_NE(nullptr, w);
  const std::shared_ptr<office::Document>& doc = word.doc;
  std::vector<std::string> events;
  com::WithEvents sink;
  for (const char* name : {"WindowSelectionChange", "WindowBeforeRightClick", "DocumentBeforeSave"})
    sink.On(name, [&events, name](com::Args&) { events.push_back(name); });
  sink = word.app->Me();
  word.Selection().Call("TypeText", "Some text");
  QApplication::processEvents();
  EXPECT_TRUE(events.empty());  // automation raises none

  QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, w->CaretRect(2).center());
  EXPECT_EQ((std::vector<std::string>{"WindowSelectionChange"}), events);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, w->CaretRect(2).center(), w->mapToGlobal(w->CaretRect(2).center()));
  QApplication::sendEvent(w->viewport(), &menu);
  EXPECT_EQ("WindowBeforeRightClick", events.back());
  QMenu* shown = doc->view()->bars()->findChild<QMenu*>("Text");
  ASSERT_NE(nullptr, shown);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_FALSE(shown->actions().isEmpty());
  shown->close();

  // a document never saved: File > Exit's Yes at the prompt shows the Save As dialog too, and
  // Cancel there keeps Word and the document
  win::ScriptMsgBoxAnswer(win::vbYes, "Document1");
  ui::automation::WhenShown("frmFileDialog", [](ui::automation::FormDriver& f) { f.Press("cmdCancel"); });
  EXPECT_TRUE(word.app->commandBars().Click({"Menu Bar", "File", "Exit"}));
  EXPECT_EQ(0u, ui::automation::PendingScripts()) << "the Save As dialog was shown";
  EXPECT_EQ("DocumentBeforeSave", events.back());
  EXPECT_FALSE(doc->closed());
  EXPECT_FALSE(word.app->quitting());
  // Ctrl+S: the Save As dialog asks where, after DocumentBeforeSave; a name typed without its
  // extension gets the file type's
  win::CreateDirectory("C:\\Work");
  ui::automation::WhenShown("frmFileDialog", [](ui::automation::FormDriver& f) {
    f.SetText("txtFileName", "C:\\Work\\Memo");
    f.Press("cmdOK");
  });
  QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(0u, ui::automation::PendingScripts()) << "the Save As dialog was shown";
  EXPECT_EQ("DocumentBeforeSave", events.back());
  EXPECT_TRUE(doc->saved());
  EXPECT_EQ("C:\\Work\\Memo.doc", doc->path());
  // Ctrl+O: the Open dialog, and the file chosen there opens
  {
    auto other = word.app->documents().Add("");
    other->Me().Call("SaveAs", "C:\\Work\\Letter.doc");
    other->Close(0);
  }
  ui::automation::WhenShown("frmFileDialog", [](ui::automation::FormDriver& f) {
    f.SetText("txtFileName", "C:\\Work\\Letter.doc");
    f.Press("cmdOK");
  });
  QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(0u, ui::automation::PendingScripts()) << "the Open dialog was shown";
  EXPECT_NE(nullptr, word.app->documents().Find("Letter.doc"));
  ui::automation::ClearScripts();
}

}  // namespace
}  // namespace office::word::testing
