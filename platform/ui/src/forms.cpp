#include "ui/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <qdrawutil.h>

#include <algorithm>
#include <cctype>

#include "controls_internal.h"
#include "ui/app.h"
#include "ui/formwindow.h"
#include "ui/pointer.h"
#include "vb/error.h"
#include "win/ascii_case.h"
#include "win/sysinfo.h"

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

// Forms in the order their modal shows began, the latest last.
std::vector<Form*>& ModalOrder() {
  static std::vector<Form*> forms;
  return forms;
}

bool IsLive(const Form* f) {
  const auto& v = LiveForms();
  return std::find(v.begin(), v.end(), f) != v.end();
}

void Erase(std::vector<Form*>& v, Form* f) { v.erase(std::remove(v.begin(), v.end(), f), v.end()); }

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
    // a form that a modal form blocks is not activated, whatever the window system says (VB's
    // owner is disabled then); the modal form stays the active one
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !form_->BehindModalForm()) {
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
  void paintEvent(QPaintEvent* e) override {
    QDialog::paintEvent(e);
    if (ClientEdgeWidth(this) == 0) return;
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), true);  // the sunken client edge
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
  Erase(ModalOrder(), this);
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

namespace {
// "name(3)": the name and the index; -1 without one.
std::string_view SplitIndex(std::string_view name, int* index) {
  *index = -1;
  if (name.size() < 4 || name.back() != ')') return name;
  std::size_t open = name.rfind('(');
  if (open == std::string_view::npos || open == 0 || open + 2 > name.size() - 1) return name;
  int v = 0;
  for (std::size_t i = open + 1; i + 1 < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i])) || v > 32767) return name;
    v = v * 10 + (name[i] - '0');
  }
  *index = v;
  return name.substr(0, open);
}
}  // namespace

Control& Form::AddControl(ControlKind kind, std::string name, std::string caption, Control* container) {
  if (name.empty()) vb::Raise(5, name_, "A control needs a name");
  if (Find(name)) vb::Raise(5, name_, "There is already a control named " + name);
  return addControl(kind, std::move(name), std::move(caption), container, -1);
}

Control& Form::AddControlArray(ControlKind kind, std::string name, int index, std::string caption,
                               Control* container) {
  if (name.empty()) vb::Raise(5, name_, "A control needs a name");
  if (index < 0 || index > 32767) vb::Raise(380, name_);
  if (Control* other = Find(name)) {
    if (other->Index() < 0 || other->Kind() != kind) vb::Raise(5, name_, "There is already a control named " + name);
    if (Find(name, index)) vb::Raise(360, name_, "Object already loaded");
  }
  return addControl(kind, std::move(name), std::move(caption), container, index);
}

Control& Form::addControl(ControlKind kind, std::string name, std::string caption, Control* container, int index) {
  if (container && (&container->Parent() != this ||
                    (container->Kind() != ControlKind::Frame && container->Kind() != ControlKind::PictureBox)))
    vb::Raise(5, name_, "Invalid container for " + name);
  controls_.push_back(std::unique_ptr<Control>(new Control(this, kind, std::move(name), container)));
  Control& c = *controls_.back();
  ControlAccess::SetIndex(c, index);
  int tab = 0;
  for (const auto& other : controls_)
    if (other.get() != &c && other->HasProperty("TabIndex")) ++tab;
  ControlAccess::Extra(c).tabIndex = tab;
  if (!caption.empty()) {
    if (kind == ControlKind::TextBox || kind == ControlKind::ComboBox)
      c.text_ = caption;
    else
      c.caption_ = caption;
  }
  if (d_->widget) {
    QWidget* parent = container && container->widget() ? container->widget() : d_->widget.data();
    ControlAccess::CreateWidget(c, parent);
    applyTabOrder();
  }
  return c;
}

Control* Form::Find(std::string_view name) const {
  std::string n = win::ToAsciiLower(name);
  Control* best = nullptr;
  for (const auto& c : controls_)
    if (win::ToAsciiLower(c->Name()) == n && (!best || c->Index() < best->Index())) best = c.get();
  return best;
}

Control* Form::Find(std::string_view name, int index) const {
  std::string n = win::ToAsciiLower(name);
  for (const auto& c : controls_)
    if (c->Index() == index && win::ToAsciiLower(c->Name()) == n) return c.get();
  return nullptr;
}

