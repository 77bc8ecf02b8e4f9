#include "office/command_bars_widget.h"

#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace office {

namespace {
QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
}  // namespace

CommandBarsWidget::CommandBarsWidget(CommandBars& bars, QWidget* parent)
    : QWidget(parent), bars_(bars), alive_(std::make_shared<bool>(true)) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  listener_ = bars_.AddChangedListener([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired()) scheduleRebuild();
  });
  Rebuild();
}

CommandBarsWidget::~CommandBarsWidget() {
  alive_.reset();
  bars_.RemoveChangedListener(listener_);
}

void CommandBarsWidget::scheduleRebuild() {
  if (pending_) return;
  pending_ = true;
  // queued: a click may change the bars while its own menu item is still being triggered
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    Rebuild();
  });
}

void CommandBarsWidget::run(const std::function<void()>& action) {
  try {
    action();
  } catch (const vb::Error& e) {
    if (onError_) onError_(e);
  }
}

void CommandBarsWidget::Rebuild() {
  pending_ = false;
  if (menuBar_) menuBar_->deleteLater();
  for (QToolBar* t : toolBars_) t->deleteLater();
  menuBar_ = nullptr;
  toolBars_.clear();

  // One control as an action; popups get a menu that opens the popup when shown.
  std::function<QAction*(const ControlView&, QWidget*)> action = [&](const ControlView& v, QWidget* owner) {
    auto* a = new QAction(Text(v.caption), owner);
    a->setEnabled(v.enabled);
    a->setToolTip(Text(v.tooltip.empty() ? v.caption : v.tooltip));
    if (!v.shortcut.empty()) a->setShortcut(QKeySequence(Text(v.shortcut)));
    a->setObjectName(Text(v.caption));
    std::vector<std::string> path = v.path;
    if (v.type == msoControlPopup) {
      auto* menu = new QMenu(Text(v.caption), owner);
      menu->setObjectName(Text(v.caption));
      for (const ControlView& child : v.children) {
        if (child.beginGroup && !menu->isEmpty()) menu->addSeparator();
        menu->addAction(action(child, menu));
      }
      QObject::connect(menu, &QMenu::aboutToShow, this, [this, path] { run([&] { bars_.OpenPopup(path); }); });
      a->setMenu(menu);
    } else {
      if (v.state == msoButtonDown) {
        a->setCheckable(true);
        a->setChecked(true);
      }
      QObject::connect(a, &QAction::triggered, this, [this, path] { run([&] { bars_.Click(path); }); });
    }
    return a;
  };

  for (const BarView& bar : bars_.VisibleBars()) {
    if (bar.type == msoBarTypeMenuBar && !menuBar_) {
      menuBar_ = new QMenuBar(this);
      menuBar_->setObjectName(Text(bar.name));
      menuBar_->setEnabled(bar.enabled);
      for (const ControlView& v : bar.controls) {
        QAction* a = action(v, menuBar_);
        if (a->menu()) menuBar_->addMenu(a->menu());
        else menuBar_->addAction(a);
      }
      layout_->insertWidget(0, menuBar_);
      continue;
    }
    auto* t = new QToolBar(Text(bar.name), this);
    t->setObjectName(Text(bar.name));
    t->setEnabled(bar.enabled);
    t->setOrientation(bar.position == msoBarLeft || bar.position == msoBarRight ? Qt::Vertical : Qt::Horizontal);
    for (const ControlView& v : bar.controls) {
      if (v.beginGroup && !t->actions().isEmpty()) t->addSeparator();
      QAction* a = action(v, t);
      t->addAction(a);
      if (a->menu())
        if (auto* b = qobject_cast<QToolButton*>(t->widgetForAction(a))) b->setPopupMode(QToolButton::InstantPopup);
    }
    layout_->addWidget(t);
    toolBars_.push_back(t);
  }
}

}  // namespace office
