// The command bars of one host (Word or Excel): the model, its COM objects (CommandBars, CommandBar,
// CommandBarControls, CommandBarControl / CommandBarButton / CommandBarPopup), the host's built-in
// bars, persistence of non-temporary changes in the host's settings file, and the user actions.
//
//   office::CommandBarsHooks hooks;
//   hooks.customized = [&] { normalTemplate.MarkUnsaved(); };
//   hooks.runMacro = [&](const std::string& macro, const com::Object& ctrl) { app.Run(macro); };
//   office::CommandBars bars(office::Host::Excel, hooks);   // built-ins + the saved settings
//   app.AddProperty("CommandBars", [&](com::Args&) { return com::Variant(bars.Object()); });
//   ...
//   bars.Click({"Worksheet Menu Bar", "File", "Send To", "Mail Recipient"});   // as the user
//   bars.EndSession();   // the host ends: settings written, temporary bars and controls gone
//
// Semantics:
// - Controls(caption) and CommandBars(name) compare with "&" removed, ignoring case; a missing bar or
//   control raises 5. FindControl returns the first match in bar and control order, searching the
//   bars of popups when Recursive (CommandBars.FindControl searches every bar, popups' bars through
//   their popups).
// - Every use of a deleted bar or control raises -2147467259. Deleting a popup's bar deletes the
//   popup control too (and every control on the bar). Built-in bars cannot be deleted (-2147467259).
// - A click raises Click(Ctrl, CancelDefault) on every button object whose control has the clicked
//   control's Tag (only the clicked control's objects when the Tag is ""), then the OnAction runs:
//   "!<ProgID>" gives the click to that add-in's sinks only (sinks whose add-in is not known get it
//   too), a macro name runs hooks.runMacro, "" runs the built-in action (hooks.runBuiltIn) unless a
//   sink set CancelDefault.
// - Opening a popup (user action) runs its OnAction macro.
// - Non-temporary bars and controls and changes to built-in ones are written to SettingsPath() by
//   Save() and EndSession() (and the destructor); the next CommandBars on the prefix reads them.
//   hooks.customized runs on every change made through the objects (temporary ones too).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "office/host_kind.h"
#include "office/office_constants.h"

namespace office {

// Built-in control Ids the hosts' code relies on.
constexpr int kIdSortAscending = 210;
constexpr int kIdZoom = 1733;
// View > Toolbars: the widget lists the toolbars in it, each shown or hidden by a click.
constexpr int kIdToolbarsMenu = 30045;
// Window: the widget lists the host's open windows in it (CommandBarsWidget::SetWindowList).
constexpr int kIdWindowMenu = 30009;

// The error of every use of a deleted bar or control.
constexpr long kErrDeleted = -2147467259;

struct CommandBarsHooks {
  // Every change made through the objects or the user actions (Word marks Normal unsaved).
  std::function<void()> customized;
  // OnAction holding a macro name: run it (a raised vb::Error goes to the caller of the click).
  std::function<void(const std::string& macro, const com::Object& control)> runMacro;
  // OnAction "": the built-in action of a built-in control (its action name, e.g. "FileSendMail").
  std::function<void(const std::string& action, int id, const com::Object& control)> runBuiltIn;
  // Whether the host carries out a built-in button's action; one it does not is drawn greyed unless
  // a macro or a Click sink gives the button work (unset: every one is carried out).
  std::function<bool(const std::string& action, int id)> hasBuiltIn;
  // OnAction "!<ProgID>": called before the click goes to the add-in's sinks (load it on demand).
  std::function<void(const std::string& progId)> addInAction;
  // The ProgID of the add-in whose code runs now ("" when not known): a sink advised on a button
  // belongs to it, for the "!<ProgID>" routing.
  std::function<std::string()> currentAddIn;
  // An error raised by a Click sink (the click goes on to the other sinks).
  std::function<void(const vb::Error& error)> sinkError;
};

namespace detail {
struct Model;
}

// What the drawing widget shows of one control or bar.
struct ControlView {
  int type = msoControlButton;
  int id = 1;
  std::string caption;
  std::string tooltip;
  std::string shortcut;
  bool enabled = true;
  bool beginGroup = false;
  int state = msoButtonUp;
  int style = msoButtonAutomatic;
  int faceId = 0;
  std::string face, mask;              // a pasted face and its mask (packed DIBs), "" for none
  std::vector<std::string> path;       // bar name, then captions down to this control
  std::vector<ControlView> children;   // a popup's visible controls
  bool operator==(const ControlView&) const = default;
};
struct BarView {
  std::string name;
  int type = msoBarTypeNormal;
  int position = msoBarTop;
  bool enabled = true;
  std::vector<ControlView> controls;   // visible controls
  bool operator==(const BarView&) const = default;
};

class CommandBars {
 public:
  // The host's built-in bars, then the saved settings of the prefix (a corrupt file is ignored).
  explicit CommandBars(Host host, CommandBarsHooks hooks = {});
  ~CommandBars();  // EndSession()
  CommandBars(const CommandBars&) = delete;
  CommandBars& operator=(const CommandBars&) = delete;

