#include "desktop/screen.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "desktop/processes.h"
#include "ui/app.h"

// Xlib last: its macros (Bool, Status, None) clash with Qt's headers
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace desktop {
namespace {

Display* g_display = nullptr;
pid_t g_xvfb = 0;
pid_t g_wm = 0;

// The display and the window manager end with the test program.
void StopServers() {
  if (g_display) XCloseDisplay(g_display);
  g_display = nullptr;
  for (pid_t* p : {&g_wm, &g_xvfb})
    if (*p > 0) {
      kill(*p, SIGTERM);
      waitpid(*p, nullptr, 0);
      *p = 0;
    }
}

pid_t SpawnQuiet(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

bool Pump(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > timeoutMs) return cond();
    ui::DoEvents();
    QThread::msleep(10);
  }
  return true;
}

Atom A(const char* name) { return XInternAtom(g_display, name, False); }

std::vector<unsigned long> WindowList(Window w, const char* property) {
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  if (XGetWindowProperty(g_display, w, A(property), 0, 4096, False, AnyPropertyType, &type, &format, &n, &after,
                         &data) == Success &&
      data && format == 32)
    out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + n);
  if (data) XFree(data);
  return out;
}

std::string TextProperty(Window w, const char* property) {
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(g_display, w, A(property), 0, 4096, False, AnyPropertyType, &type, &format, &n, &after,
                         &data) == Success &&
      data && format == 8)
    out.assign(reinterpret_cast<char*>(data), n);
  if (data) XFree(data);
  return out;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

bool HasProperty(Window w, const char* property) {
  Atom type = 0;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(g_display, w, A(property), 0, 0, False, AnyPropertyType, &type, &format, &n, &after, &data);
  if (data) XFree(data);
  return type != 0;
}

// The children of a window, bottom first.
std::vector<Window> Children(Window w) {
  Window root = 0, parent = 0;
  Window* kids = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (XQueryTree(g_display, w, &root, &parent, &kids, &n) && kids) out.assign(kids, kids + n);
  if (kids) XFree(kids);
  return out;
}

// The application's window inside a window manager's frame: the one with WM_STATE.
Window ClientOf(Window w) {
  if (HasProperty(w, "WM_STATE")) return w;
  for (Window c : Children(w))
    if (Window found = ClientOf(c)) return found;
  return 0;
}

// One key of a combination: its keysym.
KeySym KeyOf(std::string_view name) {
  if (name.size() == 1) {
    unsigned char c = static_cast<unsigned char>(name[0]);
    if (c == ' ') return XK_space;
    return c;  // Latin-1 keysyms are the characters
  }
  std::string n(name);
  if (n == "Enter") n = "Return";
  if (n == "Esc") n = "Escape";
  if (n == "Backspace") n = "BackSpace";
  KeySym k = XStringToKeysym(n.c_str());
  if (k == NoSymbol) throw std::runtime_error("unknown key " + n);
  return k;
}

KeySym ModifierOf(std::string_view name) {
  if (name == "ctrl") return XK_Control_L;
  if (name == "shift") return XK_Shift_L;
  if (name == "alt") return XK_Alt_L;
  throw std::runtime_error("unknown modifier " + std::string(name));
}

void SendKey(KeySym key, std::vector<KeySym> modifiers) {
  KeyCode code = XKeysymToKeycode(g_display, key);
  if (code == 0) throw std::runtime_error("no key code for a keysym");
  // a character on the shifted level of its key needs Shift
  if (XkbKeycodeToKeysym(g_display, code, 0, 0) != key && XkbKeycodeToKeysym(g_display, code, 0, 1) == key)
    modifiers.push_back(XK_Shift_L);
  for (KeySym m : modifiers) XTestFakeKeyEvent(g_display, XKeysymToKeycode(g_display, m), True, 0);
  XTestFakeKeyEvent(g_display, code, True, 0);
  XTestFakeKeyEvent(g_display, code, False, 0);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    XTestFakeKeyEvent(g_display, XKeysymToKeycode(g_display, *it), False, 0);
  XSync(g_display, False);
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (true) {
    std::size_t next = s.find(sep, at);
    // a lone "+" is the plus key
    if (next == at && next + 1 == s.size()) next = std::string_view::npos;
    out.push_back(s.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) break;
    at = next + 1;
  }
  return out;
}

// Waits until the window manager has handled every event sent before: a frame-extents request
// for a window of our own, which it answers in turn. Openbox takes each click on a client window
// with a synchronous grab and passes it on only when it handles it; keys sent meanwhile go to the
// focused window at once, ahead of the click.
void SyncWindowManager() {
  static Window probe = 0;
  Window root = DefaultRootWindow(g_display);
  if (!probe) probe = XCreateSimpleWindow(g_display, root, 0, 0, 1, 1, 0, 0, 0);
  XDeleteProperty(g_display, probe, A("_NET_FRAME_EXTENTS"));
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = probe;
  e.xclient.message_type = A("_NET_REQUEST_FRAME_EXTENTS");
  e.xclient.format = 32;
  XSendEvent(g_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(g_display, False);
  Pump([&] { return HasProperty(probe, "_NET_FRAME_EXTENTS"); }, 60000);
}

}  // namespace

