// The status bar's stand-in: a row of sunken panels; the date, time and key-state panels follow the
// clock.
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTimer>

#include "controls_internal.h"
#include "ui/statusbar.h"
#include "vb/error.h"

namespace ui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// This is the status bar's frame. Its layout is refilled by SyncView, and its clock ticks once a
// second to drive the date, time and key-state panels.
class StatusView : public QFrame {
 public:
  explicit StatusView(QWidget* parent) : QFrame(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 0);  // the panels reach the bottom edge
    l->setSpacing(2);
    // The clock starts with the view, and CreateView connects its tick to a refresh.
    clock_->setInterval(1000);
    clock_->start();
  }
  QTimer* clock_ = new QTimer(this);
};

}  // namespace

// This returns the panel's 1-based position in the bar, or 0 if the bar no longer holds it.
long StatusPanel::Index() const {
  const auto& v = bar_->panels_;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return static_cast<long>(i + 1);
  return 0;
}

void StatusPanel::SetText(std::string text) {
  text_ = std::move(text);
  bar_->Refresh();
}
void StatusPanel::SetStyle(int style) {
  // Each panel setter checks its range, raises 380 on bad input, and then rebuilds the whole bar.
  if (style < sbrText || style > sbrDate) vb::Raise(380, bar_->Name());
  style_ = style;
  bar_->Refresh();
}
void StatusPanel::SetAlignment(int alignment) {
  if (alignment < sbrLeft || alignment > sbrRight) vb::Raise(380, bar_->Name());
  alignment_ = alignment;
  bar_->Refresh();
}
void StatusPanel::SetAutoSize(int autoSize) {
  if (autoSize < sbrNoAutoSize || autoSize > sbrContents) vb::Raise(380, bar_->Name());
  autoSize_ = autoSize;
  bar_->Refresh();
}
void StatusPanel::SetWidth(int width) {
  if (width < 0) vb::Raise(380, bar_->Name());
  // The width never drops below MinWidth. For example, with MinWidth 50, setting Width to 30
  // stores 50.
  width_ = std::max(width, minWidth_);
  bar_->Refresh();
}
void StatusPanel::SetMinWidth(int width) {
  if (width < 0) vb::Raise(380, bar_->Name());
  minWidth_ = width;
  // Raising MinWidth also pushes Width up to match.
  if (width_ < minWidth_) width_ = minWidth_;
  bar_->Refresh();
}

// The key-state styles show fixed labels, and the date and time are formatted in the current
// locale on every call, so each refresh shows the current values.
std::string StatusPanel::DisplayText() const {
  switch (style_) {
    case sbrCaps: return "CAPS";
    case sbrNum: return "NUM";
    case sbrIns: return "INS";
    case sbrScrl: return "SCRL";
    case sbrTime: return QLocale().toString(QTime::currentTime(), QLocale::ShortFormat).toStdString();
    case sbrDate: return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    default: return text_;
  }
}

StatusBarControl::StatusBarControl(std::string name) : HostedControl(std::move(name)) {}
StatusBarControl::~StatusBarControl() = default;

StatusPanel& StatusBarControl::AddPanel(std::string key) {
  // Empty keys may repeat. A non-empty key must differ from every other key, with case counted.
  for (const auto& p : panels_)
    if (!key.empty() && p->key_ == key) vb::Raise(kErrKeyNotUnique, Name(), "Key is not unique in collection");
  panels_.push_back(std::unique_ptr<StatusPanel>(new StatusPanel(this, std::move(key))));
  Refresh();
  return *panels_.back();
}

// Panels are numbered from 1.
StatusPanel& StatusBarControl::Panel(long index) const {
  if (index < 1 || index > PanelCount()) vb::Raise(kErrIndexOutOfBounds, Name(), "Index out of bounds");
  return *panels_[static_cast<std::size_t>(index - 1)];
}

void StatusBarControl::ClearPanels() {
  panels_.clear();
  Refresh();
}

QWidget* StatusBarControl::CreateView(QWidget* parent) {
  auto* v = new StatusView(parent);
  // Tying the connection to the control's life object ends it along with the control.
  QObject::connect(v->clock_, &QTimer::timeout, HostedAccess::Life(*this), [this] {
    CallbackScope scope;
    // The bar refreshes only if some panel shows the time, the date or a key state, so a bar of
    // plain text panels is not rebuilt every second.
    for (const auto& p : panels_)
      if (p->style_ != sbrText) {
        Refresh();
        break;
      }
  });
  return v;
}

void StatusBarControl::SyncView() {
  auto* v = static_cast<StatusView*>(widget());
  if (!v) return;
  QLayout* l = v->layout();
  // Each sync removes and deletes every old label before building new ones.
  while (QLayoutItem* item = l->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  bool springs = false;
  for (const auto& p : panels_) {
    auto* label = new QLabel(Q(p->DisplayText()), v);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment((p->alignment_ == sbrCenter ? Qt::AlignHCenter
                         : p->alignment_ == sbrRight ? Qt::AlignRight
                                                     : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    // The key-state panels are shown greyed out.
    if (p->style_ == sbrCaps || p->style_ == sbrNum || p->style_ == sbrScrl) label->setEnabled(false);
    int width = p->width_;
    // A panel sized to its contents is as wide as its text plus 12 pixels, and never narrower than
    // MinWidth.
    if (p->autoSize_ == sbrContents)
      width = std::max(p->minWidth_, QFontMetrics(label->font()).horizontalAdvance(label->text()) + 12);
    // Spring panels get stretch factor 1 and split the leftover space equally; the other panels
    // keep a fixed width.
    if (p->autoSize_ == sbrSpring) {
      springs = true;
      label->setMinimumWidth(p->minWidth_);
      static_cast<QHBoxLayout*>(l)->addWidget(label, 1);
    } else {
      label->setFixedWidth(width);
      static_cast<QHBoxLayout*>(l)->addWidget(label, 0);
    }
  }
  // spring panels share the room the others leave; without one it stays empty at the end
  if (!springs) static_cast<QHBoxLayout*>(l)->addStretch(1);
}

}  // namespace ui
