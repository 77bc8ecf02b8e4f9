#include "ui/windows.h"

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

#include "controls_internal.h"
#include "com/apartment.h"
#include "com/bus.h"
#include "netwm.h"
#include "ui/app.h"
#include "win/casefold.h"
#include "win/paths.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

std::string Dir() { return win::PrefixDir() + "/run/windows"; }

std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string r;
  for (unsigned char c : s) r += d[c >> 4], r += d[c & 15];
  return r;
}

std::string Unhex(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) r += static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16));
  return r;
}

// Start time of a process (clock ticks since boot), 0 when it is gone or a zombie.
unsigned long long StartTime(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return 0;
  std::size_t p = line.rfind(')');
  if (p == std::string::npos || p + 2 >= line.size()) return 0;
  std::istringstream in(line.substr(p + 2));
  std::string field;
  std::vector<std::string> fields;
  while (in >> field) fields.push_back(field);
  if (fields.empty() || fields[0] == "Z" || fields[0] == "X" || fields.size() < 20) return 0;
  return std::stoull(fields[19]);
}

unsigned long long OwnStartTime() {
  static unsigned long long t = StartTime(getpid());
  return t;
}

// Next value of one of the directory's counters (0: handles, 1: Z order), shared by the processes
// of the prefix through a locked file.
std::uint64_t NextCounter(int which) {
  fs::create_directories(Dir());
  std::string path = Dir() + "/.counters";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return static_cast<std::uint64_t>(getpid()) * 1000 + 4;
  flock(fd, LOCK_EX);
  std::uint64_t c[2] = {0x10000, 1};
  char buf[64] = {0};
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  if (n > 0) std::sscanf(buf, "%llu %llu", reinterpret_cast<unsigned long long*>(&c[0]),
                         reinterpret_cast<unsigned long long*>(&c[1]));
  std::uint64_t v = c[which];
  c[which] += which == 0 ? 4 : 1;
  int len = std::snprintf(buf, sizeof buf, "%llu %llu\n", static_cast<unsigned long long>(c[0]),
                          static_cast<unsigned long long>(c[1]));
  if (ftruncate(fd, 0) == 0 && pwrite(fd, buf, static_cast<size_t>(len), 0) == len) {
  }
  flock(fd, LOCK_UN);
  close(fd);
  return v;
}

struct Entry {
  WindowInfo info;
  std::string bus;
  unsigned long long startTime = 0;
};

bool ReadEntry(const std::string& path, Entry* e) {
  std::ifstream f(path);
  if (!f) return false;
  std::map<std::string, std::string> kv;
  std::string line;
  while (std::getline(f, line)) {
    std::size_t eq = line.find('=');
    if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (!kv.count("hwnd") || !kv.count("end")) return false;  // partly written
  try {
    WindowInfo& i = e->info;
    i.hwnd = static_cast<HWND>(std::stoul(kv["hwnd"]));
    i.processId = std::stoi(kv["pid"]);
    e->startTime = std::stoull(kv["start"]);
    e->bus = kv["bus"];
    i.className = Unhex(kv["class"]);
    i.caption = Unhex(kv["caption"]);
    i.owner = static_cast<HWND>(std::stoul(kv["owner"]));
    i.visible = kv["visible"] == "1";
    i.enabled = kv["enabled"] == "1";
    i.showState = std::stoi(kv["show"]);
    std::sscanf(kv["rect"].c_str(), "%d %d %d %d", &i.normalPosition.left, &i.normalPosition.top,
                &i.normalPosition.right, &i.normalPosition.bottom);
    i.topmost = kv["topmost"] == "1";
    i.zOrder = std::stoull(kv["z"]);
    i.topmostCount = kv.count("topmosts") ? std::stoull(kv["topmosts"]) : 0;
  } catch (...) {
    return false;
  }
  return true;
}

bool Alive(const Entry& e) {
  if (e.info.processId == getpid()) return e.startTime == OwnStartTime();
  return StartTime(e.info.processId) == e.startTime && e.startTime != 0;
}

std::vector<Entry> ReadAll() {
  std::vector<Entry> out;
  DIR* d = opendir(Dir().c_str());
  if (!d) return out;
  while (dirent* de = readdir(d)) {
    std::string n = de->d_name;
    if (n.size() < 5 || n.compare(n.size() - 4, 4, ".win") != 0) continue;
    Entry e;
    std::string path = Dir() + "/" + n;
    if (!ReadEntry(path, &e)) continue;
    if (!Alive(e)) {
      unlink(path.c_str());  // its process has ended
      continue;
    }
    out.push_back(std::move(e));
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    if (a.info.topmost != b.info.topmost) return a.info.topmost;
    return a.info.zOrder > b.info.zOrder;
  });
  return out;
}

