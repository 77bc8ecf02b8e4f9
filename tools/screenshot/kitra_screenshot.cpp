// kitra-screenshot: opens the main window of an installed machine prefix through the desktop
// launcher, as the desktop shortcut does, writes a PNG of the screen, and closes the window again.
//
//   kitra-screenshot [--prefix DIR] [--company ID] [--out FILE.png] [--wait MS]
//
// Needs a session bus and a display; under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- kitra-screenshot --prefix DIR --out kitra.png
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "shared/basKitraActiveXManager.h"
#include "ui/app.h"
#include "ui/formwindow.h"
#include "ui/windows.h"
#include "win/paths.h"

extern char** environ;

namespace {

constexpr const char* kLauncher = "C:\\Program Files\\Common Files\\KZM\\AddIns\\Arborix.exe";

void Pump(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    ui::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int Usage() {
  std::cerr << "usage: kitra-screenshot [--prefix DIR] [--company ID] [--out FILE.png] [--wait MS]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string prefix, company = "KZM", out = "kitra-main-window.png";
  int wait = 1500;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    if (a == "--prefix") prefix = argv[++i];
    else if (a == "--company") company = argv[++i];
    else if (a == "--out") out = argv[++i];
    else if (a == "--wait") wait = std::atoi(argv[++i]);
    else return Usage();
  }
  if (!prefix.empty()) setenv("KITRA_PREFIX", std::filesystem::absolute(prefix).c_str(), 1);
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    std::cerr << "kitra-screenshot: no session bus (run it under dbus-run-session)\n";
    return 1;
  }
  ui::Application();

  std::string launcher = win::HostPath(kLauncher);
  if (launcher.empty() || access(launcher.c_str(), X_OK) != 0) {
    std::cerr << "kitra-screenshot: no launcher in " << win::PrefixDir() << " (install with kitra-setup --sample)\n";
    return 1;
  }
  std::string sw = "/c:" + company;
  char* args[] = {launcher.data(), sw.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, launcher.c_str(), nullptr, nullptr, args, environ) != 0) {
    std::cerr << "kitra-screenshot: cannot start the launcher\n";
    return 1;
  }
  const std::string caption = basKitraActiveXManager::BuildAppCaption(company);
  ui::HWND window = 0;
  for (int i = 0; i < 3000 && !window; ++i) {
    window = ui::FindWindow(std::string_view(basKitraActiveXManager::MainWindowClassName), caption);
    if (!window || !ui::IsWindowVisible(window)) window = 0;
    Pump(10);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!window) {
    std::cerr << "kitra-screenshot: the main window \"" << caption << "\" did not appear\n";
    return 1;
  }
  Pump(wait);  // let it draw
  bool saved = ui::SaveScreenImage(std::filesystem::absolute(out).string());
  ui::WindowInfo info;
  int mainPid = ui::GetWindowInfo(window, &info) ? info.processId : 0;
  ui::PostCloseWindow(window);
  for (int i = 0; i < 500 && mainPid && ui::IsWindow(window); ++i) Pump(10);
  if (!saved) {
    std::cerr << "kitra-screenshot: cannot write " << out << "\n";
    return 1;
  }
  std::cout << "kitra-screenshot: " << out << "\n";
  return 0;
}
