// The shell folder view: a tree of the folders below a root, with one folder selected.
//
// By name: RootFolder (a Windows path; "" shows the prefix's drive C:), Path (the selected folder's
// Windows path as the disk spells it, no trailing "\" but at a drive root; "" when none; setting it
// expands the tree down to the folder and selects it), "Folders.Count" and "Folders(i)" (the paths
// of the folders the tree shows, from 1, in the order shown), and NewFolder (setting it creates that
// subfolder of the selected folder and selects it). Setting Path raises 76 (Path not found) for a
// folder that does not exist and 380 for one outside the root; setting RootFolder raises 76 for a
// missing folder. NewFolder raises 58 (File already exists), 75 (Path/File access error) when it
// cannot be made, 380 for a name that is empty or holds \ / : * ? " < > |, and 91 without a selection.
//
// The control's Change event follows every change of the selection, by a user or by code; a
// selection the folder leaves (a new root, a folder gone at Refresh) becomes "" with Change.
#pragma once
#include <string>
#include <vector>

namespace ui {

class Control;

class FolderView {
 public:
  virtual ~FolderView() = default;
  // Reads the folders again from the disk.
  virtual void Refresh() = 0;
  // A user's click on a folder shown (raises 5 for one that is not shown) and on its expander.
  virtual void UserSelect(const std::string& path) = 0;
  virtual void UserExpand(const std::string& path, bool expand) = 0;
  virtual std::vector<std::string> ShownFolders() const = 0;
};

// The view behind a FolderView control; raises 13 (Type mismatch) for another control.
FolderView& FolderViewOf(Control& control);

}  // namespace ui
