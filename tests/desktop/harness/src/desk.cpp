#include "desktop/desk.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <filesystem>
#include <stdexcept>

#include "com/com.h"
#include "shared/basKitraActiveXManager.h"
#include "ui/windows.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/process.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

std::optional<FormDriver> DriverOf(ui::HWND h) {
  try {
    return FormDriver::ForWindow(h);
  } catch (const vb::Error&) {
    return std::nullopt;
  }
}

int ProcessOf(const FormDriver& form) {
  ui::WindowInfo info;
  return ui::GetWindowInfo(form.hwnd(), &info) ? info.processId : 0;
}

bool WaitsForInput(const FormDriver& form) {
  try {
    return form.WaitsForInput();
  } catch (const vb::Error&) {
    return false;
  }
}

}  // namespace

std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c != 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

bool Shown(const FormDriver& form) {
  try {
    return form.IsVisible();
  } catch (const vb::Error&) {
    return false;  // its process has ended
  }
}

std::string ShotName(const std::string& what) {
  std::string name = what;
  for (char& c : name)
    if (c == '/' || c == ' ') c = '-';
  return name;
}

Desk::Desk() : screen_(Screen::Get()) {
  if (!machine_.prefix().runSetup(true)) Fail("kitra-setup could not be run");
  // a person sees the real message boxes; the transcript still records each one
  unsetenv("KITRA_MSGBOX");
  vb::SaveSetting("KZMKitra", "Settings", "DisplaySplash", "False");
}

std::vector<std::string> Desk::Failures() const { return machine_.Failures(); }

std::vector<int> Desk::Pids(const std::string& windowsPath) const { return e2e::PidsOf(Host(windowsPath)); }

FormDriver Desk::OpenMainWindow() {
  int launcher = Spawn(Host(kArborix), {"/c:KZM"});
  std::optional<Ended> end = WaitForEnd(launcher);
  if (!end || end->status != 0) Fail("the launcher did not end well");
  if (!screen_.WaitForTitle(kMainCaption)) Fail("no main window on the screen");
  std::optional<FormDriver> driver;
  e2e::WaitUntil([&] {
    ui::HWND h = ui::FindWindow(std::string_view(basKitraActiveXManager::MainWindowClassName), kMainCaption);
    if (h && ui::IsWindowVisible(h)) driver = DriverOf(h);
    return driver.has_value();
  });
  if (!driver) Fail("the main window cannot be driven");
  return *driver;
}

std::optional<FormDriver> Desk::WaitForForm(const std::string& caption, int timeoutMs, bool prefix) {
  auto matches = [&](const std::string& title) { return prefix ? title.rfind(caption, 0) == 0 : title == caption; };
  std::optional<FormDriver> driver;
  std::string title;
  e2e::WaitUntil(
      [&] {
        for (const ui::WindowInfo& w : ui::EnumWindows())
          if (w.visible && matches(w.caption) && (driver = DriverOf(w.hwnd))) {
            title = w.caption;
            return true;
          }
        return false;
      },
      timeoutMs);
  // mapped on the screen too, not only published
  if (driver && !screen_.WaitForTitle(title, timeoutMs)) return std::nullopt;
  return driver;
}

bool Desk::WaitForFormGone(const std::string& caption, int timeoutMs) {
  return screen_.WaitForNoWindow([&](const XWindow& w) { return w.title == caption; }, timeoutMs);
}

Box Desk::Where(const FormDriver& form, const std::string& control, const std::string& item) {
  Box b;
  std::string error;
  e2e::WaitUntil([&] {
    try {
      b = Box::Of(form.ScreenRect(control, item));
      return !b.Empty();
    } catch (const vb::Error& e) {
      error = e.description();
      return false;
    }
  });
  if (b.Empty()) {
    Save(screen_.Shot(), ShotName("not-shown-" + control + "-" + item));
    Fail(control + " " + item + ": " + error);
  }
  return b;
}

