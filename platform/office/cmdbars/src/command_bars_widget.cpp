#include "office/command_bars_widget.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "button_faces.h"
#include "model.h"

namespace office {

namespace {
constexpr int kIdStyleBox = 1732;  // its list follows the document's styles

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// An action's control, kept on the action for Locate: each part as the model compares captions.
const char* const kPath = "kitraPath";
QStringList PathList(const std::vector<std::string>& path) {
  QStringList out;
  for (const std::string& p : path) out << Text(detail::CaptionKey(p));
  return out;
}

constexpr const char* kWindowItem = "kitraWindowItem";  // an item of the Window menu's list

// Widths of the built-in boxes (Style, Font, Font Size, Zoom) as the hosts draw them, at least
// wide enough for the text each must show whole in the box's font (a practice aid's long style
// name, a size, "100%"), its drop-down button and frame beside it.
int ComboWidth(int id, const QComboBox& box) {
  const char* widest = "";
  int least = 100;
  switch (id) {
    case kIdStyleBox: least = 110, widest = "AP_StepSignoffShaded"; break;
    case 1728: least = 140, widest = "Times New Roman"; break;
    case 1731: least = 44, widest = "10.5"; break;
    case kIdZoom: least = 56, widest = "100%"; break;
    default: break;
  }
  QStyleOptionComboBox opt;
  opt.initFrom(&box);
  opt.editable = true;
  constexpr int kEditMargins = 8;  // the line edit's own margins and the caret
  const QSize text(box.fontMetrics().horizontalAdvance(QString::fromLatin1(widest)) + kEditMargins,
                   box.fontMetrics().height());
  return std::max(least, box.style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, &box).width());
}
}  // namespace

CommandBarsWidget::CommandBarsWidget(CommandBars& bars, QWidget* parent)
    : QWidget(parent), bars_(bars), alive_(std::make_shared<bool>(true)) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  listener_ = bars_.AddChangedListener([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired()) scheduleRebuild();
  });
  locator_ = bars_.AddLocator([this, alive = std::weak_ptr<bool>(alive_)](const std::vector<std::string>& path, int* left,
                                                                          int* top, int* width, int* height) {
    if (alive.expired()) return false;
    QRect r = Locate(path);
    if (r.isEmpty()) return false;
    *left = r.x();
    *top = r.y();
    *width = r.width();
    *height = r.height();
    return true;
  });
  stale_ = true;  // drawn when shown or asked for
}

CommandBarsWidget::~CommandBarsWidget() {
  alive_.reset();
  bars_.RemoveChangedListener(listener_);
  bars_.RemoveLocator(locator_);
  // The bars are deleted after this body, when this widget's own parts are gone: a box holding the
  // focus then commits its text as it loses it, which must reach nothing here.
  for (QObject* o : findChildren<QObject*>()) o->blockSignals(true);
}

void CommandBarsWidget::scheduleRebuild() {
  if (!isVisible() || (inUse_ && !inUse_())) {
    stale_ = true;
    return;
  }
  if (pending_) return;
  pending_ = true;
  // queued: a click may change the bars while its own menu item is still being triggered
  QTimer::singleShot(0, this, [this] {
    if (pending_) Rebuild();
  });
}

void CommandBarsWidget::flush() const {
  if (stale_) const_cast<CommandBarsWidget*>(this)->Rebuild();
}

void CommandBarsWidget::showEvent(QShowEvent* event) {
  if (stale_ || pending_) Rebuild();
  QWidget::showEvent(event);
}

void CommandBarsWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // the window a person brings to the front draws what changed meanwhile
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && stale_ && isVisible()) Rebuild();
}

void CommandBarsWidget::run(const std::function<void()>& action) {
  try {
    action();
  } catch (const vb::Error& e) {
    if (onError_) onError_(e);
  }
}

// As on Windows, where a menu's command comes after the menu has closed: the click's handlers may
// run a modal loop (a form, a message box), in which the menu that the click closed, or a toolbar
// that a change of the bars replaces, is deleted while its own event handler is still under way.
void CommandBarsWidget::clickLater(const std::vector<std::string>& path) {
  com::Object control;
  run([&] { control = bars_.ControlAt(path); });
  if (control.IsNothing()) return;
  QMetaObject::invokeMethod(
      this, [this, control] { run([&] { bars_.Click(control); }); }, Qt::QueuedConnection);
}

