// The Edit commands and the Formatting bar of the document window, clicked as a person clicks them:
// they act on the user's selection through the model, one undo step each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <functional>

#include "com/events.h"
#include "office/application.h"
#include "office/command_bars_widget.h"
#include "office/document_view.h"
#include "office/documents.h"
#include "office/word/document_widget.h"
#include "office/word/host.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "vb/clipboard.h"
#include "win/msgbox.h"
#include "word_window.h"

namespace office::word {
namespace {

// A Word Application in this process with one shown document holding
// "alpha beta gamma" (0-16, its mark 16) and "second line" (17-28, its mark 28).
class DocumentCommands : public ::testing::Test, public testing::WordWindow {
 public:
  void SetUp() override {
    ui::Application();
    win::ClearMsgBoxTranscript();
    Open(900, 800);
    ASSERT_NE(nullptr, w);
    Selection().Call("TypeText", "alpha beta gamma\rsecond line\r");
    Doc().Call("UndoClear");
    vb::Clipboard().SetText("clip");
    QApplication::processEvents();
  }
  void TearDown() override { Close(); }
  com::Object Doc() { return com::Invoke(app->Me(), "ActiveDocument", com::DISPATCH_PROPERTYGET, {}).ToObject(); }
  com::Object Range(long s, long e) { return Doc().Call("Range", s, e).ToObject(); }
  std::string Text() { return Range(0, Doc().Get("Content").ToObject().Get("End").ToLong()).Get("Text").ToString(); }
  // The user's selection, dragged with the mouse.
  void Select(long s, long e) {
    QTest::mousePress(w->viewport(), Qt::LeftButton, {}, w->CaretRect(s).center() + QPoint(1, 0));
    const QPoint to = w->CaretRect(e).center() + QPoint(1, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), w->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(w->viewport(), &move);
    QTest::mouseRelease(w->viewport(), Qt::LeftButton, {}, to);
    ASSERT_EQ(s, Selection().Get("Start").ToLong());
    ASSERT_EQ(e, Selection().Get("End").ToLong());
  }
  // A toolbar's button, clicked.
  void Press(const QString& bar, const QString& button) {
    for (QToolBar* t : doc->view()->bars()->toolBars())
      if (t->objectName() == bar)
        for (QAction* a : t->actions())
          if (a->text() == button) {
            QWidget* b = t->widgetForAction(a);
            ASSERT_NE(nullptr, b);
            QTest::mouseClick(b, Qt::LeftButton);
            QApplication::processEvents();
            return;
          }
    FAIL() << "no button " << bar.toStdString() << " > " << button.toStdString();
  }
  // A menu of the menu bar opened and its item clicked.
  void Choose(const QString& menu, const QString& item) {
    for (QAction* m : doc->view()->bars()->menuBar()->actions())
      if (m->text() == menu && m->menu()) {
        QMenu* open = m->menu();
        open->popup(w->mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        for (QAction* a : open->actions())
          if (a->text() == item) {
            QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(a).center());
            QApplication::processEvents();
            return;
          }
        open->hide();
      }
    FAIL() << "no menu item " << menu.toStdString() << " > " << item.toStdString();
  }
  // Each character's bold, italic and underline ("biu" when set, "-" when not) and each
  // paragraph's alignment, after the text.
  std::string Formats() {
    std::string out = Text() + "|";
    const long n = Doc().Get("Content").ToObject().Get("End").ToLong();
    for (long i = 0; i < n; ++i) {
      com::Object f = Range(i, i + 1).Get("Font").ToObject();
      std::string c = std::string(f.Get("Bold").ToBool() ? "b" : "") + (f.Get("Italic").ToBool() ? "i" : "") +
                      (f.Get("Underline").ToLong() ? "u" : "");
      out += (c.empty() ? "-" : c) + " ";
    }
    com::Object paras = Doc().Get("Paragraphs").ToObject();
    for (long i = 1; i <= paras.Get("Count").ToLong(); ++i)
      out += "|" + std::to_string(paras.Call("Item", i).ToObject().Get("Alignment").ToLong());
    return out;
  }

