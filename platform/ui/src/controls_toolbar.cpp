// The toolbar-and-menu control's stand-in: a menu bar and toolbars rebuilt from the tool collection.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cctype>

#include "controls_internal.h"
#include "ui/toolbar.h"
#include "vb/error.h"
#include "win/ascii_case.h"

namespace ui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A menu that shows the control's side picture in a strip along its left edge.
class SideMenu : public QMenu {
 public:
  // The strip is as wide as the picture, capped at 24 pixels for pictures wider than 40. For
  // example, a 30-pixel picture gives 30, and a 64-pixel picture gives 24.
  SideMenu(const QString& title, QWidget* parent, QPixmap side) : QMenu(title, parent), side_(std::move(side)) {
    if (!side_.isNull()) setContentsMargins(side_.width() > 40 ? 24 : side_.width(), 0, 0, 0);
  }

 protected:
  // The picture is drawn after the normal menu painting, scaled into the left margin strip over
  // the menu's full height.
  void paintEvent(QPaintEvent* e) override {
    QMenu::paintEvent(e);
    if (side_.isNull()) return;
    QPainter p(this);
    int w = contentsMargins().left();
    p.drawPixmap(QRect(0, 0, w, height()), side_);
  }

 private:
  QPixmap side_;
};

class ToolBarView : public QWidget {
 public:
  explicit ToolBarView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  // Old bands are hidden, detached and deleted later rather than at once, because a click handler
  // running inside one of them may be what triggers the rebuild.
  void Clear() {
    QLayout* l = layout();
    while (QLayoutItem* item = l->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        w->hide();
        // Detaching removes the widget from this view's children at once, so findChildren in
        // SyncView and ItemScreenRect no longer finds it.
        w->setParent(nullptr);
        w->deleteLater();
      }
      delete item;
    }
  }
};

}  // namespace

// Tool / ToolBand ----------------------------------------------------------------------------

void Tool::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  bar_->Refresh();
}
void Tool::SetToolTipText(std::string text) {
  toolTip_ = std::move(text);
  bar_->Refresh();
}
// Only the unchecked and checked states are accepted; any other value raises 380.
void Tool::SetState(int state) {
  if (state != kToolUnchecked && state != kToolChecked) vb::Raise(380, bar_->Name());
  state_ = state;
  bar_->Refresh();
}
void Tool::SetEnabled(bool on) {
  enabled_ = on;
  bar_->Refresh();
}
void Tool::SetVisible(bool on) {
  visible_ = on;
  bar_->Refresh();
}
// An empty ID skips the lookup; any other ID must name an existing tool or this raises.
void ToolList::add(std::string toolId, std::optional<std::string> caption) {
  if (!toolId.empty()) bar_->Tools(toolId);  // 35601 for an unknown tool
  items_.push_back(Item{std::move(toolId), std::move(caption)});
  bar_->Refresh();
}

const std::string& ToolList::ToolID(long index) const {
  if (index < 1 || index > Count()) vb::Raise(kErrIndexOutOfBounds, bar_->Name(), "Index out of bounds");
  return items_[static_cast<std::size_t>(index - 1)].id;
}

// A caption given for this item overrides the tool's own caption. Without either, the caption is
// empty.
std::string ToolList::ItemCaption(long index) const {
  const std::string& id = ToolID(index);
  const Item& item = items_[static_cast<std::size_t>(index - 1)];
  // ToolID has already checked the index, so the direct indexing here stays in range.
  if (item.caption) return *item.caption;
  Tool* t = id.empty() ? nullptr : bar_->FindTool(id);
  return t ? t->Caption() : std::string();
}

void ToolList::SetItemCaption(long index, std::string caption) {
  if (IsSeparator(index)) return;
  items_[static_cast<std::size_t>(index - 1)].caption = std::move(caption);
  bar_->Refresh();
}

void Tool::AddMenuItem(std::string toolId, std::optional<std::string> caption) {
  // Only a tool of the menu type can hold items; any other type raises error 5.
  if (type_ != kToolMenu) vb::Raise(5, bar_->Name(), "The tool " + id_ + " is no menu");
  add(std::move(toolId), std::move(caption));
}

void ToolBand::AddTool(std::string toolId, std::optional<std::string> caption) { add(std::move(toolId), std::move(caption)); }
void ToolBand::SetVisible(bool on) {
  visible_ = on;
  bar_->Refresh();
}

// ToolBarControl -----------------------------------------------------------------------------

ToolBarControl::ToolBarControl(std::string name) : HostedControl(std::move(name)) {}
ToolBarControl::~ToolBarControl() = default;

// The ID is required and must be unique regardless of ASCII case, and the type must be in range.
Tool& ToolBarControl::AddTool(std::string id, std::string caption, int type) {
  if (id.empty()) vb::Raise(5, Name(), "A tool needs an ID");
  if (FindTool(id)) vb::Raise(kErrKeyNotUnique, Name(), "Key is not unique in collection");
  if (type < kToolButton || type > kToolSeparator) vb::Raise(380, Name());
  tools_.push_back(std::unique_ptr<Tool>(new Tool(this, std::move(id), std::move(caption), type)));
  return *tools_.back();
}

