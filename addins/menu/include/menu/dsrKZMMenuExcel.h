// Excel's connection object of the menu add-in: the host's add-in calls, its application events and
// the menu manager published as the property clsMenuManager.
#pragma once
#include <memory>

#include "com/events.h"
#include "menu/clsMenuManager.h"

class dsrKZMMenuExcel : public com::DispatchBase {
 public:
  dsrKZMMenuExcel();

  void OnConnection(const com::Object& application, const com::Object& addInInst);
  void OnStartupComplete();
  void OnBeginShutdown();
  clsMenuManager& Manager();

 private:
  void WindowActivate(const com::Object& Wb, const com::Object& Wn);
  void WorkbookActivate(const com::Object& Wb);
  void WindowDeactivate();
  void ShowExcelSecondaryMenu();
  bool Visible();

  std::shared_ptr<clsMenuManager> m_clsMenuManager;
  com::WithEvents m_objAppInstance;
  bool m_bClosing = false;
};
