// Word's connection object of the menu add-in: the host's add-in calls, its application events and
// the menu manager published as the property clsMenuManager.
#pragma once
#include <cstdint>
#include <memory>

#include "com/events.h"
#include "menu/clsMenuManager.h"

namespace ui {
class Timer;
}

class dsrKZMMenuWord : public com::DispatchBase {
 public:
  dsrKZMMenuWord();
  ~dsrKZMMenuWord() override;

  void OnConnection(const com::Object& application, const com::Object& addInInst);
  void OnStartupComplete();
  void OnBeginShutdown();
  clsMenuManager& Manager();
  // A before-close whose close has not yet ended (or been found cancelled).
  bool Closing() const { return m_bClosing; }

 private:
  void WindowActivate(const com::Object& Doc, const com::Object& Wn);
  void WindowDeactivate(const com::Object& Doc, const com::Object& Wn);
  void DocumentBeforeClose(const com::Object& Doc);
  void DocumentBeforeSave(const com::Object& Doc, com::Variant& SaveAsUI, com::Variant& Cancel);
  void WindowBeforeRightClick(const com::Object& Sel);
  void Quit();
  void CheckCancelledClose();

  std::shared_ptr<clsMenuManager> m_clsMenuManager;
  com::WithEvents m_objAppInstance;
  bool m_bClosing = false;
  std::int16_t m_nActivateRepeats = 0;
  // The document of the last before-close, and the check after it that finds it still open.
  com::Object m_closingDoc;
  std::unique_ptr<ui::Timer> m_closeCheck;
};
