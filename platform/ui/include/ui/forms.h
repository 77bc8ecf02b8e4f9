// Forms: top-level windows with named controls, as VB forms are.
//
// A form is designed in code (AddControl), loaded once (the Load event runs; the window is created
// and published in the window directory with its owner), shown modeless or modal, hidden and
// unloaded (QueryUnload may refuse; Unload runs; the window is destroyed). A modal Show returns
// when the form is hidden or unloaded; calls, timers and other windows keep being served meanwhile.
// Tests drive forms through ui/automation.h.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls.h"
#include "ui/windows.h"

class QWidget;

namespace ui {

// QueryUnload and Unload modes.
constexpr int vbFormControlMenu = 0;  // the user closed the window
constexpr int vbFormCode = 1;         // Unload in code
constexpr int vbAppWindows = 2;
constexpr int vbAppTaskManager = 3;
constexpr int vbFormOwner = 5;

constexpr int vbModeless = 0;
constexpr int vbModal = 1;

class Form {
 public:
  // name: the form's name ("frmAbout"); caption: its design-time caption.
  explicit Form(std::string name, std::string caption = {});
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }

  // Design ----------------------------------------------------------------------------------------
  // Adds a control; names must be unique in the form (compared without regard to case). A
  // container (a Frame or a PictureBox) holds the control.
  Control& AddControl(ControlKind kind, std::string name, std::string caption = {}, Control* container = nullptr);
  // The control of that name (any case), null when none.
  Control* Find(std::string_view name) const;
  // The control of that name; raises 730 (Control not found) when none.
  Control& operator[](std::string_view name) const;
  // Every control, in the order it was added.
  std::vector<Control*> Controls() const;
  // The window class name published in the window directory (default "KitraForm").
  void SetClassName(std::string className);
  const std::string& ClassName() const { return className_; }
  void SetClientSize(int width, int height);

  // Properties ------------------------------------------------------------------------------------
  std::string Caption() const { return caption_; }
  void SetCaption(std::string_view caption);
  Picture Icon() const { return icon_; }
  void SetIcon(const Picture& icon);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool Visible() const;
  // The form's own mouse pointer (VB's MousePointer), vbDefault at start.
  int MousePointer() const { return mousePointer_; }
  void SetMousePointer(int pointer);
  // Properties by name as for controls: Caption, Enabled, Visible, Name (read-only), hWnd (read-only),
  // Icon (the icon's handle).
  com::Variant Get(std::string_view property);
  void Let(std::string_view property, const com::Variant& value);

  // Lifecycle -------------------------------------------------------------------------------------
  // Loads the form once: creates and publishes the window (hidden) and runs the Load event.
  void Load();
  bool IsLoaded() const { return loaded_; }
  // Loads when needed and shows the window. Modal: returns when the form is hidden or unloaded. The
  // owner (another window's handle, 0 for none) is the window's owner link while it is shown.
  void Show(int modal = vbModeless, HWND owner = 0);
  bool IsModal() const { return modalDepth_ > 0; }
  void Hide();
  // Runs QueryUnload (which may cancel) and Unload, then destroys the window. True when unloaded.
  bool Unload(int mode = vbFormCode);
  // Loads when needed; the published window handle.
  HWND hWnd();
  HWND Owner() const { return owner_; }
  void SetOwner(HWND owner);

  // Events: override, or set handlers.
  std::function<void()> onLoad;
  std::function<void()> onActivate;
  std::function<void()> onDeactivate;
  // Return true to cancel the unload.
  std::function<bool(int mode)> onQueryUnload;
  std::function<void()> onUnload;

  // Platform code: the window widget (created by Load).
  QWidget* widget() const;

  // The loaded forms of this process, in load order.
  static std::vector<Form*> LoadedForms();
  // The form whose window has that handle (this process only), null when none.
  static Form* FromHandle(HWND hwnd);

 protected:
  virtual void Form_Load();
  virtual void Form_Activate();
  virtual void Form_Deactivate();
  virtual bool Form_QueryUnload(int mode);
  virtual void Form_Unload();

 private:
  friend class Control;
  friend struct FormAccess;
  struct Impl;
  void ensureWidget();
  void activated(bool active, bool fireDeactivate = true);
  void userClose();

  std::string name_;
  std::string caption_;
  std::string className_ = "KitraForm";
  Picture icon_;
  bool enabled_ = true;
  bool loaded_ = false;
  bool active_ = false;
  int mousePointer_ = 0;
  int modalDepth_ = 0;
  HWND owner_ = 0;
  int width_ = 0, height_ = 0;
  std::vector<std::unique_ptr<Control>> controls_;
  std::unique_ptr<Impl> d_;
};

// Window messages to this process's forms, as SendMessage delivers them. Supported: WM_SETTEXT
// (lParam: const char* text), WM_GETTEXTLENGTH, WM_SETICON (wParam ICON_BIG or ICON_SMALL, lParam
// the icon handle: the form's icon becomes that picture), WM_CLOSE. 0 for other windows.
constexpr unsigned WM_SETTEXT = 12;
constexpr unsigned WM_GETTEXTLENGTH = 14;
constexpr unsigned WM_CLOSE = 16;
constexpr unsigned WM_SETICON = 128;
constexpr std::uintptr_t ICON_SMALL = 0;
constexpr std::uintptr_t ICON_BIG = 1;
std::intptr_t SendMessage(HWND hwnd, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
// GetWindowLong(hwnd, GWL_HWNDPARENT): the owner link (any process's window).
constexpr int GWL_HWNDPARENT = -8;
std::int32_t GetWindowLong(HWND hwnd, int index);

// Installs the Qt message box as the presenter of win::MsgBox when a display is available (not
// under the offscreen or minimal platform); idempotent. Forms call it when they load; programs that
// show boxes before any form call it at start. While a box is open the pointer is the default one.
bool InstallMsgBoxPresenter();

}  // namespace ui
