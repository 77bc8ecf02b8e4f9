// frmConfigSignOff: "Configure Sign Off", the user's sign-off initials and whether the date is
// included.
#pragma once
#include "ui/forms.h"

class frmConfigSignOff : public ui::Form {
 public:
  frmConfigSignOff();
  ~frmConfigSignOff() override;

  bool bCancelled() const { return m_bCancelled; }

  void Command1_Click();
  void Command2_Click();

 protected:
  void Form_Load() override;

 private:
  bool m_bCancelled = true;
};
