#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dbase_fixture.h"
#include "kzmcommon/dbase.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/msgbox.h"

using testing_support::TempPrefix;
using namespace kzmcommon;
using dbase_fixture::FieldSpec;
using dbase_fixture::Record;
using dbase_fixture::Table;

namespace {

const char* const kFolder = "C:\\corv";

std::string Read(const std::string& path) {
  std::string data;
  return win::ReadFileBytes(path, &data) ? data : "<missing>";
}

// The boxes shown since the last call, as "code/line" texts.
std::vector<std::string> Boxes() {
  std::vector<std::string> out;
  for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript()) {
    EXPECT_EQ(r.title, "Corvane DLL");
    EXPECT_EQ(r.buttons, win::vbInformation | win::vbOKOnly);
    out.push_back(r.text);
  }
  win::ClearMsgBoxTranscript();
  return out;
}

std::string Box(int code, int line) {
  return "An import error " + std::to_string(code) + " at line " + std::to_string(line) + " has occurred.";
}

const std::vector<FieldSpec> kFields = {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"SINCE", 'D', 8}, {"NUM", 'N', 3}};

}  // namespace

class DbaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::CreateDirectory(kFolder));
    win::ClearMsgBoxTranscript();
  }
  void WriteTable(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(win::WriteFileBytes(JoinFolder(kFolder, name), bytes));
  }
  TempPrefix prefix;
};

TEST_F(DbaseTest, ExportsRecordsDatesAndRejects) {
  std::string control = Record(kFields, {"CTL", "X", "", "1"});
  control[5] = '\x07';
  std::string high = Record(kFields, {"HIGH,ONE", "Y", "", "2"});
  high[12] = static_cast<char>(0x80);
  WriteTable("clients.dbf", Table(kFields, {
                                               Record(kFields, {"ALICE", "SPRINGFI", "20011231", "5"}),
                                               Record(kFields, {"GONE", "", "", ""}, true),
                                               Record(kFields, {"  BOB \"Q\"", "ALBANY", "", "12"}),
                                               Record(kFields, {}),  // blanks only
                                               control,
                                               high,
                                               Record(kFields, {"ZED", "A\"B", "19990102", ""}),
                                           }));
  EXPECT_EQ(nVerIrudez(kFolder, "clients.dbf", "*"), 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Read("C:\\corv\\CLIENTS.TXT"),
            "\"ALICE\",\"SPRINGFI\",\"12-31-2001\",\"5\"\r\n"
            "\"BOB 'Q'\",\"ALBANY\",\"\",\"12\"\r\n"
            "\"ZED\",\"A'B\",\"01-02-1999\",\"\"\r\n");
  // Rejected records by their number (the deleted one counts), the table name as passed, filled to
  // 12 places, and the first column's field with control characters and commas as blanks.
  EXPECT_EQ(Read("C:\\corv\\ERROR.TXT"),
            "Record #       3 clients.dbf            \r\n"
            "Record #       4 clients.dbf  CTL       \r\n"
            "Record #       5 clients.dbf  HIGH ONE  \r\n");
  EXPECT_EQ(Read("C:\\corv\\RECCOUNT.TXT"), "7\r\n");

  // Another column order; the error file and the counts grow.
  EXPECT_EQ(nVerIrudez("C:\\corv\\", "CLIENTS.DBF", "2,1"), 0);
  EXPECT_EQ(Read("C:\\corv\\CLIENTS.TXT"), "\"SPRINGFI\",\"ALICE\"\r\n\"ALBANY\",\"BOB 'Q'\"\r\n\"A'B\",\"ZED\"\r\n");
  EXPECT_EQ(Read("C:\\corv\\RECCOUNT.TXT"), "7\r\n7\r\n");
  std::string errors = Read("C:\\corv\\ERROR.TXT");
  EXPECT_EQ(errors.size(), 3u * 42u + 3u * 40u);  // the second run logs column 2, 8 wide
  EXPECT_NE(errors.find("Record #       4 CLIENTS.DBF  X       \r\n"), std::string::npos);
}

