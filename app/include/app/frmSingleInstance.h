// frmSingleInstance: the please-wait window shown while a single document is made, with its dots.
#pragma once
#include "ui/forms.h"
#include "ui/statusbar.h"
#include "ui/timer.h"

class frmSingleInstance : public ui::Form {
 public:
  frmSingleInstance();

  void tmPleaseWait_Timer();

  ui::StatusBarControl sbPleaseWait{"sbPleaseWait"};
  ui::Timer tmPleaseWait;

 protected:
  void Form_Load() override;
  void Form_Unload() override;

 private:
  int m_nCounter = 0;
};
