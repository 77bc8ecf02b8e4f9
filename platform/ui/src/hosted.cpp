#include "ui/hosted.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cctype>

#include "controls_internal.h"
#include "ui/app.h"
#include "ui/forms.h"
#include "vb/error.h"
#include "win/ascii_case.h"

namespace ui {

namespace {

std::vector<HostedControl*>& Live() {
  static std::vector<HostedControl*> v;
  return v;
}

}  // namespace

struct HostedControl::View {
  QPointer<QWidget> widget;
  std::unique_ptr<QObject> life = std::make_unique<QObject>();
};

QObject* HostedAccess::Life(const HostedControl& c) { return c.view_->life.get(); }
bool HostedAccess::Docked(const HostedControl& c, const Form& f) {
  return c.form_ == &f && c.align_ != vbAlignNone && c.visible_;
}
int HostedAccess::Thickness(const HostedControl& c, bool horizontal) {
  if (horizontal) return c.height_ > 0 ? c.height_ : c.DefaultHeight();
  return c.width_ > 0 ? c.width_ : c.DefaultWidth();
}
QWidget* HostedAccess::Widget(const HostedControl& c) { return c.view_->widget.data(); }
std::vector<QWidget*> HostedAccess::DockedViews(const Form& form) {
  std::vector<QWidget*> out;
  for (HostedControl* c : Live())
    if (Docked(*c, form))
      if (QWidget* v = Widget(*c); v && v->isVisibleTo(v->window())) out.push_back(v);
  return out;
}
ClientRect HostedAccess::Layout(Form& form, bool apply) {
  ClientRect area;
  if (QWidget* w = form.widget()) {
    area.width = w->width();
    area.height = w->height();
  }
  std::vector<HostedControl*> docked;
  for (HostedControl* c : Live())
    if (Docked(*c, form)) docked.push_back(c);
  std::stable_sort(docked.begin(), docked.end(),
                   [](const HostedControl* a, const HostedControl* b) { return a->attachOrder_ < b->attachOrder_; });
  for (HostedControl* c : docked) {
    QRect r;
    switch (c->align_) {
      case vbAlignTop: {
        int h = Thickness(*c, true);
        r = QRect(area.left, area.top, area.width, h);
        area.top += h;
        area.height -= h;
        break;
      }
      case vbAlignBottom: {
        int h = Thickness(*c, true);
        r = QRect(area.left, area.top + area.height - h, area.width, h);
        area.height -= h;
        break;
      }
      case vbAlignLeft: {
        int wd = Thickness(*c, false);
        r = QRect(area.left, area.top, wd, area.height);
        area.left += wd;
        area.width -= wd;
        break;
      }
      default: {
        int wd = Thickness(*c, false);
        r = QRect(area.left + area.width - wd, area.top, wd, area.height);
        area.width -= wd;
        break;
      }
    }
    area.width = std::max(0, area.width);
    area.height = std::max(0, area.height);
    if (apply)
      if (QWidget* v = Widget(*c)) v->setGeometry(r);
  }
  return area;
}

namespace {

// Follows the size of a form's window for its docked controls.
class DockFilter : public QObject {
 public:
  DockFilter(QWidget* w, Form* f) : QObject(w), form_(f) { w->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Resize && o == parent() && FormIsLive(form_)) HostedAccess::Layout(*form_, true);
    return false;
  }

 private:
  Form* form_;
};

// Takes every event of a view whose control is gone, until its deferred deletion.
class DeadView : public QObject {
 public:
  explicit DeadView(QWidget* w) : QObject(w) { w->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override { return e->type() != QEvent::DeferredDelete; }
};

void EnsureDockFilter(Form& form) {
  QWidget* w = form.widget();
  if (!w || w->property("kitra.dock").toBool()) return;
  new DockFilter(w, &form);
  w->setProperty("kitra.dock", true);
}

}  // namespace

HostedControl::HostedControl(std::string name) : name_(std::move(name)), view_(std::make_unique<View>()) {
  Live().push_back(this);
}

HostedControl::~HostedControl() {
  Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end());
  view_->life.reset();
  if (QWidget* w = view_->widget.data()) {
    view_->widget = nullptr;
    if (g_qtCallbackDepth > 0) {
      new DeadView(w);
      w->hide();
      w->deleteLater();
    } else {
      delete w;
    }
  }
}


void HostedControl::Attach(Form& form, Control* container) {
  if (!form.IsLoaded() || !form.widget()) vb::Raise(5, name_, "The form " + form.Name() + " is not loaded");
  if (QWidget* old = view_->widget.data()) {
    view_->widget = nullptr;
    delete old;
  }
  static long attachCounter = 0;
  form_ = &form;
  container_ = container;
  attachOrder_ = ++attachCounter;
  QWidget* parent = container && container->widget() ? container->widget() : form.widget();
  QWidget* w = CreateView(parent);
  w->setObjectName(QString::fromStdString(name_));
  view_->widget = w;
  syncing_ = true;
  SyncView();
  syncing_ = false;
  w->setEnabled(enabled_);
  w->setVisible(visible_);
  if (align_ != vbAlignNone) EnsureDockFilter(form);
  applyGeometry();
}

