#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dbase_fixture.h"
#include "kzmcommon/corvane.h"
#include "kzmcommon/dbase.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/msgbox.h"

using testing_support::TempPrefix;
using namespace kzmcommon;
using dbase_fixture::FieldSpec;

namespace {

const char* const kFolder = "C:\\imp.v1\\corv";

std::string Read(const std::string& name) {
  std::string data;
  return win::ReadFileBytes(JoinFolder(kFolder, name), &data) ? data : "<missing>";
}

void Write(const std::string& name, const std::string& data) {
  ASSERT_TRUE(win::WriteFileBytes(JoinFolder(kFolder, name), data));
}

std::vector<FieldSpec> Fields(int count, int keyWidth = 8) {
  std::vector<FieldSpec> f;
  for (int i = 1; i <= count; ++i) f.push_back({"F" + std::to_string(i), 'C', i == 1 ? keyWidth : 8});
  return f;
}

// A row whose field n holds prefix + "." + n, the first field being the key.
std::vector<std::string> Row(const std::string& key, const std::string& prefix, int count) {
  std::vector<std::string> v{key};
  for (int i = 2; i <= count; ++i) v.push_back(prefix + "." + std::to_string(i));
  return v;
}

void WriteTable(const std::string& name, const std::vector<FieldSpec>& fields,
                const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> records;
  for (const auto& r : rows) records.push_back(dbase_fixture::Record(fields, r));
  Write(name, dbase_fixture::Table(fields, records));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return out;
}

const int kClientFields[] = {5, 6, 7, 16, 17, 8, 11, 18, 9, 12, 19, 10, 13, 20, 21, 22, 23, 24, 25, 26, 27};

std::string ClientTail(const std::string& prefix) {
  std::string out;
  for (size_t i = 0; i < std::size(kClientFields); ++i)
    out += (i ? ",\"" : "\"") + prefix + "." + std::to_string(kClientFields[i]) + "\"";
  return out;
}

}  // namespace

class CorvaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::CreateDirectory("C:\\imp.v1"));
    ASSERT_TRUE(win::CreateDirectory(kFolder));
    win::ClearMsgBoxTranscript();
    // The twelve tables.
    WriteTable("CLCAT.DBF", Fields(2), {Row("CAT1", "cat", 2)});
    WriteTable("CLIENT.DBF", Fields(27, 12),
               {Row("C1", "C1", 27), Row("C2", "C2", 27), Row("LONGKEY1234", "LK", 27), Row("C3", "C3", 27)});
    WriteTable("CSERVICE.DBF", Fields(3), {Row("S1", "cs", 3)});
    WriteTable("CTYPE.DBF", Fields(2), {Row("T1", "ct", 2)});
    WriteTable("DEFAULTS.DBF", Fields(2), {Row("D1", "df", 2)});
    WriteTable("MAIL.DBF", Fields(18, 12),
               {Row("C3", "M3", 18), Row("C1", "M1", 18), Row("C1", "SECOND", 18), Row("LONGKEY1234", "ML", 18)});
    WriteTable("OPENSERV.DBF", Fields(22), {Row("O1", "os", 22)});
    WriteTable("SERVICE.DBF", Fields(28), {Row("V1", "sv", 28)});
    WriteTable("SIGNOFF.DBF", Fields(9), {Row("G1", "sg", 9)});
    WriteTable("STAFF.DBF", Fields(2), {Row("ST1", "sf", 2), {"", ""}});  // the second is blank: rejected
    WriteTable("STATUS.DBF", Fields(4), {Row("U1", "su", 4)});
    WriteTable("CORVSYS.DBF", Fields(15), {Row("SYS", "y", 15), Row("SYS2", "z", 15)});
  }
  TempPrefix prefix;
};

