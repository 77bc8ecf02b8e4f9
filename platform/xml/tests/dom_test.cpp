#include "xml/dom.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/files.h"

namespace {

using xml::Document;
using xml::Node;
using xml::NodeType;

TEST(XmlDom, LoadXmlBuildsTreeWithoutBlankTextNodes) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<Captions>\n  <Web>\n    <QuickTour> http://x/ </QuickTour>\n  </Web>\n</Captions>"));
  Node root = doc.documentElement();
  ASSERT_TRUE(root);
  EXPECT_EQ(root.nodeName(), "Captions");
  EXPECT_EQ(root.childNodes().length(), 1);
  Node web = root.firstChild();
  EXPECT_EQ(web.nodeName(), "Web");
  EXPECT_EQ(web.childNodes().length(), 1);
  // Text with content keeps its blanks.
  EXPECT_EQ(web.firstChild().text(), " http://x/ ");
  EXPECT_EQ(web.parentNode(), root);
  EXPECT_EQ(root.parentNode(), doc);
  EXPECT_TRUE(doc.parentNode().isNothing());
}

TEST(XmlDom, PreserveWhiteSpaceKeepsBlankNodes) {
  Document doc;
  doc.setPreserveWhiteSpace(true);
  ASSERT_TRUE(doc.loadXML("<a> <b/> </a>"));
  EXPECT_EQ(doc.documentElement().childNodes().length(), 3);

  Document byAttribute;
  ASSERT_TRUE(byAttribute.loadXML("<a><p xml:space=\"preserve\"> </p><q> </q></a>"));
  EXPECT_EQ(byAttribute.documentElement().firstChild().childNodes().length(), 1);
  EXPECT_EQ(byAttribute.documentElement().lastChild().childNodes().length(), 0);
}

TEST(XmlDom, TextJoinsDescendantsWithCData) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<a>one<b>two</b><![CDATA[<three>]]><!--not--><?pi not?></a>"));
  EXPECT_EQ(doc.documentElement().text(), "onetwo<three>");
  EXPECT_EQ(doc.text(), "onetwo<three>");
  Node cdata = doc.documentElement().childNodes().item(2);
  EXPECT_EQ(cdata.nodeType(), NodeType::CDataSection);
  EXPECT_EQ(cdata.nodeName(), "#cdata-section");
}

TEST(XmlDom, SetTextReplacesChildrenWithOneTextNode) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<a>x<b>y</b><c/></a>"));
  Node a = doc.documentElement();
  Node b = a.childNodes().item(1);
  a.setText("R&D <new>");
  EXPECT_EQ(a.childNodes().length(), 1);
  EXPECT_EQ(a.firstChild().nodeType(), NodeType::Text);
  EXPECT_EQ(a.text(), "R&D <new>");
  EXPECT_EQ(a.xml(), "<a>R&amp;D &lt;new&gt;</a>");
  // A handle to a replaced child stays usable.
  EXPECT_EQ(b.text(), "y");
  EXPECT_TRUE(b.parentNode().isNothing());
}

TEST(XmlDom, XmlDeclarationIsAProcessingInstruction) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r a=\"1\"/>"));
  EXPECT_EQ(doc.firstChild().nodeType(), NodeType::ProcessingInstruction);
  EXPECT_EQ(doc.firstChild().nodeName(), "xml");
  EXPECT_EQ(doc.documentElement().nodeName(), "r");
  EXPECT_EQ(doc.xml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r a=\"1\"/>\r\n");
}

TEST(XmlDom, LoadFailsQuietlyAndKeepsTheParseError) {
  testing_support::TempPrefix prefix;
  Document doc;
  ASSERT_TRUE(doc.loadXML("<old/>"));
  EXPECT_FALSE(doc.load("C:\\missing\\file.xml"));
  EXPECT_TRUE(doc.documentElement().isNothing());
  EXPECT_NE(doc.parseError().errorCode, 0);
  EXPECT_FALSE(doc.parseError().reason.empty());

  prefix.writeHostFile(prefix.host("C:\\data\\bad.xml"), "<a><b></a>");
  EXPECT_FALSE(doc.load("C:\\data\\bad.xml"));
  EXPECT_NE(doc.parseError().errorCode, 0);
  EXPECT_EQ(doc.parseError().line, 1);
  EXPECT_TRUE(doc.documentElement().isNothing());

  EXPECT_FALSE(doc.loadXML(""));
  EXPECT_FALSE(doc.loadXML("<a/><b/>"));
  EXPECT_TRUE(doc.loadXML("<ok/>"));
  EXPECT_EQ(doc.parseError().errorCode, 0);
}

