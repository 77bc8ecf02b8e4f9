// The common dialog control's file dialogs: Open and Save As.
//
// By name: Filter ("Text (*.txt)|*.txt|All Files (*.*)|*.*"; patterns of one filter separated by
// ";"), FilterIndex (from 1; one past the filters falls back to the first), FileName (the chosen
// file's full Windows path; the initial name before the dialog), FileTitle (its name without the
// folder, read-only), InitDir, DialogTitle, DefaultExt, Flags (cdlOFN*), CancelError, and Action
// (1 shows Open, 2 shows Save As, as setting VB's Action does).
//
// The dialog is a modal form of its own, "frmFileDialog", captioned DialogTitle (else "Open" or
// "Save As"): txtFolder (the folder shown), lstFiles (its folders, each with a trailing "\", then its
// files matching the filter), txtFileName, cboFilter, cmdUp, cmdOK ("&Open" or "&Save") and
// cmdCancel. OK with a name (a bare name is taken in the folder shown; "..", a folder or a path to
// one goes there; "*" or "?" filters the list by it) accepts the file, after the checks the Flags ask
// for (a missing file or folder, replacing an existing file, creating a new one). With DefaultExt set,
// a name typed without an extension gets the chosen file type's ("*.doc"), else DefaultExt. Cancel leaves
// FileName as it was and, with CancelError set, raises 32755 "Cancel was selected.". Tests answer it
// through ui/automation.h (WhenShown, or dialog scripts across processes).
#pragma once

namespace ui {

class Control;

constexpr long cdlOFNReadOnly = 0x1;
constexpr long cdlOFNOverwritePrompt = 0x2;
constexpr long cdlOFNHideReadOnly = 0x4;
constexpr long cdlOFNNoChangeDir = 0x8;
constexpr long cdlOFNNoValidate = 0x100;
constexpr long cdlOFNPathMustExist = 0x800;
constexpr long cdlOFNFileMustExist = 0x1000;
constexpr long cdlOFNCreatePrompt = 0x2000;
constexpr long cdlOFNExplorer = 0x80000;
constexpr long cdlOFNLongNames = 0x200000;

constexpr long cdlCancel = 32755;

class CommonDialog {
 public:
  virtual ~CommonDialog() = default;
  // Shows the dialog modally; returns when it closes.
  virtual void ShowOpen() = 0;
  virtual void ShowSave() = 0;
};

// The dialogs behind a CommonDialog control; raises 13 (Type mismatch) for another control.
CommonDialog& CommonDialogOf(Control& control);

}  // namespace ui