void Desk::Settle(const FormDriver& form) {
  // a busy process (an Activate that moves the focus, say) would take a click at a place it then
  // leaves: a person waits for it a while, then clicks anyway (a process may be busy in a call to
  // another one and still take the click)
  if (!e2e::WaitUntil([&] { return WaitsForInput(form); }, 30000))
    std::cout << "the process of \"" << form.Caption() << "\" is still busy; clicking anyway\n";
  // and for the window to be where the form draws itself (a form may move itself as it is shown)
  const int pid = ProcessOf(form);
  const std::string caption = form.Caption();
  std::optional<XWindow> window;
  Box drawn;
  const bool placed = e2e::WaitUntil(
      [&] {
        window.reset();
        for (const XWindow& w : screen_.Windows())
          if (w.viewable && w.pid == pid && w.title == caption) window = w;
        if (!window) return true;  // not a window of its own on the screen
        try {
          drawn = Box::Of(form.ScreenRect(""));
        } catch (const vb::Error&) {
          return false;
        }
        return window->client == drawn;
      },
      30000);
  if (!placed) {
    Save(screen_.Shot(), ShotName("misplaced-" + caption));
    Fail("the window \"" + caption + "\" is at " + ToString(window->client) + ", the form at " + ToString(drawn));
  }
}

void Desk::Uncover(const FormDriver& form, Box::Point p) {
  const int pid = ProcessOf(form);
  if (!pid || screen_.At(p).pid == pid) return;
  const std::string caption = form.Caption();
  std::optional<XWindow> w =
      screen_.WaitForWindow([&](const XWindow& x) { return x.pid == pid && x.title == caption; }, 10000);
  if (!w) Fail("the window \"" + caption + "\" is not on the screen");
  // the title bar's middle part: its ends hold the window menu and the buttons
  const int y = (w->frame.y + w->client.y) / 2;
  for (int x = w->frame.x + 40; x < w->frame.Right() - 80; x += 10) {
    if (screen_.At({x, y}).id != w->id) continue;
    screen_.Click({x, y});
    if (e2e::WaitUntil([&] { return screen_.At(p).pid == pid; }, 15000)) return;
    break;
  }
  Save(screen_.Shot(), ShotName("covered-" + caption));
  Fail("the window \"" + caption + "\" stays covered at " + std::to_string(p.x) + "," + std::to_string(p.y));
}

void Desk::Click(const FormDriver& form, const std::string& control, const std::string& item,
                 const std::string& modifiers, int count) {
  Settle(form);
  const Box::Point p = Where(form, control, item).Center();
  Uncover(form, p);
  screen_.Click(p, 1, modifiers, count);
}

bool Desk::WaitForKeyboard(const FormDriver& form, int timeoutMs) {
  const int pid = ProcessOf(form);
  const std::string caption = form.Caption();
  return e2e::WaitUntil(
      [&] {
        const unsigned long focused = screen_.Focused();
        for (const XWindow& w : screen_.Windows())
          if (w.pid == pid && w.title == caption && w.id == focused) return true;
        return false;
      },
      timeoutMs);
}

void Desk::ExpandNode(const FormDriver& form, const std::string& tree, const std::string& key,
                      const std::string& child) {
  try {
    if (!Box::Of(form.ScreenRect(tree, child)).Empty()) return;  // open already
  } catch (const vb::Error&) {
  }
  Settle(form);
  const Box node = Where(form, tree, key);
  const Box::Point expander{node.x - 10, node.y + node.h / 2};
  Uncover(form, expander);
  screen_.Click(expander);
  Where(form, tree, child);
}

void Desk::Menu(const FormDriver& form, const std::string& toolbar, const std::string& menuId,
                const std::string& itemId) {
  Click(form, toolbar, menuId);
  const int pid = ProcessOf(form);
  Box item;
  const bool open = e2e::WaitUntil([&] {
    try {
      item = Box::Of(form.ScreenRect(toolbar, itemId));
    } catch (const vb::Error&) {
      return false;
    }
    if (item.Empty()) return false;
    const Drawn d = screen_.At(item.Center());
    return d.popup && d.pid == pid;
  });
  if (!open) {
    Save(screen_.Shot(), ShotName("no-menu-item-" + itemId));
    Fail("the menu " + menuId + " does not show " + itemId);
  }
  screen_.Click(item.Center());
}

