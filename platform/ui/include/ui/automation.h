// Automation of forms for tests: read captions and properties, set values, press buttons and close
// windows, in this process or in another one, without waiting on a real modal loop.
//
//   ui::automation::WhenShown("frmTreeSearch", [](ui::automation::FormDriver& f) {
//     f.SetText("Text1", "Audit");
//     f.Press("cmdFind");   // the form hides itself; its modal Show returns
//   });
//
// Across processes a driver reaches the form's process through the session bus: each process with
// loaded forms publishes one automation object in the running-object table under
// AutomationClsid(its process id). A driver of another process's window raises 462 when that
// process cannot be reached.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/variant.h"
#include "ui/windows.h"

namespace ui {
class Form;
}

namespace ui::automation {

class FormDriver {
 public:
  // A loaded form of this process.
  explicit FormDriver(Form& form);
  // Any process's form by its window handle.
  static FormDriver ForWindow(HWND hwnd);
  // The first loaded form of this process with that name (any case) or caption; raises 91 when none.
  static FormDriver Find(std::string_view nameOrCaption);

  HWND hwnd() const { return hwnd_; }
  bool IsLoaded() const;
  bool IsVisible() const;
  std::string Name() const;
  std::string Caption() const;
  std::vector<std::string> ControlNames() const;

  com::Variant Get(std::string_view control, std::string_view property) const;
  void Set(std::string_view control, std::string_view property, const com::Variant& value);
  // The form's own properties (Caption, Icon, Enabled, Visible, hWnd).
  com::Variant GetForm(std::string_view property) const;

  std::string Caption(std::string_view control) const { return Get(control, "Caption").ToString(); }
  std::string Text(std::string_view control) const { return Get(control, "Text").ToString(); }
  void SetText(std::string_view control, std::string_view text) { Set(control, "Text", std::string(text)); }
  // A user's click; raises when the control is disabled or hidden, or when a modal form other than
  // its own is displayed above it.
  void Press(std::string_view control);
  // A user's choice in a list control.
  void Choose(std::string_view control, long listIndex) { Set(control, "ListIndex", static_cast<int>(listIndex)); }
  // Focus and keys: the control with the focus ("" for none; "name(index)" for an array member),
  // a user's click into a control, Tab or Shift+Tab, and typing into a control (KeyPress may change
  // or swallow each character). Control names may be "name(index)" for array members.
  std::string FocusedControl() const;
  void Focus(std::string_view control);
  void Tab(bool backwards = false);
  void Type(std::string_view control, std::string_view text);
  // The user closes the window (QueryUnload with vbFormControlMenu; the form may refuse).
  void Close();
  // A user's action on one of the form's bought controls (tree, toolbar; see each control's
  // UserAction). In another process it is checked at once and carried out after the call returns,
  // so a modal window it opens does not hold the caller.
  void UserAction(std::string_view control, std::string_view action, std::vector<com::Variant> args = {});
  // Where the user sees a control ("" for the form itself) or one of a bought control's items (a
  // node's key, a tool's ID, in a menu bar, a toolbar or an open menu) on the screen, in pixels, so
  // that a test can send real input there. Raises 5 when it is not shown.
  Rect ScreenRect(std::string_view control, std::string_view item = {}) const;
  // Whether the form's process waits for the user in its message loop or a modal loop, not busy
  // inside DoEvents, a call to another process or a server's start (where a click may land before
  // the code that runs there has moved the focus, say).
  bool WaitsForInput() const;

 private:
  FormDriver() = default;
  struct Target;
  std::shared_ptr<Target> target_;
  HWND hwnd_ = 0;
};

// Scripts for forms about to be shown: the next time a form of that name (any case) is shown, the
// script runs inside its Show (modal or not), after the form became visible; scripts are used once
// and in the order given. A modal form that the script leaves open stays open until the script's
// actions close it, so a script normally ends by pressing a button that hides or unloads the form.
void WhenShown(std::string formName, std::function<void(FormDriver&)> script);
void ClearScripts();
// Scripts not used yet.
std::size_t PendingScripts();

// The class ID under which a process publishes its automation object.
std::string AutomationClsid(int processId);
// Publishes this process's automation object now (forms do it when the first one loads); false when
// no bus is available.
bool PublishAutomation();

// Dialog scripts across processes -------------------------------------------------------------------
// With dialog scripting on for the prefix (every process of the prefix sees it), a modal form that
// no WhenShown script of its own process answers is answered from the prefix: the first script
// registered for its name (any case) or caption (exact) is used up and its actions are applied inside
// its Show. A form without a script, or one that its actions leave shown, is closed at once as
// cancelled (its Cancel button pressed, else closed by the user, else hidden), so that its Show
// returns instead of waiting. Every such form is recorded in the prefix's dialog transcript.
// Files: <prefix>/dialogs/scripts, transcript.log and scripted (present while scripting is on).
class DialogScript {
 public:
  struct Action {
    enum Kind { Set, Press, Type, Close } kind = Set;
    std::string control;
    std::string property;
    com::Variant value;  // Empty, Boolean, Integer, Long, Double or String
  };
  DialogScript& Set(std::string control, std::string property, com::Variant value);
  DialogScript& SetText(std::string control, std::string text) { return Set(std::move(control), "Text", std::move(text)); }
  DialogScript& Choose(std::string control, int listIndex) { return Set(std::move(control), "ListIndex", listIndex); }
  DialogScript& Press(std::string control);
  DialogScript& Type(std::string control, std::string text);
  DialogScript& Close();
  const std::vector<Action>& actions() const { return actions_; }

 private:
  std::vector<Action> actions_;
};

// Turns dialog scripting on or off for the prefix.
void ScriptDialogs(bool on);
bool DialogsScripted();
// Appends a script for the next modal form of that name or caption, in any process of the prefix.
void ScriptDialog(std::string_view nameOrCaption, const DialogScript& script);
void ClearDialogScripts();
// Scripts of the prefix not used yet.
std::size_t PendingDialogScripts();

struct DialogRecord {
  std::string process;  // program title and pid, "Arborix[1234]"
  std::string name;
  std::string caption;  // when shown
  // "answered": the script's actions closed it; "unanswered": no script, closed as cancelled;
  // "left open": the script left it shown, closed as cancelled; "failed": an action raised (its
  // error is in done), closed as cancelled.
  std::string outcome;
  std::vector<std::string> done;  // what was done, in order (Set txtName.Text = "Audit", Press cmdOK)
};
std::vector<DialogRecord> ReadDialogTranscript();
void ClearDialogTranscript();

}  // namespace ui::automation
