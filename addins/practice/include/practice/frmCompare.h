// frmCompare: the Review Audit Program Changes dialog. Shows the active document's tracked changes,
// hides them (still tracked) or accepts them all and marks the audit program accepted.
#pragma once
#include "com/dispatch.h"
#include "ui/forms.h"

class frmCompare : public ui::Form {
 public:
  frmCompare();
  ~frmCompare() override;

  // The Word application whose active document the form works on; set before Show.
  void SetWordApp(const com::Object& app) { m_WordApp = app; }

  void ok_Click();
  void cancel_Click();

 protected:
  void Form_Load() override;
  void Form_Activate() override;

 private:
  void Apply();
  com::Object m_WordApp;
};

namespace basReview {

// Shows frmCompare modally for the application's active document; unloads it once hidden.
void ShowReviewChanges(const com::Object& app);

}  // namespace basReview
