// The stand-in of the bought list bar: a column of keyed groups, each shown as a large image with
// its caption, its own image collection, and an item-click notification that hands over the group
// the user clicked.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/hosted.h"

namespace ui {

class ListBar;

class ListBarGroup {
 public:
  ListBarGroup(const ListBarGroup&) = delete;
  ListBarGroup& operator=(const ListBarGroup&) = delete;
  long Index() const;
  const std::string& Key() const { return key_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // Index into the list bar's image collection (1-based; -1 or 0: none).
  int ImageIndex() const { return image_; }
  void SetImageIndex(int index);

 private:
  friend class ListBar;
  ListBarGroup(ListBar* bar, std::string key, std::string caption, int image)
      : bar_(bar), key_(std::move(key)), caption_(std::move(caption)), image_(image) {}
  ListBar* bar_;
  std::string key_;
  std::string caption_;
  int image_ = -1;
};

class ListBar : public HostedControl {
 public:
  explicit ListBar(std::string name);
  ~ListBar() override;
  std::string TypeName() const override { return "SSListBar"; }

  // Inserts a group at index (1 .. Count + 1; 0 or -1 appends). Keys are unique, compared without
  // regard to case: 35602 for a taken key, 35600 for an index out of range.
  ListBarGroup& AddGroup(long index, std::string key, std::string caption, int imageIndex = -1);
  long GroupCount() const { return static_cast<long>(groups_.size()); }
  ListBarGroup& Group(long index) const;  // 1-based; 35600
  ListBarGroup* FindGroup(std::string_view key) const;
  void RemoveGroup(long index);
  void ClearGroups();
  ImageCollection& Images() { return images_; }

  // The group last clicked, null when none.
  ListBarGroup* CurrentGroup() const { return current_; }

  std::function<void(ListBarGroup&)> onItemClick;
  // A user's click on a group (the view calls it; tests call it directly).
  void UserClick(ListBarGroup& group);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void SyncView() override;
  int DefaultWidth() const override { return 100; }
  int DefaultHeight() const override { return 320; }

 private:
  friend class ListBarGroup;
  std::vector<std::unique_ptr<ListBarGroup>> groups_;
  ListBarGroup* current_ = nullptr;
  ImageCollection images_;
};

}  // namespace ui
