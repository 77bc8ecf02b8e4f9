// The user-interface thread of the process: one QApplication, the message loop, DoEvents and End.
//
// Every process has one user-interface thread (the thread that first touches this layer). It runs
// the Qt event loop; incoming COM calls, timers and window actions from other processes are served
// on it whenever it pumps: the top-level loop, DoEvents, modal loops (forms, message boxes) and the
// nested loop of an outgoing COM call that waits for its reply. The loop is com's apartment
// (com/apartment.h); this layer gives its application the widgets: in every process that links
// it, the application is a QApplication, whoever makes it first.
#pragma once
#include "com/apartment.h"

class QApplication;

namespace ui {

// The process's QApplication with this layer's faces, screen metrics and message boxes in place,
// created on first use. Without a display (no DISPLAY and no WAYLAND_DISPLAY) and without
// QT_QPA_PLATFORM it uses the "offscreen" platform, as tests do. Platform code only: product code
// calls the functions below.
QApplication* Application();

// VB's DoEvents: serves every pending event (calls, timers, window actions) once and returns.
using com::DoEvents;

// Runs the message loop until QuitMessageLoop (or, in a COM server, until its lifetime ends).
// Returns the code given to QuitMessageLoop.
using com::QuitMessageLoop;
using com::RunMessageLoop;

// A modal loop: pumps events until done() is true (checked after each event batch and whenever
// WakeModalLoops is called). Forms and the message-box presenter run their modal states with it, so
// that calls keep being served while a modal window is up. Loops nest.
using com::RunModalLoop;
// Makes waiting modal loops re-check their condition (call after changing what done() reads).
using com::WakeModalLoops;
// Depth of nested loops (modal loops and waiting outgoing calls) on the UI thread; 0 at the top.
using com::LoopDepth;

// VB's End: ends the process at once (no unload events, no destructors). Callers of a COM call
// being served get the "server gone" error. Pending output is flushed first.
using com::EndProcess;

}  // namespace ui
