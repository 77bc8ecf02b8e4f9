#include "ui/app.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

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

}  // namespace

// The Qt message box answers every box of the process once the application exists on a display.
QApplication* Application() {
  QApplication* app = com::Application();
  static std::once_flag once;
  std::call_once(once, [] {
    LoadFormFaces();
    InstallProviders();
  });
  InstallMsgBoxPresenter();
  return app;
}
void DoEvents() { com::DoEvents(); }
int RunMessageLoop() { return com::RunMessageLoop(); }
void QuitMessageLoop(int code) { com::QuitMessageLoop(code); }
void RunModalLoop(const std::function<bool()>& done) { com::RunModalLoop(done); }
void WakeModalLoops() { com::WakeModalLoops(); }
int LoopDepth() { return com::LoopDepth(); }
void EndProcess(int exitCode) { com::EndProcess(exitCode); }

}  // namespace ui
