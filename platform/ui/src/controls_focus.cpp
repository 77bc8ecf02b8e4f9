// Focus, tab order and key events of controls: SetFocus, GotFocus/LostFocus, Tab, KeyDown and
// KeyPress with a changeable KeyAscii, and a user's typing.
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>

#include "controls_internal.h"
#include "ui/forms.h"
#include "vb/error.h"

namespace ui {

namespace {

// Used by `SetFocus`, `TabOrder` and `applyTabOrder`. These kinds never receive focus.
bool TakesFocus(ControlKind k) {
  return k != ControlKind::Label && k != ControlKind::Frame && k != ControlKind::Image && k != ControlKind::CommonDialog &&
         k != ControlKind::ImageList;
}
// Only these kinds get their key presses filtered and edit their text in `TypeText`.
bool Editable(ControlKind k) { return k == ControlKind::TextBox || k == ControlKind::ComboBox; }

// Focus and key events of a control's widget, raised as the control's events.
class ControlEvents : public QObject {
 public:
  // Parented to the widget, so the filter is deleted along with it.
  ControlEvents(QWidget* w, Control* c) : QObject(w), control_(c) { w->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != parent()) return false;
    if (e->type() == QEvent::FocusIn) {
      CallbackScope scope;
      ControlAccess::FocusArrived(*control_);
      // FocusIn is reported but not consumed, so the widget still gets focus as usual.
      return false;
    }
    if (e->type() != QEvent::KeyPress || !Editable(control_->Kind())) return false;
    CallbackScope scope;
    // EditKey's result decides whether Qt still handles the key. Keys of non-editable controls
    // always pass through.
    return ControlAccess::EditKey(*control_, static_cast<QKeyEvent*>(e));
  }

 private:
  Control* control_;
};

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

}  // namespace

void ControlAccess::InstallEvents(Control& c) {
  if (!c.widget()) return;
  new ControlEvents(c.widget(), &c);
}

void Control::OnGotFocus(std::function<void()> h) { x_->gotFocus = std::move(h); }
void Control::OnLostFocus(std::function<void()> h) { x_->lostFocus = std::move(h); }
void Control::OnKeyPress(std::function<void(int&)> h) { x_->keyPress = std::move(h); }
void Control::OnKeyDown(std::function<void(int&, int&)> h) { x_->keyDown = std::move(h); }
void Control::OnArrayClick(std::function<void(int)> h) { x_->arrayClick = std::move(h); }
void Control::OnArrayChange(std::function<void(int)> h) { x_->arrayChange = std::move(h); }
void Control::OnArrayKeyPress(std::function<void(int, int&)> h) { x_->arrayKeyPress = std::move(h); }

// Focus means being the form's ActiveControl, not having Qt's keyboard focus.
bool Control::HasFocus() const { return form_->ActiveControl() == this; }

