// The drawn menu bar and toolbars: what they show and that choosing an item clicks the control.
#include "office/command_bars_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

#include "com/events.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"

using com::Named;
using com::Object;
using office::CommandBars;
using office::Host;

namespace {

QAction* Find(const QList<QAction*>& actions, const char* text) {
  for (QAction* a : actions)
    if (a->text() == QString::fromUtf8(text)) return a;
  return nullptr;
}

QStringList Names(const office::CommandBarsWidget& w) {
  QStringList r;
  if (w.menuBar()) r << w.menuBar()->objectName();
  for (QToolBar* t : w.toolBars()) r << t->objectName();
  return r;
}

TEST(CommandBarsWidgetTest, DrawsTheVisibleBarsAndClicksThroughThem) {
  testing_support::TempPrefix prefix;
  ui::Application();
  std::vector<std::string> builtIns, macros;
  office::CommandBarsHooks hooks;
  hooks.runBuiltIn = [&](const std::string& a, int, const Object&) { builtIns.push_back(a); };
  hooks.runMacro = [&](const std::string& m, const Object&) { macros.push_back(m); };
  CommandBars bars(Host::Excel, hooks);
  office::CommandBarsWidget w(bars);
  EXPECT_EQ(Names(w), (QStringList{"Worksheet Menu Bar", "Standard", "Formatting"}));

  // File > Send To > Mail Recipient (as Attachment)...
  QAction* file = Find(w.menuBar()->actions(), "&File");
  ASSERT_TRUE(file && file->menu());
  QAction* sendTo = Find(file->menu()->actions(), "Sen&d To");
  ASSERT_TRUE(sendTo && sendTo->menu());
  QAction* mail = Find(sendTo->menu()->actions(), "Mail Recipient (as &Attachment)...");
  ASSERT_TRUE(mail);
  mail->trigger();
  ui::DoEvents();  // the click comes once the menu is done with it
  EXPECT_EQ(builtIns.size(), 1u);

  // a new toolbar with a button; its click reaches the sink
  Object bar = bars.Object().Call("Add", "Kitra Toolbar", 1, false, true).ToObject();
  Object button = bar.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
  button.Let("Caption", "Sign Off");
  button.Let("Tag", "SignOff");
  bar.Let("Visible", true);
  int clicks = 0;
  com::WithEvents sink;
  sink.On("Click", [&](com::Args&) { ++clicks; });
  sink = button;
  ui::DoEvents();
  ASSERT_EQ(Names(w).back(), "Kitra Toolbar");
  QAction* sign = Find(w.toolBars().back()->actions(), "Sign Off");
  ASSERT_TRUE(sign);
  EXPECT_TRUE(sign->isEnabled());
  sign->trigger();
  ui::DoEvents();
  EXPECT_EQ(clicks, 1);

  // a disabled control is drawn disabled; edit mode disables sort and zoom
  button.Let("Enabled", false);
  bars.EnterCellEditMode();
  ui::DoEvents();
  EXPECT_FALSE(Find(w.toolBars().back()->actions(), "Sign Off")->isEnabled());
  QToolBar* standard = w.toolBars().front();
  EXPECT_FALSE(Find(standard->actions(), "Sort &Ascending")->isEnabled());
  EXPECT_TRUE(Find(standard->actions(), "Sort De&scending")->isEnabled());

  // opening a menu opens the popup: its macro runs
  Object popup = bars.Object().Call("Item", "Worksheet Menu Bar").ToObject().Get("Controls").ToObject()
                     .Call("Add", 10, Named("Temporary", true)).ToObject();
  popup.Let("Caption", "&KZM");
  popup.Let("OnAction", "KZM_MainMenuOnClick");
  ui::DoEvents();
  QAction* kzm = Find(w.menuBar()->actions(), "&KZM");
  ASSERT_TRUE(kzm && kzm->menu());
  emit kzm->menu()->aboutToShow();
  EXPECT_EQ(macros, std::vector<std::string>{"KZM_MainMenuOnClick"});
  // a disabled popup of the menu bar is drawn disabled, and enabled again
  for (bool enabled : {false, true}) {
    popup.Let("Enabled", enabled);
    ui::DoEvents();
    QAction* shown = Find(w.menuBar()->actions(), "&KZM");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->isEnabled(), enabled);
  }

