#include "app/frmSingleInstance.h"

#include "app/basKZMKitra.h"
#include "app/clsMousePointer.h"
#include "app/forms.h"
#include "shared/branding.h"
#include "ui/app.h"
#include "ui/pointer.h"

frmSingleInstance::frmSingleInstance() : ui::Form("frmSingleInstance", "KZM's Kitra is creating the document below") {
  SetScaleMode(ui::vbPixels);
  SetClientSize(380, 110);
  SetStartUpPosition(ui::vbStartUpScreen);
  AddControl(ui::ControlKind::Image, "imgDocument").Move(12, 14, 32, 32);
  AddControl(ui::ControlKind::Label, "lblInstanceName", "").Move(56, 20, 312, 36);
  sbPleaseWait.AddPanel().SetAutoSize(ui::sbrSpring);
  sbPleaseWait.SetAlign(ui::vbAlignBottom);
  tmPleaseWait.SetInterval(0);
  tmPleaseWait.SetHandler([this] { tmPleaseWait_Timer(); });
}

void frmSingleInstance::Form_Load() {
  ::MousePointer().SetPointer(ui::vbHourglass);
  if (TemplateTree* main = basKZMKitra::MainWindow())
    basKZMKitra::SetOwnerWindow(main->hWnd(), hWnd(), true);
  basBranding::BrandForm(*this);
  if (basBranding::GetCompanyID() != basBranding::kDefaultCompany) {
    ui::Picture picture = basBranding::LoadBrandedPicture("LicensedProduct.ico");
    if (picture) (*this)["imgDocument"].SetPicture(picture);
  }
  sbPleaseWait.Attach(*this);
  sbPleaseWait.Panel(1).SetText(" Please wait...");
  if (tmPleaseWait.Interval() == 0) {
    m_nCounter = 0;
    tmPleaseWait.SetInterval(250);
    ui::DoEvents();
  }
}

void frmSingleInstance::tmPleaseWait_Timer() {
  std::string text = " Please wait";
  switch (m_nCounter) {
    case 0:
      text += " .";
      ++m_nCounter;
      break;
    case 1:
      text += " . .";
      ++m_nCounter;
      break;
    case 2:
      text += " . . .";
      ++m_nCounter;
      break;
    default:
      m_nCounter = 0;
      break;
  }
  sbPleaseWait.Panel(1).SetText(text);
}

void frmSingleInstance::Form_Unload() {
  tmPleaseWait.SetInterval(0);
  if (TemplateTree* main = basKZMKitra::MainWindow()) {
    if (main->sbKZMKitra.PanelCount() >= 1) main->sbKZMKitra.Panel(1).SetText("");
  }
  ::MousePointer().SetPointer(ui::vbDefault);
}