Tool& ToolBarControl::ToolAt(long index) const {
  if (index < 1 || index > ToolCount()) vb::Raise(kErrIndexOutOfBounds, Name(), "Index out of bounds");
  return *tools_[static_cast<std::size_t>(index - 1)];
}

Tool* ToolBarControl::FindTool(std::string_view id) const {
  // Matching is ASCII case-insensitive, using a linear search that lowers each stored ID on every
  // call.
  std::string k = win::ToAsciiLower(id);
  for (const auto& t : tools_)
    if (win::ToAsciiLower(t->id_) == k) return t.get();
  return nullptr;
}

Tool& ToolBarControl::Tools(std::string_view id) const {
  Tool* t = FindTool(id);
  if (!t) vb::Raise(kErrElementNotFound, Name(), "Element not found");
  return *t;
}

// Band names are unique in the same case-insensitive way as tool IDs.
ToolBand& ToolBarControl::AddBand(std::string name) {
  if (FindBand(name)) vb::Raise(kErrKeyNotUnique, Name(), "Key is not unique in collection");
  bands_.push_back(std::unique_ptr<ToolBand>(new ToolBand(this, std::move(name))));
  Refresh();
  return *bands_.back();
}

ToolBand& ToolBarControl::BandAt(long index) const {
  if (index < 1 || index > BandCount()) vb::Raise(kErrIndexOutOfBounds, Name(), "Index out of bounds");
  return *bands_[static_cast<std::size_t>(index - 1)];
}

ToolBand* ToolBarControl::FindBand(std::string_view name) const {
  std::string k = win::ToAsciiLower(name);
  for (const auto& b : bands_)
    if (win::ToAsciiLower(b->name_) == k) return b.get();
  return nullptr;
}

ToolBand& ToolBarControl::Bands(std::string_view name) const {
  ToolBand* b = FindBand(name);
  if (!b) vb::Raise(kErrElementNotFound, Name(), "Element not found");
  return *b;
}

void ToolBarControl::SetSideBarPicture(const Picture& picture) {
  sidePicture_ = picture;
  Refresh();
}

void ToolBarControl::UserAction(std::string_view action, const std::vector<com::Variant>& args) {
  if (action != "Click" || args.empty()) HostedControl::UserAction(action, args);
  UserClick(args[0].ToString());
}

void ToolBarControl::UserClick(std::string_view id) {
  Tool& t = Tools(id);
  // A hidden or disabled tool, or a disabled control, raises error 5 instead of firing the click.
  if (!t.enabled_ || !t.visible_ || !Enabled())
    vb::Raise(5, Name(), "The tool " + t.id_ + " cannot be clicked now (disabled or hidden).");
  if (onToolClick) onToolClick(t);
}

// This finds the screen rectangle of a tool by the action's object name, which is set to the tool
// ID. The rectangle is returned as left, top, right and bottom.
bool ToolBarControl::ItemScreenRect(std::string_view item, Rect& out) const {
  QWidget* view = widget();
  if (!view || !view->isVisible()) return false;
  const QString id = Q(std::string(item));
  // an open menu first: a tool of the toolbar may be an item of a menu too
  for (bool inMenu : {true, false})
    for (QAction* a : view->findChildren<QAction*>()) {
      // Hidden actions are skipped, so a hidden tool reports no rectangle.
      if (a->objectName().compare(id, Qt::CaseInsensitive) != 0 || !a->isVisible()) continue;
      for (QObject* o : a->associatedObjects()) {
        auto* w = qobject_cast<QWidget*>(o);
        // On the first pass only menus are considered, and on the second pass only the menu bar
        // and toolbars.
        if (!w || !w->isVisible() || (qobject_cast<QMenu*>(w) != nullptr) != inMenu) continue;
        QRect r;
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
          r = bar->actionGeometry(a);
        } else if (auto* menu = qobject_cast<QMenu*>(w)) {
          r = menu->actionGeometry(a);
        } else if (auto* tools = qobject_cast<QToolBar*>(w)) {
          QWidget* b = tools->widgetForAction(a);
          if (b && b->isVisible()) r = b->geometry();
        }
        // An action without geometry in this widget, such as a hidden toolbar button, falls
        // through to the next associated widget.
        if (r.isEmpty()) continue;
        QPoint g = w->mapToGlobal(r.topLeft());
        out = {g.x(), g.y(), g.x() + r.width(), g.y() + r.height()};
        return true;
      }
    }
  return false;
}

// The height comes from the built bars and is never below 24; with no view yet it is 52.
int ToolBarControl::DefaultHeight() const {
  if (QWidget* w = widget()) return std::max(24, w->sizeHint().height());
  return 52;
}

QWidget* ToolBarControl::CreateView(QWidget* parent) { return new ToolBarView(parent); }

