// What a main window needs of its form beyond the forms base: the window state, the outer position
// and size in twips (VB's Left, Top, Width, Height and WindowState), the Resize event, key preview
// (the form sees key presses before its controls), word wrap of labels, and images of windows and
// of the screen.
#pragma once
#include <functional>
#include <string>

namespace ui {

class Form;
class Control;

// WindowState.
constexpr int vbNormal = 0;
constexpr int vbMinimized = 1;
constexpr int vbMaximized = 2;

// Screen.TwipsPerPixelX / Y.
constexpr int kTwipsPerPixel = 15;
inline int TwipsToPixels(int twips) { return twips / kTwipsPerPixel; }
inline int PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// Shift states of key events (VB's Shift argument).
constexpr int vbShiftMask = 1;
constexpr int vbCtrlMask = 2;
constexpr int vbAltMask = 4;

// The form must be loaded for these.
int GetWindowState(Form& form);
// Before the form is first shown the state is kept and applied when it shows.
void SetWindowState(Form& form, int state);
// The outer rectangle of the window in twips.
int FormLeft(Form& form);
int FormTop(Form& form);
int FormWidth(Form& form);
int FormHeight(Form& form);
void SetFormLeft(Form& form, int twips);
void SetFormTop(Form& form, int twips);
void SetFormWidth(Form& form, int twips);
void SetFormHeight(Form& form, int twips);

// The Resize event: after the window changed its size (also when it is first shown).
void OnFormResize(Form& form, std::function<void()> handler);
// Key preview: the handler sees every key press in the form (VB key code, shift state) before the
// control with the focus does; setting the key code to 0 swallows the key.
void OnFormKeyDown(Form& form, std::function<void(int& keyCode, int& shift)> handler);
// F1, as with VB's App.HelpFile set: once a process has a help handler, F1 in any of its forms
// (after the key preview) calls it with the form and the form's HelpContextID (0 when none is set).
void SetHelpKeyHandler(std::function<void(Form& form, long helpContextID)> handler);
// The form must be loaded; the ID lasts while its window does.
void SetHelpContextID(Form& form, long id);
long HelpContextID(Form& form);
// A user's key press in the form, for tests: the preview handler and then the focused control.
void SendFormKey(Form& form, int keyCode, int shift);

// BorderStyle: vbBSNone is a window without title bar and frame (a splash); the others keep them.
// vbSizable (and 5, a sizable tool window) can be sized by the user; the others keep their size.
// A form's window keeps its size unless its border style is sizable or it has a Resize handler
// (OnFormResize): the suite's dialogs lay their controls out at fixed places.
constexpr int vbBSNone = 0;
constexpr int vbFixedSingle = 1;
constexpr int vbSizable = 2;
constexpr int vbFixedDialog = 3;
// The form must be loaded (and is best not shown yet: a shown window is hidden by the change).
void SetBorderStyle(Form& form, int style);

// Window styles (the Win32 WS_ bits) that decide a window's frame, as a dialog template gives them.
constexpr unsigned long WS_MAXIMIZEBOX = 0x00010000;
constexpr unsigned long WS_MINIMIZEBOX = 0x00020000;
constexpr unsigned long WS_THICKFRAME = 0x00040000;
constexpr unsigned long WS_SYSMENU = 0x00080000;
constexpr unsigned long WS_CAPTION = 0x00C00000;
// The frame Windows gives a window of these styles: a title bar with WS_CAPTION (without it no
// frame at all); the close box with WS_SYSMENU; the minimise and maximise boxes with their styles
// and WS_SYSMENU; a frame the user can size with WS_THICKFRAME, else the window keeps its size (and
// a size set by the program later). A dialog from a template has neither box nor sizable frame.
// A window without a minimise box is a dialog to the window manager (its window type), one with it
// a window of its own.
// The form must be loaded; the style lasts while its window does (set it in Form_Load).
void SetWindowStyle(Form& form, unsigned long style);
// Extended window styles (the Win32 WS_EX_ bits) of a window's frame.
constexpr unsigned long WS_EX_CLIENTEDGE = 0x00000200;
// WS_EX_CLIENTEDGE gives the window a 2 px sunken edge around its client area, as Windows draws it:
// the window grows by the edge, and the client area (its size, the controls' positions) stays.
// The form must be loaded; the style lasts while its window does (set it in Form_Load).
void SetWindowExStyle(Form& form, unsigned long exStyle);

// The font of the form's window and of every control on it (Form::SetFont).
void SetFormFont(Form& form, const std::string& family, double pointSize);
// A label's text wraps at its width (as VB labels do).
void SetWordWrap(Control& label, bool on);
// Mouse clicks on a picture box or label of a loaded form reach its Click event.
void EnableClickEvents(Control& control);
// A control's own mouse pointer (VB's MousePointer; 99, a custom pointer, shows a pointing hand
// when no picture of its own is given).
void SetControlMousePointer(Control& control, int pointer);

// Writes a PNG of the form's window as drawn now; false when it cannot be drawn or written.
bool SaveFormImage(Form& form, const std::string& hostPath);
// Writes a PNG of the whole screen (a real display, such as Xvfb); false without one.
bool SaveScreenImage(const std::string& hostPath);

}  // namespace ui
