#include "vb/fileio.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/files.h"

namespace {

long ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}

class VbFileIoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(win::CreateDirectory("C:\\io")); }
  void TearDown() override { vb::Close(); }

  void write(const std::string& name, const std::string& data) {
    prefix.writeHostFile(prefix.host("C:\\io\\" + name), data);
  }
  std::string read(const std::string& name) {
    std::string data;
    EXPECT_TRUE(win::ReadFileBytes("C:\\io\\" + name, &data));
    return data;
  }
  std::vector<std::string> lines(const std::string& name) {
    std::vector<std::string> out;
    int f = vb::FreeFile();
    vb::Open("C:\\io\\" + name, vb::OpenMode::Input, f);
    while (!vb::Eof(f)) out.push_back(vb::LineInput(f));
    vb::Close(f);
    return out;
  }

  testing_support::TempPrefix prefix;
};

using Lines = std::vector<std::string>;

TEST_F(VbFileIoTest, LineInputAcceptsEveryLineEnd) {
  struct Case {
    std::string data;
    Lines expected;
  };
  const Case cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"last", {"last"}},
      {"a\r", {"a"}},
      {"a\n\r", {"a", ""}},  // LF then a lone CR: two line ends
      {"", {}},
      {std::string("nul\0inside\r\n", 12), {std::string("nul\0inside", 10)}},
  };
  for (const Case& c : cases) {
    write("t.txt", c.data);
    EXPECT_EQ(lines("t.txt"), c.expected) << c.data;
  }
}

TEST_F(VbFileIoTest, LineEndAcrossTheReadBuffer) {
  std::string first(65535, 'x');
  write("big.txt", first + "\r\n" + "y\r\n" + std::string(70000, 'z'));
  Lines got = lines("big.txt");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], first);
  EXPECT_EQ(got[1], "y");
  EXPECT_EQ(got[2], std::string(70000, 'z'));
}

TEST_F(VbFileIoTest, ReadingPastTheEndRaises62) {
  write("one.txt", "only\r\n");
  vb::Open("C:\\io\\one.txt", vb::OpenMode::Input, 1);
  EXPECT_EQ(vb::LineInput(1), "only");
  EXPECT_TRUE(vb::Eof(1));
  EXPECT_EQ(ErrorNumberOf([] { vb::LineInput(1); }), 62);
  vb::Close(1);
  write("empty.txt", "");
  vb::Open("C:\\io\\empty.txt", vb::OpenMode::Input, 1);
  EXPECT_TRUE(vb::Eof(1));
  EXPECT_EQ(ErrorNumberOf([] { vb::LineInput(1); }), 62);
}

TEST_F(VbFileIoTest, PrintWritesCrLfAndAppendContinues) {
  write("keep.txt", "");
  vb::Open("C:\\io\\out.txt", vb::OpenMode::Output, 3);
  vb::Print(3, "first");
  vb::Print(3, "sec", false);
  vb::Print(3, "ond");
  vb::Print(3);
  vb::Close(3);
  EXPECT_EQ(read("out.txt"), "first\r\nsecond\r\n\r\n");

  vb::Open("C:\\io\\out.txt", vb::OpenMode::Append, 3);
  vb::Print(3, "more");
  EXPECT_EQ(vb::LOF(3), 23);
  vb::Close(3);
  EXPECT_EQ(read("out.txt"), "first\r\nsecond\r\n\r\nmore\r\n");

  vb::Open("C:\\io\\out.txt", vb::OpenMode::Output, 3);  // Output empties the file
  vb::Close(3);
  EXPECT_EQ(read("out.txt"), "");

  vb::Open("C:\\io\\new.txt", vb::OpenMode::Append, 4);  // Append creates the file
  vb::Print(4, "x");
  vb::Close(4);
  EXPECT_EQ(read("new.txt"), "x\r\n");
}

TEST_F(VbFileIoTest, BinaryGetPutSeek) {
  vb::Open("C:\\io\\bin.dat", vb::OpenMode::Binary, 2);
  EXPECT_EQ(vb::LOF(2), 0);
  vb::Put(2, std::string("hello\0world", 11));
  EXPECT_EQ(vb::Seek(2), 12);
  vb::Put(2, "J", 1);
  EXPECT_EQ(vb::Get(2, 4, 1), "Jell");
  EXPECT_EQ(vb::Seek(2), 5);
  EXPECT_EQ(vb::Get(2, 100), std::string("o\0world", 7));  // fewer at the end
  EXPECT_TRUE(vb::Eof(2));
  vb::Seek(2, 7);
  EXPECT_EQ(vb::Input(5, 2), "world");
  EXPECT_EQ(ErrorNumberOf([] { vb::Input(1, 2); }), 62);
  vb::Put(2, "!", 20);  // beyond the end extends the file
  EXPECT_EQ(vb::LOF(2), 20);
  EXPECT_EQ(ErrorNumberOf([] { vb::Seek(2, 0); }), 63);
  vb::Close(2);
  EXPECT_EQ(read("bin.dat").substr(0, 11), std::string("Jello\0world", 11));
}

