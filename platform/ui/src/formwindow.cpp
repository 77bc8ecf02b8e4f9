/*
 * Bridges the Basic-style form runtime to Qt windows. It reads and sets a form's state, its
 * position and outer size in twips, its frame flags and its border, and it routes key presses, F1
 * help, resizes and clicks back into form callbacks. The helper QObjects ResizeFilter,
 * PendingOuterSize and ClickFilter are parented to a form's widget and found again by scanning its
 * children, so each kind exists at most once per widget and dies with it. One application-wide
 * KeyPreview holds the key handlers, the help handler and the help context IDs, guarded by
 * QPointer so entries for destroyed windows are skipped and pruned. Size changes go through
 * ResizeFormWindow so that a window marked fixed stays fixed at its new size.
 */
#include "ui/formwindow.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <map>
#include <vector>

#include "controls_internal.h"
#include "ui/app.h"
#include "ui/forms.h"
#include "vb/error.h"

namespace ui {

namespace {

// A window whose frame the user cannot size: the program's own size changes keep it fixed.
constexpr const char* kFixedFrame = "kitra.fixedFrame";
// The width of a window's client edge in pixels (WS_EX_CLIENTEDGE).
constexpr const char* kClientEdge = "kitra.clientEdge";

// Every form operation starts here: a form with no widget raises error 5 with its name instead of
// returning, so callers can use the reference unconditionally.
QWidget& WidgetOf(Form& form) {
  QWidget* w = form.widget();
  if (!w) vb::Raise(5, form.Name(), "The form is not loaded");
  return *w;
}

// Guards the Left, Top, Width and Height setters, which are refused while the window is minimized
// or maximized.
void CheckSizable(Form& form) {
  QWidget& w = WidgetOf(form);
  if (w.isMinimized() || w.isMaximized())
    vb::Raise(384, form.Name(), "A form can't be moved or sized while minimized or maximized");
}

struct KeyCodes {
  int qt;
  int vb;
};
// Keys that the arithmetic ranges in VbKeyCode and QtKey do not cover. Both Return and Enter map
// to 13, so the reverse lookup in QtKey finds Key_Return first.
constexpr KeyCodes kKeys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},     {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},    {Qt::Key_Pause, 19},  {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},  {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},      {Qt::Key_Home, 36},   {Qt::Key_Left, 37},   {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},    {Qt::Key_Down, 40},   {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},
    {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
};

// Letters and digits have the same codes in both schemes and pass through. F1..F16 map to
// 112..127; for example F5 is Key_F1+4, which gives 116. Anything else is looked up in kKeys, and
// 0 means there is no Basic code.
int VbKeyCode(int qtKey) {
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16) return 112 + (qtKey - Qt::Key_F1);
  for (const KeyCodes& k : kKeys)
    if (k.qt == qtKey) return k.vb;
  return 0;
}

// Inverse of VbKeyCode. An unknown code gives 0, and 13 gives Key_Return because it comes before
// Key_Enter in kKeys.
int QtKey(int vbKey) {
  if ((vbKey >= 'A' && vbKey <= 'Z') || (vbKey >= '0' && vbKey <= '9')) return vbKey;
  if (vbKey >= 112 && vbKey <= 127) return Qt::Key_F1 + (vbKey - 112);
  for (const KeyCodes& k : kKeys)
    if (k.vb == vbKey) return k.qt;
  return 0;
}

// Folds Qt's Shift, Control and Alt flags into the Basic shift bitmask; any other modifier is
// dropped.
int VbShift(Qt::KeyboardModifiers m) {
  return ((m & Qt::ShiftModifier) ? vbShiftMask : 0) | ((m & Qt::ControlModifier) ? vbCtrlMask : 0) |
         ((m & Qt::AltModifier) ? vbAltMask : 0);
}

Qt::KeyboardModifiers QtModifiers(int shift) {
  Qt::KeyboardModifiers m;
  if (shift & vbShiftMask) m |= Qt::ShiftModifier;
  if (shift & vbCtrlMask) m |= Qt::ControlModifier;
  if (shift & vbAltMask) m |= Qt::AltModifier;
  return m;
}

