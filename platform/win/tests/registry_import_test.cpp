// REGEDIT4 import and export: the value forms, deletions, continuations, the Unicode form, refusal
// of malformed files without any change, and a byte-exact round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "win/registry.h"

using namespace win;

namespace {

class RegistryImportTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix_{false};

  static RegValue Value(HKEY root, const std::string& key, const std::string& name) {
    for (auto& v : RegValues(root, key))
      if (v.name == name) return v;
    return RegValue{"<missing>", 0xFFFF, {}};
  }
};

TEST_F(RegistryImportTest, ReadsEveryValueForm) {
  const char* text =
      "REGEDIT4\r\n"
      "\r\n"
      "; the sample product\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Audit]\r\n"
      "@=\"default text\"\r\n"
      "\"Title\"=\"Audit \\\"Programs\\\"\"\r\n"
      "\"Path\"=\"C:\\\\Program Files\\\\KZM\"\r\n"
      "\"Old\"=\"C:\\Program Files\"\r\n"
      "\"Count\"=dword:0000001f\r\n"
      "\"Small\"=dword:7\r\n"
      "\"Bytes\"=hex:01,02,ff\r\n"
      "\"Empty\"=hex:\r\n"
      "\"Expand\"=hex(2):25,54,45,4d,50,25,00\r\n"
      "\"Multi\"=hex(7):61,00,62,00,00\r\n"
      "\"None\"=hex(0):\r\n"
      "\"Long\"=hex:00,01,02,03,\\\r\n"
      "  04,05,\\\r\n"
      "  06\r\n"
      "  \"Spaced\" = \"yes\"  \r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\KZM\\YRV]\n"
      "\"TurnOffMenu\"=\"On\"\n";
  std::string error;
  ASSERT_TRUE(RegImportText(text, &error)) << error;

  const std::string key = "Software\\KZM\\Yarbel\\Audit";
  struct Expect {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"", REG_SZ, std::string("default text\0", 13)},
      {"Title", REG_SZ, std::string("Audit \"Programs\"\0", 17)},
      {"Path", REG_SZ, std::string("C:\\Program Files\\KZM\0", 21)},
      {"Old", REG_SZ, std::string("C:\\Program Files\0", 17)},
      {"Count", REG_DWORD, std::string("\x1f\0\0\0", 4)},
      {"Small", REG_DWORD, std::string("\x07\0\0\0", 4)},
      {"Bytes", REG_BINARY, std::string("\x01\x02\xff", 3)},
      {"Empty", REG_BINARY, std::string()},
      {"Expand", REG_EXPAND_SZ, std::string("%TEMP%\0", 7)},
      {"Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
      {"None", REG_NONE, std::string()},
      {"Long", REG_BINARY, std::string("\0\1\2\3\4\5\6", 7)},
      {"Spaced", REG_SZ, std::string("yes\0", 4)},
  };
  for (const auto& c : cases) {
    RegValue v = Value(HKEY_LOCAL_MACHINE, key, c.name);
    EXPECT_EQ(v.type, c.type) << c.name;
    EXPECT_EQ(v.data, c.data) << c.name;
  }
  std::string s;
  EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, "Software\\KZM\\YRV", "TurnOffMenu", &s));
  EXPECT_EQ(s, "On");
}

TEST_F(RegistryImportTest, DeletesKeysAndValues) {
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Old\\Sub", "v", "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Keep", "gone", "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Keep", "stays", "1"), ERROR_SUCCESS);
  std::string error;
  ASSERT_TRUE(
      RegImportText("REGEDIT4\n"
                    "[-HKEY_CURRENT_USER\\Software\\Old]\n"
                    "[-HKEY_CURRENT_USER\\Software\\NeverThere]\n"
                    "[HKEY_CURRENT_USER\\Software\\Keep]\n"
                    "\"gone\"=-\n"
                    "\"never\"=-\n",
                    &error))
      << error;
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Old"));
  auto values = RegValues(HKEY_CURRENT_USER, "Software\\Keep");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "stays");
}

