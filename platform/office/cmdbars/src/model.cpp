#include "model.h"
#include "objects.h"

#include <algorithm>
#include <cctype>

#include "win/ascii_case.h"

namespace office::detail {

std::vector<std::shared_ptr<Control>> Bar::live() const {
  std::vector<std::shared_ptr<Control>> r;
  for (const auto& c : controls)
    if (!c->gone()) r.push_back(c);
  return r;
}

std::string CaptionKey(std::string_view caption) {
  std::string r;
  for (char c : caption)
    if (c != '&') r += win::AsciiLower(c);
  return r;
}

namespace {
bool BarGone(const Bar& b, int depth = 0);
bool ControlGone(const Control& c, int depth = 0) {
  if (c.gone() || depth > 64) return true;
  auto parent = c.parent.lock();
  return !parent || BarGone(*parent, depth + 1);
}
bool BarGone(const Bar& b, int depth) {
  if (b.deleted || depth > 64) return true;
  if (b.listed) return false;
  auto owner = b.owner.lock();
  return !owner || ControlGone(*owner, depth + 1);
}
}  // namespace

bool Reachable(const Control& c) { return !ControlGone(c); }
bool BarReachable(const Bar& b) { return !BarGone(b); }

std::shared_ptr<Bar> Model::findBar(std::string_view name) const {
  std::string key = CaptionKey(name);
  for (const auto& b : bars)
    if (!b->deleted && CaptionKey(b->name) == key) return b;
  return nullptr;
}

std::shared_ptr<Control> Model::findControl(const Bar& bar, std::string_view caption) {
  std::string key = CaptionKey(caption);
  for (const auto& c : bar.controls)
    if (!c->gone() && CaptionKey(c->caption) == key) return c;
  return nullptr;
}

namespace {
std::shared_ptr<Control> FindIn(const Bar& bar, const FindCriteria& k, int depth) {
  if (depth > 16) return nullptr;
  for (const auto& c : bar.controls) {
    if (c->gone()) continue;
    bool match = (!k.hasType || c->type == k.type) && (!k.hasId || c->id == k.id) && (!k.hasTag || c->tag == k.tag) &&
                 (!k.visibleOnly || c->visible);
    if (match) return c;
  }
  if (k.recursive)
    for (const auto& c : bar.controls)
      if (!c->gone() && c->popup && (!k.visibleOnly || c->visible))
        if (auto f = FindIn(*c->popup, k, depth + 1)) return f;
  return nullptr;
}
}  // namespace

std::shared_ptr<Control> Model::find(const Bar& bar, const FindCriteria& c) const { return FindIn(bar, c, 0); }

std::shared_ptr<Control> Model::findAll(const FindCriteria& c) const {
  FindCriteria k = c;
  k.recursive = true;
  for (const auto& b : bars)
    if (!b->deleted)
      if (auto f = FindIn(*b, k, 0)) return f;
  return nullptr;
}

bool Model::effectiveEnabled(const Control& c) const {
  if (editMode && host == Host::Excel && (c.id == kIdSortAscending || c.id == kIdZoom)) return false;
  return c.enabled;
}

bool Model::doesSomething(const Control& c) const {
  if (c.type != msoControlButton || !c.builtIn || !c.onAction.empty() || !c.tag.empty() || !hooks.hasBuiltIn)
    return true;
  if (hooks.hasBuiltIn(c.action, c.id)) return true;
  auto o = c.object.lock();
  return o && o->HasSinks();
}

void Model::deleteControl(const std::shared_ptr<Control>& c, bool temporary) {
  if (temporary && !c->temporary) {
    c->sessionDeleted = true;
  } else {
    c->deleted = true;
    if (auto parent = c->parent.lock()) {
      auto& v = parent->controls;
      v.erase(std::remove(v.begin(), v.end(), c), v.end());
    }
  }
  if (c->popup && !c->popup->listed) c->popup->deleted = c->deleted;
}

void Model::deleteBar(const std::shared_ptr<Bar>& b) {
  b->deleted = true;
  bars.erase(std::remove(bars.begin(), bars.end(), b), bars.end());
  if (auto owner = b->owner.lock())
    if (!owner->gone()) deleteControl(owner, false);
}

void Model::changed(bool customize) {
  if (customize && hooks.customized) hooks.customized();
  if (changedListener) changedListener();
  auto listeners = this->listeners;  // a listener may remove itself
  for (auto& l : listeners) l.second();
}

namespace {
void DropTemporaryControls(Model& m, Bar& bar, int depth) {
  if (depth > 16) return;
  for (const auto& c : std::vector<std::shared_ptr<Control>>(bar.controls)) {
    if (c->temporary) {
      m.deleteControl(c, false);
      if (c->popup) c->popup->deleted = true;
    } else if (c->popup && !c->popup->listed) {
      DropTemporaryControls(m, *c->popup, depth + 1);
    }
  }
}
}  // namespace

void Model::dropTemporary() {
  for (const auto& b : std::vector<std::shared_ptr<Bar>>(bars)) {
    if (b->temporary) {
      b->deleted = true;
      bars.erase(std::remove(bars.begin(), bars.end(), b), bars.end());
    }
  }
  for (const auto& b : bars) DropTemporaryControls(*this, *b, 0);
}

std::shared_ptr<Control> Model::resolve(const std::vector<std::string>& path) const {
  if (path.size() < 2) com::RaiseError(com::err::InvalidProcedureCall);
  std::shared_ptr<Bar> bar = findBar(path[0]);
  if (!bar) com::RaiseError(com::err::InvalidProcedureCall);
  std::shared_ptr<Control> c;
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (i > 1) {
      if (!c->popup) com::RaiseError(com::err::InvalidProcedureCall);
      bar = c->popup;
    }
    c = findControl(*bar, path[i]);
    if (!c) com::RaiseError(com::err::InvalidProcedureCall);
  }
  return c;
}

