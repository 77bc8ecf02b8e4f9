#include "ui/icons.h"

#include <QDir>
#include <QStringList>

#include <mutex>

namespace ui {

namespace {

constexpr const char* kIconFolder = "/usr/share/icons";
constexpr const char* kFallbackTheme = "Adwaita";

// Once: the fallback theme, and its folder among the search paths, when the platform gives none.
void UseDesktopTheme() {
  static std::once_flag once;
  std::call_once(once, [] {
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(QString::fromLatin1(kIconFolder))) {
      paths << QString::fromLatin1(kIconFolder);
      QIcon::setThemeSearchPaths(paths);
    }
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
      if (QDir(QString::fromLatin1(kIconFolder)).exists(QString::fromLatin1(kFallbackTheme)))
        QIcon::setThemeName(QString::fromLatin1(kFallbackTheme));
  });
}

}  // namespace

QIcon ThemeIcon(const std::string& name) {
  UseDesktopTheme();
  const QString n = QString::fromStdString(name);
  return QIcon::hasThemeIcon(n) ? QIcon::fromTheme(n) : QIcon();
}

}  // namespace ui