TEST_F(RegistryImportTest, MalformedFilesChangeNothing) {
  struct Case {
    const char* text;
    const char* line;  // the line the message names
    bool prefixed = true;
  } cases[] = {
      {"", "line 1"},
      {"Not a registry file\n[HKEY_CURRENT_USER\\Software\\T]\n", "line 1"},
      {"REGEDIT4\n\"v\"=\"outside a key\"\n", "line 2", false},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n[HKEY_NOWHERE\\X]\n", "line 3"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T\n", "line 2"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\nstray text\n", "line 3"},
      {"REGEDIT4\n[-HKEY_CURRENT_USER]\n", "line 2"},
      {"REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\T]\n\"v\"=\"value of a deleted key\"\n", "line 3"},
  };
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Existing", "v", "kept"), ERROR_SUCCESS);
  for (const auto& c : cases) {
    std::string error;
    std::string text = c.text;
    // Each file first deletes and creates something, which must not happen either.
    bool prefixed = c.prefixed && text.rfind("REGEDIT4\n", 0) == 0;
    if (prefixed) text.insert(9, "[-HKEY_CURRENT_USER\\Software\\Existing]\n[HKEY_CURRENT_USER\\Software\\Created]\n");
    EXPECT_FALSE(RegImportText(text, &error)) << c.text;
    std::string expected = c.line;
    if (prefixed) expected = "line " + std::to_string(std::stoi(expected.substr(5)) + 2);
    EXPECT_EQ(error.rfind(expected + ":", 0), 0u) << c.text << " -> " << error;
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Created")) << c.text;
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\T")) << c.text;
    std::string v;
    EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, "Software\\Existing", "v", &v)) << c.text;
  }
}

// A value regedit cannot read, and a key past the registry's limits with its values, are passed
// over and reported by line; everything else of the file is imported.
TEST_F(RegistryImportTest, WhatRegeditPassesOverIsReportedAndTheRestImported) {
  struct Case {
    const char* line;
    const char* why;
  } skipped[] = {
      {"\"v\"=dword:0ffffffff", "bad dword value"},
      {"\"v\"=dword:xyz", "bad dword value"},
      {"\"v\"=\"unterminated", "unterminated string"},
      {"\"v\"=hex:1,,2", "bad hex data"},
      {"\"v\"=hex:123", "bad hex data"},
      {"\"v\"=hex(zz):01", "bad hex type"},
      {"\"v\"=word:1", "unknown value form"},
      {"\"v\" \"x\"", "'=' expected after the value name"},
      {"\"v\"=\"a\" trailing", "text after the string"},
      {"\"v", "unterminated value name"},
  };
  std::string deep = "HKEY_CURRENT_USER\\Software\\Deep";
  for (int i = 2; i < 512; ++i) deep += "\\k";
  std::string tooDeep = deep;
  for (int i = 0; i < 4500; ++i) tooDeep += "\\k";
  for (const Case& c : skipped) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"before\"=\"1\"\n") + c.line +
                             "\n\"after\"=dword:00000002\n[" + tooDeep + "]\n\"lost\"=\"x\"\n[" + deep +
                             "]\n\"deepest\"=\"y\"\n[HKEY_CURRENT_USER\\Software\\" + std::string(256, 'n') +
                             "]\n[HKEY_CURRENT_USER\\Software\\T]\n\"" + std::string(16384, 'v') + "\"=\"z\"\n\"last\"=hex:01,\\\n  02\n";
    std::string error;
    std::vector<std::string> report;
    ASSERT_TRUE(RegImportText(text, &error, &report)) << error;
    EXPECT_EQ(report, (std::vector<std::string>{std::string("line 4: ") + c.why, "line 6: key nested deeper than 512 levels",
                                                "line 10: key name longer than 255 characters",
                                                "line 12: value name longer than 16,383 characters"}));
    EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\T", "before").data, std::string("1\0", 2));
    EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\T", "after").data, std::string("\2\0\0\0", 4));
    EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\T", "last").data, "\x01\x02");
    EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\T", "v").name, "<missing>");
    EXPECT_EQ(Value(HKEY_CURRENT_USER, deep.substr(18), "deepest").data, std::string("y\0", 2));
    EXPECT_EQ(RegValues(HKEY_CURRENT_USER, "Software\\T").size(), 3u);
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\" + std::string(256, 'n')));
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software"), ERROR_SUCCESS);
  }
}

