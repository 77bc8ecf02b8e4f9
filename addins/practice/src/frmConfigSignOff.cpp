/*
 * Small dialog for sign-off initials and an include-date box. m_bCancelled is set true at
 * Form_Load, and only an accepted OK clears it. Cancel, Escape or any other close therefore reads
 * as cancelled.
 */
#include "practice/frmConfigSignOff.h"

#include "shared/branding.h"
#include "ui/formwindow.h"
#include "win/msgbox.h"

frmConfigSignOff::frmConfigSignOff() : ui::Form("frmConfigSignOff", "Configure Sign Off") {
  SetScaleMode(ui::vbPixels);
  SetClientSize(260, 104);
  AddControl(ui::ControlKind::Label, "Label1", "&Sign Off Initials:").Move(12, 16, 100, 18);
  AddControl(ui::ControlKind::TextBox, "Text1").Move(116, 12, 132, 22);
  AddControl(ui::ControlKind::CheckBox, "Check1", "Inclu&de Date").Move(116, 42, 132, 20);
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "Command1", "OK");
  ok.Move(76, 70, 84, 26);
  ok.Let("Default", true);
  ui::Control& cancel = AddControl(ui::ControlKind::CommandButton, "Command2", "Cancel");
  cancel.Move(164, 70, 84, 26);
  cancel.Let("Cancel", true);
  ok.OnClick([this] { Command1_Click(); });
  cancel.OnClick([this] { Command2_Click(); });
}

frmConfigSignOff::~frmConfigSignOff() = default;

void frmConfigSignOff::Form_Load() {
  ui::SetFormFont(*this, "Tahoma", 8);
  basBranding::BrandForm(*this);
  m_bCancelled = true;
}

void frmConfigSignOff::Command1_Click() {
  // The initials go into a single cell line: a pasted line break would split the cell.
  if ((*this)["Text1"].Text().find_first_of("\r\n") != std::string::npos) {
    // Any \r or \n is refused, and the form stays open so the initials can be edited.
    basBranding::BrandedMsgBox("The sign-off initials cannot contain a line break. Please remove it and try again.",
                               win::vbOKOnly, "Kitra");
    return;
  }
  m_bCancelled = false;
  Hide();
}

void frmConfigSignOff::Command2_Click() { Hide(); }
