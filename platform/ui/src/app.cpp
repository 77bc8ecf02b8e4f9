#include "ui/app.h"

#include "com/apartment.h"
#include "ui/forms.h"

namespace ui {

// The Qt message box answers every box of the process once the application exists on a display.
QApplication* Application() {
  QApplication* app = com::Application();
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
