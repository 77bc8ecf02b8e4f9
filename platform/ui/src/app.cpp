#include "ui/app.h"

#include "com/apartment.h"

namespace ui {

QApplication* Application() { return com::Application(); }
void DoEvents() { com::DoEvents(); }
int RunMessageLoop() { return com::RunMessageLoop(); }
void QuitMessageLoop(int code) { com::QuitMessageLoop(code); }
void RunModalLoop(const std::function<bool()>& done) { com::RunModalLoop(done); }
void WakeModalLoops() { com::WakeModalLoops(); }
int LoopDepth() { return com::LoopDepth(); }
void EndProcess(int exitCode) { com::EndProcess(exitCode); }

}  // namespace ui