Control& Form::operator[](std::string_view reference) const {
  int index = -1;
  std::string_view name = SplitIndex(reference, &index);
  if (index >= 0 && Find(name)) return Member(name, index);
  Control* c = Find(reference);
  if (!c) vb::Raise(730, name_, "Control '" + std::string(reference) + "' not found");
  return *c;
}

Control& Form::Member(std::string_view name, int index) const {
  Control* any = Find(name);
  if (!any) vb::Raise(730, name_, "Control '" + std::string(name) + "' not found");
  if (any->Index() < 0) vb::Raise(343, name_, "Object not an array");
  Control* c = Find(name, index);
  if (!c) vb::Raise(340, name_, "Control array element '" + std::to_string(index) + "' doesn't exist");
  return *c;
}

Control& Form::LoadMember(std::string_view name, int index) {
  Control* base = Find(name);
  if (!base) vb::Raise(730, name_, "Control '" + std::string(name) + "' not found");
  if (base->Index() < 0) vb::Raise(343, name_, "Object not an array");
  if (index < 0 || index > 32767) vb::Raise(340, name_, "Control array element '" + std::to_string(index) + "' doesn't exist");
  if (Find(name, index)) vb::Raise(360, name_, "Object already loaded");
  Control& c = addControl(base->Kind(), base->Name(), {}, base->Container(), index);
  ControlAccess::CopyFrom(c, *base);
  c.sync();
  if (c.widget()) ControlAccess::ApplyGeometry(c);
  return c;
}

void Form::UnloadMember(std::string_view name, int index) {
  Control& c = Member(name, index);
  if (ControlAccess::Extra(c).design) vb::Raise(362, name_, "Can't unload controls created at design time");
  if (activeControl_ == &c) activeControl_ = nullptr;
  auto it = std::find_if(controls_.begin(), controls_.end(), [&c](const auto& p) { return p.get() == &c; });
  if (QWidget* w = c.widget()) {
    w->hide();
    ControlAccess::DropWidget(c);
    if (g_qtCallbackDepth > 0)
      w->deleteLater();
    else
      delete w;
  }
  controls_.erase(it);
}

std::vector<Control*> Form::Members(std::string_view name) const {
  std::string n = win::ToAsciiLower(name);
  std::vector<Control*> out;
  for (const auto& c : controls_)
    if (c->Index() >= 0 && win::ToAsciiLower(c->Name()) == n) out.push_back(c.get());
  std::sort(out.begin(), out.end(), [](Control* a, Control* b) { return a->Index() < b->Index(); });
  return out;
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
  if (!d_->widget) return;
  const int edge = ClientEdgeWidth(d_->widget);
  ResizeFormWindow(*d_->widget, width + 2 * edge, height + 2 * edge);
}

void Form::SetScaleMode(int mode) {
  if (mode != vbTwips && mode != vbPixels) vb::Raise(380, name_);
  scaleMode_ = mode;
}

int Form::ToPixels(int units) const { return scaleMode_ == vbTwips ? units / kTwipsPerPixel : units; }
int Form::FromPixels(int pixels) const { return scaleMode_ == vbTwips ? pixels * kTwipsPerPixel : pixels; }

void Form::SetStartUpPosition(int position) {
  if (position < vbStartUpManual || position > vbStartUpWindowsDefault) vb::Raise(380, name_);
  startUpPosition_ = position;
}

