#include "office/command_bars.h"

#include <algorithm>

#include "model.h"
#include "objects.h"
#include "win/files.h"
#include "win/shell.h"

namespace office {

using detail::Model;

namespace {
std::string HostFolderName(Host host) { return host == Host::Word ? "Word" : "Excel"; }

void MakeFolders(const std::string& path) {
  for (std::size_t i = path.find('\\', 3); i != std::string::npos; i = path.find('\\', i + 1))
    win::CreateDirectory(path.substr(0, i));
}

// Bars of the settings file, with any built-in bar the file lacks added at the end.
std::vector<std::shared_ptr<detail::Bar>> Merge(std::vector<std::shared_ptr<detail::Bar>> saved,
                                                const std::vector<std::shared_ptr<detail::Bar>>& builtIn) {
  for (const auto& b : builtIn) {
    bool found = false;
    for (const auto& s : saved)
      if (s->builtIn && s->name == b->name) found = true;
    if (!found) saved.push_back(b);
  }
  return saved;
}

void CollectViews(const Model& m, const detail::Bar& bar, std::vector<std::string> path,
                  std::vector<ControlView>* out, int depth) {
  if (depth > 16) return;
  for (const auto& c : bar.live()) {
    if (!c->visible) continue;
    ControlView v;
    v.type = c->type;
    v.id = c->id;
    v.caption = c->caption;
    v.tooltip = c->tooltip;
    v.shortcut = c->shortcut;
    v.enabled = m.effectiveEnabled(*c) && m.doesSomething(*c);
    v.beginGroup = c->beginGroup;
    v.state = c->state;
    v.style = c->style;
    v.faceId = c->faceId;
    v.face = c->face;
    v.mask = c->mask;
    v.path = path;
    v.path.push_back(c->caption);
    if (c->popup) CollectViews(m, *c->popup, v.path, &v.children, depth + 1);
    out->push_back(std::move(v));
  }
}
}  // namespace

CommandBars::CommandBars(Host host, CommandBarsHooks hooks) : m_(std::make_shared<Model>()) {
  m_->host = host;
  m_->hooks = std::move(hooks);
  auto builtIn = detail::BuiltInBars(host);
  std::string text;
  std::vector<std::shared_ptr<detail::Bar>> saved;
  if (win::ReadFileBytes(SettingsPath(host), &text) && detail::ParseBars(text, &saved))
    m_->bars = Merge(std::move(saved), builtIn);
  else
    m_->bars = std::move(builtIn);
}

CommandBars::~CommandBars() {
  try {
    EndSession();
  } catch (const std::exception&) {
    // a host that ends keeps going without its settings
  }
}

Host CommandBars::host() const { return m_->host; }
com::Object CommandBars::Object() { return m_->collectionObject(); }
void CommandBars::SetHooks(CommandBarsHooks hooks) { m_->hooks = std::move(hooks); }

std::string CommandBars::SettingsPath(Host host) {
  std::string appData;
  if (!win::SHGetSpecialFolderPath(win::CSIDL_APPDATA, &appData) || appData.empty())
    appData = "C:\\users\\Public\\Application Data";
  if (appData.back() != '\\') appData += '\\';
  return appData + "Microsoft\\" + HostFolderName(host) + "\\Kitra CommandBars.dat";
}

bool CommandBars::Save() {
  std::string path = SettingsPath(m_->host);
  MakeFolders(path);
  // hosts ending together each write a file of their own and rename it into place
  return win::WriteFileBytes(path, detail::SerializeBars(m_->bars));
}

void CommandBars::EndSession() {
  if (m_->ended) return;
  m_->ended = true;
  Save();
  m_->dropTemporary();
}

bool CommandBars::Click(const std::vector<std::string>& path) { return m_->click(m_->resolve(path)); }

com::Object CommandBars::ControlAt(const std::vector<std::string>& path) { return m_->controlObject(m_->resolve(path)); }

bool CommandBars::Click(const com::Object& control) {
  detail::ControlObject* o = detail::AsControl(control);
  if (!o) com::RaiseError(com::err::TypeMismatch);
  return m_->click(o->control());
}

bool CommandBars::OpenPopup(const std::vector<std::string>& path) { return m_->openPopup(m_->resolve(path)); }

bool CommandBars::OpenPopup(const com::Object& popup) {
  detail::ControlObject* o = detail::AsControl(popup);
  if (!o) com::RaiseError(com::err::TypeMismatch);
  return m_->openPopup(o->control());
}

namespace {
std::shared_ptr<detail::Bar> UserBar(const Model& m, const std::string& name) {
  auto b = m.findBar(name);
  if (!b) com::RaiseError(com::err::InvalidProcedureCall);
  return b;
}
}  // namespace

bool CommandBars::UserDeleteBar(const std::string& name) {
  auto b = UserBar(*m_, name);
  if (b->builtIn || (b->protection & msoBarNoCustomize)) return false;
  m_->deleteBar(b);
  m_->changed();
  return true;
}

bool CommandBars::UserSetVisible(const std::string& name, bool visible) {
  auto b = UserBar(*m_, name);
  if (b->type == msoBarTypePopup || (b->protection & msoBarNoChangeVisible)) return false;
  b->visible = visible;
  m_->changed();
  return true;
}

bool CommandBars::UserMoveBar(const std::string& name, int left, int top) {
  auto b = UserBar(*m_, name);
  if (b->type == msoBarTypePopup || (b->protection & msoBarNoMove)) return false;
  if (b->position != msoBarFloating && (b->protection & msoBarNoChangeDock)) return false;
  b->position = msoBarFloating;
  b->left = left;
  b->top = top;
  m_->changed();
  return true;
}

bool CommandBars::UserDockBar(const std::string& name, int position) {
  auto b = UserBar(*m_, name);
  if (position < msoBarLeft || position > msoBarFloating) com::RaiseError(com::err::InvalidProcedureCall);
  if (b->type == msoBarTypePopup || (b->protection & msoBarNoChangeDock)) return false;
  bool vertical = position == msoBarLeft || position == msoBarRight;
  bool horizontal = position == msoBarTop || position == msoBarBottom;
  if ((vertical && (b->protection & msoBarNoVerticalDock)) || (horizontal && (b->protection & msoBarNoHorizontalDock)))
    return false;
  b->position = position;
  m_->changed();
  return true;
}

void CommandBars::EnterCellEditMode() {
  m_->editMode = true;
  m_->changed(false);
}

void CommandBars::LeaveCellEditMode() {
  m_->editMode = false;
  m_->changed(false);
}

bool CommandBars::InCellEditMode() const { return m_->editMode; }

std::vector<BarView> CommandBars::VisibleBars() const {
  std::vector<BarView> menus, bars;
  for (const auto& b : m_->bars) {
    if (b->deleted || !b->visible || b->type == msoBarTypePopup) continue;
    BarView v;
    v.name = b->name;
    v.type = b->type;
    v.position = b->position;
    v.enabled = b->enabled;
    CollectViews(*m_, *b, {b->name}, &v.controls, 0);
    (b->type == msoBarTypeMenuBar ? menus : bars).push_back(std::move(v));
  }
  menus.insert(menus.end(), bars.begin(), bars.end());
  return menus;
}

bool CommandBars::ViewOf(const std::string& name, BarView* out) const {
  std::shared_ptr<detail::Bar> b = m_->findBar(name);
  if (!b || b->deleted) return false;
  out->name = b->name;
  out->type = b->type;
  out->position = b->position;
  out->enabled = b->enabled;
  out->controls.clear();
  CollectViews(*m_, *b, {b->name}, &out->controls, 0);
  return true;
}

std::vector<std::pair<std::string, bool>> CommandBars::Toolbars() const {
  std::vector<std::pair<std::string, bool>> out;
  for (const auto& b : m_->bars)
    if (!b->deleted && b->type == msoBarTypeNormal) out.emplace_back(b->name, b->visible);
  return out;
}

void CommandBars::SetChangedListener(std::function<void()> listener) { m_->changedListener = std::move(listener); }

int CommandBars::AddChangedListener(std::function<void()> listener) {
  int id = m_->nextListener++;
  m_->listeners.emplace_back(id, std::move(listener));
  return id;
}

void CommandBars::RemoveChangedListener(int id) {
  auto& l = m_->listeners;
  l.erase(std::remove_if(l.begin(), l.end(), [id](const auto& e) { return e.first == id; }), l.end());
}

int CommandBars::AddLocator(Locator locator) {
  int id = m_->nextListener++;
  m_->locators.emplace_back(id, std::move(locator));
  return id;
}

void CommandBars::RemoveLocator(int id) {
  auto& l = m_->locators;
  l.erase(std::remove_if(l.begin(), l.end(), [id](const auto& e) { return e.first == id; }), l.end());
}

void CommandBars::PreferLocator(int id) {
  auto& l = m_->locators;
  auto it = std::find_if(l.begin(), l.end(), [id](const auto& e) { return e.first == id; });
  if (it != l.end()) std::rotate(l.begin(), it, it + 1);
}

}  // namespace office
