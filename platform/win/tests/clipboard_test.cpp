/*
 * Tests the clipboard calls: which calls need it open, which thread or process holds it, format
 * registration that ignores case, data that lasts until emptied, handles refused after closing,
 * and CF_BITMAP and CF_DIB standing in for each other. The last test starts two copies of this
 * program through childproc, and each copy runs clipboard calls on command; every call answers
 * "ok", "yes"/"no", the bytes read, or "E" plus the error number.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "child_process.h"
#include "testing/temp_prefix.h"
#include "win/clipboard.h"
#include "win/drawing.h"
#include "win/drawing_image.h"

using testing_support::TempPrefix;
using namespace win;

namespace {

// The block holds exactly the bytes given, with no terminator added; it stays the caller's until
// SetClipboardData accepts it.
HGLOBAL Block(std::string_view bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// The whole block is read by GlobalSize, so a stored terminator counts, as in "hello\0" of six
// bytes; "<invalid>" makes a refused handle fail the comparison.
std::string BytesOf(HCLIPDATA h) {
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return "<invalid>";
  std::string out(p, GlobalSize(h));
  GlobalUnlock(h);
  return out;
}

// Sets and reads what is on the clipboard as the caller says: "<fmt>" numbers or registered names.
UINT FormatOf(const std::string& name) {
  // A leading digit means a format number, so "1" is CF_TEXT; any other text is registered, which
  // gives the same number in every process.
  return std::isdigit(static_cast<unsigned char>(name[0])) ? static_cast<UINT>(std::stoul(name))
                                                          : RegisterClipboardFormat(name);
}

// "E5" is the answer when the call failed with ERROR_ACCESS_DENIED.
std::string Err(const char* what) { return std::string(what) + std::to_string(GetLastError()); }

// A copy of this program that works the clipboard on command.
const bool kServes = childproc::ServeIfChild("clipboard", [](const childproc::Args& a) -> std::string {
  const std::string& c = a[0];
  if (c == "register") return std::to_string(RegisterClipboardFormat(a[1]));
  if (c == "open") return OpenClipboard(0) ? "ok" : Err("E");
  if (c == "close") return CloseClipboard() ? "ok" : Err("E");
  if (c == "empty") return EmptyClipboard() ? "ok" : Err("E");
  if (c == "set") return SetClipboardData(FormatOf(a[1]), Block(a[2])) ? "ok" : Err("E");
  if (c == "get") {
    HCLIPDATA h = GetClipboardData(FormatOf(a[1]));
    return h ? BytesOf(h) : Err("E");
  }
  if (c == "has") return IsClipboardFormatAvailable(FormatOf(a[1])) ? "yes" : "no";
  // The child builds the bitmap itself, so the parent can check its pixels after the child has
  // been killed.
  if (c == "setbitmap") {
    // a 2 x 1 colour bitmap: red, blue
    HBITMAP b = CreateBitmapFromImage([] {
      QImage i(2, 1, QImage::Format_RGB32);
      i.setPixel(0, 0, 0xffff0000u);
      i.setPixel(1, 0, 0xff0000ffu);
      return i;
    }());
    return SetClipboardData(CF_BITMAP, ClipboardHandleOf(b)) ? "ok" : Err("E");
  }
  return "?";
});

class ClipboardTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Closes until closing fails, so a test that stops on an ASSERT while holding the clipboard
    // does not leave it held for the next one.
    while (CloseClipboard()) {
    }
  }
  TempPrefix prefix;
};

}  // namespace

TEST_F(ClipboardTest, CallsThatNeedItOpenFailWithClipboardNotOpen) {
  HGLOBAL block = Block("x");
  struct Case {
    const char* call;
    bool failed;
  };
  // Each call runs once while the array is built, all before the clipboard was ever opened.
  const Case cases[] = {
      {"CloseClipboard", !CloseClipboard()},
      {"EmptyClipboard", !EmptyClipboard()},
      {"SetClipboardData", SetClipboardData(CF_TEXT, block) == nullptr},
      {"GetClipboardData", GetClipboardData(CF_TEXT) == nullptr},
      {"EnumClipboardFormats", EnumClipboardFormats(0) == 0},
  };
  // The first loop cannot check error codes, since each call overwrites the last error; the second
  // loop clears it before each call.
  for (const Case& c : cases) EXPECT_TRUE(c.failed) << c.call;
  // each call leaves its error; check them one by one
  for (auto call : {+[] { return CloseClipboard() == FALSE; }, +[] { return EmptyClipboard() == FALSE; },
                    +[] { return GetClipboardData(CF_DIB) == nullptr; }}) {
    SetLastError(0);
    EXPECT_TRUE(call());
    EXPECT_EQ(DWORD(ERROR_CLIPBOARD_NOT_OPEN), GetLastError());
  }
  // SetClipboardData refused the block, so it is still this test's to free.
  GlobalFree(block);
}

TEST_F(ClipboardTest, OneThreadHoldsItOpen) {
  ASSERT_TRUE(OpenClipboard(0));
  // A second open from the holding thread succeeds, yet one CloseClipboard is enough to let
  // another thread open it afterwards.
  EXPECT_TRUE(OpenClipboard(0));  // again from the same thread
  std::thread other([] {
    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(0));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  });
  other.join();
  EXPECT_TRUE(CloseClipboard());
  std::thread after([] {
    EXPECT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(CloseClipboard());
  });
  after.join();
}

// Format names ignore case by Unicode simple case folding (one character for one).
TEST_F(ClipboardTest, RegisteredFormatNamesMatchByUnicodeCaseFolding) {
  struct Names {
    const char *a, *b;
    bool same;
  } names[] = {{"Kitra Fold Data", "KITRA FOLD DATA", true},
               {"\xC3\xA9t\xC3\xA9 fold", "\xC3\x89T\xC3\x89 FOLD", true},  // été, ÉTÉ
               {"Stra\xC3\x9F"
                "e fold",
                "STRASSE FOLD", false},              // ß is no ss
               {"\xC4\xB1 fold", "I fold", false}};  // dotless ı is no I
  for (const Names& n : names) {
    const UINT a = RegisterClipboardFormat(n.a), b = RegisterClipboardFormat(n.b);
    ASSERT_NE(a, 0u);
    // Two names match when they register as the same number.
    EXPECT_EQ(a == b, n.same) << n.a << " / " << n.b;
  }
}

TEST_F(ClipboardTest, DataStaysUntilEmptiedAndFormatsAreListed) {
  // The sequence number is read before any change; it must have grown by the time the clipboard is
  // closed.
  const DWORD before = GetClipboardSequenceNumber();
  ASSERT_TRUE(OpenClipboard(0));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_NE(nullptr, SetClipboardData(CF_TEXT, Block(std::string("hello\0", 6))));
  UINT custom = RegisterClipboardFormat("Kitra Test Data");
  ASSERT_NE(nullptr, SetClipboardData(custom, Block("abc")));
  // Setting a format that is already there replaces its data rather than adding a second entry.
  ASSERT_NE(nullptr, SetClipboardData(custom, Block("replaced")));
  EXPECT_EQ(std::string("hello\0", 6), BytesOf(GetClipboardData(CF_TEXT)));
  EXPECT_EQ("replaced", BytesOf(GetClipboardData(custom)));
  EXPECT_EQ(nullptr, GetClipboardData(CF_DIB));
  // Formats are listed in the order they were first set, and 0 follows the last.
  EXPECT_EQ(CF_TEXT, EnumClipboardFormats(0));
  EXPECT_EQ(custom, EnumClipboardFormats(CF_TEXT));
  EXPECT_EQ(0u, EnumClipboardFormats(custom));
  ASSERT_TRUE(CloseClipboard());
  // Counting and checking formats do not need the clipboard open.
  EXPECT_EQ(2, CountClipboardFormats());
  EXPECT_TRUE(IsClipboardFormatAvailable(custom));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_GT(GetClipboardSequenceNumber(), before);
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_EQ("replaced", BytesOf(GetClipboardData(custom)));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(nullptr, GetClipboardData(custom));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(0, CountClipboardFormats());
}

TEST_F(ClipboardTest, HandlesFromTheClipboardAreRefusedAfterClose) {
  ASSERT_TRUE(OpenClipboard(0));
  HGLOBAL mine = Block("text");
  // SetClipboardData returns the very handle it was given.
  ASSERT_EQ(mine, SetClipboardData(CF_TEXT, mine));
  HCLIPDATA text = GetClipboardData(CF_TEXT);
  HBITMAP b = CreateBitmap(3, 2, 1, 32, nullptr);
  ASSERT_NE(nullptr, SetClipboardData(CF_BITMAP, ClipboardHandleOf(b)));
  HBITMAP fromClipboard = BitmapOfClipboardHandle(GetClipboardData(CF_BITMAP));
  BITMAP bm;
  ASSERT_EQ(int(sizeof bm), GetObject(fromClipboard, sizeof bm, &bm));
  EXPECT_EQ(3, bm.bmWidth);
  ASSERT_TRUE(CloseClipboard());

  struct Case {
    const char* use;
    bool refused;
  };
  SetLastError(0);
  const Case cases[] = {
      {"GlobalLock of the data", GlobalLock(text) == nullptr},
      {"GlobalSize of the data", GlobalSize(text) == 0},
      {"GlobalLock of the block set", GlobalLock(mine) == nullptr},
      {"GetObject of the bitmap", GetObject(fromClipboard, sizeof bm, &bm) == 0},
      {"GetObject of the bitmap set", GetObject(b, sizeof bm, &bm) == 0},
      {"SelectObject of the bitmap", SelectObject(CreateCompatibleDC(0), fromClipboard) == 0},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.refused) << c.use;
  // Only the error left by the last refusing call is seen here.
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  // With the clipboard closed, nothing can be read from it.
  EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT));
}

TEST_F(ClipboardTest, BitmapAndDibStandInForEachOther) {
  ASSERT_TRUE(OpenClipboard(0));
  ASSERT_TRUE(EmptyClipboard());
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(0xff102030u);
  image.setPixel(2, 1, 0xffff00ffu);
  HBITMAP b = CreateBitmapFromImage(image);
  std::string dib = PackedDibOfBitmap(b);
  ASSERT_NE(nullptr, SetClipboardData(CF_DIB, Block(dib)));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  // Only a DIB was set, yet CF_BITMAP is offered and gives the same pixels.
  HBITMAP synthesized = BitmapOfClipboardHandle(GetClipboardData(CF_BITMAP));
  EXPECT_EQ(image, ImageOfBitmap(synthesized));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_NE(nullptr, SetClipboardData(CF_BITMAP, ClipboardHandleOf(b)));
  // Setting CF_BITMAP takes the bitmap from the caller: its handle no longer names an object.
  EXPECT_EQ(0, GetObject(b, 0, nullptr)) << "the clipboard took the bitmap over";
  EXPECT_EQ(dib, BytesOf(GetClipboardData(CF_DIB)));
  // a block that is no DIB is kept as it is, but gives no bitmap
  ASSERT_TRUE(EmptyClipboard());
  // A block that is no DIB is kept as it is, but asking for CF_BITMAP fails with
  // ERROR_INVALID_DATA.
  ASSERT_NE(nullptr, SetClipboardData(CF_DIB, Block("not a bitmap")));
  EXPECT_EQ(nullptr, GetClipboardData(CF_BITMAP));
  EXPECT_EQ(DWORD(ERROR_INVALID_DATA), GetLastError());
  // A number that names no bitmap is refused outright.
  EXPECT_EQ(nullptr, SetClipboardData(CF_BITMAP, ClipboardHandleOf(0x1234)));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, RegisteredFormatsAreOneNumberPerNameIgnoringCase) {
  UINT face = RegisterClipboardFormat("Toolbar Button Face");
  UINT mask = RegisterClipboardFormat("Toolbar Button Mask");
  // Registered formats are numbered from 0xC000 up, above the predefined ones.
  EXPECT_GE(face, 0xC000u);
  EXPECT_NE(face, mask);
  EXPECT_EQ(face, RegisterClipboardFormat("TOOLBAR button face"));
  EXPECT_EQ(RegisterClipboardFormat("Été"), RegisterClipboardFormat("ÉTÉ"));
  std::string name;
  // The length returned is the name's 19 characters, spelled as first registered; a predefined
  // format such as CF_TEXT has no name and gives 0.
  EXPECT_EQ(19, GetClipboardFormatName(face, &name));
  EXPECT_EQ("Toolbar Button Face", name);
  EXPECT_EQ(0, GetClipboardFormatName(CF_TEXT, &name));
  // An empty name, one of 256 characters and one with a line break are each refused with
  // ERROR_INVALID_PARAMETER.
  for (std::string bad : {std::string(), std::string(256, 'x'), std::string("two\nlines")}) {
    SetLastError(0);
    EXPECT_EQ(0u, RegisterClipboardFormat(bad));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  }
}

TEST_F(ClipboardTest, ProcessesOfThePrefixShareOneClipboard) {
  childproc::Child a("clipboard"), b("clipboard");
  // one number per name in every process
  UINT face = RegisterClipboardFormat("Toolbar Button Face");
  // The child registers the name in a different case and must get the number this process got.
  EXPECT_EQ(std::to_string(face), a.Call({"register", "toolbar button face"}));
  EXPECT_EQ(std::to_string(RegisterClipboardFormat("Only In B")), b.Call({"register", "Only In B"}));

  // while one process holds it, the others cannot open it
  ASSERT_EQ("ok", a.Call({"open"}));
  // While a holds the clipboard, b's open fails with error 5, ERROR_ACCESS_DENIED, and so does
  // this process's.
  EXPECT_EQ("E5", b.Call({"open"}));
  SetLastError(0);
  EXPECT_FALSE(OpenClipboard(0));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  ASSERT_EQ("ok", a.Call({"empty"}));
  ASSERT_EQ("ok", a.Call({"set", "1", "from a"}));
  ASSERT_EQ("ok", a.Call({"set", "Toolbar Button Face", "face bytes"}));
  ASSERT_EQ("ok", a.Call({"setbitmap"}));
  EXPECT_EQ("yes", b.Call({"has", "Toolbar Button Face"}));  // no need to open for that
  ASSERT_EQ("ok", a.Call({"close"}));

  // the data outlives the process that set it
  a.Kill();
  // a was killed after closing, yet what it set is still there for b.
  ASSERT_EQ("ok", b.Call({"open"}));
  EXPECT_EQ(std::string("from a"), b.Call({"get", "1"}));
  // The child looks the format up by name in another case, and the data set under it is found.
  EXPECT_EQ("face bytes", b.Call({"get", "TOOLBAR BUTTON FACE"}));
  ASSERT_EQ("ok", b.Call({"close"}));
  ASSERT_TRUE(OpenClipboard(0));
  // The bitmap a built is read here, red then blue.
  QImage got = ImageOfBitmap(BitmapOfClipboardHandle(GetClipboardData(CF_BITMAP)));
  ASSERT_EQ(QSize(2, 1), got.size());
  EXPECT_EQ(0xffff0000u, got.pixel(0, 0));
  EXPECT_EQ(0xff0000ffu, got.pixel(1, 0));
  ASSERT_TRUE(CloseClipboard());

  // a caller that waits for it, as Windows programs retry it, has it once the holder lets it go
  ASSERT_EQ("ok", b.Call({"open"}));
  std::atomic<bool> patient{false};
  // The waiter starts while b holds the clipboard and succeeds only once b closes; patient is
  // atomic because the thread writes it, and it is read only after join.
  std::thread waiter([&] {
    patient = OpenClipboardPatiently(0) && CloseClipboard();
  });
  EXPECT_EQ("ok", b.Call({"close"}));
  waiter.join();
  EXPECT_TRUE(patient);

  // a process that dies holding it open lets it go
  ASSERT_EQ("ok", b.Call({"open"}));
  // b holds the clipboard, so this process cannot open it until b is killed.
  EXPECT_FALSE(OpenClipboard(0));
  b.Kill();
  ASSERT_TRUE(OpenClipboard(0));
  // The data a set earlier survives both children, and this process's number for the name reads
  // it.
  EXPECT_EQ("face bytes", BytesOf(GetClipboardData(face)));
  ASSERT_TRUE(CloseClipboard());
}
