// The table of drawing objects shared by drawing.cpp and dib.cpp.
#pragma once
#include <QImage>

#include <map>
#include <mutex>
#include <vector>

#include "win/drawing.h"

namespace win::gdi {

enum class Kind { Bitmap, MemoryDC, ScreenDC, Palette, Icon };

struct Object {
  Kind kind = Kind::Bitmap;
  bool stock = false;
  // bitmaps (RGB32; a monochrome bitmap holds only black and white) and icons (ARGB32)
  QImage image;
  bool mono = false;
  HDC selectedIn = 0;
  // contexts
  HBITMAP bitmap = 0;
  HPALETTE palette = 0;
  COLORREF bk = 0xFFFFFF;
  COLORREF text = 0;
  // palettes
  std::vector<PALETTEENTRY> entries;
};

// All access under the lock.
std::mutex& Lock();
Object* Find(HGDIOBJ handle);
Object* Find(HGDIOBJ handle, Kind kind);
Object* FindDC(HDC dc);  // a memory or screen context
HGDIOBJ Add(Object object);
void Remove(HGDIOBJ handle);
HBITMAP StockBitmap();
HPALETTE StockPalette();

// Limits of a bitmap's size: each side at most kMaxSide, at most kMaxPixels in all.
constexpr long long kMaxSide = 65535;
constexpr long long kMaxPixels = 1ll << 26;
bool SizeAllowed(long long width, long long height);

}  // namespace win::gdi
