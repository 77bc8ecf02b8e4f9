// The tree list: entries below each other, icons from its image collection, selection in the order
// made, and the QTreeWidget that shows them.
#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>

#include "controls_internal.h"
#include "ui/hosted.h"
#include "ui/treelist.h"
#include "vb/error.h"
#include "win/ascii_case.h"

namespace ui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
// Every range error raises the same error, with TreeList as its source.
[[noreturn]] void OutOfBounds() { vb::Raise(kErrIndexOutOfBounds, "TreeList", "Index out of bounds"); }

// Keeps entries in a flat vector; each names its parent by 1-based index, or 0 at the top. order_
// lists selected indexes in the order they were selected. Every change ends in
// ControlAccess::Sync, which rebuilds the widget.
class TreeListKind : public KindBehavior, public TreeList {
 public:
  explicit TreeListKind(Control& c) : control_(c) {}

  // TreeList ------------------------------------------------------------------------------------
  ImageList& Images() override { return images_; }
  long Add(long parent, std::string key, std::string text, int image) override {
    // parent must be 0 or an existing entry, and image must run from 0 (none) to the image count.
    // A non-empty key must not match an existing one exactly. Because a parent is always an
    // earlier entry, Sync can rely on parents coming first. Returns the new 1-based index.
    if (parent < 0 || parent > Count()) OutOfBounds();
    if (image < 0 || image > images_.Count()) OutOfBounds();
    if (!key.empty() && IndexOfKey(key)) vb::Raise(kErrKeyNotUnique, "TreeList", "Key is not unique in collection");
    entries_.push_back(TreeListEntry{std::move(key), std::move(text), {}, image, parent, false});
    ControlAccess::Sync(control_);
    return Count();
  }
  long Count() const override { return static_cast<long>(entries_.size()); }
  const TreeListEntry& Entry(long index) const override {
    if (index < 1 || index > Count()) OutOfBounds();
    return entries_[static_cast<std::size_t>(index - 1)];
  }
  void Clear() override {
    entries_.clear();
    order_.clear();
    ControlAccess::Sync(control_);
  }
  std::vector<long> SelectionOrder() const override { return order_; }
  void UserClick(long index, bool ctrl) override {
    // Raises out of bounds before anything changes.
    Entry(index);
    // Ctrl toggles the entry in multi-select mode; otherwise it becomes the only selection. Sync
    // runs before Clicked, so the handler sees the updated view.
    if (ctrl && multiSelect_) Select(index, !entries_[static_cast<std::size_t>(index - 1)].selected);
    else SelectOnly(index);
    ControlAccess::Sync(control_);
    ControlAccess::Clicked(control_);
  }
  void UserDblClick(long index) override {
    Entry(index);
    // A double click always leaves only this entry selected.
    SelectOnly(index);
    ControlAccess::Sync(control_);
    ControlAccess::DblClicked(control_);
  }

  // By name ---------------------------------------------------------------------------------------
  bool Has(const std::string& p) const override {
    std::string arg, rest;
    // The path is matched against lower-case names; items, images and selitems may carry an
    // argument and a member after them.
    return p == "multiselect" || p == "selcount" || PropertyPath(p, "items", &arg, &rest) ||
           PropertyPath(p, "images", &arg, &rest) || PropertyPath(p, "selitems", &arg, &rest);
  }
  std::vector<std::string> Names() const override { return {"MultiSelect", "Items", "Images", "SelCount", "SelItems"}; }
  bool Get(const std::string& p, com::Variant& out) const override {
    std::string arg, rest;
    if (p == "multiselect") {
      out = multiSelect_;
    } else if (p == "selcount") {
      out = static_cast<std::int32_t>(order_.size());
    } else if (PropertyPath(p, "selitems", &arg, &rest) && rest.empty()) {
      long n = Number(arg);
      if (n < 1 || n > static_cast<long>(order_.size())) OutOfBounds();
      out = static_cast<std::int32_t>(order_[static_cast<std::size_t>(n - 1)]);
    } else if (PropertyPath(p, "images", &arg, &rest) && arg.empty() && rest == "count") {
      out = static_cast<std::int32_t>(images_.Count());
    } else if (PropertyPath(p, "items", &arg, &rest)) {
      if (arg.empty() && rest == "count") {
        out = static_cast<std::int32_t>(Count());
        return true;
      }
      // items(arg) takes a number or a key; with no member it reads the text.
      long i = Find(arg);
      const TreeListEntry& e = Entry(i);
      if (rest == "text" || rest.empty()) out = e.text;
      else if (rest == "key") out = e.key;
      else if (rest == "tag") out = e.tag;
      else if (rest == "image") out = static_cast<std::int32_t>(e.image);
      else if (rest == "selected") out = e.selected;
      else if (rest == "parent") out = static_cast<std::int32_t>(e.parent);
      else if (rest == "index") out = static_cast<std::int32_t>(i);
      else NoMember(p);
    } else {
      return false;
    }
    return true;
  }
  bool Let(const std::string& p, const com::Variant& value) override {
    std::string arg, rest;
    if (p == "multiselect") {
      multiSelect_ = value.ToBool();
    } else if (PropertyPath(p, "items", &arg, &rest) && !arg.empty()) {
      long i = Find(arg);
      TreeListEntry& e = entries_[static_cast<std::size_t>(i - 1)];
      if (rest == "text" || rest.empty()) {
        e.text = value.ToString();
      } else if (rest == "tag") {
        e.tag = value.ToString();
      } else if (rest == "image") {
        int image = value.ToInteger();
        if (image < 0 || image > images_.Count()) OutOfBounds();
        e.image = image;
      } else if (rest == "selected") {
        // Selecting in single-select mode clears every other entry first; deselecting, or any
        // change in multi-select mode, touches only this entry.
        if (value.ToBool() && !multiSelect_) SelectOnly(i);
        else Select(i, value.ToBool());
      } else if (rest == "key" || rest == "parent" || rest == "index") {
        vb::Raise(383, "TreeList", "'" + rest + "' property is read-only");
      } else {
        NoMember(p);
      }
    } else if (Has(p)) {
      // Known names that cannot be written here, such as selcount or images, raise 383.
      vb::Raise(383, "TreeList", "'" + p + "' property is read-only");
    } else {
      return false;
    }
    ControlAccess::Sync(control_);
    return true;
  }

