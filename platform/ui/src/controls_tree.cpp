// The tree control's stand-in: the node model and its QTreeWidget view.
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTreeWidget>

#include <algorithm>
#include <unordered_map>

#include "controls_internal.h"
#include "ui/app.h"
#include "ui/treeview.h"
#include "vb/error.h"

namespace ui {

// Gives the view and the helpers in this file access to TreeControl and TreeNode internals. The
// Quietly setters change a node field without calling nodeChanged, so a change that came from the
// widget is not pushed back into it.
struct TreeViewAccess {
  static void Clicked(TreeControl& t, TreeNode& n, bool ctrl) { t.UserClick(n, ctrl); }
  static bool Syncing(const TreeControl& t) { return t.syncing(); }
  // Runs onBeforeLabelEdit and returns true when the handler left cancel false, or when no handler
  // is set.
  static bool BeforeEdit(TreeControl& t, TreeNode& n) {
    bool cancel = false;
    if (t.onBeforeLabelEdit) t.onBeforeLabelEdit(n, cancel);
    return !cancel;
  }
  static void SetExpandedQuietly(TreeNode& n, bool on) { n.expanded_ = on; }
  static void SetTextQuietly(TreeNode& n, std::string text) { n.text_ = std::move(text); }
  static const std::vector<std::unique_ptr<TreeNode>>& Nodes(const TreeControl& t) { return t.nodes_; }
  static const Picture& Background(const TreeControl& t) { return t.picture_; }
};

namespace {

// Converts with the explicit byte count, so a string with embedded zero bytes is taken whole
// rather than cut at the first one.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Mirrors TreeControl's nodes as QTreeWidgetItems. items_ maps each node to its item, and each
// item stores its node's address in column 0's UserRole so NodeOf can map back. Selection, label
// editing and dragging follow the tree's own rules instead of Qt's defaults.
class TreeWidgetView : public QTreeWidget {
 public:
  // The view's signals reach the tree through connections that end with it (its Life).
  TreeWidgetView(TreeControl* tree, QObject* life, QWidget* parent) : QTreeWidget(parent), tree_(tree) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Editing opens only through F2 in keyPressEvent, after onBeforeLabelEdit has agreed.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    // Expands and collapses made by the user are written back to the node; those caused by
    // UpdateItem are dropped by the updating_ check in expandedChanged.
    connect(this, &QTreeWidget::itemExpanded, life, [this](QTreeWidgetItem* i) { expandedChanged(i, true); });
    connect(this, &QTreeWidget::itemCollapsed, life, [this](QTreeWidgetItem* i) { expandedChanged(i, false); });
    // A finished inline edit lands here. The text is stored without nodeChanged, so the item is
    // not rewritten and UserEditLabel's handler is not asked again.
    connect(this, &QTreeWidget::itemChanged, life, [this](QTreeWidgetItem* i, int) {
      if (updating_ || TreeViewAccess::Syncing(*tree_)) return;
      if (TreeNode* n = NodeOf(i)) TreeViewAccess::SetTextQuietly(*n, i->text(0).toStdString());
    });
  }

  static TreeNode* NodeOf(QTreeWidgetItem* item) {
    // Items not made by AddItem carry no UserRole value, which converts to 0 and so yields a null
    // node.
    return item ? reinterpret_cast<TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
  }
  QTreeWidgetItem* ItemOf(const TreeNode* n) const {
    auto it = items_.find(n);
    return it == items_.end() ? nullptr : it->second;
  }

