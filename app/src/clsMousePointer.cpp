#include "app/clsMousePointer.h"

#include <limits>

#include "app/basKZMKitra.h"
#include "app/forms.h"
#include "com/dispatch.h"
#include "ui/pointer.h"

namespace {

void SetScreenPointer(int pointer) {
  try {
    ui::SetScreenMousePointer(pointer);
  } catch (...) {
  }
}

}  // namespace

clsMousePointer::~clsMousePointer() {
  depth_ = 0;
  if (current_ != 0) SetScreenPointer(0);
  current_ = 0;
}

void clsMousePointer::Reset() {
  while (depth_ > 0) SetPointer(0);
}

void clsMousePointer::SetPointer(std::int16_t pointer) {
  if (pointer == ui::vbHourglass || pointer == ui::vbArrowHourglass) {
    if (depth_ == std::numeric_limits<std::int16_t>::max()) com::RaiseError(com::err::Overflow, "clsMousePointer.SetPointer");
    if (depth_ == 0) {
      EnableMainWindow(false);
      SetScreenPointer(pointer);
      current_ = pointer;
    }
    ++depth_;
    return;
  }
  if (depth_ <= 0) return;
  --depth_;
  if (depth_ == 0) {
    SetScreenPointer(0);
    current_ = 0;
    EnableMainWindow(true);
  }
}

void clsMousePointer::EnableMainWindow(bool enabled) {
  if (ignoreMainWindow_) return;
  TemplateTree& main = basKZMKitra::GetMainWindow();
  if (main.Enabled() != enabled) main.SetEnabled(enabled);
}

clsMousePointer& MousePointer() {
  static clsMousePointer* object = new clsMousePointer;
  return *object;
}
