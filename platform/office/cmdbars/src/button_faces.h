// The pictures of buttons and how a bar or a menu shows a button: its face, its caption or both,
// by its Style.
#pragma once
#include <QImage>
#include <QString>

#include "office/command_bars.h"

namespace office::detail {

// The size a face is drawn at.
constexpr int kFaceSize = 16;

// A button's face at 16 x 16: the pasted face (stretched to that size; where the mask is white the
// face is transparent), else the desktop theme's icon of its FaceId's action; a null image when it
// has neither (no face here draws a FaceId the table does not know), or when the pasted face is no
// bitmap.
QImage FaceOf(const ControlView& v);

// What a button shows.
struct ButtonLook {
  bool face = false;     // its face (at the caption's left in a menu)
  bool caption = true;   // its caption
  bool below = false;    // the caption under the face
  bool wrap = false;     // the caption on two lines
};
// On a toolbar: msoButtonAutomatic the face alone when there is one, else the caption; the other
// styles as their bits say (1 face, 2 caption, 4 wrapped, 8 below). A style that asks for a face
// the button lacks shows the caption.
ButtonLook ToolbarLook(int style, bool hasFace);
// In a menu: always the caption, with the face unless the style is the caption alone.
ButtonLook MenuLook(int style, bool hasFace);

// A caption as a button's text: the access key's "&" taken out ("&&", which Qt draws as one "&",
// kept), broken at the space nearest its middle when wrapped.
QString ShownCaption(const std::string& caption, bool wrap);

}  // namespace office::detail