void Form::placeOnFirstShow() {
  if (placed_ || !d_->widget) return;
  placed_ = true;
  QWidget* w = d_->widget;
  QRect area;
  if (startUpPosition_ == vbStartUpOwner && owner_) {
    WindowInfo info;
    const Rect& r = info.normalPosition;
    if (GetWindowInfo(owner_, &info) && r.right > r.left && r.bottom > r.top)
      area = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  if (area.isNull() && (startUpPosition_ == vbStartUpOwner || startUpPosition_ == vbStartUpScreen)) {
    int sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
    if (sw > 0 && sh > 0) area = QRect(0, 0, sw, sh);
  }
  if (area.isNull()) return;
  QSize outer = w->frameGeometry().size().expandedTo(w->size());
  w->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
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
  if ((pointer < 0 || pointer > 15) && pointer != vbCustom) vb::Raise(380, name_);
  mousePointer_ = pointer;
  if (!d_->widget) return;
  if (pointer == vbDefault)
    d_->widget->unsetCursor();
  else
    d_->widget->setCursor(CursorShapeOf(pointer));
}

com::Variant Form::Get(std::string_view property) {
  std::string p = win::ToAsciiLower(property);
  if (p == "caption") return caption_;
  if (p == "name") return name_;
  if (p == "enabled") return enabled_;
  if (p == "visible") return Visible();
  if (p == "hwnd") return static_cast<int>(hWnd());
  if (p == "icon") return static_cast<int>(icon_.handle());
  if (p == "mousepointer") return static_cast<std::int16_t>(mousePointer_);
  if (p == "scalemode") return static_cast<std::int16_t>(scaleMode_);
  if (p == "startupposition") return static_cast<std::int16_t>(startUpPosition_);
  if (p == "activecontrol") return activeControl_ ? activeControl_->Name() : std::string();
  vb::Raise(438, name_, "Object doesn't support this property or method: " + std::string(property));
}

void Form::Let(std::string_view property, const com::Variant& value) {
  std::string p = win::ToAsciiLower(property);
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
    if (handle && !pic) vb::Raise(380, name_);
    SetIcon(pic);
  } else if (p == "mousepointer") {
    SetMousePointer(value.ToInteger());
  } else if (p == "scalemode") {
    SetScaleMode(value.ToInteger());
  } else if (p == "startupposition") {
    SetStartUpPosition(value.ToInteger());
  } else if (p == "name" || p == "hwnd" || p == "activecontrol") {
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
  applyFont();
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
  SetFormSizable(*w, false);
  if (mousePointer_ != vbDefault) w->setCursor(CursorShapeOf(mousePointer_));
  applyTabOrder();
  d_->hwnd = PublishWidget(w, className_, owner_);
}

QWidget* Form::widget() const { return d_->widget.data(); }

void Form::SetFont(std::string family, double points) {
  if (family.empty() || points <= 0) vb::Raise(380, name_);
  fontName_ = std::move(family);
  fontSize_ = points;
  applyFont();
}

void Form::applyFont() {
  QWidget* w = d_->widget.data();
  if (!w) return;
  QFont f = w->font();
  f.setFamily(Q(fontName_));
  f.setPointSizeF(fontSize_);
  w->setFont(f);
}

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
  if (modal != vbModeless && Visible()) vb::Raise(400, name_, "Form already displayed; can't show modally");
  if (modal == vbModeless && !libraryDialog_) {
    for (Form* other : Loaded())
      if (other != this && !other->libraryDialog_ && other->IsModal() && other->Visible())
        vb::Raise(401, name_, "Can't show non-modal form when modal form is displayed");
  }
  if (!loaded_ && owner != 0) owner_ = owner;
  Load();
  if (!loaded_) return;  // the Load event unloaded it
  if (owner != 0 && owner != owner_) SetOwner(owner);
  QPointer<FormWidget> w = d_->widget;
  // A modal form is modal from its first Activate to the end of its Show, however that ends.
  struct ModalSpell {
    Form* form;
    ~ModalSpell() {
      if (!form || !IsLive(form) || --form->modalDepth_ > 0) return;
      Erase(ModalOrder(), form);
      if (form->d_->widget) form->d_->widget->setWindowModality(Qt::NonModal);
    }
  } spell{modal != vbModeless ? this : nullptr};
  if (spell.form) {
    w->setWindowModality(Qt::ApplicationModal);
    if (modalDepth_++ == 0) ModalOrder().push_back(this);
  }
  w->show();
  placeOnFirstShow();
  if (!activeControl_) {
    // The first control of the tab order takes the focus.
    std::vector<Control*> order = TabOrder();
    if (!order.empty()) order.front()->SetFocus();
  }
  if (QGuiApplication::platformName() != "offscreen") w->raise();
  activated(true);
  bool scripted = automation_detail::RunScripts(*this);
  if (modal == vbModeless) return;
  if (!scripted) automation_detail::AnswerModal(*this);
  RunModalLoop([this] { return !IsLive(this) || !loaded_ || !Visible(); });
}

bool Form::BehindModalForm() const {
  const auto& order = ModalOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if ((*it)->Visible()) return *it != this;
  return false;
}

void Form::Refresh() {
  if (Visible()) d_->widget->repaint();
}

void Form::Hide() {
  if (d_->widget) {
    // Shown again, the window comes back where it was (not where the window manager would put a
    // new one).
    if (d_->widget->isVisible()) d_->widget->move(d_->widget->pos());
    d_->widget->hide();
  }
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
  activeControl_ = nullptr;
  placed_ = false;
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
