// Icons of the desktop's freedesktop icon theme. When the platform names no theme (a bare X server,
// the offscreen platform) the installed Adwaita theme of /usr/share/icons is used.
#pragma once
#include <QIcon>
#include <string>

namespace ui {

// The theme's icon of that name (e.g. "document-save"); a null icon when the theme has none.
QIcon ThemeIcon(const std::string& name);

}  // namespace ui
