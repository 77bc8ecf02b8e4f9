// Files the hosts refuse: each gives the host's error and leaves the file as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "office/document_file.h"
#include "testing/temp_prefix.h"
#include "win/files.h"

namespace {

using office::DocumentFile;
using office::DocumentKind;
using office::FileError;
using office::FileProblem;
using office::Host;

const char* kOfficeNs = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"";

std::string FlatDocument(const std::string& mime, const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document ") + kOfficeNs +
         " office:version=\"1.2\" office:mimetype=\"" + mime + "\">" + body + "</office:document>";
}

const std::string kTextMime = "application/vnd.oasis.opendocument.text";
const std::string kSheetMime = "application/vnd.oasis.opendocument.spreadsheet";

std::string BillionLaughs() {
  std::string s = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    s += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) s += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    s += "\">\n";
  }
  return s + "]>\n<office:document " + kOfficeNs + ">&lol9;</office:document>";
}

// A zip archive of stored entries (local headers and the central directory; the sizes are what the
// readers look at least).
std::string Zip(const std::vector<std::string>& names) {
  auto u16 = [](std::size_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
  const std::string body = "<x/>";
  std::string local, central;
  for (const std::string& n : names) {
    const std::size_t offset = local.size();
    const std::string sizes = std::string(4, '\0') + u16(body.size()) + std::string(2, '\0') + u16(body.size()) + std::string(2, '\0');
    local += std::string("PK\x03\x04\x14\0\0\0\0\0\0\0\0\0", 14) + sizes + u16(n.size()) + u16(0) + n + body;
    central += std::string("PK\x01\x02\x14\0\x14\0\0\0\0\0\0\0\0\0", 16) + sizes + u16(n.size()) + std::string(12, '\0') +
               u16(offset) + u16(0) + n;
  }
  return local + central + std::string("PK\x05\x06", 4) + std::string(4, '\0') + u16(names.size()) + u16(names.size()) +
         u16(central.size()) + u16(0) + u16(local.size()) + u16(0) + u16(0);
}

std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

struct Case {
  const char* what;
  std::string bytes;
  Host host;
  FileProblem problem;
};

std::vector<Case> Cases() {
  std::string good = DocumentFile::New(DocumentKind::Text)->Serialize();
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  return {
      {"empty file", "", Host::Word, FileProblem::NotXml},
      {"plain text", "Dear client,\r\nplease find attached", Host::Word, FileProblem::NotXml},
      {"binary with NULs", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12), Host::Word,
       FileProblem::NotXml},
      {"truncated document", good.substr(0, good.size() / 2), Host::Word, FileProblem::NotXml},
      {"truncated document in Excel", good.substr(0, good.size() - 3), Host::Excel, FileProblem::NotXml},
      {"zipped package", std::string("PK\x03\x04\x14\0\0\0\0\0mimetypeapplication/vnd.oasis.opendocument.text", 58),
       Host::Word, FileProblem::Package},
      {"Office Open XML document", Zip({"_rels/.rels", "docProps/core.xml", "word/document.xml", "[Content_Types].xml"}),
       Host::Word, FileProblem::OfficeOpenXml},
      {"Office Open XML workbook in Excel", Zip({"[Content_Types].xml", "xl/workbook.xml"}), Host::Excel,
       FileProblem::OfficeOpenXml},
      {"zip of other files", Zip({"readme.txt", "letter.txt"}), Host::Word, FileProblem::Archive},
      {"entity bomb", BillionLaughs(), Host::Word, FileProblem::Doctype},
      {"external entity",
       "<?xml version=\"1.0\"?><!-- c --><?pi x?>\n<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
       "<office:document " + std::string(kOfficeNs) + ">&x;</office:document>",
       Host::Excel, FileProblem::Doctype},
      {"entity bomb in UTF-16", Utf16Le(BillionLaughs()), Host::Word, FileProblem::Doctype},
      {"nesting 100000 deep", "<?xml version=\"1.0\"?>" + deep, Host::Word, FileProblem::NotXml},
      {"foreign XML", "<?xml version=\"1.0\"?><html><body>x</body></html>", Host::Word, FileProblem::Foreign},
      {"document in another namespace", "<office:document xmlns:office=\"urn:other\" office:mimetype=\"" +
       kTextMime + "\"><office:body><office:text/></office:body></office:document>", Host::Word,
       FileProblem::Foreign},
      {"content part of a package", "<office:document-content " + std::string(kOfficeNs) +
       "><office:body><office:text/></office:body></office:document-content>", Host::Word, FileProblem::Foreign},
      {"presentation", FlatDocument("application/vnd.oasis.opendocument.presentation",
                                    "<office:body><office:presentation/></office:body>"),
       Host::Word, FileProblem::Foreign},
      {"no mimetype", FlatDocument("", "<office:body><office:text/></office:body>"), Host::Word,
       FileProblem::Foreign},
      {"no body", FlatDocument(kTextMime, "<office:meta/>"), Host::Word, FileProblem::Foreign},
      {"body of the other kind", FlatDocument(kTextMime, "<office:body><office:spreadsheet/></office:body>"),
       Host::Word, FileProblem::Foreign},
      {"spreadsheet opened in Word", FlatDocument(kSheetMime, "<office:body><office:spreadsheet/></office:body>"),
       Host::Word, FileProblem::WrongHost},
      {"text opened in Excel", good, Host::Excel, FileProblem::WrongHost},
  };
}

