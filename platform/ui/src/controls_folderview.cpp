// The shell folder view: folders read through the file layer, the expanded and selected folders, and
// the QTreeWidget that shows them.
#include <QTreeWidget>

#include <algorithm>
#include <set>

#include "controls_internal.h"
#include "ui/folderview.h"
#include "vb/error.h"
#include "win/casefold.h"
#include "win/files.h"
#include "win/paths.h"

namespace ui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
// The upper-cased form is the key for every path comparison and for `expanded_`.
std::string Up(const std::string& s) { return win::UpperCaseName(s); }
// `folder` must not be empty. A drive root such as "C:\" already ends in a backslash, so none is
// doubled.
std::string Join(const std::string& folder, const std::string& name) {
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}
// "C:\A\B" gives "C:\A", "C:\A" gives "C:\", and "C:\" (size 3) gives "", so a root has no parent.
std::string Parent(const std::string& path) {
  std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos || path.size() <= 3) return {};
  return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}
bool IsFolder(const std::string& path) { return IsFolderPath(path); }
// The folder's path as the disk spells it; "" when it is no folder.
std::string Canonical(const std::string& path) {
  if (path.empty()) return {};
  std::string full = win::FullPathName(path);
  if (full.empty() || !IsFolder(full)) return {};
  // The path is mapped to the host and back, so the result carries the disk's spelling rather than
  // the caller's.
  win::MappedPath m = win::MapPath(full);
  std::string out = m.ok ? win::WindowsPathOf(m.host) : full;
  // Trailing backslashes are dropped except on a drive root, and a bare "C:" becomes "C:\".
  if (out.size() > 3 && out.back() == '\\') out.pop_back();
  if (out.size() == 2 && out[1] == ':') out += '\\';
  return out;
}
// Hidden folders and the dot entries are skipped. The rest are sorted case-insensitively.
std::vector<std::string> Subfolders(const std::string& path) {
  std::vector<std::string> out;
  for (const win::FindData& d : win::FindFiles(Join(path, "*")))
    if ((d.attributes & win::FILE_ATTRIBUTE_DIRECTORY) && !(d.attributes & win::FILE_ATTRIBUTE_HIDDEN) &&
        d.name != "." && d.name != "..")
      out.push_back(Join(path, d.name));
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return Up(a) < Up(b); });
  return out;
}
// Whether path is top or below it.
bool Below(const std::string& path, const std::string& top) {
  std::string p = Up(path), t = Up(top);
  if (p == t) return true;
  // The added backslash keeps siblings apart. With top "C:\Ab", "C:\ABC" fails against "C:\AB\",
  // while "C:\AB\X" passes.
  if (t.back() != '\\') t += '\\';
  return p.compare(0, t.size(), t) == 0;
}

// The view is rebuilt only when `structure_` differs from the counter stamped on the widget. Any
// change to expansion, root or disk contents bumps it.
class FolderViewKind : public KindBehavior, public FolderView {
 public:
  explicit FolderViewKind(Control& c) : control_(c) {}

  // FolderView ----------------------------------------------------------------------------------
  void Refresh() override {
    ++structure_;
    // A selected folder that has vanished from disk is deselected, which raises Changed.
    if (!path_.empty() && Canonical(path_).empty()) Select({});
    ControlAccess::Sync(control_);
  }
  void UserSelect(const std::string& path) override {
    // Raises error 5 unless the folder is currently shown in the tree.
    Shown(path);
    SetPath(path);
  }
  void UserExpand(const std::string& path, bool expand) override {
    std::string p = Shown(path);
    Expand(p, expand);
    ControlAccess::Sync(control_);
  }
  // The shown folders come in depth-first order: the top, then recursively the sorted children of
  // expanded folders only. `Folders(i)` indexes this list from 1.
  std::vector<std::string> ShownFolders() const override {
    std::vector<std::string> out;
    for (const std::string& top : Tops()) Walk(top, &out);
    return out;
  }