std::string ToString(const Box& b) {
  return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" + std::to_string(b.h);
}

Screen& Screen::Get() {
  static Screen* screen = new Screen();
  return *screen;
}

Screen::Screen() {
  AdoptDescendants();
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  // Xvfb writes the display number it took to the descriptor given with -displayfd
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::string fd = std::to_string(fds[1]), size = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp",
                        "-noreset", nullptr};
  if (posix_spawnp(&g_xvfb, "Xvfb", &fa, nullptr, const_cast<char**>(argv), environ) != 0)
    throw std::runtime_error("cannot start Xvfb");
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb gave no display");
  std::string display = ":" + number;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("WAYLAND_DISPLAY");
  g_display = XOpenDisplay(display.c_str());
  if (!g_display) throw std::runtime_error("cannot open display " + display);
  XSetErrorHandler(IgnoreErrors);
  int ev, err, major, minor;
  if (!XTestQueryExtension(g_display, &ev, &err, &major, &minor)) throw std::runtime_error("no XTest");
  g_wm = SpawnQuiet({"openbox", "--sm-disable"});
  atexit(StopServers);
  Window root = DefaultRootWindow(g_display);
  if (!Pump([&] { return !WindowList(root, "_NET_SUPPORTING_WM_CHECK").empty(); }, 60000))
    throw std::runtime_error("openbox did not start");
}

std::vector<XWindow> Screen::Windows() {
  std::vector<XWindow> out;
  Window root = DefaultRootWindow(g_display);
  for (unsigned long id : WindowList(root, "_NET_CLIENT_LIST")) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(g_display, id, &a)) continue;
    XWindow w;
    w.id = id;
    w.title = TextProperty(id, "_NET_WM_NAME");
    if (w.title.empty()) w.title = TextProperty(id, "WM_NAME");
    std::vector<unsigned long> pid = WindowList(id, "_NET_WM_PID");
    w.pid = pid.empty() ? 0 : static_cast<int>(pid[0]);
    w.viewable = a.map_state == IsViewable;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(g_display, id, root, 0, 0, &x, &y, &child);
    w.client = {x, y, a.width, a.height};
    std::vector<unsigned long> extents = WindowList(id, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    w.frame = w.client;
    if (extents.size() == 4)
      w.frame = {x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]),
                 a.width + static_cast<int>(extents[0] + extents[1]), a.height + static_cast<int>(extents[2] + extents[3])};
    out.push_back(w);
  }
  return out;
}

std::optional<XWindow> Screen::WaitForWindow(const std::function<bool(const XWindow&)>& match, int timeoutMs) {
  std::optional<XWindow> found;
  Pump(
      [&] {
        for (const XWindow& w : Windows())
          if (w.viewable && match(w)) {
            found = w;
            return true;
          }
        return false;
      },
      timeoutMs);
  return found;
}

std::optional<XWindow> Screen::WaitForTitle(const std::string& title, int timeoutMs) {
  return WaitForWindow([&](const XWindow& w) { return w.title == title; }, timeoutMs);
}

bool Screen::WaitForNoWindow(const std::function<bool(const XWindow&)>& match, int timeoutMs) {
  return Pump(
      [&] {
        for (const XWindow& w : Windows())
          if (w.viewable && match(w)) return false;
        return true;
      },
      timeoutMs);
}

namespace {
// The names of a property's atoms, without the prefix where they start with it.
std::vector<std::string> AtomNames(unsigned long id, const char* property, const std::string& prefix = "") {
  std::vector<std::string> out;
  for (unsigned long atom : WindowList(id, property)) {
    char* name = XGetAtomName(g_display, atom);
    if (!name) continue;
    std::string n = name;
    XFree(name);
    out.push_back(!prefix.empty() && n.rfind(prefix, 0) == 0 ? n.substr(prefix.size()) : n);
  }
  return out;
}
}  // namespace

std::vector<std::string> Screen::States(unsigned long id) { return AtomNames(id, "_NET_WM_STATE"); }

