// The menu bar and toolbars of a host's document window, drawn from its command bars: the visible
// menu bar, then each visible toolbar. Choosing an item clicks the control through the model
// (CommandBars::Click); opening a menu opens the popup (CommandBars::OpenPopup). The widget redraws
// after every change of the bars.
#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "office/command_bars.h"

class QMenuBar;
class QToolBar;
class QVBoxLayout;

namespace office {

class CommandBarsWidget : public QWidget {
 public:
  explicit CommandBarsWidget(CommandBars& bars, QWidget* parent = nullptr);
  ~CommandBarsWidget() override;

  // Draws the bars again now (it also does so, queued, after every change).
  void Rebuild();
  // An error raised by a click or a popup's action (the default drops it).
  void SetErrorHandler(std::function<void(const vb::Error&)> handler) { onError_ = std::move(handler); }

  QMenuBar* menuBar() const { return menuBar_; }
  const std::vector<QToolBar*>& toolBars() const { return toolBars_; }

 private:
  void scheduleRebuild();
  void run(const std::function<void()>& action);
  CommandBars& bars_;
  QVBoxLayout* layout_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  std::vector<QToolBar*> toolBars_;
  std::function<void(const vb::Error&)> onError_;
  bool pending_ = false;
  int listener_ = 0;
  std::shared_ptr<bool> alive_;
};

}  // namespace office
