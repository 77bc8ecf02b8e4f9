// The views of the bought controls' stand-ins at a shown form: a view destroyed later than its
// control (inside a modal loop) calls nothing of it, and the docked bars keep their geometry when
// their state changes.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/forms.h"
#include "ui/hosted.h"
#include "ui/statusbar.h"
#include "ui/toolbar.h"

namespace {

class HostedViews : public ::testing::Test {
 protected:
  void SetUp() override { ui::Application(); }
  testing_support::TempPrefix prefix;
};

void DesignBars(ui::ToolBarControl& tb) {
  tb.AddTool("ID_mnuFile", "&File", ui::kToolMenu);
  tb.AddTool("ID_New", "&New Document");
  tb.AddTool("ID_Word", "&Word", ui::kToolStateButton);
  tb.Tools("ID_mnuFile").AddMenuItem("ID_New");
  tb.AddBand(ui::kMenuBarBand).AddTool("ID_mnuFile");
  ui::ToolBand& standard = tb.AddBand("Standard");
  standard.AddTool("ID_New");
  standard.AddTool("ID_Word");
}

// Counts the children added to a widget (a status bar's view adds its labels anew at each tick).
class ChildCount : public QObject {
 public:
  explicit ChildCount(QWidget* w) { w->installEventFilter(this); }
  int added = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ChildAdded) ++added;
    return false;
  }
};

// Marks the labels a view has now; false when it holds any other.
void MarkLabels(QWidget* w) {
  for (QLabel* l : w->findChildren<QLabel*>()) l->setProperty("kitra.seen", true);
}
bool OnlyMarkedLabels(QWidget* w) {
  for (QLabel* l : w->findChildren<QLabel*>())
    if (!l->property("kitra.seen").toBool()) return false;
  return true;
}

// A control destroyed by a click's handler, which then runs a modal loop (as a form shown modally
// by the handler does): the control's timers and queued calls must end with it, though its view is
// deleted only when that loop has ended.
TEST_F(HostedViews, AControlsCallbacksEndWithItWhileItsViewWaitsForDeletion) {
  struct Case {
    const char* name;
    // Makes the control (attached to the form) and what sets one of its callbacks going.
    std::function<std::unique_ptr<ui::HostedControl>(ui::Form&, int& fired)> make;
    std::function<void(QWidget* view)> provoke;
  } cases[] = {
      {"the status bar's clock",
       [](ui::Form& f, int& fired) -> std::unique_ptr<ui::HostedControl> {
         auto sb = std::make_unique<ui::StatusBarControl>("sbProgress");
         sb->AddPanel().SetText("Ready");
         sb->AddPanel().SetStyle(ui::sbrTime);
         sb->SetAlign(ui::vbAlignBottom);
         sb->Attach(f);
         (void)fired;  // a dead bar's clock would rebuild its view's labels
         return sb;
       },
       [](QWidget*) {}},
      {"a toolbar click queued before the control ended",
       [](ui::Form& f, int& fired) -> std::unique_ptr<ui::HostedControl> {
         auto tb = std::make_unique<ui::ToolBarControl>("tbMain");
         DesignBars(*tb);
         tb->SetAlign(ui::vbAlignTop);
         tb->Attach(f);
         tb->onToolClick = [&fired](ui::Tool&) { ++fired; };
         return tb;
       },
       [](QWidget* view) {
         for (QAction* a : view->findChild<QToolBar*>()->actions())
           if (a->text() == "&Word") a->trigger();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Form f("frmSaveFolderDialog");
    f.SetScaleMode(ui::vbPixels);
    f.SetClientSize(400, 300);
    ui::Control& ok = f.AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
    ok.Move(10, 10, 80, 24);
    f.Show();
    int fired = 0;
    std::unique_ptr<ui::HostedControl> control = c.make(f, fired);
    // A live clock beside it shows when a second has passed.
    ui::StatusBarControl clock("sbClock");
    clock.AddPanel().SetStyle(ui::sbrTime);
    clock.Attach(f);
    QPointer<QWidget> view = control->widget();
    MarkLabels(view);
    ChildCount ticks(clock.widget());
    bool waited = false;
    ok.OnClick([&] {
      c.provoke(view);
      control.reset();
      ASSERT_FALSE(view.isNull()) << "the view waits for the event loop";
      // Two ticks of the live clock: the dead bar's clock, started before it, has had its second.
      int from = ticks.added;
      waited = QTest::qWaitFor([&] { return ticks.added >= from + 2; }, 5000);
    });
    QTest::mouseClick(ok.widget(), Qt::LeftButton);
    EXPECT_TRUE(waited);
    EXPECT_EQ(0, fired);
    if (view) {
      EXPECT_TRUE(OnlyMarkedLabels(view)) << "nothing rebuilt the dead control's view";
    }
    QApplication::processEvents();
  }
}

// Selecting a tree node changes tool states and the status text: the menu bar and the toolbar keep
// their places and heights.
TEST_F(HostedViews, DockedBarsKeepTheirGeometryWhenTheirStateChanges) {
  ui::Form f("TemplateTree");
  f.SetScaleMode(ui::vbPixels);
  f.SetClientSize(640, 480);
  ui::ToolBarControl tb("tbMain");
  DesignBars(tb);
  tb.SetAlign(ui::vbAlignTop);
  ui::StatusBarControl sb("sbKZMKitra");
  sb.AddPanel();
  sb.SetAlign(ui::vbAlignBottom);
  f.Load();
  tb.Attach(f);
  sb.Attach(f);
  f.Show();
  QApplication::processEvents();
  auto geometry = [&] {
    QApplication::processEvents();
    auto* menu = tb.widget()->findChild<QMenuBar*>();
    auto* bar = tb.widget()->findChild<QToolBar*>();
    return std::vector<int>{tb.Height(), ui::ClientArea(f).top, menu && menu->isVisible() ? menu->height() : -1,
                            bar && bar->isVisible() ? bar->geometry().bottom() : -1, sb.Top()};
  };
  std::vector<int> shown = geometry();
  ASSERT_GT(shown[2], 0);
  struct Change {
    const char* name;
    std::function<void()> apply;
  } changes[] = {
      {"a tool disabled", [&] { tb.Tools("ID_New").SetEnabled(false); }},
      {"a tool enabled", [&] { tb.Tools("ID_New").SetEnabled(true); }},
      {"a tool checked", [&] { tb.Tools("ID_Word").SetState(ui::kToolChecked); }},
      {"a tool's caption", [&] { tb.Tools("ID_Word").SetCaption("W&ord"); }},
      {"the status text", [&] { sb.Panel(1).SetText("Tax Organizer Letter"); }},
      {"the caption", [&] { f.SetCaption("KZM's Kitra - Tax Projection"); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    c.apply();
    EXPECT_EQ(shown, geometry());
  }
}

}  // namespace