  // a hidden bar is not drawn
  bars.UserSetVisible("Formatting", false);
  ui::DoEvents();
  EXPECT_FALSE(Names(w).contains("Formatting"));
}

// What the widget draws of its menu bar and toolbars, popups with their items, as the model's
// views say it should be.
QStringList Drawn(const office::CommandBarsWidget& w) {
  QStringList r;
  std::function<void(const QList<QAction*>&, const QString&)> walk = [&](const QList<QAction*>& actions,
                                                                           const QString& indent) {
    for (QAction* a : actions) {
      if (a->isSeparator()) continue;
      r << indent + a->text() + (a->isEnabled() ? "" : " (disabled)");
      if (a->menu()) walk(a->menu()->actions(), indent + "  ");
    }
  };
  if (w.menuBar()) {
    r << w.menuBar()->objectName();
    walk(w.menuBar()->actions(), "  ");
  }
  for (QToolBar* t : w.toolBars()) {
    r << t->objectName();
    walk(t->actions(), "  ");
  }
  return r;
}
QStringList Expected(const CommandBars& bars) {
  QStringList r;
  std::function<void(const std::vector<office::ControlView>&, const QString&)> walk =
      [&](const std::vector<office::ControlView>& controls, const QString& indent) {
        for (const office::ControlView& v : controls) {
          r << indent + QString::fromStdString(v.caption) + (v.enabled ? "" : " (disabled)");
          walk(v.children, indent + "  ");
        }
      };
  for (const office::BarView& bar : bars.VisibleBars()) {
    r << QString::fromStdString(bar.name);
    walk(bar.controls, "  ");
  }
  return r;
}

// Changes drawn into a shown widget and into a hidden one (drawn when it is shown): after each the
// drawing is what the bars hold, and a menu that did not change is the one drawn before.
TEST(CommandBarsWidgetTest, RedrawsWhatChangedInOrderShownOrHidden) {
  testing_support::TempPrefix prefix;
  ui::Application();
  CommandBars bars(Host::Word);
  Object menuBar = bars.Object().Call("Item", "Menu Bar").ToObject();
  Object popup, second, toolbar;
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"a popup before Window", [&] {
         popup = menuBar.Get("Controls").ToObject()
                     .Call("Add", 10, Named("Before", menuBar.Get("Controls").ToObject().Call("Item", "Window")
                                                          .ToObject().Get("Index")),
                           Named("Temporary", true))
                     .ToObject();
         popup.Let("Caption", "&KZM");
         Object item = popup.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
         item.Let("Caption", "&Sign Off");
       }},
      {"an item added and one disabled", [&] {
         Object item = popup.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
         item.Let("Caption", "&Check Off");
         popup.Get("Controls").ToObject().Call("Item", 1).ToObject().Let("Enabled", false);
       }},
      {"a second popup after it", [&] {
         second = menuBar.Get("Controls").ToObject()
                      .Call("Add", 10, Named("Before", popup.Get("Index").ToLong() + 1), Named("Temporary", true))
                      .ToObject();
         second.Let("Caption", "&KZM's Yarbel");
       }},
      {"the first popup deleted", [&] { popup.Call("Delete"); }},
      {"a toolbar shown, then its button renamed", [&] {
         toolbar = bars.Object().Call("Add", "Kitra Toolbar", 1, false, true).ToObject();
         Object b = toolbar.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
         b.Let("Caption", "Sign Off");
         toolbar.Let("Visible", true);
         b.Let("Caption", "Sign Off Now");
       }},
      {"a built-in toolbar hidden", [&] { bars.UserSetVisible("Formatting", false); }},
  };
  office::CommandBarsWidget shown(bars), hidden(bars);
  shown.show();
  ui::DoEvents();
  QMenu* file = Find(shown.menuBar()->actions(), "&File")->menu();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    ui::DoEvents();
    EXPECT_EQ(Drawn(shown), Expected(bars));
    EXPECT_EQ(file, Find(shown.menuBar()->actions(), "&File")->menu());
  }
  hidden.show();
  EXPECT_EQ(Drawn(hidden), Expected(bars));
  EXPECT_FALSE(Names(hidden).contains("Formatting"));
}

