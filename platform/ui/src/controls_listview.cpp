// The list view: items and columns, their paths by name, and the QTreeWidget that shows them.
#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>

#include "controls_internal.h"
#include "ui/hosted.h"
#include "ui/imagelist.h"
#include "ui/listview.h"
#include "vb/error.h"
#include "win/ascii_case.h"

namespace ui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
[[noreturn]] void OutOfBounds() { vb::Raise(kErrIndexOutOfBounds, "ListView", "Index out of bounds"); }

bool IsNumber(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

class ListViewKind : public KindBehavior, public ListView {
 public:
  explicit ListViewKind(Control& c) : control_(c) {}

  // ListView ------------------------------------------------------------------------------------
  ColumnHeader& AddColumn(std::string key, std::string text, int width) override {
    columns_.push_back(ColumnHeader{std::move(key), std::move(text), width});
    Refresh();
    return columns_.back();
  }
  long ColumnCount() const override { return static_cast<long>(columns_.size()); }
  ListItem& AddItem(long index, std::string key, std::string text, int icon, int smallIcon) override {
    if (index < 0 || index > Count() + 1) OutOfBounds();
    if (!key.empty() && IndexOfKey(key)) vb::Raise(kErrKeyNotUnique, "ListView", "Key is not unique in collection");
    if (index == 0) index = Count() + 1;
    auto it = items_.insert(items_.begin() + (index - 1), std::make_unique<ListItem>());
    ListItem& item = **it;
    item.key = std::move(key);
    item.text = std::move(text);
    item.icon = icon;
    item.smallIcon = smallIcon;
    if (current_ >= index) ++current_;
    Refresh();
    return item;
  }
  long Count() const override { return static_cast<long>(items_.size()); }
  ListItem& Item(long index) override {
    if (index < 1 || index > Count()) OutOfBounds();
    return *items_[static_cast<std::size_t>(index - 1)];
  }
  long IndexOfKey(const std::string& key) const override {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (!key.empty() && items_[i]->key == key) return static_cast<long>(i + 1);
    return 0;
  }
  void Remove(long index) override {
    Item(index);
    items_.erase(items_.begin() + (index - 1));
    if (current_ == index) current_ = 0;
    else if (current_ > index) --current_;
    Refresh();
  }
  void Clear() override {
    items_.clear();
    current_ = 0;
    Refresh();
  }
  std::vector<long> Selected() const override {
    std::vector<long> out;
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i]->selected) out.push_back(static_cast<long>(i + 1));
    return out;
  }
  long SelectedIndex() const override { return current_; }
  void Refresh() override { ControlAccess::Sync(control_); }
  void UserClick(long index, bool ctrl) override {
    ListItem& item = Item(index);
    if (ctrl && multiSelect_) {
      item.selected = !item.selected;
    } else {
      for (auto& i : items_) i->selected = false;
      item.selected = true;
    }
    current_ = index;
    Refresh();
    if (onItemClick) {
      auto h = onItemClick;
      h(index);
    }
  }

  // By name ---------------------------------------------------------------------------------------
  bool Has(const std::string& p) const override {
    std::string arg, rest;
    return p == "view" || p == "multiselect" || p == "icons" || p == "smallicons" || PropertyPath(p, "listitems", &arg, &rest) ||
           PropertyPath(p, "columnheaders", &arg, &rest) || PropertyPath(p, "selecteditem", &arg, &rest);
  }
  std::vector<std::string> Names() const override {
    return {"View", "MultiSelect", "Icons", "SmallIcons", "ListItems", "ColumnHeaders", "SelectedItem"};
  }
  bool Get(const std::string& p, com::Variant& out) const override {
    auto* self = const_cast<ListViewKind*>(this);
    std::string arg, rest;
    if (p == "view") {
      out = static_cast<std::int16_t>(view_);
    } else if (p == "multiselect") {
      out = multiSelect_;
    } else if (p == "icons" || p == "smallicons") {
      out = p == "icons" ? icons_ : smallIcons_;
    } else if (PropertyPath(p, "listitems", &arg, &rest)) {
      if (arg.empty() && rest == "count") out = static_cast<std::int32_t>(Count());
      else out = self->ItemProperty(self->Item(self->Find(arg)), self->Find(arg), rest, nullptr);
    } else if (PropertyPath(p, "selecteditem", &arg, &rest)) {
      if (!current_) vb::Raise(91, "ListView");
      out = self->ItemProperty(self->Item(current_), current_, rest.empty() ? "text" : rest, nullptr);
    } else if (PropertyPath(p, "columnheaders", &arg, &rest)) {
      if (arg.empty() && rest == "count") {
        out = static_cast<std::int32_t>(ColumnCount());
      } else {
        const ColumnHeader& c = self->Column(arg);
        if (rest == "text" || rest.empty()) out = c.text;
        else if (rest == "key") out = c.key;
        else if (rest == "width") out = static_cast<float>(c.width);
        else NoMember(p);
      }
    } else {
      return false;
    }
    return true;
  }
  bool Let(const std::string& p, const com::Variant& value) override {
    std::string arg, rest;
    if (p == "view") {
      int v = value.ToInteger();
      if (v < lvwIcon || v > lvwReport) vb::Raise(380, "ListView");
      view_ = v;
    } else if (p == "multiselect") {
      multiSelect_ = value.ToBool();
    } else if (p == "icons" || p == "smallicons") {
      // the name of an ImageList control of the form ("" for none)
      std::string name = value.ToString();
      FormImageList(control_.Parent(), name);
      (p == "icons" ? icons_ : smallIcons_) = name;
      Refresh();
    } else if (PropertyPath(p, "listitems", &arg, &rest)) {
      if (arg.empty()) vb::Raise(383, "ListView", "'ListItems' property is read-only");
      long index = Find(arg);
      ItemProperty(Item(index), index, rest, &value);
    } else if (PropertyPath(p, "columnheaders", &arg, &rest)) {
      ColumnHeader& c = Column(arg);
      if (rest == "text" || rest.empty()) c.text = value.ToString();
      else if (rest == "width") c.width = std::max<int>(0, value.ToInteger());
      else NoMember(p);
    } else if (PropertyPath(p, "selecteditem", &arg, &rest)) {
      vb::Raise(383, "ListView", "'SelectedItem' property is read-only");
    } else {
      return false;
    }
    return true;
  }

  // View ----------------------------------------------------------------------------------------
  QWidget* CreateWidget(QWidget* parent) override {
    auto* t = new QTreeWidget(parent);
    t->setRootIsDecorated(false);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    QObject::connect(t, &QTreeWidget::itemClicked, t, [this, t](QTreeWidgetItem* item, int) {
      CallbackScope scope;
      long index = t->indexOfTopLevelItem(item) + 1;
      if (index >= 1) UserClick(index, (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
    });
    return t;
  }
  void Sync(QWidget* widget) override {
    auto* t = static_cast<QTreeWidget*>(widget);
    int columns = std::max(1, static_cast<int>(columns_.size()));
    t->setColumnCount(columns);
    QStringList headers;
    for (const auto& c : columns_) headers << Q(c.text);
    t->setHeaderLabels(headers);
    t->setHeaderHidden(view_ != lvwReport || columns_.empty());
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) t->setColumnWidth(i, columns_[static_cast<std::size_t>(i)].width);
    t->clear();
    const ImageList* images = nullptr;
    try {
      images = FormImageList(control_.Parent(), view_ == lvwIcon ? icons_ : smallIcons_);
    } catch (const vb::Error&) {
      images = nullptr;  // the image list went
    }
    if (images && images->Count()) t->setIconSize(images->Item(1).impl()->size);
    for (const auto& item : items_) {
      auto* w = new QTreeWidgetItem(t);
      w->setText(0, Q(item->text));
      int image = view_ == lvwIcon ? item->icon : item->smallIcon;
      if (images && image >= 1 && image <= images->Count()) w->setIcon(0, IconOf(images->Item(image)));
      for (int j = 1; j < columns && j <= static_cast<int>(item->subItems.size()); ++j)
        w->setText(j, Q(item->subItems[static_cast<std::size_t>(j - 1)]));
      if (item->selected) {
        w->setBackground(0, t->palette().highlight());
        w->setForeground(0, t->palette().highlightedText());
      }
    }
  }

 private:
  [[noreturn]] static void NoMember(const std::string& p) {
    vb::Raise(438, "ListView", "Object doesn't support this property or method: " + p);
  }
  long Find(const std::string& arg) {
    if (IsNumber(arg)) return std::stol(arg.substr(0, 9));
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (!arg.empty() && win::ToAsciiLower(items_[i]->key) == arg) return static_cast<long>(i + 1);
    vb::Raise(kErrElementNotFound, "ListView", "Element not found");
  }
  ColumnHeader& Column(const std::string& arg) {
    if (IsNumber(arg)) {
      long i = std::stol(arg.substr(0, 9));
      if (i < 1 || i > ColumnCount()) OutOfBounds();
      return columns_[static_cast<std::size_t>(i - 1)];
    }
    for (auto& c : columns_)
      if (!arg.empty() && win::ToAsciiLower(c.key) == arg) return c;
    vb::Raise(kErrElementNotFound, "ListView", "Element not found");
  }
  // Reads (value null) or sets one property of an item.
  com::Variant ItemProperty(ListItem& item, long index, const std::string& rest, const com::Variant* value) {
    std::string arg, sub;
    if (PropertyPath(rest, "subitems", &arg, &sub) && sub.empty()) {
      if (!IsNumber(arg)) vb::Raise(13, "ListView");
      long j = std::stol(arg.substr(0, 9));
      if (j < 1 || j >= std::max<long>(ColumnCount(), 1)) vb::Raise(380, "ListView");
      auto& subs = item.subItems;
      if (value) {
        if (subs.size() < static_cast<std::size_t>(j)) subs.resize(static_cast<std::size_t>(j));
        subs[static_cast<std::size_t>(j - 1)] = value->ToString();
        return {};
      }
      return subs.size() >= static_cast<std::size_t>(j) ? subs[static_cast<std::size_t>(j - 1)] : std::string();
    }
    if (rest == "text" || rest.empty()) {
      if (!value) return item.text;
      item.text = value->ToString();
    } else if (rest == "key") {
      if (!value) return item.key;
      std::string k = value->ToString();
      long other = IndexOfKey(k);
      if (other && other != index) vb::Raise(kErrKeyNotUnique, "ListView", "Key is not unique in collection");
      item.key = k;
    } else if (rest == "tag") {
      if (!value) return item.tag;
      item.tag = value->ToString();
    } else if (rest == "index") {
      if (!value) return static_cast<std::int32_t>(index);
      vb::Raise(383, "ListView", "'Index' property is read-only");
    } else if (rest == "icon" || rest == "smallicon") {
      int& field = rest == "icon" ? item.icon : item.smallIcon;
      if (!value) return static_cast<std::int32_t>(field);
      field = value->ToInteger();
    } else if (rest == "selected") {
      if (!value) return item.selected;
      bool on = value->ToBool();
      if (on && !multiSelect_)
        for (auto& i : items_) i->selected = false;
      item.selected = on;
      if (on) current_ = index;
    } else {
      NoMember(rest);
    }
    return {};
  }

  Control& control_;
  std::vector<ColumnHeader> columns_;
  std::vector<std::unique_ptr<ListItem>> items_;
  long current_ = 0;
  int view_ = lvwIcon;
  bool multiSelect_ = false;
  std::string icons_, smallIcons_;
};

}  // namespace

bool PropertyPath(const std::string& p, const std::string& name, std::string* arg, std::string* rest) {
  if (p.compare(0, name.size(), name) != 0) return false;
  std::size_t at = name.size();
  arg->clear();
  if (at < p.size() && p[at] == '(') {
    std::size_t close = p.find(')', at);
    if (close == std::string::npos) return false;
    *arg = p.substr(at + 1, close - at - 1);
    if (arg->size() >= 2 && arg->front() == '"' && arg->back() == '"') *arg = arg->substr(1, arg->size() - 2);
    at = close + 1;
  }
  if (at == p.size()) {
    rest->clear();
    return true;
  }
  if (p[at] != '.') return false;
  *rest = p.substr(at + 1);
  return true;
}

std::shared_ptr<KindBehavior> MakeListView(Control& control) { return std::make_shared<ListViewKind>(control); }

ListView& ListViewOf(Control& control) {
  auto* lv = dynamic_cast<ListViewKind*>(ControlAccess::Behavior(control));
  if (!lv) vb::Raise(13, "ListView");
  return *lv;
}

}  // namespace ui
