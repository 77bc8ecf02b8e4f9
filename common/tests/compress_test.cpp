#include "kzmcommon/compress.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_prefix.h"
#include "win/files.h"

namespace kzmcommon {
namespace {

class CompressTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix_;

  void SetUp() override { ASSERT_TRUE(win::CreateDirectory("C:\\work")); }

  static std::string Path(const std::string& name) { return "C:\\work\\" + name; }

  void Write(const std::string& name, const std::string& data) {
    ASSERT_TRUE(win::WriteFileBytes(Path(name), data));
  }
  std::string Read(const std::string& name) {
    std::string data;
    EXPECT_TRUE(win::ReadFileBytes(Path(name), &data)) << name;
    return data;
  }
  static win::FileTime Time(const std::string& name) {
    win::FileTime ft = 0;
    EXPECT_TRUE(win::GetFileTime(Path(name), &ft));
    return ft;
  }
  static void SetTime(const std::string& name, win::FileTime ft) { ASSERT_TRUE(win::SetFileTime(Path(name), ft)); }
  static std::int32_t Copy(const std::string& from, const std::string& to, std::int32_t mode) {
    return nKZMCopy(Path(from).c_str(), Path(to).c_str(), mode);
  }
  // Runs in a death-test child: files may not grow past 64 KiB, so every copy fails on a write.
  [[noreturn]] static void CopiesUnderAFileSizeLimit() {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    bool all = Copy("src.bin", "a.out", 0) == kCopyWriteFailed && Copy("packed.kzm", "b.out", 1) == kCopyWriteFailed &&
               Copy("src.bin", "c.out", 2) == kCopyWriteFailed;
    std::_Exit(all ? 0 : 1);
  }
};

// 2021-06-15 13:45:27.3 UTC: an odd second with a fraction, so the DOS rounding shows.
const win::FileTime kSourceTime = win::FileTimeFromUnix(1623764727, 300000000);
const win::FileTime kSourceTimeRounded = win::FileTimeFromUnix(1623764726);

std::string Sample(std::size_t size, unsigned seed, bool compressible) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    s[i] = compressible ? static_cast<char>("the quick brown fox "[rng() % 20]) : static_cast<char>(rng());
  return s;
}