TEST(XmlDom, LoadReadsWindowsPathsCaseInsensitively) {
  testing_support::TempPrefix prefix;
  prefix.writeHostFile(prefix.host("C:\\Data\\Caps.xml"), "<Captions><AboutDialog><Warning>W</Warning></AboutDialog></Captions>");
  Document doc;
  ASSERT_TRUE(doc.load("c:\\DATA\\caps.XML"));
  EXPECT_EQ(doc.documentElement().text(), "W");
  EXPECT_EQ(doc.url(), "c:\\DATA\\caps.XML");
}

// A file is read in pieces of several kilobytes: a file of one piece, of exactly one, and of many
// loads as its text does, with its declaration kept; an error far into a file is found there.
TEST(XmlDom, FilesOfManyReadsLoadAsTheirText) {
  testing_support::TempPrefix prefix;
  auto items = [](int n) {
    std::string body;
    for (int i = 0; i < n; ++i)
      body += "<i n=\"" + std::to_string(i) + "\">text &amp; " + std::to_string(i) + "</i>\r\n  ";
    return body;
  };
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  std::string exact = "<r>" + items(1000);
  exact = exact.substr(0, exact.rfind("<i ", 65536 - 4)) + "</r>";
  exact += std::string(65536 - exact.size(), ' ');
  struct Case {
    const char* name;
    std::string bom, text;
  } cases[] = {
      {"one read", "", decl + "<r>" + items(3) + "</r>"},
      {"exactly one read", "", exact},
      {"many reads", "", decl + "<r>" + items(8000) + "</r>"},
      {"many reads, no declaration", "", "<r>" + items(8000) + "</r>"},
      {"many reads after a byte order mark", "\xEF\xBB\xBF", decl + "<r>" + items(8000) + "</r>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefix.writeHostFile(prefix.host("C:\\data\\big.xml"), c.bom + c.text);
    Document file, text;
    ASSERT_TRUE(file.load("C:\\data\\big.xml")) << file.parseError().reason;
    ASSERT_TRUE(text.loadXML(c.text));
    EXPECT_EQ(file.xml(), text.xml());
    EXPECT_EQ(file.firstChild().nodeType(),
              c.text.rfind("<?xml", 0) == 0 ? NodeType::ProcessingInstruction : NodeType::Element);
  }
  EXPECT_EQ(exact.size(), 65536u);

  prefix.writeHostFile(prefix.host("C:\\data\\bad.xml"), "<r>\n" + items(8000) + "<i></r>");
  Document bad;
  EXPECT_FALSE(bad.load("C:\\data\\bad.xml"));
  EXPECT_EQ(bad.parseError().line, 8002);
}

// The parser keeps short texts inside their nodes; every edit of such a text, a copy into another
// document and the end of its own document must still work (run under the sanitizers too).
TEST(XmlDom, ShortTextsOfALoadedFileCanBeEditedAndCopied) {
  testing_support::TempPrefix prefix;
  prefix.writeHostFile(prefix.host("C:\\data\\short.xml"), "<r><a>1</a><b>two</b><c>fifteen chars..</c><d>x</d></r>");
  struct Case {
    const char* name;
    std::function<void(Node r, Document& other)> edit;
    const char* want;       // r's markup afterwards
    const char* otherWant;  // the other document's element, after r's document is gone
  };
  const std::vector<Case> cases = {
      {"node value", [](Node r, Document&) { r.firstChild().firstChild().setNodeValue("a much longer text"); },
       "<r><a>a much longer text</a><b>two</b><c>fifteen chars..</c><d>x</d></r>", "<o/>"},
      {"parent text", [](Node r, Document&) { r.lastChild().setText("y"); },
       "<r><a>1</a><b>two</b><c>fifteen chars..</c><d>y</d></r>", "<o/>"},
      {"text appended", [](Node r, Document& other) { r.firstChild().appendChild(other.createTextNode("+")); },
       "<r><a>1+</a><b>two</b><c>fifteen chars..</c><d>x</d></r>", "<o/>"},
      {"removed", [](Node r, Document&) { r.childNodes().item(1).removeChild(r.childNodes().item(1).firstChild()); },
       "<r><a>1</a><b/><c>fifteen chars..</c><d>x</d></r>", "<o/>"},
      {"copied out", [](Node r, Document& other) { other.documentElement().appendChild(r.childNodes().item(2).firstChild()); },
       "<r><a>1</a><b>two</b><c>fifteen chars..</c><d>x</d></r>", "<o>fifteen chars..</o>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document other;
    ASSERT_TRUE(other.loadXML("<o/>"));
    {
      Document doc;
      ASSERT_TRUE(doc.load("C:\\data\\short.xml"));
      Node r = doc.documentElement();
      Node copy = r.cloneNode(true);
      c.edit(r, other);
      EXPECT_EQ(r.xml(), c.want);
      EXPECT_EQ(copy.xml(), "<r><a>1</a><b>two</b><c>fifteen chars..</c><d>x</d></r>");
    }
    EXPECT_EQ(other.documentElement().xml(), c.otherWant);
  }
}

TEST(XmlDom, DoesNotResolveExternalEntities) {
  testing_support::TempPrefix prefix;
  prefix.writeHostFile(prefix.host("C:\\secret.txt"), "SECRET");
  std::string secretHost = prefix.host("C:\\secret.txt");
  Document doc;
  doc.loadXML("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secretHost + "\">]><a>&e;</a>");
  if (doc.documentElement()) {
    EXPECT_EQ(doc.documentElement().text().find("SECRET"), std::string::npos);
  }
}

TEST(XmlDom, SaveAndReloadRoundTrip) {
  testing_support::TempPrefix prefix;
  Document doc;
  Node root = doc.createElement("KZMTickmarks");
  doc.appendChild(root);
  Node tick = doc.createElement("KZMTickmark");
  root.appendChild(tick);
  Node cap = doc.createElement("Caption");
  cap.appendChild(doc.createCDATASection("a ]]> b & \"c\""));
  tick.appendChild(cap);
  tick.setAttribute("Name", "x\"y<z>&\tline\nnext");
  doc.save("C:\\users\\out.xml");

  Document again;
  ASSERT_TRUE(again.load("C:\\users\\out.xml")) << again.parseError().reason;
  Node t = again.documentElement().firstChild();
  EXPECT_EQ(t.getAttribute("Name").value_or("?"), "x\"y<z>&\tline\nnext");
  EXPECT_EQ(t.firstChild().text(), "a ]]> b & \"c\"");
  EXPECT_FALSE(t.getAttribute("Missing").has_value());
}

TEST(XmlDom, SaveHonoursDeclaredEncoding) {
  testing_support::TempPrefix prefix;
  Document doc;
  ASSERT_TRUE(doc.loadXML("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xC3\xA9</a>"));
  doc.save("C:\\latin.xml");
  std::string bytes;
  ASSERT_TRUE(win::ReadFileBytes("C:\\latin.xml", &bytes));
  EXPECT_NE(bytes.find("caf\xE9"), std::string::npos);
  Document again;
  ASSERT_TRUE(again.load("C:\\latin.xml"));
  EXPECT_EQ(again.documentElement().text(), "caf\xC3\xA9");
}

// A save cut short by the file-size limit (the process killed by SIGXFSZ, or the write refused
// with the signal ignored) leaves the old file whole, which loads as before.
TEST(XmlDom, SaveCutShortLeavesTheOldFile) {
  testing_support::TempPrefix prefix;
  const char* const path = "C:\\users\\KZMTickmarks.xml";
  Document old;
  ASSERT_TRUE(old.loadXML("<KZMTickmarks><KZMTickmark Name=\"a\"/></KZMTickmarks>"));
  Document big;
  ASSERT_TRUE(big.loadXML("<KZMTickmarks><Pad>" + std::string(200 * 1024, 'p') + "</Pad></KZMTickmarks>"));
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore ? "SIGXFSZ ignored" : "killed by SIGXFSZ");
    old.save(path);
    std::string before;
    ASSERT_TRUE(win::ReadFileBytes(path, &before));
    pid_t pid = fork();
    if (pid == 0) {
      if (ignore) signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl {64 * 1024, 64 * 1024};
      setrlimit(RLIMIT_FSIZE, &rl);
      try {
        big.save(path);
      } catch (const vb::Error&) {
        _exit(1);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(ignore ? WIFEXITED(status) && WEXITSTATUS(status) == 1 : WIFSIGNALED(status)) << status;
    std::string after;
    ASSERT_TRUE(win::ReadFileBytes(path, &after));
    EXPECT_EQ(after, before);
    Document again;
    ASSERT_TRUE(again.load(path)) << again.parseError().reason;
    EXPECT_EQ(again.documentElement().firstChild().nodeName(), "KZMTickmark");
  }
}

TEST(XmlDom, SaveToMissingFolderRaises) {
  testing_support::TempPrefix prefix;
  Document doc;
  doc.loadXML("<a/>");
  EXPECT_THROW(doc.save("C:\\no\\such\\folder\\a.xml"), vb::Error);
}

TEST(XmlDom, AttributesAndElementsByTagName) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<r><t id='1' k='a'><t id='2'/></t><u/><t id='3'/></r>"));
  xml::NodeList ts = doc.getElementsByTagName("t");
  ASSERT_EQ(ts.length(), 3);
  EXPECT_EQ(ts.item(0).getAttribute("id").value_or(""), "1");
  EXPECT_EQ(ts.item(1).getAttribute("id").value_or(""), "2");
  EXPECT_EQ(ts.item(2).getAttribute("id").value_or(""), "3");
  EXPECT_TRUE(ts.item(3).isNothing());
  EXPECT_TRUE(ts.item(-1).isNothing());
  EXPECT_EQ(doc.getElementsByTagName("*").length(), 5);
  xml::NamedNodeMap attrs = ts.item(0).attributes();
  ASSERT_EQ(attrs.length(), 2);
  EXPECT_EQ(attrs.item(1).nodeName(), "k");
  EXPECT_EQ(attrs.getNamedItem("k").text(), "a");
  EXPECT_TRUE(attrs.item(1).parentNode().isNothing());
  ts.item(0).setAttribute("k", "b&c");
  EXPECT_EQ(attrs.getNamedItem("k").text(), "b&c");
  ts.item(0).removeAttribute("k");
  EXPECT_EQ(ts.item(0).attributes().length(), 1);
  EXPECT_EQ(attrs.item(1).text(), "b&c");  // the removed attribute handle still reads
}

TEST(XmlDom, NothingRaisesObjectNotSet) {
  Node nothing;
  try {
    nothing.text();
    FAIL();
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), 91);
  }
  Document doc;
  doc.loadXML("<a/>");
  EXPECT_THROW(doc.selectSingleNode("b").nodeName(), vb::Error);
}

