#include "ui/automation.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>

#include "com/apartment.h"
#include "com/bus.h"
#include "com/com.h"
#include "com/dispatch.h"
#include "controls_internal.h"
#include "ui/app.h"
#include "ui/forms.h"
#include "ui/hosted.h"
#include "vb/error.h"
#include "win/ascii_case.h"

namespace ui::automation {

namespace {

[[noreturn]] void FormGone() { vb::Raise(91, "FormDriver", "The form is no longer loaded"); }

// What a driver acts on: a form of this process, or the automation object of another process.
struct Ops {
  virtual ~Ops() = default;
  virtual bool IsLoaded() = 0;
  virtual bool IsVisible() = 0;
  virtual std::string Name() = 0;
  virtual std::string Caption() = 0;
  virtual std::vector<std::string> ControlNames() = 0;
  virtual com::Variant Get(std::string_view control, std::string_view property) = 0;
  virtual void Set(std::string_view control, std::string_view property, const com::Variant& value) = 0;
  virtual com::Variant GetForm(std::string_view property) = 0;
  virtual void Press(std::string_view control) = 0;
  virtual void Close() = 0;
  virtual std::string FocusedControl() = 0;
  virtual void Focus(std::string_view control) = 0;
  virtual void Tab(bool backwards) = 0;
  virtual void Type(std::string_view control, std::string_view text) = 0;
  virtual void UserAction(std::string_view control, std::string_view action, const std::vector<com::Variant>& args) = 0;
  virtual Rect ScreenRect(std::string_view control, std::string_view item) = 0;
  virtual bool WaitsForInput() = 0;
};

HostedControl& HostedOf(Form& f, std::string_view control) {
  HostedControl* c = HostedControl::Find(f, control);
  if (!c) vb::Raise(730, "FormDriver", "There is no control " + std::string(control) + " on " + f.Name());
  return *c;
}

std::string SpecOf(const Control* c) {
  if (!c) return {};
  return c->Index() >= 0 ? c->Name() + "(" + std::to_string(c->Index()) + ")" : c->Name();
}

std::vector<std::string> NamesOf(Form& f) {
  std::vector<std::string> out;
  for (Control* c : f.Controls()) out.push_back(c->Name());
  return out;
}

Rect ScreenRectOf(Form& f, std::string_view control, std::string_view item) {
  const std::string what = control.empty() ? f.Name() : std::string(control);
  QWidget* w = nullptr;
  if (control.empty()) {
    w = f.widget();
  } else if (HostedControl* h = HostedControl::Find(f, control)) {
    if (!item.empty()) {
      Rect r;
      if (!h->ItemScreenRect(item, r)) vb::Raise(5, "FormDriver", "The item " + std::string(item) + " of " + what + " is not shown");
      return r;
    }
    w = h->widget();
  } else {
    w = f[control].widget();
  }
  if (!w || !w->isVisible()) vb::Raise(5, "FormDriver", what + " is not shown");
  QPoint g = w->mapToGlobal(QPoint(0, 0));
  return {g.x(), g.y(), g.x() + w->width(), g.y() + w->height()};
}

com::Variant RectVariant(const Rect& r) {
  return com::Variant::Array({com::Variant(r.left), com::Variant(r.top), com::Variant(r.right), com::Variant(r.bottom)});
}

struct LocalOps : Ops {
  explicit LocalOps(Form* f) : form(f) {}
  Form* form;
  Form& F() {
    if (!FormIsLive(form)) FormGone();
    return *form;
  }
  bool IsLoaded() override { return FormIsLive(form) && form->IsLoaded(); }
  bool IsVisible() override { return FormIsLive(form) && form->Visible(); }
  std::string Name() override { return F().Name(); }
  std::string Caption() override { return F().Caption(); }
  std::vector<std::string> ControlNames() override { return NamesOf(F()); }
  com::Variant Get(std::string_view control, std::string_view property) override { return F()[control].Get(property); }
  void Set(std::string_view control, std::string_view property, const com::Variant& value) override {
    F()[control].Let(property, value);
  }
  com::Variant GetForm(std::string_view property) override { return F().Get(property); }
  void Press(std::string_view control) override { F()[control].Press(); }
  void Close() override {
    Form& f = F();
    if (!f.IsLoaded()) FormGone();
    SendMessage(f.hWnd(), WM_CLOSE, 0, 0);
  }
  std::string FocusedControl() override { return SpecOf(F().ActiveControl()); }
  void Focus(std::string_view control) override { F()[control].SetFocus(); }
  void Tab(bool backwards) override { F().TabToNext(backwards); }
  void Type(std::string_view control, std::string_view text) override {
    Control& c = F()[control];
    c.SetFocus();
    c.TypeText(text);
  }
  void UserAction(std::string_view control, std::string_view action, const std::vector<com::Variant>& args) override {
    HostedOf(F(), control).UserAction(action, args);
  }
  Rect ScreenRect(std::string_view control, std::string_view item) override { return ScreenRectOf(F(), control, item); }
  bool WaitsForInput() override { return com::WaitingForInput(); }
};

struct RemoteOps : Ops {
  RemoteOps(com::Object o, HWND h) : object(std::move(o)), hwnd(h) {}
  com::Object object;
  HWND hwnd;
  int H() const { return static_cast<int>(hwnd); }
  bool IsLoaded() override { return object.Call("IsLoaded", H()).ToBool(); }
  bool IsVisible() override { return object.Call("IsVisible", H()).ToBool(); }
  std::string Name() override { return object.Call("Name", H()).ToString(); }
  std::string Caption() override { return object.Call("Caption", H()).ToString(); }
  std::vector<std::string> ControlNames() override {
    com::Variant list = object.Call("ControlNames", H());
    std::vector<std::string> out;
    if (list.IsArray())
      for (const com::Variant& v : list.ArrayRef().data()) out.push_back(v.ToString());
    return out;
  }
  com::Variant Get(std::string_view control, std::string_view property) override {
    return object.Call("Get", H(), std::string(control), std::string(property));
  }
  void Set(std::string_view control, std::string_view property, const com::Variant& value) override {
    object.Call("Set", H(), std::string(control), std::string(property), value);
  }
  com::Variant GetForm(std::string_view property) override { return object.Call("GetForm", H(), std::string(property)); }
  void Press(std::string_view control) override { object.Call("Press", H(), std::string(control)); }
  void Close() override { object.Call("Close", H()); }
  std::string FocusedControl() override { return object.Call("FocusedControl", H()).ToString(); }
  void Focus(std::string_view control) override { object.Call("Focus", H(), std::string(control)); }
  void Tab(bool backwards) override { object.Call("Tab", H(), backwards); }
  void Type(std::string_view control, std::string_view text) override {
    object.Call("Type", H(), std::string(control), std::string(text));
  }
  void UserAction(std::string_view control, std::string_view action, const std::vector<com::Variant>& args) override {
    object.Call("UserAction", H(), std::string(control), std::string(action), com::Variant::Array(args));
  }
  Rect ScreenRect(std::string_view control, std::string_view item) override {
    com::Variant v = object.Call("ScreenRect", H(), std::string(control), std::string(item));
    const auto& a = v.ArrayRef().data();
    if (a.size() != 4) vb::Raise(5, "FormDriver", "No rectangle");
    return {a[0].ToLong(), a[1].ToLong(), a[2].ToLong(), a[3].ToLong()};
  }
  bool WaitsForInput() override { return object.Call("WaitsForInput", H()).ToBool(); }
};

struct Script {
  std::string name;  // lower case
  std::function<void(FormDriver&)> run;
};
std::deque<Script>& Scripts() {
  static std::deque<Script> scripts;
  return scripts;
}

Form& LoadedForm(com::Args& a) {
  Form* f = Form::FromHandle(static_cast<HWND>(a.Long(0)));
  if (!f) FormGone();
  return *f;
}

// The object other processes call. Actions that run the form's own code (Press, Close) are
// checked at once and carried out after the call has returned, as a posted click is, so that a
// modal window they open never holds the caller's call.
class AutomationObject : public com::DispatchBase {
 public:
  AutomationObject() : DispatchBase("FormAutomation") {
    AddMethod("IsLoaded", [](com::Args& a) {
      Form* f = Form::FromHandle(static_cast<HWND>(a.Long(0)));
      return com::Variant(f && f->IsLoaded());
    });
    AddMethod("IsVisible", [](com::Args& a) {
      Form* f = Form::FromHandle(static_cast<HWND>(a.Long(0)));
      return com::Variant(f && f->Visible());
    });
    AddMethod("Name", [](com::Args& a) { return com::Variant(LoadedForm(a).Name()); });
    AddMethod("Caption", [](com::Args& a) { return com::Variant(LoadedForm(a).Caption()); });
    AddMethod("ControlNames", [](com::Args& a) {
      std::vector<com::Variant> items;
      for (const std::string& n : NamesOf(LoadedForm(a))) items.emplace_back(n);
      return com::Variant::Array(std::move(items));
    });
    AddMethod("Get", [](com::Args& a) { return LoadedForm(a)[a.String(1)].Get(a.String(2)); });
    AddMethod("Set", [](com::Args& a) {
      LoadedForm(a)[a.String(1)].Let(a.String(2), a[3]);
      return com::Variant();
    });
    AddMethod("GetForm", [](com::Args& a) { return LoadedForm(a).Get(a.String(1)); });
    AddMethod("Press", [](com::Args& a) {
      Form& f = LoadedForm(a);
      Control& c = f[a.String(1)];
      if (!c.Enabled() || !c.Visible() || !f.Enabled())
        vb::Raise(5, "FormDriver", "The control " + c.Name() + " cannot be pressed now (disabled or hidden).");
      if (f.BehindModalForm())
        vb::Raise(5, "FormDriver", "The control " + c.Name() + " cannot be pressed now (a modal form is displayed).");
      HWND hwnd = f.hWnd();
      std::string name = c.Name();
      QTimer::singleShot(0, QCoreApplication::instance(), [hwnd, name] {
        if (Form* form = Form::FromHandle(hwnd)) {
          try {
            if (Control* ctl = form->Find(name)) ctl->Press();
          } catch (...) {
          }
        }
      });
      return com::Variant();
    });
    AddMethod("UserAction", [](com::Args& a) {
      Form& f = LoadedForm(a);
      HostedOf(f, a.String(1));
      HWND hwnd = f.hWnd();
      std::string control = a.String(1), action = a.String(2);
      std::vector<com::Variant> args;
      if (a[3].IsArray()) args = a[3].ArrayRef().data();
      QTimer::singleShot(0, QCoreApplication::instance(), [hwnd, control, action, args] {
        if (Form* form = Form::FromHandle(hwnd)) {
          try {
            if (HostedControl* c = HostedControl::Find(*form, control)) c->UserAction(action, args);
          } catch (...) {
          }
        }
      });
      return com::Variant();
    });
    AddMethod("ScreenRect", [](com::Args& a) { return RectVariant(ScreenRectOf(LoadedForm(a), a.String(1), a.String(2))); });
    AddMethod("WaitsForInput", [](com::Args&) { return com::Variant(com::WaitingForInput()); });
    AddMethod("FocusedControl", [](com::Args& a) { return com::Variant(SpecOf(LoadedForm(a).ActiveControl())); });
    AddMethod("Focus", [](com::Args& a) {
      LoadedForm(a)[a.String(1)].SetFocus();
      return com::Variant();
    });
    AddMethod("Tab", [](com::Args& a) {
      LoadedForm(a).TabToNext(a[1].ToBool());
      return com::Variant();
    });
    AddMethod("Type", [](com::Args& a) {
      Control& c = LoadedForm(a)[a.String(1)];
      c.SetFocus();
      c.TypeText(a.String(2));
      return com::Variant();
    });
    AddMethod("Close", [](com::Args& a) {
      HWND hwnd = LoadedForm(a).hWnd();
      QTimer::singleShot(0, QCoreApplication::instance(), [hwnd] { SendMessage(hwnd, WM_CLOSE, 0, 0); });
      return com::Variant();
    });
  }
};

bool g_published = false;
com::Object g_automationObject;

}  // namespace

struct FormDriver::Target {
  std::unique_ptr<Ops> ops;
};

FormDriver::FormDriver(Form& form) : target_(std::make_shared<Target>()) {
  target_->ops = std::make_unique<LocalOps>(&form);
  hwnd_ = form.IsLoaded() ? form.hWnd() : 0;
}

FormDriver FormDriver::ForWindow(HWND hwnd) {
  WindowInfo info;
  if (!GetWindowInfo(hwnd, &info)) vb::Raise(5, "FormDriver", "There is no window " + std::to_string(hwnd));
  if (info.processId == static_cast<int>(getpid())) {
    Form* f = Form::FromHandle(hwnd);
    if (!f) vb::Raise(5, "FormDriver", "The window " + std::to_string(hwnd) + " is no form");
    return FormDriver(*f);
  }
  com::Object object = com::GetActiveObject(AutomationClsid(info.processId));
  if (!object) vb::Raise(462, "FormDriver", "The process of window " + std::to_string(hwnd) + " cannot be reached");
  FormDriver d;
  d.target_ = std::make_shared<Target>();
  d.target_->ops = std::make_unique<RemoteOps>(object, hwnd);
  d.hwnd_ = hwnd;
  return d;
}

FormDriver FormDriver::Find(std::string_view nameOrCaption) {
  std::string lower = win::ToAsciiLower(nameOrCaption);
  for (Form* f : Form::LoadedForms())
    if (win::ToAsciiLower(f->Name()) == lower || f->Caption() == nameOrCaption) return FormDriver(*f);
  vb::Raise(91, "FormDriver", "No loaded form " + std::string(nameOrCaption));
}

bool FormDriver::IsLoaded() const { return target_->ops->IsLoaded(); }
bool FormDriver::IsVisible() const { return target_->ops->IsVisible(); }
std::string FormDriver::Name() const { return target_->ops->Name(); }
std::string FormDriver::Caption() const { return target_->ops->Caption(); }
std::vector<std::string> FormDriver::ControlNames() const { return target_->ops->ControlNames(); }
com::Variant FormDriver::Get(std::string_view control, std::string_view property) const {
  return target_->ops->Get(control, property);
}
void FormDriver::Set(std::string_view control, std::string_view property, const com::Variant& value) {
  target_->ops->Set(control, property, value);
}
com::Variant FormDriver::GetForm(std::string_view property) const { return target_->ops->GetForm(property); }
void FormDriver::Press(std::string_view control) { target_->ops->Press(control); }
void FormDriver::UserAction(std::string_view control, std::string_view action, std::vector<com::Variant> args) {
  target_->ops->UserAction(control, action, args);
}
void FormDriver::Close() { target_->ops->Close(); }
Rect FormDriver::ScreenRect(std::string_view control, std::string_view item) const {
  return target_->ops->ScreenRect(control, item);
}

bool FormDriver::WaitsForInput() const { return target_->ops->WaitsForInput(); }
std::string FormDriver::FocusedControl() const { return target_->ops->FocusedControl(); }
void FormDriver::Focus(std::string_view control) { target_->ops->Focus(control); }
void FormDriver::Tab(bool backwards) { target_->ops->Tab(backwards); }
void FormDriver::Type(std::string_view control, std::string_view text) { target_->ops->Type(control, text); }

void WhenShown(std::string formName, std::function<void(FormDriver&)> script) {
  Scripts().push_back(Script{win::ToAsciiLower(formName), std::move(script)});
}

void ClearScripts() { Scripts().clear(); }

std::size_t PendingScripts() { return Scripts().size(); }

std::string AutomationClsid(int processId) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "{4B495452-4155-544F-4D41-%012X}", static_cast<unsigned>(processId));
  return buf;
}

bool PublishAutomation() {
  if (g_published) return true;
  if (!com::bus::Available()) return false;
  g_automationObject = com::Object(std::make_shared<AutomationObject>());
  com::RegisterActiveObject(g_automationObject, AutomationClsid(static_cast<int>(getpid())), com::ACTIVEOBJECT_WEAK);
  g_published = true;
  return true;
}

}  // namespace ui::automation

namespace ui::automation_detail {

bool RunScripts(Form& form) {
  auto& scripts = automation::Scripts();
  std::string name = win::ToAsciiLower(form.Name());
  for (auto it = scripts.begin(); it != scripts.end(); ++it) {
    if (it->name != name) continue;
    auto run = std::move(it->run);
    scripts.erase(it);
    automation::FormDriver driver(form);
    run(driver);
    return true;
  }
  return false;
}

void EnsurePublished() { automation::PublishAutomation(); }

}  // namespace ui::automation_detail
