/*
 * Tests the Clipboard object against the real clipboard through the win wrappers. It round-trips
 * text and bitmap pictures, and checks the errors raised for mismatched formats, empty pictures
 * and a clipboard held open by another thread. It also replays a toolbar's save, face-and-mask
 * copy and restore sequence. Face writes a small BMP built with QImage into the TempPrefix host
 * folder and loads it back as a StdPicture. PixelsOf reads a picture's bitmap back as a QImage so
 * that pictures are compared pixel by pixel.
 */
#include "vb/clipboard.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "vb/picture.h"
#include "win/clipboard.h"
#include "win/drawing_image.h"
#include "win/files.h"
#include "testing/error_of.h"

using testing_support::ErrorOf;

using testing_support::TempPrefix;
using vb::Clipboard;

namespace {


// A bitmap file: magenta with a blue top-left pixel.
win::StdPicture Face(TempPrefix& prefix, int w = 16, int h = 15) {
  // Format_RGB32 pixels are 0xffRRGGBB, so the fill is magenta and pixel (0,0) is pure blue.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(0xffff00ffu);
  image.setPixel(0, 0, 0xff0000ffu);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  // The file is written at the host location for the guest path, then loaded back through the
  // guest path.
  prefix.writeHostFile(prefix.host("C:\\faces\\face.bmp"), bytes.toStdString());
  return vb::LoadPicture("C:\\faces\\face.bmp");
}

QImage PixelsOf(const win::StdPicture& p) { return win::ImageOfBitmap(static_cast<win::HBITMAP>(p.Handle())); }

}  // namespace

TEST(ClipboardObject, TextAndPictures) {
  TempPrefix prefix;
  // Starts from an empty clipboard so that no formats from earlier tests remain.
  Clipboard().Clear();
  EXPECT_FALSE(Clipboard().GetFormat(vb::vbCFText));
  EXPECT_EQ("", Clipboard().GetText());
  EXPECT_TRUE(Clipboard().GetData(vb::vbCFDIB).IsNothing());
  Clipboard().SetText("Kitra");
  EXPECT_TRUE(Clipboard().GetFormat(vb::vbCFText));
  EXPECT_EQ("Kitra", Clipboard().GetText(vb::vbCFText));

  win::StdPicture face = Face(prefix);
  Clipboard().SetData(face, vb::vbCFDIB);
  EXPECT_TRUE(Clipboard().GetFormat(vb::vbCFDIB));
  EXPECT_TRUE(Clipboard().GetFormat(vb::vbCFBitmap));
  EXPECT_TRUE(Clipboard().GetFormat(vb::vbCFText)) << "setting data adds a format";
  win::StdPicture back = Clipboard().GetData(vb::vbCFDIB);
  ASSERT_EQ(win::PICTYPE_BITMAP, back.Type());
  // GetData returns a new bitmap handle, not the one that was put on the clipboard.
  EXPECT_NE(face.Handle(), back.Handle()) << "a picture of its own";
  EXPECT_EQ(face.Width(), back.Width());
  EXPECT_EQ(face.Height(), back.Height());
  EXPECT_EQ(PixelsOf(face), PixelsOf(back));
  EXPECT_EQ(PixelsOf(face), PixelsOf(Clipboard().GetData()));
  Clipboard().Clear();
  EXPECT_FALSE(Clipboard().GetFormat(vb::vbCFDIB));
  EXPECT_FALSE(Clipboard().GetFormat(vb::vbCFText));
  // the picture stays usable after the clipboard let it go
  EXPECT_EQ(PixelsOf(face), PixelsOf(back));
}