  testing_support::TempPrefix prefix;  // the clipboard's and the message boxes'
};

long Align(DocumentCommands& t, long para) {
  return t.Doc().Get("Paragraphs").ToObject().Call("Item", para).ToObject().Get("Alignment").ToLong();
}

TEST_F(DocumentCommands, EditAndFormattingCommandsActOnTheSelectionInOneUndoStep) {
  using T = DocumentCommands;
  const struct {
    const char* name;
    std::function<void(T&)> act;
    std::function<void(T&)> check;
  } cases[] = {
      {"Edit > Copy, then Edit > Paste at the end",
       [](T& t) {
         t.Select(0, 6);
         t.Choose("&Edit", "&Copy");
         EXPECT_EQ("alpha ", vb::Clipboard().GetText());
         t.Select(29, 29);
         t.Choose("&Edit", "&Paste");
       },
       [](T& t) { EXPECT_EQ("alpha beta gamma\rsecond line\ralpha \r", t.Text()); }},
      {"a paste keeps the pasted paragraph's style and its character formats",
       [](T& t) {
         t.Range(17, 29).Let("Style", "Heading 1");
         t.Range(17, 23).Get("Font").ToObject().Let("Italic", true);
         t.Doc().Call("UndoClear");
         t.Select(17, 29);
         t.Choose("&Edit", "&Copy");
         t.Select(3, 3);
         t.Choose("&Edit", "&Paste");
       },
       [](T& t) {
         EXPECT_EQ("alpsecond line\rha beta gamma\rsecond line\r\r", t.Text());
         com::Object paras = t.Doc().Get("Paragraphs").ToObject();
         // the text before the caret joins the pasted paragraph; the rest keeps its own
         EXPECT_EQ("Heading 1", paras.Call("Item", 1).ToObject().Get("Style").ToString());
         EXPECT_EQ("Normal", paras.Call("Item", 2).ToObject().Get("Style").ToString());
         EXPECT_EQ(0, t.Range(0, 3).Get("Font").ToObject().Get("Italic").ToLong());
         EXPECT_EQ(-1, t.Range(3, 9).Get("Font").ToObject().Get("Italic").ToLong());
         EXPECT_EQ(0, t.Range(9, 14).Get("Font").ToObject().Get("Italic").ToLong());
         t.Choose("&Edit", "&Undo");
         EXPECT_EQ("alpha beta gamma\rsecond line\r\r", t.Text()) << "one undo step";
         EXPECT_EQ("Normal", paras.Call("Item", 1).ToObject().Get("Style").ToString());
       }},
      {"a paste of text another program put there takes the paragraph's format",
       [](T& t) {
         t.Range(17, 29).Let("Style", "Heading 1");
         t.Doc().Call("UndoClear");
         t.Select(17, 29);
         t.Choose("&Edit", "&Copy");
         vb::Clipboard().SetText("other\r");
         t.Select(3, 3);
         t.Choose("&Edit", "&Paste");
       },
       [](T& t) {
         EXPECT_EQ("alpother\rha beta gamma\rsecond line\r\r", t.Text());
         EXPECT_EQ("Normal", t.Doc().Get("Paragraphs").ToObject().Call("Item", 1).ToObject().Get("Style").ToString());
       }},
      {"Edit > Cut",
       [](T& t) {
         t.Select(0, 6);
         t.Choose("&Edit", "Cu&t");
       },
       [](T& t) {
         EXPECT_EQ("beta gamma\rsecond line\r\r", t.Text());
         EXPECT_EQ("alpha ", vb::Clipboard().GetText());
       }},
      {"Edit > Clear leaves the clipboard",
       [](T& t) {
         t.Select(0, 6);
         t.Choose("&Edit", "Cle&ar");
       },
       [](T& t) {
         EXPECT_EQ("beta gamma\rsecond line\r\r", t.Text());
         EXPECT_EQ("clip", vb::Clipboard().GetText());
       }},
      {"Copy of nothing leaves the clipboard",
       [](T& t) {
         t.Select(3, 3);
         t.Press("Standard", "&Copy");
       },
       [](T&) { EXPECT_EQ("clip", vb::Clipboard().GetText()); }},
      {"Standard > Paste over a selection",
       [](T& t) {
         t.Select(6, 10);
         t.Press("Standard", "&Paste");
       },
       [](T& t) { EXPECT_EQ("alpha clip gamma\rsecond line\r\r", t.Text()); }},
      {"Edit > Undo and Redo of a bar's edit",
       [](T& t) {
         t.Select(0, 6);
         t.Choose("&Edit", "Cu&t");
         t.Choose("&Edit", "&Undo");
         EXPECT_EQ("alpha beta gamma\rsecond line\r\r", t.Text());
         t.Choose("&Edit", "&Redo");
       },
       [](T& t) { EXPECT_EQ("beta gamma\rsecond line\r\r", t.Text()); }},
      {"Bold",
       [](T& t) {
         t.Select(0, 5);
         t.Press("Formatting", "&Bold");
       },
       [](T& t) {
         EXPECT_EQ(-1, t.Range(0, 5).Get("Font").ToObject().Get("Bold").ToLong());
         EXPECT_EQ(0, t.Range(5, 6).Get("Font").ToObject().Get("Bold").ToLong());
       }},
      {"Bold where part is bold: all bold",
       [](T& t) {
         t.Range(0, 5).Get("Font").ToObject().Let("Bold", true);
         t.Doc().Call("UndoClear");
         t.Select(3, 10);
         t.Press("Formatting", "&Bold");
       },
       [](T& t) { EXPECT_EQ(-1, t.Range(0, 10).Get("Font").ToObject().Get("Bold").ToLong()); }},
      {"Bold where all is bold: none",
       [](T& t) {
         t.Select(0, 5);
         t.Press("Formatting", "&Bold");
         t.Doc().Call("UndoClear");
         t.Press("Formatting", "&Bold");
       },
       [](T& t) { EXPECT_EQ(0, t.Range(0, 5).Get("Font").ToObject().Get("Bold").ToLong()); }},
      {"Ctrl+B, Ctrl+I and Ctrl+U as the Formatting bar's buttons",
       [](T& t) {
         t.Select(6, 10);
         for (Qt::Key k : {Qt::Key_B, Qt::Key_I, Qt::Key_U}) QTest::keyClick(t.w, k, Qt::ControlModifier);
         QApplication::processEvents();
       },
       [](T& t) {
         com::Object font = t.Range(6, 10).Get("Font").ToObject();
         EXPECT_EQ(-1, font.Get("Bold").ToLong());
         EXPECT_EQ(-1, font.Get("Italic").ToLong());
         EXPECT_EQ(1, font.Get("Underline").ToLong());
         EXPECT_EQ(0, t.Range(0, 6).Get("Font").ToObject().Get("Bold").ToLong());
       }},
      {"Italic",
       [](T& t) {
         t.Select(6, 10);
         t.Press("Formatting", "&Italic");
       },
       [](T& t) { EXPECT_EQ(-1, t.Range(6, 10).Get("Font").ToObject().Get("Italic").ToLong()); }},
      {"Underline: single",
       [](T& t) {
         t.Select(6, 10);
         t.Press("Formatting", "&Underline");
       },
       [](T& t) { EXPECT_EQ(1, t.Range(6, 10).Get("Font").ToObject().Get("Underline").ToLong()); }},
      {"Underline where all is double: single",
       [](T& t) {
         t.Range(6, 10).Get("Font").ToObject().Let("Underline", 3);
         t.Doc().Call("UndoClear");
         t.Select(6, 10);
         t.Press("Formatting", "&Underline");
       },
       [](T& t) { EXPECT_EQ(1, t.Range(6, 10).Get("Font").ToObject().Get("Underline").ToLong()); }},
      {"Center: the caret's paragraph",
       [](T& t) {
         t.Select(3, 3);
         t.Press("Formatting", "&Center");
       },
       [](T& t) {
         EXPECT_EQ(1, Align(t, 1));
         EXPECT_EQ(0, Align(t, 2));
       }},
      {"Align Right: each paragraph of the selection",
       [](T& t) {
         t.Select(3, 20);
         t.Press("Formatting", "Align &Right");
       },
       [](T& t) {
         EXPECT_EQ(2, Align(t, 1));
         EXPECT_EQ(2, Align(t, 2));
       }},
      {"Justify",
       [](T& t) {
         t.Select(20, 20);
         t.Press("Formatting", "&Justify");
       },
       [](T& t) { EXPECT_EQ(3, Align(t, 2)); }},
      {"Align Left",
       [](T& t) {
         t.Range(0, 0).Get("ParagraphFormat").ToObject().Let("Alignment", 1);
         t.Doc().Call("UndoClear");
         t.Select(3, 3);
         t.Press("Formatting", "Align &Left");
       },
       [](T& t) { EXPECT_EQ(0, Align(t, 1)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.act(*this);
    c.check(*this);
    EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
  }
}

// Edit > Find... and Ctrl+F find the next match from the selection and select it, saying when there is
// none; Ctrl+H's Replace replaces the match selected, Replace All every one, in one undo step.
TEST_F(DocumentCommands, FindAndReplaceFindTheTextAndReplaceIt) {
  using ui::automation::FormDriver;
  auto dialog = [](std::function<void(FormDriver&)> steps) {
    ui::automation::WhenShown("frmFindReplace", [steps](FormDriver& f) {
      EXPECT_EQ("Find and Replace", f.Caption());
      steps(f);
      f.Press("cmdCancel");
    });
  };
  auto key = [this](Qt::Key k) {
    QTest::keyClick(w, k, Qt::ControlModifier);
    QApplication::processEvents();
  };
  Select(0, 0);
  long start = -1, end = -1;
  dialog([&](FormDriver& f) {
    f.SetText("txtFind", "LINE");
    f.Press("cmdFindNext");
    start = Selection().Get("Start").ToLong();
    end = Selection().Get("End").ToLong();
  });
  Choose("&Edit", "&Find...");
  EXPECT_EQ(0u, ui::automation::PendingScripts()) << "the dialog was shown";
  EXPECT_EQ(24, start) << "the match, whatever its case";
  EXPECT_EQ(28, end);
  EXPECT_EQ(24, Selection().Get("Start").ToLong()) << "left selected";
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
  // the selected text is proposed; a text not there is said to be missing
  std::string proposed;
  dialog([&](FormDriver& f) {
    proposed = f.Text("txtFind");
    f.SetText("txtFind", "omega");
    f.Press("cmdFindNext");
  });
  key(Qt::Key_F);
  EXPECT_EQ("line", proposed);
  ASSERT_EQ(1u, win::ReadMsgBoxTranscript().size());
  EXPECT_EQ("Word has finished searching the document. The search item was not found.",
            win::ReadMsgBoxTranscript()[0].text);
  win::ClearMsgBoxTranscript();
  // Replace: the selected match, then the next found; Replace All: the rest, one undo step
  Select(0, 0);
  dialog([&](FormDriver& f) {
    f.SetText("txtFind", "a");
    f.SetText("txtReplace", "A");
    f.Press("cmdFindNext");
    f.Press("cmdReplace");
  });
  key(Qt::Key_H);
  EXPECT_EQ("Alpha beta gamma\rsecond line\r\r", Text());
  EXPECT_EQ(4, Selection().Get("Start").ToLong()) << "the next match selected";
  Doc().Call("UndoClear");
  dialog([&](FormDriver& f) {
    f.SetText("txtFind", "a");
    f.SetText("txtReplace", "@");
    f.Press("cmdReplaceAll");
  });
  key(Qt::Key_H);
  EXPECT_EQ("@lph@ bet@ g@mm@\rsecond line\r\r", Text());
  ASSERT_EQ(1u, win::ReadMsgBoxTranscript().size());
  EXPECT_EQ("Word has completed its search of the document and has made 5 replacements.",
            win::ReadMsgBoxTranscript()[0].text);
  Choose("&Edit", "&Undo");
  EXPECT_EQ("Alpha beta gamma\rsecond line\r\r", Text()) << "one undo step";
}

// Each command the Undo list takes back in one step, from a document made before it.
TEST_F(DocumentCommands, OneUndoTakesBackEachCommand) {
  const struct {
    const char* bar;
    const char* item;
    long s, e;
  } cases[] = {
      {"&Edit", "Cu&t", 0, 6},          {"&Edit", "&Paste", 0, 6},           {"&Edit", "Cle&ar", 0, 6},
      {"Formatting", "&Bold", 0, 10},   {"Formatting", "&Italic", 0, 10},    {"Formatting", "&Underline", 0, 10},
      {"Formatting", "&Center", 3, 20}, {"Formatting", "Align &Right", 3, 20}, {"Formatting", "&Justify", 3, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    TearDown();
    SetUp();
    const std::string before = Formats();
    Select(c.s, c.e);
    if (std::string(c.bar) == "&Edit") Choose(c.bar, c.item);
    else Press(c.bar, c.item);
    ASSERT_NE(before, Formats());
    Choose("&Edit", "&Undo");
    EXPECT_EQ(before, Formats());
  }
}

// A protected document refuses each edit with Word's message; a handler's CancelDefault keeps the
// command from running.
TEST_F(DocumentCommands, AProtectedDocumentRefusesAndCancelDefaultStopsTheCommand) {
  const struct {
    const char* bar;
    const char* item;
  } cases[] = {{"&Edit", "Cu&t"},      {"&Edit", "&Paste"},          {"&Edit", "Cle&ar"},
               {"Formatting", "&Bold"}, {"Formatting", "&Underline"}, {"Formatting", "&Center"}};
  auto click = [this](const char* bar, const char* item) {
    if (std::string(bar) == "&Edit") Choose(bar, item);
    else Press(bar, item);
  };
  for (int protection : {2, 3}) {  // form fields only, reading only
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.item) + " " + std::to_string(protection));
      TearDown();
      SetUp();
      const std::string before = Formats();
      // the selection, then the caret (Cut of nothing does nothing)
      const bool cut = std::string(c.item) == "Cu&t";
      for (long end : cut ? std::vector<long>{6} : std::vector<long>{6, 0}) {
        Select(0, end);
        Doc().Call("Protect", protection);
        click(c.bar, c.item);
        EXPECT_EQ(before, Formats());
        EXPECT_EQ("clip", vb::Clipboard().GetText());
        Doc().Call("Unprotect");
      }
      const auto shown = win::ReadMsgBoxTranscript();
      ASSERT_EQ(cut ? 1u : 2u, shown.size());
      EXPECT_EQ("Microsoft Word", shown[0].title);
      EXPECT_EQ("This modification is not allowed because the selection is locked.", shown[0].text);
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " cancelled");
    TearDown();
    SetUp();
    const std::string before = Formats();
    com::Object bars = com::Invoke(app->Me(), "CommandBars", com::DISPATCH_PROPERTYGET, {}).ToObject();
    std::string barName = std::string(c.bar) == "&Edit" ? "Edit" : c.bar;
    std::string item;
    for (const char* p = c.item; *p; ++p)
      if (*p != '&') item += *p;
    com::Object control = bars.Call("Item", barName).ToObject().Get("Controls").ToObject().Call("Item", item).ToObject();
    com::WithEvents events;
    int clicks = 0;
    events.On("Click", [&clicks](com::Args& a) {
      ++clicks;
      a[1] = true;
    });
    events = control;
    Select(0, 6);
    click(c.bar, c.item);
    EXPECT_EQ(1, clicks);
    EXPECT_EQ(before, Formats());
    EXPECT_EQ("clip", vb::Clipboard().GetText());
  }
}

}  // namespace
}  // namespace office::word