// Runs a form's Resize handler after each resize of the widget it filters. It is a child of that
// widget, so it is destroyed with it.
class ResizeFilter : public QObject {
 public:
  ResizeFilter(QWidget* w, Form* f) : QObject(w), form_(f) { w->installEventFilter(this); }
  std::function<void()> handler;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == parent() && e->type() == QEvent::Resize && handler && FormIsLive(form_)) {
      CallbackScope scope;
      // The handler is copied before the call, so that OnFormResize replacing it from inside the
      // handler does not destroy the function object that is running.
      auto h = handler;
      h();
    }
    // Returning false lets the widget process the resize normally.
    return false;
  }

 private:
  Form* form_;
};

// An outer size given while the window was hidden: its frame is known only once it shows, so the
// client size is corrected then.
class PendingOuterSize : public QObject {
 public:
  // Returns the widget's existing instance or creates one that is parented to and filters the
  // widget, so a width and a height set while hidden accumulate in one object.
  static PendingOuterSize& For(QWidget& w) {
    for (QObject* child : w.children())
      if (auto* p = dynamic_cast<PendingOuterSize*>(child)) return *p;
    return *new PendingOuterSize(&w);
  }
  // Outer sizes in pixels. -1 means not given, so only the dimensions set while hidden are
  // corrected.
  int width = -1, height = -1;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == parent() && e->type() == QEvent::Show) {
      auto* w = static_cast<QWidget*>(parent());
      // A minimized or maximized window keeps its size, but the pending values are still
      // discarded.
      if (!(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
        // The frame thickness is the frame geometry minus the client size, known now that the
        // window is shown. For example, an outer width of 400 with a 16-pixel frame gives a client
        // width of 384, never less than 1.
        int fw = w->frameGeometry().width() - w->width();
        int fh = w->frameGeometry().height() - w->height();
        ResizeFormWindow(*w, width > 0 ? std::max(1, width - fw) : w->width(),
                         height > 0 ? std::max(1, height - fh) : w->height());
      }
      // Cleared after each show, so later shows do not reapply a stale size.
      width = height = -1;
    }
    return false;
  }

 private:
  explicit PendingOuterSize(QWidget* w) : QObject(w) { w->installEventFilter(this); }
};

// One application-wide filter: a key event is previewed once, when it reaches its first receiver.
class KeyPreview : public QObject {
 public:
  // Created on first use and installed on the QApplication; it is never deleted.
  static KeyPreview& Get() {
    static KeyPreview* p = [] {
      auto* k = new KeyPreview;
      QApplication::instance()->installEventFilter(k);
      return k;
    }();
    return *p;
  }
  // One KeyDown handler per form. The QPointer reads null once the widget is destroyed, so the
  // entry is then skipped.
  struct Entry {
    Form* form;
    QPointer<QWidget> window;
    std::function<void(int&, int&)> handler;
  };
  std::vector<Entry> entries;
  // F1: the process's help handler and the forms' help context IDs
  std::function<void(Form&, long)> help;
  struct Context {
    Form* form;
    QPointer<QWidget> window;
    long id;
  };
  std::vector<Context> contexts;

