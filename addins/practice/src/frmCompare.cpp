/*
 * Dialog that sets how revision tracking shows in the active Word document: show changes, hide
 * them while still tracking, or accept them all. ShowReviewChanges loads the form, hands it the
 * Word application and shows it modally. Form_Activate reads ShowRevisions to preselect an option.
 * OK applies the choice through Apply, shows any error in a message box, and hides the form.
 */
#include "practice/frmCompare.h"

#include <memory>

#include "practice/basProperties.h"
#include "practice/basVLMR.h"
#include "shared/branding.h"
#include "vb/error.h"
#include "win/msgbox.h"

frmCompare::frmCompare() : ui::Form("frmCompare", "Review Audit Program Changes") {
  SetScaleMode(ui::vbPixels);
  SetClientSize(400, 236);
  SetStartUpPosition(ui::vbStartUpScreen);
  SetFont("Tahoma", 8);
  ui::Control& instructions = AddControl(ui::ControlKind::Frame, "fraInstructions", " Warning ");
  instructions.Move(8, 8, 384, 100);
  AddControl(ui::ControlKind::Label, "Label1",
             "This feature controls how your changes are tracked in this audit program. Once the Accept Changes "
             "selection is made from the Review Audit Program Changes menu item, you must use the native Microsoft "
             "Word function if you wish to reject or accept subsequent changes to the document.",
             &instructions)
      .Move(10, 18, 364, 74);
  (*this)["Label1"].Let("WordWrap", true);
  AddControl(ui::ControlKind::OptionButton, "sho", "&Show changes").Move(24, 118, 200, 20);
  AddControl(ui::ControlKind::OptionButton, "hidechg", "&Hide changes").Move(24, 142, 200, 20);
  AddControl(ui::ControlKind::OptionButton, "accept", "&Accept changes").Move(24, 166, 200, 20);
  AddControl(ui::ControlKind::Frame, "fraLine").Move(8, 192, 384, 2);
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "ok", "OK");
  ok.Move(208, 202, 88, 28);
  ok.Let("Default", true);
  ui::Control& cancel = AddControl(ui::ControlKind::CommandButton, "cancel", "Cancel");
  cancel.Move(304, 202, 88, 28);
  cancel.Let("Cancel", true);
  ok.OnClick([this] { ok_Click(); });
  cancel.OnClick([this] { cancel_Click(); });
}

frmCompare::~frmCompare() = default;

void frmCompare::Form_Load() {
  basVLMR::Try([&] { basBranding::BrandForm(*this); });
}

void frmCompare::Form_Activate() {
  bool shown = false;
  // If the document cannot be read, shown stays false and Hide changes is preselected. Accept is
  // never preselected.
  basVLMR::Try([&] { shown = m_WordApp.Get("ActiveDocument").ToObject().Get("ShowRevisions").ToBool(); });
  (*this)[shown ? "sho" : "hidechg"].Let("Value", true);
}

// Hide keeps TrackRevisions on and turns only showing and printing off. Accepting also marks the
// document with the accepted-template property. With no option chosen, nothing changes.
void frmCompare::Apply() {
  com::Object doc = m_WordApp.Get("ActiveDocument").ToObject();
  if ((*this)["sho"].Get("Value").ToBool()) {
    doc.Let("TrackRevisions", true);
    doc.Let("PrintRevisions", true);
    doc.Let("ShowRevisions", true);
  } else if ((*this)["hidechg"].Get("Value").ToBool()) {
    doc.Let("TrackRevisions", true);
    doc.Let("PrintRevisions", false);
    doc.Let("ShowRevisions", false);
  } else if ((*this)["accept"].Get("Value").ToBool()) {
    doc.Call("AcceptAllRevisions");
    basProperties::SetDocProperty(doc, "KZM_Template_Accepted", "true");
  }
}

void frmCompare::ok_Click() {
  try {
    Apply();
  } catch (const vb::Error& e) {
    // e.g. a document protected against changes to its tracking
    basBranding::BrandedMsgBox(e.description(), win::vbExclamation, "Kitra");
  }
  // The form hides whether or not Apply failed.
  Hide();
}

void frmCompare::cancel_Click() { Hide(); }

namespace basReview {

void ShowReviewChanges(const com::Object& app) {
  auto form = std::make_unique<frmCompare>();
  form->Load();
  // The application is set after Load but before Show, because Form_Activate, raised by showing,
  // reads it.
  form->SetWordApp(app);
  form->Show(ui::vbModal);
  // Unloaded here only if the form is still loaded when the modal Show returns.
  if (form->IsLoaded()) form->Unload();
}

}  // namespace basReview
