// The single-threaded apartment of the process: one UI thread running the Qt event loop, on which
// incoming calls are served whenever it pumps (top-level loop, DoEvents, modal loops and the nested
// loop of an outgoing call waiting for its reply). ui/app.h gives these to product code.
#pragma once
#include <functional>

class QCoreApplication;

namespace com {

// The process's application, created on first use ("offscreen" without a display): a
// QGuiApplication, or what the maker given to SetApplicationMaker makes (the windows layer's
// QApplication in every process that links it).
QCoreApplication* Application();
using ApplicationMaker = QCoreApplication* (*)(int& argc, char** argv);
// Takes effect only before the application is first made.
void SetApplicationMaker(ApplicationMaker maker);
void DoEvents();
int RunMessageLoop();
void QuitMessageLoop(int code = 0);
void RunModalLoop(const std::function<bool()>& done);
void WakeModalLoops();
int LoopDepth();
// Whether the thread waits for input in a modal or message loop: false while it pumps from inside
// DoEvents, a call waiting for its reply or a server being started (a busy process).
bool WaitingForInput();
[[noreturn]] void EndProcess(int exitCode = 0);

// Server lifetime. A process started for COM ("/Embedding") ends when no object of it is held
// from outside, it holds no lifetime lock (a strong running-object registration holds one; a weak
// one does not), it is not under user control, and by its policy no window keeps it.
void AddLifetimeLock();
void ReleaseLifetimeLock();
enum class ServerLifetime {
  LoadedWindows,  // a VB program: every loaded top-level window keeps it (the default)
  OfficeHost,     // an Office host: only a shown window or user control keeps it, until it quits
};
void SetServerLifetime(ServerLifetime policy);
// Office's UserControl: while true the server stays when the last reference is released.
void SetUserControl(bool on);
bool UserControl();
// Top-level windows of this process (platform/ui): each loaded one holds a window lock, each shown
// one also a shown-window lock.
void AddWindowLock(bool shown);
void ReleaseWindowLock(bool shown);
void SetWindowShown(bool wasShown, bool shown);
// Marks the process as started for COM (ServerMain does it for "/Embedding").
void SetStartedForCom(bool on);
bool StartedForCom();
// References that other processes hold on objects of this process.
long ExternalReferenceCount();

}  // namespace com