  // Items are made in nodes_ order; insert always appends a child after its parent, so each
  // parent's item exists before its children look it up. The second pass reapplies text, icon,
  // expansion and selection once every item exists.
  void Rebuild() {
    Guard g(this);
    clear();
    items_.clear();
    for (const auto& n : TreeViewAccess::Nodes(*tree_)) AddItem(*n);
    for (const auto& n : TreeViewAccess::Nodes(*tree_)) UpdateItem(*n);
    SyncSelection();
    SyncLook();
  }
  void AddItem(TreeNode& n) {
    Guard g(this);
    // The item is placed at the top level when the node has no parent or its parent has no item.
    QTreeWidgetItem* parent = n.Parent() ? ItemOf(n.Parent()) : nullptr;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&n)));
    items_[&n] = item;
    UpdateItem(n);
  }
  void UpdateItem(TreeNode& n) {
    QTreeWidgetItem* item = ItemOf(&n);
    if (!item) return;
    Guard g(this);
    item->setText(0, Q(n.Text()));
    int image = n.Image();
    ImageCollection& images = n.Tree().Images();
    // image is a 1-based index into the tree's image collection; 0, a negative value or one past
    // Count() clears the icon. With 3 images, 4 clears it.
    if (image >= 1 && image <= images.Count() && images.Item(image).picture)
      item->setIcon(0, images.Item(image).picture.impl()->icon);
    else
      item->setIcon(0, QIcon());
    // Only set when it differs, so no needless itemExpanded or itemCollapsed signal is sent; the
    // Guard makes any such signal ignored anyway.
    if (item->isExpanded() != n.Expanded()) item->setExpanded(n.Expanded());
    item->setSelected(n.Selected());
  }
  // subtree must start with its root, as TreeNode::Subtree returns it. Deleting the root item also
  // deletes every child item, so for the rest only the map entries are erased.
  void RemoveItems(const std::vector<TreeNode*>& subtree) {
    Guard g(this);
    QTreeWidgetItem* top = subtree.empty() ? nullptr : ItemOf(subtree.front());
    for (TreeNode* n : subtree) items_.erase(n);
    delete top;
  }
  void SyncSelection() {
    Guard g(this);
    for (auto& [n, item] : items_) item->setSelected(n->Selected());
    QTreeWidgetItem* cur = ItemOf(tree_->SelectedItem());
    // NoUpdate moves the current item without letting Qt change the selection that was just copied
    // from the nodes.
    if (cur) setCurrentItem(cur, 0, QItemSelectionModel::NoUpdate);
  }
  // Fills the Base role with the background picture, else the application's Base brush. With
  // HideSelection on, an unfocused tree paints selected rows in Base and Text colours so the
  // selection vanishes; with it off, they keep the active highlight colours.
  void SyncLook() {
    QPalette p = palette();
    if (const Picture& pic = TreeViewAccess::Background(*tree_))
      p.setBrush(QPalette::Base, QBrush(pic.impl()->pixmap));
    else
      p.setBrush(QPalette::Base, QApplication::palette().brush(QPalette::Base));
    QBrush highlight = QApplication::palette().brush(QPalette::Active, QPalette::Highlight);
    QBrush text = QApplication::palette().brush(QPalette::Active, QPalette::HighlightedText);
    if (tree_->HideSelection()) {
      p.setBrush(QPalette::Inactive, QPalette::Highlight, p.brush(QPalette::Active, QPalette::Base));
      p.setBrush(QPalette::Inactive, QPalette::HighlightedText, p.brush(QPalette::Active, QPalette::Text));
    } else {
      p.setBrush(QPalette::Inactive, QPalette::Highlight, highlight);
      p.setBrush(QPalette::Inactive, QPalette::HighlightedText, text);
    }
    setPalette(p);
  }

 protected:
  // Left clicks on an item go to TreeControl::UserClick instead of Qt's selection, so the
  // multiSelect rules and onNodeClick stay in the tree; SyncSelection then repaints the result.
  void mousePressEvent(QMouseEvent* e) override {
    CallbackScope scope;
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    TreeNode* n = NodeOf(item);
    // the branch indicator left of the item expands and collapses as usual
    if (!n || e->button() != Qt::LeftButton || e->position().toPoint().x() < visualItemRect(item).left()) {
      QTreeWidget::mousePressEvent(e);
      return;
    }
    // Kept so mouseMoveEvent can measure the drag distance from the press point.
    dragStart_ = e->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    TreeViewAccess::Clicked(*tree_, *n, (e->modifiers() & Qt::ControlModifier) != 0);
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // A drag starts once the pointer has moved more than 8 pixels in Manhattan distance from the
    // press: going from (10,10) to (15,14) is 5+4=9, so it starts.
    if ((e->buttons() & Qt::LeftButton) && (e->position().toPoint() - dragStart_).manhattanLength() > 8) {
      if (TreeNode* n = NodeOf(itemAt(dragStart_))) {
        CallbackScope scope;
        // The far-off point has no item under it, so later moves in the same press start nothing
        // more; a press starts at most one drag.
        dragStart_ = QPoint(-1000, -1000);
        // onBeforeDrag may cancel; otherwise Qt's drag runs as a copy.
        if (tree_->UserDrag(*n)) QTreeWidget::startDrag(Qt::CopyAction);
      }
      return;
    }
    QTreeWidget::mouseMoveEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    CallbackScope scope;
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    // Qt's handling runs first, so the expand or collapse from a double click has happened before
    // onNodeDblClick runs.
    QTreeWidget::mouseDoubleClickEvent(e);
    if (TreeNode* n = NodeOf(item)) tree_->UserDoubleClick(*n);
  }
  void keyPressEvent(QKeyEvent* e) override {
    CallbackScope scope;
    TreeNode* cur = tree_->SelectedItem();
    // F2 on the current node opens the inline editor only if onBeforeLabelEdit does not cancel;
    // the key is consumed either way.
    if (e->key() == Qt::Key_F2 && cur) {
      if (TreeViewAccess::BeforeEdit(*tree_, *cur))
        if (QTreeWidgetItem* item = ItemOf(cur)) {
          item->setFlags(item->flags() | Qt::ItemIsEditable);
          editItem(item, 0);
        }
      e->accept();
      return;
    }
    if (e->key() == Qt::Key_Delete && cur) {
      // Asks onBeforeDelete and, unless it cancels, removes the node's whole subtree; cur must not
      // be used after this.
      tree_->UserDelete(*cur);
      e->accept();
      return;
    }
    // Moves from Qt's current item to the visible item above or below and selects it like a plain
    // click, so onNodeClick fires and any multi-selection shrinks to that one node. At the first
    // or last item there is no neighbour and nothing changes.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && currentItem()) {
      QTreeWidgetItem* next = e->key() == Qt::Key_Up ? itemAbove(currentItem()) : itemBelow(currentItem());
      if (TreeNode* n = NodeOf(next)) TreeViewAccess::Clicked(*tree_, *n, false);
      e->accept();
      return;
    }
    QTreeWidget::keyPressEvent(e);
  }
  void focusInEvent(QFocusEvent* e) override {
    // The base handler runs first; UserFocus acts only on a change, so a repeated focus event is
    // dropped.
    QTreeWidget::focusInEvent(e);
    CallbackScope scope;
    tree_->UserFocus(true);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QTreeWidget::focusOutEvent(e);
    CallbackScope scope;
    tree_->UserFocus(false);
  }

 private:
  // Sets updating_ for its scope and restores the earlier value rather than false. Nested Guards,
  // such as Rebuild calling AddItem, therefore leave it set until the outermost one ends.
  struct Guard {
    explicit Guard(TreeWidgetView* v) : v(v), was(v->updating_) { v->updating_ = true; }
    ~Guard() { v->updating_ = was; }
    TreeWidgetView* v;
    bool was;
  };
  void expandedChanged(QTreeWidgetItem* i, bool on) {
    if (updating_) return;
    if (TreeNode* n = NodeOf(i)) TreeViewAccess::SetExpandedQuietly(*n, on);
  }
  TreeControl* tree_;
  // Holds only nodes added through AddItem since the last Rebuild.
  std::unordered_map<const TreeNode*, QTreeWidgetItem*> items_;
  bool updating_ = false;
  // (-1000,-1000) means no press on record.
  QPoint dragStart_{-1000, -1000};
};

