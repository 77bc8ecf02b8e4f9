// The interactive message box: a Qt box run in a modal loop that keeps serving calls.
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ui/app.h"
#include "ui/forms.h"
#include "ui/htmlhelp.h"
#include "win/msgbox.h"

namespace ui {

namespace {

bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && (std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0))
    return false;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QMessageBox::StandardButton StandardFor(int result) {
  switch (result) {
    case win::vbOK: return QMessageBox::Ok;
    case win::vbCancel: return QMessageBox::Cancel;
    case win::vbAbort: return QMessageBox::Abort;
    case win::vbRetry: return QMessageBox::Retry;
    case win::vbIgnore: return QMessageBox::Ignore;
    case win::vbYes: return QMessageBox::Yes;
    case win::vbNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}

int Present(const win::MsgBoxRequest& req) {
  Application();
  std::vector<int> results = win::ButtonResults(req.buttons);
  int defaultResult = win::DefaultButtonResult(req.buttons);
  int answer = 0;
  for (;;) {
    QMessageBox box;
    box.setWindowTitle(Q(req.title));
    box.setText(Q(req.prompt));
    switch (req.buttons & 0x70) {
      case win::vbCritical: box.setIcon(QMessageBox::Critical); break;
      case win::vbQuestion: box.setIcon(QMessageBox::Question); break;
      case win::vbExclamation: box.setIcon(QMessageBox::Warning); break;
      case win::vbInformation: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    for (int r : results) {
      QAbstractButton* b = box.addButton(StandardFor(r));
      if (r == defaultResult) box.setDefaultButton(static_cast<QPushButton*>(b));
    }
    QAbstractButton* help = nullptr;
    if (req.buttons & win::vbMsgBoxHelpButton) help = box.addButton(QMessageBox::Help);
    if (std::find(results.begin(), results.end(), win::vbCancel) != results.end())
      box.setEscapeButton(box.button(QMessageBox::Cancel));
    // a title bar with the close box only, as Windows frames a message box
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (req.buttons & win::vbSystemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowModality(Qt::ApplicationModal);
    bool done = false;
    QObject::connect(&box, &QMessageBox::finished, &box, [&done] {
      done = true;
      WakeModalLoops();
    });
    box.show();
    RunModalLoop([&done] { return done; });
    QAbstractButton* clicked = box.clickedButton();
    if (help && clicked == help) {
      if (!req.helpFile.empty())
        HtmlHelpA(0, req.helpFile.c_str(), HH_HELP_CONTEXT, static_cast<std::uintptr_t>(req.context));
      continue;  // the box stays up after Help
    }
    answer = 0;
    for (int r : results)
      if (clicked && clicked == box.button(StandardFor(r))) answer = r;
    if (!answer) answer = results.size() == 1 ? results[0] : win::vbCancel;
    break;
  }
  return answer;
}

}  // namespace

bool InstallMsgBoxPresenter() {
  static bool installed = false;
  if (installed) return true;
  if (!DisplayAvailable()) return false;
  installed = true;
  win::SetMsgBoxPresenter([](const win::MsgBoxRequest& req) {
    // The default pointer while the box is up, whatever the program's pointer is.
    Application();
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    int answer = 0;
    try {
      answer = Present(req);
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
    return answer;
  });
  return true;
}

}  // namespace ui
