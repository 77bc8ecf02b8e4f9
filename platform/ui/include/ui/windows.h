// Top-level windows across processes: the window directory of the machine prefix.
//
// Every process publishes its top-level windows (handle, class name, caption, owner, visible,
// enabled, show state, placement, topmost, Z order) from load to destroy; a hidden window stays
// listed until it is destroyed, and the windows of a process that has ended vanish with it.
// Queries read the directory and never wait on the owner's UI thread, so two processes that call
// each other cannot deadlock. Actions on a window of another process (bring to top, topmost,
// show/restore, placement, close) are posted to the owner over the session bus and carried out on
// its UI thread when it pumps, as posted window messages are; on a window of the calling process
// they are carried out at once. The directory is per machine prefix.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace ui {

using HWND = std::uint32_t;  // 0: no window

// ShowWindow commands and placement show states.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

struct Point {
  int x = 0, y = 0;
};
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// WINDOWPLACEMENT: showCmd is SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED when read;
// normalPosition is the restored rectangle in pixels.
struct WindowPlacement {
  unsigned flags = 0;
  int showCmd = SW_SHOWNORMAL;
  Point minPosition{-1, -1};
  Point maxPosition{-1, -1};
  Rect normalPosition;
};

// What a top-level window publishes about itself.
struct WindowState {
  std::string className;  // window class name (a form's own, or a program's fixed main-window class)
  std::string caption;    // any bytes
  HWND owner = 0;
  bool visible = false;
  bool enabled = true;
  int showState = SW_SHOWNORMAL;  // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED
  Rect normalPosition;
  bool topmost = false;
};

struct WindowInfo : WindowState {
  HWND hwnd = 0;
  int processId = 0;
  std::uint64_t zOrder = 0;  // larger is nearer the top; raised by BringWindowToTop
  std::uint64_t topmostCount = 0;  // times the window has become topmost (a brief spell shows too)
};

// What other processes (or this one) ask of a published window. Called on the owner's UI thread.
// The implementation changes the window and then updates its record.
class WindowActions {
 public:
  virtual ~WindowActions() = default;
  virtual void BringToTop() = 0;             // raise above the other windows; a minimised one stays so
  virtual void SetTopMost(bool on) = 0;      // no move, size, show or activation
  virtual void Show(int showCmd) = 0;        // ShowWindow (SW_RESTORE, SW_MINIMIZE, SW_HIDE, ...)
  virtual void SetPlacement(const WindowPlacement& placement) = 0;
  virtual void Close() = 0;                  // WM_CLOSE: the form's own close path (it may refuse)
};

// A published top-level window: create it when the window loads, Update it on every change of its
// state (show, hide, caption, enabled, minimise/restore, move, topmost), destroy it when the window
// is destroyed. While a record exists the window counts as loaded, which keeps a COM server process
// alive. actions may be null (then actions from outside do nothing).
class WindowRecord {
 public:
  WindowRecord(WindowActions* actions, const WindowState& state);
  ~WindowRecord();
  WindowRecord(const WindowRecord&) = delete;
  WindowRecord& operator=(const WindowRecord&) = delete;

  HWND hwnd() const { return hwnd_; }
  const WindowState& state() const { return state_; }
  void Update(const WindowState& state);
  // Moves the window to the top of the Z order (BringToTop implementations call it).
  void Raise();

 private:
  HWND hwnd_ = 0;
  WindowActions* actions_ = nullptr;
  WindowState state_;
  std::uint64_t zOrder_ = 0;
  std::uint64_t topmostCount_ = 0;
  void write();
};

// Publishes a top-level QWidget and keeps its record in step with it (shown, hidden, title,
// enabled, minimised/maximised, geometry, stays-on-top flag) until the widget is destroyed.
// Actions from outside act on the widget: raise, stays-on-top hint, showNormal/showMinimized/hide,
// setGeometry, close() (which sends the widget its close event). Returns the handle.
HWND PublishWidget(QWidget* widget, std::string className, HWND owner = 0);
// Changes the owner link of a published widget (forms shown with another owner); false when the
// widget is not published.
bool SetWidgetOwner(QWidget* widget, HWND owner);
// The handle of a published widget (0 when not published).
HWND WidgetHandle(const QWidget* widget);

// Queries (any process's windows) ---------------------------------------------------------------
// FindWindow: class name and caption compared exactly and case-sensitively; nullopt matches any.
// The window nearest the top of the Z order wins.
HWND FindWindow(std::optional<std::string_view> className, std::optional<std::string_view> caption);
bool IsWindow(HWND hwnd);
bool IsWindowVisible(HWND hwnd);
bool IsWindowEnabled(HWND hwnd);
bool IsIconic(HWND hwnd);
bool GetWindowInfo(HWND hwnd, WindowInfo* info);
std::string GetWindowText(HWND hwnd);
std::string GetClassName(HWND hwnd);
HWND GetWindowOwner(HWND hwnd);
// Every published top-level window of the prefix, nearest the top first.
std::vector<WindowInfo> EnumWindows();
// The handle of the desktop (parent of top-level windows); never in the directory.
HWND GetDesktopWindow();

// Actions (FALSE when the window does not exist or its owner cannot be reached) -----------------
bool BringWindowToTop(HWND hwnd);
bool SetForegroundWindow(HWND hwnd);
bool SetWindowTopMost(HWND hwnd, bool on);  // SetWindowPos HWND_TOPMOST / HWND_NOTOPMOST, no move/size
bool ShowWindow(HWND hwnd, int showCmd);
bool GetWindowPlacement(HWND hwnd, WindowPlacement* placement);
bool SetWindowPlacement(HWND hwnd, const WindowPlacement& placement);
bool PostCloseWindow(HWND hwnd);  // PostMessage WM_CLOSE

// App.PrevInstance: another process of the same program file runs in this machine prefix and was
// started before this one.
bool PrevInstance();

}  // namespace ui