std::vector<std::string> Model::pathOf(const Control& c) {
  std::vector<std::string> path{c.caption};
  const Control* at = &c;
  for (int depth = 0; depth < 16; ++depth) {
    auto bar = at->parent.lock();
    if (!bar) break;
    auto owner = bar->owner.lock();
    if (!owner) {
      path.insert(path.begin(), bar->name);
      break;
    }
    path.insert(path.begin(), owner->caption);
    at = owner.get();
  }
  return path;
}

namespace {
// Enabled, visible, and so is everything above it (a disabled bar disables its controls).
bool Usable(const Model& m, const Control& c, int depth = 0) {
  if (depth > 16 || !c.visible || !m.effectiveEnabled(c)) return false;
  auto bar = c.parent.lock();
  if (!bar || !bar->enabled) return false;
  auto owner = bar->owner.lock();
  return !owner || bar->listed || Usable(m, *owner, depth + 1);
}

bool IsAddInAction(const std::string& onAction, std::string* progId) {
  if (onAction.size() < 3 || onAction.compare(0, 2, "!<") != 0 || onAction.back() != '>') return false;
  *progId = onAction.substr(2, onAction.size() - 3);
  return true;
}
}  // namespace

bool Model::click(const std::shared_ptr<Control>& c) {
  if (!Reachable(*c)) com::RaiseError(kErrDeleted);
  if (!Usable(*this, *c)) return false;
  if (c->type == msoControlPopup) return openPopup(c);
  com::Object self = controlObject(c);
  std::string progId;
  if (IsAddInAction(c->onAction, &progId)) {
    if (hooks.addInAction) hooks.addInAction(progId);
    raiseClick(c, progId);
    return true;
  }
  bool cancel = raiseClick(c, {});
  if (!c->onAction.empty()) {
    if (hooks.runMacro) hooks.runMacro(c->onAction, self);
  } else if (!cancel && c->builtIn && hooks.runBuiltIn) {
    hooks.runBuiltIn(c->action, c->id, self);
  }
  return true;
}

bool Model::openPopup(const std::shared_ptr<Control>& c) {
  if (!Reachable(*c)) com::RaiseError(kErrDeleted);
  if (c->type != msoControlPopup) com::RaiseError(com::err::InvalidProcedureCall);
  if (!Usable(*this, *c)) return false;
  std::string progId;
  if (!c->onAction.empty() && !IsAddInAction(c->onAction, &progId) && hooks.runMacro)
    hooks.runMacro(c->onAction, controlObject(c));
  return true;
}

}  // namespace office::detail
