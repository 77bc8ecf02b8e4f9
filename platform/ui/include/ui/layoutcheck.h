// Checks that every text of a loaded form is shown whole at the font it is drawn in: captions of
// labels, buttons, check boxes and frames within their boxes (word-wrapped labels by their height),
// toolbars without tools behind the overflow arrow, list-bar captions on one line with their large
// icons at full size; no control under a docked one (a status bar); no caption marking two access keys.
#pragma once
#include <string>
#include <vector>

namespace ui {

class Form;

// One line per fault ("lblName: 'text' needs 130 x 13 pixels, has 116 x 17"); empty when all fit.
std::vector<std::string> LayoutFaults(Form& form);
// The faults as one text, each on a line of its own after a newline; "" when all fit. The form of a
// window handle of this process, "no form" when there is none.
std::string LayoutFaultText(Form& form);
std::string LayoutFaultText(unsigned hwnd);

}  // namespace ui