TEST(XmlDom, TreeEditsAndTheirFailures) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<r><a/><b/></r>"));
  Node r = doc.documentElement();
  Node a = r.firstChild();
  Node b = r.lastChild();
  // Moving a node within the tree.
  r.appendChild(a);
  EXPECT_EQ(r.xml(), "<r><b/><a/></r>");
  r.insertBefore(a, b);
  EXPECT_EQ(r.xml(), "<r><a/><b/></r>");
  // Adjacent text nodes stay separate nodes.
  r.appendChild(doc.createTextNode("x"));
  r.appendChild(doc.createTextNode("y"));
  EXPECT_EQ(r.childNodes().length(), 4);
  EXPECT_EQ(r.text(), "xy");
  r.removeChild(b);
  EXPECT_EQ(r.xml(), "<r><a/>xy</r>");
  EXPECT_THROW(r.removeChild(b), vb::Error);
  EXPECT_THROW(a.appendChild(r), vb::Error);                     // ancestor
  EXPECT_THROW(doc.appendChild(doc.createElement("second")), vb::Error);
  EXPECT_THROW(doc.createElement("bad name"), vb::Error);
  r.replaceChild(b, a);
  EXPECT_EQ(r.xml(), "<r><b/>xy</r>");
  Node clone = r.cloneNode(true);
  EXPECT_EQ(clone.xml(), r.xml());
  EXPECT_TRUE(clone.parentNode().isNothing());
  EXPECT_EQ(r.cloneNode(false).xml(), "<r/>");
}

