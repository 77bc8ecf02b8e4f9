#include "ui/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <cctype>

#include "controls_internal.h"
#include "ui/app.h"
#include "ui/pointer.h"
#include "vb/error.h"

namespace ui {

namespace {

std::vector<Form*>& LiveForms() {
  static std::vector<Form*> forms;
  return forms;
}
std::vector<Form*>& Loaded() {
  static std::vector<Form*> forms;
  return forms;
}
// Forms in the order they became active, the active one last.
std::vector<Form*>& ActivationOrder() {
  static std::vector<Form*> forms;
  return forms;
}

bool IsLive(const Form* f) {
  const auto& v = LiveForms();
  return std::find(v.begin(), v.end(), f) != v.end();
}

void Erase(std::vector<Form*>& v, Form* f) { v.erase(std::remove(v.begin(), v.end(), f), v.end()); }

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

}  // namespace

bool FormIsLive(const Form* form) { return IsLive(form); }

struct FormAccess {
  static void UserClose(Form& f) { f.userClose(); }
  static void Activated(Form& f, bool on) { f.activated(on); }
  static Control* CancelButton(Form& f) {
    for (Control* c : f.Controls())
      if (c->Kind() == ControlKind::CommandButton && c->Get("Cancel").ToBool()) return c;
    return nullptr;
  }
  static Control* DefaultButton(Form& f) {
    for (Control* c : f.Controls())
      if (c->Kind() == ControlKind::CommandButton && c->Get("Default").ToBool()) return c;
    return nullptr;
  }
};

namespace {

class FormWidget : public QDialog {
 public:
  explicit FormWidget(Form* form) : QDialog(nullptr), form_(form) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    // Closing goes through the form's unload path, which destroys this window when it agrees.
    e->ignore();
    CallbackScope scope;
    FormAccess::UserClose(*form_);
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
      CallbackScope scope;
      FormAccess::Activated(*form_, true);
    }
    QDialog::changeEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    CallbackScope scope;
    if (e->key() == Qt::Key_Escape) {
      if (Control* c = FormAccess::CancelButton(*form_)) {
        if (c->Enabled()) c->FireClick();
      }
      e->accept();
      return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
      if (Control* c = FormAccess::DefaultButton(*form_)) {
        if (c->Enabled()) c->FireClick();
        e->accept();
        return;
      }
    }
    QDialog::keyPressEvent(e);
  }
  void reject() override {}  // Escape is handled above; a dialog never hides itself
  void accept() override {}

 private:
  Form* form_;
};

}  // namespace

struct Form::Impl {
  QPointer<FormWidget> widget;
  HWND hwnd = 0;
};

Form::Form(std::string name, std::string caption)
    : name_(std::move(name)), caption_(std::move(caption)), d_(std::make_unique<Impl>()) {
  LiveForms().push_back(this);
}

Form::~Form() {
  Erase(LiveForms(), this);
  Erase(Loaded(), this);
  Erase(ActivationOrder(), this);
  for (auto& c : controls_) ControlAccess::DropWidget(*c);
  if (d_->widget) {
    FormWidget* w = d_->widget;
    w->hide();
    if (g_qtCallbackDepth > 0)
      w->deleteLater();
    else
      delete w;
  }
  WakeModalLoops();
}

Control& Form::AddControl(ControlKind kind, std::string name, std::string caption, Control* container) {
  if (name.empty()) vb::Raise(5, name_, "A control needs a name");
  if (Find(name)) vb::Raise(5, name_, "There is already a control named " + name);
  if (container && (&container->Parent() != this ||
                    (container->Kind() != ControlKind::Frame && container->Kind() != ControlKind::PictureBox)))
    vb::Raise(5, name_, "Invalid container for " + name);
  controls_.push_back(std::unique_ptr<Control>(new Control(this, kind, std::move(name), container)));
  Control& c = *controls_.back();
  if (!caption.empty()) {
    if (kind == ControlKind::TextBox || kind == ControlKind::ComboBox)
      c.text_ = caption;
    else
      c.caption_ = caption;
  }
  if (d_->widget) {
    QWidget* parent = container && container->widget() ? container->widget() : d_->widget.data();
    ControlAccess::CreateWidget(c, parent);
  }
  return c;
}

Control* Form::Find(std::string_view name) const {
  std::string n = Lower(name);
  for (const auto& c : controls_)
    if (Lower(c->Name()) == n) return c.get();
  return nullptr;
}

