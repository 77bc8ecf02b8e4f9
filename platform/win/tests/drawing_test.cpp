#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/drawing.h"
#include "win/drawing_image.h"

using namespace win;

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A memory context with a new colour bitmap of one colour selected.
struct Surface {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  Surface(int w, int h, COLORREF fill, bool mono = false) {
    HDC screen = GetDC(0);
    dc = CreateCompatibleDC(screen);
    bitmap = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(0, screen);
    old = SelectObject(dc, bitmap);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) SetPixel(dc, x, y, fill);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

}  // namespace

TEST(Drawing, RasterOperationsCombineSourceAndDestination) {
  const COLORREF s = 0x00F0CC0Fu, d = 0x003C5AA5u;
  struct Case {
    const char* name;
    DWORD rop;
    COLORREF expected;
  };
  const Case cases[] = {
      {"SRCCOPY", SRCCOPY, s},
      {"SRCPAINT", SRCPAINT, s | d},
      {"SRCAND", SRCAND, s & d},
      {"SRCINVERT", SRCINVERT, s ^ d},
      {"SRCERASE", SRCERASE, s & ~d & 0xFFFFFF},
      {"NOTSRCCOPY", NOTSRCCOPY, ~s & 0xFFFFFF},
      {"NOTSRCERASE", NOTSRCERASE, ~(s | d) & 0xFFFFFF},
      {"MERGEPAINT", MERGEPAINT, (~s | d) & 0xFFFFFF},
      {"DSTINVERT", DSTINVERT, ~d & 0xFFFFFF},
      {"BLACKNESS", BLACKNESS, 0},
      {"WHITENESS", WHITENESS, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    Surface src(2, 2, s), dst(2, 2, d);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, c.rop)) << c.name;
    EXPECT_EQ(c.expected, GetPixel(dst.dc, 1, 1)) << c.name;
  }
}

