#include "ui/node_keys.h"

#include <algorithm>
#include <functional>

#include "ui/treeview.h"

namespace ui {

namespace {

std::size_t HashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

}  // namespace

std::size_t NodeKeys::Search(std::string_view key, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Home(hash);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.node || (s.hash == hash && s.node->Key() == key)) return i;
  }
}

TreeNode* NodeKeys::Find(std::string_view key) const {
  if (slots_.empty()) return nullptr;
  return slots_[Search(key, HashOf(key))].node;
}

bool NodeKeys::Insert(TreeNode* node) {
  if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
  const std::size_t hash = HashOf(node->Key());
  Slot& s = slots_[Search(node->Key(), hash)];
  if (s.node) return false;
  s = Slot{hash, node};
  ++count_;
  return true;
}

void NodeKeys::Erase(std::string_view key) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = Search(key, HashOf(key));
  if (!slots_[hole].node) return;
  slots_[hole] = Slot{};
  --count_;
  // A slot after the hole moves into it when the hole lies on its way from its home slot.
  for (std::size_t i = (hole + 1) & mask; slots_[i].node; i = (i + 1) & mask) {
    const std::size_t home = Home(slots_[i].hash);
    const bool onTheWay = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
    if (onTheWay) {
      slots_[hole] = slots_[i];
      slots_[i] = Slot{};
      hole = i;
    }
  }
}

void NodeKeys::Clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  count_ = 0;
}

void NodeKeys::Grow() {
  std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.node) continue;
    std::size_t i = Home(s.hash);
    while (slots_[i].node) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace ui
