#include "ui/app.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "com/apartment.h"
#include "ui/fonts.h"
#include "ui/forms.h"
#include "win/sysinfo.h"

namespace ui {

namespace {

// The screen and the system font of the display the application runs on.
void InstallProviders() {
  win::SetScreenSizeProvider([](int* width, int* height) {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return false;
    QRect r = s->geometry();
    if (r.width() <= 0 || r.height() <= 0) return false;
    *width = r.width();
    *height = r.height();
    return true;
  });
  win::SetSystemFontHeightProvider([](int* pixels) {
    if (!QGuiApplication::primaryScreen()) return false;
    *pixels = QFontMetrics(QGuiApplication::font()).height();
    return true;
  });
}

QCoreApplication* MakeWidgetsApplication(int& argc, char** argv) { return new QApplication(argc, argv); }

// Made when the program loads this library, before its first line runs, so the application is a
// QApplication whichever layer makes it. A library loaded later (an in-process server) into a
// process without this layer comes too late once com has made the application.
const struct Registration {
  Registration() { com::SetApplicationMaker(MakeWidgetsApplication); }
} g_registration;

}  // namespace

// The Qt message box answers every box of the process once the application exists on a display.
QApplication* Application() {
  auto* app = qobject_cast<QApplication*>(com::Application());
  if (!app) {
    std::fprintf(stderr, "kitra ui: windows in a process whose application was made without them\n");
    std::abort();
  }
  static std::once_flag once;
  std::call_once(once, [] {
    LoadFormFaces();
    InstallProviders();
  });
  InstallMsgBoxPresenter();
  return app;
}

}  // namespace ui
