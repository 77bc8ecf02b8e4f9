// The window manager's stays-on-top state of a shown window on X11.
#pragma once

class QWidget;

namespace ui::netwm {

// Asks the window manager to add or remove the stays-on-top state of a shown top-level widget with
// the EWMH _NET_WM_STATE message; the native window stays as it is. False when the widget is not
// shown or the platform is not xcb (nothing is sent then).
bool RequestAbove(QWidget* widget, bool on);

}  // namespace ui::netwm