TEST(ClipboardObject, CallsThatDoNotFitRaise) {
  TempPrefix prefix;
  win::StdPicture face = Face(prefix);
  struct Case {
    const char* call;
    std::function<void()> f;
    long error;
  };
  // Each call must raise the listed number: 460 where the format does not fit the call, and 481
  // for an empty picture.
  const Case cases[] = {
      {"GetData(vbCFText)", [] { Clipboard().GetData(vb::vbCFText); }, 460},
      {"GetText(vbCFBitmap)", [] { Clipboard().GetText(vb::vbCFBitmap); }, 460},
      {"SetText(, vbCFDIB)", [] { Clipboard().SetText("x", vb::vbCFDIB); }, 460},
      {"SetData(, vbCFText)", [&] { Clipboard().SetData(face, vb::vbCFText); }, 460},
      {"SetData(Nothing)", [] { Clipboard().SetData(win::StdPicture(), vb::vbCFDIB); }, 481},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, ErrorOf(c.f)) << c.call;
  // while another holds the clipboard open
  ASSERT_TRUE(win::OpenClipboard(0));
  // The calls run on a second thread while this one holds the clipboard, and each must raise 521.
  std::thread other([&] {
    EXPECT_EQ(521, ErrorOf([] { Clipboard().Clear(); }));
    EXPECT_EQ(521, ErrorOf([] { Clipboard().GetText(); }));
    EXPECT_EQ(521, ErrorOf([&] { Clipboard().SetData(face, vb::vbCFDIB); }));
  });
  // Joined before CloseClipboard so the clipboard stays held for every call on the other thread.
  other.join();
  win::CloseClipboard();
}

