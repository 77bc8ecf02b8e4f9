// The tree's nodes by their keys: one table of (hash, node) slots, searched slot after slot from
// the key's hash and kept at most three quarters full. Removing a key moves the slots after it
// back into place, so that no marks are left. Keys compare exactly.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace ui {

class TreeNode;

class NodeKeys {
 public:
  TreeNode* Find(std::string_view key) const;
  // Adds the node under its key; false, and nothing added, when the key is taken.
  bool Insert(TreeNode* node);
  void Erase(std::string_view key);
  // Empties the table; its room is kept for the next nodes.
  void Clear();
  std::size_t Size() const { return count_; }

 private:
  struct Slot {
    std::size_t hash = 0;
    TreeNode* node = nullptr;  // null: a free slot
  };
  std::size_t Home(std::size_t hash) const { return hash & (slots_.size() - 1); }
  // The slot of the key, or the free slot where the search for it ended.
  std::size_t Search(std::string_view key, std::size_t hash) const;
  void Grow();

  std::vector<Slot> slots_;  // a power of two of them, or none
  std::size_t count_ = 0;
};

}  // namespace ui
