/*
 * Tests vb::LoadPicture, which reads a picture file and returns a win::StdPicture. Each test
 * writes files with win::WriteFileBytes inside a fresh TempPrefix, loads them, and checks the
 * picture's type, handle, pixel size and himetric size. Bitmap handles are cross-checked through
 * GetObject and ImageOfBitmap. Failed loads are checked by the VB error number they raise. A
 * further test checks that a copied picture keeps its GDI handle alive and that a borrowed bitmap
 * outlives its picture.
 */
#include "vb/picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <functional>
#include <string>

#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/drawing_image.h"
#include "win/files.h"
#include "testing/error_of.h"

using testing_support::ErrorOf;

using testing_support::TempPrefix;

namespace {


// Encodes image in memory through QImage::save; a failed save is reported as a test failure naming
// the format, and the bytes are still returned, so that case goes on to fail its own checks too.
std::string Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes.toStdString();
}

// 2 x 1: red, blue.
const char kGif[] =
    "GIF89a\x02\x00\x01\x00\x80\x00\x00"
    "\xFF\x00\x00\x00\x00\xFF"
    "\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00"
    "\x02\x02\x44\x0A\x00"
    "\x3B";

// Fills the image with one colour and sets only the top-left pixel to another, so a picture
// decoded upside down or mirrored shows a different pixel at (0, 0).
QImage Sample(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(0xffff00ffu);
  image.setPixel(0, 0, 0xff0000ffu);
  return image;
}

}  // namespace

TEST(LoadPicture, EachFormatGivesItsTypeAndSizeInHimetric) {
  TempPrefix prefix;
  struct Case {
    const char* file;
    std::string bytes;
    short type;
    int width, height;  // pixels
    // Expected himetric sizes are the pixel sizes times 2540/96, rounded to the nearest unit: 100
    // × 2540 / 96 = 2645.8 → 2646, and 30 → 793.75 → 794.
    long himetricWidth, himetricHeight;
  };
  // Every format gives a bitmap except ICO, which gives an icon; the GIF comes from the kGif bytes
  // rather than from Encoded.
  const Case cases[] = {
      {"C:\\pics\\face.bmp", Encoded(Sample(16, 16), "BMP"), win::PICTYPE_BITMAP, 16, 16, 423, 423},
      {"C:\\pics\\wide.jpg", Encoded(Sample(100, 30), "JPEG"), win::PICTYPE_BITMAP, 100, 30, 2646, 794},
      {"C:\\pics\\two.gif", std::string(kGif, sizeof kGif - 1), win::PICTYPE_BITMAP, 2, 1, 53, 26},
      {"C:\\pics\\tick.png", Encoded(Sample(20, 10), "PNG"), win::PICTYPE_BITMAP, 20, 10, 529, 265},
      {"C:\\pics\\app.ico", Encoded(Sample(32, 32), "ICO"), win::PICTYPE_ICON, 32, 32, 847, 847},
      {"C:\\pics\\named.gif", Encoded(Sample(3, 3), "BMP"), win::PICTYPE_BITMAP, 3, 3, 79, 79},  // read by content
  };
  ASSERT_TRUE(win::CreateDirectory("C:\\pics"));
  for (const Case& c : cases) {
    ASSERT_TRUE(win::WriteFileBytes(c.file, c.bytes)) << c.file;
    win::StdPicture p = vb::LoadPicture(c.file);
    ASSERT_FALSE(p.IsNothing()) << c.file;
    EXPECT_EQ(c.type, p.Type()) << c.file;
    EXPECT_NE(0, p.Handle()) << c.file;
    EXPECT_EQ(0, p.hPal()) << c.file;
    EXPECT_EQ(c.width, p.PixelWidth()) << c.file;
    EXPECT_EQ(c.height, p.PixelHeight()) << c.file;
    EXPECT_EQ(c.himetricWidth, p.Width()) << c.file;
    EXPECT_EQ(c.himetricHeight, p.Height()) << c.file;
    if (c.type == win::PICTYPE_BITMAP) {
      win::BITMAP bm;
      // GetObject returns the number of bytes it filled, so a full BITMAP shows the handle is a
      // live bitmap, and its width must match the picture's.
      ASSERT_EQ(int(sizeof bm), win::GetObject(static_cast<win::HBITMAP>(p.Handle()), sizeof bm, &bm)) << c.file;
      EXPECT_EQ(c.width, bm.bmWidth) << c.file;
    }
  }
  // The two pixels must come out in the order the kGif comment gives.
  QImage gif = win::ImageOfBitmap(static_cast<win::HBITMAP>(vb::LoadPicture("C:\\pics\\two.gif").Handle()));
  EXPECT_EQ(0xffff0000u, gif.pixel(0, 0));
  EXPECT_EQ(0xff0000ffu, gif.pixel(1, 0));
  // The upper-case path still finds face.bmp, so file lookup ignores case; Sample's top-left pixel
  // must still be at (0, 0) after decoding.
  EXPECT_EQ(0xff0000ffu, win::ImageOfBitmap(static_cast<win::HBITMAP>(vb::LoadPicture("c:\\PICS\\FACE.BMP").Handle())).pixel(0, 0));
}

