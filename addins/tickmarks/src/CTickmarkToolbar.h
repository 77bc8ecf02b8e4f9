// CTickmarkToolbar: the "Kitra Tickmarks" command bar of one host, its buttons, its recorded place in
// the configuration, the host context it follows, and the removal members for template macros.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "com/dispatch.h"
#include "com/events.h"

class CTickmark;

class CTickmarkToolbar : public com::DispatchBase {
 public:
  CTickmarkToolbar();
  ~CTickmarkToolbar() override;

  // The toolbar object behind a reference (nullptr for another object).
  static std::shared_ptr<CTickmarkToolbar> From(const com::Object& object);

  // Public members.
  void SetExcelApp(const com::Object& app);
  void SetWordApp(const com::Object& app);
  void SetEnabled(bool on);
  void SetNoChangeVisible(bool on);
  void SetVisible(bool on);
  bool GetVisible();
  void CreateTickmarkToolbar();
  void DestroyTickmarkButtonRefs();
  void DestroyTickmarkToolbarClass();
  void RemoveKZMTickmarks(const com::Object& currentApp, bool isRollForward);
  void RemoveKZMTickmarksLegend(const com::Object& currentApp);
  void RemoveTickmarkLegend(const com::Object& currentSheet);
  void RemoveTickmarks(const com::Object& currentSheet, bool isRollForward);
  void SetToolbarPrefs() { PersistToolbarPrefs(1); }

  // Friend members.
  bool AddToolbarButtons(bool showUndefined);
  void ApplyEnabled();
  int BarPosition() const { return m_vPosition; }
  const com::Object& commandBar() const { return m_CommandBar; }

 private:
  // Word: a change of the bar that leaves the Normal template's Saved as it was.
  void KeepingNormalSaved(const std::function<void()>& change);
  void RemoveOldToolbar();
  void PersistToolbarPrefs(int mode);
  void LoadToolbarPrefs() { PersistToolbarPrefs(0); }
  void ClearSheetRefs();
  void HideForInplaceWorkbook();
  std::shared_ptr<CTickmark> NewButton();
  com::Object HostApp() const;
  void SetWorkbook(const com::Object& wb);

  com::WithEvents m_App;
  com::WithEvents m_WordApp;
  com::WithEvents m_Document;
  com::Object m_Workbook;
  com::Object m_Worksheet;
  com::Object m_CommandBar;
  std::array<std::shared_ptr<CTickmark>, 30> m_Tickmarks;
  std::shared_ptr<CTickmark> m_LegendButton, m_DefineButton, m_OptionsButton;
  bool m_bEnabled = false;
  bool m_bNoChangeVisible = false;
  std::string m_sProductType;
  bool m_bVisible = false;
  int m_vPosition = 0;
  long m_nLeft = 0, m_nTop = 0, m_nWidth = 0;
  bool m_bHasRunOnce = false;
};
