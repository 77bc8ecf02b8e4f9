// A real screen for desktop tests: a private Xvfb display with openbox as window manager, the X
// window tree read as a person sees it, real input through XTest, and screenshots.
//
//   desktop::Screen& s = desktop::Screen::Get();      // Xvfb + openbox, DISPLAY set for children
//   auto w = s.WaitForWindow([](const desktop::XWindow& w) { return w.title == "KZM's Kitra"; });
//   s.Click(w->client.Center());
//   s.Keys("ctrl+a");
//   s.Type("Acme Corp");
//   QImage shot = s.Shot();
#pragma once
#include <QImage>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/windows.h"

namespace desktop {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  static Box Of(const ui::Rect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
  bool Empty() const { return w <= 0 || h <= 0; }
  bool Inside(const Box& outer) const {
    return x >= outer.x && y >= outer.y && Right() <= outer.Right() && Bottom() <= outer.Bottom();
  }
  struct Point {
    int x, y;
  };
  Point Center() const { return {x + w / 2, y + h / 2}; }
  bool operator==(const Box&) const = default;
};
std::string ToString(const Box& b);
// How a test shows a box.
inline void PrintTo(const Box& b, std::ostream* os) { *os << ToString(b); }

// A managed top-level window (the window manager's client list).
struct XWindow {
  unsigned long id = 0;
  std::string title;
  int pid = 0;
  bool viewable = false;
  Box client;  // the window's own area in root coordinates
  Box frame;   // with the window manager's frame
};

// What is drawn at a point of the screen: the top-level window there (a managed window's own
// window, or an unmanaged one such as an open menu) and its process.
struct Drawn {
  unsigned long id = 0;  // 0: the desktop
  int pid = 0;
  bool popup = false;  // unmanaged (override-redirect): a menu, a tooltip
};

class Screen {
 public:
  // The test program's display, started on first call: Xvfb at 1280x800x24 and openbox; DISPLAY
  // and QT_QPA_PLATFORM=xcb are set for this process and its children.
  static Screen& Get();
  Box Area() const { return {0, 0, width_, height_}; }

  std::vector<XWindow> Windows();
  // The first viewable managed window that matches, waited for up to timeoutMs.
  std::optional<XWindow> WaitForWindow(const std::function<bool(const XWindow&)>& match, int timeoutMs = 60000);
  std::optional<XWindow> WaitForTitle(const std::string& title, int timeoutMs = 60000);
  // True once no viewable window matches.
  bool WaitForNoWindow(const std::function<bool(const XWindow&)>& match, int timeoutMs = 60000);
  // The window manager's states of a managed window (its _NET_WM_STATE: "_NET_WM_STATE_ABOVE", ...).
  std::vector<std::string> States(unsigned long id);
  // The window's types (_NET_WM_WINDOW_TYPE without the "_NET_WM_WINDOW_TYPE_" prefix: "DIALOG",
  // "NORMAL", ...), and the window it is transient for (WM_TRANSIENT_FOR, 0 for none).
  std::vector<std::string> WindowTypes(unsigned long id);
  unsigned long TransientFor(unsigned long id);
  // What the window manager lets a person do with a window (_NET_WM_ALLOWED_ACTIONS without the
  // "_NET_WM_ACTION_" prefix: "CLOSE", "MINIMIZE", "RESIZE", "MAXIMIZE_HORZ", ...).
  std::vector<std::string> AllowedActions(unsigned long id);
  // The functions the window asks of its manager (the _MOTIF_WM_HINTS bits below); none when it
  // leaves them to the manager. Openbox takes only resizing and moving from these, never a button;
  // Qt asks for both whenever it asks for any.
  static constexpr unsigned long kMwmMinimize = 8, kMwmMaximize = 16, kMwmClose = 32;
  std::optional<unsigned long> MotifFunctions(unsigned long id);
  // The window with the input focus, 0 for none.
  unsigned long Focused();
  Drawn At(Box::Point p);

  // Real input. Keys: a key name with modifiers joined by "+" ("Home", "shift+End", "ctrl+a",
  // "alt+f", "Return", "F1", "Delete"); Type: text typed key by key. Click returns once the window
  // manager has passed the click on to the window, so that keys sent next come after it.
  void MoveTo(Box::Point p);
  void Click(Box::Point p, int button = 1, const std::string& modifiers = "", int count = 1);
  // The left button pressed at one point, the mouse moved to another and let go there (a window's
  // frame edge dragged, say); returns once the window manager has seen the release.
  void Drag(Box::Point from, Box::Point to);
  void Keys(const std::string& combo);
  // Alt+Tab as a person presses it: Alt held down until the window manager has taken the Tab (its
  // window switcher ends when it sees Alt let go), so the window used before comes to the front.
  void AltTab();
  void Type(const std::string& text);

  QImage Shot();
  QImage Shot(const Box& b);

 private:
  Screen();
  int width_ = 1280, height_ = 800;
};

// The number of pixels of an image area that are dark enough to be text (luma below 110).
int DarkPixels(const QImage& image, const Box& area);
// The lines of text of an image: bands of rows with dark pixels.
int TextLines(const QImage& image);
// Where a page or grid lies in a window's image: the bounding box of the rows and columns that are
// mostly white; an empty box when there is none.
Box WhiteArea(const QImage& image);
// Whether two images of one place hold the same pixels.
bool SamePixels(const QImage& a, const QImage& b);

}  // namespace desktop