void HostedControl::UserAction(std::string_view action, const std::vector<com::Variant>&) {
  vb::Raise(438, TypeName(), "The control " + name_ + " has no user action " + std::string(action));
}

bool HostedControl::ItemScreenRect(std::string_view, Rect&) const { return false; }

HostedControl* HostedControl::Find(const Form& form, std::string_view name) {
  for (HostedControl* c : Live())
    if (c->form_ == &form && win::EqualAsciiNoCase(c->name_, name)) return c;
  return nullptr;
}

bool HostedControl::IsAttached() const { return !view_->widget.isNull(); }

QWidget* HostedControl::widget() const { return view_->widget.data(); }

void HostedControl::Refresh() {
  if (!view_->widget) return;
  syncing_ = true;
  SyncView();
  syncing_ = false;
}

void HostedControl::applyGeometry() {
  QWidget* w = view_->widget.data();
  if (!w) return;
  if (align_ != vbAlignNone) {
    if (form_ && FormIsLive(form_)) HostedAccess::Layout(*form_, true);
    return;
  }
  w->setGeometry(left_, top_, width_ > 0 ? width_ : DefaultWidth(), height_ > 0 ? height_ : DefaultHeight());
}

int HostedControl::Left() const {
  if (QWidget* w = view_->widget.data(); w && align_ != vbAlignNone) return w->x();
  return left_;
}
int HostedControl::Top() const {
  if (QWidget* w = view_->widget.data(); w && align_ != vbAlignNone) return w->y();
  return top_;
}
int HostedControl::Width() const {
  if (QWidget* w = view_->widget.data(); w && align_ != vbAlignNone) return w->width();
  return width_ > 0 ? width_ : DefaultWidth();
}
int HostedControl::Height() const {
  if (QWidget* w = view_->widget.data(); w && align_ != vbAlignNone) return w->height();
  return height_ > 0 ? height_ : DefaultHeight();
}

void HostedControl::Move(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  if (width >= 0) width_ = width;
  if (height >= 0) height_ = height;
  applyGeometry();
}

void HostedControl::SetAlign(int align) {
  if (align < vbAlignNone || align > vbAlignRight) vb::Raise(380, name_);
  align_ = align;
  if (form_ && FormIsLive(form_) && view_->widget) {
    EnsureDockFilter(*form_);
    HostedAccess::Layout(*form_, true);
  }
  applyGeometry();
}

void HostedControl::SetEnabled(bool on) {
  enabled_ = on;
  if (QWidget* w = view_->widget.data()) w->setEnabled(on);
}

void HostedControl::SetVisible(bool on) {
  visible_ = on;
  if (QWidget* w = view_->widget.data()) w->setVisible(on);
  if (align_ != vbAlignNone && form_ && FormIsLive(form_)) HostedAccess::Layout(*form_, true);
}

ClientRect ClientArea(Form& form) { return HostedAccess::Layout(form, false); }

// ImageCollection ------------------------------------------------------------------------------

void ImageCollection::Add(long index, const std::string& key, const Picture& picture) {
  long count = Count();
  if (index <= 0) index = count + 1;
  if (index > count + 1) vb::Raise(kErrIndexOutOfBounds, "ImageList", "Index out of bounds");
  if (!key.empty() && IndexOfKey(key) != -1) vb::Raise(kErrKeyNotUnique, "ImageList", "Key is not unique in collection");
  images_.insert(images_.begin() + (index - 1), Image{key, picture});
  if (changed_) changed_();
}

const ImageCollection::Image& ImageCollection::Item(long index) const {
  if (index < 1 || index > Count()) vb::Raise(kErrIndexOutOfBounds, "ImageList", "Index out of bounds");
  return images_[static_cast<std::size_t>(index - 1)];
}

long ImageCollection::IndexOfKey(std::string_view key) const {
  for (std::size_t i = 0; i < images_.size(); ++i)
    if (!images_[i].key.empty() && win::EqualAsciiNoCase(images_[i].key, key)) return static_cast<long>(i + 1);
  return -1;
}

void ImageCollection::Remove(long index) {
  if (index < 1 || index > Count()) vb::Raise(kErrIndexOutOfBounds, "ImageList", "Index out of bounds");
  images_.erase(images_.begin() + (index - 1));
  if (changed_) changed_();
}

void ImageCollection::Clear() {
  images_.clear();
  if (changed_) changed_();
}

}  // namespace ui
