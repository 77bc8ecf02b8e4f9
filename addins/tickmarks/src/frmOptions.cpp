#include "frmOptions.h"

#include "modSharedCode.h"
#include "shared/branding.h"
#include "shared/errorlog.h"
#include "vb/strings.h"

using namespace modSharedCode;

std::string frmOptions::s_alignment = "Left";
bool frmOptions::s_showUndefined = false;

namespace {
// Kept to the end of the process (never destroyed after the windowing system has gone).
frmOptions*& Current() {
  static frmOptions* form = nullptr;
  return form;
}
}  // namespace

frmOptions& frmOptions::Instance() {
  auto& form = Current();
  if (!form || form->unloaded_) {
    delete form;
    form = new frmOptions();
  }
  return *form;
}

frmOptions::frmOptions() : ui::Form("frmOptions", "Options") {
  SetClientSize(4710 / 15, 3240 / 15);
  ui::Control& frame = AddControl(ui::ControlKind::Frame, "frmPlacement", "Tickmark alignment in empty cells (Excel Only)");
  frame.Move(120, 720, 4455, 975);
  AddControl(ui::ControlKind::OptionButton, "optAlignLeft", "&Left", &frame).Move(120, 240, 1935, 255);
  AddControl(ui::ControlKind::OptionButton, "optAlignRight", "&Right", &frame).Move(120, 600, 2175, 255);
  AddControl(ui::ControlKind::CheckBox, "chkShowUndefined", "&Display undefined tickmarks in the toolbar")
      .Move(120, 240, 4335, 255);
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Move(2280, 2760, 1155, 375);
  ok.Let("Default", true);
  AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel").Move(3480, 2760, 1155, 375);
  int tab = 0;
  for (const char* name : {"frmPlacement", "optAlignLeft", "optAlignRight", "cmdOK", "cmdCancel", "chkShowUndefined"})
    (*this)[name].Let("TabIndex", tab++);
  for (ui::Control* c : Controls())
    if (c->HasProperty("FontName")) c->Let("FontName", "Tahoma");
  ok.OnClick([this] { SaveOptions(); });
  (*this)["cmdCancel"].OnClick([this] { CloseForm(); });
}

void frmOptions::Form_Load() {
  LoadOptions();
  basBranding::BrandForm(*this);
}

void frmOptions::Form_Unload() { unloaded_ = true; }

bool frmOptions::LoadedShowUndefined() {
  if (!IsLoaded()) Load();
  return GetShowUndefined();
}

void frmOptions::LoadOptions() {
  s_alignment = "Left";
  s_showUndefined = false;
  if (g_objConfig.IsNothing()) return;
  com::Variant options = g_objConfig.Call("selectSingleNode", "//Options");
  if (!options.IsObject() || options.IsNothing()) return;
  com::Object element = options.ToObject();
  if (auto a = AttributeOf(element, basBranding::PrefixCompany("AlignOnEmptyCell"))) s_alignment = *a;
  // the add-in writes "True" or "False"; any other text (edited by hand) reads as False
  if (auto s = AttributeOf(element, basBranding::PrefixCompany("ShowUndefined")))
    s_showUndefined = vb::UCase(vb::Trim(*s)) == "TRUE";
  (*this)[s_alignment == "Right" ? "optAlignRight" : "optAlignLeft"].Let("Value", true);
  if (s_showUndefined) (*this)["chkShowUndefined"].Let("Value", 1);
}

void frmOptions::SaveOptions() {
  try {
    s_alignment = (*this)["optAlignRight"].Get("Value").ToBool() ? "Right" : "Left";
    s_showUndefined = (*this)["chkShowUndefined"].Get("Value").ToLong() != 0;
    com::Variant options = g_objConfig.Call("selectSingleNode", "//Options");
    if (options.IsObject() && !options.IsNothing()) {
      const std::string align = basBranding::PrefixCompany("AlignOnEmptyCell");
      const std::string show = basBranding::PrefixCompany("ShowUndefined");
      const std::string alignment = s_alignment, showText = s_showUndefined ? "True" : "False";
      auto edit = [&](const com::Object& doc) {
        com::Variant o = doc.Call("selectSingleNode", "//Options");
        if (!o.IsObject() || o.IsNothing()) return;
        o.ToObject().Call("setAttribute", align, alignment);
        o.ToObject().Call("setAttribute", show, showText);
      };
      edit(g_objConfig);
      if (!SaveConfigEdit(edit)) throw vb::Error(75, "frmOptions", "Path/File access error");
    }
  } catch (const vb::Error& e) {
    ErrorLogging::LogError("Error " + std::to_string(e.number()) + " - " + e.description() +
                           ". Error persisting user options in the KZM Tickmark toolbar configuration file.");
  }
  CloseForm();
}

void frmOptions::SetExcelContext(const com::Object& app, const com::Object& workbook, const com::Object& worksheet) {
  m_App = app;
  m_Workbook = workbook;
  m_Worksheet = worksheet;
}

void frmOptions::CloseForm() {
  m_Worksheet = com::Object();
  m_Workbook = com::Object();
  m_App = com::Object();
  Hide();
  Unload();
}