Control& Form::operator[](std::string_view name) const {
  Control* c = Find(name);
  if (!c) vb::Raise(730, name_, "Control '" + std::string(name) + "' not found");
  return *c;
}

std::vector<Control*> Form::Controls() const {
  std::vector<Control*> out;
  for (const auto& c : controls_) out.push_back(c.get());
  return out;
}

void Form::SetClassName(std::string className) { className_ = std::move(className); }

void Form::SetClientSize(int width, int height) {
  width_ = width;
  height_ = height;
  if (d_->widget) d_->widget->resize(width, height);
}

void Form::SetCaption(std::string_view caption) {
  caption_ = std::string(caption);
  if (d_->widget) d_->widget->setWindowTitle(Q(caption_));
}

void Form::SetIcon(const Picture& icon) {
  icon_ = icon;
  if (d_->widget) d_->widget->setWindowIcon(icon ? icon.impl()->icon : QIcon());
}

void Form::SetEnabled(bool on) {
  enabled_ = on;
  if (d_->widget) d_->widget->setEnabled(on);
}

bool Form::Visible() const { return loaded_ && d_->widget && d_->widget->isVisible(); }

void Form::SetMousePointer(int pointer) {
  if ((pointer < 0 || pointer > 15) && pointer != vbCustom) vb::Raise(380, name_, "Invalid property value");
  mousePointer_ = pointer;
  if (!d_->widget) return;
  if (pointer == vbDefault)
    d_->widget->unsetCursor();
  else
    d_->widget->setCursor(CursorShapeOf(pointer));
}

com::Variant Form::Get(std::string_view property) {
  std::string p = Lower(property);
  if (p == "caption") return caption_;
  if (p == "name") return name_;
  if (p == "enabled") return enabled_;
  if (p == "visible") return Visible();
  if (p == "hwnd") return static_cast<int>(hWnd());
  if (p == "icon") return static_cast<int>(icon_.handle());
  if (p == "mousepointer") return static_cast<std::int16_t>(mousePointer_);
  vb::Raise(438, name_, "Object doesn't support this property or method: " + std::string(property));
}

void Form::Let(std::string_view property, const com::Variant& value) {
  std::string p = Lower(property);
  if (p == "caption") {
    SetCaption(value.ToString());
  } else if (p == "enabled") {
    SetEnabled(value.ToBool());
  } else if (p == "visible") {
    if (value.ToBool())
      Show();
    else
      Hide();
  } else if (p == "icon") {
    std::int32_t handle = value.IsEmpty() || value.IsNothing() ? 0 : value.ToLong();
    Picture pic = handle ? PictureFromHandle(handle) : Picture();
    if (handle && !pic) vb::Raise(380, name_, "Invalid property value");
    SetIcon(pic);
  } else if (p == "mousepointer") {
    SetMousePointer(value.ToInteger());
  } else if (p == "name" || p == "hwnd") {
    vb::Raise(383, name_, "'" + std::string(property) + "' property is read-only");
  } else {
    vb::Raise(438, name_, "Object doesn't support this property or method: " + std::string(property));
  }
}

void Form::ensureWidget() {
  if (d_->widget) return;
  Application();
  auto* w = new FormWidget(this);
  d_->widget = w;
  w->setObjectName(Q(name_));
  w->setWindowTitle(Q(caption_));
  if (icon_) w->setWindowIcon(icon_.impl()->icon);
  w->setEnabled(enabled_);
  // Controls without a position of their own are laid out in one column.
  int y = 8;
  for (auto& c : controls_) {
    QWidget* parent = c->Container() && c->Container()->widget() ? c->Container()->widget() : w;
    ControlAccess::CreateWidget(*c, parent);
    if (c->geometry_.left < 0 && c->geometry_.top < 0 && !c->Container()) {
      c->widget()->move(8, y);
      y += c->widget()->height() + 6;
    }
  }
  if (width_ > 0 && height_ > 0)
    w->resize(width_, height_);
  else
    w->resize(std::max(240, w->childrenRect().right() + 16), std::max(80, y + 8));
  if (mousePointer_ != vbDefault) w->setCursor(CursorShapeOf(mousePointer_));
  d_->hwnd = PublishWidget(w, className_, owner_);
}

QWidget* Form::widget() const { return d_->widget.data(); }

void Form::Load() {
  if (loaded_) return;
  ensureWidget();
  loaded_ = true;
  Loaded().push_back(this);
  try {
    automation_detail::EnsurePublished();
  } catch (...) {
  }
  InstallMsgBoxPresenter();
  Form_Load();
}

