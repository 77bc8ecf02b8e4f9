// Forms laid out in dialog units, as Win32 dialog templates are. The template's font becomes the
// form's font, and the dialog base units come from that font as Windows takes them: the width is the
// average of the 52 letters' advances (rounded to the half), the height the font's cell height
// (ascent and descent of its Windows metrics). A layout thus follows the face that draws it.
//
//   ui::DialogLayout dlg(*this, "Tahoma", 8, 360, 273);   // a template of 360 x 273 units
//   dlg.Place(AddControl(ui::ControlKind::Label, "lblNote", text), 6, 5, 295, 29);
#pragma once
#include <string>

namespace ui {

class Form;
class Control;

// The dialog base units of a font (pixels per 4 horizontal and per 8 vertical dialog units).
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};
DialogBaseUnits DialogBaseUnitsOf(const std::string& family, double points);

class DialogLayout {
 public:
  // Sets the form's font and ScaleMode (pixels) and its client size of cx x cy dialog units.
  DialogLayout(Form& form, const std::string& family, double points, int cx, int cy);

  const DialogBaseUnits& BaseUnits() const { return units_; }
  // Dialog units to pixels, rounded as MapDialogRect does.
  int X(int dlu) const;
  int Y(int dlu) const;
  // Moves the control to x, y with cx x cy dialog units (relative to its container); static texts
  // wrap at their width, as Win32 static controls do.
  Control& Place(Control& control, int x, int y, int cx, int cy) const;

 private:
  DialogBaseUnits units_;
};

}  // namespace ui
