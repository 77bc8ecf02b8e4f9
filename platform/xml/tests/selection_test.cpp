#include <gtest/gtest.h>

#include "vb/error.h"
#include "xml/dom.h"

namespace {

using xml::Document;
using xml::Node;

const char* kTickmarks =
    "<KZMTickmarks><Settings Version='2'/><Options AlignOnEmptyCell='Left' ZMRAlignOnEmptyCell='Right'/>"
    "<KZMTickmark><Tick>a.bmp</Tick><Caption><![CDATA[First]]></Caption></KZMTickmark>"
    "<KZMTickmark><Tick>it's.bmp</Tick><Caption>Second</Caption></KZMTickmark>"
    "<KZMTickmark><Tick>q\"'.bmp</Tick><Caption>Third</Caption></KZMTickmark>"
    "</KZMTickmarks>";

Document XPathDoc(const char* text) {
  Document doc;
  doc.setProperty("SelectionLanguage", "XPath");
  EXPECT_TRUE(doc.loadXML(text));
  return doc;
}

TEST(XmlSelection, XPathQueries) {
  Document doc = XPathDoc(kTickmarks);
  EXPECT_EQ(doc.selectSingleNode("//Settings").getAttribute("Version").value_or(""), "2");
  EXPECT_EQ(doc.selectNodes("//KZMTickmark").length(), 3);
  EXPECT_EQ(doc.selectSingleNode("//KZMTickmark[Tick = 'a.bmp']/Caption").text(), "First");
  EXPECT_EQ(doc.selectNodes("KZMTickmarks/KZMTickmark[1]").item(0).selectSingleNode("Tick").text(), "a.bmp");
  EXPECT_TRUE(doc.selectSingleNode("//Nope").isNothing());
  // Context node.
  Node second = doc.selectNodes("//KZMTickmark").item(1);
  EXPECT_EQ(second.selectSingleNode("Caption").text(), "Second");
  EXPECT_EQ(second.selectSingleNode("..").nodeName(), "KZMTickmarks");
  EXPECT_EQ(doc.selectSingleNode("//Options/@ZMRAlignOnEmptyCell").text(), "Right");
}

// A plain child name (answered without the XPath engine) selects what the child axis selects: the
// element children of that name in no namespace, in document order, case and all.
TEST(XmlSelection, PlainChildNamesSelectAsTheChildAxis) {
  Document doc = XPathDoc(
      "<R><Name>1</Name><x:Name xmlns:x='urn:x'>ns</x:Name><Name xmlns='urn:d'>default ns</Name><Sub><Name>deep</Name>"
      "</Sub>Name<name>lower</name><Name a='Name'>2</Name><Item-2>i</Item-2><a.b>d</a.b><?Name pi?><!--Name--></R>");
  Node r = doc.selectSingleNode("R");
  for (const char* name : {"Name", "name", "Item-2", "a.b", "Sub", "R", "Nope"}) {
    xml::NodeList fast = r.selectNodes(name);
    xml::NodeList axis = r.selectNodes(std::string("child::") + name);
    ASSERT_EQ(fast.length(), axis.length()) << name;
    for (long i = 0; i < fast.length(); ++i) EXPECT_EQ(fast.item(i).xml(), axis.item(i).xml()) << name << i;
  }
  EXPECT_EQ(r.selectNodes("Name").length(), 2);
  EXPECT_EQ(doc.selectNodes("R").length(), 1);
  EXPECT_EQ(r.selectSingleNode("Name").text(), "1");
  EXPECT_EQ(r.selectSingleNode("Sub").selectSingleNode("Name").text(), "deep");
}

TEST(XmlSelection, XPathErrorsRaise) {
  Document doc = XPathDoc(kTickmarks);
  EXPECT_THROW(doc.selectNodes("//KZMTickmark[Tick = 'it's.bmp']"), vb::Error);
  EXPECT_THROW(doc.selectNodes("count(//KZMTickmark)"), vb::Error);
  EXPECT_THROW(doc.selectNodes("//Settings[$undefined]"), vb::Error);
}

// Values from outside reach a query only as variables or quoted literals.
TEST(XmlSelection, VariablesAndLiteralsMatchAnyText) {
  Document doc = XPathDoc(kTickmarks);
  for (const char* tick : {"a.bmp", "it's.bmp", "q\"'.bmp"}) {
    SCOPED_TRACE(tick);
    Node byVar = doc.selectSingleNode("//KZMTickmark[Tick = $tick]", {{"tick", tick}});
    ASSERT_TRUE(byVar);
    EXPECT_EQ(byVar.selectSingleNode("Tick").text(), tick);
    Node byLiteral = doc.selectSingleNode("//KZMTickmark[Tick = " + xml::Literal(tick) + "]");
    EXPECT_EQ(byLiteral, byVar);
  }
  // An injection attempt is only a text that matches nothing.
  EXPECT_EQ(doc.selectNodes("//KZMTickmark[Tick = $t]", {{"t", "x' or '1'='1"}}).length(), 0);
  EXPECT_EQ(doc.selectNodes("//KZMTickmark[Tick = " + xml::Literal("x' or '1'='1") + "]").length(), 0);
}

TEST(XmlSelection, LiteralForms) {
  EXPECT_EQ(xml::Literal("abc"), "'abc'");
  EXPECT_EQ(xml::Literal("it's"), "\"it's\"");
  EXPECT_EQ(xml::Literal("a\"b'c"), "concat('a\"b', \"'\", 'c')");
  EXPECT_EQ(xml::Literal("'"), "\"'\"");
  EXPECT_EQ(xml::Literal(""), "''");
}

struct PatternCase {
  const char* pattern;
  const char* xpath;
};

TEST(XmlSelection, PatternTranslation) {
  const PatternCase cases[] = {
      {"Records/KZMRollForwardInfo[0]", "Records/KZMRollForwardInfo[1]"},
      {"KZMRollForwardInfo[2]/BookName", "KZMRollForwardInfo[3]/BookName"},
      {"//Doc[@Id = 'x']", "//Doc[@Id = 'x']"},
      {"//Doc[@Id $eq$ 'x' $and$ @Package $ne$ 'y']", "//Doc[@Id = 'x' and @Package != 'y']"},
      {"a[b $or$ c]", "a[b or c]"},
      {"a[$not$ @x]", "a[not(@x)]"},
      {"a[not(@x)]", "a[not(@x)]"},
      {"a[end()]", "a[last()]"},
      {"a[index() $lt$ 2]", "a[(position() - 1) < 2]"},
      {"a[@n $ieq$ 'X']",
       "a[translate(@n, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') = "
       "translate('X', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')]"},
      {"a[nodeName() = 'a']", "a[name() = 'a']"},
      {"*/text()", "*/text()"},
      {"a/pi()", "a/processing-instruction()"},
      {"a/textnode()", "a/text()"},
      {"/", "/"},
      {"/r/@*", "/r/@*"},
      {"a | b", "a | b"},
      {"a[b = $v]", "a[b = $v]"},
      {"a[0][@k]", "a[1][@k]"},
      {"a[@k][0]", "a[@k][1]"},
      {"a[b[0] = 'x']", "a[b[1] = 'x']"},
      {"a[@q = \"it's\"]", "a[@q = \"it's\"]"},
      {"a!nodeName()", "name(a)"},
  };
  for (const auto& c : cases) EXPECT_EQ(xml::TranslatePattern(c.pattern), c.xpath) << c.pattern;
  for (const char* bad : {"a[", "a[0", "a]", "'x", "a[foo()]", "a/bogus()", "@", "a[$all$ b]"})
    EXPECT_THROW(xml::TranslatePattern(bad), vb::Error) << bad;
}

TEST(XmlSelection, DefaultLanguageCountsPositionsFromZero) {
  Document doc;  // default selection language
  ASSERT_TRUE(doc.loadXML(
      "<Records><KZMRollForwardInfo><BookName>A</BookName></KZMRollForwardInfo>"
      "<KZMRollForwardInfo/><KZMRollForwardInfo><BookName>C</BookName><BookName>D</BookName>"
      "</KZMRollForwardInfo></Records>"));
  EXPECT_EQ(doc.selectNodes("Records/KZMRollForwardInfo").length(), 3);
  EXPECT_EQ(doc.selectSingleNode("Records/KZMRollForwardInfo[0]/BookName").text(), "A");
  EXPECT_TRUE(doc.selectSingleNode("Records/KZMRollForwardInfo[1]/BookName").isNothing());
  EXPECT_EQ(doc.selectSingleNode("Records/KZMRollForwardInfo[2]/BookName[1]").text(), "D");
  EXPECT_TRUE(doc.selectSingleNode("Records/KZMRollForwardInfo[3]").isNothing());
  EXPECT_EQ(doc.selectSingleNode("Records/KZMRollForwardInfo[end()]/BookName").text(), "C");
  EXPECT_EQ(doc.selectNodes("//BookName[. $ieq$ 'c']").length(), 1);
  // The same query in XPath counts from 1.
  doc.setProperty("SelectionLanguage", "XPath");
  EXPECT_TRUE(doc.selectSingleNode("Records/KZMRollForwardInfo[3]/BookName").isNothing() == false);
  EXPECT_EQ(doc.selectSingleNode("Records/KZMRollForwardInfo[1]/BookName").text(), "A");
}

TEST(XmlSelection, DefaultLanguageTakesVariables) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<m><g><Doc Id='1' Package='P'/><Doc Id='2' Package=\"Q'x\"/></g></m>"));
  Node d = doc.selectSingleNode("//Doc[@Package $eq$ $p]", {{"p", "Q'x"}});
  ASSERT_TRUE(d);
  EXPECT_EQ(d.getAttribute("Id").value_or(""), "2");
}

}  // namespace