// One control as an action; popups get a menu that opens the popup when shown. A button shows its
// face as a menu item does, or, given where its toolbar button's style goes, as a toolbar does.
QAction* CommandBarsWidget::makeAction(const ControlView& v, QWidget* owner, Qt::ToolButtonStyle* onToolbar) {
  auto* a = new QAction(Text(v.caption), owner);
  if (v.type == msoControlButton) {
    const QImage face = detail::FaceOf(v);
    const detail::ButtonLook look =
        onToolbar ? detail::ToolbarLook(v.style, !face.isNull()) : detail::MenuLook(v.style, !face.isNull());
    if (look.face) a->setIcon(QIcon(QPixmap::fromImage(face)));
    if (look.wrap) a->setIconText(detail::ShownCaption(v.caption, true));
    if (onToolbar)
      *onToolbar = !look.face      ? Qt::ToolButtonTextOnly
                   : !look.caption ? Qt::ToolButtonIconOnly
                   : look.below    ? Qt::ToolButtonTextUnderIcon
                                   : Qt::ToolButtonTextBesideIcon;
  }
  a->setEnabled(v.enabled);
  a->setToolTip(Text(v.tooltip.empty() ? v.caption : v.tooltip));
  if (!v.shortcut.empty()) a->setShortcut(QKeySequence(Text(v.shortcut)));
  a->setObjectName(Text(v.caption));
  a->setProperty(kPath, PathList(v.path));
  std::vector<std::string> path = v.path;
  if (v.type == msoControlPopup) {
    auto* menu = new QMenu(Text(v.caption), owner);
    menu->setObjectName(Text(v.caption));
    menu->menuAction()->setProperty(kPath, PathList(v.path));
    menu->setEnabled(v.enabled);  // the menu bar shows the menu's own action
    for (const ControlView& child : v.children) {
      if (child.beginGroup && !menu->isEmpty()) menu->addSeparator();
      menu->addAction(makeAction(child, menu));
    }
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, path] { run([&] { bars_.OpenPopup(path); }); });
    if (v.id == kIdWindowMenu) {
      // the open windows after the menu's own items, listed afresh each time it opens
      QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* a : menu->actions())
          if (a->property(kWindowItem).toBool()) {
            menu->removeAction(a);
            a->deleteLater();
          }
        if (!windows_.captions) return;
        const std::vector<std::string> captions = windows_.captions();
        const int current = windows_.current ? windows_.current() : -1;
        if (!captions.empty()) menu->addSeparator()->setProperty(kWindowItem, true);
        for (std::size_t i = 0; i < captions.size() && i < 9; ++i) {
          QAction* w = menu->addAction(QStringLiteral("&%1 ").arg(i + 1) + Text(captions[i]));
          w->setProperty(kWindowItem, true);
          w->setCheckable(true);
          w->setChecked(static_cast<int>(i) == current);
          QObject::connect(w, &QAction::triggered, this, [this, i] {
            // once the menu is done with it, as every command
            QMetaObject::invokeMethod(this, [this, i] { if (windows_.choose) windows_.choose(static_cast<int>(i)); },
                                      Qt::QueuedConnection);
          });
        }
      });
    }
    if (v.id == kIdToolbarsMenu) {
      // the toolbars, shown ones checked; a click shows or hides one as the user does
      QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        for (const auto& [name, visible] : bars_.Toolbars()) {
          QAction* t = menu->addAction(Text(name));
          t->setObjectName(Text(name));
          t->setCheckable(true);
          t->setChecked(visible);
          QObject::connect(t, &QAction::triggered, this, [this, name = name](bool on) {
            run([&] { bars_.UserSetVisible(name, on); });
          });
        }
      });
    }
    a->setMenu(menu);
    menu->menuAction()->setProperty(kPath, PathList(v.path));
  } else {
    if (v.state == msoButtonDown) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    QObject::connect(a, &QAction::triggered, this, [this, path] { clickLater(path); });
  }
  return a;
}

QMenu* CommandBarsWidget::ShowPopup(const std::string& name, const QPoint& globalPos) {
  BarView bar;
  if (!bars_.ViewOf(name, &bar) || !bar.enabled || bar.controls.empty()) return nullptr;
  auto* menu = new QMenu(this);
  menu->setObjectName(Text(bar.name));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const ControlView& v : bar.controls) {
    if (v.beginGroup && !menu->isEmpty()) menu->addSeparator();
    menu->addAction(makeAction(v, menu));
  }
  menu->popup(globalPos);
  return menu;
}

