// Combo boxes at the mouse and the keyboard: real Qt events on the shown widget and its drop-down
// list, and what the control then holds (ListIndex, Text) and raises (Click, Change).
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/forms.h"

namespace {

class ComboBoxInput : public ::testing::Test {
 protected:
  void SetUp() override { ui::Application(); }
  testing_support::TempPrefix prefix;
};

// Opens the drop-down list with a click on the box's arrow; the list's view once it is shown.
QAbstractItemView* DropDown(QComboBox* box) {
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 6, box->height() / 2));
  QAbstractItemView* view = box->view();
  if (!QTest::qWaitFor([&] { return view->isVisible(); }, 60000)) return nullptr;
  return view;
}

// The mouse moved over a row of the open list: the list has seen it when that row is current.
// (QTest::mouseMove without a button only moves the cursor, which the offscreen platform does not
// report; the move event is sent as the window system delivers it.)
bool PointAt(QAbstractItemView* view, int row) {
  QWidget* port = view->viewport();
  const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
  QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(port, &move);
  return QTest::qWaitFor([&] { return view->currentIndex().row() == row; }, 60000);
}

// A click on an item of the open list, as a person does it: the mouse moves over the list, then
// presses and releases over the item. The list takes a release as a pick only once the mouse has
// moved away from the click that opened it (or a double-click time has passed): the move is
// awaited over another row first, so that it is seen whichever row was current.
bool ClickItem(QAbstractItemView* view, int row) {
  if (!PointAt(view, (row + 1) % view->model()->rowCount()) || !PointAt(view, row)) return false;
  const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  return true;
}

TEST_F(ComboBoxInput, AnItemIsPickedByMouseOrKeysAndTypingRaisesChange) {
  enum Step { PickFirst, PickThird, PickSecond, Down, Up, TypeX };
  const struct Case {
    const char* name;
    std::vector<Step> steps;
    long expectIndex;
    std::string expectText;
    int expectClicks, expectChanges;
  } cases[] = {
      {"a click on an item of the drop-down list selects it", {PickThird}, 2, "Gamma", 1, 0},
      {"each pick from the list is one Click", {PickSecond, PickFirst}, 0, "Alpha", 2, 0},
      {"a pick of the item already selected raises nothing", {PickFirst, PickFirst}, 0, "Alpha", 1, 0},
      {"the arrow keys move the selection", {Down, Down, Up}, 0, "Alpha", 3, 0},
      {"typing into the edit part is a Change and selects nothing", {TypeX}, -1, "X", 0, 1},
      {"a pick after typing selects again", {TypeX, PickSecond}, 1, "Beta", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Form f("frmCombo");
    f.SetScaleMode(ui::vbPixels);
    f.SetClientSize(300, 200);
    ui::Control& combo = f.AddControl(ui::ControlKind::ComboBox, "cboPackages");
    combo.Move(10, 10, 200, 22);
    for (const char* item : {"Alpha", "Beta", "Gamma"}) combo.AddItem(item);
    int clicks = 0, changes = 0;
    combo.OnClick([&] { ++clicks; });
    combo.OnChange([&] { ++changes; });
    f.Show();
    auto* box = qobject_cast<QComboBox*>(combo.widget());
    ASSERT_NE(nullptr, box);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      const Step s = c.steps[i];
      switch (s) {
        case PickFirst:
        case PickSecond:
        case PickThird: {
          QAbstractItemView* view = DropDown(box);
          ASSERT_NE(nullptr, view) << "the list drops down";
          ASSERT_TRUE(ClickItem(view, s == PickFirst ? 0 : s == PickSecond ? 1 : 2)) << "the list follows the mouse";
          ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 60000)) << "the list closes";
          break;
        }
        case Down: QTest::keyClick(box, Qt::Key_Down); break;
        case Up: QTest::keyClick(box, Qt::Key_Up); break;
        case TypeX:
          QTest::keyClick(box->lineEdit(), Qt::Key_End);
          QTest::keyClick(box->lineEdit(), Qt::Key_Home, Qt::ShiftModifier);
          QTest::keyClicks(box->lineEdit(), "X");
          break;
      }
    }
    EXPECT_EQ(c.expectIndex, combo.ListIndex());
    EXPECT_EQ(c.expectText, combo.Text());
    EXPECT_EQ(c.expectClicks, clicks);
    EXPECT_EQ(c.expectChanges, changes);
    EXPECT_EQ(c.expectText, box->lineEdit()->text().toStdString()) << "the box shows what the control holds";
  }
}

}  // namespace
