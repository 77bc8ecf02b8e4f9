// Device-independent bitmaps: GetDIBits, SetDIBits and packed DIBs.
#include <algorithm>
#include <cstring>

#include "drawing_internal.h"
#include "win/drawing.h"
#include "win/drawing_image.h"

namespace win {
namespace {

using gdi::Kind;
using gdi::Object;

std::size_t Stride(long long width, int bitCount) {
  return static_cast<std::size_t>(((width * bitCount + 31) / 32) * 4);
}

std::uint32_t Pixel(BYTE r, BYTE g, BYTE b) {
  return 0xff000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

// White when the colour is nearer white than black.
bool NearerWhite(std::uint32_t p) {
  int sum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
  return sum >= 384;
}

struct Layout {
  long long width = 0, height = 0;  // height > 0
  bool topDown = false;
  int bitCount = 0;
  DWORD compression = BI_RGB;
  DWORD masks[3] = {0, 0, 0};
  std::size_t colorCount = 0;
};

// Checks a header (and, for BI_BITFIELDS, the masks that follow a 40-byte header).
bool ReadLayout(const BITMAPINFOHEADER& h, const unsigned char* afterHeader, std::size_t afterSize, Layout* out,
                std::size_t* maskBytes) {
  if (h.biSize < 40 || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0) return false;
  Layout l;
  l.width = h.biWidth;
  l.height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  l.topDown = h.biHeight < 0;
  if (!gdi::SizeAllowed(l.width, l.height)) return false;
  l.bitCount = h.biBitCount;
  if (l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 16 && l.bitCount != 24 && l.bitCount != 32)
    return false;
  l.compression = h.biCompression;
  *maskBytes = 0;
  if (l.compression == BI_BITFIELDS) {
    if (l.bitCount != 16 && l.bitCount != 32) return false;
    if (h.biSize == 40) {
      if (!afterHeader || afterSize < 12) return false;
      std::memcpy(l.masks, afterHeader, 12);
      *maskBytes = 12;
    } else {
      return false;  // masks inside a longer header are read by ImageFromPackedDib
    }
  } else if (l.compression != BI_RGB) {
    return false;
  }
  if (l.bitCount <= 8) {
    l.colorCount = h.biClrUsed ? h.biClrUsed : (1u << l.bitCount);
    if (l.colorCount > (1u << l.bitCount)) return false;
  } else {
    l.colorCount = h.biClrUsed;
    if (l.colorCount > 256) return false;
  }
  *out = l;
  return true;
}

// Width in bits and shift of a colour mask.
void MaskShape(DWORD mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  if (!mask) return;
  while (!(mask & 1)) mask >>= 1, ++*shift;
  while (mask & 1) mask >>= 1, ++*bits;
}

BYTE Scale(DWORD value, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return static_cast<BYTE>(value >> (bits - 8));
  DWORD max = (1u << bits) - 1;
  return static_cast<BYTE>((value * 255 + max / 2) / max);
}

// Decodes rows [first, first + count) of the DIB (counted as stored) into the image rows they stand
// for. The bits hold count rows.
void DecodeRows(const Layout& l, const RGBQUAD* colors, const unsigned char* bits, long long first, long long count,
                QImage* image) {
  const std::size_t stride = Stride(l.width, l.bitCount);
  DWORD masks[3] = {l.masks[0], l.masks[1], l.masks[2]};
  if (l.compression == BI_RGB && l.bitCount == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  if (l.compression == BI_RGB && l.bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  int shift[3], width[3];
  for (int i = 0; i < 3; ++i) MaskShape(masks[i], &shift[i], &width[i]);
  for (long long r = 0; r < count; ++r) {
    long long stored = first + r;
    int y = static_cast<int>(l.topDown ? stored : l.height - 1 - stored);
    const unsigned char* row = bits + stride * static_cast<std::size_t>(r);
    auto* out = reinterpret_cast<std::uint32_t*>(image->scanLine(y));
    for (long long x = 0; x < l.width; ++x) {
      std::uint32_t p = 0xff000000u;
      if (l.bitCount <= 8) {
        unsigned index = 0;
        if (l.bitCount == 8) index = row[x];
        else if (l.bitCount == 4) index = (row[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0F;
        else index = (row[x / 8] >> (7 - x % 8)) & 1;
        if (index < l.colorCount) p = Pixel(colors[index].rgbRed, colors[index].rgbGreen, colors[index].rgbBlue);
      } else if (l.bitCount == 24) {
        const unsigned char* q = row + x * 3;
        p = Pixel(q[2], q[1], q[0]);
      } else {
        DWORD v = 0;
        if (l.bitCount == 16) v = DWORD(row[x * 2]) | (DWORD(row[x * 2 + 1]) << 8);
        else std::memcpy(&v, row + x * 4, 4);
        p = Pixel(Scale((v & masks[0]) >> shift[0], width[0]), Scale((v & masks[1]) >> shift[1], width[1]),
                  Scale((v & masks[2]) >> shift[2], width[2]));
      }
      out[x] = p;
    }
  }
}

// Encodes image rows as DIB rows [first, first + count) of 1, 24 or 32 bits.
void EncodeRows(const QImage& image, int bitCount, bool topDown, long long first, long long count, unsigned char* bits) {
  const long long width = image.width(), height = image.height();
  const std::size_t stride = Stride(width, bitCount);
  for (long long r = 0; r < count; ++r) {
    long long stored = first + r;
    int y = static_cast<int>(topDown ? stored : height - 1 - stored);
    const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    unsigned char* row = bits + stride * static_cast<std::size_t>(r);
    std::memset(row, 0, stride);
    for (long long x = 0; x < width; ++x) {
      std::uint32_t p = in[x];
      if (bitCount == 1) {
        if (NearerWhite(p)) row[x / 8] = static_cast<unsigned char>(row[x / 8] | (0x80 >> (x % 8)));
      } else if (bitCount == 24) {
        row[x * 3] = BYTE(p), row[x * 3 + 1] = BYTE(p >> 8), row[x * 3 + 2] = BYTE(p >> 16);
      } else {
        row[x * 4] = BYTE(p), row[x * 4 + 1] = BYTE(p >> 8), row[x * 4 + 2] = BYTE(p >> 16), row[x * 4 + 3] = 0;
      }
    }
  }
}

constexpr RGBQUAD kBlack{0, 0, 0, 0};
constexpr RGBQUAD kWhite{255, 255, 255, 0};

}  // namespace

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* b = gdi::Find(bitmap, Kind::Bitmap);
  if (!gdi::FindDC(dc) || !b || !info || info->bmiHeader.biSize < 40 || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  const long long width = b->image.width(), height = b->image.height();
  if (h.biBitCount == 0) {
    if (bits) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    h.biWidth = static_cast<LONG>(width);
    h.biHeight = static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = b->mono ? 1 : 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(Stride(width, h.biBitCount) * static_cast<std::size_t>(height));
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return static_cast<int>(height);
  }
  const int bitCount = h.biBitCount;
  if ((bitCount != 1 && bitCount != 24 && bitCount != 32) || h.biPlanes > 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool topDown = h.biHeight < 0;
  h.biWidth = static_cast<LONG>(width);
  h.biHeight = static_cast<LONG>(topDown ? -height : height);
  h.biPlanes = 1;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(Stride(width, bitCount) * static_cast<std::size_t>(height));
  h.biClrUsed = 0;
  h.biClrImportant = 0;
  if (bitCount == 1) {
    unsigned char* table = reinterpret_cast<unsigned char*>(info) + h.biSize;
    std::memcpy(table, &kBlack, 4);
    std::memcpy(table + 4, &kWhite, 4);
  }
  if (!bits) return static_cast<int>(height);
  if (start >= height) return 0;
  long long count = std::min<long long>(lines, height - start);
  EncodeRows(b->image, bitCount, topDown, start, count, static_cast<unsigned char*>(bits));
  return static_cast<int>(count);
}

int SetDIBits(HDC /*dc*/, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* b = gdi::Find(bitmap, Kind::Bitmap);
  Layout l;
  std::size_t maskBytes = 0;
  if (!b || b->stock || !bits || !info || usage != DIB_RGB_COLORS ||
      !ReadLayout(info->bmiHeader, reinterpret_cast<const unsigned char*>(info) + 40, 12, &l, &maskBytes)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (l.width != b->image.width() || l.height != b->image.height() || start >= l.height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  long long count = std::min<long long>(lines, l.height - start);
  const RGBQUAD* colors =
      reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const unsigned char*>(info) + info->bmiHeader.biSize + maskBytes);
  DecodeRows(l, colors, static_cast<const unsigned char*>(bits), start, count, &b->image);
  if (b->mono) {
    for (int y = 0; y < b->image.height(); ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(b->image.scanLine(y));
      for (int x = 0; x < b->image.width(); ++x) row[x] = NearerWhite(row[x]) ? 0xffffffffu : 0xff000000u;
    }
  }
  return static_cast<int>(count);
}

std::string PackedDibOfBitmap(HBITMAP bitmap) {
  std::lock_guard<std::mutex> lock(gdi::Lock());
  Object* b = gdi::Find(bitmap, Kind::Bitmap);
  if (!b) return {};
  const int bitCount = b->mono ? 1 : 32;
  const long long width = b->image.width(), height = b->image.height();
  BITMAPINFOHEADER h;
  h.biSize = 40;
  h.biWidth = static_cast<LONG>(width);
  h.biHeight = static_cast<LONG>(height);
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bitCount);
  h.biCompression = BI_RGB;
  const std::size_t image = Stride(width, bitCount) * static_cast<std::size_t>(height);
  h.biSizeImage = static_cast<DWORD>(image);
  const std::size_t table = b->mono ? 2 * sizeof(RGBQUAD) : 0;
  std::string out(40 + table + image, '\0');
  std::memcpy(out.data(), &h, 40);
  if (b->mono) {
    std::memcpy(out.data() + 40, &kBlack, 4);
    std::memcpy(out.data() + 44, &kWhite, 4);
  }
  EncodeRows(b->image, bitCount, false, 0, height, reinterpret_cast<unsigned char*>(out.data() + 40 + table));
  return out;
}

bool ImageFromPackedDib(std::string_view dib, QImage* out) {
  if (dib.size() < 40) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib.data(), 40);
  if (h.biSize < 40 || h.biSize > dib.size()) return false;
  const auto* base = reinterpret_cast<const unsigned char*>(dib.data());
  Layout l;
  std::size_t maskBytes = 0;
  BITMAPINFOHEADER plain = h;
  bool headerMasks = h.biCompression == BI_BITFIELDS && h.biSize >= 52;
  if (headerMasks) plain.biCompression = BI_RGB;  // masks read below
  if (!ReadLayout(plain, base + h.biSize, dib.size() - h.biSize, &l, &maskBytes)) return false;
  if (headerMasks) {
    if (l.bitCount != 16 && l.bitCount != 32) return false;
    l.compression = BI_BITFIELDS;
    std::memcpy(l.masks, base + 40, 12);
  }
  const unsigned long long tableOffset = h.biSize + maskBytes;
  const unsigned long long bitsOffset = tableOffset + 4ull * l.colorCount;
  const unsigned long long need = static_cast<unsigned long long>(Stride(l.width, l.bitCount)) *
                                  static_cast<unsigned long long>(l.height);
  if (bitsOffset > dib.size() || need > dib.size() - bitsOffset) return false;
  QImage image(static_cast<int>(l.width), static_cast<int>(l.height), QImage::Format_RGB32);
  if (image.isNull()) return false;
  // the colour table may sit unaligned in the block: copy it out
  std::vector<RGBQUAD> colors(l.colorCount);
  if (l.colorCount) std::memcpy(colors.data(), base + tableOffset, 4 * l.colorCount);
  DecodeRows(l, colors.data(), base + bitsOffset, 0, l.height, &image);
  *out = std::move(image);
  return true;
}

HBITMAP BitmapFromPackedDib(std::string_view dib) {
  QImage image;
  if (!ImageFromPackedDib(dib, &image)) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib.data(), 40);
  bool mono = h.biBitCount == 1;
  if (mono) {
    for (int y = 0; y < image.height() && mono; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if ((row[x] & 0xFFFFFF) != 0 && (row[x] & 0xFFFFFF) != 0xFFFFFF) {
          mono = false;
          break;
        }
    }
  }
  HBITMAP result = CreateBitmapFromImage(image);
  if (result && mono) {
    std::lock_guard<std::mutex> lock(gdi::Lock());
    if (Object* b = gdi::Find(result, Kind::Bitmap)) b->mono = true;
  }
  return result;
}

}  // namespace win