TEST(Drawing, MaskFromColourAndTransparentDraw) {
  // face: magenta background with a blue centre pixel
  Surface face(3, 3, kMagenta);
  SetPixel(face.dc, 1, 1, RGB(0, 0, 255));
  // colour to monochrome: pixels of the source background colour become 1 (white)
  Surface mask(3, 3, 0, /*mono=*/true);
  SetBkColor(face.dc, kMagenta);
  SetTextColor(face.dc, RGB(255, 255, 255));
  ASSERT_TRUE(BitBlt(mask.dc, 0, 0, 3, 3, face.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(0xFFFFFFu, GetPixel(mask.dc, 0, 0));
  EXPECT_EQ(0u, GetPixel(mask.dc, 1, 1));
  // monochrome to colour: 0 gives the destination's text colour, 1 its background colour
  Surface shown(3, 3, RGB(1, 2, 3));
  SetTextColor(shown.dc, RGB(10, 20, 30));
  SetBkColor(shown.dc, RGB(40, 50, 60));
  ASSERT_TRUE(BitBlt(shown.dc, 0, 0, 3, 3, mask.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(RGB(40, 50, 60), GetPixel(shown.dc, 0, 0));
  EXPECT_EQ(RGB(10, 20, 30), GetPixel(shown.dc, 1, 1));
  // transparent draw onto a green background: mask with SRCAND, then the face (black where
  // transparent) with SRCPAINT
  Surface back(3, 3, RGB(0, 255, 0));
  SetTextColor(back.dc, 0);
  SetBkColor(back.dc, RGB(255, 255, 255));
  ASSERT_TRUE(BitBlt(back.dc, 0, 0, 3, 3, mask.dc, 0, 0, SRCAND));
  Surface blackened(3, 3, 0);
  ASSERT_TRUE(BitBlt(blackened.dc, 0, 0, 3, 3, face.dc, 0, 0, SRCCOPY));
  SetTextColor(blackened.dc, RGB(255, 255, 255));
  SetBkColor(blackened.dc, 0);
  ASSERT_TRUE(BitBlt(blackened.dc, 0, 0, 3, 3, mask.dc, 0, 0, SRCAND));  // keeps the face where mask is 0
  EXPECT_EQ(0u, GetPixel(blackened.dc, 0, 0));
  ASSERT_TRUE(BitBlt(back.dc, 0, 0, 3, 3, blackened.dc, 0, 0, SRCPAINT));
  EXPECT_EQ(RGB(0, 255, 0), GetPixel(back.dc, 0, 0));
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(back.dc, 1, 1));
}

TEST(Drawing, BlitsAreClippedToBothBitmaps) {
  Surface src(2, 2, RGB(9, 9, 9)), dst(4, 4, 0);
  ASSERT_TRUE(BitBlt(dst.dc, 3, 3, 5, 5, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(RGB(9, 9, 9), GetPixel(dst.dc, 3, 3));
  EXPECT_EQ(0u, GetPixel(dst.dc, 2, 2));
  ASSERT_TRUE(BitBlt(dst.dc, -1, -1, 2, 2, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(RGB(9, 9, 9), GetPixel(dst.dc, 0, 0));
  EXPECT_EQ(0u, GetPixel(dst.dc, 1, 1));
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, 50, 50, SRCCOPY));  // nothing of the source there
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, 0, 0, 0, WHITENESS));     // no source needed
  EXPECT_EQ(0xFFFFFFu, GetPixel(dst.dc, 3, 0));
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 4, 4, 0, 0, 0, SRCCOPY));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(Drawing, CompatibleBitmapsAndSelection) {
  HDC screen = GetDC(0);
  HDC mem = CreateCompatibleDC(screen);
  BITMAP bm;
  // a fresh memory context holds the 1 x 1 monochrome stock bitmap
  HBITMAP fromMem = CreateCompatibleBitmap(mem, 8, 4);
  ASSERT_EQ(int(sizeof bm), GetObject(fromMem, sizeof bm, &bm));
  EXPECT_EQ(1, bm.bmBitsPixel);
  EXPECT_EQ(2, bm.bmWidthBytes);
  HBITMAP colour = CreateCompatibleBitmap(screen, 8, 4);
  ASSERT_EQ(int(sizeof bm), GetObject(colour, sizeof bm, &bm));
  EXPECT_EQ(32, bm.bmBitsPixel);
  EXPECT_EQ(8, bm.bmWidth);
  EXPECT_EQ(4, bm.bmHeight);
  EXPECT_EQ(32, bm.bmWidthBytes);
  EXPECT_EQ(32, GetDeviceCaps(screen, BITSPIXEL));
  EXPECT_EQ(0, GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);

  HGDIOBJ stock = SelectObject(mem, colour);
  EXPECT_EQ(GetStockBitmap(), stock);
  EXPECT_EQ(32, GetDeviceCaps(mem, BITSPIXEL));
  HDC other = CreateCompatibleDC(screen);
  EXPECT_EQ(0u, SelectObject(other, colour)) << "selected into another context";
  EXPECT_EQ(0u, SelectObject(screen, fromMem)) << "the screen takes no bitmap";
  EXPECT_FALSE(DeleteObject(colour)) << "still selected";
  EXPECT_EQ(colour, SelectObject(mem, stock));
  EXPECT_TRUE(DeleteObject(colour));
  EXPECT_TRUE(DeleteObject(stock));  // stock objects stay
  EXPECT_EQ(int(sizeof bm), GetObject(stock, sizeof bm, &bm));

  // a deleted handle is refused everywhere, never reused
  struct Case {
    const char* call;
    bool refused;
  };
  const Case cases[] = {
      {"GetObject", GetObject(colour, sizeof bm, &bm) == 0},
      {"SelectObject", SelectObject(mem, colour) == 0},
      {"DeleteObject", DeleteObject(colour) == FALSE},
      {"GetObjectType", GetObjectType(colour) == 0},
      {"GetDIBits", GetDIBits(screen, colour, 0, 4, nullptr, nullptr, DIB_RGB_COLORS) == 0},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.refused) << c.call;
  EXPECT_NE(colour, CreateCompatibleBitmap(screen, 8, 4));
  EXPECT_EQ(0u, CreateCompatibleBitmap(screen, -1, 4));
  EXPECT_EQ(0u, CreateCompatibleBitmap(screen, 70000, 70000));
  EXPECT_EQ(GetStockBitmap(), CreateCompatibleBitmap(screen, 0, 4));
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_FALSE(DeleteDC(mem));
  EXPECT_EQ(1, ReleaseDC(0, screen));
  EXPECT_EQ(0, ReleaseDC(0, screen));
}

TEST(Drawing, GetDIBitsOfAMonochromeMask) {
  // 10 x 2 mask: row 0 (top) has pixel 0 white, row 1 has pixel 9 white
  HBITMAP mask = CreateBitmap(10, 2, 1, 1, nullptr);
  HDC screen = GetDC(0);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, mask);
  SetPixel(mem, 0, 0, RGB(255, 255, 255));
  SetPixel(mem, 9, 1, RGB(255, 255, 255));
  SelectObject(mem, old);

  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } info{};
  info.h.biSize = 40;
  ASSERT_NE(0, GetDIBits(screen, mask, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS));
  EXPECT_EQ(10, info.h.biWidth);
  EXPECT_EQ(2, info.h.biHeight);
  EXPECT_EQ(1, info.h.biBitCount);
  EXPECT_EQ(8u, info.h.biSizeImage);  // two rows of 4 bytes
  std::vector<unsigned char> bits(info.h.biSizeImage);
  ASSERT_EQ(2, GetDIBits(screen, mask, 0, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS));
  // bottom row first
  EXPECT_EQ((std::vector<unsigned char>{0x00, 0x40, 0, 0, 0x80, 0x00, 0, 0}), bits);
  EXPECT_EQ(0, info.colors[0].rgbRed);
  EXPECT_EQ(255, info.colors[1].rgbRed);
  EXPECT_EQ(255, info.colors[1].rgbBlue);

  // the same bits read back into a new bitmap give the same pixels
  HBITMAP copy = CreateBitmap(10, 2, 1, 1, nullptr);
  EXPECT_EQ(2, SetDIBits(screen, copy, 0, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS));
  EXPECT_EQ(ImageOfBitmap(mask), ImageOfBitmap(copy));

  // a depth this device does not give
  info.h.biBitCount = 8;
  EXPECT_EQ(0, GetDIBits(screen, mask, 0, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS));
  DeleteDC(mem);
  ReleaseDC(0, screen);
}