// Valid only for widgets made by CreateView; it is null when no view exists, and every caller
// checks for that.
TreeWidgetView* ViewOf(const TreeControl& t) { return static_cast<TreeWidgetView*>(t.widget()); }

}  // namespace

// TreeNode -----------------------------------------------------------------------------------

void TreeNode::SetText(std::string text) {
  text_ = std::move(text);
  // nodeChanged updates the view's item and does nothing when there is no view.
  tree_->nodeChanged(*this);
}

long TreeNode::Index() const { return index_; }

void TreeNode::SetImage(int index) {
  image_ = index;
  tree_->nodeChanged(*this);
}

// Unlike the other setters this one does not notify the view, and UpdateItem does not read it.
void TreeNode::SetSelectedImage(int index) { selectedImage_ = index; }

void TreeNode::SetExpanded(bool on) {
  expanded_ = on;
  tree_->nodeChanged(*this);
}

void TreeNode::SetSelected(bool on) {
  // In single-select mode, selecting first clears every other node; deselecting leaves current_ as
  // it was.
  if (on && !tree_->multiSelect_)
    for (const auto& n : tree_->nodes_) n->selected_ = false;
  selected_ = on;
  if (on) tree_->current_ = this;
  if (TreeWidgetView* v = ViewOf(*tree_)) v->SyncSelection();
}

