// Text and attribute values written with the XML escapes read back as they were, by hand and
// through the DOM's own writer.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <string_view>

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
    for (win::XmlReference refs : {win::XmlReference::Hex, win::XmlReference::Decimal}) {
      std::string text = "<a v=\"";
      win::AppendXmlAttribute(text, value, refs);
      text += "\">";
      win::AppendXmlText(text, value, refs);
      text += "</a>";
      xml::Document doc;
      ASSERT_TRUE(doc.loadXML(text)) << text;
      EXPECT_EQ(doc.documentElement().getAttribute("v").value_or("?"), value);
      EXPECT_EQ(doc.documentElement().text(), value);
    }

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

// The decimal form is the bytes libxml2's serializer writes of the same text and attribute.
TEST(XmlEscape, TheDecimalFormIsWhatLibxml2Writes) {
  for (const char* value : kValues) {
    const std::string_view v = value;
    // ASCII only: a document without an encoding has the rest written as references
    if (std::any_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) continue;
    SCOPED_TRACE(value);
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr a = xmlNewDocNode(doc, nullptr, BAD_CAST "a", nullptr);
    xmlDocSetRootElement(doc, a);
    xmlSetProp(a, BAD_CAST "v", BAD_CAST value);
    xmlNodeAddContent(a, BAD_CAST value);
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, doc, a, 0, 0);
    std::string ours = "<a v=\"";
    win::AppendXmlAttribute(ours, value, win::XmlReference::Decimal);
    ours += "\">";
    win::AppendXmlText(ours, value, win::XmlReference::Decimal);
    ours += "</a>";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(xmlBufferContent(buf))), ours);
    xmlBufferFree(buf);
    xmlFreeDoc(doc);
  }
}

TEST(XmlEscape, OnlyWhatWouldEndTheValueOrStartMarkupChanges) {
  struct Case {
    std::string_view in, text, attribute;
    win::XmlReference refs;
  } cases[] = {
      {"<a href=\"x\">&\r\n\t'", "&lt;a href=\"x\"&gt;&amp;&#xD;\n\t'",
       "&lt;a href=&quot;x&quot;&gt;&amp;&#xD;&#xA;&#x9;'", win::XmlReference::Hex},
      {"<a href=\"x\">&\r\n\t'", "&lt;a href=\"x\"&gt;&amp;&#13;\n\t'",
       "&lt;a href=&quot;x&quot;&gt;&amp;&#13;&#10;&#9;'", win::XmlReference::Decimal},
      // at the ends, side by side, and nothing to replace
      {"\r\r", "&#13;&#13;", "&#13;&#13;", win::XmlReference::Decimal},
      {"&", "&amp;", "&amp;", win::XmlReference::Decimal},
      {"plain", "plain", "plain", win::XmlReference::Decimal},
      {"", "", "", win::XmlReference::Hex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    std::string text = "[", attribute = "[";  // appended to what is there
    win::AppendXmlText(text, c.in, c.refs);
    win::AppendXmlAttribute(attribute, c.in, c.refs);
    EXPECT_EQ(text, "[" + std::string(c.text));
    EXPECT_EQ(attribute, "[" + std::string(c.attribute));
  }
  EXPECT_EQ(win::CDataContent("]]>]]>"), "]]]]><![CDATA[>]]]]><![CDATA[>");
  EXPECT_EQ(win::CDataContent("]]"), "]]");
  // bytes of UTF-8 sequences and controls XML cannot carry pass as they are
  EXPECT_EQ(win::EscapeXmlAttribute("\xC3\xA9\x01"), "\xC3\xA9\x01");
  EXPECT_EQ(win::EscapeXmlText("\xC3\xA9\x01"), "\xC3\xA9\x01");
}

}  // namespace