TEST(Drawing, TwentyFourBitDibsRoundTrip) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(0xff000000u);
  image.setPixel(0, 0, 0xff112233u);
  image.setPixel(2, 1, 0xffaabbccu);
  HBITMAP b = CreateBitmapFromImage(image);
  HDC screen = GetDC(0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = -2;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  std::vector<unsigned char> bits(24, 0xEE);
  ASSERT_EQ(2, GetDIBits(screen, b, 0, 2, bits.data(), &info, DIB_RGB_COLORS));
  EXPECT_EQ(24u, info.bmiHeader.biSizeImage);  // rows of 9 bytes padded to 12
  EXPECT_EQ(0x33, bits[0]);  // blue, green, red
  EXPECT_EQ(0x22, bits[1]);
  EXPECT_EQ(0x11, bits[2]);
  EXPECT_EQ(0xCC, bits[12 + 6]);
  EXPECT_EQ(0xAA, bits[12 + 8]);
  EXPECT_EQ(0, bits[12 + 9]);
  HBITMAP back = CreateBitmap(3, 2, 1, 32, nullptr);
  ASSERT_EQ(2, SetDIBits(screen, back, 0, 2, bits.data(), &info, DIB_RGB_COLORS));
  EXPECT_EQ(image, ImageOfBitmap(back));
  ReleaseDC(0, screen);
}