TEST(XmlDom, NodesOfAnotherDocumentAreCopied) {
  Node kept;
  Document target;
  {
    Document source;
    source.loadXML("<s><item n='1'>t</item></s>");
    Node item = source.documentElement().firstChild();
    target.appendChild(target.createElement("t"));
    kept = target.documentElement().appendChild(item);
    EXPECT_EQ(source.documentElement().childNodes().length(), 1);
  }
  EXPECT_EQ(kept.xml(), "<item n=\"1\">t</item>");
  EXPECT_EQ(target.xml(), "<t><item n=\"1\">t</item></t>\r\n");
}

TEST(XmlDom, HandlesOutliveReloadAndDocumentHandle) {
  Node old;
  {
    Document doc;
    doc.loadXML("<first><x>1</x></first>");
    old = doc.documentElement().firstChild();
    doc.loadXML("<second/>");
    EXPECT_EQ(doc.documentElement().nodeName(), "second");
  }
  EXPECT_EQ(old.text(), "1");
  EXPECT_EQ(old.ownerDocument().documentElement().nodeName(), "second");
}

TEST(XmlDom, PropertiesAndSelectionLanguage) {
  Document doc;
  EXPECT_EQ(doc.getProperty("SelectionLanguage"), "XSLPattern");
  doc.setProperty("SelectionLanguage", "XPath");
  EXPECT_EQ(doc.selectionLanguage(), xml::SelectionLanguage::XPath);
  EXPECT_THROW(doc.setProperty("SelectionLanguage", "Nonsense"), vb::Error);
  EXPECT_THROW(doc.setProperty("NoSuchProperty", "1"), vb::Error);
  EXPECT_TRUE(doc.async());
  doc.setAsync(false);
  EXPECT_FALSE(doc.async());
  doc.setProperty("ProhibitDTD", "True");
  EXPECT_FALSE(doc.loadXML("<!DOCTYPE a><a/>"));
  EXPECT_TRUE(doc.loadXML("<a/>"));
}

