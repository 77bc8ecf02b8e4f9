// The list bar's stand-in: keyed groups shown as a column of large images with captions.
#include <QIcon>
#include <QListWidget>

#include <algorithm>
#include <cctype>

#include "controls_internal.h"
#include "ui/listbar.h"
#include "vb/error.h"
#include "win/ascii_case.h"

namespace ui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

}  // namespace

long ListBarGroup::Index() const {
  const auto& v = bar_->groups_;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return static_cast<long>(i + 1);
  return 0;
}

void ListBarGroup::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  bar_->Refresh();
}

void ListBarGroup::SetImageIndex(int index) {
  image_ = index;
  bar_->Refresh();
}

ListBar::ListBar(std::string name) : HostedControl(std::move(name)) {
  images_.SetChangeHandler([this] { Refresh(); });
}

ListBar::~ListBar() = default;

ListBarGroup& ListBar::AddGroup(long index, std::string key, std::string caption, int imageIndex) {
  long count = GroupCount();
  if (index <= 0) index = count + 1;
  if (index > count + 1) vb::Raise(kErrIndexOutOfBounds, Name(), "Index out of bounds");
  if (!key.empty() && FindGroup(key)) vb::Raise(kErrKeyNotUnique, Name(), "Key is not unique in collection");
  auto it = groups_.insert(groups_.begin() + (index - 1),
                           std::unique_ptr<ListBarGroup>(new ListBarGroup(this, std::move(key), std::move(caption), imageIndex)));
  Refresh();
  return **it;
}

ListBarGroup& ListBar::Group(long index) const {
  if (index < 1 || index > GroupCount()) vb::Raise(kErrIndexOutOfBounds, Name(), "Index out of bounds");
  return *groups_[static_cast<std::size_t>(index - 1)];
}

ListBarGroup* ListBar::FindGroup(std::string_view key) const {
  std::string k = win::ToAsciiLower(key);
  for (const auto& g : groups_)
    if (!g->key_.empty() && win::ToAsciiLower(g->key_) == k) return g.get();
  return nullptr;
}

void ListBar::RemoveGroup(long index) {
  ListBarGroup& g = Group(index);
  if (current_ == &g) current_ = nullptr;
  groups_.erase(groups_.begin() + (index - 1));
  Refresh();
}

void ListBar::ClearGroups() {
  current_ = nullptr;
  groups_.clear();
  Refresh();
}

void ListBar::UserClick(ListBarGroup& group) {
  current_ = &group;
  if (onItemClick) onItemClick(group);
}

namespace {
// Large icons are 32 pixels: a picture with only a smaller image is scaled up to that size.
QIcon LargeIcon(const QIcon& icon) {
  QSize best = icon.actualSize(QSize(32, 32));
  if (best.width() >= 32 || best.isEmpty()) return icon;
  return QIcon(icon.pixmap(best).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
}  // namespace

QWidget* ListBar::CreateView(QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setViewMode(QListView::IconMode);
  list->setFlow(QListView::TopToBottom);
  list->setMovement(QListView::Static);
  list->setWrapping(false);
  list->setIconSize(QSize(32, 32));
  // Captions stay on one line, as the bar's buttons show them.
  list->setWordWrap(false);
  list->setTextElideMode(Qt::ElideNone);
  list->setSpacing(0);
  QObject::connect(list, &QListWidget::itemClicked, HostedAccess::Life(*this), [this, list](QListWidgetItem* item) {
    if (syncing()) return;
    CallbackScope scope;
    int row = list->row(item);
    if (row >= 0 && row < GroupCount()) UserClick(Group(row + 1));
  });
  return list;
}

void ListBar::SyncView() {
  auto* list = static_cast<QListWidget*>(widget());
  if (!list) return;
  list->clear();
  // Each item takes the list's whole width, so that a caption that fits the bar stays on one line.
  int width = std::max(40, Width() - 2 * list->frameWidth() - 2 * list->spacing());
  for (const auto& g : groups_) {
    auto* item = new QListWidgetItem(Q(g->caption_), list);
    item->setTextAlignment(Qt::AlignHCenter);
    item->setSizeHint(QSize(width, 64));
    if (g->image_ >= 1 && g->image_ <= images_.Count() && images_.Item(g->image_).picture)
      item->setIcon(LargeIcon(images_.Item(g->image_).picture.impl()->icon));
    if (g.get() == current_) item->setSelected(true);
  }
}

}  // namespace ui
