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

// ScaleMode of a form: the unit of its controls' Left, Top, Width and Height.
constexpr int vbTwips = 1;
constexpr int vbPixels = 3;
// StartUpPosition.
constexpr int vbStartUpManual = 0;
constexpr int vbStartUpOwner = 1;
constexpr int vbStartUpScreen = 2;
constexpr int vbStartUpWindowsDefault = 3;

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
  // A member of a control array (VB's Index at design); raises 360 when that index exists.
  Control& AddControlArray(ControlKind kind, std::string name, int index, std::string caption = {},
                           Control* container = nullptr);
  // The control of that name (any case), null when none; for an array its lowest member.
  Control* Find(std::string_view name) const;
  Control* Find(std::string_view name, int index) const;
  // The control of that name, or "name(index)" for an array member; raises 730 (Control not found)
  // for an unknown name and 340 (Control array element doesn't exist) for an index not loaded.
  Control& operator[](std::string_view name) const;
  Control& Member(std::string_view name, int index) const;
  // VB's Load and Unload of array members: a loaded member copies the lowest member's properties and
  // events, hidden. Load raises 360 when loaded already, 343 when the name is no array, 730 when
  // unknown; Unload raises 340 when not loaded, 362 for a member made at design.
  Control& LoadMember(std::string_view name, int index);
  void UnloadMember(std::string_view name, int index);
  // The loaded members of an array by Index.
  std::vector<Control*> Members(std::string_view name) const;
  // Every control, in the order it was added.
  std::vector<Control*> Controls() const;
  // The window class name published in the window directory (default "KitraForm").
  void SetClassName(std::string className);
  const std::string& ClassName() const { return className_; }
  // Client size in pixels.
  void SetClientSize(int width, int height);
  // The font of the window and of every control without one of its own (VB's Font of a form at
  // design): MS Sans Serif 8 unless set, as VB forms have. Takes effect at once on a loaded form.
  void SetFont(std::string family, double points);
  const std::string& FontName() const { return fontName_; }
  double FontSize() const { return fontSize_; }
  int ScaleMode() const { return scaleMode_; }
  // vbTwips (the default, as VB forms have) or vbPixels (380 for others).
  void SetScaleMode(int mode);
  // Converts between the ScaleMode and pixels.
  int ToPixels(int units) const;
  int FromPixels(int pixels) const;
  // Where the window goes when first shown: centred on its owner (or the screen without one), on the
  // screen, or where it is (manual, Windows default).
  int StartUpPosition() const { return startUpPosition_; }
  void SetStartUpPosition(int position);

  // Focus -----------------------------------------------------------------------------------------
  // The control with the focus, null when none.
  Control* ActiveControl() const { return activeControl_; }
  // The controls that Tab visits, by TabIndex: TabStop, enabled and visible ones that take focus.
  std::vector<Control*> TabOrder() const;
  // A user's Tab (or Shift+Tab): the focus moves to the next control of the tab order.
  void TabToNext(bool backwards = false);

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
  // Modeless while another form of the process shows modally: raises 401 (VB's rule; a library
  // dialog, see SetLibraryDialog, neither raises it nor causes it).
  void Show(int modal = vbModeless, HWND owner = 0);
  // Marks a dialog of a C++ library (a class-library dialog, not a VB form).
  void SetLibraryDialog(bool on) { libraryDialog_ = on; }
  bool IsModal() const { return modalDepth_ > 0; }
  // True while another form of the process shows modally above this one: the user cannot reach it.
  bool BehindModalForm() const;
  void Hide();
  // VB's Refresh and the user form's Repaint: the shown window and its controls are drawn now, with
  // what they hold now, without waiting for the event loop. Nothing for a form not shown.
  void Refresh();
  void Repaint() { Refresh(); }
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
  int scaleMode_ = vbTwips;
  std::string fontName_ = "MS Sans Serif";
  double fontSize_ = 8;
  int startUpPosition_ = vbStartUpManual;
  bool placed_ = false;
  bool libraryDialog_ = false;
  Control* activeControl_ = nullptr;
  Control& addControl(ControlKind kind, std::string name, std::string caption, Control* container, int index);
  void focusMoved(Control* to);
  void applyTabOrder();
  void placeOnFirstShow();
  void applyFont();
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