TEST_F(DbaseTest, JoinedColumnsAndTheZeroRule) {
  std::vector<FieldSpec> f = {{"A", 'C', 2}, {"B", 'C', 2}, {"YEAR", 'C', 4}, {"MONTH", 'N', 2}, {"DAY", 'N', 2}};
  WriteTable("SERVICE.DBF", Table(f, {Record(f, {"A", "B", "2001", "5", "17"}), Record(f, {"C", "D", "2002", "11", ""})}));
  EXPECT_EQ(nVerIrudez(kFolder, "SERVICE.DBF", "1,2,-3,4"), 0);
  EXPECT_EQ(Read("C:\\corv\\SERVICE.TXT"), "\"A\",\"B\",\"200105\"\r\n\"C\",\"D\",\"200211\"\r\n");
  EXPECT_EQ(nVerIrudez(kFolder, "SERVICE.DBF", "-3,-4,5"), 0);
  EXPECT_EQ(Read("C:\\corv\\SERVICE.TXT"), "\"20010517\"\r\n\"200211\"\r\n");
  EXPECT_EQ(nVerIrudez(kFolder, "SERVICE.DBF", "1,-2"), 0);  // a joined last column is closed too
  EXPECT_EQ(Read("C:\\corv\\SERVICE.TXT"), "\"A\",\"B\"\r\n\"C\",\"D\"\r\n");
  EXPECT_EQ(nVerIrudez(kFolder, "SERVICE.DBF", "2,0,1"), 0);  // 0 ends the list
  EXPECT_EQ(Read("C:\\corv\\SERVICE.TXT"), "\"B\"\r\n\"D\"\r\n");
}

TEST_F(DbaseTest, EmptyTableAndFirm) {
  WriteTable("EMPTY.DBF", Table(kFields, {}));
  EXPECT_EQ(nVerIrudez(kFolder, "EMPTY.DBF", "*"), 0);
  EXPECT_EQ(Read("C:\\corv\\EMPTY.TXT"), "");
  EXPECT_EQ(Read("C:\\corv\\RECCOUNT.TXT"), "0\r\n");

  std::vector<FieldSpec> f = {{"ID", 'C', 3}, {"FIRM", 'C', 10}, {"TOWN", 'C', 6}, {"ST", 'C', 2}};
  WriteTable("FIRM.DBF", Table(f, {Record(f, {"1", "SMITH CPA", "ERIE", "PA"})}));
  EXPECT_EQ(nCorvaneFirm(kFolder), 0);
  EXPECT_EQ(Read("C:\\corv\\FIRM.TXT"), "\"SMITH CPA\",\"ERIE\",\"PA\"\r\n");
}

TEST_F(DbaseTest, FailureCodesAndTheirBoxes) {
  std::string good = Table(kFields, {Record(kFields, {"ALICE", "X", "", "1"}), Record(kFields, {"BOB", "Y", "", "2"})});
  WriteTable("GOOD.DBF", good);
  WriteTable("NODOT", good);
  WriteTable("SHORTHDR.DBF", good.substr(0, 20));
  WriteTable("NOEND.DBF", good.substr(0, 32 + 40));  // descriptors without their end
  WriteTable("SHORTREC.DBF", good.substr(0, good.size() - 1 - 10));
  std::string wide = good;
  wide[32 + 16] = static_cast<char>(200);  // a field longer than the record
  WriteTable("WIDE.DBF", wide);

  struct Case {
    const char* table;
    const char* columns;
    int code, line;
  } cases[] = {
      {"NODOT", "*", 1, 1214},        {"MISSING.DBF", "*", 2, 1221}, {"SHORTHDR.DBF", "*", 3, 1244},
      {"NOEND.DBF", "*", 3, 1244},    {"WIDE.DBF", "*", 3, 1244},    {"GOOD.DBF", "1,5", 3, 1296},
      {"GOOD.DBF", "-9,1", 3, 1296},  {"SHORTREC.DBF", "*", 5, 1325},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nVerIrudez(kFolder, c.table, c.columns), c.code) << c.table;
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box(c.code, c.line)}) << c.table;
  }
  // A record that comes short: the records before it are written, the count was appended.
  EXPECT_EQ(Read("C:\\corv\\SHORTREC.TXT"), "\"ALICE\",\"X\",\"\",\"1\"\r\n");
  EXPECT_EQ(Read("C:\\corv\\RECCOUNT.TXT"), "2\r\n");
  // A table whose records end early (fewer than its count) simply ends.
  WriteTable("FEWER.DBF", good.substr(0, good.size() - 1 - 30) + "\x1A");
  EXPECT_EQ(nVerIrudez(kFolder, "FEWER.DBF", "1"), 0);
  EXPECT_EQ(Read("C:\\corv\\FEWER.TXT"), "\"ALICE\"\r\n");
}