// REGEDIT4 text is in the ANSI code page: a file that is not UTF-8 is read as Windows-1252, one that
// is stays as it is.
TEST_F(RegistryImportTest, AnsiTextIsReadThroughWindows1252) {
  const std::string ansi = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Caf\xe9]\n\"Soci\xe9t\xe9\"=\"\x93quoted\x94 \x80 5\x96" "6 \x81\"\n";
  ASSERT_TRUE(RegImportText(ansi));
  const char want[] = "\xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x82\xac 5\xe2\x80\x93" "6 \xc2\x81";  // with its NUL
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Caf\xc3\xa9", "Soci\xc3\xa9t\xc3\xa9").data, std::string(want, sizeof want));
  const std::string utf8 = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\U]\n\"v\"=\"\xe2\x80\x9c\xc3\xa9\"\n";
  ASSERT_TRUE(RegImportText(utf8));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\U", "v").data, std::string("\xe2\x80\x9c\xc3\xa9\0", 6));
}

TEST_F(RegistryImportTest, UnicodeFormInUtf16AndUtf8) {
  // "Windows Registry Editor Version 5.00" in UTF-16LE with a BOM; hex(2) data is UTF-16 there.
  std::string utf8 =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Uni]\r\n"
      "\"Name\"=\"caf\xC3\xA9\"\r\n"
      "\"Exp\"=hex(2):25,00,41,00,25,00,00,00\r\n";
  std::string utf16 = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size();) {
    unsigned cp = static_cast<unsigned char>(utf8[i]);
    if (cp == 0xC3) {  // the one two-byte sequence above
      cp = 0xC0 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      i += 2;
    } else {
      ++i;
    }
    utf16.push_back(static_cast<char>(cp & 0xFF));
    utf16.push_back(static_cast<char>(cp >> 8));
  }
  std::string error;
  ASSERT_TRUE(RegImportText(utf16, &error)) << error;
  std::string s;
  ASSERT_TRUE(RegReadString(HKEY_CURRENT_USER, "Software\\Uni", "Name", &s));
  EXPECT_EQ(s, "caf\xC3\xA9");
  RegValue exp = Value(HKEY_CURRENT_USER, "Software\\Uni", "Exp");
  EXPECT_EQ(exp.type, REG_EXPAND_SZ);
  EXPECT_EQ(exp.data, std::string("%A%\0", 4));

  // The same text as UTF-8 with a BOM.
  ASSERT_TRUE(RegImportText("\xEF\xBB\xBF" + utf8, &error)) << error;
}

TEST_F(RegistryImportTest, ClassesRootKeysGoToTheMachine) {
  std::string error;
  ASSERT_TRUE(
      RegImportText("REGEDIT4\n\n"
                    "[HKEY_CLASSES_ROOT\\KZM.Thing]\n"
                    "@=\"A thing\"\n"
                    "[HKEY_CLASSES_ROOT\\KZM.Thing\\CLSID]\n"
                    "@=\"{1234}\"\n",
                    &error))
      << error;
  std::string s;
  EXPECT_TRUE(RegReadString(HKEY_LOCAL_MACHINE, "Software\\Classes\\KZM.Thing\\CLSID", "", &s));
  EXPECT_EQ(s, "{1234}");
}

