// Internals of forms and controls shared by their sources.
#pragma once
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <string>

#include "ui/controls.h"

class QWidget;

namespace ui {

struct Picture::Impl {
  ~Impl();
  std::string path;
  int type = Picture::None;
  std::int32_t handle = 0;
  QPixmap pixmap;
  QIcon icon;
  QSize size;
};

// Depth of Qt callbacks (signals, events of form windows) running on this thread: a window is
// destroyed later instead of at once while one runs.
extern thread_local int g_qtCallbackDepth;
struct CallbackScope {
  CallbackScope() { ++g_qtCallbackDepth; }
  ~CallbackScope() { --g_qtCallbackDepth; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
};

class Form;
// True while the form object exists.
bool FormIsLive(const Form* form);

namespace automation_detail {
// Runs the scripts waiting for this form (ui/automation.h WhenShown).
void RunScripts(Form& form);
// Publishes the process's automation object once.
void EnsurePublished();
}  // namespace automation_detail

struct ControlAccess {
  // Creates the control's widget below parent and brings it up to the control's state.
  static void CreateWidget(Control& control, QWidget* parent);
  // Forgets the widget (destroyed with its form's window).
  static void DropWidget(Control& control);
  static void ApplyGeometry(Control& control);
};

}  // namespace ui
