// A person working in the workbook window with real key and mouse events (QTest, offscreen):
// choosing cells, entering and editing, clearing, taking back, protection, the right-click and the
// double-click, and the events the add-ins see of it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <functional>

#include "event_sink.h"
#include "com/events.h"
#include "office/command_bars.h"
#include "win/msgbox.h"
#include "window_fixture.h"

namespace {

using namespace excel_window;
using com::Variant;

class ExcelEditing : public ExcelWindow {
 public:
  // Keys go where a person's would: into the cell editor while one is open.
  QWidget* Focus() { return view->cellEditor() ? static_cast<QWidget*>(view->cellEditor()) : view->grid(); }
  void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(Focus(), k, m);
    Settle();
  }
  void Type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClicks(Focus(), QString(QChar(*c)));
    Settle();
  }
  void Click(int row, int col, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseClick(view->grid(), b, m, At(row, col).center());
    Settle();
  }
  std::string Selection() { return App().Get("Selection").ToObject().Get("Address").ToString(); }
  std::string Active() { return App().Get("ActiveCell").ToObject().Get("Address").ToString(); }
  Variant Value(const char* a) { return Cell(a).Get("Value"); }
  bool SortEnabled() {
    return App().Get("CommandBars").ToObject().Call("FindControl", Variant::Missing(), office::kIdSortAscending).ToObject()
        .Get("Enabled").ToBool();
  }
  std::vector<win::MsgBoxRecord> Boxes() { return win::ReadMsgBoxTranscript(); }
};