TreeNode* TreeNode::Next() const {
  // For a top-level node the siblings are all parentless nodes in insertion order, gathered on
  // each call. The last sibling has no next and gets null.
  const std::vector<TreeNode*>* siblings = nullptr;
  std::vector<TreeNode*> roots;
  if (parent_) {
    siblings = &parent_->children_;
  } else {
    for (const auto& n : tree_->nodes_)
      if (!n->parent_) roots.push_back(n.get());
    siblings = &roots;
  }
  auto it = std::find(siblings->begin(), siblings->end(), this);
  if (it == siblings->end() || ++it == siblings->end()) return nullptr;
  return *it;
}

// Breadth-first: the node itself, then its children, then theirs. For A with children B and C, and
// B with child D, it gives A, B, C, D. The vector grows while it is walked, so indexes are used
// rather than iterators.
std::vector<TreeNode*> TreeNode::Subtree() {
  std::vector<TreeNode*> out{this};
  for (std::size_t i = 0; i < out.size(); ++i)
    for (TreeNode* c : out[i]->children_) out.push_back(c);
  return out;
}

// TreeControl --------------------------------------------------------------------------------

TreeControl::TreeControl(std::string name) : HostedControl(std::move(name)) {
  // Any change to the image collection refreshes the control so the icons follow it.
  images_.SetChangeHandler([this] { Refresh(); });
}

TreeControl::~TreeControl() = default;

TreeNode& TreeControl::AddNode(std::string_view relativeKey, std::string key, std::string text, int image,
                               int selectedImage) {
  TreeNode* parent = nullptr;
  // An empty relativeKey adds a top-level node; a key that names no node raises Element not found.
  if (!relativeKey.empty()) {
    parent = FindNode(relativeKey);
    if (!parent) vb::Raise(kErrElementNotFound, Name(), "Element not found");
  }
  return insert(parent, std::move(key), std::move(text), image, selectedImage);
}

TreeNode& TreeControl::AddNode(TreeNode& relative, std::string key, std::string text, int image, int selectedImage) {
  // A node from another tree is refused as if it were missing.
  if (relative.tree_ != this) vb::Raise(kErrElementNotFound, Name(), "Element not found");
  return insert(&relative, std::move(key), std::move(text), image, selectedImage);
}

TreeNode& TreeControl::insert(TreeNode* parent, std::string key, std::string text, int image, int selectedImage) {
  // The node is appended before the key check so byKey_ can hold its address. On a duplicate it is
  // popped again, leaving nodes_ as it was. Empty keys are never registered, so any number of
  // nodes may share them.
  nodes_.push_back(std::unique_ptr<TreeNode>(new TreeNode(this, std::move(key), std::move(text))));
  TreeNode& n = *nodes_.back();
  // The key is checked as it is taken: one look-up.
  if (!n.key_.empty() && !byKey_.Insert(&n)) {
    nodes_.pop_back();
    vb::Raise(kErrKeyNotUnique, Name(), "Key is not unique in collection");
  }
  // The 1-based position just taken: the third node gets 3.
  n.index_ = NodeCount();
  n.image_ = image;
  n.selectedImage_ = selectedImage;
  n.parent_ = parent;
  if (parent) parent->children_.push_back(&n);
  // The parent's item already exists because the parent was inserted earlier.
  if (TreeWidgetView* v = ViewOf(*this)) v->AddItem(n);
  return n;
}

