// The drawing subset: device contexts, bitmaps and palettes (GDI), with device-independent bitmaps.
//
// The screen is a 32-bit true-colour device: colour bitmaps hold 0x00RRGGBB pixels, monochrome ones
// one bit per pixel (0 black, 1 white). A memory context starts with the stock 1 x 1 monochrome
// bitmap selected, so a bitmap compatible with a fresh memory context is monochrome, as on Windows.
// Handles are numbers of a table of this process; a deleted or unknown handle is refused with
// ERROR_INVALID_HANDLE and never reused.
#pragma once
#include <cstdint>

#include "win/types.h"

namespace win {

using HGDIOBJ = std::uint32_t;
using HDC = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HPALETTE = HGDIOBJ;
using HICON = HGDIOBJ;
using COLORREF = DWORD;    // 0x00BBGGRR
using OLE_COLOR = DWORD;   // COLORREF, or 0x80000000 | system colour index, 0x01000000 | palette index
using HRESULT = std::int32_t;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// GetObjectType results
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_MEMDC = 10;

// BitBlt raster operations
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// GetDeviceCaps indexes
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int RASTERCAPS = 38;
constexpr int RC_PALETTE = 0x0100;

// The 32-bit layouts (GetObjectA of a bitmap fills 24 bytes).
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 0;
  WORD bmBitsPixel = 0;
  std::uint32_t bmBits = 0;
};
static_assert(sizeof(BITMAP) == 24);

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
  DWORD biSize = 0;
  LONG biWidth = 0;
  LONG biHeight = 0;
  WORD biPlanes = 0;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
};
// The header and as many colour-table entries as the caller gives room for (bmiColors is the first).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
  BYTE peRed = 0;
  BYTE peGreen = 0;
  BYTE peBlue = 0;
  BYTE peFlags = 0;
};

// Device contexts ----------------------------------------------------------------------------------
// GetDC(0): the screen's context (any window gives the same device here). ReleaseDC: 1, 0 when the
// context is not one GetDC gave.
HDC GetDC(std::uint32_t window);
int ReleaseDC(std::uint32_t window, HDC dc);
HDC CreateCompatibleDC(HDC dc);  // 0 for the screen
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);

// SelectObject of a bitmap into a memory context: the previous bitmap, 0 when it cannot be selected
// (not a memory context, not a bitmap, or a bitmap already selected into another context).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// A bitmap selected into a context is not deleted (FALSE); stock objects are kept (TRUE).
BOOL DeleteObject(HGDIOBJ object);
// GetObjectA: a bitmap fills BITMAP (24 bytes), a palette its entry count (a WORD). The bytes
// written, 0 on failure. With no buffer, the size needed.
int GetObject(HGDIOBJ object, int bytes, void* buffer);
DWORD GetObjectType(HGDIOBJ object);

COLORREF SetBkColor(HDC dc, COLORREF color);     // the previous colour, CLR_INVALID on failure
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF GetTextColor(HDC dc);
COLORREF GetPixel(HDC dc, int x, int y);         // CLR_INVALID outside the selected bitmap
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// Bitmaps -----------------------------------------------------------------------------------------
// CreateBitmap: 1 bit per pixel gives a monochrome bitmap, any other depth a colour one; bits (rows
// of bmWidthBytes, top first, in the given depth) may be null.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Monochrome when the context has a monochrome bitmap selected, else colour. Width or height 0 gives
// the stock 1 x 1 monochrome bitmap; a negative or too large size gives 0.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HGDIOBJ GetStockBitmap();

// BitBlt with any ternary raster operation (the pattern is the context's white brush). A colour
// source copied into a monochrome destination gives 1 where the pixel has the source context's
// background colour and 0 elsewhere; a monochrome source copied into a colour destination gives the
// destination context's text colour for 0 and its background colour for 1. The source may be 0 for
// operations that do not use it.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);

// Device-independent bitmaps: rows bottom-up (top-down for a negative height), each padded to 4
// bytes; BI_RGB with 1, 4, 8, 24 or 32 bits per pixel. GetDIBits with no bits and biBitCount 0 fills
// the header from the bitmap; with no bits and a depth, fills biSizeImage and the colour table. The
// number of scan lines copied, 0 on failure (ERROR_INVALID_PARAMETER).
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);

// Palettes ----------------------------------------------------------------------------------------
// The 256 colours of the halftone palette (the 20 system colours and a 6 x 6 x 6 colour cube).
HPALETTE CreateHalftonePalette(HDC dc);
HPALETTE CreatePalette(const PALETTEENTRY* entries, UINT count);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);
// The previous palette of the context (the stock default palette at first), 0 on failure.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// The number of entries mapped into the system palette: 0 on a true-colour device; GDI_ERROR when
// the context is invalid.
UINT RealizePalette(HDC dc);
constexpr UINT GDI_ERROR = 0xFFFFFFFFu;

// The system colours (COLOR_WINDOW 5, COLOR_BTNFACE 15, ...) of the standard scheme.
COLORREF GetSysColor(int index);
// OleTranslateColor: an OLE colour to a COLORREF (a system colour, a palette index through the
// palette, or the RGB value). E_INVALIDARG for an unknown system colour or palette index.
HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* out);

}  // namespace win
