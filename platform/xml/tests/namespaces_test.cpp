#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vb/error.h"
#include "xml/dom.h"

namespace {

using xml::Document;
using xml::Node;
using xml::NodeType;

constexpr const char* kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr const char* kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr const char* kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr const char* kFo = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";

// Every element and attribute as "uri|name=value" lines, in document order.
void Describe(const Node& n, std::vector<std::string>* out) {
  if (n.nodeType() != NodeType::Element) return;
  out->push_back("<" + n.namespaceURI() + "|" + n.nodeName());
  for (const Node& a : n.attributes()) out->push_back("@" + a.namespaceURI() + "|" + a.nodeName() + "=" + a.text());
  for (const Node& c : n.childNodes()) Describe(c, out);
}

std::vector<std::string> Names(const Node& root) {
  std::vector<std::string> out;
  Describe(root, &out);
  return out;
}

// The document's text read back gives the same names and URIs.
void ExpectRoundTrip(const Document& doc) {
  Document back;
  ASSERT_TRUE(back.loadXML(doc.xml())) << doc.xml() << "\n" << back.parseError().reason;
  EXPECT_EQ(Names(back.documentElement()), Names(doc.documentElement())) << doc.xml();
}

TEST(XmlNamespaces, FlatDocumentDeclaresEachNamespaceOnce) {
  Document doc;
  Node root = doc.createElementNS(kOffice, "office:document");
  root.declareNamespace("office", kOffice);
  root.declareNamespace("text", kText);
  root.declareNamespace("table", kTable);
  root.setAttributeNS(kOffice, "office:version", "1.2");
  root.setAttributeNS(kOffice, "office:mimetype", "application/vnd.oasis.opendocument.text");
  doc.appendChild(root);
  Node body = root.appendChild(doc.createElementNS(kOffice, "office:body"));
  Node text = body.appendChild(doc.createElementNS(kOffice, "office:text"));
  for (const char* line : {"one", "two & three"}) {
    Node p = doc.createElementNS(kText, "text:p");
    p.setAttributeNS(kText, "text:style-name", "Standard");
    p.appendChild(doc.createTextNode(line));
    text.appendChild(p);
  }
  EXPECT_EQ(doc.xml(),
            std::string("<office:document xmlns:office=\"") + kOffice + "\" xmlns:text=\"" + kText +
                "\" xmlns:table=\"" + kTable +
                "\" office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
                "<office:body><office:text><text:p text:style-name=\"Standard\">one</text:p>"
                "<text:p text:style-name=\"Standard\">two &amp; three</text:p></office:text></office:body>"
                "</office:document>\r\n");
  ExpectRoundTrip(doc);

  // Selection by URI, whatever prefix the query uses.
  doc.setProperty("SelectionLanguage", "XPath");
  doc.setProperty("SelectionNamespaces", std::string("xmlns:o='") + kOffice + "' xmlns:t='" + kText + "'");
  EXPECT_EQ(doc.selectNodes("/o:document/o:body/o:text/t:p[@t:style-name='Standard']").length(), 2);
  EXPECT_EQ(doc.getElementsByTagName("text:p").length(), 2);
  EXPECT_EQ(root.getAttribute("office:version").value_or("<none>"), "1.2");
  EXPECT_EQ(root.getAttributeNS(kOffice, "version").value_or("<none>"), "1.2");
  EXPECT_FALSE(root.getAttributeNS(kText, "version").has_value());
  EXPECT_EQ(body.namespaceURI(), kOffice);
  EXPECT_EQ(body.prefix(), "office");
  EXPECT_EQ(body.baseName(), "body");
}

TEST(XmlNamespaces, UndeclaredNamespacesAreDeclaredWhereTheTextNeedsThem) {
  struct Case {
    const char* what;
    std::function<void(Document&)> build;
    std::string xml;
  } cases[] = {
      {"first use declares, descendants of the same namespace do not",
       [](Document& d) {
         Node r = d.appendChild(d.createElementNS("urn:a", "a:r"));
         r.appendChild(d.createElementNS("urn:a", "a:c")).appendChild(d.createElementNS("urn:a", "a:g"));
       },
       "<a:r xmlns:a=\"urn:a\"><a:c><a:g/></a:c></a:r>\r\n"},
      {"siblings in another namespace each declare it",
       [](Document& d) {
         Node r = d.appendChild(d.createElementNS("urn:a", "a:r"));
         r.appendChild(d.createElementNS("urn:b", "b:x"));
         r.appendChild(d.createElementNS("urn:b", "b:y"));
       },
       "<a:r xmlns:a=\"urn:a\"><b:x xmlns:b=\"urn:b\"/><b:y xmlns:b=\"urn:b\"/></a:r>\r\n"},
      {"a prefix bound to another URI further up is declared again",
       [](Document& d) {
         Node r = d.appendChild(d.createElementNS("urn:a", "p:r"));
         r.appendChild(d.createElementNS("urn:b", "p:x")).appendChild(d.createElementNS("urn:a", "p:y"));
       },
       "<p:r xmlns:p=\"urn:a\"><p:x xmlns:p=\"urn:b\"><p:y xmlns:p=\"urn:a\"/></p:x></p:r>\r\n"},
      {"default namespace, and an element in none below it",
       [](Document& d) {
         Node r = d.appendChild(d.createElementNS("urn:d", "r"));
         r.appendChild(d.createElementNS("urn:d", "in"));
         r.appendChild(d.createElement("plain")).appendChild(d.createElement("deeper"));
       },
       "<r xmlns=\"urn:d\"><in/><plain xmlns=\"\"><deeper/></plain></r>\r\n"},
      {"attribute without prefix takes the element's prefix for its URI",
       [](Document& d) {
         Node r = d.appendChild(d.createElementNS("urn:a", "a:r"));
         r.setAttributeNS("urn:a", "k", "1");
       },
       "<a:r xmlns:a=\"urn:a\" a:k=\"1\"/>\r\n"},
      {"attribute of a URI with no prefix in scope gets a new one",
       [](Document& d) {
         Node r = d.appendChild(d.createElementNS("urn:d", "r"));
         r.setAttributeNS("urn:d", "k", "1");
         r.setAttributeNS("urn:e", "m", "2");
       },
       "<r xmlns=\"urn:d\" xmlns:ns1=\"urn:d\" xmlns:ns2=\"urn:e\" ns1:k=\"1\" ns2:m=\"2\"/>\r\n"},
      {"attribute with a prefix declared on an ancestor",
       [](Document& d) {
         Node r = d.appendChild(d.createElement("r"));
         r.declareNamespace("fo", kFo);
         Node c = r.appendChild(d.createElement("c"));
         c.setAttributeNS(kFo, "fo:color", "#000000");
         c.setAttributeNS(kFo, "fo:color", "#FFFFFF");  // replaces the value
       },
       std::string("<r xmlns:fo=\"") + kFo + "\"><c fo:color=\"#FFFFFF\"/></r>\r\n"},
      {"xmlns URI declares",
       [](Document& d) {
         Node r = d.appendChild(d.createElementNS("urn:a", "a:r"));
         r.setAttributeNS("http://www.w3.org/2000/xmlns/", "xmlns:a", "urn:a");
         r.setAttributeNS("http://www.w3.org/2000/xmlns/", "xmlns:b", "urn:b");
         r.appendChild(d.createElementNS("urn:b", "b:x"));
       },
       "<a:r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><b:x/></a:r>\r\n"},
  };
  for (const Case& c : cases) {
    Document doc;
    c.build(doc);
    EXPECT_EQ(doc.xml(), c.xml) << c.what;
    ExpectRoundTrip(doc);
  }
}

TEST(XmlNamespaces, NodesMovedAwayFromTheirDeclarationsKeepTheirNamespace) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<r><a xmlns:p=\"urn:p\"><p:b p:k=\"1\"/></a><c/></r>"));
  Node a = doc.documentElement().firstChild();
  Node b = a.firstChild();
  doc.documentElement().lastChild().appendChild(b);
  EXPECT_EQ(doc.xml(), "<r><a xmlns:p=\"urn:p\"/><c><p:b xmlns:p=\"urn:p\" p:k=\"1\"/></c></r>\r\n");
  ExpectRoundTrip(doc);
  // Parsed text with its own declarations is written as it was.
  const std::string parsed = "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:x/><y xmlns=\"\"/><p:z xmlns:p=\"urn:p\"/></r>\r\n";
  Document same;
  ASSERT_TRUE(same.loadXML(parsed));
  EXPECT_EQ(same.xml(), parsed);
  // Into another document.
  Document other;
  other.appendChild(other.createElement("top")).appendChild(b);
  EXPECT_EQ(other.xml(), "<top><p:b xmlns:p=\"urn:p\" p:k=\"1\"/></top>\r\n");
}

