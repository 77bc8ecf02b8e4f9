// The tree list: entries with a text, key, tag and an icon from the list's own image collection,
// below other entries or at the top, several selectable at once. The selection is kept in the order
// the entries were selected, as callers that act on "each selected entry" walk it.
//
// By name: MultiSelect, "Items.Count", "Items(i).Text" (also Key, Tag, Image, Selected, Parent,
// Index; i from 1 or a key), "Images.Count", SelCount, "SelItems(n)" (the index of the n-th entry in
// selection order, from 1). A missing entry raises 35600 (35601 for an unknown key), a taken key
// 35602, an image index past the collection 35600, a parent that does not exist 35600.
// A user's click raises Click, a double-click DblClick.
#pragma once
#include <string>
#include <vector>

#include "ui/imagelist.h"

namespace ui {

struct TreeListEntry {
  std::string key;
  std::string text;
  std::string tag;
  int image = 0;     // in the list's image collection, 0 for none
  long parent = 0;   // the entry it is below, 0 for the top
  bool selected = false;
};

class TreeList {
 public:
  virtual ~TreeList() = default;
  virtual ImageList& Images() = 0;
  // Appends an entry; its index (from 1).
  virtual long Add(long parent, std::string key, std::string text, int image = 0) = 0;
  virtual long Count() const = 0;
  virtual const TreeListEntry& Entry(long index) const = 0;  // 35600
  virtual void Clear() = 0;
  // The selected entries in the order they were selected.
  virtual std::vector<long> SelectionOrder() const = 0;
  // A user's click (with ctrl and MultiSelect the entry's selection toggles, otherwise it is the
  // only one) and double-click (it becomes the only selected entry).
  virtual void UserClick(long index, bool ctrl = false) = 0;
  virtual void UserDblClick(long index) = 0;
};

// The tree list behind a TreeList control; raises 13 (Type mismatch) for another control.
TreeList& TreeListOf(Control& control);

}  // namespace ui