  // By name ---------------------------------------------------------------------------------------
  bool Has(const std::string& p) const override {
    return p == "rootfolder" || p == "path" || p == "newfolder" || p == "folders.count" ||
           (p.rfind("folders(", 0) == 0 && p.back() == ')');
  }
  std::vector<std::string> Names() const override { return {"RootFolder", "Path", "Folders"}; }
  bool Get(const std::string& p, com::Variant& out) const override {
    if (p == "rootfolder") {
      out = root_;
    } else if (p == "path") {
      out = path_;
    } else if (p == "folders.count") {
      out = static_cast<std::int32_t>(ShownFolders().size());
    } else if (p.rfind("folders(", 0) == 0) {
      std::vector<std::string> shown = ShownFolders();
      // "folders(3)" yields "3". A non-numeric argument raises error 13, and an index outside
      // 1..count raises error 9.
      std::string arg = p.substr(8, p.size() - 9);
      long i = 0;
      try {
        i = com::Variant(arg).ToLong();
      } catch (const vb::Error&) {
        vb::Raise(13, "FolderView");
      }
      if (i < 1 || i > static_cast<long>(shown.size())) vb::Raise(9, "FolderView");
      out = shown[static_cast<std::size_t>(i - 1)];
    } else if (p == "newfolder") {
      vb::Raise(438, "FolderView");
    } else {
      return false;
    }
    return true;
  }
  bool Let(const std::string& p, const com::Variant& value) override {
    if (p == "rootfolder") {
      SetRoot(value.ToString());
    } else if (p == "path") {
      SetPath(value.ToString());
    } else if (p == "newfolder") {
      NewFolder(value.ToString());
    } else if (Has(p)) {
      vb::Raise(383, "FolderView", "'Folders' property is read-only");
    } else {
      return false;
    }
    return true;
  }

