#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/oldfile.h"

using testing_support::TempPrefix;
using namespace win;

TEST(OldFile, CreateWriteSeekReadClose) {
  TempPrefix prefix;
  HFILE f = _lcreat("C:\\old.bin", 0);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(_lwrite(f, "hello world", 11), 11u);
  EXPECT_EQ(_llseek(f, 6, 0), 6);
  char buf[16] = {};
  EXPECT_EQ(_lread(f, buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(_llseek(f, -5, 2), 6);
  EXPECT_EQ(_llseek(f, -100, 1), HFILE_ERROR);
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(_lclose(f), HFILE_ERROR);

  EXPECT_EQ(_lopen("C:\\missing.bin", OF_READ), HFILE_ERROR);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  HFILE r = _lopen("C:\\old.bin", OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_NE(r, HFILE_ERROR);
  EXPECT_EQ(_lwrite(r, "x", 1), static_cast<UINT>(HFILE_ERROR));  // opened for reading only
  EXPECT_EQ(_lopen("C:\\old.bin", OF_WRITE), HFILE_ERROR);       // writing is denied
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  _lclose(r);
  HFILE w = _lopen("C:\\old.bin", OF_WRITE);
  ASSERT_NE(w, HFILE_ERROR);
  EXPECT_EQ(_lread(w, buf, 1), static_cast<UINT>(HFILE_ERROR));
  _lclose(w);
}

TEST(GlobalMemory, AllocLockFree) {
  HGLOBAL m = GlobalAlloc(GHND, 64);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GlobalSize(m), 64u);
  auto* p = static_cast<unsigned char*>(GlobalLock(m));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0) << i;  // zero-filled
  EXPECT_EQ(GlobalLock(m), p);
  EXPECT_TRUE(GlobalUnlock(m));   // still locked once
  EXPECT_FALSE(GlobalUnlock(m));  // now unlocked
  EXPECT_EQ(GlobalFree(m), nullptr);
  EXPECT_EQ(GlobalLock(m), nullptr);  // a freed handle is refused
  EXPECT_EQ(GlobalFree(m), m);
}