bool Find(HWND hwnd, Entry* e) {
  if (!hwnd) return false;
  char name[32];
  std::snprintf(name, sizeof name, "/%08x.win", hwnd);
  if (!ReadEntry(Dir() + name, e) || !Alive(*e)) return false;
  return true;
}

// Local records of this module, by handle.
std::map<HWND, WindowRecord*>& Local() {
  static std::map<HWND, WindowRecord*> m;
  return m;
}
std::map<HWND, WindowActions*>& LocalActions() {
  static std::map<HWND, WindowActions*> m;
  return m;
}

enum Action : std::uint8_t { kTop = 1, kTopMost, kShow, kPlacement, kClose };

QByteArray Encode(Action a, int v, const WindowPlacement* p = nullptr) {
  QByteArray b;
  b.append(static_cast<char>(a));
  b.append(reinterpret_cast<const char*>(&v), 4);
  if (p) b.append(reinterpret_cast<const char*>(p), sizeof *p);
  return b;
}

void Perform(WindowActions* actions, const QByteArray& b) {
  if (!actions || b.size() < 5) return;
  Action a = static_cast<Action>(b[0]);
  int v;
  std::memcpy(&v, b.constData() + 1, 4);
  switch (a) {
    case kTop: actions->BringToTop(); break;
    case kTopMost: actions->SetTopMost(v != 0); break;
    case kShow: actions->Show(v); break;
    case kPlacement:
      if (b.size() >= 5 + static_cast<int>(sizeof(WindowPlacement))) {
        WindowPlacement p;
        std::memcpy(&p, b.constData() + 5, sizeof p);
        actions->SetPlacement(p);
      }
      break;
    case kClose: actions->Close(); break;
  }
}

bool Send(HWND hwnd, const QByteArray& payload) {
  Entry e;
  if (!Find(hwnd, &e)) return false;
  auto it = LocalActions().find(hwnd);
  if (e.info.processId == getpid() && it != LocalActions().end()) {
    Perform(it->second, payload);
    return true;
  }
  return com::bus::Post(e.bus, "windows/" + std::to_string(hwnd), payload);
}

}  // namespace

// WindowRecord -------------------------------------------------------------------------------
WindowRecord::WindowRecord(WindowActions* actions, const WindowState& state) : actions_(actions), state_(state) {
  Application();
  hwnd_ = static_cast<HWND>(NextCounter(0));
  zOrder_ = NextCounter(1);
  Local()[hwnd_] = this;
  LocalActions()[hwnd_] = actions;
  if (com::bus::Available())
    com::bus::SetPostHandler("windows/" + std::to_string(hwnd_), [h = hwnd_](const QByteArray& b) {
      auto it = LocalActions().find(h);
      if (it != LocalActions().end()) Perform(it->second, b);
    });
  com::AddWindowLock(state_.visible);
  write();
}

WindowRecord::~WindowRecord() {
  char name[32];
  std::snprintf(name, sizeof name, "/%08x.win", hwnd_);
  unlink((Dir() + name).c_str());
  Local().erase(hwnd_);
  LocalActions().erase(hwnd_);
  com::bus::RemovePostHandler("windows/" + std::to_string(hwnd_));
  com::ReleaseWindowLock(state_.visible);
}

void WindowRecord::Update(const WindowState& state) {
  com::SetWindowShown(state_.visible, state.visible);
  if (state.topmost && !state_.topmost) ++topmostCount_;
  state_ = state;
  write();
}

void WindowRecord::Raise() {
  zOrder_ = NextCounter(1);
  write();
}

void WindowRecord::write() {
  fs::create_directories(Dir());
  char name[32];
  std::snprintf(name, sizeof name, "/%08x.win", hwnd_);
  std::string path = Dir() + name;
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream f(tmp, std::ios::trunc);
    const Rect& r = state_.normalPosition;
    f << "hwnd=" << hwnd_ << "\npid=" << getpid() << "\nstart=" << OwnStartTime()
      << "\nbus=" << com::bus::UniqueName() << "\nclass=" << Hex(state_.className)
      << "\ncaption=" << Hex(state_.caption) << "\nowner=" << state_.owner
      << "\nvisible=" << (state_.visible ? 1 : 0) << "\nenabled=" << (state_.enabled ? 1 : 0)
      << "\nshow=" << state_.showState << "\nrect=" << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom
      << "\ntopmost=" << (state_.topmost ? 1 : 0) << "\nz=" << zOrder_
      << "\ntopmosts=" << topmostCount_ << "\nend=1\n";
  }
  std::rename(tmp.c_str(), path.c_str());
}

