#include "ui/fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QString>

#include <cstdlib>
#include <mutex>

namespace ui {

namespace {

constexpr const char* kFaceFolder = "/usr/share/wine/fonts";
constexpr const char* kFaceFiles[] = {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf",
                                      "wingding.ttf", "symbol.ttf",  "marlett.ttf"};

std::vector<std::string>& Loaded() {
  static std::vector<std::string> families;
  return families;
}

}  // namespace

std::vector<std::string> LoadFormFaces() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* env = std::getenv("KITRA_FONT_DIR");
    QDir dir(QString::fromUtf8(env && *env ? env : kFaceFolder));
    for (const char* file : kFaceFiles) {
      QString path = dir.filePath(QString::fromLatin1(file));
      if (!QFile::exists(path)) continue;
      int id = QFontDatabase::addApplicationFont(path);
      if (id < 0) continue;
      for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
        std::string f = family.toStdString();
        bool known = false;
        for (const auto& g : Loaded()) known = known || g == f;
        if (!known) Loaded().push_back(f);
      }
    }
    // The names Windows maps to these faces: the dialog fonts of templates. Microsoft Sans Serif is
    // drawn with Tahoma, an outline face of nearly its widths: MS Sans Serif, its bitmap twin, has no
    // size here but 8 points, and a 10-point template laid out at 8 points would not hold its texts.
    QFont::insertSubstitution(QStringLiteral("MS Shell Dlg"), QStringLiteral("MS Sans Serif"));
    QFont::insertSubstitution(QStringLiteral("MS Shell Dlg 2"), QStringLiteral("Tahoma"));
    QFont::insertSubstitution(QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"));
  });
  return Loaded();
}

bool HasFontFamily(const std::string& family) {
  QString f = QString::fromStdString(family);
  for (const QString& g : QFontDatabase::families())
    if (g.compare(f, Qt::CaseInsensitive) == 0) return true;
  return false;
}

std::string SymbolCharacter(int code) {
  if (code < 0 || code > 255) return {};
  return QString(QChar(static_cast<char16_t>(0xF000 + code))).toStdString();
}

}  // namespace ui