  // A context counts only while its recorded widget still exists and is still the form's widget;
  // otherwise the result is 0.
  long ContextOf(const Form& form) const {
    for (const Context& c : contexts)
      if (c.form == &form && c.window && c.window == form.widget()) return c.id;
    return 0;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return false;
    QWidget* focus = QApplication::focusWidget();
    // An application filter sees the event at each widget it propagates to. Accepting only the
    // focus widget, or the top-level window when nothing has focus, previews each press once.
    if (focus ? w != focus : w != w->window()) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    for (Entry& en : entries) {
      // Only the first live entry for the key's window runs.
      if (!en.window || w->window() != en.window.data() || !FormIsLive(en.form)) continue;
      int code = VbKeyCode(ke->key());
      int shift = VbShift(ke->modifiers());
      // A key with no Basic code passes through, and help is not checked for it.
      if (code == 0) return false;
      CallbackScope scope;
      auto h = en.handler;
      h(code, shift);
      // The handler swallows the key by setting the code to 0. A changed code or shift is not
      // written back, so otherwise the original event continues unchanged.
      if (code == 0) return true;
      break;
    }
    // An unmodified F1, when a help handler is set, calls that handler with the window's form and
    // its context ID, and the key is consumed.
    if (ke->key() != Qt::Key_F1 || ke->modifiers() != Qt::NoModifier || !help) return false;
    Form* form = Form::FromHandle(WidgetHandle(w->window()));
    if (!form || !FormIsLive(form)) return false;
    CallbackScope scope;
    auto h = help;
    // Errors raised by the help handler are swallowed, so they do not propagate through Qt's event
    // dispatch.
    try {
      h(*form, ContextOf(*form));
    } catch (const vb::Error&) {
    }
    return true;
  }
};

}  // namespace

int GetWindowState(Form& form) {
  QWidget& w = WidgetOf(form);
  Qt::WindowStates s = w.windowState();
  if (s & Qt::WindowMinimized) return vbMinimized;
  if (s & Qt::WindowMaximized) return vbMaximized;
  return vbNormal;
}

// Any value other than the three states raises error 380 before the widget changes.
void SetWindowState(Form& form, int state) {
  QWidget& w = WidgetOf(form);
  Qt::WindowStates s;
  switch (state) {
    case vbNormal: s = Qt::WindowNoState; break;
    case vbMinimized: s = Qt::WindowMinimized; break;
    case vbMaximized: s = Qt::WindowMaximized; break;
    default: vb::Raise(380, form.Name());
  }
  w.setWindowState(s);
}

// Outer geometry, frame included, converted to twips.
int FormLeft(Form& form) { return PixelsToTwips(WidgetOf(form).frameGeometry().x()); }
int FormTop(Form& form) { return PixelsToTwips(WidgetOf(form).frameGeometry().y()); }
int FormWidth(Form& form) { return PixelsToTwips(WidgetOf(form).frameGeometry().width()); }
int FormHeight(Form& form) { return PixelsToTwips(WidgetOf(form).frameGeometry().height()); }

void SetFormLeft(Form& form, int twips) {
  CheckSizable(form);
  QWidget& w = WidgetOf(form);
  // Only the left edge changes; the top is kept from the frame geometry, in the same coordinates
  // that move() takes for a window.
  w.move(TwipsToPixels(twips), w.frameGeometry().y());
}
void SetFormTop(Form& form, int twips) {
  CheckSizable(form);
  QWidget& w = WidgetOf(form);
  w.move(w.frameGeometry().x(), TwipsToPixels(twips));
}
void SetFormWidth(Form& form, int twips) {
  CheckSizable(form);
  QWidget& w = WidgetOf(form);
  // The width is given for the outer frame, so the client width is that width minus the current
  // frame thickness. A hidden window's frame may not be known yet, so the outer width is also kept
  // for PendingOuterSize to correct when the window shows.
  int frame = w.frameGeometry().width() - w.width();
  ResizeFormWindow(w, std::max(1, TwipsToPixels(twips) - frame), w.height());
  if (!w.isVisible()) PendingOuterSize::For(w).width = TwipsToPixels(twips);
}
void SetFormHeight(Form& form, int twips) {
  CheckSizable(form);
  QWidget& w = WidgetOf(form);
  int frame = w.frameGeometry().height() - w.height();
  ResizeFormWindow(w, w.width(), std::max(1, TwipsToPixels(twips) - frame));
  if (!w.isVisible()) PendingOuterSize::For(w).height = TwipsToPixels(twips);
}

