// The hidden main window and the automation object bound to it.
#pragma once
#include "com/dispatch.h"
#include "ui/forms.h"

namespace linkopener {

class CTethrixDlgAutoProxy;

// Created at start and never shown. While an automation object is bound to it, closing it only
// hides it.
class CTethrixDlg : public ui::Form {
 public:
  CTethrixDlg();
  ~CTethrixDlg() override;

  CTethrixDlgAutoProxy* m_pAutoProxy = nullptr;

 protected:
  bool Form_QueryUnload(int mode) override;
  void Form_Unload() override;
};

// The automation object: dispinterface ITethrix, one method ShowLinkConfig (dispatch ID 1).
class CTethrixDlgAutoProxy : public com::DispatchBase {
 public:
  CTethrixDlgAutoProxy();
  ~CTethrixDlgAutoProxy() override;

  // Shows the location dialog modally, waits for it, then posts the quit message.
  void ShowLinkConfig();

  CTethrixDlg* m_pDialog = nullptr;
};

}  // namespace linkopener
