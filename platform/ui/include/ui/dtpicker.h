// The date picker of the common controls. By name: Value (a Date; Null while a picker with a check
// box is unticked), Format (dtpLongDate, dtpShortDate, dtpTime, dtpCustom), CustomFormat (d, dd,
// ddd, dddd, M, MM, MMM, MMMM, yy, yyyy, h, hh, H, HH, m, mm, s, ss, tt), CheckBox, MinDate, MaxDate,
// Year, Month, Day and Text (read-only). A value outside MinDate..MaxDate raises 380, as do a
// MinDate past MaxDate and Null without a check box. The user edits the shown fields with the keys
// as in the common control (month, day and year of "M/d/yyyy" and so on) or picks a day from the
// drop-down calendar; the control's Change event follows each change a user makes, not code
// setting Value.
#pragma once

#include "com/variant.h"

namespace ui {

class Control;

constexpr int dtpLongDate = 0;
constexpr int dtpShortDate = 1;
constexpr int dtpTime = 2;
constexpr int dtpCustom = 3;

// A user's choice in the picker (Null unticks its check box); raises as setting Value does.
void UserChoose(Control& picker, const com::Variant& value);

}  // namespace ui