void OnFormResize(Form& form, std::function<void()> handler) {
  QWidget& w = WidgetOf(form);
  ResizeFilter* f = nullptr;
  // Reuses an existing ResizeFilter, so a second call only replaces the handler.
  for (QObject* child : w.children())
    if (auto* r = dynamic_cast<ResizeFilter*>(child)) f = r;
  if (!f) f = new ResizeFilter(&w, &form);
  f->handler = std::move(handler);
  SetFormSizable(w, true);  // a form that lays itself out again when resized can be resized
}

void OnFormKeyDown(Form& form, std::function<void(int& keyCode, int& shift)> handler) {
  QWidget& w = WidgetOf(form);
  auto& entries = KeyPreview::Get().entries;
  // Prunes entries whose window is gone, along with any earlier entry for this form, so each form
  // keeps at most one handler.
  for (auto it = entries.begin(); it != entries.end();) {
    if (!it->window || it->form == &form)
      it = entries.erase(it);
    else
      ++it;
  }
  entries.push_back(KeyPreview::Entry{&form, QPointer<QWidget>(&w), std::move(handler)});
}

void SetHelpKeyHandler(std::function<void(Form& form, long helpContextID)> handler) {
  KeyPreview::Get().help = std::move(handler);
}

void SetHelpContextID(Form& form, long id) {
  QWidget& w = WidgetOf(form);
  auto& contexts = KeyPreview::Get().contexts;
  // Pruned the same way as key handlers: one context per form.
  std::erase_if(contexts, [&](const KeyPreview::Context& c) { return !c.window || c.form == &form; });
  contexts.push_back({&form, QPointer<QWidget>(&w), id});
}

long HelpContextID(Form& form) { return KeyPreview::Get().ContextOf(form); }

void SendFormKey(Form& form, int keyCode, int shift) {
  QWidget& w = WidgetOf(form);
  QWidget* focus = QApplication::focusWidget();
  // When focus is inside the form, the press targets the focus widget, so KeyPreview previews it
  // like a real key. Only a press is sent, with no release.
  QWidget* target = focus && focus->window() == &w ? focus : &w;
  QKeyEvent press(QEvent::KeyPress, QtKey(keyCode), QtModifiers(shift));
  QApplication::sendEvent(target, &press);
}

void SetWindowStyle(Form& form, unsigned long style) {
  QWidget& w = WidgetOf(form);
  const bool shown = w.isVisible();
  constexpr Qt::WindowFlags kFrameHints = Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                          Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint;
  // Clears every frame hint and the window type, then rebuilds them from the Win32-style style
  // bits.
  Qt::WindowFlags flags = w.windowFlags() & ~(kFrameHints | Qt::WindowType_Mask);
  bool minimizeBox = false;
  // A caption needs all of the WS_CAPTION bits; without them the window is frameless.
  if ((style & WS_CAPTION) != WS_CAPTION) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU) {
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      minimizeBox = style & WS_MINIMIZEBOX;
      if (minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
      if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    }
  }
  // A window that can be minimised is a window of its own; any other is a dialog (window type
  // dialog, transient for its owner), to which window managers give no minimise button.
  flags |= minimizeBox ? Qt::Window : Qt::Dialog;
  w.setWindowFlags(flags);
  SetFormSizable(w, style & WS_THICKFRAME);
  // setWindowFlags hides a shown window, so it is shown again.
  if (shown) w.show();
}

void SetWindowExStyle(Form& form, unsigned long exStyle) {
  QWidget& w = WidgetOf(form);
  // The client edge is 2 pixels when set, and delta is the change from the current width. For
  // example, turning the edge on from 0 moves every child by (2,2) and grows the window by 4 each
  // way, so the inner area keeps its size.
  const int edge = (exStyle & WS_EX_CLIENTEDGE) ? 2 : 0;
  const int delta = edge - ClientEdgeWidth(&w);
  // Setting the same edge again changes nothing.
  if (delta == 0) return;
  w.setProperty(kClientEdge, edge);
  for (QObject* child : w.children())
    if (auto* c = qobject_cast<QWidget*>(child); c && !c->isWindow()) c->move(c->pos() + QPoint(delta, delta));
  ResizeFormWindow(w, w.width() + 2 * delta, w.height() + 2 * delta);
  w.update();
}

