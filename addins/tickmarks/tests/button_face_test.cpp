// Button faces on the clipboard (face and mask) and the clipboard kept around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "BMPUtils.h"
#include "modSharedCode.h"
#include "testing/temp_prefix.h"
#include "vb/clipboard.h"
#include "vb/picture.h"
#include "win/clipboard.h"
#include "win/msgbox.h"
#include "win/oldfile.h"

namespace {

using Content = std::vector<std::pair<win::UINT, std::string>>;

// Takes a snapshot of each clipboard format in enumeration order, with the bytes of its global
// block. CF_BITMAP is skipped because its data is a GDI handle, not global memory. A format whose
// handle is null or cannot be locked is kept with empty bytes. Because the result is an ordered
// vector, comparing two snapshots also compares format order.
Content ClipboardContent() {
  Content out;
  if (!win::OpenClipboard(0)) return out;
  for (win::UINT f = win::EnumClipboardFormats(0); f; f = win::EnumClipboardFormats(f)) {
    if (f == win::CF_BITMAP) continue;
    win::HCLIPDATA h = win::GetClipboardData(f);
    std::string bytes;
    if (const void* p = h ? win::GlobalLock(h) : nullptr) {
      bytes.assign(static_cast<const char*>(p), win::GlobalSize(h));
      win::GlobalUnlock(h);
    }
    out.emplace_back(f, bytes);
  }
  win::CloseClipboard();
  return out;
}

std::string Format(const Content& c, win::UINT format) {
  for (const auto& [f, bytes] : c)
    if (f == format) return bytes;
  return "<none>";
}

// Empty content leaves the clipboard empty. After SetClipboardData the system owns each block, so
// none is freed here.
void Put(const Content& content) {
  ASSERT_TRUE(win::OpenClipboard(0));
  win::EmptyClipboard();
  for (const auto& [format, bytes] : content) {
    win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, bytes.size());
    std::memcpy(win::GlobalLock(block), bytes.data(), bytes.size());
    win::GlobalUnlock(block);
    win::SetClipboardData(format, block);
  }
  win::CloseClipboard();
}

// A bitmap of the given size, magenta where marked.
win::StdPicture Picture(int width, int height, const std::vector<std::pair<int, int>>& magenta) {
  // The 32-bit bitmap is created without initial pixels, so only what is painted below is defined.
  win::HBITMAP bitmap = win::CreateBitmap(width, height, 1, 32, nullptr);
  win::HDC dc = win::CreateCompatibleDC(0);
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  // The blue fill runs only when the width is 64 or less, so the 30001-pixel picture is left
  // unpainted.
  for (int y = 0; y < height && width <= 64; ++y)
    for (int x = 0; x < width; ++x) win::SetPixel(dc, x, y, win::RGB(0, 0, 200));
  // RGB(255, 0, 255) is the COLORREF 0xFF00FF that the tests pass as the mask colour, so these
  // pixels are the ones to be masked.
  for (auto [x, y] : magenta) win::SetPixel(dc, x, y, win::RGB(255, 0, 255));
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  return win::CreatePictureFromBitmap(bitmap, 0, true);
}

class ButtonFace : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix;
  // Registering a format name returns the same id for every registration of that name, so these
  // ids match the formats that the code under test writes.
  const win::UINT face = win::RegisterClipboardFormat("Toolbar Button Face");
  const win::UINT mask = win::RegisterClipboardFormat("Toolbar Button Mask");
};

TEST_F(ButtonFace, TheClipboardIsKeptWholeWhileFacesPassThroughIt) {
  const win::UINT custom = win::RegisterClipboardFormat("Kitra Test Format");
  // The cases are an empty clipboard, text with its terminating NUL, and text plus a custom format
  // that holds a zero byte. Whole blocks are compared, embedded zeros included.
  const Content cases[] = {
      {},
      {{win::CF_TEXT, std::string("text\0", 5)}},
      {{win::CF_TEXT, std::string("text\0", 5)}, {custom, std::string("\x01\x00\x02", 3)}},
  };
  for (const Content& before : cases) {
    SCOPED_TRACE(before.size());
    Put(before);
    // SaveClipboard must run before the face is copied, because the copy replaces the whole
    // clipboard.
    modSharedCode::SaveClipboard();
    BMPUtils::CopyBitmapAsButtonFace(Picture(4, 3, {{0, 0}}), 0xFF00FF);
    // This check proves the clipboard really changed in between, so the equality after the restore
    // is not trivially true.
    EXPECT_NE("<none>", Format(ClipboardContent(), mask));
    modSharedCode::RestoreClipboard();
    // The restore must reproduce the snapshot exactly: the same formats, bytes and order.
    EXPECT_EQ(before, ClipboardContent());
  }
  // a picture on the clipboard is kept too
  Put({});
  // A picture put by the VB clipboard must come back as the same CF_DIB, and the mask format must
  // be gone after the restore.
  vb::Clipboard().SetData(Picture(2, 2, {}), vb::vbCFDIB);
  std::string dib = Format(ClipboardContent(), win::CF_DIB);
  modSharedCode::SaveClipboard();
  BMPUtils::CopyBitmapAsButtonFace(Picture(5, 5, {}), 0xFF00FF);
  modSharedCode::RestoreClipboard();
  EXPECT_EQ(dib, Format(ClipboardContent(), win::CF_DIB));
  EXPECT_EQ("<none>", Format(ClipboardContent(), mask));
}