std::uint32_t U32(const std::string& s, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The block lengths of a container, the end mark excluded; empty when the layout is broken.
std::vector<std::size_t> Blocks(const std::string& c) {
  std::vector<std::size_t> out;
  std::size_t at = kHeaderSize;
  for (;;) {
    if (at + 2 > c.size()) return {};
    std::size_t n = static_cast<unsigned char>(c[at]) | (static_cast<unsigned char>(c[at + 1]) << 8);
    at += 2;
    if (n == 0) break;
    out.push_back(n);
    at += n;
  }
  if (at != c.size()) return {};
  return out;
}

TEST_F(CompressTest, RoundTripKeepsBytesAndTime) {
  struct Case {
    std::size_t size;
    bool compressible;
  } cases[] = {{0, true}, {1, true}, {2048, true}, {2049, true}, {2049, false},
               {3 * 1024 * 1024 + 17, true}, {1024 * 1024, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string data = Sample(c.size, static_cast<unsigned>(c.size), c.compressible);
    Write("src.bin", data);
    SetTime("src.bin", kSourceTime);
    ASSERT_EQ(Copy("src.bin", "packed.kzm", 0), kCopyDone);
    std::string packed = Read("packed.kzm");
    SetTime("packed.kzm", win::FileTimeFromUnix(1000000000));  // the container's own time is not used
    ASSERT_EQ(Copy("packed.kzm", "out.bin", 1), kCopyDone);
    EXPECT_TRUE(Read("out.bin") == data);
    EXPECT_EQ(Time("out.bin"), kSourceTimeRounded);
  }
}

TEST_F(CompressTest, ContainerLayout) {
  std::string data = Sample(200000, 7, false);  // incompressible: many full blocks
  Write("src.bin", data);
  SetTime("src.bin", kSourceTime);
  ASSERT_EQ(Copy("src.bin", "packed.kzm", 0), kCopyDone);
  std::string c = Read("packed.kzm");
  ASSERT_GE(c.size(), kHeaderSize + 2);
  EXPECT_EQ(c.substr(0, 6), "KZMCMP");
  EXPECT_EQ(c[6], 0);
  EXPECT_EQ(c[7], 0);
  // 2021-06-15 13:45:26 as DOS date and time, each in a 32-bit field.
  EXPECT_EQ(U32(c, 8), (41u << 9) | (6u << 5) | 15u);
  EXPECT_EQ(U32(c, 12), (13u << 11) | (45u << 5) | 13u);
  EXPECT_EQ(U32(c, 16), 200000u);
  std::vector<std::size_t> blocks = Blocks(c);
  ASSERT_GT(blocks.size(), 50u);
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_EQ(blocks[i], 2048u) << i;
  EXPECT_GE(blocks.back(), 1u);
  EXPECT_LE(blocks.back(), 2048u);
}

TEST_F(CompressTest, EmptyFileMakesAShortStreamAndExpandsToEmpty) {
  Write("empty.bin", "");
  SetTime("empty.bin", kSourceTime);
  ASSERT_EQ(Copy("empty.bin", "empty.kzm", 0), kCopyDone);
  std::string c = Read("empty.kzm");
  std::vector<std::size_t> blocks = Blocks(c);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_LE(blocks[0], 4u);
  EXPECT_EQ(U32(c, 16), 0u);
  Write("out.bin", "old contents");
  ASSERT_EQ(Copy("empty.kzm", "out.bin", 1), kCopyDone);
  EXPECT_EQ(Read("out.bin"), "");
  EXPECT_EQ(Time("out.bin"), kSourceTimeRounded);
}

TEST_F(CompressTest, PlainCopiesWhereNothingIsToBeDone) {
  std::string data = Sample(5000, 3, true);
  Write("src.bin", data);
  SetTime("src.bin", kSourceTime);
  // Expanding a file that is not a container, and a plain copy.
  for (std::int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(Copy("src.bin", "copy.bin", mode), kCopyDone);
    EXPECT_EQ(Read("copy.bin"), data);
    EXPECT_EQ(Time("copy.bin"), kSourceTimeRounded);
  }
  // Compressing a container copies it unchanged.
  ASSERT_EQ(Copy("src.bin", "packed.kzm", 0), kCopyDone);
  SetTime("packed.kzm", kSourceTime);
  ASSERT_EQ(Copy("packed.kzm", "again.kzm", 0), kCopyDone);
  EXPECT_EQ(Read("again.kzm"), Read("packed.kzm"));
  EXPECT_EQ(Time("again.kzm"), kSourceTimeRounded);
  // A short file that starts with the signature is no container (fewer than 20 bytes).
  Write("short.bin", "KZMCMP123");
  ASSERT_EQ(Copy("short.bin", "short.out", 1), kCopyDone);
  EXPECT_EQ(Read("short.out"), "KZMCMP123");
}

TEST_F(CompressTest, UnknownModeLeavesTheTargetAlone) {
  Write("src.bin", "source");
  Write("dst.bin", "precious");
  for (std::int32_t mode : {3, -1, 100}) {
    EXPECT_EQ(Copy("src.bin", "dst.bin", mode), kCopyUnknownMode);
    EXPECT_EQ(Read("dst.bin"), "precious");
  }
  EXPECT_EQ(Copy("src.bin", "new.bin", 3), kCopyUnknownMode);
  EXPECT_EQ(win::GetFileAttributes(Path("new.bin")), win::INVALID_FILE_ATTRIBUTES);
}

TEST_F(CompressTest, OpenFailures) {
  Write("src.bin", "source");
  EXPECT_EQ(Copy("missing.bin", "dst.bin", 0), kCopySourceNotOpened);
  EXPECT_EQ(nKZMCopy("C:\\work\\src.bin", "C:\\no such folder\\dst.bin", 2), kCopyTargetNotCreated);
  EXPECT_EQ(nKZMCopy(nullptr, "C:\\work\\dst.bin", 2), kCopySourceNotOpened);
  EXPECT_EQ(nKZMCopy("C:\\work\\src.bin", nullptr, 2), kCopyTargetNotCreated);
  // The target cannot be the source itself (it is open without write sharing), in any spelling.
  for (std::int32_t mode : {0, 1, 2}) {
    EXPECT_EQ(nKZMCopy("C:\\work\\src.bin", "c:/WORK/SRC.BIN", mode), kCopyTargetNotCreated);
    EXPECT_EQ(Read("src.bin"), "source");
  }
}

TEST_F(CompressTest, DamagedContainersAreReported) {
  std::string data = Sample(100000, 11, true);
  Write("src.bin", data);
  ASSERT_EQ(Copy("src.bin", "good.kzm", 0), kCopyDone);
  std::string good = Read("good.kzm");
  ASSERT_GT(good.size(), 60u);

  std::string flipped = good;
  for (std::size_t i = kHeaderSize + 10; i + 2 < flipped.size(); i += 5) flipped[i] ^= 0x5A;
  std::string truncated = good.substr(0, good.size() / 2);
  std::string noEndMark = good.substr(0, good.size() - 2);
  std::string wrongLength = good;
  wrongLength[16] ^= 1;
  std::string longBlock = good;
  longBlock[kHeaderSize] = 0x01;  // 2049 and more
  longBlock[kHeaderSize + 1] = 0x08;
  std::string headerOnly = good.substr(0, kHeaderSize);
  struct Case {
    const char* what;
    const std::string* bytes;
  } cases[] = {{"flipped", &flipped}, {"truncated", &truncated}, {"no end mark", &noEndMark},
               {"wrong length", &wrongLength}, {"long block", &longBlock}, {"header only", &headerOnly}};
  for (const Case& c : cases) {
    Write("bad.kzm", *c.bytes);
    EXPECT_EQ(Copy("bad.kzm", "out.bin", 1), kCopyDamagedSource) << c.what;
  }
}

TEST_F(CompressTest, WriteFailuresAreReported) {
  Write("src.bin", Sample(300000, 5, false));
  ASSERT_EQ(Copy("src.bin", "packed.kzm", 0), kCopyDone);
  EXPECT_EXIT(CopiesUnderAFileSizeLimit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(CompressTest, ReadFailuresAreReported) {
  // The host's memory file of a process fails every read at its start.
  const std::string unreadable = "Z:\\proc\\self\\mem";
  if (win::GetFileAttributes(unreadable) == win::INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no /proc";
  for (std::int32_t mode : {0, 1, 2})
    EXPECT_EQ(nKZMCopy(unreadable.c_str(), Path("out.bin").c_str(), mode), kCopyReadFailed) << mode;
}

TEST_F(CompressTest, SimultaneousCopiesDoNotShareTheEngine) {
  std::vector<std::string> data;
  for (int i = 0; i < 4; ++i) {
    data.push_back(Sample(400000 + i * 1000, 100 + i, i % 2 == 0));
    Write("t" + std::to_string(i), data.back());
  }
  std::vector<std::thread> threads;
  std::vector<std::int32_t> results(4, -1);
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([i, &results] {
      std::string n = std::to_string(i);
      std::int32_t r = Copy("t" + n, "t" + n + ".kzm", 0);
      if (r == kCopyDone) r = Copy("t" + n + ".kzm", "t" + n + ".out", 1);
      results[i] = r;
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(results[i], kCopyDone) << i;
    EXPECT_TRUE(Read("t" + std::to_string(i) + ".out") == data[i]) << i;
  }
}

TEST(DosTime, ConversionsAndLimits) {
  struct Case {
    std::int64_t unixSeconds;
    std::int64_t expectedBack;
  } cases[] = {
      {315532800, 315532800},    // 1980-01-01 00:00:00
      {315532801, 315532800},    // odd seconds round down
      {0, 315532800},            // before 1980: the first DOS time
      {951782399, 951782398},    // 2000-02-28 23:59:59
      {951868800, 951868800},    // 2000-02-29 (leap day)
      {4354819198, 4354819198},  // 2107-12-31 23:59:58, the last DOS time
      {4354819200, 4354819198},  // later: the last DOS time
  };
  for (const Case& c : cases) {
    win::FileTime back = 0;
    ASSERT_TRUE(FileTimeFromDos(DosFromFileTime(win::FileTimeFromUnix(c.unixSeconds)), &back)) << c.unixSeconds;
    EXPECT_EQ(win::UnixFromFileTime(back), c.expectedBack) << c.unixSeconds;
  }
  win::FileTime ft = 0;
  EXPECT_FALSE(FileTimeFromDos({static_cast<std::uint16_t>((1 << 5) | 0), 0}, &ft));   // day 0
  EXPECT_FALSE(FileTimeFromDos({static_cast<std::uint16_t>((13 << 5) | 1), 0}, &ft));  // month 13
  EXPECT_FALSE(FileTimeFromDos({static_cast<std::uint16_t>((2 << 5) | 30), 0}, &ft));  // 30 February
  EXPECT_FALSE(FileTimeFromDos({static_cast<std::uint16_t>((1 << 5) | 1), static_cast<std::uint16_t>(24 << 11)}, &ft));
}

}  // namespace
}  // namespace kzmcommon