TEST(Drawing, PackedDibsOfEveryDepthAndMalformedOnes) {
  auto dib = [](int w, int h, int bpp, DWORD clrUsed, std::vector<unsigned char> colors,
                std::vector<unsigned char> bits, DWORD compression = BI_RGB) {
    BITMAPINFOHEADER hd;
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(bpp);
    hd.biCompression = compression;
    hd.biClrUsed = clrUsed;
    std::string out(reinterpret_cast<const char*>(&hd), 40);
    out.append(colors.begin(), colors.end());
    out.append(bits.begin(), bits.end());
    return out;
  };
  const std::vector<unsigned char> twoColours = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue
  struct Good {
    const char* what;
    std::string dib;
    std::uint32_t topLeft;
  };
  const Good good[] = {
      {"1 bit", dib(2, 1, 1, 0, twoColours, {0x40, 0, 0, 0}), 0xffff0000u},
      {"4 bits", dib(2, 1, 4, 2, twoColours, {0x10, 0, 0, 0}), 0xff0000ffu},
      {"8 bits", dib(1, 1, 8, 2, twoColours, {1, 0, 0, 0}), 0xff0000ffu},
      {"16 bits", dib(1, 1, 16, 0, {}, {0x00, 0x7C, 0, 0}), 0xffff0000u},
      {"24 bits", dib(1, 1, 24, 0, {}, {0x01, 0x02, 0x03, 0}), 0xff030201u},
      {"32 bits", dib(1, 1, 32, 0, {}, {0x01, 0x02, 0x03, 0}), 0xff030201u},
      {"bit fields", dib(1, 1, 32, 0, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}, {0xAA, 0xBB, 0xCC, 0}, BI_BITFIELDS),
       0xffccbbaau},
  };
  for (const Good& g : good) {
    QImage image;
    ASSERT_TRUE(ImageFromPackedDib(g.dib, &image)) << g.what;
    EXPECT_EQ(g.topLeft, image.pixel(0, 0)) << g.what;
  }
  std::string header = dib(1, 1, 24, 0, {}, {1, 2, 3, 0});
  std::string hugeSize = header;
  LONG big = 0x7FFFFFFF;
  std::memcpy(hugeSize.data() + 4, &big, 4);
  std::string longHeader = header;
  DWORD tooLong = 0xFFFFFFF0u;
  std::memcpy(longHeader.data(), &tooLong, 4);
  const std::pair<const char*, std::string> bad[] = {
      {"empty", ""},
      {"short header", header.substr(0, 39)},
      {"no bits", header.substr(0, 40)},
      {"truncated bits", header.substr(0, 42)},
      {"huge width", hugeSize},
      {"header longer than the block", longHeader},
      {"zero height", dib(1, 0, 24, 0, {}, {1, 2, 3, 0})},
      {"3 bits", dib(1, 1, 3, 0, {}, {1, 2, 3, 0})},
      {"too many colours", dib(1, 1, 1, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0})},
      {"colour table cut", dib(1, 1, 8, 0, twoColours, {1, 0, 0, 0})},
      {"bit fields without masks", dib(1, 1, 32, 0, {}, {1, 2}, BI_BITFIELDS)},
      {"compressed", dib(1, 1, 8, 2, twoColours, {1, 0, 0, 0}, 1)},
  };
  for (const auto& [what, bytes] : bad) {
    QImage image;
    EXPECT_FALSE(ImageFromPackedDib(bytes, &image)) << what;
    EXPECT_EQ(0u, BitmapFromPackedDib(bytes)) << what;
  }
}

TEST(Drawing, PalettesAndOleColours) {
  HDC screen = GetDC(0);
  HPALETTE halftone = CreateHalftonePalette(screen);
  ASSERT_NE(0u, halftone);
  WORD count = 0;
  ASSERT_EQ(2, GetObject(halftone, sizeof count, &count));
  EXPECT_EQ(256, count);
  std::vector<PALETTEENTRY> entries(256);
  ASSERT_EQ(256u, GetPaletteEntries(halftone, 0, 256, entries.data()));
  bool magenta = false;
  for (const PALETTEENTRY& e : entries) magenta = magenta || (e.peRed == 255 && e.peGreen == 0 && e.peBlue == 255);
  EXPECT_TRUE(magenta);

  HDC mem = CreateCompatibleDC(screen);
  HPALETTE old = SelectPalette(mem, halftone, TRUE);
  EXPECT_NE(0u, old);
  EXPECT_EQ(0u, RealizePalette(mem));  // a true-colour device maps nothing
  EXPECT_EQ(halftone, SelectPalette(mem, old, TRUE));
  EXPECT_EQ(GDI_ERROR, RealizePalette(0x777));

  struct Case {
    OLE_COLOR in;
    HPALETTE palette;
    HRESULT hr;
    COLORREF out;
  };
  const Case cases[] = {
      {0x00FF00FF, 0, S_OK, kMagenta},
      {0x00FF00FF, halftone, S_OK, kMagenta},
      {0x8000000F, 0, S_OK, GetSysColor(15)},  // button face
      {0x80000005, 0, S_OK, RGB(255, 255, 255)},
      {0x8000001F, 0, E_INVALIDARG, 0},
      {0x01000000 | 13, 0, S_OK, RGB(255, 0, 0)},  // the default palette's entry 13
      {0x01000000 | 255, halftone, S_OK, RGB(255, 255, 255)},
      {0x01000000 | 300, halftone, E_INVALIDARG, 0},
      {0x020000FF, 0, S_OK, RGB(255, 0, 0)},
      {0x04000000, 0, E_INVALIDARG, 0},
  };
  for (const Case& c : cases) {
    COLORREF out = 0xDEAD;
    EXPECT_EQ(c.hr, OleTranslateColor(c.in, c.palette, &out)) << std::hex << c.in;
    if (c.hr == S_OK) {
      EXPECT_EQ(c.out, out) << std::hex << c.in;
    }
  }
  EXPECT_TRUE(DeleteObject(halftone));
  DeleteDC(mem);
  ReleaseDC(0, screen);
}