CommandBarsWidget::MenuItem CommandBarsWidget::makeMenuItem(const ControlView& v) {
  MenuItem item{v, makeAction(v, menuBar_), {}};
  item.shown->setIcon(QIcon());  // the menu bar shows captions (Qt would draw the face instead)
  item.owned.push_back(item.shown);
  if (QMenu* menu = item.shown->menu()) {
    item.owned.push_back(menu);
    item.shown = menu->menuAction();
  }
  return item;
}

QToolBar* CommandBarsWidget::makeToolBar(const BarView& bar) {
  auto* t = new QToolBar(Text(bar.name), this);
  t->setObjectName(Text(bar.name));
  t->setEnabled(bar.enabled);
  t->setOrientation(bar.position == msoBarLeft || bar.position == msoBarRight ? Qt::Vertical : Qt::Horizontal);
  t->setIconSize(QSize(detail::kFaceSize, detail::kFaceSize));
  for (const ControlView& v : bar.controls) {
    if (v.beginGroup && !t->actions().isEmpty()) t->addSeparator();
    if (v.type == msoControlComboBox) {
      auto* box = new QComboBox(t);
      box->setObjectName(Text(v.caption));
      box->setEditable(true);
      box->setEnabled(v.enabled);
      box->setToolTip(Text(v.tooltip.empty() ? v.caption : v.tooltip));
      box->setFixedWidth(ComboWidth(v.id, *box));
      std::vector<std::string> path = v.path;
      box->setProperty("kitraControlId", v.id);
      if (combos_.count(v.id)) {
        box->setInsertPolicy(QComboBox::NoInsert);
        fillCombo(box, v.id, true);
        const int id = v.id;
        // a pick from the list, or a text typed and Enter pressed (one not in the list too)
        QObject::connect(box, &QComboBox::activated, this, [this, box, id](int index) {
          const std::string text = box->itemText(index).toStdString();
          run([&] { combos_.at(id).choose(text); });
          fillCombo(box, id, false);
        });
        if (QLineEdit* edit = box->lineEdit())
          QObject::connect(edit, &QLineEdit::returnPressed, this, [this, box, id] {
            if (box->findText(box->currentText()) >= 0) return;  // activated takes it
            const std::string text = box->currentText().toStdString();
            run([&] { combos_.at(id).choose(text); });
            fillCombo(box, id, false);
          });
      } else {
        QObject::connect(box, &QComboBox::activated, this, [this, path] { clickLater(path); });
      }
      QAction* shown = t->addWidget(box);
      shown->setText(Text(v.caption));
      shown->setObjectName(Text(v.caption));
      shown->setProperty(kPath, PathList(v.path));
      shown->setEnabled(v.enabled);
      continue;
    }
    Qt::ToolButtonStyle style = Qt::ToolButtonTextOnly;
    QAction* a = makeAction(v, t, &style);
    t->addAction(a);
    if (auto* b = qobject_cast<QToolButton*>(t->widgetForAction(a))) {
      b->setToolButtonStyle(style);
      if (a->menu()) b->setPopupMode(QToolButton::InstantPopup);
    }
  }
  return t;
}

void CommandBarsWidget::SetComboSource(int id, ComboSource source) {
  combos_[id] = std::move(source);
  for (BarView& v : toolViews_) v = BarView{};  // every toolbar is made again, its boxes with it
  stale_ = true;
  scheduleRebuild();
}