TEST_F(ExcelEditing, MouseAndKeysChooseCellsAndRaiseSheetSelectionChange) {
  Cell("A5").Let("Value", 1);
  Cell("A6").Let("Value", 2);
  Cell("A7").Let("Value", 3);
  App().Get("ActiveSheet").ToObject().Get("Range", "A3").ToObject().Get("EntireRow").ToObject().Let("Hidden", true);
  const struct {
    const char* what;
    std::function<void(ExcelEditing&)> act;
    const char* selection;
    const char* active;
  } cases[] = {
      {"a click", [](ExcelEditing& t) { t.Click(3 + 1, 3); }, "$C$4", "$C$4"},
      {"Shift+click", [](ExcelEditing& t) { t.Click(2, 2); t.Click(5, 4, Qt::ShiftModifier); }, "$B$2:$D$5", "$B$2"},
      {"a column header", [](ExcelEditing& t) {
         QTest::mouseClick(t.view->grid(), Qt::LeftButton, {}, QPoint(t.At(1, 3).center().x(), 5));
         t.Settle();
       }, "$C:$C", "$C$1"},
      {"Down over a hidden row", [](ExcelEditing& t) { t.Click(2, 1); t.Key(Qt::Key_Down); }, "$A$4", "$A$4"},
      {"Shift+Right twice", [](ExcelEditing& t) {
         t.Click(2, 1);
         t.Key(Qt::Key_Right, Qt::ShiftModifier);
         t.Key(Qt::Key_Right, Qt::ShiftModifier);
       }, "$A$2:$C$2", "$A$2"},
      {"Tab then Enter", [](ExcelEditing& t) { t.Click(1, 1); t.Key(Qt::Key_Tab); t.Key(Qt::Key_Return); }, "$B$2", "$B$2"},
      {"Ctrl+Down to the block's end", [](ExcelEditing& t) { t.Click(5, 1); t.Key(Qt::Key_Down, Qt::ControlModifier); },
       "$A$7", "$A$7"},
      {"Ctrl+Home", [](ExcelEditing& t) { t.Click(9, 4); t.Key(Qt::Key_Home, Qt::ControlModifier); }, "$A$1", "$A$1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.act(*this);
    EXPECT_EQ(c.selection, Selection());
    EXPECT_EQ(c.active, Active());
  }

  // a drag chooses its range and raises SheetSelectionChange once, at the release
  auto sink = Follow(App(), office::Host::Excel);
  QTest::mousePress(view->grid(), Qt::LeftButton, {}, At(2, 2).center());
  QTest::mouseMove(view->grid(), At(3, 3).center());
  QTest::mouseMove(view->grid(), At(5, 3).center());
  QTest::mouseRelease(view->grid(), Qt::LeftButton, {}, At(5, 3).center());
  Settle();
  EXPECT_EQ("$B$2:$C$5", Selection());
  EXPECT_EQ((std::vector<std::string>{"SheetSelectionChange(Sheet1,$B$2)", "SheetSelectionChange(Sheet1,$B$2:$C$5)"}),
            sink->log);
}

TEST_F(ExcelEditing, TypingEntersValuesAndFormulasAsExcelsEditModeDoes) {
  Cell("C1").Let("Value", 12);
  const struct {
    const char* what;
    std::function<void(ExcelEditing&)> keys;
    const char* cell;
    Variant value;
    const char* active;  // afterwards
  } cases[] = {
      {"a number, Enter", [](ExcelEditing& t) { t.Click(1, 1); t.Type("42"); t.Key(Qt::Key_Return); }, "A1", Variant(42.0), "$A$2"},
      {"a formula, Tab", [](ExcelEditing& t) { t.Click(1, 2); t.Type("=A1*2"); t.Key(Qt::Key_Tab); }, "B1", Variant(84.0), "$C$1"},
      {"typing, Esc", [](ExcelEditing& t) { t.Click(1, 3); t.Type("99"); t.Key(Qt::Key_Escape); }, "C1", Variant(12.0), "$C$1"},
      {"F2 edits the contents", [](ExcelEditing& t) {
         t.Click(1, 3);
         t.Key(Qt::Key_F2);
         t.Key(Qt::Key_Backspace);
         t.Type("3");
         t.Key(Qt::Key_Return);
       }, "C1", Variant(13.0), "$C$2"},
      {"text, an arrow commits", [](ExcelEditing& t) { t.Click(4, 1); t.Type("Cash"); t.Key(Qt::Key_Right); }, "A4", Variant("Cash"), "$B$4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.keys(*this);
    EXPECT_EQ(nullptr, view->cellEditor());
    EXPECT_EQ(c.value.ToString(), Value(c.cell).ToString());
    EXPECT_EQ(c.active, Active());
  }
  EXPECT_EQ("=A1*2", Cell("B1").Get("Formula").ToString());
  EXPECT_FALSE(doc->saved());

  // while editing the host is in cell edit mode, and the formula bar shows what is typed
  Click(6, 1);
  Type("=SUM(");
  ASSERT_NE(nullptr, view->cellEditor());
  EXPECT_FALSE(SortEnabled());
  EXPECT_EQ("=SUM(", view->formulaBar()->text().toStdString());
  // a formula that does not parse is refused with Excel's message and stays in the editor
  Key(Qt::Key_Return);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ("The formula you typed contains an error.", Boxes().back().text);
  ASSERT_NE(nullptr, view->cellEditor());
  Type("A1)");
  Key(Qt::Key_Return);
  EXPECT_EQ(nullptr, view->cellEditor());
  EXPECT_TRUE(SortEnabled());
  EXPECT_EQ(42, Value("A6").ToLong());
}

TEST_F(ExcelEditing, DeleteClearsTheSelectionAndCtrlZTakesBackTheUsersLastEdits) {
  Cell("B2").Let("Value", "kept format");
  Cell("B2").Get("Font").ToObject().Let("Bold", true);
  Cell("C3").Let("Formula", "=1+1");
  Click(2, 2);
  Click(3, 3, Qt::ShiftModifier);
  Key(Qt::Key_Delete);
  EXPECT_EQ("", Value("B2").ToString());
  EXPECT_EQ("", Cell("C3").Get("Formula").ToString());
  EXPECT_TRUE(Cell("B2").Get("Font").ToObject().Get("Bold").ToBool());  // contents only
  Click(5, 1);
  Type("7");
  Key(Qt::Key_Return);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ("", Value("A5").ToString());
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ("kept format", Value("B2").ToString());
  EXPECT_EQ("=1+1", Cell("C3").Get("Formula").ToString());
  EXPECT_EQ(2, Value("C3").ToLong());
  // a change through automation leaves nothing to take back
  Click(6, 1);
  Type("8");
  Key(Qt::Key_Return);
  Cell("D1").Let("Value", "macro");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(8, Value("A6").ToLong());
}

TEST_F(ExcelEditing, AProtectedSheetRefusesLockedCellsWithExcelsMessage) {
  com::Object sheet = App().Get("ActiveSheet").ToObject();
  Cell("A1").Let("Value", "locked");
  Cell("B2").Let("Locked", false);
  sheet.Call("Protect");
  const char* message = "The cell or chart you are trying to change is protected and therefore read-only.";
  const struct {
    const char* what;
    std::function<void(ExcelEditing&)> keys;
  } refused[] = {
      {"typing", [](ExcelEditing& t) { t.Click(1, 1); t.Type("x"); }},
      {"F2", [](ExcelEditing& t) { t.Click(1, 1); t.Key(Qt::Key_F2); }},
      {"Delete", [](ExcelEditing& t) { t.Click(1, 1); t.Key(Qt::Key_Delete); }},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    win::ClearMsgBoxTranscript();
    c.keys(*this);
    EXPECT_EQ(nullptr, view->cellEditor());
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(0u, Boxes()[0].text.find(message));
    EXPECT_EQ("Microsoft Excel", Boxes()[0].title);
    EXPECT_EQ("locked", Value("A1").ToString());
  }
  // an unlocked cell takes the entry
  win::ClearMsgBoxTranscript();
  Click(2, 2);
  Type("5");
  Key(Qt::Key_Return);
  EXPECT_EQ(5, Value("B2").ToLong());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ExcelEditing, ARightClickRaisesSheetBeforeRightClickAndShowsTheCellBarWithTheSuitesItems) {
  com::Object cellBar = App().Get("CommandBars").ToObject().Get("Item", "Cell").ToObject();
  com::Object item = cellBar.Get("Controls").ToObject().Call("Add", 1, com::Named("Temporary", true)).ToObject();
  item.Let("Caption", "Sign &Off");
  item.Let("Tag", "SignOff");
  int clicks = 0;
  com::WithEvents itemEvents;
  itemEvents.On("Click", [&](com::Args&) { ++clicks; });
  itemEvents = item;
  auto sink = Follow(App(), office::Host::Excel);

  Click(2, 2);
  Click(3, 3, Qt::ShiftModifier);
  // inside the selection it stays; the event gets the selection
  QTest::mouseClick(view->grid(), Qt::RightButton, {}, At(3, 2).center());
  Settle();
  EXPECT_EQ("SheetBeforeRightClick(Sheet1,$B$2:$C$3,False)", sink->log.back());
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(nullptr, menu);
  QStringList items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) items << a->text();
  EXPECT_TRUE(items.contains("Cu&t"));
  EXPECT_TRUE(items.contains("Sign &Off")) << items.join(",").toStdString();
  for (QAction* a : menu->actions())
    if (a->text() == "Sign &Off") a->trigger();
  menu->close();
  Settle();
  EXPECT_EQ(1, clicks);

  // outside the selection it chooses the cell first; a handler's Cancel shows no menu
  sink->actions["SheetBeforeRightClick"] = [](com::Args& a) { a[2] = true; };
  QTest::mouseClick(view->grid(), Qt::RightButton, {}, At(6, 5).center());
  Settle();
  EXPECT_EQ("SheetBeforeRightClick(Sheet1,$E$6,False)", sink->log.back());
  EXPECT_EQ(nullptr, QApplication::activePopupWidget());
}

TEST_F(ExcelEditing, ADoubleClickRaisesSheetBeforeDoubleClickThenEditsUnlessCancelled) {
  Cell("B3").Let("Value", 5);
  auto sink = Follow(App(), office::Host::Excel);
  sink->actions["SheetBeforeDoubleClick"] = [](com::Args& a) { a[2] = true; };
  QTest::mouseDClick(view->grid(), Qt::LeftButton, {}, At(3, 2).center());
  Settle();
  EXPECT_EQ("SheetBeforeDoubleClick(Sheet1,$B$3,False)", sink->log.back());
  EXPECT_EQ(nullptr, view->cellEditor());
  sink->actions.clear();
  QTest::mouseDClick(view->grid(), Qt::LeftButton, {}, At(3, 2).center());
  Settle();
  ASSERT_NE(nullptr, view->cellEditor());
  EXPECT_EQ("5", view->cellEditor()->text().toStdString());
  Type("0");
  Key(Qt::Key_Return);
  EXPECT_EQ(50, Value("B3").ToLong());
}

}  // namespace