TEST(XmlNamespaces, CreateNodeAndAttributeNodes) {
  Document doc;
  Node r = doc.appendChild(doc.createNode(NodeType::Element, "s:root", "urn:s"));
  EXPECT_EQ(r.namespaceURI(), "urn:s");
  Node attr = doc.createNode(NodeType::Attribute, "s:k", "urn:s");
  attr.setText("1");
  EXPECT_TRUE(r.setAttributeNode(attr).isNothing());
  Node again = doc.createAttributeNS("urn:s", "s:k");
  again.setText("2");
  Node old = r.setAttributeNode(again);
  ASSERT_FALSE(old.isNothing());
  EXPECT_EQ(old.text(), "1");
  Node unprefixed = doc.createAttributeNS("urn:t", "m");
  unprefixed.setText("3");
  r.setAttributeNode(unprefixed);
  Node plain = doc.createNode(NodeType::Attribute, "plain", "");
  plain.setText("4");
  r.setAttributeNode(plain);
  EXPECT_EQ(doc.xml(), "<s:root xmlns:s=\"urn:s\" xmlns:ns1=\"urn:t\" s:k=\"2\" ns1:m=\"3\" plain=\"4\"/>\r\n");
  EXPECT_EQ(unprefixed.prefix(), "ns1");

  struct Kind {
    NodeType type;
    const char* name;
    const char* nodeName;
  } kinds[] = {
      {NodeType::Text, "", "#text"},
      {NodeType::CDataSection, "", "#cdata-section"},
      {NodeType::Comment, "", "#comment"},
      {NodeType::ProcessingInstruction, "target", "target"},
      {NodeType::DocumentFragment, "", "#document-fragment"},
      {NodeType::Element, "plain", "plain"},
  };
  for (const Kind& k : kinds) {
    Node n = doc.createNode(k.type, k.name, "");
    EXPECT_EQ(n.nodeType(), k.type) << k.nodeName;
    EXPECT_EQ(n.nodeName(), k.nodeName);
  }
  EXPECT_THROW(doc.createNode(NodeType::Document, "", ""), vb::Error);
  // An attribute already on an element cannot be put on another.
  Node second = r.appendChild(doc.createElement("second"));
  EXPECT_THROW(second.setAttributeNode(again), vb::Error);
  Document foreign;
  EXPECT_THROW(second.setAttributeNode(foreign.createAttribute("x")), vb::Error);
}

