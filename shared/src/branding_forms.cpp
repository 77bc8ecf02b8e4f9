// Branding of pictures, forms and windows, and the company hand-over to sibling add-in objects.
#include <string>

#include "com/com.h"
#include "com/dispatch.h"
#include "report.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "ui/controls.h"
#include "ui/forms.h"
#include "vb/error.h"

namespace basBranding {

ui::Picture LoadBrandedPicture(const std::string& fileNameIn) {
  std::string fileName = fileNameIn;
  if (fileName.find('.') == std::string::npos) fileName += ".bmp";
  std::string path = GetImagePath(fileName);
  try {
    return ui::LoadPicture(path);
  } catch (const vb::Error& e) {
    std::string message = "There is an error retrieving the branding picture:\r\n\r\n" + path +
                          "\r\n\r\nPlease first repair or then uninstall to re-install KZM's Kitra to fix.\r\n\r\n"
                          "If this problem persists please contact KZM Support at " +
                          std::string(kSupportPhone) + ".";
    shared_detail::Report("basBranding.LoadBrandedPicture(" + fileName + ")", message, e);
    return ui::Picture();
  }
}

void BrandForm(ui::Form& form) {
  if (GetCompanyID() == kDefaultCompany) return;
  ui::Picture icon = LoadBrandedPicture("Kitra.ico");
  if (icon) form.SetIcon(icon);
  RebrandCaptions(form);
}

void RebrandCaptions(ui::Form& form) {
  try {
    form.SetCaption(RebrandText(form.Caption(), false));
  } catch (...) {
  }
  for (ui::Control* control : form.Controls()) {
    try {
      std::string caption = control->Get("Caption").ToString();
      std::string doubled = RebrandText(caption, true);
      control->Let("Caption", doubled);
      control->Let("Caption", RebrandText(doubled, false));
    } catch (...) {
      // a control without a caption
    }
  }
}

void BrandWindowHandle(ui::Form& form, ui::Control& pictureBox) {
  if (GetCompanyID() == kDefaultCompany) return;
  ui::Picture icon = LoadBrandedPicture("Kitra.ico");
  try {
    pictureBox.SetPicture(icon);
  } catch (...) {
  }
  SetOwnerIconAndTitle(form, icon.handle(), form.Caption());
}

void SetOwnerIconAndTitle(ui::Form& form, std::int32_t iconHandle, const std::string& title) {
  ui::HWND owner = GetTopOwnerWindow(form);
  ui::SendMessage(owner, ui::WM_SETICON, ui::ICON_BIG, iconHandle);
  ui::SendMessage(owner, ui::WM_SETTEXT, 0, reinterpret_cast<std::intptr_t>(title.c_str()));
}

std::uint32_t GetTopOwnerWindow(ui::Form& form) {
  ui::HWND window = form.hWnd();
  ui::HWND last = 0;
  // The owner links of real windows never loop; the bound only guards against a broken directory.
  for (int i = 0; i < 256; ++i) {
    ui::HWND owner = static_cast<ui::HWND>(ui::GetWindowLong(window, ui::GWL_HWNDPARENT));
    if (owner == 0) break;
    last = owner;
    window = owner;
  }
  return last;
}

// The company goes first to the sibling add-in's object, through the member as the practice aid's
// classes declare it (the tickmark add-in's objects take it alike).
com::Object objCreateVLMR(const std::string& progID) {
  try {
    com::Object object = com::CreateObject(progID);
    if (object) object.Call(interfaces::PracticeAid::SetCompanyID.name, GetCompanyID());
    return object;
  } catch (const vb::Error& e) {
    vb::Raise(e.number(), "basBranding.objCreateVLMR", e.description());
  }
}

com::Object objGetCOMAddins(const com::Object& hostApplication, const std::string& progID) {
  try {
    com::Object addIns = hostApplication.Get("COMAddIns").ToObject();
    com::Object entry = addIns.Call("Item", progID).ToObject();
    com::Variant published = entry.Get("Object");
    if (!published.IsObject() || published.IsNothing()) return com::Object();
    com::Object object = published.ToObject();
    object.Call(interfaces::PracticeAid::SetCompanyID.name, GetCompanyID());
    return object;
  } catch (const vb::Error& e) {
    vb::Raise(e.number(), "basBranding.objGetCOMAddins", e.description());
  }
}

}  // namespace basBranding