TreeNode& TreeControl::Node(long index) const {
  // 1-based: both 0 and Count()+1 raise.
  if (index < 1 || index > NodeCount()) vb::Raise(kErrIndexOutOfBounds, Name(), "Index out of bounds");
  return *nodes_[static_cast<std::size_t>(index - 1)];
}

TreeNode* TreeControl::FindNode(std::string_view key) const {
  if (key.empty()) return nullptr;
  return byKey_.Find(key);
}

void TreeControl::removeFromParent(TreeNode* node) {
  if (!node->parent_) return;
  auto& c = node->parent_->children_;
  c.erase(std::remove(c.begin(), c.end(), node), c.end());
}

void TreeControl::RemoveNode(long index) {
  // View items go first, while items_ still maps the nodes. Then the node leaves its parent's
  // children, current_ and keys are cleared across the subtree, the nodes are freed, and all
  // indexes are renumbered. Removing node 2 of five, with node 4 as its child, turns the old 1, 3
  // and 5 into 1, 2 and 3.
  TreeNode& node = Node(index);
  std::vector<TreeNode*> subtree = node.Subtree();
  if (TreeWidgetView* v = ViewOf(*this)) v->RemoveItems(subtree);
  removeFromParent(&node);
  for (TreeNode* n : subtree) {
    if (n == current_) current_ = nullptr;
    if (!n->key_.empty()) byKey_.Erase(n->key_);
  }
  nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(),
                              [&](const std::unique_ptr<TreeNode>& p) {
                                return std::find(subtree.begin(), subtree.end(), p.get()) != subtree.end();
                              }),
               nodes_.end());
  for (std::size_t i = 0; i < nodes_.size(); ++i) nodes_[i]->index_ = static_cast<long>(i + 1);
}

void TreeControl::ClearNodes() {
  current_ = nullptr;
  byKey_.Clear();
  nodes_.clear();
  Refresh();
}

void TreeControl::SetSelectedItem(TreeNode* node) {
  // A node from another tree raises 380; null only drops current_ and keeps the selected flags.
  if (node && &node->Tree() != this) vb::Raise(380, Name());
  if (node) {
    node->SetSelected(true);
  } else {
    current_ = nullptr;
  }
}

std::vector<TreeNode*> TreeControl::SelectedNodes() const {
  std::vector<TreeNode*> out;
  for (const auto& n : nodes_)
    if (n->selected_) out.push_back(n.get());
  return out;
}

void TreeControl::ClearSelected() {
  for (const auto& n : nodes_) n->selected_ = false;
  if (TreeWidgetView* v = ViewOf(*this)) v->SyncSelection();
}

void TreeControl::SetHideSelection(bool on) {
  hideSelection_ = on;
  if (TreeWidgetView* v = ViewOf(*this)) v->SyncLook();
}

com::Variant TreeControl::GetProperty(com::DispId id) const {
  if (id == kDispIdHideSelection) return hideSelection_;
  vb::Raise(438, Name());
}

void TreeControl::LetProperty(com::DispId id, const com::Variant& value) {
  if (id != kDispIdHideSelection) vb::Raise(438, Name());
  SetHideSelection(value.ToBool());
}

void TreeControl::SetBackgroundPicture(const Picture& picture) {
  picture_ = picture;
  if (TreeWidgetView* v = ViewOf(*this)) v->SyncLook();
}

void TreeControl::SetFocus() {
  if (QWidget* w = widget()) w->setFocus(Qt::OtherFocusReason);
  // Calls UserFocus directly so onGotFocus fires even with no widget or before its focus event
  // arrives; UserFocus ignores the later duplicate.
  if (!focus_) UserFocus(true);
}

