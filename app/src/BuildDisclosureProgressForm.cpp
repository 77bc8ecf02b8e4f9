// BuildDisclosureProgressForm: the progress of building the example disclosure document.
#include "app/VQNSearchSupport.h"
#include "ui/formwindow.h"

BuildDisclosureProgressForm::BuildDisclosureProgressForm()
    : ui::Form("BuildDisclosureProgressForm", "Disclosure Document Progress Indicator") {
  SetScaleMode(ui::vbPixels);  // laid out in pixels
  SetClientSize(340, 90);
  ui::Control& message =
      AddControl(ui::ControlKind::Label, "Label1", "The Disclosure Document is Being Built and Will Display Shortly . . .");
  message.Move(12, 12, 316, 36);
  message.SetVisible(false);
  ui::Control& value = AddControl(ui::ControlKind::Label, "ProgressValue", "");
  value.Move(12, 56, 316, 20);
  value.SetVisible(false);
}

void BuildDisclosureProgressForm::Form_Load() {
  ui::SetFormFont(*this, "Tahoma", 8);
  ui::SetWordWrap((*this)["Label1"], true);
  (*this)["Label1"].SetVisible(true);
  (*this)["ProgressValue"].SetVisible(true);
}