TEST_F(ButtonFace, TheMaskIsWhiteWhereTheFaceHasTheMaskColour) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> magenta;
  } cases[] = {{"two corners", {{0, 0}, {3, 2}}}, {"none: all black", {}}, {"all", {{0, 0}, {1, 0}, {2, 0}, {3, 0},
                                                                               {0, 1}, {1, 1}, {2, 1}, {3, 1},
                                                                               {0, 2}, {1, 2}, {2, 2}, {3, 2}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put({});
    BMPUtils::CopyBitmapAsButtonFace(Picture(4, 3, c.magenta), 0xFF00FF);
    Content content = ClipboardContent();
    // The face format holds the same bytes as CF_DIB.
    EXPECT_EQ(Format(content, win::CF_DIB), Format(content, face));
    std::string m = Format(content, mask);
    ASSERT_NE("<none>", m);
    win::BITMAPINFOHEADER header;
    // The mask block begins with a BITMAPINFOHEADER describing a 1-bit image of the same 4×3 size.
    std::memcpy(&header, m.data(), sizeof header);
    EXPECT_EQ(1, header.biBitCount);
    EXPECT_EQ(4, header.biWidth);
    EXPECT_EQ(3, header.biHeight);
    // The block is two bytes longer than the 48 bytes before the pixels plus biSizeImage.
    EXPECT_EQ(header.biSizeImage + 50, m.size());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        bool want = std::find(c.magenta.begin(), c.magenta.end(), std::pair<int, int>{x, y}) != c.magenta.end();
        // Pixel rows start at byte 48, after the 40-byte header and the two 4-byte colour entries
        // of a 1-bit bitmap. Each row of 4 bits is padded to 4 bytes, and rows run bottom-up. For
        // example, (3,2) is in byte 48 + 0 at bit 7 − 3 = 4.
        unsigned char byte = static_cast<unsigned char>(m[48 + (2 - y) * 4]);
        EXPECT_EQ(want, ((byte >> (7 - x)) & 1) == 1) << x << "," << y;
      }
  }
}

TEST_F(ButtonFace, AFaceTooWideGetsNoMaskAndAPictureThatIsNoBitmapIsReported) {
  Put({});
  // For a face 30001 pixels wide, only CF_DIB is put and no face or mask format.
  BMPUtils::CopyBitmapAsButtonFace(Picture(30001, 1, {}), 0xFF00FF);
  Content content = ClipboardContent();
  EXPECT_NE("<none>", Format(content, win::CF_DIB));
  EXPECT_EQ("<none>", Format(content, face));
  EXPECT_EQ("<none>", Format(content, mask));

  // an icon
  std::string icon = std::string(KITRA_SOURCE_DIR) + "/sample/drive_c/Program Files/Common Files/KZM/AddIns/Images/KZM.ico";
  Put({{win::CF_TEXT, std::string("before\0", 7)}});
  Content before = ClipboardContent();
  win::ClearMsgBoxTranscript();
  BMPUtils::CopyBitmapAsButtonFace(vb::LoadPicture("Z:" + icon), 0xFF00FF);
  // The clipboard holds the text put before the call, unchanged, and a single message box reports
  // the error.
  EXPECT_EQ(before, ClipboardContent());
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(1u, boxes.size());
  // find() returning 0 means the message must start with this prefix.
  EXPECT_EQ(0u, boxes[0].text.find("There was an error in MS code 1.\r\nThe following was part of the error description: "));
}

}  // namespace