TEST(LoadPicture, FilesThatAreNoPictureRaiseTheirErrors) {
  TempPrefix prefix;
  std::string bmp = Encoded(Sample(4, 4), "BMP");
  struct Case {
    const char* file;
    const char* bytes;  // nullptr: not written
    std::size_t size;
    long error;
  };
  // Thirty bytes stop inside the BMP headers, while dropping the last 20 bytes keeps the headers
  // but loses pixel data; both, like text and a picture in another format, must raise 481. A
  // missing file gives 53, while a missing folder, a file used as a folder, or a path climbing
  // above the drive root gives 76.
  const Case cases[] = {
      {"C:\\bad\\text.bmp", "this is not a picture", 21, 481},
      {"C:\\bad\\empty.bmp", "", 0, 481},
      {"C:\\bad\\cut.bmp", bmp.data(), 30, 481},
      {"C:\\bad\\cut-bits.bmp", bmp.data(), bmp.size() - 20, 481},
      {"C:\\bad\\image.xpm", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #ff0000\", \"a\"};\n", 62, 481},
      {"C:\\bad\\missing.bmp", nullptr, 0, 53},
      {"C:\\nofolder\\x.bmp", nullptr, 0, 76},
      {"C:\\bad\\text.bmp\\below.bmp", nullptr, 0, 76},
      {"C:\\..\\..\\outside.bmp", nullptr, 0, 76},
  };
  ASSERT_TRUE(win::CreateDirectory("C:\\bad"));
  // All files are written before any load, so the case that uses text.bmp as a folder meets an
  // existing file.
  for (const Case& c : cases)
    if (c.bytes) {
      ASSERT_TRUE(win::WriteFileBytes(c.file, std::string(c.bytes, c.size))) << c.file;
    }
  for (const Case& c : cases) EXPECT_EQ(c.error, ErrorOf([&] { vb::LoadPicture(c.file); })) << c.file;
  // A folder named as the file raises 53, like a missing file, not 76.
  EXPECT_EQ(53, ErrorOf([] { vb::LoadPicture("C:\\bad"); })) << "a folder";
  // An empty name gives Nothing instead of raising.
  EXPECT_TRUE(vb::LoadPicture("").IsNothing());
}

TEST(LoadPicture, ThePictureOwnsItsHandle) {
  TempPrefix prefix;
  ASSERT_TRUE(win::WriteFileBytes("C:\\p.bmp", Encoded(Sample(2, 2), "BMP")));
  win::OLE_HANDLE handle = 0;
  {
    win::StdPicture p = vb::LoadPicture("C:\\p.bmp");
    // The copy shares the handle, so resetting p must leave the bitmap alive while copy still
    // holds it.
    win::StdPicture copy = p;
    handle = p.Handle();
    p = win::StdPicture();
    EXPECT_EQ(win::OBJ_BITMAP, win::GetObjectType(static_cast<win::HGDIOBJ>(handle)));
    EXPECT_EQ(handle, copy.Handle());
  }
  // Once both pictures are gone the GDI object is deleted, so GetObjectType gives 0.
  EXPECT_EQ(0u, win::GetObjectType(static_cast<win::HGDIOBJ>(handle)));
  win::HBITMAP mine = win::CreateBitmap(2, 2, 1, 32, nullptr);
  { win::StdPicture borrowed = win::CreatePictureFromBitmap(mine, 0, false); }
  EXPECT_EQ(win::OBJ_BITMAP, win::GetObjectType(mine));
  // An arbitrary value that was never created as a bitmap gives Nothing, even when ownership is
  // offered.
  EXPECT_TRUE(win::CreatePictureFromBitmap(0x4321, 0, true).IsNothing());
}

TEST(LoadPicture, HimetricConversions) {
  // The pairs cover zero, rounding in both directions and a negative size: 1 × 2540 / 96 = 26.46 →
  // 26, and back 26 × 96 / 2540 = 0.98 → 1; -16 gives -423, mirroring 16.
  const std::pair<long long, long> cases[] = {{0, 0}, {1, 26}, {16, 423}, {32, 847}, {96, 2540}, {-16, -423}};
  for (auto [pixels, himetric] : cases) {
    EXPECT_EQ(himetric, win::PixelsToHimetric(pixels)) << pixels;
    EXPECT_EQ(pixels, win::HimetricToPixels(himetric)) << himetric;
  }
}