TEST_F(CorvaneTest, ImportWritesEveryFile) {
  EXPECT_EQ(bIsCorvane6DOS(kFolder), 1);
  ASSERT_EQ(nCorvaneImport(kFolder), 0);
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());

  EXPECT_EQ(Read("CLCAT.TXT"), "\"cat.2\",\"CAT1\"\r\n");
  EXPECT_EQ(Read("STATUS.TXT"), "\"U1\",\"su.2\",\"su.4\"\r\n");
  EXPECT_EQ(Read("SERVICE.TXT").substr(0, 29), "\"V1\",\"sv.2\",\"sv.7sv.8\",\"sv.5\"");

  // Each client with its first mailing line; the mailing line is cut after its last comma.
  std::string mail1;
  for (int i = 1; i <= 17; ++i) mail1 += "\"" + (i == 1 ? std::string("C1") : "M1." + std::to_string(i)) + "\",";
  std::string mail3;
  for (int i = 1; i <= 17; ++i) mail3 += "\"" + (i == 1 ? std::string("C3") : "M3." + std::to_string(i)) + "\",";
  std::string own2 = "\"C2\",\"C2.2\",\"C2.3\",";
  for (int i = 0; i < 14; ++i) own2 += "\"\",";
  // The client whose key is longer than its 9-character area is left out.
  EXPECT_EQ(Lines(Read("CLIMPORT.TXT")),
            (std::vector<std::string>{mail1 + ClientTail("C1"), own2 + ClientTail("C2"), mail3 + ClientTail("C3")}));

  EXPECT_EQ(Read("STAFFGRP.TXT"), "\"y.3\",\"y.2\"\r\n\"y.5\",\"y.4\"\r\n\"y.7\",\"y.6\"\r\n");
  EXPECT_EQ(Read("STAFFLVL.TXT"), "\"y.9\",\"y.8\"\r\n\"y.11\",\"y.10\"\r\n\"y.13\",\"y.12\"\r\n\"y.15\",\"y.14\"\r\n");
  EXPECT_EQ(Lines(Read("RECCOUNT.TXT")),
            (std::vector<std::string>{"1", "4", "1", "1", "1", "4", "1", "1", "1", "2", "1", "2", "3"}));
  EXPECT_EQ(Lines(Read("ERROR.TXT")), std::vector<std::string>{"Record #       1 STAFF.DBF            "});

  // A second run starts from clean files.
  ASSERT_EQ(nCorvaneImport(kFolder), 0);
  EXPECT_EQ(Lines(Read("RECCOUNT.TXT")).size(), 13u);
  EXPECT_EQ(Lines(Read("ERROR.TXT")).size(), 1u);
}

TEST_F(CorvaneTest, PresenceCleanupAndAFailingExport) {
  ASSERT_TRUE(win::WriteFileBytes("C:\\imp.TXT", "outside the folder"));
  Write("CLIENT.TXT", "old");
  Write("CLIMPORT.TXT", "old");
  CorvaneImportCleanup(kFolder);
  EXPECT_EQ(Read("CLIENT.TXT"), "<missing>");
  EXPECT_EQ(Read("CLIMPORT.TXT"), "<missing>");
  EXPECT_EQ(Read("CLIENT.DBF").substr(0, 1), "\x03");
  std::string outside;
  EXPECT_TRUE(win::ReadFileBytes("C:\\imp.TXT", &outside));  // never derived from the folder's dot

  // FIRM.DBF is not needed; every one of the twelve is.
  EXPECT_EQ(win::GetFileAttributes(JoinFolder(kFolder, "FIRM.DBF")), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(bIsCorvane6DOS(kFolder), 1);
  ASSERT_TRUE(win::DeleteFile(JoinFolder(kFolder, "CORVSYS.DBF")));
  EXPECT_EQ(bIsCorvane6DOS(kFolder), 0);
  EXPECT_EQ(bIsCorvane6DOS("C:\\nowhere"), 0);

  // A failing table export stops the import before the client join.
  Write("CLIENT.DBF", "short");
  EXPECT_EQ(nCorvaneImport(kFolder), 3);
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "An import error 3 at line 1244 has occurred.");
  EXPECT_EQ(boxes[0].title, "Corvane DLL");
  EXPECT_EQ(Lines(Read("RECCOUNT.TXT")), std::vector<std::string>{"1"});
  EXPECT_EQ(Read("CLIMPORT.TXT"), "<missing>");
}

