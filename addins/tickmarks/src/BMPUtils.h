// BMPUtils: a bitmap put on the clipboard as a command-bar button face with its transparency mask
// (CF_DIB, "Toolbar Button Face" and "Toolbar Button Mask"), as a button's PasteFace reads them.
#pragma once
#include "win/drawing.h"
#include "win/picture.h"

namespace BMPUtils {

void CopyBitmapAsButtonFace(const win::StdPicture& picture, win::OLE_COLOR maskColour);
// A monochrome bitmap: 1 where the bitmap has the colour, 0 elsewhere; 0 when the bitmap's width or
// height is outside 1 to 30000.
win::HBITMAP CreateMaskBitmap(win::HBITMAP bitmap, win::COLORREF colour, win::HDC dc, win::HPALETTE palette);
void CopyFaceAndMaskToClipboard(win::HBITMAP mask, win::HDC dc);

}  // namespace BMPUtils