void Form::Show(int modal, HWND owner) {
  if (modal != vbModeless && Visible() && !IsModal())
    vb::Raise(400, name_, "Form already displayed; can't show modally");
  if (!loaded_ && owner != 0) owner_ = owner;
  Load();
  if (!loaded_) return;  // the Load event unloaded it
  if (owner != 0 && owner != owner_) SetOwner(owner);
  QPointer<FormWidget> w = d_->widget;
  if (modal != vbModeless) w->setWindowModality(Qt::ApplicationModal);
  w->show();
  if (QGuiApplication::platformName() != "offscreen") w->raise();
  activated(true);
  if (modal != vbModeless) ++modalDepth_;
  automation_detail::RunScripts(*this);
  if (modal == vbModeless) return;
  RunModalLoop([this] { return !IsLive(this) || !loaded_ || !Visible(); });
  if (!IsLive(this)) return;
  --modalDepth_;
  if (d_->widget) d_->widget->setWindowModality(Qt::NonModal);
}

void Form::Hide() {
  if (d_->widget) d_->widget->hide();
  if (active_) activated(false);
  WakeModalLoops();
}

bool Form::Unload(int mode) {
  if (!loaded_) return true;
  if (Form_QueryUnload(mode)) return false;
  if (!loaded_) return true;  // unloaded by the event itself
  Form_Unload();
  if (!loaded_) return true;
  loaded_ = false;
  Erase(Loaded(), this);
  if (d_->widget) d_->widget->hide();
  if (active_) activated(false, false);
  for (auto& c : controls_) ControlAccess::DropWidget(*c);
  if (FormWidget* w = d_->widget) {
    d_->widget = nullptr;
    if (g_qtCallbackDepth > 0)
      w->deleteLater();
    else
      delete w;
  }
  d_->hwnd = 0;
  WakeModalLoops();
  return true;
}

HWND Form::hWnd() {
  Load();
  return d_->hwnd;
}

void Form::SetOwner(HWND owner) {
  owner_ = owner;
  if (d_->widget) SetWidgetOwner(d_->widget, owner_);
}

void Form::activated(bool on, bool fireDeactivate) {
  auto& order = ActivationOrder();
  if (on) {
    if (active_) return;
    for (Form* other : std::vector<Form*>(order)) {
      if (other != this && other->active_) {
        other->active_ = false;
        other->Form_Deactivate();
      }
    }
    Erase(order, this);
    order.push_back(this);
    active_ = true;
    Form_Activate();
    return;
  }
  if (!active_) return;
  active_ = false;
  Erase(order, this);
  if (fireDeactivate) Form_Deactivate();
  // The form shown before it becomes active again.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if ((*it)->Visible()) {
      (*it)->activated(true);
      break;
    }
  }
}

void Form::userClose() { Unload(vbFormControlMenu); }

void Form::Form_Load() {
  if (onLoad) onLoad();
}
void Form::Form_Activate() {
  if (onActivate) onActivate();
}
void Form::Form_Deactivate() {
  if (onDeactivate) onDeactivate();
}
bool Form::Form_QueryUnload(int mode) { return onQueryUnload ? onQueryUnload(mode) : false; }
void Form::Form_Unload() {
  if (onUnload) onUnload();
}

std::vector<Form*> Form::LoadedForms() { return Loaded(); }

Form* Form::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (Form* f : Loaded())
    if (f->d_->hwnd == hwnd) return f;
  return nullptr;
}

std::intptr_t SendMessage(HWND hwnd, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  Form* f = Form::FromHandle(hwnd);
  if (!f) return 0;
  switch (message) {
    case WM_SETTEXT:
      f->SetCaption(lParam ? reinterpret_cast<const char*>(lParam) : "");
      return 1;
    case WM_GETTEXTLENGTH: return static_cast<std::intptr_t>(f->Caption().size());
    case WM_SETICON: {
      (void)wParam;
      Picture previous = f->Icon();
      Picture pic = PictureFromHandle(static_cast<std::int32_t>(lParam));
      f->SetIcon(pic);
      return previous.handle();
    }
    case WM_CLOSE: FormAccess::UserClose(*f); return 0;
    default: return 0;
  }
}

std::int32_t GetWindowLong(HWND hwnd, int index) {
  if (index == GWL_HWNDPARENT) return static_cast<std::int32_t>(GetWindowOwner(hwnd));
  return 0;
}

}  // namespace ui
