// The menu bar and toolbars of a host's document window, drawn from its command bars: the visible
// menu bar, then each visible toolbar. Choosing an item clicks the control through the model
// (CommandBars::Click); opening a menu opens the popup (CommandBars::OpenPopup). The widget redraws
// after every change of the bars: at once (queued) while its window shows, else when it is shown or
// its menu bar or toolbars are asked for. A bar whose view did not change keeps its widgets.
// A toolbar button shows its face (16 x 16), its caption or both as its Style says; a menu item its
// caption with the face at its left; the menu bar its captions. The caption stays the action's text
// (and the tooltip when none is set), so a button is found by its caption whatever it shows.
#pragma once
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "office/command_bars.h"

class QAction;
class QComboBox;
class QMenu;
class QPoint;
class QRect;
class QMenuBar;
class QShowEvent;
class QToolBar;
class QVBoxLayout;

namespace office {

class CommandBarsWidget : public QWidget {
 public:
  explicit CommandBarsWidget(CommandBars& bars, QWidget* parent = nullptr);
  ~CommandBarsWidget() override;

  // Draws the bars again now (it also does so, queued, after every change).
  void Rebuild();
  // Whether its window is the one in use (the host's active document): the bars of another window
  // are drawn again only once it is in use again (CatchUp, or its window activated). Unset: always.
  void SetInUse(std::function<bool()> inUse) { inUse_ = std::move(inUse); }
  // A change drawn late: draws it now if the bars changed since they were last drawn.
  void CatchUp() {
    if (stale_) scheduleRebuild();
  }
  // Shows a shortcut menu ("cell", "Text"...) at a point of the screen; its items click their
  // controls as the bars' items do. Null when there is no such bar or it shows nothing.
  QMenu* ShowPopup(const std::string& name, const QPoint& globalPos);
  // Where a control is drawn on the screen, by its path as CommandBars::Click takes it (the bar's
  // name, then captions; "&" and case do not matter): an item of a menu that is open, a title of the
  // menu bar, a toolbar's button or box. A toolbar's name alone gives the bar; its name and
  // kOverflowButton its overflow button, shown while some of its controls do not fit (they are in
  // the drop-down that button opens, which counts as an open menu). Empty when this widget does not
  // show it (CommandBars::AddLocator).
  static constexpr const char* kOverflowButton = "››";
  QRect Locate(const std::vector<std::string>& path) const;
  // The host's locations of controls (CommandBarControl.Left, ...) are asked of this widget first.
  void PreferLocating() { bars_.PreferLocator(locator_); }
  // An error raised by a click or a popup's action (the default drops it).
  void SetErrorHandler(std::function<void(const vb::Error&)> handler) { onError_ = std::move(handler); }

  // What a built-in box (Style 1732, Font 1728, Font Size 1731) shows and does, given by the
  // document's model: its list, its text now ("" when the selection is mixed), and what choosing
  // or typing a text does (an error goes to the error handler). A box without a source is plain.
  struct ComboSource {
    std::function<std::vector<std::string>()> items;
    std::function<std::string()> text;
    std::function<void(const std::string&)> choose;
  };
  void SetComboSource(int id, ComboSource source);
  // The boxes show their sources' texts again (the selection moved or its formatting changed); a
  // box the user is typing into is left alone.
  void RefreshCombos();

  // The host's open windows, listed below the Window menu's own items as Word and Excel list them
  // ("&1 " and the caption, the window in use checked); choosing one calls choose with its index.
  struct WindowList {
    std::function<std::vector<std::string>()> captions;
    std::function<int()> current;  // -1 for none
    std::function<void(int)> choose;
  };
  void SetWindowList(WindowList list) { windows_ = std::move(list); }

  QMenuBar* menuBar() const {
    flush();
    return menuBar_;
  }
  const std::vector<QToolBar*>& toolBars() const {
    flush();
    return toolBars_;
  }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // One item of the menu bar as drawn: the action shown and what to delete with it.
  struct MenuItem {
    ControlView view;
    QAction* shown = nullptr;
    std::vector<QObject*> owned;
  };
  void scheduleRebuild();
  // A change not drawn yet (the window was hidden): draws it now.
  void flush() const;
  void run(const std::function<void()>& action);
  // A person's click on the control at a path, carried out once the menu or toolbar that took it
  // is done with it.
  void clickLater(const std::vector<std::string>& path);
  QAction* makeAction(const ControlView& v, QWidget* owner, Qt::ToolButtonStyle* onToolbar = nullptr);
  MenuItem makeMenuItem(const ControlView& v);
  QToolBar* makeToolBar(const BarView& bar);
  void drawMenuBar(const BarView* bar);
  void fillCombo(QComboBox* box, int id, bool items);
  CommandBars& bars_;
  QVBoxLayout* layout_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  std::vector<MenuItem> menuItems_;
  std::vector<QToolBar*> toolBars_;
  std::vector<BarView> toolViews_;  // what each toolbar shows
  std::function<void(const vb::Error&)> onError_;
  std::function<bool()> inUse_;
  std::map<int, ComboSource> combos_;
  WindowList windows_;
  bool pending_ = false;  // a queued rebuild
  bool stale_ = false;    // changed while hidden or not in use
  int listener_ = 0;
  int locator_ = 0;
  std::shared_ptr<bool> alive_;
};

}  // namespace office
