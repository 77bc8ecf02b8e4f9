#include "menu/AddInMisc.h"

#include "office/office_constants.h"
#include "shared/branding.h"
#include "shared/errorlog.h"
#include "shared/files.h"
#include "ui/windows.h"
#include "vb/strings.h"

using namespace office;

namespace AddInMisc {

namespace {

std::string AddInsFile(const char* name) { return basBranding::GetKZMPath(true) + name; }

}  // namespace

std::string GetDocProperty(const com::Object& doc, const std::string& name) {
  try {
    return doc.Get("CustomDocumentProperties").ToObject().Call("Item", name).ToObject().Get("Value").ToString();
  } catch (const vb::Error&) {
    return "";
  }
}

void SetDocProperty(const com::Object& doc, const std::string& name, const std::string& value) {
  try {
    com::Object props = doc.Get("CustomDocumentProperties").ToObject();
    try {
      props.Call("Add", name, false, msoPropertyTypeString, value);
    } catch (const vb::Error&) {
      props.Call("Item", name).ToObject().Let("Value", value);
    }
  } catch (const vb::Error&) {
  }
}

std::string GetProductCode(const com::Object& doc) { return GetDocProperty(doc, "KZM_Product_Code"); }
void SetProductCode(const com::Object& doc, const std::string& value) { SetDocProperty(doc, "KZM_Product_Code", value); }
std::string GetMenuType(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Menu_Type"); }
std::string GetTemplateVersion(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Version"); }
void SetTemplateVersion(const com::Object& doc, const std::string& value) {
  SetDocProperty(doc, "KZM_Template_Version", value);
}
std::string GetTemplateFile(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_File"); }
std::string GetPrintPC(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_PrintPC"); }
std::string GetTemplateAccepted(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Accepted"); }
std::string GetTemplateFinalized(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Finalized"); }
void SetTemplateFinalized(const com::Object& doc, const std::string& value) {
  SetDocProperty(doc, "KZM_Template_Finalized", value);
}

void checkWordAddins(const com::Object& app) {
  try {
    long count = app.Get("Documents").ToObject().Get("Count").ToLong();
    if (count <= 0 || count >= 2) return;
    const std::string file = AddInsFile(kWordCommonTemplate);
    if (!basBranding::FileExists(file)) return;
    com::Object addIns = app.Get("AddIns").ToObject();
    for (const com::Variant& v : com::ForEach(addIns)) {
      com::Object addIn = v.ToObject();
      if (vb::UCase(addIn.Get("Name").ToString()) == vb::UCase(kWordCommonTemplate)) {
        addIn.Let("Installed", true);
        return;
      }
    }
    try {
      addIns.Call("Add", file, true);
    } catch (const vb::Error&) {
    }
  } catch (const vb::Error& e) {
    ErrorLogging::LogError("Inside checkWordAddins Error " + e.description());
  }
}

void checkExcelAddins(const com::Object& app) {
  try {
    app.Let("EnableEvents", false);
  } catch (const vb::Error&) {
    return;
  }
  try {
    bool installed = false;
    com::Object addIns = app.Get("AddIns").ToObject();
    try {
      installed = addIns.Call("Item", kExcelCommonAddInName).ToObject().Get("Installed").ToBool();
    } catch (const vb::Error&) {
    }
    const std::string file = AddInsFile(kExcelCommonAddIn);
    if ((app.Get("Workbooks").ToObject().Get("Count").ToLong() == 1 || !installed) && basBranding::FileExists(file)) {
      com::Object added = addIns.Call("Add", file).ToObject();
      added.Let("Installed", true);
      added.Let("Installed", false);
      added.Let("Installed", true);
    }
  } catch (const vb::Error&) {
  }
  try {
    app.Let("EnableEvents", true);
  } catch (const vb::Error&) {
  }
}

bool VbaCommonTemplateExists(bool bWord) {
  try {
    return basBranding::FileExists(AddInsFile(bWord ? kWordCommonTemplate : kExcelCommonAddIn));
  } catch (const vb::Error&) {
    return false;
  }
}

bool IsYrbx2AddInInstalled(const com::Object& app) {
  for (const com::Variant& v : com::ForEach(app.Get("AddIns").ToObject())) {
    com::Object addIn = v.ToObject();
    if (vb::UCase(addIn.Get("Name").ToString()) == std::string("YRBX2") + ".XLA" && addIn.Get("Installed").ToBool())
      return true;
  }
  basBranding::BrandedMsgBox(std::string("The ") + "YRBX2" + " Excel add-in is not installed. " + "Please reinstall " +
                             "KZM's Yarbel" + ".");
  return false;
}

void ReportAddInError() {
  const vb::ErrObject& err = vb::Err();
  std::string text = std::string("An error occurred in the COM add-in named '") + "KZM Menu" + "'." + "\r\n" +
                     "Error #:" + std::to_string(err.Number) + "\r\n" + err.Description;
  if (text.find("-2147467259") == std::string::npos) ErrorLogging::ShowError(std::nullopt, text);
}

std::int32_t SetTopMost(std::int32_t hwnd, bool on) {
  bool ok = ui::SetWindowTopMost(static_cast<ui::HWND>(hwnd), on);
  return on ? (ok ? 1 : 0) : 0;
}

}  // namespace AddInMisc