// Word's Style, Font and Font Size boxes are drawn as combo boxes.
TEST(CommandBarsWidgetTest, TheFormattingBoxesAreComboBoxes) {
  testing_support::TempPrefix prefix;
  ui::Application();
  CommandBars bars(Host::Word);
  office::CommandBarsWidget w(bars);
  QToolBar* formatting = nullptr;
  for (QToolBar* t : w.toolBars())
    if (t->objectName() == "Formatting") formatting = t;
  ASSERT_NE(nullptr, formatting);
  for (const char* name : {"&Style:", "&Font:", "Font Si&ze:"}) {
    SCOPED_TRACE(name);
    auto* box = formatting->findChild<QComboBox*>(name);
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->isEditable());
  }
}

// Each box shows its widest usual text whole: the zoom, a size, a practice aid's long style name.
TEST(CommandBarsWidgetTest, TheBoxesShowTheirTextUnclipped) {
  testing_support::TempPrefix prefix;
  ui::Application();
  CommandBars bars(Host::Word);
  office::CommandBarsWidget w(bars);
  const struct {
    const char* bar;
    const char* box;
    const char* text;
  } cases[] = {{"Standard", "&Zoom:", "100%"},
               {"Formatting", "Font Si&ze:", "10.5"},
               {"Formatting", "&Style:", "AP_StepSignoffShaded"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    QComboBox* box = nullptr;
    for (QToolBar* t : w.toolBars())
      if (t->objectName() == c.bar) box = t->findChild<QComboBox*>(c.box);
    ASSERT_NE(nullptr, box);
    box->ensurePolished();
    box->resize(box->width(), box->sizeHint().height());
    box->setEditText(QString::fromLatin1(c.text));
    QLineEdit* edit = box->lineEdit();
    ASSERT_NE(nullptr, edit);
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = true;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    // the line edit keeps 2 pixels each side of its text
    EXPECT_GE(field.width() - 4, edit->fontMetrics().horizontalAdvance(edit->text())) << field.width();
  }
}

// A window that closes while a box of its bars holds the focus: the box commits its text as it loses
// the focus, which chooses nothing once the bars' widget is going.
TEST(CommandBarsWidgetTest, ABoxThatHasTheFocusAsItsWindowClosesChoosesNothing) {
  testing_support::TempPrefix prefix;
  ui::Application();
  CommandBars bars(Host::Word);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* w = new office::CommandBarsWidget(bars, &window);
  layout->addWidget(w);
  std::vector<std::string> chosen;
  w->SetComboSource(1732, {[] { return std::vector<std::string>{"Normal", "Heading 1"}; },
                           [] { return std::string("Normal"); }, [&](const std::string& s) { chosen.push_back(s); }});
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ui::DoEvents();
  QComboBox* style = nullptr;
  for (QToolBar* t : w->toolBars())
    if (!style) style = t->findChild<QComboBox*>("&Style:");
  ASSERT_NE(nullptr, style);
  style->setFocus();
  style->setEditText("Heading 1");  // typed, not yet taken
  ASSERT_TRUE(style->hasFocus());
  delete w;
  EXPECT_EQ(std::vector<std::string>{}, chosen);
}

}  // namespace