  Host host() const;
  // The COM collection (Application.CommandBars).
  com::Object Object();
  void SetHooks(CommandBarsHooks hooks);

  // Windows path of the settings file: <Application Data>\Microsoft\<Word|Excel>\Kitra CommandBars.dat
  static std::string SettingsPath(Host host);
  // Writes the non-temporary state now (false when the file cannot be written).
  bool Save();
  // The host ends: Save(), then every temporary bar and control is deleted. Idempotent.
  void EndSession();

  // User actions. A path is the bar's name then captions (compared as Controls(caption) does);
  // a missing bar or control raises 5. A click on a disabled or hidden control, or on a control of a
  // disabled bar, does nothing and gives false.
  bool Click(const std::vector<std::string>& path);
  bool Click(const com::Object& control);
  // The object of the control at a path (raises as Click does).
  com::Object ControlAt(const std::vector<std::string>& path);
  // Opens a popup: runs its OnAction macro (nothing for ""). False when disabled or hidden.
  bool OpenPopup(const std::vector<std::string>& path);
  bool OpenPopup(const com::Object& popup);
  // The user deletes, shows or hides, moves or docks a bar (as the user may: protection is honoured,
  // a refused change gives false).
  bool UserDeleteBar(const std::string& name);
  bool UserSetVisible(const std::string& name, bool visible);
  bool UserMoveBar(const std::string& name, int left, int top);
  bool UserDockBar(const std::string& name, int position);
  // Excel cell edit mode: the built-in controls 210 and 1733 are disabled while editing.
  void EnterCellEditMode();
  void LeaveCellEditMode();
  bool InCellEditMode() const;

  // The visible menu bar and toolbars as the widget draws them (menu bar first).
  std::vector<BarView> VisibleBars() const;
  // One bar as drawn, a shortcut menu ("cell", "Text") too; false when there is no such bar.
  bool ViewOf(const std::string& name, BarView* out) const;
  // The toolbars a user may show or hide (no menu bars, no shortcut menus), each with Visible.
  std::vector<std::pair<std::string, bool>> Toolbars() const;
  // Called after every change; one listener.
  void SetChangedListener(std::function<void()> listener);
  // Further listeners (each document window's widget redraws); the id removes one.
  int AddChangedListener(std::function<void()> listener);
  void RemoveChangedListener(int id);
  // Where a control is drawn on the screen: each document window's widget answers for what it
  // shows (a control's path as in ControlView; false when it does not show it). A control's Left,
  // Top, Width and Height are the first answer, in screen pixels (0 when none shows it).
  using Locator = std::function<bool(const std::vector<std::string>& path, int* left, int* top, int* width, int* height)>;
  int AddLocator(Locator locator);
  void RemoveLocator(int id);
  // Asked first from now on (the active window's bars).
  void PreferLocator(int id);

 private:
  std::shared_ptr<detail::Model> m_;
};

}  // namespace office
