// The drawing subset's images, for the platform's own libraries (forms, clipboard, Office hosts):
// the QImage behind a bitmap or an icon, and packed device-independent bitmaps (the CF_DIB form: a
// BITMAPINFOHEADER, its colour table, then the bits). Product code uses drawing.h.
#pragma once
#include <QImage>

#include <cstddef>
#include <string>
#include <string_view>

#include "win/drawing.h"

namespace win {

// A colour bitmap (or an icon) holding a copy of the image; 0 when the image is null or too large.
HBITMAP CreateBitmapFromImage(const QImage& image);
HICON CreateIconFromImage(const QImage& image);
BOOL DestroyIcon(HICON icon);
// A copy of the pixels (RGB32; a monochrome bitmap in black and white, an icon ARGB32); a null image
// for a handle that is not a bitmap (or an icon).
QImage ImageOfBitmap(HBITMAP bitmap);
QImage ImageOfIcon(HICON icon);
bool IsMonochromeBitmap(HBITMAP bitmap);
// A new bitmap with the same pixels and depth (CopyImage).
HBITMAP CopyBitmap(HBITMAP bitmap);

// The packed DIB of a bitmap: 1 bit per pixel for a monochrome bitmap, else 32. Empty when the
// handle is no bitmap.
std::string PackedDibOfBitmap(HBITMAP bitmap);
// Reads a packed DIB (BI_RGB with 1, 4, 8, 16, 24 or 32 bits, or BI_BITFIELDS with 16 or 32); false
// for anything malformed or truncated, whatever the bytes hold.
bool ImageFromPackedDib(std::string_view dib, QImage* out);
// A colour bitmap from a packed DIB (a 1-bit DIB gives a monochrome bitmap); 0 when it is malformed.
HBITMAP BitmapFromPackedDib(std::string_view dib);

// A picture file as OleLoadPictureFile reads it (the format from the content).
struct PictureFileImage {
  QImage image;       // the first image of the file
  bool icon = false;  // an icon or cursor file
  std::string path;   // the full Windows path
  std::string host;   // the host path
};
// The picture of a file, or the failure OleLoadPictureFile gives (CTL_E_FILENOTFOUND,
// CTL_E_PATHNOTFOUND, CTL_E_INVALIDPICTURE).
HRESULT ReadPictureFile(std::string_view path, PictureFileImage* out);

}  // namespace win