TEST(DocumentFileBadInput, RefusedWithTheHostsErrorAndTheFileUnchanged) {
  testing_support::TempPrefix prefix;
  ASSERT_TRUE(win::CreateDirectory("C:\\bad"));
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const char* path = c.host == Host::Word ? "C:\\bad\\Letter.doc" : "C:\\bad\\Book.xls";
    ASSERT_TRUE(win::WriteFileBytes(path, c.bytes));
    win::FileTime before = 0;
    ASSERT_TRUE(win::GetFileTime(path, &before));
    try {
      DocumentFile::Load(path, c.host);
      ADD_FAILURE() << "loaded";
    } catch (const FileError& e) {
      EXPECT_EQ(e.problem(), c.problem);
      if (c.host == Host::Word) {
        EXPECT_EQ(e.number(), c.problem == FileProblem::NotFound ? 5174 : 5792);
        EXPECT_EQ(e.source(), "Microsoft Word");
      } else {
        EXPECT_EQ(e.number(), 1004);
        EXPECT_EQ(e.source(), "Microsoft Excel");
      }
      EXPECT_NE(e.description().find(path), std::string::npos) << e.description();
      // a package is named as what it is
      if (c.problem == FileProblem::OfficeOpenXml) {
        EXPECT_NE(e.description().find("Office Open XML"), std::string::npos);
      }
      if (c.problem == FileProblem::Archive) {
        EXPECT_EQ(e.description().find("OpenDocument file"), std::string::npos);
      }
    }
    std::string after;
    ASSERT_TRUE(win::ReadFileBytes(path, &after));
    EXPECT_EQ(after, c.bytes);
    win::FileTime time = 0;
    ASSERT_TRUE(win::GetFileTime(path, &time));
    EXPECT_EQ(time, before);
    // Parsed from memory, the same answer.
    try {
      DocumentFile::Parse(c.bytes, c.host, "memory");
      ADD_FAILURE() << "parsed";
    } catch (const FileError& e) {
      EXPECT_EQ(e.problem(), c.problem);
    }
  }
}

TEST(DocumentFileBadInput, MissingFileFolderAndTooLargeFile) {
  testing_support::TempPrefix prefix;
  ASSERT_TRUE(win::CreateDirectory("C:\\docs"));
  auto problemOf = [](const char* path, Host host) {
    try {
      DocumentFile::Load(path, host);
    } catch (const FileError& e) {
      return std::make_pair(e.problem(), e.number());
    }
    return std::make_pair(FileProblem::WriteFailed, 0L);
  };
  EXPECT_EQ(problemOf("C:\\docs\\None.doc", Host::Word), std::make_pair(FileProblem::NotFound, 5174L));
  EXPECT_EQ(problemOf("C:\\docs\\None.xls", Host::Excel), std::make_pair(FileProblem::NotFound, 1004L));
  EXPECT_EQ(problemOf("C:\\docs", Host::Word), std::make_pair(FileProblem::NotFound, 5174L));
  EXPECT_EQ(problemOf("C:\\..\\..\\etc\\passwd", Host::Word).first, FileProblem::NotFound);
  // Larger than the limit: refused from its size, never read (a sparse file).
  std::string big = prefix.host("C:\\docs\\Big.doc");
  ASSERT_TRUE(win::WriteFileBytes("C:\\docs\\Big.doc", ""));
  ASSERT_EQ(::truncate(big.c_str(), office::kMaxFileBytes + 1), 0);
  EXPECT_EQ(problemOf("C:\\docs\\Big.doc", Host::Word), std::make_pair(FileProblem::TooLarge, 5792L));
}

TEST(DocumentFileBadInput, AFailedSaveLeavesTheTargetAsItWasAndNoTemporaryFile) {
  testing_support::TempPrefix prefix;
  ASSERT_TRUE(win::CreateDirectory("C:\\docs"));
  auto doc = DocumentFile::New(DocumentKind::Text);
  auto sheet = DocumentFile::New(DocumentKind::Spreadsheet);
  ASSERT_TRUE(win::WriteFileBytes("C:\\docs\\ReadOnly.doc", "old"));
  ASSERT_TRUE(win::SetFileAttributes("C:\\docs\\ReadOnly.doc", win::FILE_ATTRIBUTE_READONLY));
  struct Case {
    const DocumentFile* file;
    const char* path;
    long number;
  } cases[] = {
      {doc.get(), "C:\\docs\\ReadOnly.doc", 5487},
      {sheet.get(), "C:\\docs\\ReadOnly.doc", 1004},
      {doc.get(), "C:\\docs\\Missing Folder\\New.doc", 5487},
      {doc.get(), "C:\\docs", 5487},
      {sheet.get(), "Q:\\Book.xls", 1004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      c.file->Save(c.path);
      ADD_FAILURE() << "saved";
    } catch (const FileError& e) {
      EXPECT_EQ(e.problem(), FileProblem::WriteFailed);
      EXPECT_EQ(e.number(), c.number);
    }
  }
  std::string old;
  ASSERT_TRUE(win::ReadFileBytes("C:\\docs\\ReadOnly.doc", &old));
  EXPECT_EQ(old, "old");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(prefix.host("C:\\docs"))) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"ReadOnly.doc"});
}

}  // namespace
