#include "button_faces.h"

#include <QIcon>
#include <cstdlib>

#include "ui/icons.h"
#include "win/drawing_image.h"

namespace office::detail {
namespace {

// Style bits.
constexpr int kFaceBit = 1, kCaptionBit = 2, kWrapBit = 4, kBelowBit = 8;

// Built-in faces the desktop's icon theme has a picture of: face id, icon name.
struct ThemeFace {
  int faceId;
  const char* icon;
};
constexpr ThemeFace kThemeFaces[] = {
    {18, "document-new"},           {2520, "document-new"},        {23, "document-open"},
    {106, "window-close"},          {3, "document-save"},          {748, "document-save-as"},
    {247, "document-page-setup"},   {109, "document-print-preview"}, {4, "document-print"},
    {2521, "document-print"},       {750, "document-properties"},  {752, "application-exit"},
    {128, "edit-undo"},             {129, "edit-redo"},            {21, "edit-cut"},
    {19, "edit-copy"},              {22, "edit-paste"},            {1849, "edit-find"},
    {313, "edit-find-replace"},     {2, "tools-check-spelling"},   {2566, "tools-check-spelling"},
    {113, "format-text-bold"},      {114, "format-text-italic"},   {115, "format-text-underline"},
    {120, "format-justify-left"},   {122, "format-justify-center"}, {121, "format-justify-right"},
    {123, "format-justify-fill"},   {3161, "format-indent-less"},  {3162, "format-indent-more"},
    {210, "view-sort-ascending"},   {211, "view-sort-descending"}, {1576, "insert-link"},
    {303, "window-new"},            {1020, "view-refresh"},        {984, "help-contents"},
    {927, "help-about"},
};

bool NearerWhite(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) >= 384; }

QImage AtFaceSize(const QImage& image) {
  // stretched, pixel by pixel, as a bitmap is stretched onto a button
  return image.scaled(kFaceSize, kFaceSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .convertToFormat(QImage::Format_ARGB32);
}

// The icon theme's name of the action a built-in face id shows; null for an id that has none.
const char* ThemeIconOfFaceId(int faceId) {
  for (const ThemeFace& f : kThemeFaces)
    if (f.faceId == faceId) return f.icon;
  return nullptr;
}

// That icon at 16 x 16; a null image for an id without one, or when the theme lacks it.
QImage ImageOfFaceId(int faceId) {
  const char* name = ThemeIconOfFaceId(faceId);
  if (!name) return {};
  const QIcon icon = ui::ThemeIcon(name);
  if (icon.isNull()) return {};
  QImage image = icon.pixmap(kFaceSize, kFaceSize).toImage().convertToFormat(QImage::Format_ARGB32);
  if (image.size() == QSize(kFaceSize, kFaceSize)) return image;
  QImage face(kFaceSize, kFaceSize, QImage::Format_ARGB32);  // a smaller picture, centred
  face.fill(Qt::transparent);
  for (int y = 0; y < image.height() && y < kFaceSize; ++y)
    for (int x = 0; x < image.width() && x < kFaceSize; ++x)
      face.setPixel((kFaceSize - image.width()) / 2 + x, (kFaceSize - image.height()) / 2 + y, image.pixel(x, y));
  return face;
}

}  // namespace

QImage FaceOf(const ControlView& v) {
  if (v.face.empty()) return ImageOfFaceId(v.faceId);
  QImage face;
  if (!win::ImageFromPackedDib(v.face, &face)) return {};
  face = AtFaceSize(face);
  QImage mask;
  if (!v.mask.empty() && win::ImageFromPackedDib(v.mask, &mask)) {
    mask = AtFaceSize(mask);
    for (int y = 0; y < kFaceSize; ++y)
      for (int x = 0; x < kFaceSize; ++x)
        if (NearerWhite(mask.pixel(x, y))) face.setPixel(x, y, qRgba(0, 0, 0, 0));
  }
  return face;
}

ButtonLook ToolbarLook(int style, bool hasFace) {
  ButtonLook look;
  if (style == msoButtonAutomatic) {
    look.face = hasFace;
    look.caption = !hasFace;
    return look;
  }
  look.face = hasFace && (style & kFaceBit);
  look.caption = (style & kCaptionBit) || !look.face;
  look.wrap = look.caption && (style & kWrapBit);
  look.below = look.face && look.caption && (style & kBelowBit);
  return look;
}

ButtonLook MenuLook(int style, bool hasFace) {
  ButtonLook look;
  look.face = hasFace && (style == msoButtonAutomatic || (style & kFaceBit));
  return look;
}

QString ShownCaption(const std::string& caption, bool wrap) {
  QString text = QString::fromUtf8(caption.data(), static_cast<int>(caption.size()));
  QString shown;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      shown += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      shown += "&&";
      ++i;
    }
  }
  if (!wrap) return shown;
  int best = -1;
  for (int i = 0; i < shown.size(); ++i)
    if (shown[i] == ' ' && (best < 0 || std::abs(i - shown.size() / 2) < std::abs(best - shown.size() / 2))) best = i;
  if (best >= 0) shown[best] = '\n';
  return shown;
}

}  // namespace office::detail
