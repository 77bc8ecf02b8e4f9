#include "vb/clipboard.h"

#include <QPainter>

#include <cstring>

#include "vb/error.h"
#include "win/clipboard.h"
#include "win/drawing_image.h"

namespace vb {
namespace {

// Holds the clipboard open for one call.
class Opened {
 public:
  Opened() {
    if (!win::OpenClipboardPatiently(0)) Raise(521, "Clipboard");
  }
  ~Opened() { win::CloseClipboard(); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
};

bool IsPictureFormat(int format) {
  return format == vbCFBitmap || format == vbCFDIB || format == vbCFMetafile || format == vbCFPalette;
}

// A bitmap with the picture's pixels (an icon drawn on white).
win::HBITMAP BitmapOf(const win::StdPicture& picture) {
  if (picture.Type() == win::PICTYPE_BITMAP) return win::CopyBitmap(static_cast<win::HBITMAP>(picture.Handle()));
  if (picture.Type() == win::PICTYPE_ICON) {
    QImage icon = win::ImageOfIcon(static_cast<win::HICON>(picture.Handle()));
    QImage flat(icon.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, icon);
    painter.end();
    return win::CreateBitmapFromImage(flat);
  }
  return 0;
}

}  // namespace

void ClipboardObject::Clear() {
  Opened open;
  win::EmptyClipboard();
}

bool ClipboardObject::GetFormat(int format) {
  if (format <= 0) return false;
  return win::IsClipboardFormatAvailable(static_cast<win::UINT>(format)) != 0;
}

win::StdPicture ClipboardObject::GetData(int format) {
  if (format != 0 && !IsPictureFormat(format)) Raise(460, "Clipboard");
  if (format == vbCFMetafile || format == vbCFPalette) return win::StdPicture();
  Opened open;
  win::HCLIPDATA data = win::GetClipboardData(win::CF_BITMAP);
  if (!data) return win::StdPicture();
  win::HBITMAP copy = win::CopyBitmap(win::BitmapOfClipboardHandle(data));
  return copy ? win::CreatePictureFromBitmap(copy, 0, true) : win::StdPicture();
}

void ClipboardObject::SetData(const win::StdPicture& picture, int format) {
  if (format == 0) format = vbCFBitmap;
  if (format != vbCFBitmap && format != vbCFDIB) Raise(460, "Clipboard");
  if (picture.IsNothing() || picture.Handle() == 0) Raise(481, "Clipboard");
  win::HBITMAP bitmap = BitmapOf(picture);
  if (!bitmap) Raise(481, "Clipboard");
  Opened open;
  if (format == vbCFBitmap) {
    if (!win::SetClipboardData(win::CF_BITMAP, win::ClipboardHandleOf(bitmap))) win::DeleteObject(bitmap);
    return;
  }
  std::string dib = win::PackedDibOfBitmap(bitmap);
  win::DeleteObject(bitmap);
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_SHARE, dib.size());
  if (!block) Raise(7, "Clipboard");
  std::memcpy(win::GlobalLock(block), dib.data(), dib.size());
  win::GlobalUnlock(block);
  if (!win::SetClipboardData(win::CF_DIB, block)) win::GlobalFree(block);
}

std::string ClipboardObject::GetText(int format) {
  if (format != vbCFText) Raise(460, "Clipboard");
  Opened open;
  win::HCLIPDATA data = win::GetClipboardData(win::CF_TEXT);
  if (!data) return {};
  std::size_t size = win::GlobalSize(data);
  const char* p = static_cast<const char*>(win::GlobalLock(data));
  if (!p) return {};
  std::string text(p, strnlen(p, size));
  win::GlobalUnlock(data);
  return text;
}

void ClipboardObject::SetText(std::string_view text, int format) {
  if (format != vbCFText) Raise(460, "Clipboard");
  Opened open;
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_SHARE, text.size() + 1);
  if (!block) Raise(7, "Clipboard");
  auto* p = static_cast<char*>(win::GlobalLock(block));
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  win::GlobalUnlock(block);
  if (!win::SetClipboardData(win::CF_TEXT, block)) win::GlobalFree(block);
}

ClipboardObject& Clipboard() {
  static ClipboardObject clipboard;
  return clipboard;
}

}  // namespace vb