  // View ----------------------------------------------------------------------------------------
  QWidget* CreateWidget(QWidget* parent) override {
    auto* t = new QTreeWidget(parent);
    t->setHeaderHidden(true);
    // Qt selection is off: selected entries are painted in Sync with the highlight brushes, and
    // clicks go through UserClick so order_ stays right.
    t->setSelectionMode(QAbstractItemView::NoSelection);
    QObject::connect(t, &QTreeWidget::itemClicked, t, [this](QTreeWidgetItem* item, int) {
      CallbackScope scope;
      // UserRole holds the entry's 1-based index, set in Sync.
      UserClick(item->data(0, Qt::UserRole).toLongLong(), (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this](QTreeWidgetItem* item, int) {
      CallbackScope scope;
      UserDblClick(item->data(0, Qt::UserRole).toLongLong());
    });
    return t;
  }
  void Sync(QWidget* widget) override {
    auto* t = static_cast<QTreeWidget*>(widget);
    // Rebuilds every item from scratch; the icon size comes from the first image.
    t->clear();
    if (images_.Count()) t->setIconSize(images_.Item(1).impl()->size);
    std::vector<QTreeWidgetItem*> made;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const TreeListEntry& e = entries_[i];
      // made[i] is the item of entry i+1, and the parent's item already exists because parents
      // precede children.
      auto* w = e.parent ? new QTreeWidgetItem(made[static_cast<std::size_t>(e.parent - 1)]) : new QTreeWidgetItem(t);
      w->setText(0, Q(e.text));
      w->setData(0, Qt::UserRole, static_cast<qlonglong>(i + 1));
      if (e.image) w->setIcon(0, IconOf(images_.Item(e.image)));
      if (e.selected) {
        w->setBackground(0, t->palette().highlight());
        w->setForeground(0, t->palette().highlightedText());
      }
      made.push_back(w);
    }
    // After each rebuild all entries are shown expanded.
    t->expandAll();
  }

 private:
  [[noreturn]] static void NoMember(const std::string& p) {
    vb::Raise(438, "TreeList", "Object doesn't support this property or method: " + p);
  }
  static long Number(const std::string& arg) {
    // Digits only, else error 13. Only the first nine digits are read, so stol cannot overflow:
    // "1234567890" becomes 123456789.
    if (arg.empty() || !std::all_of(arg.begin(), arg.end(), [](unsigned char c) { return std::isdigit(c); }))
      vb::Raise(13, "TreeList");
    return std::stol(arg.substr(0, 9));
  }
  long IndexOfKey(const std::string& key) const {
    // Exact, case-sensitive match; 0 means absent, since indexes start at 1.
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].key == key) return static_cast<long>(i + 1);
    return 0;
  }
  long Find(const std::string& arg) const {
    // A leading digit makes the whole argument a number. Otherwise keys are lowered before
    // comparing, so "Root" is found by "root"; an empty argument never matches and raises Element
    // not found.
    if (!arg.empty() && std::isdigit(static_cast<unsigned char>(arg[0]))) return Number(arg);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::string k = win::ToAsciiLower(entries_[i].key);
      if (!arg.empty() && k == arg) return static_cast<long>(i + 1);
    }
    vb::Raise(kErrElementNotFound, "TreeList", "Element not found");
  }
  void Select(long index, bool on) {
    entries_[static_cast<std::size_t>(index - 1)].selected = on;
    // Removing before appending makes a reselect move the index to the end: order [3,1] with
    // Select(3,true) gives [1,3].
    order_.erase(std::remove(order_.begin(), order_.end(), index), order_.end());
    if (on) order_.push_back(index);
  }
  void SelectOnly(long index) {
    // Clears every flag and the order, leaving index as the only selected entry.
    for (auto& e : entries_) e.selected = false;
    order_.clear();
    Select(index, true);
  }

  Control& control_;
  ImageList images_;
  std::vector<TreeListEntry> entries_;
  std::vector<long> order_;
  bool multiSelect_ = false;
};

}  // namespace

std::shared_ptr<KindBehavior> MakeTreeList(Control& control) { return std::make_shared<TreeListKind>(control); }

TreeList& TreeListOf(Control& control) {
  auto* k = dynamic_cast<TreeListKind*>(ControlAccess::Behavior(control));
  // Raises 13 when the control's behaviour is not a tree list.
  if (!k) vb::Raise(13, "TreeList");
  return *k;
}

}  // namespace ui
