#include "win/guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/registry.h"

namespace {

using win::GUID;

const GUID kSample = {0x0A1B2C3Du, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

TEST(Guid, CoCreateGuidGivesDistinctVersion4Guids) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    GUID g;
    ASSERT_EQ(win::CoCreateGuid(&g), win::S_OK);
    EXPECT_EQ(g.Data3 >> 12, 4) << win::GuidToString(g);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80) << win::GuidToString(g);
    seen.insert(win::GuidToString(g));
  }
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(win::CoCreateGuid(nullptr), win::E_POINTER);
}

TEST(Guid, StringFromGuid2WritesTheBracedFormOnlyWhenItFits) {
  struct Case {
    int size;
    int result;
    std::string text;  // buffer content afterwards
  } cases[] = {
      {39, 39, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"},
      {80, 39, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"},
      {38, 0, "untouched"},
      {0, 0, "untouched"},
  };
  for (const Case& c : cases) {
    char buffer[80];
    std::strcpy(buffer, "untouched");
    EXPECT_EQ(win::StringFromGUID2(kSample, buffer, c.size), c.result) << c.size;
    EXPECT_EQ(std::string(buffer), c.text) << c.size;
  }
  EXPECT_EQ(win::StringFromGUID2(kSample, nullptr, 39), 0);
  EXPECT_EQ(win::GuidToString(GUID{}), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, ParsingTakesOnlyItsOwnFormAndGivesTheCallsError) {
  testing_support::TempPrefix prefix;
  struct Case {
    std::string text;
    win::HRESULT iid, clsid;
    win::LONG uuid;
    bool sample;  // the parsed value is kSample (else the null GUID)
  } cases[] = {
      {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", win::S_OK, win::S_OK, win::RPC_S_INVALID_STRING_UUID, true},
      {"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", win::S_OK, win::S_OK, win::RPC_S_INVALID_STRING_UUID, true},
      {"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", win::E_INVALIDARG, win::CO_E_CLASSSTRING, win::RPC_S_OK, true},
      {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", win::E_INVALIDARG, win::CO_E_CLASSSTRING,
       win::RPC_S_INVALID_STRING_UUID, false},
      {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} ", win::E_INVALIDARG, win::CO_E_CLASSSTRING,
       win::RPC_S_INVALID_STRING_UUID, false},
      {"{0A1B2C3D4-E5F-6071-8293-A4B5C6D7E8F9}", win::E_INVALIDARG, win::CO_E_CLASSSTRING,
       win::RPC_S_INVALID_STRING_UUID, false},
      {"{0A1B2C3G-4E5F-6071-8293-A4B5C6D7E8F9}", win::E_INVALIDARG, win::CO_E_CLASSSTRING,
       win::RPC_S_INVALID_STRING_UUID, false},
      {"{0A1B2C3D-4E5F-6071-829-3A4B5C6D7E8F9}", win::E_INVALIDARG, win::CO_E_CLASSSTRING,
       win::RPC_S_INVALID_STRING_UUID, false},
      {"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F", win::E_INVALIDARG, win::CO_E_CLASSSTRING,
       win::RPC_S_INVALID_STRING_UUID, false},
      {"{}", win::E_INVALIDARG, win::CO_E_CLASSSTRING, win::RPC_S_INVALID_STRING_UUID, false},
      {"", win::E_INVALIDARG, win::CO_E_CLASSSTRING, win::RPC_S_OK, false},
      {std::string("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\0", 39), win::E_INVALIDARG, win::CO_E_CLASSSTRING,
       win::RPC_S_INVALID_STRING_UUID, false},
  };
  for (const Case& c : cases) {
    const GUID want = c.sample ? kSample : GUID{};
    GUID g = {1, 2, 3, {4}};
    EXPECT_EQ(win::IIDFromString(c.text, &g), c.iid) << c.text;
    EXPECT_EQ(g, c.iid == win::S_OK ? want : GUID{}) << c.text;
    g = {1, 2, 3, {4}};
    EXPECT_EQ(win::CLSIDFromString(c.text, &g), c.clsid) << c.text;
    EXPECT_EQ(g, c.clsid == win::S_OK ? want : GUID{}) << c.text;
    g = {1, 2, 3, {4}};
    EXPECT_EQ(win::UuidFromString(c.text, &g), c.uuid) << c.text;
    EXPECT_EQ(g, c.uuid == win::RPC_S_OK ? want : GUID{}) << c.text;
  }
  // Round trip of a new GUID through each form.
  GUID fresh, back;
  ASSERT_EQ(win::CoCreateGuid(&fresh), win::S_OK);
  std::string braced = win::GuidToString(fresh);
  ASSERT_EQ(win::IIDFromString(braced, &back), win::S_OK);
  EXPECT_EQ(back, fresh);
  ASSERT_EQ(win::UuidFromString(braced.substr(1, 36), &back), win::RPC_S_OK);
  EXPECT_EQ(back, fresh);
}

TEST(Guid, ClsidFromStringReadsRegisteredProgIds) {
  testing_support::TempPrefix prefix;
  const std::string clsid = win::GuidToString(kSample);
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "Kitra.Sample.1\\CLSID", "", clsid);
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "Kitra.Sample\\CurVer", "", "Kitra.Sample.1");
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "Kitra.Broken\\CLSID", "", "not a class id");
  struct Case {
    const char* text;
    win::HRESULT result;
  } cases[] = {
      {"Kitra.Sample.1", win::S_OK},
      {"kitra.sample", win::S_OK},  // through CurVer, names ignoring case
      {"Kitra.Missing", win::CO_E_CLASSSTRING},
      {"Kitra.Broken", win::CO_E_CLASSSTRING},
      {"Kitra.Sample.1\\CLSID", win::CO_E_CLASSSTRING},
  };
  for (const Case& c : cases) {
    GUID g;
    EXPECT_EQ(win::CLSIDFromString(c.text, &g), c.result) << c.text;
    EXPECT_EQ(g, c.result == win::S_OK ? kSample : GUID{}) << c.text;
  }
}

TEST(GetTempPathA, BufferRulesOfWin32) {
  testing_support::TempPrefix prefix;
  const std::string path = win::GetTempPath();
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(path.back(), '\\');
  const win::DWORD length = static_cast<win::DWORD>(path.size());
  struct Case {
    win::DWORD size;
    win::DWORD result;
    bool written;
  } cases[] = {
      {0, length + 1, false},
      {1, length + 1, false},
      {length, length + 1, false},  // no room for the NUL
      {length + 1, length, true},
      {win::MAX_PATH + 1, length, true},
  };
  for (const Case& c : cases) {
    std::string buffer(win::MAX_PATH + 1, '#');
    EXPECT_EQ(win::GetTempPathA(c.size, buffer.data()), c.result) << c.size;
    if (c.written)
      EXPECT_EQ(std::string(buffer.c_str()), path) << c.size;
    else
      EXPECT_EQ(buffer, std::string(win::MAX_PATH + 1, '#')) << c.size;
  }
  EXPECT_EQ(win::GetTempPathA(100, nullptr), length + 1);
  // The caller's two steps: ask the length, then fill a buffer of that length.
  std::string buffer(win::GetTempPathA(0, nullptr), '\0');
  buffer.resize(win::GetTempPathA(static_cast<win::DWORD>(buffer.size()), buffer.data()));
  EXPECT_EQ(buffer, path);
}

}  // namespace
