// frmOptions: the main application's options window (view, splash and menu choices, the reference
// location), and the Options command that shows it.
#pragma once
#include <functional>

#include "ui/forms.h"

class frmOptions : public ui::Form {
 public:
  frmOptions();

  // The five values, stored before the window is shown.
  void SetOptionValues(bool currentOnly, bool includeAllOfferings, bool displaySplash, bool menuOn,
                       bool showViewOnTB);
  // The window's flags after it has closed: cancelled, then the five values.
  void GetOptionValues(bool& cancelled, bool& currentOnly, bool& includeAllOfferings, bool& displaySplash,
                       bool& menuOn, bool& showViewOnTB) const;

  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void cmdSetLocation_Click();

 protected:
  void Form_Load() override;
  bool Form_QueryUnload(int mode) override;
  void Form_Unload() override;

 private:
  bool m_bCancelled = false;
  bool m_bCurrentOnly = true;
  bool m_bIncludeAllOfferings = false;
  bool m_bDisplaySplash = true;
  bool m_bMenuOn = true;
  bool m_bShowViewOnTB = false;
};

// The reference-link opener's automation class, created by its class ID.
inline constexpr const char* kTethrixApplicationClsid = "{3561154C-DACA-40C5-85E8-A020D429B090}";

// The Options command of the main window: shows a new options window modally with the settings
// held in memory (the busy pointer leaves the main window alone meanwhile); unless it was
// cancelled, takes over its five values, saves the settings and calls rebuildTree. Errors go to
// the error box under "TemplateTree.KZMKitraOptionsDialog".
void KZMKitraOptionsDialog(const std::function<void()>& rebuildTree);
