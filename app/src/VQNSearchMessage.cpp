// VQNSearchMessage: the please-wait window of the disclosure-library search.
#include "app/VQNSearchSupport.h"
#include "shared/branding.h"
#include "ui/formwindow.h"

VQNSearchMessage::VQNSearchMessage() : ui::Form("VQNSearchMessage", "KZM's Vantrel Library is being searched") {
  SetScaleMode(ui::vbPixels);  // laid out in pixels
  SetClientSize(380, 100);
  ui::Control& picture = AddControl(ui::ControlKind::Image, "imgDocument");
  picture.Move(12, 12, 32, 32);
  picture.SetPicture(ui::DrawnPicture(32, 32, ""));
  ui::Control& text = AddControl(ui::ControlKind::Label, "lblInstanceName",
                                 "Now searching the database of example disclosures. This may take a few minutes.");
  text.Move(56, 12, 312, 44);
  sbPleaseWait.SetAlign(ui::vbAlignBottom);
  sbPleaseWait.AddPanel().SetText(" Please wait...");
}

void VQNSearchMessage::Form_Load() {
  ui::SetFormFont(*this, "Tahoma", 8);
  ui::SetWordWrap((*this)["lblInstanceName"], true);
  sbPleaseWait.Attach(*this);
  sbPleaseWait.Panel(1).SetAutoSize(ui::sbrSpring);
  basBranding::BrandForm(*this);
  if (basBranding::GetCompanyID() != basBranding::kDefaultCompany) {
    ui::Picture branded = basBranding::LoadBrandedPicture("LicensedProduct.ico");
    if (branded) (*this)["imgDocument"].SetPicture(branded);
  }
}