TEST(XmlDom, NodeValuesAndNames) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<p:a xmlns:p='urn:x' p:k='v'><!--c--><?t d?>txt</p:a>"));
  Node a = doc.documentElement();
  EXPECT_EQ(a.nodeName(), "p:a");
  EXPECT_EQ(a.baseName(), "a");
  EXPECT_FALSE(a.nodeValue().has_value());
  EXPECT_EQ(a.getAttribute("p:k").value_or(""), "v");
  EXPECT_EQ(a.childNodes().item(0).nodeName(), "#comment");
  EXPECT_EQ(a.childNodes().item(1).nodeName(), "t");
  EXPECT_EQ(a.childNodes().item(1).nodeValue().value_or(""), "d");
  EXPECT_EQ(a.childNodes().item(2).nodeTypeString(), "text");
  EXPECT_EQ(a.xml(), "<p:a xmlns:p=\"urn:x\" p:k=\"v\"><!--c--><?t d?>txt</p:a>");
  EXPECT_EQ(doc.nodeName(), "#document");
}

// The views and the walk in place give what the copying members give, for values in one piece and
// in several (entity references, mixed content, prefixed names).
TEST(XmlDom, ViewsAndTheWalkGiveWhatTheCopiesGive) {
  Document doc;
  ASSERT_TRUE(doc.loadXML("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"EE\">]>"
                          "<r xmlns:p='urn:x' one='plain' amp='a&amp;b' ent='x&e;y' empty='' p:k='pv'>"
                          "<t>text</t><c><![CDATA[<c>]]></c><m>one<b>two</b><![CDATA[3]]></m><n/><p:q>&e;</p:q>"
                          "<!--note--><?pi data?></r>"));
  Node r = doc.documentElement();
  std::vector<Node> nodes{doc, r};
  for (const Node& child : r.childNodes()) {
    nodes.push_back(child);
    for (const Node& grandChild : child.childNodes()) nodes.push_back(grandChild);
  }
  nodes.push_back(r.getAttributeNode("p:k"));
  for (const Node& n : nodes) {
    SCOPED_TRACE(n.nodeName());
    std::string spare = "left over";
    EXPECT_EQ(n.nodeNameView(spare), n.nodeName());
    EXPECT_EQ(n.textView(spare), n.text());
    // Every child walked in place is the one the list holds, in its order.
    std::vector<Node> walked;
    for (const Node& child : n.children()) walked.push_back(child);
    EXPECT_EQ(walked, n.childNodes().nodes());
  }
  for (const char* name : {"one", "amp", "ent", "empty", "p:k", "k", "missing"}) {
    SCOPED_TRACE(name);
    std::string spare;
    std::optional<std::string_view> view = r.getAttributeView(name, spare);
    std::optional<std::string> copy = r.getAttribute(name);
    ASSERT_EQ(view.has_value(), copy.has_value());
    if (view) {
      EXPECT_EQ(*view, *copy);
    }
  }
  EXPECT_EQ(r.getAttribute("ent").value_or(""), "xEEy");
  EXPECT_EQ(r.getAttribute("amp").value_or(""), "a&b");

  Node nothing;
  std::string spare;
  for (auto call : std::vector<std::function<void()>>{[&] { nothing.children(); }, [&] { nothing.textView(spare); },
                                                       [&] { nothing.nodeNameView(spare); },
                                                       [&] { nothing.getAttributeView("a", spare); }}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number(), 91);
    }
  }
}

}  // namespace