// A control's Left, Top, Width and Height: where its window draws it on the screen (a menu's title,
// an item of the open menu, a toolbar button, an item of a shortcut menu), 0 when nothing shows it.
TEST(CommandBarsWidgetTest, AControlsPlaceIsWhereTheWindowDrawsIt) {
  testing_support::TempPrefix prefix;
  ui::Application();
  CommandBars bars(Host::Word);
  QWidget window;
  auto* w = new office::CommandBarsWidget(bars, &window);
  window.move(40, 30);
  window.resize(600, 120);
  window.show();
  ui::DoEvents();
  auto place = [](const Object& c) {
    return QRect(c.Get("Left").ToLong(), c.Get("Top").ToLong(), c.Get("Width").ToLong(), c.Get("Height").ToLong());
  };
  auto global = [](const QWidget* on, const QRect& r) { return QRect(on->mapToGlobal(r.topLeft()), r.size()); };
  Object menuBar = bars.Object().Call("Item", "Menu Bar").ToObject();
  Object file = menuBar.Get("Controls").ToObject().Call("Item", "File").ToObject();
  Object close = file.Get("Controls").ToObject().Call("Item", "Close").ToObject();
  QAction* fileAction = Find(w->menuBar()->actions(), "&File");
  ASSERT_TRUE(fileAction);
  EXPECT_EQ(global(w->menuBar(), w->menuBar()->actionGeometry(fileAction)), place(file));
  EXPECT_EQ(QRect(), place(close)) << "an item of a closed menu is not shown";
  fileAction->menu()->popup(window.mapToGlobal(QPoint(0, 0)));
  ui::DoEvents();
  QAction* closeAction = Find(fileAction->menu()->actions(), "&Close");
  ASSERT_TRUE(closeAction);
  EXPECT_EQ(global(fileAction->menu(), fileAction->menu()->actionGeometry(closeAction)), place(close));
  fileAction->menu()->hide();

  Object bar = bars.Object().Call("Add", "Kitra Toolbar", 1, false, true).ToObject();
  Object button = bar.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
  button.Let("Caption", "Sign Off");
  bar.Let("Visible", true);
  ui::DoEvents();
  QToolBar* kitra = w->toolBars().back();
  QWidget* shown = kitra->widgetForAction(Find(kitra->actions(), "Sign Off"));
  ASSERT_TRUE(shown);
  EXPECT_EQ(global(shown, shown->rect()), place(button));
  EXPECT_FALSE(place(button).isEmpty());
  bar.Let("Visible", false);
  ui::DoEvents();
  EXPECT_EQ(QRect(), place(button)) << "a hidden bar shows nothing";

  // the shortcut menu, while it is open
  Object text = bars.Object().Call("Item", "Text").ToObject();
  Object item = text.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
  item.Let("Caption", "Step Si&gn-Off");
  QMenu* popup = w->ShowPopup("Text", window.mapToGlobal(QPoint(100, 60)));
  ui::DoEvents();
  ASSERT_TRUE(popup);
  QAction* itemAction = Find(popup->actions(), "Step Si&gn-Off");
  ASSERT_TRUE(itemAction);
  EXPECT_EQ(global(popup, popup->actionGeometry(itemAction)), place(item));
  popup->close();
  ui::DoEvents();
  EXPECT_EQ(QRect(), place(item));
}