void TreeControl::nodeChanged(TreeNode& node) {
  if (TreeWidgetView* v = ViewOf(*this)) v->UpdateItem(node);
}

void TreeControl::UserClick(TreeNode& node, bool ctrl) {
  // Ctrl toggles the node in multi-select mode; otherwise it becomes the only selected node.
  // Either way it becomes current_, even when toggled off.
  if (ctrl && multiSelect_) {
    node.selected_ = !node.selected_;
  } else {
    for (const auto& n : nodes_) n->selected_ = false;
    node.selected_ = true;
  }
  current_ = &node;
  if (TreeWidgetView* v = ViewOf(*this)) v->SyncSelection();
  if (onNodeClick) onNodeClick(node);
}

void TreeControl::UserAction(std::string_view action, const std::vector<com::Variant>& args) {
  // For scripted input, args[0] is the node key, and for Click args[1] is the Ctrl flag.
  if ((action != "Click" && action != "DoubleClick") || args.empty()) HostedControl::UserAction(action, args);
  TreeNode* node = FindNode(args[0].ToString());
  if (!node) vb::Raise(kErrElementNotFound, TypeName(), "Element not found");
  if (action == "Click")
    UserClick(*node, args.size() > 1 && args[1].ToBool());
  else
    UserDoubleClick(*node);
}

// Gives the node's visible rectangle in screen coordinates as left, top, right, bottom. Returns
// false when the view is hidden, an ancestor is collapsed or the item is outside the viewport. A
// 100×18 item whose corner maps to (300,420) gives {300,420,400,438}.
bool TreeControl::ItemScreenRect(std::string_view item, Rect& out) const {
  TreeWidgetView* v = ViewOf(*this);
  TreeNode* node = FindNode(item);
  QTreeWidgetItem* it = v && node ? v->ItemOf(node) : nullptr;
  if (!it || !v->isVisible() || it->isHidden()) return false;
  for (QTreeWidgetItem* p = it->parent(); p; p = p->parent())
    if (!p->isExpanded()) return false;
  QRect r = v->visualItemRect(it).intersected(v->viewport()->rect());
  if (r.isEmpty()) return false;
  QPoint g = v->viewport()->mapToGlobal(r.topLeft());
  out = {g.x(), g.y(), g.x() + r.width(), g.y() + r.height()};
  return true;
}

void TreeControl::UserDoubleClick(TreeNode& node) {
  if (onNodeDblClick) onNodeDblClick(node);
}

// Returns false when the handler cancels; otherwise the text goes through SetText, so the view is
// updated.
bool TreeControl::UserEditLabel(TreeNode& node, const std::string& newText) {
  bool cancel = false;
  if (onBeforeLabelEdit) onBeforeLabelEdit(node, cancel);
  if (cancel) return false;
  node.SetText(newText);
  return true;
}

bool TreeControl::UserDrag(TreeNode& node) {
  bool cancel = false;
  if (onBeforeDrag) onBeforeDrag(node, cancel);
  return !cancel;
}

// On a true result the node has been freed, so the caller must not use the reference again.
bool TreeControl::UserDelete(TreeNode& node) {
  bool cancel = false;
  if (onBeforeDelete) onBeforeDelete(node, cancel);
  if (cancel) return false;
  RemoveNode(node.Index());
  return true;
}

void TreeControl::UserFocus(bool gained) {
  // onGotFocus and onLostFocus fire only when the state actually changes.
  if (focus_ == gained) return;
  focus_ = gained;
  if (gained && onGotFocus) onGotFocus();
  if (!gained && onLostFocus) onLostFocus();
}

// The view's signal connections end with the control's Life object.
QWidget* TreeControl::CreateView(QWidget* parent) { return new TreeWidgetView(this, HostedAccess::Life(*this), parent); }

void TreeControl::SyncView() {
  // Rebuilds the whole item tree from nodes_.
  if (TreeWidgetView* v = ViewOf(*this)) v->Rebuild();
}

}  // namespace ui
