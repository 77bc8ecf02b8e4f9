#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doclist/doc_list_builder.h"
#include "fixture.h"
#include "win/ascii_case.h"
#include "win/msgbox.h"
#include "win/registry.h"
#include "xml/dom.h"

namespace {

using doclist_test::Installation;
using doclist_test::kKuvFolder;
using doclist_test::kTejFolder;
using doclist_test::ScriptedBuilder;

struct Answer {
  std::string id, older, path;
};

// The answer read back with a parser: it must be well-formed and hold nothing but the records.
std::vector<Answer> Parse(const std::string& answer) {
  xml::Document doc;
  EXPECT_TRUE(doc.loadXML(answer)) << answer;
  std::vector<Answer> out;
  if (!doc.documentElement()) return out;
  EXPECT_EQ(doc.documentElement().nodeName(), "Records");
  for (xml::Node n = doc.documentElement().firstChild(); n; n = n.nextSibling()) {
    EXPECT_EQ(n.nodeName(), "NewDocument");
    out.push_back({n.getAttribute("ESUniqueID").value_or("?"), n.getAttribute("TemplateIsOlder").value_or("?"),
                   n.text()});
  }
  return out;
}

std::string Record(const std::string& inner) { return "<KZMRollForwardInfo>" + inner + "</KZMRollForwardInfo>"; }
std::string Request(const std::vector<std::string>& records) {
  std::string s = "<Records>";
  for (const auto& r : records) s += Record(r);
  return s + "</Records>";
}

TEST(DocListText, HelpersEscapeAndCompare) {
  EXPECT_EQ(doclist::NewDocumentElement("7", true, "C:\\T\\a.dot"),
            "<NewDocument ESUniqueID=\"7\" TemplateIsOlder=\"y\"><![CDATA[C:\\T\\a.dot]]></NewDocument>");
  EXPECT_EQ(doclist::NewDocumentElement("a&b<c>\"d'e", false, ""),
            "<NewDocument ESUniqueID=\"a&amp;b&lt;c&gt;&quot;d'e\" TemplateIsOlder=\"n\"><![CDATA[]]></NewDocument>");
  EXPECT_EQ(doclist::NewDocumentElement("1", false, "C:\\x]]>y]]>"),
            "<NewDocument ESUniqueID=\"1\" "
            "TemplateIsOlder=\"n\"><![CDATA[C:\\x]]]]><![CDATA[>y]]]]><![CDATA[>]]></NewDocument>");
  EXPECT_EQ(doclist::TrimWhite(" \t2009\r\n "), "2009");
  EXPECT_EQ(win::ToAsciiLower("AP-100 \xC3\x84"), "ap-100 \xC3\x84");
  struct Less {
    const char *a, *b;
    bool less;
  } cases[] = {{"2008", "2009", true}, {"2008", "2008.1", true}, {"", "0", true}, {"2009", "2009", false},
               {"2010", "2009", false}, {"", "", false}, {"a", "B", false}, {"\xC3\xA9", "z", false}};
  for (const Less& c : cases) EXPECT_EQ(doclist::TextLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(DocList, RequestsWithoutRecordsGiveTheEmptyRecordsElement) {
  testing_support::TempPrefix prefix;
  for (const char* request : {"", "<Records/>", "<Records></Records>", "<Other><KZMRollForwardInfo/></Other>",
                              "<Records><KZMRollForwardInfo>", "not xml at all",
                              "<Records><Other/><kzmrollforwardinfo/></Records>"}) {
    doclist::CDocListBuilder b;
    EXPECT_EQ(b.BuildNewDocList(request), "<Records></Records>") << request;
  }
}

TEST(DocList, NoParserObjectGivesAnEmptyAnswerAndAWarning) {
  testing_support::TempPrefix prefix;
  ScriptedBuilder b;
  b.failDom = true;
  EXPECT_EQ(b.BuildNewDocList(Request({"<BookName>TEJ</BookName>"})), "");
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error creating XML Dom object.");
  EXPECT_EQ(boxes[0].title, "KZMKitraUtility");
}

using DocListAnswers = Installation;

TEST_F(DocListAnswers, EveryRecordIsAnsweredInOrder) {
  ScriptedBuilder b;
  b.answer = "Core Package";
  std::string answer = b.BuildNewDocList(
      "<Records>" +
      Record("<ESUniqueID>1</ESUniqueID><BookName>VRAX_TEJ</BookName><TemplateID>AP-100</TemplateID>"
             "<ProductVersion>2008</ProductVersion>") +
      "<Ignored><KZMRollForwardInfo><BookName>TEJ</BookName></KZMRollForwardInfo></Ignored>" +
      Record("<ESUniqueID>2</ESUniqueID><TemplateID>ap-100</TemplateID>") +
      Record("<TemplateID>ap-200</TemplateID><BookName>TEJ</BookName><ESUniqueID>3</ESUniqueID>"
             "<BookName>NONE</BookName><ESUniqueID>second</ESUniqueID>") +
      "</Records>");
  EXPECT_EQ(answer,
            "<Records>"
            "<NewDocument ESUniqueID=\"1\" TemplateIsOlder=\"n\"><![CDATA[C:\\Program Files\\KZM\\TEJ\\2008\\"
            "AP-100 Planning.dot]]></NewDocument>"
            "<NewDocument ESUniqueID=\"2\" TemplateIsOlder=\"n\"><![CDATA[]]></NewDocument>"
            "<NewDocument ESUniqueID=\"3\" TemplateIsOlder=\"n\"><![CDATA[C:\\Program Files\\KZM\\TEJ\\2008\\"
            "AP-200 Risk.dot]]></NewDocument>"
            "</Records>");
  // One question for the product in the whole request.
  EXPECT_EQ(b.questions.size(), 1u);
}

TEST_F(DocListAnswers, BookNamesAndVersions) {
  struct Case {
    const char* record;
    const char* older;
    const char* path;
  } cases[] = {
      // The "VRAX_" prefix is cut only as written.
      {"<BookName>VRAX_TEJ</BookName><TemplateID>ap-100</TemplateID>", "n", "AP-100 Planning.dot"},
      {"<BookName>vrax_TEJ</BookName><TemplateID>ap-100</TemplateID>", "n", ""},
      {"<BookName>VRAX_</BookName><TemplateID>ap-100</TemplateID>", "n", ""},
      {"<BookName>VRAX_VRAX_TEJ</BookName><TemplateID>ap-100</TemplateID>", "n", ""},
      {"<BookName/><TemplateID>ap-100</TemplateID>", "n", ""},
      // Catalogue version against the request's version.
      {"<BookName>TEJ</BookName><TemplateID>ap-100</TemplateID><ProductVersion>2009</ProductVersion>", "y",
       "AP-100 Planning.dot"},
      {"<BookName>TEJ</BookName><TemplateID>ap-100</TemplateID><ProductVersion>2008</ProductVersion>", "n",
       "AP-100 Planning.dot"},
      {"<BookName>TEJ</BookName><TemplateID>ap-100</TemplateID><ProductVersion> 2008.1\t</ProductVersion>", "y",
       "AP-100 Planning.dot"},
      {"<BookName>TEJ</BookName><TemplateID>ap-100</TemplateID><ProductVersion>  </ProductVersion>", "n",
       "AP-100 Planning.dot"},
      // " 2009 " in the catalogue is trimmed before it is compared.
      {"<BookName>TEJ</BookName><TemplateID>ap-200</TemplateID><ProductVersion>2009</ProductVersion>", "n",
       "AP-200 Risk.dot"},
      // Fallback by file name: installed 2008.2 against 2009.1 compares 2008 with 2009.
      {"<BookName>TEJ</BookName><TemplateFile>AP-300 Close.dot</TemplateFile><ProductVersion>2009.1"
       "</ProductVersion>",
       "y", "AP-300 Close.dot"},
      {"<BookName>TEJ</BookName><TemplateID>unknown</TemplateID><TemplateFile>AP-300*.dot</TemplateFile>"
       "<ProductVersion>2008.9</ProductVersion>",
       "n", "AP-300 Close.dot"},
      // Fallback by title when the file name finds nothing.
      {"<BookName>TEJ</BookName><TemplateFile>Gone.dot</TemplateFile><TemplateTitle>APPENDIX B: Letter"
       "</TemplateTitle><ProductVersion>2010</ProductVersion>",
       "y", "B Letter.dot"},
      // The fallback compares the versions whether or not a file was found.
      {"<BookName>TEJ</BookName><TemplateFile>Gone.dot</TemplateFile><ProductVersion>2009.1</ProductVersion>",
       "y", ""},
      {"<BookName>TEJ</BookName><TemplateID>unknown</TemplateID><ProductVersion>2099</ProductVersion>", "y", ""},
      {"<BookName>TEJ</BookName><TemplateFile>Gone.dot</TemplateFile><ProductVersion>2008.9</ProductVersion>",
       "n", ""},
      {"<BookName>TEJ</BookName>", "n", ""},
      // Not installed.
      {"<BookName>NONE</BookName><TemplateFile>AP-300 Close.dot</TemplateFile><ProductVersion>2099"
       "</ProductVersion>",
       "n", ""},
  };
  Touch(kTejFolder, "AP-300 Close.dot");
  Touch(kTejFolder, "B Letter.dot");
  for (const Case& c : cases) {
    ScriptedBuilder b;
    b.answer = "Core Package";
    auto answers = Parse(b.BuildNewDocList(Request({std::string("<ESUniqueID>u</ESUniqueID>") + c.record})));
    ASSERT_EQ(answers.size(), 1u) << c.record;
    EXPECT_EQ(answers[0].older, c.older) << c.record;
    EXPECT_EQ(answers[0].path, *c.path ? kTejFolder + c.path : "") << c.record;
  }
}

TEST_F(DocListAnswers, AFolderWithoutFinalBackslashGetsOne) {
  Touch(kKuvFolder, "KUV-200 Memo.dot");
  win::RegDeleteTree(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\Velmora\\TEJ");  // no successor
  ScriptedBuilder b;
  auto answers = Parse(b.BuildNewDocList(
      Request({"<BookName>VRAX_KUV</BookName><TemplateID>kuv-100</TemplateID>",
               "<BookName>KUV</BookName><TemplateFile>KUV-200 Memo.dot</TemplateFile>"})));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].path, "C:\\Program Files\\KZM\\KUV\\2007\\KUV-100 Planning.dot");
  EXPECT_EQ(answers[1].path, "C:\\Program Files\\KZM\\KUV\\2007\\KUV-200 Memo.dot");
}

TEST_F(DocListAnswers, SuccessorProductAndPackageMapping) {
  // A KUV document while TEJ 2008 is installed: TEJ's catalogue, map and package are used.
  ScriptedBuilder b;
  b.answer = "Not-for-Profit Package";
  auto answers = Parse(b.BuildNewDocList(Request(
      {"<ESUniqueID>a</ESUniqueID><BookName>VRAX_KUV</BookName><TemplateID>AP-100</TemplateID>"
       "<ProductVersion>2008</ProductVersion>",
       "<ESUniqueID>b</ESUniqueID><BookName>TEJ</BookName><TemplateID>ap-100-gov</TemplateID>"})));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].path, kTejFolder + "NP\\AP-100 Planning NP.dot");
  EXPECT_EQ(answers[0].older, "n");
  EXPECT_EQ(answers[1].path, kTejFolder + "NP\\AP-100 Planning NP.dot");
  ASSERT_EQ(b.questions.size(), 1u);
  EXPECT_EQ(b.PackageCache().count("KUV"), 0u);
  EXPECT_EQ(b.PackageCache().at("TEJ"), "Not-for-Profit Package");
}

