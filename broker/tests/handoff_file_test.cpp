// Reading the hand-off file back: the first field, the decoding, and the round trip from the
// writer's quoting; the file in the user work folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "broker/tselector.h"
#include "handoff_writer.h"
#include "shared/errorlog.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace {

TEST(ReadFirstField, QuotedAndUnquotedFields) {
  const struct {
    std::string text;
    bool ok;
    const char* field;
  } cases[] = {
      {"\"abc\"\r\n", true, "abc"},
      {"\"a,b\"\r\n", true, "a,b"},                 // a comma inside the quotes stays
      {"\"line1\r\nline2\"\r\n", true, "line1\r\nline2"},
      {"\"\"\r\n", true, ""},
      {"  \"x\"", true, "x"},
      {"\"unterminated", true, "unterminated"},
      {"plain, rest\r\n", true, "plain"},
      {"plain\r\nsecond", true, "plain"},
      {"plain  \r\n", true, "plain"},
      {"", false, ""},
      {"   ", false, ""},
      {"\r\n", true, ""},
  };
  for (const auto& c : cases) {
    std::string field = "junk";
    EXPECT_EQ(c.ok, tselector::ReadFirstField(c.text, &field)) << c.text;
    EXPECT_EQ(c.field, field) << c.text;
  }
}

TEST(HandOffQuoting, RoundTrip) {
  const struct {
    const char* selection;
    const char* returned;
  } cases[] = {
      {"<Documents><Document Title=\"A\"/></Documents>", "<Documents><Document Title=\"A\"/></Documents>"},
      {"  padded  ", "padded"},
      {"one\r\ntwo", "one two"},
      {"it\xE2\x80\x99s", "it's"},
      {"a\xE2\x80\x94" "b", "a-b"},
      {"pipe|stays a quote", "pipe\"stays a quote"},  // a "|" of the text comes back as a quote
      {"a,b", "a,b"},
  };
  for (const auto& c : cases) {
    std::string file = handoff_test::EncodeHandOffFile(c.selection);
    // one quoted field: no double quote inside the text
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ('"', file.front());
    EXPECT_EQ("\"\r\n", file.substr(file.size() - 3));
    EXPECT_EQ(file.size() - 3, file.find('"', 1)) << file;
    std::string field;
    ASSERT_TRUE(tselector::ReadFirstField(file, &field));
    EXPECT_EQ(c.returned, tselector::DecodeHandOffText(field)) << c.selection;
  }
  EXPECT_EQ("", handoff_test::EncodeHandOffFile("   "));
}

class HandOffFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string lib = prefix.host("C:\\Program Files\\Common Files\\KZM\\AddIns\\KZMCommonLib.dll");
    std::filesystem::create_directories(std::filesystem::path(lib).parent_path());
    std::filesystem::copy_file(testing_support::BuildPath("common/libKZMCommonLib.so"), lib);
    std::string docs;
    ASSERT_TRUE(ErrorLogging::bGetMyDocPathVB(docs)) << "KZMCommonLib.dll is not installed";
    path = docs + "\\Brismoor\\Kitra\\HVX_HVT.txt";
  }
  testing_support::TempPrefix prefix;
  std::string path;
  tselector::KZMTreeSelector selector;
};

TEST_F(HandOffFileTest, SelectionReadFromTheUserWorkFolder) {
  std::string xml = "stale";
  EXPECT_FALSE(selector.ReadHandOffFile(xml));  // no file: the folders are made, nothing read
  EXPECT_EQ("", xml);
  EXPECT_NE(0xFFFFFFFFu, win::GetFileAttributes(path.substr(0, path.size() - 11)));

  ASSERT_TRUE(win::WriteFileBytes(path, handoff_test::EncodeHandOffFile("<selection id=\"7\"/>")));
  EXPECT_TRUE(selector.ReadHandOffFile(xml));
  EXPECT_EQ("<selection id=\"7\"/>", xml);
  EXPECT_TRUE(selector.ReadHandOffFile(xml));  // the file stays
  EXPECT_NE(0xFFFFFFFFu, win::GetFileAttributes(path));

  ASSERT_TRUE(win::WriteFileBytes(path, ""));
  EXPECT_FALSE(selector.ReadHandOffFile(xml));
  EXPECT_EQ("", xml);
  ASSERT_TRUE(win::WriteFileBytes(path, "\"\"\r\n"));
  EXPECT_FALSE(selector.ReadHandOffFile(xml));

  // a folder of that name is no file
  ASSERT_TRUE(win::DeleteFile(path));
  ASSERT_TRUE(win::CreateDirectory(path));
  EXPECT_FALSE(selector.ReadHandOffFile(xml));
}

TEST_F(HandOffFileTest, ADamagedFileIsNoSelectionAndTheUserIsTold) {
  std::string none;
  ASSERT_FALSE(selector.ReadHandOffFile(none));  // makes the folders
  const struct {
    const char* name;
    std::string file;
  } damaged[] = {
      {"cut short", "\"<selection path=|C:\\Jobs\\|><engagement"},
      {"not markup", "\"Audit 2007\"\r\n"},
      {"unquoted", "<selection/>\r\n"},
      {"two fields", "\"<selection/>\",\"<selection/>\"\r\n"},
      {"binary", std::string("\"<sel") + '\0' + "ection/>\"\r\n"},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    win::ClearMsgBoxTranscript();
    ASSERT_TRUE(win::WriteFileBytes(path, d.file));
    std::string xml = "stale";
    EXPECT_FALSE(selector.ReadHandOffFile(xml));
    EXPECT_EQ("", xml) << "no part of a selection is handed on";
    std::vector<win::MsgBoxRecord> boxes = win::ReadMsgBoxTranscript();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("KZM's Kitra", boxes[0].title);
    EXPECT_EQ("The selection could not be read: the file \"" + path +
                  "\" is damaged or incomplete.\r\n\r\nPlease make the selection again.",
              boxes[0].text);
    std::string after;
    ASSERT_TRUE(win::ReadFileBytes(path, &after));
    EXPECT_EQ(d.file, after) << "the file is left as it was";
  }
  // What the writer leaves is read without a word.
  for (const std::string& sound : {std::string("\"<selection/>\"\r\n"), std::string("  \"<a/>\"  \r\n\r\n"),
                                   std::string("\r\n")}) {
    win::ClearMsgBoxTranscript();
    ASSERT_TRUE(win::WriteFileBytes(path, sound));
    std::string xml;
    selector.ReadHandOffFile(xml);
    EXPECT_TRUE(win::ReadMsgBoxTranscript().empty()) << sound;
  }
}

}  // namespace