void CommandBarsWidget::fillCombo(QComboBox* box, int id, bool items) {
  const ComboSource& source = combos_.at(id);
  if (items && source.items) {
    QStringList list;
    for (const std::string& item : source.items()) list << Text(item);
    QStringList had;
    for (int i = 0; i < box->count(); ++i) had << box->itemText(i);
    if (had != list) {
      box->clear();
      box->addItems(list);
      // the list shows whole names, wider than the box where they need it
      box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + box->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
  }
  const QString text = source.text ? Text(source.text()) : QString();
  if (box->currentText() != text) box->setEditText(text);
}

void CommandBarsWidget::RefreshCombos() {
  for (QToolBar* t : toolBars_)
    for (QComboBox* box : t->findChildren<QComboBox*>()) {
      const int id = box->property("kitraControlId").toInt();
      if (!combos_.count(id) || box->hasFocus() || box->view()->isVisible()) continue;
      fillCombo(box, id, id == kIdStyleBox);
    }
}

// The menu bar: only the items whose view changed are made again.
void CommandBarsWidget::drawMenuBar(const BarView* bar) {
  auto drop = [this](MenuItem& item) {
    menuBar_->removeAction(item.shown);
    for (QObject* o : item.owned) o->deleteLater();
  };
  if (menuBar_ && (!bar || menuBar_->objectName() != Text(bar->name))) {
    layout_->removeWidget(menuBar_);
    menuBar_->hide();
    menuBar_->deleteLater();
    menuBar_ = nullptr;
    menuItems_.clear();
  }
  if (!bar) return;
  if (!menuBar_) {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(Text(bar->name));
    layout_->insertWidget(0, menuBar_);
  }
  menuBar_->setEnabled(bar->enabled);
  // In order: an old item equal to the next view is kept (the old ones before it go), else a new
  // item goes in before the next old one.
  std::vector<MenuItem> items;
  items.reserve(bar->controls.size());
  std::size_t next = 0;
  for (const ControlView& v : bar->controls) {
    std::size_t same = next;
    while (same < menuItems_.size() && !(menuItems_[same].view == v)) ++same;
    if (same < menuItems_.size()) {
      for (; next < same; ++next) drop(menuItems_[next]);
      items.push_back(std::move(menuItems_[next++]));
      continue;
    }
    MenuItem item = makeMenuItem(v);
    menuBar_->insertAction(next < menuItems_.size() ? menuItems_[next].shown : nullptr, item.shown);
    items.push_back(std::move(item));
  }
  for (; next < menuItems_.size(); ++next) drop(menuItems_[next]);
  menuItems_ = std::move(items);
}

void CommandBarsWidget::Rebuild() {
  pending_ = false;
  stale_ = false;
  std::vector<BarView> views = bars_.VisibleBars();
  const BarView* menu = nullptr;
  for (const BarView& bar : views)
    if (bar.type == msoBarTypeMenuBar && !menu) menu = &bar;
  drawMenuBar(menu);

  // The toolbars in order; one whose view is unchanged stays as it is.
  std::vector<QToolBar*> bars;
  std::vector<BarView> shown;
  std::vector<bool> kept(toolBars_.size(), false);
  for (BarView& bar : views) {
    if (&bar == menu) continue;
    QToolBar* t = nullptr;
    for (std::size_t j = 0; j < toolBars_.size() && !t; ++j)
      if (!kept[j] && toolViews_[j] == bar) {
        kept[j] = true;
        t = toolBars_[j];
      }
    if (!t) t = makeToolBar(bar);
    bars.push_back(t);
    shown.push_back(std::move(bar));
  }
  for (std::size_t j = 0; j < toolBars_.size(); ++j)
    if (!kept[j]) {
      layout_->removeWidget(toolBars_[j]);
      toolBars_[j]->hide();
      toolBars_[j]->deleteLater();
    }
  for (QToolBar* t : bars) layout_->removeWidget(t);
  for (QToolBar* t : bars) layout_->addWidget(t);
  toolBars_ = std::move(bars);
  toolViews_ = std::move(shown);
}

QRect CommandBarsWidget::Locate(const std::vector<std::string>& path) const {
  if (!isVisible()) return {};
  flush();
  const QStringList wanted = PathList(path);
  auto of = [&](const QAction* a) { return a->isVisible() && a->property(kPath).toStringList() == wanted; };
  auto global = [](const QWidget* w, const QRect& r) { return QRect(w->mapToGlobal(r.topLeft()), r.size()); };
  // an open menu first: its items lie over the bars
  for (const QMenu* menu : findChildren<QMenu*>())
    if (menu->isVisible())
      for (QAction* a : menu->actions())
        if (of(a)) return global(menu, menu->actionGeometry(a));
  if (menuBar_ && menuBar_->isVisible())
    for (QAction* a : menuBar_->actions())
      if (of(a)) return global(menuBar_, menuBar_->actionGeometry(a));
  const bool barOnly = wanted.size() == 1;
  const bool overflow = wanted.size() == 2 && wanted[1] == Text(detail::CaptionKey(kOverflowButton));
  for (const QToolBar* t : toolBars_) {
    if (!t->isVisible()) continue;
    if ((barOnly || overflow) && wanted[0] == Text(detail::CaptionKey(t->objectName().toStdString()))) {
      if (barOnly) return global(t, t->rect());
      const auto* more = t->findChild<QToolButton*>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly);
      return more && more->isVisible() ? global(more, more->rect()) : QRect();
    }
    for (QAction* a : t->actions())
      if (of(a))
        if (const QWidget* w = t->widgetForAction(a); w && w->isVisible()) return global(w, w->rect());
  }
  return {};
}

}  // namespace office
