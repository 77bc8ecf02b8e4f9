#include "BMPUtils.h"

#include <cstring>
#include <string>
#include <vector>

#include "modSharedCode.h"
#include "vb/clipboard.h"
#include "win/clipboard.h"
#include "win/oldfile.h"

namespace BMPUtils {

namespace {

constexpr win::UINT kSharedMoveable = win::GMEM_MOVEABLE | win::GMEM_SHARE;  // 0x2002

// A new global block holding the bytes; nullptr when it cannot be had.
win::HGLOBAL NewBlock(const void* bytes, std::size_t size) {
  win::HGLOBAL block = win::GlobalAlloc(kSharedMoveable, size);
  void* p = block ? win::GlobalLock(block) : nullptr;
  if (!p) {
    if (block) win::GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, bytes, size);
  win::GlobalUnlock(block);
  return block;
}

}  // namespace

void CopyBitmapAsButtonFace(const win::StdPicture& picture, win::OLE_COLOR maskColour) {
  win::HDC screen = 0;
  win::HPALETTE halftone = 0;
  win::HBITMAP mask = 0;
  try {
    if (picture.IsNothing() || picture.Type() != win::PICTYPE_BITMAP || picture.Handle() == 0)
      throw vb::Error(481, "BMPUtils", "Invalid picture");
    screen = win::GetDC(0);
    win::HPALETTE palette = static_cast<win::HPALETTE>(picture.hPal());
    if (!palette) palette = halftone = win::CreateHalftonePalette(screen);
    win::COLORREF colour = 0;
    win::OleTranslateColor(maskColour, palette, &colour);
    mask = CreateMaskBitmap(static_cast<win::HBITMAP>(picture.Handle()), colour, screen, palette);
    vb::Clipboard().SetData(picture, vb::vbCFDIB);
    CopyFaceAndMaskToClipboard(mask, screen);
  } catch (const vb::Error& e) {
    modSharedCode::ReportTickmarkError("in MS code 1", e);
  }
  if (mask) win::DeleteObject(mask);
  if (halftone) win::DeleteObject(halftone);
  if (screen) win::ReleaseDC(0, screen);
}

win::HBITMAP CreateMaskBitmap(win::HBITMAP bitmap, win::COLORREF colour, win::HDC dc, win::HPALETTE palette) {
  try {
    win::BITMAP header;
    if (win::GetObject(bitmap, sizeof header, &header) == 0) throw vb::Error(5, "BMPUtils");
    if (header.bmWidth < 1 || header.bmWidth > 30000 || header.bmHeight < 1 || header.bmHeight > 30000) return 0;
    win::HDC colourDC = win::CreateCompatibleDC(dc);
    win::HPALETTE oldPalette = win::SelectPalette(colourDC, palette, 1);
    win::RealizePalette(colourDC);
    win::HGDIOBJ oldColour = win::SelectObject(colourDC, bitmap);
    win::HBITMAP mask = win::CreateBitmap(header.bmWidth, header.bmHeight, 1, 1, nullptr);
    win::HDC maskDC = win::CreateCompatibleDC(dc);
    win::HGDIOBJ oldMask = win::SelectObject(maskDC, mask);
    win::SetBkColor(colourDC, colour);
    win::SetTextColor(colourDC, win::RGB(255, 255, 255));
    win::BitBlt(maskDC, 0, 0, header.bmWidth, header.bmHeight, colourDC, 0, 0, win::SRCCOPY);
    win::SelectObject(maskDC, oldMask);
    win::SelectObject(colourDC, oldColour);
    if (oldPalette) win::SelectPalette(colourDC, oldPalette, 1);
    win::DeleteDC(maskDC);
    win::DeleteDC(colourDC);
    return mask;
  } catch (const vb::Error& e) {
    modSharedCode::ReportTickmarkError("in MS error 2", e);
    return 0;
  }
}

void CopyFaceAndMaskToClipboard(win::HBITMAP mask, win::HDC dc) {
  bool open = false;
  try {
    if (!mask) return;
    struct {
      win::BITMAPINFOHEADER header;
      win::RGBQUAD colours[2];
    } info{};
    info.header.biSize = 40;
    if (!win::GetDIBits(dc, mask, 0, 0, nullptr, reinterpret_cast<win::BITMAPINFO*>(&info), win::DIB_RGB_COLORS))
      return;
    if (info.header.biBitCount != 1 || info.header.biSizeImage < 1) return;
    if (!win::OpenClipboardPatiently(0)) return;
    open = true;
    win::UINT faceFormat = win::RegisterClipboardFormat("Toolbar Button Face");
    win::UINT maskFormat = win::RegisterClipboardFormat("Toolbar Button Mask");
    if (win::HCLIPDATA dib = win::GetClipboardData(win::CF_DIB)) {
      std::size_t size = win::GlobalSize(dib);
      const void* bytes = size ? win::GlobalLock(dib) : nullptr;
      win::HGLOBAL face = bytes ? NewBlock(bytes, size) : nullptr;
      if (bytes) win::GlobalUnlock(dib);
      if (face && !win::SetClipboardData(faceFormat, face)) win::GlobalFree(face);
    }
    std::vector<char> bits(info.header.biSizeImage);
    win::GetDIBits(dc, mask, 0, static_cast<win::UINT>(info.header.biHeight), bits.data(),
                   reinterpret_cast<win::BITMAPINFO*>(&info), win::DIB_RGB_COLORS);
    std::vector<char> packed(bits.size() + 50, 0);
    std::memcpy(packed.data(), &info, 48);
    std::memcpy(packed.data() + 48, bits.data(), bits.size());
    if (win::HGLOBAL block = NewBlock(packed.data(), packed.size()))
      if (!win::SetClipboardData(maskFormat, block)) win::GlobalFree(block);
  } catch (const vb::Error& e) {
    modSharedCode::ReportTickmarkError("in MS code 3", e);
  }
  if (open) win::CloseClipboard();
}

}  // namespace BMPUtils