// This discards every band and rebuilds the menu bar and toolbars from the current tools and
// bands. Every setter in this file ends by triggering it through Refresh.
void ToolBarControl::SyncView() {
  auto* view = static_cast<ToolBarView*>(widget());
  if (!view) return;
  view->Clear();
  // The guard lets a queued click notice that its view has since been destroyed.
  QPointer<ToolBarView> guard(view);
  // Clicks run after the action's own signal has returned: the handler may rebuild this view.
  auto click = [this, guard](const std::string& id) {
    // The click is queued on the control's life object, and errors from it are swallowed so they
    // do not escape the event loop.
    QMetaObject::invokeMethod(
        HostedAccess::Life(*this),
        [this, guard, id] {
          if (!guard) return;
          CallbackScope scope;
          try {
            UserClick(id);
          } catch (const vb::Error&) {
          }
        },
        Qt::QueuedConnection);
  };
  // The side picture is captured once, and every menu built in this pass shares it.
  QPixmap side = sidePicture_ ? sidePicture_.impl()->pixmap : QPixmap();
  auto makeAction = [&](Tool& t, const std::string& caption, QObject* owner) {
    auto* a = new QAction(Q(caption), owner);
    a->setObjectName(Q(t.id_));
    // Without a tooltip, the tooltip falls back to the caption.
    a->setToolTip(Q(t.toolTip_.empty() ? t.caption_ : t.toolTip_));
    a->setStatusTip(Q(t.description_));
    // Only state buttons are checkable; the checked flag has an effect only on them.
    a->setCheckable(t.type_ == kToolStateButton);
    a->setChecked(t.state_ == kToolChecked);
    a->setEnabled(t.enabled_);
    a->setVisible(t.visible_);
    std::string id = t.id_;
    QObject::connect(a, &QAction::triggered, a, [click, id] { click(id); });
    return a;
  };
  std::function<QMenu*(Tool&, const std::string&, QWidget*, int)> makeMenu = [&](Tool& t, const std::string& caption,
                                                                               QWidget* owner, int depth) {
    auto* m = new SideMenu(Q(caption), owner, side);
    std::string id = t.id_;
    m->menuAction()->setObjectName(Q(id));
    // Opening a menu raises a click for the menu tool itself.
    QObject::connect(m, &QMenu::aboutToShow, m, [click, id] { click(id); });
    for (long i = 1; i <= t.Count(); ++i) {
      if (t.IsSeparator(i)) {
        m->addSeparator();
        continue;
      }
      // Items whose ID no longer names a tool are skipped.
      Tool* it = FindTool(t.ToolID(i));
      if (!it) continue;
      // Submenus stop at depth 8, so a menu listed inside itself cannot recurse without end.
      if (it->IsMenu() && depth < 8)  // a menu that holds itself is shown once
        m->addMenu(makeMenu(*it, t.ItemCaption(i), m, depth + 1));
      else if (!it->IsMenu())
        m->addAction(makeAction(*it, t.ItemCaption(i), m));
    }
    m->menuAction()->setEnabled(t.enabled_);
    m->menuAction()->setVisible(t.visible_);
    return m;
  };
  for (const auto& band : bands_) {
    if (!band->visible_) continue;
    // The band named kMenuBarBand, matched regardless of ASCII case, becomes a menu bar; every
    // other band becomes a toolbar.
    if (win::ToAsciiLower(band->name_) == win::ToAsciiLower(kMenuBarBand)) {
      auto* bar = new QMenuBar(view);
      // A native menu bar would leave the view, so the bar is kept inside it.
      bar->setNativeMenuBar(false);
      for (long i = 1; i <= band->Count(); ++i) {
        // Separators in the menu-bar band are dropped.
        Tool* t = band->IsSeparator(i) ? nullptr : FindTool(band->ToolID(i));
        if (!t) continue;
        if (t->IsMenu())
          bar->addMenu(makeMenu(*t, band->ItemCaption(i), bar, 0));
        else
          bar->addAction(makeAction(*t, band->ItemCaption(i), bar));
      }
      view->layout()->addWidget(bar);
    } else {
      auto* bar = new QToolBar(Q(band->name_), view);
      // Toolbar buttons show only their captions.
      bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
      bar->setMovable(false);
      for (long i = 1; i <= band->Count(); ++i) {
        if (band->IsSeparator(i)) {
          bar->addSeparator();
          continue;
        }
        Tool* t = FindTool(band->ToolID(i));
        if (!t) continue;
        if (t->IsMenu()) {
          // In a toolbar, a menu tool appears as a button that opens its menu.
          QMenu* m = makeMenu(*t, band->ItemCaption(i), bar, 0);
          bar->addAction(m->menuAction());
        } else {
          bar->addAction(makeAction(*t, band->ItemCaption(i), bar));
        }
      }
      view->layout()->addWidget(bar);
    }
  }
  // The new bands count in the view's size at once: a child added to a shown widget stays hidden
  // until it is shown, and a docked bar would otherwise shrink to nothing until the next resize.
  for (QWidget* bar : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) bar->show();
  view->adjustSize();
  // a docked toolbar takes the height of its bands
  if (Align() != vbAlignNone) SetAlign(Align());
}

}  // namespace ui
