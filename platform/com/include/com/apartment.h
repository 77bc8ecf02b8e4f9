// The single-threaded apartment of the process: one UI thread running the Qt event loop, on which
// incoming calls are served whenever it pumps (top-level loop, DoEvents, modal loops and the nested
// loop of an outgoing call waiting for its reply). ui/app.h is the product-facing form of this.
#pragma once
#include <functional>

class QApplication;

namespace com {

// The process's QApplication, created on first use ("offscreen" without a display).
QApplication* Application();
void DoEvents();
int RunMessageLoop();
void QuitMessageLoop(int code = 0);
void RunModalLoop(const std::function<bool()>& done);
void WakeModalLoops();
int LoopDepth();
[[noreturn]] void EndProcess(int exitCode = 0);

// Server lifetime. A process started for COM ("/Embedding") ends when no object of it is held
// from outside and it holds no lifetime lock (each loaded window holds one).
void AddLifetimeLock();
void ReleaseLifetimeLock();
// Marks the process as started for COM (ServerMain does it for "/Embedding").
void SetStartedForCom(bool on);
bool StartedForCom();
// References that other processes hold on objects of this process.
long ExternalReferenceCount();

}  // namespace com
