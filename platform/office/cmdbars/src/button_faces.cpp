#include "button_faces.h"

#include <QColor>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "win/drawing_image.h"

namespace office::detail {
namespace {

// Style bits.
constexpr int kFaceBit = 1, kCaptionBit = 2, kWrapBit = 4, kBelowBit = 8;

std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

bool NearerWhite(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) >= 384; }

QImage AtFaceSize(const QImage& image) {
  // stretched, pixel by pixel, as a bitmap is stretched onto a button
  return image.scaled(kFaceSize, kFaceSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

QImage GlyphOfFaceId(int faceId) {
  if (faceId <= 0) return {};
  const std::uint64_t h = Mix(static_cast<std::uint64_t>(faceId));
  // five rows of five cells of 3 x 3 pixels, the right two columns mirroring the left two
  std::uint32_t cells = static_cast<std::uint32_t>(h >> 20) & 0x7FFF;
  if (std::popcount(cells) < 5) cells |= 0x2D2;  // never a near-empty glyph
  const QColor colour = QColor::fromHsv(static_cast<int>(h % 360), 150 + static_cast<int>((h >> 9) % 80),
                                        120 + static_cast<int>((h >> 17) % 60));
  QImage glyph(kFaceSize, kFaceSize, QImage::Format_ARGB32);
  glyph.fill(Qt::transparent);
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 3; ++col) {
      if (!(cells & (1u << (row * 3 + col)))) continue;
      for (int shown : {col, 4 - col})
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 3; ++x) glyph.setPixel(1 + shown * 3 + x, 1 + row * 3 + y, colour.rgba());
    }
  return glyph;
}

QImage FaceOf(const ControlView& v) {
  if (v.face.empty()) return GlyphOfFaceId(v.faceId);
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