TEST_F(VbFileIoTest, BinaryOnAReadOnlyFileReads) {
  write("ro.dat", "abc");
  ASSERT_TRUE(win::SetFileAttributes("C:\\io\\ro.dat", win::FILE_ATTRIBUTE_READONLY));
  vb::Open("C:\\io\\ro.dat", vb::OpenMode::Binary, 1);
  EXPECT_EQ(vb::Get(1, 3), "abc");
  EXPECT_THROW(vb::Put(1, "x", 1), vb::Error);
  vb::Close(1);
  EXPECT_EQ(read("ro.dat"), "abc");
}

TEST_F(VbFileIoTest, FreeFileNumbers) {
  EXPECT_EQ(vb::FreeFile(), 1);
  EXPECT_EQ(vb::FreeFile(1), 256);
  vb::Open("C:\\io\\a.txt", vb::OpenMode::Output, 1);
  EXPECT_EQ(vb::FreeFile(), 2);
  vb::Close(1);
  EXPECT_EQ(vb::FreeFile(), 1);
}

TEST_F(VbFileIoTest, ErrorsAsVbRaisesThem) {
  write("in.txt", "x\r\n");
  EXPECT_EQ(ErrorNumberOf([] { vb::Open("C:\\io\\missing.txt", vb::OpenMode::Input, 1); }), 53);
  EXPECT_EQ(ErrorNumberOf([] { vb::Open("C:\\nosuch\\x.txt", vb::OpenMode::Output, 1); }), 76);
  EXPECT_EQ(ErrorNumberOf([] { vb::Open("C:\\io", vb::OpenMode::Input, 1); }), 75);
  EXPECT_EQ(ErrorNumberOf([] { vb::Open("C:\\io\\in.txt", vb::OpenMode::Input, 0); }), 52);
  EXPECT_EQ(ErrorNumberOf([] { vb::Open("C:\\io\\in.txt", vb::OpenMode::Input, 512); }), 52);

  vb::Open("C:\\io\\in.txt", vb::OpenMode::Input, 1);
  EXPECT_EQ(ErrorNumberOf([] { vb::Open("C:\\io\\other.txt", vb::OpenMode::Output, 1); }), 55);
  vb::Open("C:\\io\\IN.TXT", vb::OpenMode::Input, 2);  // reading twice is allowed
  EXPECT_EQ(ErrorNumberOf([] { vb::Open("C:\\io\\in.txt", vb::OpenMode::Output, 3); }), 55);
  EXPECT_EQ(ErrorNumberOf([] { vb::Print(1, "x"); }), 54);
  EXPECT_EQ(ErrorNumberOf([] { vb::Get(1, 1); }), 54);
  EXPECT_EQ(ErrorNumberOf([] { vb::LineInput(9); }), 52);
  EXPECT_EQ(ErrorNumberOf([] { vb::Eof(9); }), 52);
  vb::Close(9);  // closing a number that is not open does nothing

  vb::Open("C:\\io\\o.txt", vb::OpenMode::Output, 4);
  EXPECT_EQ(ErrorNumberOf([] { vb::LineInput(4); }), 54);
  EXPECT_EQ(ErrorNumberOf([] { vb::Open("C:\\io\\o.txt", vb::OpenMode::Append, 5); }), 55);
  EXPECT_EQ(ErrorNumberOf([] { vb::Open("C:\\io\\o.txt", vb::OpenMode::Input, 5); }), 55);

  vb::Close();
  EXPECT_EQ(ErrorNumberOf([] { vb::Eof(1); }), 52);
  vb::Open("C:\\io\\o.txt", vb::OpenMode::Input, 1);  // free again after Close
}

}  // namespace

namespace {

// A file open for input shares deleting: a save of it meanwhile puts a whole new file in place (the
// reader reads on in the old one) instead of writing over the bytes being read.
TEST_F(VbFileIoTest, AFileOpenForInputIsReplacedWholeBySaves) {
  write("KzmFieldData.xml", "<old/>\r\n");
  const int f = vb::FreeFile();
  vb::Open("C:\\io\\KzmFieldData.xml", vb::OpenMode::Input, f);
  ASSERT_TRUE(win::WriteFileBytes("C:\\io\\KzmFieldData.xml", "<new>saved</new>\r\n"));
  EXPECT_EQ(read("KzmFieldData.xml"), "<new>saved</new>\r\n");
  EXPECT_EQ(vb::LineInput(f), "<old/>");
  vb::Close(f);
}

}  // namespace