  // View ----------------------------------------------------------------------------------------
  QWidget* CreateWidget(QWidget* parent) override {
    auto* t = new QTreeWidget(parent);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    QObject::connect(t, &QTreeWidget::itemExpanded, t, [this](QTreeWidgetItem* item) {
      CallbackScope scope;
      if (syncing_) return;
      Expand(PathOf(item), true);
      Fill(item);
      // Stamping the current counter stops this expansion's own `structure_` bump from forcing a
      // full rebuild at the next Sync.
      item->treeWidget()->setProperty("kitraStructure", structure_);
    });
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [this](QTreeWidgetItem* item) {
      CallbackScope scope;
      if (syncing_) return;
      Expand(PathOf(item), false);
      item->treeWidget()->setProperty("kitraStructure", structure_);
    });
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
      CallbackScope scope;
      // A null item, as after `clear()`, is ignored. `syncing_` mutes signals caused by Sync and
      // Fill.
      if (syncing_ || !item) return;
      SetPath(PathOf(item));
    });
    return t;
  }
  // The tree is rebuilt only when the counter changed. Otherwise only the current item is
  // reselected, or cleared when `path_` is empty.
  void Sync(QWidget* widget) override {
    auto* t = static_cast<QTreeWidget*>(widget);
    syncing_ = true;
    if (t->property("kitraStructure").toInt() != structure_) {
      t->clear();
      for (const std::string& top : Tops()) {
        auto* item = new QTreeWidgetItem(t);
        Label(item, top);
        Fill(item);
      }
      t->setProperty("kitraStructure", structure_);
    }
    QTreeWidgetItem* current = nullptr;
    for (QTreeWidgetItemIterator it(t); *it; ++it)
      if (!path_.empty() && Up(PathOf(*it)) == Up(path_)) current = *it;
    t->setCurrentItem(current);
    syncing_ = false;
  }

 private:
  // There is a single top, and it defaults to "C:\" when no root is set.
  std::vector<std::string> Tops() const { return {root_.empty() ? std::string("C:\\") : root_}; }
  void Walk(const std::string& path, std::vector<std::string>* out) const {
    out->push_back(path);
    if (expanded_.count(Up(path)))
      for (const std::string& c : Subfolders(path)) Walk(c, out);
  }
  // The shown folder of that path (5 when not shown).
  std::string Shown(const std::string& path) const {
    std::string c = Canonical(path);
    for (const std::string& s : ShownFolders())
      if (!c.empty() && Up(s) == Up(c)) return s;
    vb::Raise(5, "FolderView", "Invalid procedure call or argument: " + path + " is not shown");
  }
  bool InRoot(const std::string& path) const {
    for (const std::string& top : Tops())
      if (Below(path, top)) return true;
    return false;
  }
  void Expand(const std::string& path, bool on) {
    // The counter is bumped only on a real change. Collapsing an ancestor of the selection moves
    // the selection up, so C:\A\B selected and C:\A collapsed selects C:\A.
    bool changed = on ? expanded_.insert(Up(path)).second : expanded_.erase(Up(path)) > 0;
    if (changed) ++structure_;
    if (!on && !path_.empty() && Up(path_) != Up(path) && Below(path_, path)) SetPath(path);
  }
  void SetRoot(const std::string& root) {
    std::string c = root.empty() ? std::string() : Canonical(root);
    // Error 76 is raised for a root that is not an existing folder. The root starts expanded,
    // earlier expansions are dropped, and a selection outside the new root is cleared.
    if (!root.empty() && c.empty()) vb::Raise(76, "FolderView");
    root_ = c;
    expanded_.clear();
    if (!root_.empty()) expanded_.insert(Up(root_));
    ++structure_;
    if (!path_.empty() && !InRoot(path_)) Select({});
    ControlAccess::Sync(control_);
  }
  void SetPath(const std::string& path) {
    if (path.empty()) {
      Select({});
      return;
    }
    std::string c = Canonical(path);
    if (c.empty()) vb::Raise(76, "FolderView");
    if (!InRoot(c)) vb::Raise(380, "FolderView");
    for (std::string up = Parent(c); !up.empty() && InRoot(up); up = Parent(up)) Expand(up, true);
    Select(c);
  }
  void Select(const std::string& path) {
    // The new spelling is stored either way, but Changed fires only when the path differs
    // case-insensitively.
    bool changed = Up(path) != Up(path_);
    path_ = path;
    ControlAccess::Sync(control_);
    if (changed) ControlAccess::Changed(control_);
  }
  void NewFolder(const std::string& name) {
    // Error 380 is raised for invalid names, 91 when nothing is selected, 58 when the target
    // already exists and 75 when creation fails. The new folder is then selected, which also
    // expands its parent.
    if (name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string::npos || name == "." || name == "..")
      vb::Raise(380, "FolderView");
    if (path_.empty()) vb::Raise(91, "FolderView");
    std::string target = Join(path_, name);
    if (win::GetFileAttributes(target) != win::INVALID_FILE_ATTRIBUTES) vb::Raise(58, "FolderView");
    if (!win::CreateDirectory(target)) vb::Raise(75, "FolderView");
    ++structure_;
    SetPath(target);
  }

  static std::string PathOf(QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).toString().toStdString(); }
  static void Label(QTreeWidgetItem* item, const std::string& path) {
    // Drive roots are labelled without their backslash, such as "C:". The full path goes in
    // UserRole for `PathOf`.
    std::string name = path.size() <= 3 ? path.substr(0, 2) : path.substr(path.find_last_of('\\') + 1);
    item->setText(0, Q(name));
    item->setData(0, Qt::UserRole, Q(path));
  }
  // The item's children when it is expanded; an expander when it has subfolders.
  void Fill(QTreeWidgetItem* item) {
    std::string path = PathOf(item);
    std::vector<std::string> subs = Subfolders(path);
    item->setChildIndicatorPolicy(subs.empty() ? QTreeWidgetItem::DontShowIndicator : QTreeWidgetItem::ShowIndicator);
    // Items that are already filled are left alone. `syncing_` is raised so that `setExpanded`
    // does not re-enter Expand. The earlier value is restored because Fill recurses and Sync
    // already holds it.
    if (!expanded_.count(Up(path)) || item->childCount() > 0) return;
    bool was = syncing_;
    syncing_ = true;
    for (const std::string& s : subs) {
      auto* child = new QTreeWidgetItem(item);
      Label(child, s);
      Fill(child);
    }
    item->setExpanded(true);
    syncing_ = was;
  }

  Control& control_;
  std::string root_;
  std::string path_;
  std::set<std::string> expanded_;  // upper-cased paths
  // The counter starts at 1, so a new widget, whose missing property reads as 0, is built on its
  // first Sync.
  int structure_ = 1;
  bool syncing_ = false;
};

}  // namespace

bool IsFolderPath(const std::string& path) {
  win::DWORD a = win::GetFileAttributes(path);
  return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY);
}

std::shared_ptr<KindBehavior> MakeFolderView(Control& control) { return std::make_shared<FolderViewKind>(control); }

FolderView& FolderViewOf(Control& control) {
  auto* v = dynamic_cast<FolderViewKind*>(ControlAccess::Behavior(control));
  // Error 13 is raised when the control is not a FolderView.
  if (!v) vb::Raise(13, "FolderView");
  return *v;
}

}  // namespace ui
