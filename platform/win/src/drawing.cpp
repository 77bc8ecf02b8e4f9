#include "win/drawing.h"

#include <algorithm>
#include <cstring>

#include "drawing_internal.h"
#include "win/drawing_image.h"

namespace win {
namespace gdi {
namespace {

struct Table {
  std::map<HGDIOBJ, Object> objects;
  HGDIOBJ next = 0x00100000;
  HBITMAP stockBitmap = 0;
  HPALETTE stockPalette = 0;
};

Table& T() {
  static Table* table = [] {
    auto* t = new Table;
    Object bitmap;
    bitmap.kind = Kind::Bitmap;
    bitmap.stock = true;
    bitmap.mono = true;
    bitmap.image = QImage(1, 1, QImage::Format_RGB32);
    bitmap.image.fill(0xff000000u);
    t->stockBitmap = t->next;
    t->objects[t->next] = std::move(bitmap);
    t->next += 4;
    // the default palette: the 20 static colours
    Object palette;
    palette.kind = Kind::Palette;
    palette.stock = true;
    const BYTE colors[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                                {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
                                {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
                                {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (const auto& c : colors) palette.entries.push_back({c[0], c[1], c[2], 0});
    t->stockPalette = t->next;
    t->objects[t->next] = std::move(palette);
    t->next += 4;
    return t;
  }();
  return *table;
}

}  // namespace

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

Object* Find(HGDIOBJ handle) {
  auto it = T().objects.find(handle);
  return it == T().objects.end() ? nullptr : &it->second;
}

Object* Find(HGDIOBJ handle, Kind kind) {
  Object* o = Find(handle);
  return o && o->kind == kind ? o : nullptr;
}

Object* FindDC(HDC dc) {
  Object* o = Find(dc);
  return o && (o->kind == Kind::MemoryDC || o->kind == Kind::ScreenDC) ? o : nullptr;
}

HGDIOBJ Add(Object object) {
  Table& t = T();
  HGDIOBJ h = t.next;
  t.next += 4;
  t.objects[h] = std::move(object);
  return h;
}

void Remove(HGDIOBJ handle) { T().objects.erase(handle); }
HBITMAP StockBitmap() { return T().stockBitmap; }
HPALETTE StockPalette() { return T().stockPalette; }

bool SizeAllowed(long long width, long long height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

}  // namespace gdi

namespace {

using gdi::Kind;
using gdi::Object;

std::uint32_t ToPixel(COLORREF c) {
  return 0xff000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
COLORREF FromPixel(std::uint32_t p) { return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p)); }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

HBITMAP NewBitmap(int width, int height, bool mono) {
  if (width == 0 || height == 0) return gdi::StockBitmap();
  if (!gdi::SizeAllowed(width, height)) {
    SetLastError(width < 0 || height < 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  Object o;
  o.kind = Kind::Bitmap;
  o.mono = mono;
  o.image = QImage(width, height, QImage::Format_RGB32);
  if (o.image.isNull()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  o.image.fill(0xff000000u);
  return gdi::Add(std::move(o));
}

// The ternary raster operation on 24-bit values: bit i of the code is the result for the inputs
// P (bit 2), S (bit 1) and D (bit 0) of i.
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (code & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r & 0x00FFFFFFu;
}

bool UsesSource(std::uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }

// The standard colour scheme (red, green, blue) by system colour index.
constexpr BYTE kSysColors[31][3] = {
    {200, 200, 200}, {58, 110, 165},  {10, 36, 106},   {128, 128, 128}, {212, 208, 200}, {255, 255, 255},
    {0, 0, 0},       {0, 0, 0},       {0, 0, 0},       {255, 255, 255}, {212, 208, 200}, {212, 208, 200},
    {128, 128, 128}, {10, 36, 106},   {255, 255, 255}, {212, 208, 200}, {128, 128, 128}, {128, 128, 128},
    {0, 0, 0},       {212, 208, 200}, {255, 255, 255}, {64, 64, 64},    {212, 208, 200}, {0, 0, 0},
    {255, 255, 225}, {181, 181, 181}, {0, 0, 255},     {166, 202, 240}, {192, 192, 192}, {49, 106, 197},
    {236, 233, 216}};

}  // namespace

// Contexts ------------------------------------------------------------------------------------------
HDC GetDC(std::uint32_t /*window*/) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object o;
  o.kind = Kind::ScreenDC;
  o.palette = gdi::StockPalette();
  return gdi::Add(std::move(o));
}

int ReleaseDC(std::uint32_t /*window*/, HDC dc) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  if (!gdi::Find(dc, Kind::ScreenDC)) return 0;
  gdi::Remove(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC dc) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  if (dc != 0 && !gdi::FindDC(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  Object o;
  o.kind = Kind::MemoryDC;
  o.bitmap = gdi::StockBitmap();
  o.palette = gdi::StockPalette();
  return gdi::Add(std::move(o));
}

BOOL DeleteDC(HDC dc) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* o = gdi::FindDC(dc);
  if (!o) return Fail(ERROR_INVALID_HANDLE);
  if (Object* b = gdi::Find(o->bitmap, Kind::Bitmap); b && !b->stock) b->selectedIn = 0;
  gdi::Remove(dc);
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* o = gdi::FindDC(dc);
  if (!o) return 0;
  bool mono = false;
  if (o->kind == Kind::MemoryDC)
    if (Object* b = gdi::Find(o->bitmap, Kind::Bitmap)) mono = b->mono;
  switch (index) {
    case HORZRES: return 1024;
    case VERTRES: return 768;
    case BITSPIXEL: return mono ? 1 : 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    case RASTERCAPS: return 0x7e99;  // no RC_PALETTE: a true-colour device
    default: return 0;
  }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* d = gdi::FindDC(dc);
  Object* b = gdi::Find(object, Kind::Bitmap);
  if (!d || !b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (d->kind != Kind::MemoryDC || (!b->stock && b->selectedIn != 0 && b->selectedIn != dc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HBITMAP previous = d->bitmap;
  if (Object* p = gdi::Find(previous, Kind::Bitmap); p && !p->stock) p->selectedIn = 0;
  if (!b->stock) b->selectedIn = dc;
  d->bitmap = object;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* o = gdi::Find(object);
  if (!o || o->kind == Kind::MemoryDC || o->kind == Kind::ScreenDC || o->kind == Kind::Icon)
    return Fail(ERROR_INVALID_HANDLE);
  if (o->stock) return TRUE;
  if (o->kind == Kind::Bitmap && o->selectedIn != 0) return FALSE;
  gdi::Remove(object);
  return TRUE;
}

int GetObject(HGDIOBJ object, int bytes, void* buffer) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* o = gdi::Find(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (o->kind == Kind::Bitmap) {
    if (!buffer) return sizeof(BITMAP);
    BITMAP bm;
    bm.bmWidth = o->image.width();
    bm.bmHeight = o->image.height();
    bm.bmWidthBytes = o->mono ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = o->mono ? 1 : 32;
    int n = std::min<int>(bytes, sizeof bm);
    if (n <= 0) return 0;
    std::memcpy(buffer, &bm, static_cast<std::size_t>(n));
    return n;
  }
  if (o->kind == Kind::Palette) {
    if (!buffer) return sizeof(WORD);
    if (bytes < static_cast<int>(sizeof(WORD))) return 0;
    WORD count = static_cast<WORD>(o->entries.size());
    std::memcpy(buffer, &count, sizeof count);
    return sizeof count;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

DWORD GetObjectType(HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* o = gdi::Find(object);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::MemoryDC: return OBJ_MEMDC;
    case Kind::ScreenDC: return OBJ_DC;
    case Kind::Palette: return OBJ_PAL;
    default: return 0;
  }
}

namespace {
COLORREF SetColor(HDC dc, COLORREF color, bool background) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* d = gdi::FindDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF& slot = background ? d->bk : d->text;
  COLORREF previous = slot;
  slot = color & 0x00FFFFFFu;
  return previous;
}
COLORREF GetColor(HDC dc, bool background) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* d = gdi::FindDC(dc);
  return d ? (background ? d->bk : d->text) : CLR_INVALID;
}
// The bitmap selected into a memory context; null for the screen or an invalid context.
Object* Selected(HDC dc) {
  Object* d = gdi::FindDC(dc);
  return d && d->kind == Kind::MemoryDC ? gdi::Find(d->bitmap, Kind::Bitmap) : nullptr;
}
}  // namespace

COLORREF SetBkColor(HDC dc, COLORREF color) { return SetColor(dc, color, true); }
COLORREF SetTextColor(HDC dc, COLORREF color) { return SetColor(dc, color, false); }
COLORREF GetBkColor(HDC dc) { return GetColor(dc, true); }
COLORREF GetTextColor(HDC dc) { return GetColor(dc, false); }

COLORREF GetPixel(HDC dc, int x, int y) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* b = Selected(dc);
  if (!b || x < 0 || y < 0 || x >= b->image.width() || y >= b->image.height()) return CLR_INVALID;
  return FromPixel(b->image.pixel(x, y));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* b = Selected(dc);
  if (!b || b->stock || x < 0 || y < 0 || x >= b->image.width() || y >= b->image.height()) return CLR_INVALID;
  if (b->mono) color = (color & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFF : 0;
  b->image.setPixel(x, y, ToPixel(color));
  return color & 0xFFFFFF;
}

// Bitmaps ----------------------------------------------------------------------------------------
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  UINT depth = planes * bitsPerPixel;
  if (planes == 0 || bitsPerPixel == 0 || depth > 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HBITMAP h = NewBitmap(width, height, depth == 1);
  Object* b = gdi::Find(h, Kind::Bitmap);
  if (!b || b->stock || !bits) return h;
  const auto* src = static_cast<const unsigned char*>(bits);
  const std::size_t stride = ((static_cast<std::size_t>(width) * depth + 15) / 16) * 2;
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = src + stride * static_cast<std::size_t>(y);
    auto* out = reinterpret_cast<std::uint32_t*>(b->image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if (depth == 1)
        out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 0xffffffffu : 0xff000000u;
      else if (depth == 32)
        out[x] = 0xff000000u | (std::uint32_t(row[x * 4 + 2]) << 16) | (std::uint32_t(row[x * 4 + 1]) << 8) | row[x * 4];
      else if (depth == 24)
        out[x] = 0xff000000u | (std::uint32_t(row[x * 3 + 2]) << 16) | (std::uint32_t(row[x * 3 + 1]) << 8) | row[x * 3];
    }
  }
  return h;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* d = gdi::FindDC(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  bool mono = false;
  if (d->kind == Kind::MemoryDC)
    if (Object* b = gdi::Find(d->bitmap, Kind::Bitmap)) mono = b->mono;
  return NewBitmap(width, height, mono);
}

HGDIOBJ GetStockBitmap() {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  return gdi::StockBitmap();
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  const auto code = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
  Object* d = gdi::FindDC(dest);
  if (!d) return Fail(ERROR_INVALID_HANDLE);
  const bool useSource = UsesSource(code);
  Object* s = useSource ? gdi::FindDC(source) : nullptr;
  if (useSource && !s) return Fail(ERROR_INVALID_HANDLE);
  Object* db = Selected(dest);
  if (!db || db->stock) return TRUE;  // the screen, or nothing to draw on
  Object* sb = useSource ? Selected(source) : nullptr;
  if (width <= 0 || height <= 0) return TRUE;
  // clip to both bitmaps
  long long x0 = x, y0 = y, x1 = static_cast<long long>(x) + width, y1 = static_cast<long long>(y) + height;
  long long offX = static_cast<long long>(sx) - x, offY = static_cast<long long>(sy) - y;
  x0 = std::max(x0, 0ll);
  y0 = std::max(y0, 0ll);
  x1 = std::min<long long>(x1, db->image.width());
  y1 = std::min<long long>(y1, db->image.height());
  if (sb) {
    x0 = std::max(x0, -offX);
    y0 = std::max(y0, -offY);
    x1 = std::min<long long>(x1, sb->image.width() - offX);
    y1 = std::min<long long>(y1, sb->image.height() - offY);
  }
  const std::uint32_t pattern = 0x00FFFFFFu;  // the white brush
  const std::uint32_t sourceBk = s ? (ToPixel(s->bk) & 0xFFFFFF) : 0;
  const std::uint32_t destBk = ToPixel(d->bk) & 0xFFFFFF, destText = ToPixel(d->text) & 0xFFFFFF;
  const bool same = sb == db;
  QImage copy;
  if (same) copy = sb->image.copy();
  const QImage* from = same ? &copy : (sb ? &sb->image : nullptr);
  for (long long yy = y0; yy < y1; ++yy) {
    auto* out = reinterpret_cast<std::uint32_t*>(db->image.scanLine(static_cast<int>(yy)));
    const std::uint32_t* in =
        from ? reinterpret_cast<const std::uint32_t*>(from->constScanLine(static_cast<int>(yy + offY))) : nullptr;
    for (long long xx = x0; xx < x1; ++xx) {
      std::uint32_t sp = 0;
      if (in) {
        sp = in[xx + offX] & 0xFFFFFF;
        if (db->mono && !sb->mono)
          sp = sp == sourceBk ? 0xFFFFFF : 0;
        else if (!db->mono && sb->mono)
          sp = sp ? destBk : destText;
      }
      std::uint32_t r = Rop3(code, pattern, sp, out[xx] & 0xFFFFFF);
      if (db->mono) r = (r & 1) ? 0xFFFFFF : 0;
      out[xx] = 0xff000000u | r;
    }
  }
  return TRUE;
}

// Palettes ---------------------------------------------------------------------------------------
HPALETTE CreatePalette(const PALETTEENTRY* entries, UINT count) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  if (!entries || count == 0 || count > 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Object o;
  o.kind = Kind::Palette;
  o.entries.assign(entries, entries + count);
  return gdi::Add(std::move(o));
}

HPALETTE CreateHalftonePalette(HDC /*dc*/) {
  std::vector<PALETTEENTRY> entries;
  {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    const auto& sys = gdi::Find(gdi::StockPalette())->entries;
    entries.insert(entries.end(), sys.begin(), sys.begin() + 10);
  }
  const BYTE levels[6] = {0, 51, 102, 153, 204, 255};
  for (BYTE r : levels)
    for (BYTE g : levels)
      for (BYTE b : levels) entries.push_back({r, g, b, 0});
  for (int i = 1; entries.size() < 246; ++i) {
    BYTE v = static_cast<BYTE>(i * 23);
    entries.push_back({v, v, v, 0});
  }
  {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    const auto& sys = gdi::Find(gdi::StockPalette())->entries;
    entries.insert(entries.end(), sys.begin() + 10, sys.end());
  }
  return CreatePalette(entries.data(), static_cast<UINT>(entries.size()));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* p = gdi::Find(palette, Kind::Palette);
  if (!p) return 0;
  const UINT size = static_cast<UINT>(p->entries.size());
  if (!out) return size;
  if (start >= size) return 0;
  UINT n = std::min(count, size - start);
  std::copy(p->entries.begin() + start, p->entries.begin() + start + n, out);
  return n;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL /*forceBackground*/) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* d = gdi::FindDC(dc);
  if (!d || !gdi::Find(palette, Kind::Palette)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  HPALETTE previous = d->palette;
  d->palette = palette;
  return previous;
}

UINT RealizePalette(HDC dc) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  return gdi::FindDC(dc) ? 0 : GDI_ERROR;
}

COLORREF GetSysColor(int index) {
  if (index < 0 || index >= 31) return 0;
  return RGB(kSysColors[index][0], kSysColors[index][1], kSysColors[index][2]);
}

HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* out) {
  COLORREF result = 0;
  switch (color >> 24) {
    case 0x00:
    case 0x02:
      result = color & 0x00FFFFFFu;
      break;
    case 0x80: {
      DWORD index = color & 0x00FFFFFFu;
      if (index >= 31) return E_INVALIDARG;
      result = GetSysColor(static_cast<int>(index));
      break;
    }
    case 0x01: {
      DWORD index = color & 0xFFFFu;
      if ((color & 0x00FF0000u) != 0) return E_INVALIDARG;
      std::lock_guard<std::mutex> lock(gdi::Lock());
      Object* p = gdi::Find(palette ? palette : gdi::StockPalette(), Kind::Palette);
      if (!p || index >= p->entries.size()) return E_INVALIDARG;
      const PALETTEENTRY& e = p->entries[index];
      result = RGB(e.peRed, e.peGreen, e.peBlue);
      break;
    }
    default:
      return E_INVALIDARG;
  }
  if (out) *out = result;
  return S_OK;
}

// For the platform --------------------------------------------------------------------------------
HBITMAP CreateBitmapFromImage(const QImage& image) {
  if (image.isNull() || !gdi::SizeAllowed(image.width(), image.height())) return 0;
  Object o;
  o.kind = Kind::Bitmap;
  o.image = image.convertToFormat(QImage::Format_RGB32);
  if (o.image.isNull()) return 0;
  std::lock_guard<std::mutex> lock(gdi::Lock());
  return gdi::Add(std::move(o));
}

HICON CreateIconFromImage(const QImage& image) {
  if (image.isNull() || !gdi::SizeAllowed(image.width(), image.height())) return 0;
  Object o;
  o.kind = Kind::Icon;
  o.image = image.convertToFormat(QImage::Format_ARGB32);
  if (o.image.isNull()) return 0;
  std::lock_guard<std::mutex> lock(gdi::Lock());
  return gdi::Add(std::move(o));
}

BOOL DestroyIcon(HICON icon) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  if (!gdi::Find(icon, Kind::Icon)) return Fail(ERROR_INVALID_HANDLE);
  gdi::Remove(icon);
  return TRUE;
}

QImage ImageOfBitmap(HBITMAP bitmap) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* b = gdi::Find(bitmap, Kind::Bitmap);
  return b ? b->image.copy() : QImage();
}

QImage ImageOfIcon(HICON icon) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* b = gdi::Find(icon, Kind::Icon);
  return b ? b->image.copy() : QImage();
}

bool IsMonochromeBitmap(HBITMAP bitmap) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* b = gdi::Find(bitmap, Kind::Bitmap);
  return b && b->mono;
}

HBITMAP CopyBitmap(HBITMAP bitmap) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* b = gdi::Find(bitmap, Kind::Bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  Object o;
  o.kind = Kind::Bitmap;
  o.mono = b->mono;
  o.image = b->image.copy();
  return gdi::Add(std::move(o));
}

}  // namespace win
