#include "objects.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "win/casefold.h"

namespace office::detail {

using com::Args;
using com::Variant;
using MethodFn = com::DispatchBase::MethodFn;
using LetFn = com::DispatchBase::LetFn;

namespace {

std::atomic<long> g_nextCookie{1};

[[noreturn]] void Invalid() { com::RaiseError(com::err::InvalidProcedureCall); }
[[noreturn]] void Failed() { com::RaiseError(kErrDeleted); }

FindCriteria Criteria(Args& a, bool hasRecursive, std::size_t first = 0) {
  FindCriteria k;
  if (!a.IsMissing(first)) k.hasType = true, k.type = a[first].ToLong();
  if (!a.IsMissing(first + 1)) k.hasId = true, k.id = a[first + 1].ToLong();
  if (!a.IsMissing(first + 2)) k.hasTag = true, k.tag = a[first + 2].ToString();
  k.visibleOnly = !a.IsMissing(first + 3) && a[first + 3].ToBool();
  k.recursive = hasRecursive && !a.IsMissing(first + 4) && a[first + 4].ToBool();
  return k;
}

const std::vector<std::string> kFindParams = {"Optional Type", "Optional Id", "Optional Tag", "Optional Visible",
                                              "Optional Recursive"};

}  // namespace

// Guarded ---------------------------------------------------------------------------------------
Variant Guarded::Invoke(com::DispId id, unsigned kind, Args& args) {
  if (id != com::DISPID_UNADVISE && !alive()) Failed();
  return DispatchBase::Invoke(id, kind, args);
}

std::shared_ptr<Model> Guarded::model() const {
  auto m = model_.lock();
  if (!m) Failed();
  return m;
}

ControlObject* AsControl(const com::Object& o) { return dynamic_cast<ControlObject*>(o.get()); }

// Model's object cache ----------------------------------------------------------------------------
com::Object Model::barObject(const std::shared_ptr<Bar>& b) {
  if (auto o = b->object.lock()) return com::Object(o);
  auto o = std::make_shared<BarObject>(shared_from_this(), b);
  b->object = o;
  return com::Object(o);
}

com::Object Model::controlsObject(const std::shared_ptr<Bar>& b) {
  if (auto o = b->controlsObject.lock()) return com::Object(o);
  auto o = std::make_shared<ControlsObject>(shared_from_this(), b);
  b->controlsObject = o;
  return com::Object(o);
}

com::Object Model::controlObject(const std::shared_ptr<Control>& c) {
  if (auto o = c->object.lock()) return com::Object(o);
  auto o = std::make_shared<ControlObject>(shared_from_this(), c);
  c->object = o;
  return com::Object(o);
}

com::Object Model::collectionObject() {
  if (auto o = collection.lock()) return com::Object(o);
  auto o = std::make_shared<CollectionObject>(shared_from_this());
  collection = o;
  return com::Object(o);
}

namespace {
void CollectButtons(const Bar& bar, const std::string& tag, std::vector<std::shared_ptr<Control>>* out, int depth) {
  if (depth > 16) return;
  for (const auto& c : bar.controls) {
    if (c->gone()) continue;
    if (c->type == msoControlButton && c->tag == tag) out->push_back(c);
    if (c->popup && !c->popup->listed) CollectButtons(*c->popup, tag, out, depth + 1);
  }
}
}  // namespace

bool Model::raiseClick(const std::shared_ptr<Control>& c, const std::string& onlyAddIn) {
  std::vector<std::shared_ptr<Control>> targets;
  if (c->tag.empty()) {
    targets.push_back(c);
  } else {
    for (const auto& b : bars)
      if (!b->deleted) CollectButtons(*b, c->tag, &targets, 0);
    if (std::find(targets.begin(), targets.end(), c) == targets.end()) targets.insert(targets.begin(), c);
  }
  com::Object ctrl = controlObject(c);
  Variant cancel(false);
  for (const auto& t : targets) {
    std::shared_ptr<ControlObject> o = t->object.lock();
    if (o) o->RaiseClick(ctrl, cancel, onlyAddIn);
  }
  return cancel.ToBool();
}

// CommandBars -----------------------------------------------------------------------------------
CollectionObject::CollectionObject(const std::shared_ptr<Model>& m) : Guarded("CommandBars", m) {
  auto item = [this](Args& a) -> Variant {
    auto m = model();
    const Variant& v = a[0];
    if (v.IsNumeric() && v.Type() != com::vbString) {
      long i = v.ToLong();
      if (i < 1 || i > static_cast<long>(m->bars.size())) Invalid();
      return m->barObject(m->bars[static_cast<std::size_t>(i - 1)]);
    }
    auto b = m->findBar(v.ToString());
    if (!b) Invalid();
    return m->barObject(b);
  };
  AddProperty("Item", item, {}, {}, {"Index"});
  SetDefaultMember("Item");
  AddProperty("Count", [this](Args&) { return Variant(static_cast<int>(model()->bars.size())); });
  AddMethod(
      "Add",
      [this](Args& a) -> Variant {
        auto m = model();
        std::string name = a.IsMissing(0) ? std::string() : a[0].ToString();
        if (name.empty()) {
          for (int n = 1;; ++n) {
            name = "Custom " + std::to_string(n);
            if (!m->findBar(name)) break;
          }
        }
        if (m->findBar(name)) Invalid();
        int position = a.IsMissing(1) ? msoBarFloating : a[1].ToLong();
        if (position < msoBarLeft || position > msoBarPopup) Invalid();
        bool menuBar = !a.IsMissing(2) && a[2].ToBool();
        auto b = std::make_shared<Bar>();
        b->name = b->nameLocal = name;
        b->position = position;
        b->type = position == msoBarPopup ? msoBarTypePopup : menuBar ? msoBarTypeMenuBar : msoBarTypeNormal;
        b->visible = false;
        b->temporary = !a.IsMissing(3) && a[3].ToBool();
        b->width = 10;
        if (position == msoBarFloating) b->left = 100, b->top = 100;
        m->bars.push_back(b);
        m->changed();
        return m->barObject(b);
      },
      {"Optional Name", "Optional Position", "Optional MenuBar", "Optional Temporary"});
  AddMethod(
      "FindControl",
      [this](Args& a) -> Variant {
        auto m = model();
        auto c = m->findAll(Criteria(a, true));
        return c ? Variant(m->controlObject(c)) : Variant::Nothing();
      },
      kFindParams);
  AddProperty("ActiveMenuBar", [this](Args&) -> Variant {
    auto m = model();
    for (const auto& b : m->bars)
      if (b->type == msoBarTypeMenuBar && b->visible) return m->barObject(b);
    return Variant::Nothing();
  });
  SetIndexEnumerator([this] { return static_cast<long>(model()->bars.size()); },
                     [this](long i) { return Variant(model()->barObject(model()->bars[static_cast<std::size_t>(i - 1)])); });
}

// CommandBar ------------------------------------------------------------------------------------
bool BarObject::alive() const { return !model_.expired() && BarReachable(*bar_); }

BarObject::BarObject(const std::shared_ptr<Model>& m, std::shared_ptr<Bar> bar)
    : Guarded("CommandBar", m), bar_(std::move(bar)) {
  Bar* b = bar_.get();
  auto changed = [this] { model()->changed(); };
  auto intProp = [this, b, changed](const char* name, int Bar::*field, std::function<void(int)> check) {
    AddProperty(
        name, [b, field](Args&) { return Variant(b->*field); },
        [b, field, changed, check](Args&, const Variant& v) {
          int value = v.ToLong();
          if (check) check(value);
          b->*field = value;
          changed();
        });
  };
  AddProperty(
      "Name", [b](Args&) { return Variant(b->name); },
      [this, b, changed](Args&, const Variant& v) {
        std::string name = v.ToString();
        if (b->builtIn || name.empty()) Failed();
        auto other = model()->findBar(name);
        if (other && other.get() != b) Invalid();
        b->name = name;
        changed();
      });
  AddProperty(
      "NameLocal", [b](Args&) { return Variant(b->nameLocal); },
      [b, changed](Args&, const Variant& v) {
        b->nameLocal = v.ToString();
        changed();
      });
  AddProperty("Index", [this, b](Args&) -> Variant {
    auto m = model();
    for (std::size_t i = 0; i < m->bars.size(); ++i)
      if (m->bars[i].get() == b) return Variant(static_cast<int>(i + 1));
    return Variant(0);
  });
  AddProperty(
      "Visible", [b](Args&) { return Variant(b->visible); },
      [b, changed](Args&, const Variant& v) {
        bool on = v.ToBool();
        if (b->type == msoBarTypePopup) Failed();
        b->visible = on;
        changed();
      });
  AddProperty(
      "Enabled", [b](Args&) { return Variant(b->enabled); },
      [b, changed](Args&, const Variant& v) {
        b->enabled = v.ToBool();
        changed();
      });
  intProp("Position", &Bar::position, [b](int p) {
    if (b->type == msoBarTypePopup) Failed();
    if (p < msoBarLeft || p > msoBarFloating) Invalid();
  });
  intProp("Left", &Bar::left, {});
  intProp("Top", &Bar::top, {});
  intProp("Width", &Bar::width, [](int w) {
    if (w < 0) Invalid();
  });
  intProp("Height", &Bar::height, [](int h) {
    if (h < 0) Invalid();
  });
  intProp("Protection", &Bar::protection, [](int p) {
    if (p < 0 || p > 127) Invalid();
  });
  AddProperty("Type", [b](Args&) { return Variant(b->type); });
  AddProperty("BuiltIn", [b](Args&) { return Variant(b->builtIn); });
  AddMethod("Delete", [this](Args&) -> Variant {
    auto m = model();
    if (bar_->builtIn) Failed();
    m->deleteBar(bar_);
    m->changed();
    return Variant();
  });
  AddProperty("Controls", [this](Args&) { return Variant(model()->controlsObject(bar_)); });
  AddMethod(
      "FindControl",
      [this](Args& a) -> Variant {
        auto m = model();
        auto c = m->find(*bar_, Criteria(a, true));
        return c ? Variant(m->controlObject(c)) : Variant::Nothing();
      },
      kFindParams);
  AddProperty("Parent", [this](Args&) { return Variant(model()->collectionObject()); });
}

// CommandBarControls ----------------------------------------------------------------------------
bool ControlsObject::alive() const { return !model_.expired() && BarReachable(*bar_); }

ControlsObject::ControlsObject(const std::shared_ptr<Model>& m, std::shared_ptr<Bar> bar)
    : Guarded("CommandBarControls", m), bar_(std::move(bar)) {
  AddProperty("Count", [this](Args&) { return Variant(static_cast<int>(bar_->live().size())); });
  AddProperty(
      "Item",
      [this](Args& a) -> Variant {
        auto m = model();
        const Variant& v = a[0];
        if (v.IsNumeric() && v.Type() != com::vbString) {
          auto live = bar_->live();
          long i = v.ToLong();
          if (i < 1 || i > static_cast<long>(live.size())) Invalid();
          return m->controlObject(live[static_cast<std::size_t>(i - 1)]);
        }
        auto c = Model::findControl(*bar_, v.ToString());
        if (!c) Invalid();
        return m->controlObject(c);
      },
      {}, {}, {"Index"});
  SetDefaultMember("Item");
  AddMethod(
      "Add",
      [this](Args& a) -> Variant {
        auto m = model();
        int type = a.IsMissing(0) ? msoControlButton : a[0].ToLong();
        if (type != msoControlButton && type != msoControlEdit && type != msoControlDropdown &&
            type != msoControlComboBox && type != msoControlPopup)
          Invalid();
        int id = a.IsMissing(1) ? 1 : a[1].ToLong();
        auto c = std::make_shared<Control>();
        if (id != 1 && type != msoControlPopup) {
          if (!BuiltInControlById(m->host, id, c.get())) Failed();
          type = c->type;
        }
        c->type = type;
        c->id = type == msoControlPopup ? 1 : id;
        if (!a.IsMissing(2)) c->parameter = a[2].ToString();
        auto live = bar_->live();
        std::size_t at = bar_->controls.size();
        if (!a.IsMissing(3)) {
          long before = a[3].ToLong();
          if (before < 1 || before > static_cast<long>(live.size()) + 1) Invalid();
          if (before <= static_cast<long>(live.size())) {
            auto it = std::find(bar_->controls.begin(), bar_->controls.end(), live[static_cast<std::size_t>(before - 1)]);
            at = static_cast<std::size_t>(it - bar_->controls.begin());
          }
        }
        c->temporary = (!a.IsMissing(4) && a[4].ToBool()) || bar_->temporary;
        c->parent = bar_;
        if (type == msoControlPopup) {
          auto pb = std::make_shared<Bar>();
          pb->type = msoBarTypePopup;
          pb->position = msoBarPopup;
          pb->visible = false;
          pb->listed = false;
          pb->temporary = c->temporary;
          pb->owner = c;
          c->popup = pb;
        }
        bar_->controls.insert(bar_->controls.begin() + static_cast<std::ptrdiff_t>(at), c);
        m->changed();
        return m->controlObject(c);
      },
      {"Optional Type", "Optional Id", "Optional Parameter", "Optional Before", "Optional Temporary"});
  AddProperty("Parent", [this](Args&) { return Variant(model()->barObject(bar_)); });
  SetIndexEnumerator([this] { return static_cast<long>(bar_->live().size()); },
                     [this](long i) { return Variant(model()->controlObject(bar_->live()[static_cast<std::size_t>(i - 1)])); });
}

// CommandBarControl, CommandBarButton, CommandBarPopup ------------------------------------------
namespace {
const char* ControlTypeName(int type) {
  switch (type) {
    case msoControlButton: return "CommandBarButton";
    case msoControlPopup: return "CommandBarPopup";
    case msoControlEdit:
    case msoControlDropdown:
    case msoControlComboBox: return "CommandBarComboBox";
    default: return "CommandBarControl";
  }
}
}  // namespace

bool ControlObject::alive() const { return !model_.expired() && Reachable(*c_); }

ControlObject::ControlObject(const std::shared_ptr<Model>& m, std::shared_ptr<Control> control)
    : Guarded(ControlTypeName(control->type), m), c_(std::move(control)) {
  Control* c = c_.get();
  auto changed = [this] { model()->changed(); };
  auto text = [this, c, changed](const char* name, std::string Control::*field) {
    AddProperty(
        name, [c, field](Args&) { return Variant(c->*field); },
        [c, field, changed](Args&, const Variant& v) {
          c->*field = v.ToString();
          changed();
        });
  };
  auto flag = [this, c, changed](const char* name, bool Control::*field) {
    AddProperty(
        name, [c, field](Args&) { return Variant(c->*field); },
        [c, field, changed](Args&, const Variant& v) {
          c->*field = v.ToBool();
          changed();
        });
  };
  text("Caption", &Control::caption);
  text("Tag", &Control::tag);
  text("OnAction", &Control::onAction);
  text("Parameter", &Control::parameter);
  text("TooltipText", &Control::tooltip);
  text("DescriptionText", &Control::description);
  AddProperty(
      "Enabled", [this, c](Args&) { return Variant(model()->effectiveEnabled(*c)); },
      [c, changed](Args&, const Variant& v) {
        c->enabled = v.ToBool();
        changed();
      });
  flag("Visible", &Control::visible);
  flag("BeginGroup", &Control::beginGroup);
  AddProperty("Id", [c](Args&) { return Variant(c->id); });
  AddProperty("Type", [c](Args&) { return Variant(c->type); });
  AddProperty("BuiltIn", [c](Args&) { return Variant(c->builtIn); });
  AddProperty("Index", [c](Args&) -> Variant {
    auto bar = c->parent.lock();
    if (!bar) Failed();
    auto live = bar->live();
    for (std::size_t i = 0; i < live.size(); ++i)
      if (live[i].get() == c) return Variant(static_cast<int>(i + 1));
    Failed();
  });
  // where the user sees it, in screen pixels (0 when no window shows it)
  for (int which = 0; which < 4; ++which)
    AddProperty(std::array{"Left", "Top", "Width", "Height"}[which], [this, c, which](Args&) {
      int box[4] = {0, 0, 0, 0};
      const std::vector<std::string> path = Model::pathOf(*c);
      for (const auto& l : model()->locators)
        if (l.second(path, &box[0], &box[1], &box[2], &box[3])) break;
      return Variant(box[which]);
    });
  AddProperty("Parent", [this, c](Args&) -> Variant {
    auto bar = c->parent.lock();
    if (!bar) Failed();
    return model()->barObject(bar);
  });
  AddMethod(
      "Delete",
      [this](Args& a) -> Variant {
        auto m = model();
        m->deleteControl(c_, !a.IsMissing(0) && a[0].ToBool());
        m->changed();
        return Variant();
      },
      {"Optional Temporary"});
  AddMethod("Execute", [this](Args&) -> Variant {
    if (!model()->click(c_)) Failed();
    return Variant();
  });
  if (c->type == msoControlButton) {
    AddProperty(
        "State", [c](Args&) { return Variant(c->state); },
        [c, changed](Args&, const Variant& v) {
          int s = v.ToLong();
          if (s != msoButtonUp && s != msoButtonDown && s != msoButtonMixed) Invalid();
          c->state = s;
          changed();
        });
    AddProperty(
        "Style", [c](Args&) { return Variant(c->style); },
        [c, changed](Args&, const Variant& v) {
          int s = v.ToLong();
          if (s < msoButtonAutomatic || s > 15) Invalid();
          c->style = s;
          changed();
        });
    AddProperty(
        "FaceId", [c](Args&) { return Variant(c->faceId); },
        [c, changed](Args&, const Variant& v) {
          int f = v.ToLong();
          if (f < 0) Invalid();
          c->faceId = f;
          c->face.clear();
          c->mask.clear();
          changed();
        });
    text("ShortcutText", &Control::shortcut);
    AddMethod("PasteFace", [c, changed](Args&) -> Variant {
      if (!ReadButtonFace(&c->face, &c->mask)) Failed();
      c->faceId = 0;
      changed();
      return Variant();
    });
    DeclareEvents({"Click"});
  }
  if (c->type == msoControlPopup) {
    AddProperty("CommandBar", [this](Args&) { return Variant(model()->barObject(c_->popup)); });
    AddProperty("Controls", [this](Args&) { return Variant(model()->controlsObject(c_->popup)); });
  }
}

Variant ControlObject::Invoke(com::DispId id, unsigned kind, Args& args) {
  if (c_->type == msoControlButton && id == com::DISPID_ADVISE) {
    if (!alive()) Failed();
    com::Object sink = args[0].ToObject();
    if (sink.IsNothing()) com::RaiseError(com::err::ObjectNotSet);
    Sink s;
    s.cookie = g_nextCookie++;
    auto m = model();
    if (m->hooks.currentAddIn) s.owner = m->hooks.currentAddIn();
    s.source = std::make_shared<com::EventSource>(std::vector<std::string>{"Click"});
    s.source->Advise(sink);
    const bool had = m->doesSomething(*c_);
    sinks_.push_back(s);
    if (!had) m->changed(false);  // a greyed built-in button has work now
    return Variant(static_cast<int>(s.cookie));
  }
  if (c_->type == msoControlButton && id == com::DISPID_UNADVISE) {
    long cookie = args[0].ToLong();
    auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const Sink& s) { return s.cookie == cookie; });
    if (it == sinks_.end()) return Variant(false);
    Sink keep = *it;  // released after the list is consistent
    auto m = model_.lock();
    const bool had = m && m->doesSomething(*c_);
    sinks_.erase(it);
    if (m && had && !m->doesSomething(*c_)) m->changed(false);
    return Variant(true);
  }
  return Guarded::Invoke(id, kind, args);
}

void ControlObject::RaiseClick(const com::Object& ctrl, Variant& cancel, const std::string& onlyAddIn) {
  std::vector<Sink> sinks = sinks_;  // a sink may unadvise during the raise
  auto m = model_.lock();
  for (const Sink& s : sinks) {
    if (std::none_of(sinks_.begin(), sinks_.end(), [&](const Sink& x) { return x.cookie == s.cookie; })) continue;
    if (!onlyAddIn.empty() && !s.owner.empty() && !win::NamesEqualNoCase(s.owner, onlyAddIn)) continue;
    com::RaiseResult r = s.source->Raise("Click", ctrl, com::Arg::Ref(cancel));
    if (m && m->hooks.sinkError)
      for (const com::SinkError& e : r.errors) m->hooks.sinkError(e.error);
  }
}

}  // namespace office::detail