// Widgets ----------------------------------------------------------------------------------
namespace {

class WidgetPublisher : public QObject, public WindowActions {
 public:
  WidgetPublisher(QWidget* w, std::string className, HWND owner)
      : QObject(w), widget_(w), className_(std::move(className)), owner_(owner) {
    record_ = std::make_unique<WindowRecord>(this, stateNow());
    w->installEventFilter(this);
  }
  ~WidgetPublisher() override = default;
  HWND hwnd() const { return record_->hwnd(); }

  void BringToTop() override {
    if (!widget_) return;
    widget_->raise();
    widget_->activateWindow();
    record_->Raise();
  }
  void SetTopMost(bool on) override {
    if (!widget_) return;
    Qt::WindowFlags flags = widget_->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (netwm::RequestAbove(widget_, on)) {
      // the window manager changes the shown window; Qt's flags follow without a new native window,
      // so that a later show sets the state Qt keeps
      widget_->overrideWindowFlags(flags);
      widget_->windowHandle()->setFlags(flags);
      if (!on) widget_->raise();  // the top of the ordinary windows
    } else {
      bool visible = widget_->isVisible();
      widget_->setWindowFlags(flags);  // hides the widget
      if (visible) widget_->show();
    }
    topmost_ = on;
    refresh();
  }
  void Show(int cmd) override {
    if (!widget_) return;
    switch (cmd) {
      case SW_HIDE: widget_->hide(); break;
      case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: widget_->showMinimized(); break;
      case SW_SHOWMAXIMIZED: widget_->showMaximized(); break;
      case SW_SHOWNORMAL: case SW_RESTORE: widget_->showNormal(); break;
      default: widget_->show(); break;
    }
    refresh();
  }
  void SetPlacement(const WindowPlacement& p) override {
    if (!widget_) return;
    const Rect& r = p.normalPosition;
    if (r.right > r.left && r.bottom > r.top) {
      // the program's size holds for a window the user cannot size too
      ResizeFormWindow(*widget_, r.right - r.left, r.bottom - r.top);
      widget_->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    Show(p.showCmd);
  }
  void Close() override {
    if (widget_) widget_->close();
  }
  void SetOwner(HWND owner) {
    owner_ = owner;
    refresh();
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == widget_) {
      switch (e->type()) {
        case QEvent::Show: case QEvent::Hide: case QEvent::WindowTitleChange: case QEvent::EnabledChange:
        case QEvent::WindowStateChange: case QEvent::Move: case QEvent::Resize:
          refresh();
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  WindowState stateNow() const {
    WindowState s;
    s.className = className_;
    s.owner = owner_;
    if (!widget_) return s;
    s.caption = widget_->windowTitle().toStdString();
    s.visible = widget_->isVisible();
    s.enabled = widget_->isEnabled();
    s.showState = widget_->isMinimized() ? SW_SHOWMINIMIZED : widget_->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    QRect g = widget_->normalGeometry().isValid() ? widget_->normalGeometry() : widget_->geometry();
    s.normalPosition = Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    s.topmost = topmost_ || (widget_->windowFlags() & Qt::WindowStaysOnTopHint);
    return s;
  }
  void refresh() { record_->Update(stateNow()); }

  QPointer<QWidget> widget_;
  std::string className_;
  HWND owner_;
  bool topmost_ = false;
  std::unique_ptr<WindowRecord> record_;
};

}  // namespace

HWND PublishWidget(QWidget* widget, std::string className, HWND owner) {
  if (!widget) return 0;
  if (HWND h = WidgetHandle(widget)) return h;
  auto* p = new WidgetPublisher(widget, std::move(className), owner);
  widget->setProperty("kitra.hwnd", static_cast<qulonglong>(p->hwnd()));
  return p->hwnd();
}

bool SetWidgetOwner(QWidget* widget, HWND owner) {
  if (!widget) return false;
  for (QObject* child : widget->children()) {
    if (auto* p = dynamic_cast<WidgetPublisher*>(child)) {
      p->SetOwner(owner);
      return true;
    }
  }
  return false;
}

HWND WidgetHandle(const QWidget* widget) {
  if (!widget) return 0;
  QVariant v = widget->property("kitra.hwnd");
  return v.isValid() ? static_cast<HWND>(v.toULongLong()) : 0;
}

// Queries -----------------------------------------------------------------------------------
HWND FindWindow(std::optional<std::string_view> className, std::optional<std::string_view> caption) {
  for (const Entry& e : ReadAll()) {
    if (className && !win::NamesEqualNoCase(e.info.className, *className)) continue;
    if (caption && !win::NamesEqualNoCase(e.info.caption, *caption)) continue;
    return e.info.hwnd;
  }
  return 0;
}

bool IsWindow(HWND hwnd) {
  Entry e;
  return Find(hwnd, &e);
}

bool GetWindowInfo(HWND hwnd, WindowInfo* info) {
  Entry e;
  if (!Find(hwnd, &e)) return false;
  *info = e.info;
  return true;
}

bool IsWindowVisible(HWND hwnd) {
  WindowInfo i;
  return GetWindowInfo(hwnd, &i) && i.visible;
}
bool IsWindowEnabled(HWND hwnd) {
  WindowInfo i;
  return GetWindowInfo(hwnd, &i) && i.enabled;
}
bool IsIconic(HWND hwnd) {
  WindowInfo i;
  return GetWindowInfo(hwnd, &i) && i.showState == SW_SHOWMINIMIZED;
}
std::string GetWindowText(HWND hwnd) {
  WindowInfo i;
  return GetWindowInfo(hwnd, &i) ? i.caption : std::string();
}
std::string GetClassName(HWND hwnd) {
  WindowInfo i;
  return GetWindowInfo(hwnd, &i) ? i.className : std::string();
}
HWND GetWindowOwner(HWND hwnd) {
  WindowInfo i;
  return GetWindowInfo(hwnd, &i) ? i.owner : 0;
}

std::vector<WindowInfo> EnumWindows() {
  std::vector<WindowInfo> out;
  for (Entry& e : ReadAll()) out.push_back(std::move(e.info));
  return out;
}

HWND GetDesktopWindow() { return 0x10010; }

bool GetWindowPlacement(HWND hwnd, WindowPlacement* placement) {
  WindowInfo i;
  if (!GetWindowInfo(hwnd, &i)) return false;
  *placement = WindowPlacement{};
  placement->showCmd = i.showState;
  placement->normalPosition = i.normalPosition;
  return true;
}

// Actions -----------------------------------------------------------------------------------
bool BringWindowToTop(HWND hwnd) { return Send(hwnd, Encode(kTop, 0)); }
bool SetForegroundWindow(HWND hwnd) { return Send(hwnd, Encode(kTop, 1)); }
bool SetWindowTopMost(HWND hwnd, bool on) { return Send(hwnd, Encode(kTopMost, on ? 1 : 0)); }
bool ShowWindow(HWND hwnd, int showCmd) { return Send(hwnd, Encode(kShow, showCmd)); }
bool SetWindowPlacement(HWND hwnd, const WindowPlacement& placement) {
  return Send(hwnd, Encode(kPlacement, 0, &placement));
}
bool PostCloseWindow(HWND hwnd) { return Send(hwnd, Encode(kClose, 0)); }

bool PrevInstance() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = 0;
  const std::string prefix = win::PrefixDir();
  const unsigned long long mine = OwnStartTime();
  const int me = getpid();
  DIR* d = opendir("/proc");
  if (!d) return false;
  bool found = false;
  while (dirent* de = readdir(d)) {
    int pid = std::atoi(de->d_name);
    if (pid <= 0 || pid == me) continue;
    char exe[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t k = readlink(link.c_str(), exe, sizeof exe - 1);
    if (k != n || std::memcmp(exe, self, static_cast<size_t>(n)) != 0) continue;
    unsigned long long st = StartTime(pid);
    if (st == 0 || st > mine || (st == mine && pid > me)) continue;
    // same machine prefix: compare the other process's KITRA_PREFIX (and what it defaults from)
    std::ifstream env("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
    std::string theirs;
    std::size_t pos = 0;
    std::map<std::string, std::string> vars;
    while (pos < all.size()) {
      std::size_t end = all.find('\0', pos);
      if (end == std::string::npos) end = all.size();
      std::string kv = all.substr(pos, end - pos);
      std::size_t eq = kv.find('=');
      if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
      pos = end + 1;
    }
    if (vars.count("KITRA_PREFIX")) theirs = vars["KITRA_PREFIX"];
    else if (vars.count("XDG_DATA_HOME")) theirs = vars["XDG_DATA_HOME"] + "/kitra";
    else theirs = vars["HOME"] + "/.local/share/kitra";
    std::error_code ec;
    if (fs::weakly_canonical(theirs, ec) == fs::weakly_canonical(prefix, ec)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace ui
