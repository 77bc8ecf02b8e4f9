// The list view of the common controls (report view): column headers, list items with text,
// sub-items, key, tag, icons and selection, several items selectable at once, and the item-click
// event. Item and column indexes run from 1; keys are unique (35602) and compared exactly.
//
// By name (Control::Get/Let, automation): View, MultiSelect, Icons and SmallIcons (the name of an
// ImageList control of the form whose pictures the items' Icon and SmallIcon index: Icon in the icon
// view, SmallIcon in the others; 380 for a name that is no image list), "ListItems.Count",
// "ListItems(i).Text" (also Key, Tag, Selected, Icon, SmallIcon, Index, "SubItems(j)"; i may be a
// key), "ColumnHeaders.Count", "ColumnHeaders(i).Text" (also Width, Key), "SelectedItem.Index"
// (91 without one). A missing item or column raises 35600 (35601 for an unknown key).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Control;

// View.
constexpr int lvwIcon = 0;
constexpr int lvwSmallIcon = 1;
constexpr int lvwList = 2;
constexpr int lvwReport = 3;

struct ListItem {
  std::string key;
  std::string text;
  std::string tag;
  std::vector<std::string> subItems;  // SubItems(1) is subItems[0]
  bool selected = false;
  int icon = 0;
  int smallIcon = 0;
};

struct ColumnHeader {
  std::string key;
  std::string text;
  int width = 96;  // pixels
};

class ListView {
 public:
  virtual ~ListView() = default;
  virtual ColumnHeader& AddColumn(std::string key, std::string text, int width = 96) = 0;
  virtual long ColumnCount() const = 0;
  // Inserts at index (0 appends); 35600 for an index past Count + 1, 35602 for a taken key.
  virtual ListItem& AddItem(long index, std::string key, std::string text, int icon = 0, int smallIcon = 0) = 0;
  virtual long Count() const = 0;
  virtual ListItem& Item(long index) = 0;  // 35600
  virtual long IndexOfKey(const std::string& key) const = 0;  // 0 when none
  virtual void Remove(long index) = 0;
  virtual void Clear() = 0;
  // The selected items, in index order; the current item (0 for none).
  virtual std::vector<long> Selected() const = 0;
  virtual long SelectedIndex() const = 0;
  // Shows changes made through Item().
  virtual void Refresh() = 0;
  // A user's click on an item: with ctrl (and MultiSelect) its selection toggles, otherwise it is the
  // only selected one; ItemClick follows.
  virtual void UserClick(long index, bool ctrl = false) = 0;
  std::function<void(long index)> onItemClick;
};

// The list view behind a ListView control; raises 13 (Type mismatch) for another control.
ListView& ListViewOf(Control& control);

}  // namespace ui