Box Desk::InHostNow(const std::string& progId, const std::vector<std::string>& path, std::string* error) {
  try {
    std::vector<com::Arg> args;
    for (const std::string& p : path) args.emplace_back(com::Variant(p));
    com::Object actions = com::GetObject("", progId).Get("KitraUserActions").ToObject();
    com::Variant r = com::Invoke(actions, "ScreenRect", com::DISPATCH_METHOD, std::move(args));
    auto at = [&](int i) { return static_cast<int>(r.ArrayRef().At({i}).ToLong()); };
    return Box::Of({at(0), at(1), at(2), at(3)});
  } catch (const vb::Error& e) {
    if (error) *error = e.description();
    return {};
  }
}

Box Desk::WhereInHost(const std::string& progId, const std::vector<std::string>& path) {
  Box b;
  std::string error;
  e2e::WaitUntil([&] { return !(b = InHostNow(progId, path, &error)).Empty(); });
  if (b.Empty()) {
    std::string what = progId;
    for (const std::string& p : path) what += " > " + p;
    Save(screen_.Shot(), ShotName("not-shown-" + path.back()));
    try {
      com::Object host = com::GetObject("", progId);
      what += " (the host's active window: " + host.Get("ActiveWindow").ToObject().Get("Caption").ToString() + ")";
    } catch (const vb::Error& e) {
      what += " (" + e.description() + ")";
    }
    Fail(what + " is not shown " + error);
  }
  return b;
}

void Desk::HostButton(const std::string& progId, const std::vector<std::string>& path) {
  // the host's name of a bar's overflow button, drawn at the bar's end
  const std::vector<std::string> overflow{path.front(), "››"};
  Box button, more;
  e2e::WaitUntil([&] {
    button = InHostNow(progId, path);
    more = button.Empty() ? InHostNow(progId, overflow) : Box{};
    return !button.Empty() || !more.Empty();
  });
  if (button.Empty() && !more.Empty()) {
    screen_.Click(more.Center());
    // the drop-down's item, once the drop-down is drawn over the window
    if (!e2e::WaitUntil([&] {
          button = InHostNow(progId, path);
          return !button.Empty() && screen_.At(button.Center()).popup;
        })) {
      Save(screen_.Shot(), ShotName("no-overflow-item-" + path.back()));
      Fail("the overflow of " + path.front() + " does not show " + path.back());
    }
    Save(screen_.Shot(), ShotName("overflow-" + progId + "-" + path.back()));
  }
  if (button.Empty()) button = WhereInHost(progId, path);  // fails, with what the host shows
  screen_.Click(button.Center());
}

void Desk::HostMenu(const std::string& progId, const std::vector<std::string>& path) {
  for (std::size_t n = 2; n <= path.size(); ++n) {
    const std::vector<std::string> to(path.begin(), path.begin() + static_cast<long>(n));
    Box item = WhereInHost(progId, to);
    // an item of a menu that opens: clicked once the menu is drawn over the window (the host knows
    // where it goes before it is on the screen)
    if (n > 2 && !e2e::WaitUntil([&] {
          item = InHostNow(progId, to);
          return !item.Empty() && screen_.At(item.Center()).popup;
        })) {
      Save(screen_.Shot(), ShotName("no-menu-item-" + path[n - 1]));
      Fail("the menu " + path[n - 2] + " does not show " + path[n - 1]);
    }
    screen_.Click(item.Center());
  }
}

QImage Desk::WaitForStill(const Box& area, int timeoutMs) {
  // two looks a moment apart, so that a repaint on its way is seen
  QImage last = screen_.Shot(area);
  QElapsedTimer since;
  since.start();
  e2e::WaitUntil(
      [&] {
        if (since.elapsed() < 150) return false;
        QImage now = screen_.Shot(area);
        bool same = SamePixels(now, last);
        last = now;
        since.restart();
        return same;
      },
      timeoutMs);
  return last;
}

std::string Desk::Save(const QImage& image, const std::string& name) const {
  fs::path dir = fs::path(KITRA_BUILD_DIR) / "tests" / "desktop" / "shots";
  fs::create_directories(dir);
  std::string path = (dir / (name + ".png")).string();
  image.save(QString::fromStdString(path));
  return path;
}

}  // namespace desktop
