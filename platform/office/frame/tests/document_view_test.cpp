// The document windows on a display (the offscreen platform): each document's window with the
// host's caption, shown while the host is visible, its menu bar and toolbars drawn from the command
// bars, and the model's content shown read-only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolBar>
#include <cstdlib>

#include "host_machine.h"
#include "com/apartment.h"
#include "office/application.h"
#include "office/command_bars.h"
#include "office/command_bars_widget.h"
#include "office/document_view.h"
#include "office/documents.h"
#include "ui/app.h"
#include "ui/windows.h"
#include "event_sink.h"

namespace {

using office::Host;
using namespace office_test;

using DocumentWindows = HostMachine;

std::vector<ui::WindowInfo> WindowsOf(const std::string& className) {
  std::vector<ui::WindowInfo> out;
  for (const ui::WindowInfo& w : ui::EnumWindows())
    if (w.className == className) out.push_back(w);
  return out;
}

TEST_F(DocumentWindows, EachDocumentHasAWindowWithTheHostsCaptionShownWhileTheHostIs) {
  ASSERT_TRUE(office::HostHasDisplay());
  const struct {
    Host host;
    const char* collection;
    const char* className;
    const char* caption;
  } cases[] = {{Host::Word, "Documents", "KitraWordDocument", "Document1 - Microsoft Word"},
               {Host::Excel, "Workbooks", "KitraExcelDocument", "Microsoft Excel - Book1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.collection);
    com::Object app = com::CreateObject(office::Describe(c.host).progId);
    com::Object doc = app.Get(c.collection).ToObject().Call("Add").ToObject();
    std::vector<ui::WindowInfo> windows = WindowsOf(c.className);
    ASSERT_EQ(1u, windows.size());
    EXPECT_EQ(c.caption, windows[0].caption);
    EXPECT_FALSE(windows[0].visible);  // a host started for automation is hidden
    EXPECT_EQ(Pids(c.host).at(0), windows[0].processId);
    app.Let("Visible", true);
    EXPECT_TRUE(e2e::WaitUntil([&] { return WindowsOf(c.className).size() == 1 && WindowsOf(c.className)[0].visible; }, 20000));
    doc.Call("Close");
    EXPECT_TRUE(e2e::WaitUntil([&] { return WindowsOf(c.className).empty(); }, 20000));
    app.Call("Quit");
  }
}

TEST_F(DocumentWindows, WithoutADisplayTheHostRunsHeadless) {
  com::Application();  // this process's UI first: it would put an offscreen platform back
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
    unsetenv(name);
  }
  com::Object app = com::CreateObject("Word.Application");  // started with this environment
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  app.Get("Documents").ToObject().Call("Add");
  app.Let("Visible", true);
  EXPECT_EQ(1, app.Get("Documents").ToObject().Get("Count").ToLong());
  EXPECT_TRUE(WindowsOf("KitraWordDocument").empty());
  app.Call("Quit");
  EXPECT_TRUE(WaitForHostCount(Host::Word, 0));
}

// A model that shows a fixed content.
class ShownModel : public office::DocumentModel {
 public:
  explicit ShownModel(office::DocumentContent c) : c_(std::move(c)) {}
  void Load(office::DocumentFile&) override {}
  void Store(office::DocumentFile&) override {}
  office::DocumentContent Content() override { return c_; }
  office::DocumentContent c_;
};

QStringList MenuTitles(QMenuBar* bar) {
  QStringList out;
  for (QAction* a : bar->actions()) out << a->text();
  return out;
}

TEST_F(DocumentWindows, DrawTheCommandBarsAndTheModelsContentReadOnly) {
  com::Application();  // the host's UI thread, here in the test process
  const struct {
    Host host;
    const char* menuBar;
    office::DocumentContent content;
    const char* title;
  } cases[] = {{Host::Word, "Menu Bar", {"First paragraph\nSecond paragraph\n", {}}, "Document1 - Microsoft Word"},
               {Host::Excel, "Worksheet Menu Bar", {"", {{"Client", "Fee"}, {"KZM", "120"}}}, "Microsoft Excel - Book1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menuBar);
    auto app = std::make_shared<office::Application>(c.host);
    ShownModel* model = nullptr;
    app->documents().SetModelFactory([&](office::Document&) {
      auto m = std::make_unique<ShownModel>(c.content);
      model = m.get();
      return m;
    });
    auto doc = app->documents().Add("");
    office::DocumentView* view = doc->view();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(c.title, view->windowTitle().toStdString());
    EXPECT_FALSE(view->isVisible());
    app->SetVisible(true);
    EXPECT_TRUE(view->isVisible());

    // the bars as the command bars hold them
    QMenuBar* menu = view->bars()->menuBar();
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(c.menuBar, menu->objectName().toStdString());
    QStringList expected;
    for (const office::BarView& bar : app->commandBars().VisibleBars())
      if (bar.name == c.menuBar)
        for (const office::ControlView& v : bar.controls) expected << QString::fromStdString(v.caption);
    EXPECT_EQ(expected, MenuTitles(menu));
    EXPECT_TRUE(MenuTitles(menu).contains("&Window"));
    bool standard = false;
    for (QToolBar* t : view->bars()->toolBars()) standard = standard || t->objectName() == "Standard";
    EXPECT_TRUE(standard);

    // the content, read-only, and again after the model changed
    if (c.host == Host::Word) {
      auto* text = qobject_cast<QPlainTextEdit*>(view->content());
      ASSERT_NE(nullptr, text);
      EXPECT_TRUE(text->isReadOnly());
      EXPECT_EQ(QString::fromStdString(c.content.text), text->toPlainText());
      model->c_.text = "Changed\n";
      doc->RefreshWindow();
      EXPECT_EQ("Changed\n", text->toPlainText().toStdString());
    } else {
      auto* grid = qobject_cast<QTableWidget*>(view->content());
      ASSERT_NE(nullptr, grid);
      EXPECT_EQ(QAbstractItemView::NoEditTriggers, grid->editTriggers());
      EXPECT_EQ(2, grid->rowCount());
      EXPECT_EQ("Fee", grid->item(0, 1)->text().toStdString());
      EXPECT_EQ("B", grid->horizontalHeaderItem(1)->text().toStdString());
      model->c_.rows[1][1] = "150";
      doc->RefreshWindow();
      EXPECT_EQ("150", grid->item(1, 1)->text().toStdString());
    }
    doc->Close(0);
    EXPECT_EQ(nullptr, doc->view());
    app->SetVisible(false);
    app->Shutdown();
  }
}

// Two windows in one host: a person's click into the text, a key, a click on the bars or the window
// manager's activation of the window that is not the active one makes its document the host's
// active one (ActiveDocument/ActiveWorkbook, ActiveWindow) with one deactivation and one activation,
// and the host's locations of controls are those of its bars.
TEST_F(DocumentWindows, TheActiveDocumentFollowsTheWindowAPersonUses) {
  com::Application();
  auto press = [](QWidget* w, QPoint at) {
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
  };
  const struct {
    const char* what;
    std::function<void(office::DocumentView*)> act;
  } ways[] = {
      {"a click into its text", [&](office::DocumentView* v) { press(v->content(), {20, 20}); }},
      {"a key in its text",
       [](office::DocumentView* v) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
         QApplication::sendEvent(v->content(), &key);
       }},
      {"a click on its menu bar", [&](office::DocumentView* v) {
         QMenuBar* bar = v->bars()->menuBar();
         press(bar, {bar->width() - 3, bar->height() / 2});  // past the last title
       }},
      {"the window manager", [](office::DocumentView* v) { v->activateWindow(); }},
  };
  for (Host host : {Host::Word, Host::Excel}) {
    SCOPED_TRACE(office::Describe(host).name);
    const bool word = host == Host::Word;
    auto app = std::make_shared<office::Application>(host);
    app->documents().SetModelFactory(
        [](office::Document&) { return std::make_unique<ShownModel>(office::DocumentContent{"Text\n", {{"1"}}}); });
    app->SetVisible(true);
    std::shared_ptr<office::Document> docs[] = {app->documents().Add(""), app->documents().Add("")};
    docs[1]->view()->move(300, 200);
    ASSERT_TRUE(e2e::WaitUntil([&] { return docs[1]->view()->isActiveWindow(); }, 20000));
    auto sink = Follow(app->Me(), host);
    const std::string standard = "Standard";
    com::Object first = com::Invoke(app->Me(), "CommandBars", com::DISPATCH_PROPERTYGET, {})
                            .ToObject()
                            .Call("Item", standard)
                            .ToObject()
                            .Get("Controls")
                            .ToObject()
                            .Call("Item", 1)
                            .ToObject();
    int n = 0;
    for (const auto& way : ways) {
      for (int round = 0; round < 2; ++round, ++n) {
        SCOPED_TRACE(std::string(way.what) + (round ? ", back" : ""));
        auto& to = docs[n % 2 == 0 ? 0 : 1];
        auto& from = docs[n % 2 == 0 ? 1 : 0];
        sink->log.clear();
        way.act(to->view());
        ASSERT_TRUE(e2e::WaitUntil([&] { return app->documents().active() == to; }, 20000));
        // the window manager agrees, and what it tells afterwards changes nothing
        ASSERT_TRUE(e2e::WaitUntil([&] { return to->view()->isActiveWindow(); }, 20000));
        ui::DoEvents();
        std::vector<std::string> switches;
        for (const std::string& line : sink->log)
          if (line.rfind("WindowActivate(", 0) == 0 || line.rfind("WindowDeactivate(", 0) == 0) switches.push_back(line);
        auto windowOf = [&](const std::shared_ptr<office::Document>& d) {
          return d->name() + ",[" + (word ? d->name() + " - Microsoft Word" : d->name()) + "])";
        };
        EXPECT_EQ((std::vector<std::string>{"WindowDeactivate(" + windowOf(from), "WindowActivate(" + windowOf(to)}),
                  switches);
        EXPECT_EQ(to->name(), com::Invoke(app->Me(), word ? "ActiveDocument" : "ActiveWorkbook",
                                          com::DISPATCH_PROPERTYGET, {})
                                  .ToObject()
                                  .Get("Name")
                                  .ToString());
        const QRect drawn = to->view()->bars()->Locate({standard, first.Get("Caption").ToString()});
        EXPECT_EQ(drawn.x(), first.Get("Left").ToLong());
        EXPECT_EQ(drawn.y(), first.Get("Top").ToLong());
      }
    }
    for (auto& d : docs) d->Close(0);
    app->SetVisible(false);
    app->Shutdown();
  }
}

}  // namespace
