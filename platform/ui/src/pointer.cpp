#include "ui/pointer.h"

#include <QApplication>
#include <QCursor>

#include "com/dispatch.h"
#include "ui/app.h"

namespace ui {
namespace {

int g_pointer = vbDefault;

}  // namespace

Qt::CursorShape CursorShapeOf(int p) {
  switch (p) {
    case vbCrosshair: return Qt::CrossCursor;
    case vbIbeam: return Qt::IBeamCursor;
    case vbSizePointer: case vbSizeAll: return Qt::SizeAllCursor;
    case vbSizeNESW: return Qt::SizeBDiagCursor;
    case vbSizeNS: return Qt::SizeVerCursor;
    case vbSizeNWSE: return Qt::SizeFDiagCursor;
    case vbSizeWE: return Qt::SizeHorCursor;
    case vbUpArrow: return Qt::UpArrowCursor;
    case vbHourglass: return Qt::WaitCursor;
    case vbNoDrop: return Qt::ForbiddenCursor;
    case vbArrowHourglass: return Qt::BusyCursor;
    case vbArrowQuestion: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
  }
}

int ScreenMousePointer() { return g_pointer; }

void SetScreenMousePointer(int pointer) {
  if (!((pointer >= 0 && pointer <= 15) || pointer == vbCustom)) com::RaiseError(com::err::InvalidPropertyValue);
  Application();
  if (g_pointer != vbDefault) QApplication::restoreOverrideCursor();
  g_pointer = pointer;
  if (pointer != vbDefault) QApplication::setOverrideCursor(QCursor(CursorShapeOf(pointer)));
}

}  // namespace ui