TEST(XmlNamespaces, NamesThatBreakTheNamespaceRulesAreRefused) {
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  Document doc;
  Node r = doc.appendChild(doc.createElementNS("urn:a", "a:r"));
  r.declareNamespace("d", "urn:d");
  const Case cases[] = {
      {"prefix without URI", [&] { doc.createElementNS("", "p:x"); }},
      {"two colons", [&] { doc.createElementNS("urn:a", "a:b:c"); }},
      {"empty local part", [&] { doc.createElementNS("urn:a", "a:"); }},
      {"not a name", [&] { doc.createElementNS("urn:a", "1x"); }},
      {"xmlns prefix on an element", [&] { doc.createElementNS("urn:a", "xmlns:x"); }},
      {"xml prefix with another URI", [&] { doc.createElementNS("urn:a", "xml:x"); }},
      {"xml URI with another prefix", [&] { doc.createElementNS("http://www.w3.org/XML/1998/namespace", "p:x"); }},
      {"attribute prefix bound to another URI on the element", [&] { r.setAttributeNS("urn:other", "a:k", "1"); }},
      {"attribute prefix declared here with another URI", [&] { r.setAttributeNS("urn:other", "d:k", "1"); }},
      {"redeclaring a prefix on the same element", [&] { r.declareNamespace("d", "urn:other"); }},
      {"declaring a prefix without URI", [&] { r.declareNamespace("e", ""); }},
      {"declaration as a created attribute", [&] { doc.createAttributeNS("http://www.w3.org/2000/xmlns/", "xmlns:e"); }},
      {"attribute members on a text node", [&] { doc.createTextNode("t").setAttributeNS("urn:a", "a:k", "1"); }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.call(), vb::Error) << c.what;
  // Declaring the same binding again does nothing.
  r.declareNamespace("d", "urn:d");
  r.declareNamespace("xml", "http://www.w3.org/XML/1998/namespace");
  EXPECT_EQ(doc.xml(), "<a:r xmlns:d=\"urn:d\" xmlns:a=\"urn:a\"/>\r\n");
}

}  // namespace