int ClientEdgeWidth(const QWidget* window) { return window ? window->property(kClientEdge).toInt() : 0; }

// A fixed window is pinned by equal minimum and maximum sizes, and the property tells
// ResizeFormWindow to pin it again at any new size.
void SetFormSizable(QWidget& w, bool sizable) {
  w.setProperty(kFixedFrame, !sizable);
  if (!sizable) {
    w.setFixedSize(w.size());
  } else {
    w.setMinimumSize(0, 0);
    w.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

// A plain resize() would be clamped by the fixed minimum and maximum, so a fixed window gets
// setFixedSize instead.
void ResizeFormWindow(QWidget& w, int width, int height) {
  if (w.property(kFixedFrame).toBool())
    w.setFixedSize(width, height);
  else
    w.resize(width, height);
}

void SetFormFont(Form& form, const std::string& family, double pointSize) { form.SetFont(family, pointSize); }

void SetWordWrap(Control& label, bool on) { label.Let("WordWrap", on); }

void SetBorderStyle(Form& form, int style) {
  // A style outside vbBSNone..5 raises error 380. Only vbSizable and 5 leave the frame sizable.
  if (style < vbBSNone || style > 5) vb::Raise(380, form.Name());
  QWidget& w = WidgetOf(form);
  bool shown = w.isVisible();
  w.setWindowFlag(Qt::FramelessWindowHint, style == vbBSNone);
  SetFormSizable(w, style == vbSizable || style == 5);
  // Changing a window flag hides a shown window, so it is shown again.
  if (shown) w.show();
}

namespace {
class ClickFilter : public QObject {
 public:
  ClickFilter(QWidget* w, Control* c) : QObject(w), control_(c) { w->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == parent() && e->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(e);
      auto* w = static_cast<QWidget*>(parent());
      // A click is a left-button release inside the rect of an enabled widget. The release is
      // consumed after FireClick, so the widget does not handle it itself.
      if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint()) && w->isEnabled()) {
        CallbackScope scope;
        control_->FireClick();
        return true;
      }
    }
    return false;
  }

 private:
  Control* control_;
};
}  // namespace

void EnableClickEvents(Control& control) {
  QWidget* w = control.widget();
  if (!w) return;
  // At most one ClickFilter per widget, and a control with no widget gets none.
  for (QObject* child : w->children())
    if (dynamic_cast<ClickFilter*>(child)) return;
  new ClickFilter(w, &control);
}

void SetControlMousePointer(Control& control, int pointer) {
  // Only 0..15 and 99 are accepted. 0 restores the inherited cursor, and every accepted value not
  // listed falls back to the arrow.
  if ((pointer < 0 || pointer > 15) && pointer != 99) vb::Raise(380, control.Name());
  QWidget* w = control.widget();
  if (!w) return;
  switch (pointer) {
    case 0: w->unsetCursor(); break;
    case 99: w->setCursor(Qt::PointingHandCursor); break;
    case 11: w->setCursor(Qt::WaitCursor); break;
    case 13: w->setCursor(Qt::BusyCursor); break;
    default: w->setCursor(Qt::ArrowCursor); break;
  }
}

bool SaveFormImage(Form& form, const std::string& hostPath) {
  QWidget* w = form.widget();
  if (!w) return false;
  // Renders the form's widget into a pixmap. The result is false when the pixmap is null or the
  // PNG save fails.
  QPixmap p = w->grab();
  return !p.isNull() && p.save(QString::fromStdString(hostPath), "PNG");
}

bool SaveScreenImage(const std::string& hostPath) {
  Application();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  // grabWindow(0) captures the whole primary screen.
  QPixmap p = screen->grabWindow(0);
  return !p.isNull() && p.save(QString::fromStdString(hostPath), "PNG");
}

}  // namespace ui