// Only the direct container's visibility is checked. Refocusing the active control raises no
// events.
void Control::SetFocus() {
  bool shown = visible_ && (!container_ || container_->Visible());
  if (!TakesFocus(kind_) || !enabled_ || !shown || !form_->Enabled() || !form_->IsLoaded())
    vb::Raise(5, "Control", "Invalid procedure call or argument: " + name_ + " cannot take the focus");
  if (form_->ActiveControl() == this) return;
  // The form's active control moves first, so when the widget's FocusIn arrives, `focusArrived`
  // finds it already active and GotFocus does not fire twice.
  form_->focusMoved(this);
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

void ControlAccess::FocusArrived(Control& c) { c.focusArrived(); }

// Reached from Qt focus, such as a click or Qt's own tabbing, when the form has not yet moved to
// this control.
void Control::focusArrived() {
  if (form_->ActiveControl() != this) form_->focusMoved(this);
}

void Control::TypeText(std::string_view typed) {
  QString chars = Q(std::string(typed));
  for (QChar ch : chars) {
    int code = ch.unicode();
    // KeyDown gets letters upper-cased, with shift 1 for capitals, while KeyPress gets the raw
    // code. A handler that sets KeyAscii to 0 cancels the key. A locked TextBox still raises the
    // events but is not edited.
    int keyAscii = ControlAccess::PressKey(*this, ch.isLetter() ? ch.toUpper().unicode() : code, ch.isUpper() ? 1 : 0, code);
    if (keyAscii == 0 || !Editable(kind_) || (kind_ == ControlKind::TextBox && locked_)) continue;
    QString text = Q(text_);
    // The selection is clamped into the text, counted in UTF-16 units.
    long start = std::min<long>(x_->selStart, text.size());
    long length = std::min<long>(x_->selLength, text.size() - start);
    // Code 8 deletes the selection, or the character before the caret when nothing is selected.
    // For example, "abc" with the caret at 3 becomes "ab" with the caret at 2.
    if (keyAscii == 8) {
      if (length == 0 && start > 0) {
        --start;
        length = 1;
      }
      text.remove(static_cast<int>(start), static_cast<int>(length));
    } else {
      // Code 13 is dropped in single-line controls. Multi-line controls get "\r\n" and the caret
      // moves 2.
      if (keyAscii == 13 && !multiLine_) continue;
      // The selection is counted as removed first. With MaxLength 5, "abcde" and 2 selected, 3 <
      // 5, so the key replaces the selection.
      if (kind_ == ControlKind::TextBox && x_->maxLength > 0 && text.size() - length >= x_->maxLength) continue;
      text.replace(static_cast<int>(start), static_cast<int>(length),
                   keyAscii == 13 ? QString("\r\n") : QString(QChar(static_cast<char16_t>(keyAscii))));
      start += keyAscii == 13 ? 2 : 1;
    }
    x_->selStart = start;
    x_->selLength = 0;
    std::string t = text.toStdString();
    // Unchanged text, such as a backspace at the start, raises no sync and no Changed.
    if (t == text_) continue;
    text_ = std::move(t);
    sync();
    changed();
  }
}

// Each handler is copied before the call, so a handler that replaces itself does not destroy the
// running function. Changes to keyCode and shift are not passed on. KeyAscii flows through
// KeyPress, then the array handler, and the final value is returned.
int ControlAccess::PressKey(Control& c, int keyCode, int shift, int keyAscii) {
  if (c.x_->keyDown) {
    auto h = c.x_->keyDown;
    h(keyCode, shift);
  }
  if (c.x_->keyPress) {
    auto h = c.x_->keyPress;
    h(keyAscii);
  }
  if (c.x_->arrayKeyPress) {
    auto h = c.x_->arrayKeyPress;
    h(c.index_, keyAscii);
  }
  return keyAscii;
}

// Form focus -------------------------------------------------------------------------------------

void Form::focusMoved(Control* to) {
  Control* from = activeControl_;
  if (from == to) return;
  // The active control is set before LostFocus runs. If that handler moves focus elsewhere, the
  // outdated GotFocus for `to` is skipped.
  activeControl_ = to;
  if (from && from->x_->lostFocus) {
    auto h = from->x_->lostFocus;
    h();
  }
  if (to && activeControl_ == to && to->x_->gotFocus) {
    auto h = to->x_->gotFocus;
    h();
  }
}

// `stable_sort` keeps `controls_` order among equal TabIndex values. Only the direct container's
// visibility is checked.
std::vector<Control*> Form::TabOrder() const {
  std::vector<Control*> out;
  for (const auto& c : controls_) {
    Control* k = c.get();
    bool shown = k->visible_ && (!k->container_ || k->container_->visible_);
    if (TakesFocus(k->kind_) && k->x_->tabStop && k->enabled_ && shown) out.push_back(k);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](Control* a, Control* b) { return a->x_->tabIndex < b->x_->tabIndex; });
  return out;
}

void Form::TabToNext(bool backwards) {
  std::vector<Control*> order = TabOrder();
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), activeControl_);
  std::size_t n = order.size();
  // When the active control is not in the order, Tab starts at the first control and Shift+Tab at
  // the last. Otherwise the index wraps. For example, with n=4 and index 0 going backwards,
  // (0+3)%4 is 3.
  std::size_t at = it == order.end() ? (backwards ? n - 1 : 0)
                   : backwards        ? (static_cast<std::size_t>(it - order.begin()) + n - 1) % n
                                      : (static_cast<std::size_t>(it - order.begin()) + 1) % n;
  order[at]->SetFocus();
}

// Qt's tab chain includes TabStop=false controls but gives them ClickFocus, so Tab skips them
// while clicking still focuses them.
void Form::applyTabOrder() {
  std::vector<Control*> all;
  for (const auto& c : controls_)
    if (c->widget_ && TakesFocus(c->kind_)) all.push_back(c.get());
  std::stable_sort(all.begin(), all.end(),
                   [](Control* a, Control* b) { return a->x_->tabIndex < b->x_->tabIndex; });
  for (std::size_t i = 1; i < all.size(); ++i) QWidget::setTabOrder(all[i - 1]->widget_, all[i]->widget_);
  for (Control* c : all) c->widget_->setFocusPolicy(c->x_->tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace ui