TEST_F(CorvaneTest, JoinAndStaffFailures) {
  struct Case {
    const char* remove;  // the text file missing
    bool staff;
    int code;
    const char* box;
  } cases[] = {
      {"CLIENT.TXT", false, 5, "An import error 5 at line 764 has occurred."},
      {"MAIL.TXT", false, 5, "An import error 5 at line 780 has occurred."},
      {"CORVSYS.TXT", true, 4, "An import error 4 at line 1054 has occurred."},
  };
  for (const Case& c : cases) {
    Write("CLIENT.TXT", "\"C1\",\"a\",\"b\",\"c\"\r\n");
    Write("MAIL.TXT", "\"C1\",\"m\",\"last\"\r\n");
    Write("CORVSYS.TXT", "\"1\",\"2\"\r\n");
    win::DeleteFile(JoinFolder(kFolder, c.remove));
    win::ClearMsgBoxTranscript();
    EXPECT_EQ(c.staff ? BuildStaffLists(kFolder) : BuildClientImport(kFolder), c.code) << c.remove;
    auto boxes = win::ReadMsgBoxTranscript();
    ASSERT_EQ(boxes.size(), 1u) << c.remove;
    EXPECT_EQ(boxes[0].text, c.box);
  }
  Write("CORVSYS.TXT", "");
  win::ClearMsgBoxTranscript();
  EXPECT_EQ(BuildStaffLists(kFolder), 4);
  EXPECT_EQ(win::ReadMsgBoxTranscript().at(0).text, "An import error 4 at line 1069 has occurred.");

  // Short lines: missing fields are empty values; a client with fewer than three separators and no
  // mailing line is passed over; long lines are read whole.
  std::string longValue(900, 'v');
  Write("CLIENT.TXT", "\"C1\",\"a\",\"b\",\"c\",\"e5\"\r\n\"C9\",\"x\",\"y\"\r\n\"C8\",\"p\",\"q\",\"" + longValue + "\",\"L5\"\r\n");
  Write("MAIL.TXT", "no comma\r\n\"C1\",\"m\",\"last\"\r\n");
  Write("RECCOUNT.TXT", "");
  EXPECT_EQ(BuildClientImport(kFolder), 0);
  std::string empties;
  for (int i = 0; i < 20; ++i) empties += ",\"\"";
  std::string own8 = "\"C8\",\"p\",\"q\",";
  for (int i = 0; i < 14; ++i) own8 += "\"\",";
  EXPECT_EQ(Lines(Read("CLIMPORT.TXT")),
            (std::vector<std::string>{"\"C1\",\"m\",\"e5\"" + empties, own8 + "\"L5\"" + empties}));
  EXPECT_EQ(Read("RECCOUNT.TXT"), "2\r\n");
  EXPECT_EQ(QuotedValues("\"a\",\"b,c\",\"\""), (std::vector<std::string>{"a", "b,c", ""}));
}

TEST_F(CorvaneTest, DamagedTextFilesNeverCrash) {
  std::mt19937 rng(7);
  auto noise = [&](size_t n) {
    std::string s(n, ' ');
    const char alphabet[] = "\"\",,\r\n\nab\x1a";
    for (char& c : s) c = rng() % 4 ? alphabet[rng() % (sizeof alphabet - 1)] : static_cast<char>(rng() % 256);
    return s;
  };
  for (int round = 0; round < 80; ++round) {
    Write("CLIENT.TXT", noise(rng() % 2000));
    Write("MAIL.TXT", noise(rng() % 2000));
    Write("CORVSYS.TXT", noise(rng() % 600));
    int r = BuildClientImport(kFolder);
    EXPECT_TRUE(r == 0 || r == 4) << r;
    r = BuildStaffLists(kFolder);
    EXPECT_TRUE(r == 0 || r == 4) << r;
  }
  win::ClearMsgBoxTranscript();
}