TEST_F(DbaseTest, TextFileIsNamedFromTheTableNameNotTheFolder) {
  ASSERT_TRUE(win::CreateDirectory("C:\\data.v2"));
  ASSERT_TRUE(win::CreateDirectory("C:\\data.v2\\corv"));
  ASSERT_TRUE(win::WriteFileBytes("C:\\data.v2\\corv\\CLIENT.DBF", Table(kFields, {Record(kFields, {"A"})})));
  EXPECT_EQ(nVerIrudez("C:\\data.v2\\corv", "CLIENT.DBF", "1"), 0);
  EXPECT_EQ(Read("C:\\data.v2\\corv\\CLIENT.TXT"), "\"A\"\r\n");
  EXPECT_EQ(win::GetFileAttributes("C:\\DATA.TXT"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(TextFilePath("C:\\A.B\\C\\X.DBF"), "C:\\A.B\\C\\X.TXT");
  EXPECT_EQ(TextFilePath("C:\\A.B\\C\\NODOT"), "");
  EXPECT_EQ(JoinFolder("C:\\x\\", "F"), "C:\\x\\F");
  EXPECT_EQ(JoinFolder("C:\\x", "F"), "C:\\x\\F");
}

TEST_F(DbaseTest, BufferedLayer) {
  // Text mode reads CR LF as LF; lines longer than the size come in pieces.
  ASSERT_TRUE(win::WriteFileBytes("C:\\corv\\t.txt", "one\r\ntwo\rthree\nfour"));
  ImportFile f;
  ASSERT_TRUE(f.Open("C:\\corv\\t.txt", "rt"));
  std::string line;
  ASSERT_TRUE(f.ReadLine(384, &line));
  EXPECT_EQ(line, "one\n");
  ASSERT_TRUE(f.ReadLine(6, &line));
  EXPECT_EQ(line, "two\rt");
  ASSERT_TRUE(f.ReadLine(384, &line));
  EXPECT_EQ(line, "hree\n");
  EXPECT_EQ(f.ReadChar(), 'f');
  ASSERT_TRUE(f.ReadLine(384, &line));
  EXPECT_EQ(line, "our");
  EXPECT_FALSE(f.ReadLine(384, &line));
  EXPECT_FALSE(f.error());
  EXPECT_EQ(f.Seek(5, 0), 5);
  EXPECT_EQ(f.ReadChar(), 't');
  EXPECT_EQ(f.Seek(-6, 1), 0);
  EXPECT_EQ(f.Seek(-1, 1), -1);
  char block[8];
  EXPECT_EQ(f.ReadBlock(block, 5), 4);  // "one\r\n" gives "one\n"
  EXPECT_EQ(std::string(block, 4), "one\n");
  EXPECT_FALSE(f.error());
  EXPECT_EQ(f.Seek(3, 0), 3);
  EXPECT_EQ(f.ReadChar(), '\n');  // CR LF as one LF
  EXPECT_EQ(f.Seek(8, 0), 8);
  EXPECT_EQ(f.ReadChar(), '\r');  // a CR before another byte stays, the byte is left unread
  EXPECT_EQ(f.ReadChar(), 't');
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Close(), -1);

  // Writing across the 16,384-byte buffer, appending, and the slot table's eight places.
  std::string big(40000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  {
    ImportFile w;
    ASSERT_TRUE(w.Open("C:\\corv\\big.bin", "wb"));
    EXPECT_EQ(w.Write(big.data(), 30000), 30000);
    EXPECT_EQ(w.WriteText("\n"), 0);
    EXPECT_EQ(w.Close(), 0);
    ImportFile a;
    ASSERT_TRUE(a.Open("C:\\corv\\big.bin", "ab"));
    EXPECT_EQ(a.Write(big.data() + 30000, 10000), 10000);
  }
  EXPECT_EQ(Read("C:\\corv\\big.bin"), big.substr(0, 30000) + "\r\n" + big.substr(30000));
  ImportFile r;
  ASSERT_TRUE(r.Open("C:\\corv\\big.bin", "rb"));
  std::string back(40002, '\0');
  EXPECT_EQ(r.Read(back.data(), 50000), 40002);
  EXPECT_EQ(r.Seek(16380, 0), 16380);
  char c4[4];
  EXPECT_EQ(r.Read(c4, 4), 4);
  EXPECT_EQ(std::string(c4, 4), big.substr(16380, 4));

  std::vector<std::unique_ptr<ImportFile>> many;
  for (int i = 0; i < 7; ++i) {  // r holds one slot
    many.push_back(std::make_unique<ImportFile>());
    EXPECT_TRUE(many.back()->Open("C:\\corv\\big.bin", "rb")) << i;
  }
  ImportFile ninth;
  EXPECT_FALSE(ninth.Open("C:\\corv\\big.bin", "rb"));
  EXPECT_FALSE(ninth.Open("C:\\corv\\never-created.txt", "wt"));
  EXPECT_EQ(win::GetFileAttributes("C:\\corv\\never-created.txt"), win::INVALID_FILE_ATTRIBUTES);
  many.clear();
  EXPECT_TRUE(ninth.Open("C:\\corv\\big.bin", "rb"));
}

TEST_F(DbaseTest, WriteFailuresAreReported) {
  ImportFile full;
  ASSERT_TRUE(full.Open("Z:\\dev\\full", "wb"));
  EXPECT_EQ(full.Write("abc", 3), 3);  // held in the buffer
  EXPECT_EQ(full.Close(), -1);          // the flush fails
  ImportFile full2;
  ASSERT_TRUE(full2.Open("Z:\\dev\\full", "wt"));
  std::string big(20000, 'x');
  EXPECT_EQ(full2.WriteText(big), -1);
  EXPECT_TRUE(full2.error());
}

TEST_F(DbaseTest, DamagedTablesNeverCrash) {
  std::vector<FieldSpec> f = {{"A", 'C', 5}, {"D", 'D', 8}, {"N", 'N', 4}};
  std::vector<std::string> records;
  for (int i = 0; i < 20; ++i) records.push_back(Record(f, {"R" + std::to_string(i), "20200101", std::to_string(i)}));
  std::string good = Table(f, records);
  for (size_t cut = 0; cut < good.size(); cut += 5) {
    WriteTable("T.DBF", good.substr(0, cut));
    int r = nVerIrudez(kFolder, "T.DBF", "*");
    EXPECT_TRUE(r == 0 || r == 3 || r == 5) << cut << " " << r;
  }
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = good;
    int flips = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = static_cast<char>(rng() % 256);
    if (round % 4 == 0) bytes.resize(rng() % bytes.size());
    WriteTable("T.DBF", bytes);
    const char* lists[] = {"*", "1,2,3", "-1,2", "3,-2,-1", "300", "1,-1,1,-1"};
    int r = nVerIrudez(kFolder, "T.DBF", lists[round % std::size(lists)]);
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 6);
  }
  win::ClearMsgBoxTranscript();
}