// What the tickmark bar does with the clipboard: keep a bitmap that was there, put faces and masks
// on it (CF_DIB and the two registered formats, through the drawing calls), and put the kept
// bitmap back.
TEST(ClipboardObject, ButtonFacesThroughTheClipboardAndTheUserBitmapKept) {
  TempPrefix prefix;
  QImage user(5, 5, QImage::Format_RGB32);
  user.fill(0xff123456u);
  Clipboard().Clear();
  // A 5x5 bitmap of its own stands for the user's clipboard content, which must survive the
  // sequence.
  Clipboard().SetData(win::CreatePictureFromBitmap(win::CreateBitmapFromImage(user), 0, true), vb::vbCFDIB);

  // SaveClipboard
  win::StdPicture kept;
  int keptFormat = 0;
  // The bitmap is kept only when a DIB is offered, and the assert confirms the setup put one
  // there.
  if (Clipboard().GetFormat(vb::vbCFDIB)) {
    keptFormat = vb::vbCFDIB;
    kept = Clipboard().GetData(vb::vbCFDIB);
  }
  ASSERT_EQ(vb::vbCFDIB, keptFormat);

  // CopyBitmapAsButtonFace with mask colour magenta
  win::StdPicture picture = Face(prefix, 17, 3);
  ASSERT_EQ(win::PICTYPE_BITMAP, picture.Type());
  win::HDC screen = win::GetDC(0);
  win::HPALETTE palette = win::CreateHalftonePalette(screen);
  win::COLORREF colour = 0;
  // The magenta mask colour is translated through the halftone palette into the COLORREF the
  // device uses.
  ASSERT_EQ(win::S_OK, win::OleTranslateColor(0xFF00FF, palette, &colour));
  // CreateMaskBitmap
  win::BITMAP bm;
  ASSERT_EQ(24, win::GetObject(static_cast<win::HBITMAP>(picture.Handle()), 24, &bm));
  win::HDC dc1 = win::CreateCompatibleDC(screen);
  win::SelectPalette(dc1, palette, win::TRUE);
  win::RealizePalette(dc1);
  win::HGDIOBJ old1 = win::SelectObject(dc1, static_cast<win::HBITMAP>(picture.Handle()));
  // The monochrome mask takes its size from the BITMAP that GetObject filled for the face.
  win::HBITMAP mask = win::CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
  win::HDC dc2 = win::CreateCompatibleDC(screen);
  win::HGDIOBJ old2 = win::SelectObject(dc2, mask);
  // In a colour-to-monochrome BitBlt, source pixels matching the background colour become white
  // and all others black, so magenta turns into white mask bits.
  win::SetBkColor(dc1, colour);
  win::SetTextColor(dc1, win::RGB(255, 255, 255));
  ASSERT_TRUE(win::BitBlt(dc2, 0, 0, bm.bmWidth, bm.bmHeight, dc1, 0, 0, win::SRCCOPY));
  // The old bitmaps are selected back before the DCs are deleted, releasing the face and the mask.
  win::SelectObject(dc1, old1);
  win::SelectObject(dc2, old2);
  win::DeleteDC(dc2);
  win::DeleteDC(dc1);
  // the face as CF_DIB
  Clipboard().SetData(picture, vb::vbCFDIB);
  // CopyFaceAndMaskToClipboard
  struct {
    win::BITMAPINFOHEADER h;
    win::RGBQUAD colors[2];
  } info{};
  info.h.biSize = 40;
  // A first GetDIBits with no buffer only fills the header, giving the bit count and image size
  // used to size the buffer.
  ASSERT_NE(0, win::GetDIBits(screen, mask, 0, 0, nullptr, reinterpret_cast<win::BITMAPINFO*>(&info), 0));
  ASSERT_EQ(1, info.h.biBitCount);
  ASSERT_GE(info.h.biSizeImage, 1u);
  ASSERT_TRUE(win::OpenClipboard(0));
  win::UINT faceFormat = win::RegisterClipboardFormat("Toolbar Button Face");
  win::UINT maskFormat = win::RegisterClipboardFormat("Toolbar Button Mask");
  // The face is copied from the CF_DIB just set into a new global block, stored under the
  // registered face format.
  win::HCLIPDATA dib = win::GetClipboardData(win::CF_DIB);
  ASSERT_NE(nullptr, dib);
  std::size_t size = win::GlobalSize(dib);
  win::HGLOBAL faceBlock = win::GlobalAlloc(0x2002, size);
  std::memcpy(win::GlobalLock(faceBlock), win::GlobalLock(dib), size);
  win::GlobalUnlock(faceBlock);
  win::GlobalUnlock(dib);
  ASSERT_NE(nullptr, win::SetClipboardData(faceFormat, faceBlock));
  std::vector<unsigned char> bits(info.h.biSizeImage);
  // The mask has 3 rows, so all 3 scan lines must be copied.
  ASSERT_EQ(3, win::GetDIBits(screen, mask, 0, 3, bits.data(), reinterpret_cast<win::BITMAPINFO*>(&info), 0));
  // The block holds the 40-byte header and two 4-byte colour entries (48 bytes), then the bits,
  // with 2 bytes to spare.
  win::HGLOBAL maskBlock = win::GlobalAlloc(0x2002, info.h.biSizeImage + 50);
  auto* p = static_cast<unsigned char*>(win::GlobalLock(maskBlock));
  std::memcpy(p, &info, 48);
  std::memcpy(p + 48, bits.data(), bits.size());
  win::GlobalUnlock(maskBlock);
  ASSERT_NE(nullptr, win::SetClipboardData(maskFormat, maskBlock));
  ASSERT_TRUE(win::CloseClipboard());
  win::DeleteObject(mask);
  win::DeleteObject(palette);
  win::ReleaseDC(0, screen);

  // what a button's PasteFace finds
  ASSERT_TRUE(win::OpenClipboard(0));
  // Copies the whole global size of a clipboard block, so spare trailing bytes are included in the
  // comparison.
  auto bytes = [](win::HCLIPDATA h) {
    std::string s(static_cast<const char*>(win::GlobalLock(h)), win::GlobalSize(h));
    win::GlobalUnlock(h);
    return s;
  };
  std::string faceDib = bytes(win::GetClipboardData(faceFormat));
  EXPECT_EQ(bytes(win::GetClipboardData(win::CF_DIB)), faceDib);
  std::string maskDib = bytes(win::GetClipboardData(maskFormat));
  ASSERT_EQ(48u + 4u * 3 /* rows of 17 bits, padded to 4 bytes */ + 2, maskDib.size());
  QImage maskImage;
  ASSERT_TRUE(win::ImageFromPackedDib(maskDib, &maskImage));
  // The blue pixel did not match the background colour, so its mask bit is black.
  EXPECT_EQ(0xff000000u, maskImage.pixel(0, 0)) << "the blue pixel is opaque";
  EXPECT_EQ(0xffffffffu, maskImage.pixel(16, 2)) << "magenta is transparent";
  win::CloseClipboard();

  // RestoreClipboard
  Clipboard().SetData(kept, keptFormat);
  // The user's bitmap comes back pixel for pixel after the faces and masks went through the
  // clipboard.
  EXPECT_EQ(user, PixelsOf(Clipboard().GetData(vb::vbCFDIB)));
}