TEST_F(RegistryImportTest, ExportForm) {
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Ex", "", "top"), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Ex", "Path", "C:\\a \"b\""), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, "Software\\Ex", "N", 31), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Ex\\b", "x", "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Ex\\A", "E", "%X%", REG_EXPAND_SZ), ERROR_SUCCESS);
  EXPECT_EQ(RegExportText(HKEY_CURRENT_USER, "software\\ex"),
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Ex]\r\n"
            "@=\"top\"\r\n"
            "\"Path\"=\"C:\\\\a \\\"b\\\"\"\r\n"
            "\"N\"=dword:0000001f\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Ex\\A]\r\n"
            "\"E\"=hex(2):25,58,25,00\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Ex\\b]\r\n"
            "\"x\"=\"1\"\r\n"
            "\r\n");
  EXPECT_EQ(RegExportText(HKEY_CURRENT_USER, "Software\\Missing"), "REGEDIT4\r\n\r\n");
}

TEST_F(RegistryImportTest, RoundTripIsExact) {
  HKEY k = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Round\\Deep\\Er", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Round", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  std::string longData;
  for (int i = 0; i < 300; ++i) longData.push_back(static_cast<char>(i));
  struct V {
    const char* name;
    DWORD type;
    std::string data;
  } values[] = {
      {"", REG_SZ, std::string("default\0", 8)},
      {"quote\"and\\slash", REG_SZ, std::string("a\\b\"c\0", 6)},
      {"unterminated", REG_SZ, "abc"},
      {"lines", REG_SZ, std::string("one\r\ntwo\0", 9)},
      {"empty string", REG_SZ, std::string("\0", 1)},
      {"caf\xC3\xA9", REG_SZ, std::string("\xC3\xA9t\xC3\xA9\0", 6)},
      {"dw", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
      {"short dword", REG_DWORD, std::string("\x01", 1)},
      {"bin", REG_BINARY, longData},
      {"nothing", REG_BINARY, ""},
      {"exp", REG_EXPAND_SZ, std::string("%PATH%\0", 7)},
      {"multi", REG_MULTI_SZ, std::string("x\0y\0\0", 5)},
      {"qword", REG_QWORD, std::string("\1\2\3\4\5\6\7\x08", 8)},
      {"none", REG_NONE, ""},
  };
  for (const auto& v : values)
    ASSERT_EQ(RegSetValueEx(k, v.name, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                            static_cast<DWORD>(v.data.size())),
              ERROR_SUCCESS);
  RegCloseKey(k);

  std::string exported = RegExportText(HKEY_LOCAL_MACHINE, "Software\\Round");
  for (size_t start = 0, end; (end = exported.find("\r\n", start)) != std::string::npos; start = end + 2)
    EXPECT_LE(end - start, 80u) << "export lines are wrapped";
  ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\Round"), ERROR_SUCCESS);
  std::string error;
  ASSERT_TRUE(RegImportText(exported, &error)) << error << "\n" << exported;
  EXPECT_EQ(RegExportText(HKEY_LOCAL_MACHINE, "Software\\Round"), exported);

  auto back = RegValues(HKEY_LOCAL_MACHINE, "Software\\Round");
  ASSERT_EQ(back.size(), std::size(values));
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].name, values[i].name);
    EXPECT_EQ(back[i].type, values[i].type) << values[i].name;
    EXPECT_EQ(back[i].data, values[i].data) << values[i].name;
  }
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Round\\Deep\\Er"));
}

TEST_F(RegistryImportTest, ImportsFilesByHostOrWindowsPath) {
  const std::string body = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\F]\n\"from\"=\"file\"\n";
  std::string hostFile = prefix_.dir() + "/import.reg";
  prefix_.writeHostFile(hostFile, body);
  std::string error;
  ASSERT_TRUE(RegImportFile(hostFile, &error)) << error;
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "Software\\F"));

  prefix_.writeHostFile(prefix_.host("C:\\setup\\more.reg"),
                        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\G]\n\"from\"=\"drive c\"\n");
  ASSERT_TRUE(RegImportFile("C:\\Setup\\MORE.reg", &error)) << error;
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "Software\\G"));

  EXPECT_FALSE(RegImportFile("C:\\setup\\missing.reg", &error));
  EXPECT_NE(error.find("missing.reg"), std::string::npos);
}

}  // namespace
