// The stand-in of the bought tree control: nodes with key, text, kind tag, index, images, expanded
// and selected state; a current node; several nodes selectable at once with a set of selected
// nodes that is cleared in one step; focus, node-click and node-double-click notifications; three
// user actions that the owner may veto (label editing, dragging a node, deleting a node with the
// Delete key); a background picture; its own image collection.
//
// Node indexes run from 1 in the order the nodes were added (removing a node renumbers the rest).
// Keys are unique and compared exactly. A node added below another is its last child.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/dispatch.h"
#include "ui/hosted.h"
#include "ui/node_keys.h"

namespace ui {

class TreeControl;

class TreeNode {
 public:
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  TreeControl& Tree() const { return *tree_; }
  const std::string& Key() const { return key_; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  // 1-based position in the order of adding.
  long Index() const;
  int Image() const { return image_; }
  void SetImage(int index);
  int SelectedImage() const { return selectedImage_; }
  void SetSelectedImage(int index);
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool on);
  // Marking a node selected makes it the current node as well; unmarking leaves the current node.
  bool Selected() const { return selected_; }
  void SetSelected(bool on);

  TreeNode* Parent() const { return parent_; }
  long Children() const { return static_cast<long>(children_.size()); }
  const std::vector<TreeNode*>& ChildNodes() const { return children_; }
  TreeNode* Child() const { return children_.empty() ? nullptr : children_.front(); }
  TreeNode* Next() const;
  // This node and every node below it, depth first.
  std::vector<TreeNode*> Subtree();

 private:
  friend class TreeControl;
  friend struct TreeViewAccess;
  TreeNode(TreeControl* tree, std::string key, std::string text) : tree_(tree), key_(std::move(key)), text_(std::move(text)) {}
  TreeControl* tree_;
  std::string key_;
  std::string text_;
  std::string tag_;
  long index_ = 0;
  int image_ = -1;
  int selectedImage_ = -1;
  bool expanded_ = false;
  bool selected_ = false;
  TreeNode* parent_ = nullptr;
  std::vector<TreeNode*> children_;
};

class TreeControl : public HostedControl {
 public:
  // The dispatch identifier of the Boolean property HideSelection: while it is true, the selected
  // nodes are not shown as selected when the tree does not have the focus.
  static constexpr com::DispId kDispIdHideSelection = 1003;

  explicit TreeControl(std::string name);
  ~TreeControl() override;
  std::string TypeName() const override { return "SSTree"; }

  // Nodes ----------------------------------------------------------------------------------------
  // Adds a node below the node keyed relativeKey (empty: a top-level node). Raises 35601 when there
  // is no such node and 35602 when the key is taken.
  TreeNode& AddNode(std::string_view relativeKey, std::string key, std::string text, int image = -1,
                    int selectedImage = -1);
  // As AddNode, below a node of this tree given as itself (raises 35601 for a node of another tree).
  TreeNode& AddNode(TreeNode& relative, std::string key, std::string text, int image = -1, int selectedImage = -1);
  long NodeCount() const { return static_cast<long>(nodes_.size()); }
  // 1-based; raises 35600.
  TreeNode& Node(long index) const;
  TreeNode* FindNode(std::string_view key) const;
  // Removes the node and every node below it; raises 35600.
  void RemoveNode(long index);
  void ClearNodes();

  // The current node (SelectedItem), null when none.
  TreeNode* SelectedItem() const { return current_; }
  void SetSelectedItem(TreeNode* node);
  // The set of selected nodes, in index order.
  std::vector<TreeNode*> SelectedNodes() const;
  void ClearSelected();
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool on) { multiSelect_ = on; }

  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool on);
  // Properties by dispatch identifier (kDispIdHideSelection); others raise 438.
  com::Variant GetProperty(com::DispId id) const;
  void LetProperty(com::DispId id, const com::Variant& value);

  Picture BackgroundPicture() const { return picture_; }
  void SetBackgroundPicture(const Picture& picture);
  ImageCollection& Images() { return images_; }

  bool HasFocus() const { return focus_; }
  void SetFocus();

  // Notifications ---------------------------------------------------------------------------------
  std::function<void()> onGotFocus;
  std::function<void()> onLostFocus;
  std::function<void(TreeNode&)> onNodeClick;
  std::function<void(TreeNode&)> onNodeDblClick;
  // Set cancel to refuse the action.
  std::function<void(TreeNode&, bool& cancel)> onBeforeLabelEdit;
  std::function<void(TreeNode&, bool& cancel)> onBeforeDrag;
  std::function<void(TreeNode&, bool& cancel)> onBeforeDelete;

  // What a user does (the view calls these; tests call them directly) ------------------------------
  // A click: with ctrl the node's selection toggles and the others stay; otherwise it becomes the
  // only selected node. It becomes the current node; the node-click notification follows.
  void UserClick(TreeNode& node, bool ctrl = false);
  void UserDoubleClick(TreeNode& node);
  // Automation: "Click" (node key[, ctrl]) and "DoubleClick" (node key); 35601 for a key of no node.
  void UserAction(std::string_view action, const std::vector<com::Variant>& args) override;
  bool ItemScreenRect(std::string_view item, Rect& out) const override;
  // True when the action took place (it was not vetoed).
  bool UserEditLabel(TreeNode& node, const std::string& newText);
  bool UserDrag(TreeNode& node);
  bool UserDelete(TreeNode& node);
  void UserFocus(bool gained);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void SyncView() override;
  int DefaultWidth() const override { return 240; }
  int DefaultHeight() const override { return 320; }

 private:
  friend class TreeNode;
  friend struct TreeViewAccess;
  void nodeChanged(TreeNode& node);
  void removeFromParent(TreeNode* node);
  TreeNode& insert(TreeNode* parent, std::string key, std::string text, int image, int selectedImage);
  std::vector<std::unique_ptr<TreeNode>> nodes_;
  NodeKeys byKey_;
  TreeNode* current_ = nullptr;
  bool multiSelect_ = true;
  bool hideSelection_ = true;
  bool focus_ = false;
  Picture picture_;
  ImageCollection images_;
};

}  // namespace ui
