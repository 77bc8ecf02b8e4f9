// The main application's windows: the main window TemplateTree, the splash frmSplash and the tree
// search windows frmTreeSearch and frmNoMoreSearch.
#pragma once
#include <memory>
#include <string>

#include "ui/forms.h"
#include "ui/listbar.h"
#include "ui/statusbar.h"
#include "ui/timer.h"
#include "ui/toolbar.h"
#include "ui/treeview.h"

class TemplateTree : public ui::Form {
 public:
  TemplateTree();
  ~TemplateTree() override;

  // Controls.
  ui::TreeControl TreeView1{"TreeView1"};
  ui::ListBar lbMain{"lbMain"};
  ui::ToolBarControl tbMain{"tbMain"};
  ui::StatusBarControl sbKZMKitra{"sbKZMKitra"};
  ui::Timer tmEvent;

  // The six caption texts kept for the tree building.
  std::string sTreeLabelBoth, sTreeLabelYrbOnly, sTreeLabelVlmrOnly;
  std::string sCategoryDescrProduct, sCategoryDescrCategory, sCategoryDescrDocument;

  bool Activated() const { return m_bActivated; }
  bool TreeHasFocus() const { return m_bTreeHasFocus; }

  // Events.
  void tmEvent_Timer();
  void Form_Resize();
  void Form_KeyDown(int& KeyCode, int& Shift);
  void tbMain_ToolClick(ui::Tool& tool);
  void linkContactUs_Click();
  void lbMain_ItemClick(ui::ListBarGroup& item);
  void TreeView1_NodeClick(ui::TreeNode& node);
  // A document node's double-click acts as New.
  void TreeView1_NodeDblClick(ui::TreeNode& node);
  // The tool states and the tools of the brand; with rebuildTree the tree and list bar are built
  // again from the kept product status.
  void RefreshView(bool rebuildTree);
  // Forgets the product status, rebuilds the tree and the list bar from the registry, then the view.
  void RefreshProductList();
  // The tree search (ID_SEARCHTREE).
  void SearchTree();
  // The toolbar branding (once, at the end of the load).
  void BrandToolbar();

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  bool Form_QueryUnload(int mode) override;
  void Form_Unload() override;

 private:
  void DesignToolbar();
  void DesignStatusBar();
  void ApplyPlacement();
  void ExpandAll(bool expand);
  int m_nOriginTop = 0;  // pixels: the top of the client area below the menu and toolbar bands
  bool m_bActivated = false;
  bool m_bTreeHasFocus = false;
  bool m_bFirstActivationDone = false;
  bool m_bToolCommandRunning = false;
  bool m_bListClickRunning = false;
  bool m_bDblClickRunning = false;
  bool m_bUnloading = false;
};

class frmSplash : public ui::Form {
 public:
  frmSplash();
  void picSplash_Click();

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload() override;
};

// The splash of the process, null when none is loaded.
frmSplash* SplashWindow();
void SetSplashWindow(std::unique_ptr<frmSplash> splash);
// Unloads the splash; false when none was loaded.
bool UnloadSplash();

class frmTreeSearch : public ui::Form {
 public:
  frmTreeSearch();
  bool bFindPressed = false;

 protected:
  void Form_Load() override;
  bool Form_QueryUnload(int mode) override;
};

class frmNoMoreSearch : public ui::Form {
 public:
  frmNoMoreSearch();
  bool bOKPressed = false;

 protected:
  void Form_Load() override;
  bool Form_QueryUnload(int mode) override;
};

namespace TreeSearch {
// The tree search over a tree control: the search window, the selection of matches, the window
// that reports the end of the tree.
void Run(ui::TreeControl& tree);
}  // namespace TreeSearch