std::vector<std::string> Screen::WindowTypes(unsigned long id) {
  return AtomNames(id, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_");
}

unsigned long Screen::TransientFor(unsigned long id) {
  std::vector<unsigned long> owner = WindowList(id, "WM_TRANSIENT_FOR");
  return owner.empty() ? 0 : owner[0];
}

unsigned long Screen::Focused() {
  Window w = 0;
  int revert = 0;
  XGetInputFocus(g_display, &w, &revert);
  return w;
}

std::vector<std::string> Screen::AllowedActions(unsigned long id) {
  return AtomNames(id, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_");
}

std::optional<unsigned long> Screen::MotifFunctions(unsigned long id) {
  std::vector<unsigned long> hints = WindowList(id, "_MOTIF_WM_HINTS");  // flags, functions, decorations, ...
  if (hints.size() < 2 || !(hints[0] & 1)) return std::nullopt;
  return hints[1];
}

Drawn Screen::At(Box::Point p) {
  std::vector<Window> top = Children(DefaultRootWindow(g_display));
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(g_display, *it, &a) || a.map_state != IsViewable || a.c_class == InputOnly) continue;
    const Box area{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
    if (p.x < area.x || p.y < area.y || p.x >= area.Right() || p.y >= area.Bottom()) continue;
    Drawn d;
    d.popup = a.override_redirect;
    d.id = d.popup ? *it : ClientOf(*it);
    if (!d.id) d.id = *it;
    std::vector<unsigned long> pid = WindowList(d.id, "_NET_WM_PID");
    d.pid = pid.empty() ? 0 : static_cast<int>(pid[0]);
    return d;
  }
  return {};
}

void Screen::MoveTo(Box::Point p) {
  XTestFakeMotionEvent(g_display, -1, p.x, p.y, 0);
  XSync(g_display, False);
}

void Screen::Click(Box::Point p, int button, const std::string& modifiers, int count) {
  MoveTo(p);
  std::vector<KeySym> mods;
  if (!modifiers.empty())
    for (std::string_view m : Split(modifiers, '+')) mods.push_back(ModifierOf(m));
  for (KeySym m : mods) XTestFakeKeyEvent(g_display, XKeysymToKeycode(g_display, m), True, 0);
  for (int i = 0; i < count; ++i) {
    XTestFakeButtonEvent(g_display, static_cast<unsigned>(button), True, 0);
    XTestFakeButtonEvent(g_display, static_cast<unsigned>(button), False, 0);
  }
  for (KeySym m : mods) XTestFakeKeyEvent(g_display, XKeysymToKeycode(g_display, m), False, 0);
  XSync(g_display, False);
  // the click reaches the window before any key sent after it
  SyncWindowManager();
}

void Screen::Drag(Box::Point from, Box::Point to) {
  MoveTo(from);
  XTestFakeButtonEvent(g_display, 1, True, 0);
  XSync(g_display, False);
  SyncWindowManager();
  constexpr int kSteps = 10;
  for (int i = 1; i <= kSteps; ++i) {
    MoveTo({from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
    SyncWindowManager();
  }
  XTestFakeButtonEvent(g_display, 1, False, 0);
  XSync(g_display, False);
  SyncWindowManager();
}

void Screen::Keys(const std::string& combo) {
  std::vector<std::string_view> parts = Split(combo, '+');
  std::vector<KeySym> mods;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) mods.push_back(ModifierOf(parts[i]));
  SendKey(KeyOf(parts.back()), mods);
}

void Screen::AltTab() {
  const KeyCode alt = XKeysymToKeycode(g_display, XK_Alt_L), tab = XKeysymToKeycode(g_display, XK_Tab);
  XTestFakeKeyEvent(g_display, alt, True, 0);
  XTestFakeKeyEvent(g_display, tab, True, 0);
  XTestFakeKeyEvent(g_display, tab, False, 0);
  XSync(g_display, False);
  SyncWindowManager();
  XTestFakeKeyEvent(g_display, alt, False, 0);
  XSync(g_display, False);
  SyncWindowManager();
}

void Screen::Type(const std::string& text) {
  for (char c : text) SendKey(KeyOf(std::string_view(&c, 1)), {});
}

QImage Screen::Shot() { return Shot(Area()); }

QImage Screen::Shot(const Box& b) {
  XImage* x = XGetImage(g_display, DefaultRootWindow(g_display), b.x, b.y, static_cast<unsigned>(b.w),
                        static_cast<unsigned>(b.h), AllPlanes, ZPixmap);
  if (!x) return {};
  QImage out(b.w, b.h, QImage::Format_RGB32);
  for (int y = 0; y < b.h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int i = 0; i < b.w; ++i) line[i] = static_cast<QRgb>(XGetPixel(x, i, y)) | 0xFF000000u;
  }
  XDestroyImage(x);
  return out;
}

int DarkPixels(const QImage& image, const Box& area) {
  int n = 0;
  for (int y = std::max(0, area.y); y < std::min(image.height(), area.Bottom()); ++y)
    for (int x = std::max(0, area.x); x < std::min(image.width(), area.Right()); ++x) {
      QRgb p = image.pixel(x, y);
      if (qGray(p) < 110) ++n;
    }
  return n;
}

int TextLines(const QImage& image) {
  int lines = 0;
  bool inLine = false;
  for (int y = 0; y < image.height(); ++y) {
    bool dark = DarkPixels(image, {0, y, image.width(), 1}) > 0;
    if (dark && !inLine) ++lines;
    inLine = dark;
  }
  return lines;
}

Box WhiteArea(const QImage& image) {
  auto white = [&](int x, int y) {
    QRgb p = image.pixel(x, y);
    return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245;
  };
  int top = -1, bottom = -1, left = -1, right = -1;
  for (int y = 0; y < image.height(); ++y) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x) n += white(x, y);
    if (n * 2 > image.width()) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  if (top < 0) return {};
  for (int x = 0; x < image.width(); ++x) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) n += white(x, y);
    if (n * 2 > bottom - top + 1) {
      if (left < 0) left = x;
      right = x;
    }
  }
  if (left < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

bool SamePixels(const QImage& a, const QImage& b) {
  return a.size() == b.size() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

}  // namespace desktop