// A person's click on an item of a shortcut menu comes once the menu is done with the click, as a
// menu's command does on Windows: a handler that runs a modal loop (a form asking for the sign-off
// initials), in which the menu that the click closed is deleted, runs after the menu's own code.
TEST(CommandBarsWidgetTest, AClickInAShortcutMenuComesAfterTheMenuIsDoneWithIt) {
  testing_support::TempPrefix prefix;
  ui::Application();
  CommandBars bars(Host::Word);
  QWidget window;
  auto* w = new office::CommandBarsWidget(bars, &window);
  window.resize(600, 120);
  window.show();
  ui::DoEvents();
  Object item = bars.Object().Call("Item", "Text").ToObject().Get("Controls").ToObject()
                    .Call("Add", 1, Named("Temporary", true)).ToObject();
  item.Let("Caption", "Step Si&gn-Off");
  QPointer<QMenu> popup = w->ShowPopup("Text", window.mapToGlobal(QPoint(100, 60)));
  ASSERT_TRUE(popup);
  ui::DoEvents();
  int clicks = 0;
  bool menuGoneInTheLoop = false;
  com::WithEvents sink;
  sink.On("Click", [&](com::Args&) {
    ++clicks;
    // the modal form's loop, until the closed menu has been deleted (or a second has passed)
    QTimer tick;
    tick.start(5);
    QElapsedTimer since;
    since.start();
    ui::RunModalLoop([&] { return popup.isNull() || since.elapsed() > 1000; });
    menuGoneInTheLoop = popup.isNull();
  });
  sink = item;
  QAction* action = Find(popup->actions(), "Step Si&gn-Off");
  ASSERT_TRUE(action);
  QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
  EXPECT_EQ(0, clicks) << "the click is not carried out inside the menu's own handling of it";
  for (int i = 0; i < 100 && clicks == 0; ++i) ui::DoEvents();
  EXPECT_EQ(1, clicks);
  EXPECT_TRUE(menuGoneInTheLoop) << "the menu closed by the click is deleted while the handler's loop runs";
}

// A toolbar wider than its window: the controls that do not fit are reached through the bar's
// overflow button and the drop-down it opens, as a person reaches them with the mouse.
TEST(CommandBarsWidgetTest, ControlsBeyondTheBarsEndAreInTheOverflowDropDown) {
  testing_support::TempPrefix prefix;
  ui::Application();
  CommandBars bars(Host::Excel);
  QWidget window;
  auto* w = new office::CommandBarsWidget(bars, &window);
  (new QVBoxLayout(&window))->addWidget(w);
  window.move(40, 30);
  window.resize(400, 200);
  window.show();
  Object bar = bars.Object().Call("Add", "Kitra Tickmarks", 1, false, true).ToObject();
  std::vector<Object> buttons;
  for (const char* caption : {"Agreed to Trial Balance", "Agreed to General Ledger", "Footed", "Options"}) {
    Object b = bar.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
    b.Let("Caption", caption);
    buttons.push_back(b);
  }
  bar.Let("Visible", true);
  ui::DoEvents();
  auto locate = [&](const std::vector<std::string>& path) { return w->Locate(path); };
  const QRect shown = locate({"Kitra Tickmarks"});
  ASSERT_FALSE(shown.isEmpty()) << "the bar";
  EXPECT_FALSE(locate({"Kitra Tickmarks", "Agreed to Trial Balance"}).isEmpty());
  EXPECT_TRUE(locate({"Kitra Tickmarks", "Options"}).isEmpty()) << "beyond the bar's end";
  const QRect more = locate({"Kitra Tickmarks", office::CommandBarsWidget::kOverflowButton});
  ASSERT_FALSE(more.isEmpty()) << "the overflow button";
  EXPECT_TRUE(shown.contains(more)) << "on the bar";
  EXPECT_GT(more.left(), shown.center().x()) << "at its end";

  int clicks = 0;
  com::WithEvents sink;
  sink.On("Click", [&](com::Args&) { ++clicks; });
  sink = buttons.back();
  QRect item;
  QTimer::singleShot(0, [&] {
    // the drop-down is open (a modal menu): the control is there, a click on it clicks it
    item = locate({"Kitra Tickmarks", "Options"});
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup || item.isEmpty()) {
      if (popup) popup->close();
      return;
    }
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->mapFromGlobal(item.center()));
  });
  QWidget* button = QApplication::widgetAt(more.center());
  ASSERT_TRUE(button);
  QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFromGlobal(more.center()));
  ui::DoEvents();
  EXPECT_FALSE(item.isEmpty()) << "the control in the open drop-down";
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
