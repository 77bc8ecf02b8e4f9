// The XML DOM document classes, late-bound by ProgID as a VB caller uses them.
#include <string>
#include <vector>

#include "fixture.h"
#include "win/files.h"
#include "win/registry.h"

namespace {

using com::Object;
using com::Variant;
using syscom_test::ErrorOf;

// Registered document ProgIDs, newest version first, in the order FirstParser tries them. The
// first test pairs each entry by index with its expected type name, so both arrays must keep the
// same length and order.
const char* const kDomProgIds[] = {"MSXML2.DOMDocument.5.0", "MSXML2.DOMDocument.4.0", "MSXML2.DOMDocument.3.0",
                                   "MSXML2.DOMDocument.2.6", "MSXML2.DOMDocument"};

// Configuration text in the tickmark caller's layout, declaring ISO-8859-1, which save must keep.
// The round-trip test relies on its shape: six Settings attributes with HasRunOnce first, two
// KZMTickmark elements with three children each, the second with an empty CDATA caption, and one
// Options element to remove.
const std::string kConfig =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><KZMTickmarks XMLVersion=\"2\"><Settings HasRunOnce=\"False\" "
    "Left=\"100\" Position=\"msoBarFloating\" Top=\"100\" Visible=\"False\" Width=\"177\"/><Options "
    "AlignOnEmptyCell=\"Left\"/><KZMTickmark ID=\"1\"><Tick><![CDATA[Tickmark1.gif]]></Tick><Btn><![CDATA["
    "Button1.bmp]]></Btn><Caption><![CDATA[Agreed to Trial Balance]]></Caption></KZMTickmark><KZMTickmark "
    "ID=\"2\"><Tick><![CDATA[Tickmark2.gif]]></Tick><Btn><![CDATA[Button2.bmp]]></Btn><Caption><![CDATA[]]>"
    "</Caption></KZMTickmark></KZMTickmarks>";

class DomDocument : public syscom_test::SystemClasses {
 protected:
  // The caller's order of parsers: the first that can be created.
  static std::string FirstParser() {
    // Tries each ProgID in order and returns the first whose creation does not raise. A vb::Error
    // from CreateObject moves on to the next entry, and an empty string comes back when none can
    // be created.
    for (const char* progId : kDomProgIds) {
      try {
        // The created object is dropped at once; only whether creation raised matters here.
        com::CreateObject(progId);
        return progId;
      } catch (const vb::Error&) {
      }
    }
    return "";
  }
};

// After installation all five ProgIDs resolve, each to its own type. The test then deletes a
// ProgID key, and separately a class ID key, and checks that each removal disables only that
// class. FirstParser moves to the next entry each time: with 5.0 removed it gives 4.0, and with
// 4.0's class ID also gone it gives 3.0.
TEST_F(DomDocument, EachProgIdIsItsOwnClassAndAMissingOneGives429) {
  // Expected TypeName for the kDomProgIds entry at the same index.
  const char* const typeNames[] = {"DOMDocument50", "DOMDocument40", "DOMDocument30", "DOMDocument26", "DOMDocument"};
  for (size_t i = 0; i < std::size(kDomProgIds); ++i) {
    Object doc = com::CreateObject(kDomProgIds[i]);
    EXPECT_EQ(doc->TypeName(), typeNames[i]);
    // loadXML of a minimal document must return True for every version, not just succeed at
    // creation.
    EXPECT_TRUE(doc.Call("loadXML", "<a/>").ToBool()) << kDomProgIds[i];
  }
  EXPECT_EQ(com::CreateObject("Msxml2.DOMDocument")->TypeName(), "DOMDocument");  // names ignore case
  EXPECT_EQ(FirstParser(), "MSXML2.DOMDocument.5.0");

  std::string clsid5, clsid4;
  ASSERT_TRUE(com::CLSIDFromProgID("MSXML2.DOMDocument.5.0", &clsid5));
  ASSERT_TRUE(com::CLSIDFromProgID("MSXML2.DOMDocument.4.0", &clsid4));
  // The two versions have distinct class IDs, so deleting the 4.0 class ID key below touches only
  // that class.
  EXPECT_NE(clsid5, clsid4);

  // Removing one ProgID leaves the others; removing a class ID key does the same for its class.
  ASSERT_EQ(win::RegDeleteTree(win::HKEY_CLASSES_ROOT, "MSXML2.DOMDocument.5.0"), win::ERROR_SUCCESS);
  // Only the ProgID key was deleted and its class ID key was left alone, yet creation by name now
  // raises CantCreateObject.
  EXPECT_EQ(ErrorOf([] { com::CreateObject("MSXML2.DOMDocument.5.0"); }), com::err::CantCreateObject);
  EXPECT_EQ(FirstParser(), "MSXML2.DOMDocument.4.0");
  // The 4.0 ProgID key stays, but the class ID key it maps to is gone, so creation by that name
  // must fail too.
  ASSERT_EQ(win::RegDeleteTree(win::HKEY_CLASSES_ROOT, "CLSID\\" + clsid4), win::ERROR_SUCCESS);
  EXPECT_EQ(ErrorOf([] { com::CreateObject("MSXML2.DOMDocument.4.0"); }), com::err::CantCreateObject);
  EXPECT_EQ(FirstParser(), "MSXML2.DOMDocument.3.0");
  // A ProgID that was never registered raises the same error as a removed one.
  EXPECT_EQ(ErrorOf([] { com::CreateObject("MSXML2.DOMDocument.6.0"); }), com::err::CantCreateObject);
}

// Each case loads either text or a host file into a fresh 3.0 document, then checks the Boolean
// result and parseError. A failed load must also leave documentElement Nothing.
TEST_F(DomDocument, LoadAndLoadXmlReportFailureThroughParseError) {
  // Files are written through the prefix's host path so that the document finds them under the C:
  // path.
  prefix_.writeHostFile(prefix_.host("C:\\data\\good.xml"), "<r><x/></r>");
  prefix_.writeHostFile(prefix_.host("C:\\data\\bad.xml"), "<r><x></r>");
  struct Case {
    const char* what;
    const char* member;
    std::string argument;
    bool result;
    long errorCode;
    std::string reason;  // "" when any non-empty text will do
  } cases[] = {
      {"well-formed text", "loadXML", "<r a='1'/>", true, 0, "-"},
      {"text not well-formed", "loadXML", "<r><x></r>", false, -1072896760, ""},
      {"empty text", "loadXML", "", false, -1072896760, ""},
      {"file", "load", "C:\\data\\good.xml", true, 0, "-"},
      {"file not well-formed", "load", "C:\\data\\bad.xml", false, -1072896760, ""},
      {"missing file", "load", "C:\\data\\missing.xml", false, -2146697210,
       "The system cannot locate the object specified.\r\n"},
      {"missing folder", "load", "C:\\nowhere\\x.xml", false, -2146697210,
       "The system cannot locate the object specified.\r\n"},
  };
  for (const Case& c : cases) {
    Object doc = com::CreateObject("MSXML2.DOMDocument.3.0");
    // With async off, load finishes before Call returns, so the result and parseError are final
    // when they are read.
    doc.Let("async", false);
    Variant r = doc.Call(c.member, c.argument);
    EXPECT_EQ(r.Type(), com::vbBoolean) << c.what;
    EXPECT_EQ(r.ToBool(), c.result) << c.what;
    // parseError is read after every call, successful ones included; for those errorCode must be
    // 0.
    Object pe = doc.Get("parseError").ToObject();
    EXPECT_EQ(pe.Get("errorCode").ToLong(), c.errorCode) << c.what;
    std::string reason = pe.Get("reason").ToString();
    // The reason field works in three ways: empty demands some text, "-" skips the check
    // (successful loads), and anything else must match exactly, as the missing-file texts with
    // their trailing CRLF do.
    if (c.reason.empty()) {
      EXPECT_FALSE(reason.empty()) << c.what;
    } else if (c.reason != "-") {
      EXPECT_EQ(reason, c.reason) << c.what;
    }
    if (!c.result) {
      EXPECT_TRUE(doc.Get("documentElement").IsNothing()) << c.what;
      // A positive line is required only for badly formed non-empty text. The empty-text case
      // shares the error code but is excluded, and missing files have a different code.
      if (c.errorCode == -1072896760 && !c.argument.empty()) {
        EXPECT_GT(pe.Get("line").ToLong(), 0) << c.what;
      }
    }
  }
}

// Follows the caller's sequence on a synchronous, non-validating 4.0 document using XPath. It
// reads attributes and nodes, edits a caption, appends a new tickmark, changes Settings and drops
// Options, then saves. A 2.6 document then reloads the file and checks that every edit survived.
TEST_F(DomDocument, ConfigurationRoundTripAsTheTickmarkCallerUsesIt) {
  Object doc = com::CreateObject("MSXML2.DOMDocument.4.0");
  doc.Let("async", false);
  doc.Let("validateOnParse", false);
  doc.Call("setProperty", "SelectionLanguage", "XPath");
  EXPECT_EQ(doc.Call("getProperty", "SelectionLanguage").ToString(), "XPath");
  ASSERT_TRUE(doc.Call("loadXML", kConfig).ToBool());

  Object root = doc.Get("documentElement").ToObject();
  EXPECT_EQ(root.Get("nodeName").ToString(), "KZMTickmarks");
  EXPECT_EQ(root.Call("getAttribute", "XMLVersion").ToString(), "2");
  // A missing attribute gives Null, while selectSingleNode and getNamedItem with no match give
  // Nothing, so callers must test for the two differently.
  EXPECT_TRUE(root.Call("getAttribute", "Missing").IsNull());
  Object settings = doc.Call("selectSingleNode", "//Settings").ToObject();
  EXPECT_EQ(settings.Call("getAttribute", "Width").ToString(), "177");
  EXPECT_TRUE(doc.Call("selectSingleNode", "//Nothing").IsNothing());
  Object attrs = settings.Get("attributes").ToObject();
  EXPECT_EQ(attrs.Get("length").ToLong(), 6);
  EXPECT_EQ(attrs.Call("getNamedItem", "Left").ToObject().Get("nodeValue").ToString(), "100");
  // Attribute order follows the source text, where HasRunOnce is the first attribute of Settings.
  EXPECT_EQ(attrs.Call("item", 0).ToObject().Get("nodeName").ToString(), "HasRunOnce");
  EXPECT_TRUE(attrs.Call("getNamedItem", "Nope").IsNothing());

  Object marks = doc.Call("getElementsByTagName", "KZMTickmark").ToObject();
  ASSERT_EQ(marks.Get("length").ToLong(), 2);
  std::vector<std::string> ticks;
  // ForEach walks the list in document order, so ticks comes out with ID 1 first, then ID 2.
  for (const Variant& m : com::ForEach(marks))
    ticks.push_back(m.ToObject().Call("selectSingleNode", "Tick").ToObject().Get("text").ToString());
  EXPECT_EQ(ticks, (std::vector<std::string>{"Tickmark1.gif", "Tickmark2.gif"}));
  Object first = marks.Call("item", 0).ToObject();  // item is the default member as well
  // A property get on DISPID_VALUE with index 1 must act like item(1), returning the second mark.
  EXPECT_EQ(com::InvokeId(marks, com::DISPID_VALUE, com::DISPATCH_PROPERTYGET, {1}).ToObject().Call("getAttribute", "ID")
                .ToString(),
            "2");
  // item past the end (length is 2) gives Nothing rather than an error.
  EXPECT_TRUE(marks.Call("item", 2).IsNothing());
  Object children = first.Get("childNodes").ToObject();
  EXPECT_EQ(children.Get("length").ToLong(), 3);
  Object caption = children.Call("item", 2).ToObject();
  // The caption's text sits in a CDATA child of node type 4, and the element's own nodeValue is
  // Null. That is why text, not nodeValue, is the property used to read and write it below.
  EXPECT_EQ(caption.Get("firstChild").ToObject().Get("nodeType").ToLong(), 4);  // CDATA section
  EXPECT_EQ(caption.Get("parentNode").ToObject().Call("getAttribute", "ID").ToString(), "1");
  EXPECT_TRUE(caption.Get("nodeValue").IsNull());

  // The define dialog's road: find by the picture, set the caption as plain text.
  Object found = doc.Call("selectSingleNode", "//KZMTickmark[Tick = 'Tickmark2.gif']").ToObject();
  // Setting text replaces the CDATA child with plain text. The saved file must then hold a plain
  // Caption element, with é written as the single byte E9.
  found.Call("selectSingleNode", "Caption").ToObject().Let("text", "Footed é");
  // AddTickmarkElement: a new element with three CDATA children, last child of the root.
  Object mark = doc.Call("createElement", "KZMTickmark").ToObject();
  // ID is passed as a number; the expected xml below shows it stored as the text "29".
  mark.Call("setAttribute", "ID", 29);
  for (auto [name, value] : {std::pair{"Tick", "Tickmark29.gif"}, {"Btn", "Button29.bmp"}, {"Caption", "Prepared by Client"}}) {
    Object e = doc.Call("createElement", name).ToObject();
    e.Call("appendChild", doc.Call("createCDATASection", value));
    mark.Call("appendChild", e);
  }
  // appendChild returns the node it appended, whose xml is checked next. As the root's last child
  // it becomes the third KZMTickmark, which the reload counts.
  Object appended = root.Call("appendChild", mark).ToObject();
  EXPECT_EQ(appended.Get("xml").ToString(),
            "<KZMTickmark ID=\"29\"><Tick><![CDATA[Tickmark29.gif]]></Tick><Btn><![CDATA[Button29.bmp]]></Btn>"
            "<Caption><![CDATA[Prepared by Client]]></Caption></KZMTickmark>");
  settings.Call("setAttribute", "Left", "120");
  // The node to remove is found relative to root; afterwards the saved bytes must contain no
  // Options element.
  root.Call("removeChild", root.Call("selectSingleNode", "Options"));

  const std::string path = "C:\\users\\Public\\Documents\\KZMTickmarks.xml";
  doc.Call("save", path);
  std::string bytes;
  ASSERT_TRUE(win::ReadFileBytes(path, &bytes));
  // \xE9 is é as one byte of ISO-8859-1; a save in UTF-8 would write two bytes, and this find
  // would fail.
  EXPECT_NE(bytes.find("<Caption>Footed \xE9</Caption>"), std::string::npos);  // in the declared encoding
  EXPECT_EQ(bytes.find("<Options"), std::string::npos);

  // A different version reloads the saved file. XPath is set after the load because the selection
  // language only affects queries.
  Object again = com::CreateObject("MSXML2.DOMDocument.2.6");
  again.Let("async", false);
  ASSERT_TRUE(again.Call("load", path).ToBool());
  again.Call("setProperty", "SelectionLanguage", "XPath");
  EXPECT_EQ(again.Call("selectNodes", "//KZMTickmark").ToObject().Get("length").ToLong(), 3);
  EXPECT_EQ(again.Call("selectSingleNode", "//KZMTickmark[@ID='2']/Caption").ToObject().Get("text").ToString(),
            "Footed é");
  EXPECT_EQ(again.Call("selectSingleNode", "//Settings/@Left").ToObject().Get("text").ToString(), "120");
  // 45 characters cover the declaration (43) plus CRLF: serialization keeps the declared encoding
  // and ends the declaration line with CRLF.
  EXPECT_EQ(again.Get("xml").ToString().substr(0, 45), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n");
}

// The unversioned document defaults to XSLPattern, where R[1] is the second R, "b". After
// switching to XPath, the same query counts from one and gives "a".
TEST_F(DomDocument, DefaultSelectionLanguageCountsPositionsFromZero) {
  Object doc = com::CreateObject("Msxml2.DOMDocument");
  ASSERT_TRUE(doc.Call("loadXML", "<Records><R>a</R><R>b</R></Records>").ToBool());
  EXPECT_EQ(doc.Call("getProperty", "SelectionLanguage").ToString(), "XSLPattern");
  EXPECT_EQ(doc.Call("selectSingleNode", "Records/R[1]").ToObject().Get("text").ToString(), "b");
  doc.Call("setProperty", "SelectionLanguage", "XPath");
  EXPECT_EQ(doc.Call("selectSingleNode", "Records/R[1]").ToObject().Get("text").ToString(), "a");
}

// Each case must raise the listed error. The final xml check shows that no failed call, the
// setProperty ones included, changed the document.
TEST_F(DomDocument, CallsThatDoNotFitRaiseTheirErrors) {
  Object doc = com::CreateObject("MSXML2.DOMDocument.3.0");
  ASSERT_TRUE(doc.Call("loadXML", "<r><c>t</c></r>").ToBool());
  Object root = doc.Get("documentElement").ToObject();
  // text is the text node "t" inside c. Element members on it raise NotSupported, and removing it
  // from the document fails because it is not a child of the document node.
  Object text = root.Get("firstChild").ToObject().Get("firstChild").ToObject();
  Object fso = com::CreateObject("Scripting.FileSystemObject");
  // Generic failure code shared by every case below that has no more specific error.
  constexpr long kFail = com::err::E_FAIL;
  struct Case {
    const char* what;
    std::function<void()> call;
    long number;
  } cases[] = {
      {"appendChild of Nothing", [&] { root.Call("appendChild", Object()); }, com::err::InvalidProcedureCall},
      {"appendChild of another kind of object", [&] { root.Call("appendChild", fso); }, com::err::InvalidProcedureCall},
      {"element member on a text node", [&] { text.Call("getAttribute", "x"); }, com::err::NotSupported},
      {"unknown member", [&] { doc.Call("transformNodeToNothing"); }, com::err::NotSupported},
      {"unknown selection language", [&] { doc.Call("setProperty", "SelectionLanguage", "Bogus"); }, kFail},
      {"unknown property", [&] { doc.Call("setProperty", "NoSuchProperty", "1"); }, kFail},
      {"query that does not parse", [&] { doc.Call("selectNodes", "r[[") ; }, kFail},
      {"bad element name", [&] { doc.Call("createElement", "1bad"); }, kFail},
      {"removing a node that is not a child", [&] { doc.Call("removeChild", text); }, kFail},
      {"second document element", [&] { doc.Call("appendChild", doc.Call("createElement", "x")); }, kFail},
      {"save into a missing folder", [&] { doc.Call("save", "C:\\nowhere\\x.xml"); }, -2147024893},
  };
  // Each call runs through ErrorOf, and the number it raises is compared with the expected one.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.number) << c.what;
  EXPECT_EQ(doc.Get("xml").ToString(), "<r><c>t</c></r>\r\n");  // nothing changed
}

// createNode with a namespace URI builds qualified names, taking the node type either as a number
// (1) or as a name ("attribute"). The xmlns declaration appears once, on the root; the attribute
// that shares its prefix adds no second declaration.
TEST_F(DomDocument, NodesInNamespacesThroughCreateNode) {
  const std::string office = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
  Object doc = com::CreateObject("MSXML2.DOMDocument.3.0");
  Object root = doc.Call("createNode", 1, "office:document", office).ToObject();
  doc.Call("appendChild", root);
  Object attr = doc.Call("createNode", "attribute", "office:version", office).ToObject();
  attr.Let("value", "1.2");
  root.Call("setAttributeNode", attr);
  root.Call("appendChild", doc.Call("createNode", 1, "office:body", office));
  EXPECT_EQ(doc.Get("xml").ToString(),
            "<office:document xmlns:office=\"" + office + "\" office:version=\"1.2\"><office:body/></office:document>\r\n");
  // namespaceURI, baseName and prefix split "office:document" into its namespace, local name and
  // prefix.
  EXPECT_EQ(root.Get("namespaceURI").ToString(), office);
  EXPECT_EQ(root.Get("baseName").ToString(), "document");
  EXPECT_EQ(root.Get("prefix").ToString(), "office");
}

}  // namespace