TEST_F(DocListAnswers, AnyRequestTextGivesAWellFormedAnswer) {
  Touch(kTejFolder, "Odd]]>Path.dot");
  ScriptedBuilder b;
  b.answer = "Core Package";
  const std::string ids[] = {"a&b", "say \"hi\"", "<tag>", "]]>", "tab\there", "line\nbreak", "it's", "&amp;"};
  std::vector<std::string> records;
  for (const auto& id : ids) {
    xml::Document d;  // the ID as the request's text
    records.push_back("<ESUniqueID>" + [&] {
      xml::Node t = d.createTextNode(id);
      return t.xml();
    }() + "</ESUniqueID><BookName>TEJ</BookName><TemplateID>ODD]]&gt;PATH</TemplateID>");
  }
  records.push_back("<BookName>TEJ</BookName><TemplateFile>Odd]]&gt;Path.dot</TemplateFile>");
  records.push_back("<BookName>TEJ'] | //*[@x='</BookName><TemplateID>ap-100' or '1'='1</TemplateID>");
  auto answers = Parse(b.BuildNewDocList(Request(records)));
  ASSERT_EQ(answers.size(), std::size(ids) + 2);
  for (size_t i = 0; i < std::size(ids); ++i) {
    EXPECT_EQ(answers[i].id, ids[i]);
    EXPECT_EQ(answers[i].path, kTejFolder + "Odd]]>Path.dot");
  }
  EXPECT_EQ(answers[std::size(ids)].path, kTejFolder + "Odd]]>Path.dot");
  EXPECT_EQ(answers.back().path, "");
  EXPECT_EQ(answers.back().id, "");
}

TEST_F(DocListAnswers, CancelledPackageChoiceUsesTheCorePackage) {
  ScriptedBuilder b;
  b.cancel = true;
  auto answers = Parse(b.BuildNewDocList(
      Request({"<BookName>TEJ</BookName><TemplateID>ap-100-np</TemplateID>",
               "<BookName>TEJ</BookName><TemplateID>ap-100-gov</TemplateID>"})));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].path, kTejFolder + "AP-100 Planning.dot");
  EXPECT_EQ(answers[1].path, kTejFolder + "AP-100 Planning.dot");
  EXPECT_EQ(b.questions.size(), 1u);
}

}  // namespace
