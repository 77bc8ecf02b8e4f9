// Text and attribute values written with the XML escapes read back as they were, by hand and
// through the DOM's own writer.
#include <gtest/gtest.h>

#include <string>

#include "win/xml_escape.h"
#include "xml/dom.h"

namespace {

const char* const kValues[] = {
    "plain",
    "a & b < c > d",
    "say \"hi\" 'there'",
    "line\r\nbreak\tand tab",
    "\rleading return",
    "end]]>of CDATA",
    "&amp; stays text",
    "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E",  // non-ASCII, a four-byte character
};

TEST(XmlEscape, TextAndAttributeValuesReadBackAsWritten) {
  for (const char* value : kValues) {
    SCOPED_TRACE(value);
    const std::string text =
        std::string("<a v=\"") + win::EscapeXmlAttribute(value) + "\">" + win::EscapeXmlText(value) + "</a>";
    xml::Document doc;
    ASSERT_TRUE(doc.loadXML(text)) << text;
    EXPECT_EQ(doc.documentElement().getAttribute("v").value_or("?"), value);
    EXPECT_EQ(doc.documentElement().text(), value);

    // CDATA holds no references: a reader turns its carriage returns into line feeds
    std::string lineFeeds = value;
    for (std::size_t at; (at = lineFeeds.find("\r\n")) != std::string::npos;) lineFeeds.erase(at, 1);
    for (char& c : lineFeeds) c = c == '\r' ? '\n' : c;
    xml::Document cdata;
    ASSERT_TRUE(cdata.loadXML(std::string("<a><![CDATA[") + win::CDataContent(value) + "]]></a>"));
    EXPECT_EQ(cdata.documentElement().text(), lineFeeds);

    // the DOM writes what it holds with the same escapes
    xml::Document built;
    xml::Node a = built.createElement("a");
    a.setAttribute("v", value);
    a.appendChild(built.createTextNode(value));
    built.appendChild(a);
    xml::Document again;
    ASSERT_TRUE(again.loadXML(built.xml())) << built.xml();
    EXPECT_EQ(again.documentElement().getAttribute("v").value_or("?"), value);
    EXPECT_EQ(again.documentElement().text(), value);
  }
}

TEST(XmlEscape, OnlyWhatWouldEndTheValueOrStartMarkupChanges) {
  EXPECT_EQ(win::EscapeXmlText("<a href=\"x\">&\r\n\t</a>"), "&lt;a href=\"x\"&gt;&amp;&#xD;\n\t&lt;/a&gt;");
  EXPECT_EQ(win::EscapeXmlAttribute("<a href=\"x\">&\r\n\t'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#xD;&#xA;&#x9;'");
  EXPECT_EQ(win::CDataContent("]]>]]>"), "]]]]><![CDATA[>]]]]><![CDATA[>");
  EXPECT_EQ(win::CDataContent("]]"), "]]");
  // bytes of UTF-8 sequences and controls XML cannot carry pass as they are
  EXPECT_EQ(win::EscapeXmlAttribute("\xC3\xA9\x01"), "\xC3\xA9\x01");
  EXPECT_EQ(win::EscapeXmlText("\xC3\xA9\x01"), "\xC3\xA9\x01");
}

}  // namespace
