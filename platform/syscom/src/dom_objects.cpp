// The DOM document, node, node list, attribute map and parse error objects over platform/xml, with
// the members and results of the Windows parser's objects (Null for a missing attribute or a node
// without value, Nothing for a missing node, False and a parse error for a failed load).
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "syscom.h"
#include "vb/error.h"
#include "win/ascii_case.h"

namespace syscom {

namespace {

using com::Args;
using com::Variant;

constexpr const char* kSource = "DOMDocument";

Variant Text(const std::optional<std::string>& v) { return v ? Variant(*v) : Variant::Null(); }

std::string TypeNameOf(const xml::Node& n) {
  switch (n.nodeType()) {
    case xml::NodeType::Element: return "IXMLDOMElement";
    case xml::NodeType::Attribute: return "IXMLDOMAttribute";
    case xml::NodeType::Text: return "IXMLDOMText";
    case xml::NodeType::CDataSection: return "IXMLDOMCDATASection";
    case xml::NodeType::Comment: return "IXMLDOMComment";
    case xml::NodeType::ProcessingInstruction: return "IXMLDOMProcessingInstruction";
    case xml::NodeType::DocumentFragment: return "IXMLDOMDocumentFragment";
    case xml::NodeType::DocumentType: return "IXMLDOMDocumentType";
    case xml::NodeType::EntityReference: return "IXMLDOMEntityReference";
    default: return "IXMLDOMNode";
  }
}

class NodeObject;
const xml::Node* NodeOf(const Variant& v);

// A node argument: 5 (invalid argument) for Nothing or an object that is not a node of this library.
const xml::Node& NodeArg(Args& a, std::size_t i) {
  const xml::Node* n = NodeOf(a[i]);
  if (!n) com::RaiseError(com::err::InvalidProcedureCall, kSource);
  return *n;
}

// The members of node lists and attribute maps over the nodes they hold.
class ListObject : public com::DispatchBase {
 public:
  explicit ListObject(const char* typeName) : DispatchBase(typeName) {
    AddProperty("item", [this](Args& a) { return At(a.Long(0, -1)); }, {}, {}, {"index"});
    AddProperty("length", [this](Args&) { return Variant(static_cast<int>(Items().size())); });
    AddMethod("nextNode", [this](Args&) { return At(next_++); });
    AddMethod("reset", [this](Args&) {
      next_ = 0;
      return Variant();
    });
    SetDefaultMember("item");
    SetEnumerator([this] {
      std::vector<Variant> items;
      for (const xml::Node& n : Items()) items.emplace_back(WrapNode(n));
      return items;
    });
  }

 protected:
  virtual std::vector<xml::Node> Items() const = 0;

 private:
  Variant At(long i) const {
    std::vector<xml::Node> items = Items();
    if (i < 0 || i >= static_cast<long>(items.size())) return Variant::Nothing();
    return Variant(WrapNode(items[static_cast<size_t>(i)]));
  }
  long next_ = 0;
};

// A list of nodes taken when it was asked for: childNodes, getElementsByTagName, selectNodes.
class NodeListObject : public ListObject {
 public:
  NodeListObject(std::vector<xml::Node> nodes, const char* typeName) : ListObject(typeName), nodes_(std::move(nodes)) {}

 private:
  std::vector<xml::Node> Items() const override { return nodes_; }
  std::vector<xml::Node> nodes_;
};

// The attributes of an element, read anew at each call.
class AttributeMapObject : public ListObject {
 public:
  explicit AttributeMapObject(xml::Node element) : ListObject("IXMLDOMNamedNodeMap"), element_(std::move(element)) {
    AddMethod("getNamedItem", [this](Args& a) {
      return Variant(WrapNode(element_.attributes().getNamedItem(a.String(0))));
    }, {"name"});
    AddMethod("setNamedItem", [this](Args& a) {
      const xml::Node& attr = NodeArg(a, 0);
      element_.setAttributeNode(attr);
      return Variant(WrapNode(attr));
    }, {"newItem"});
    AddMethod("removeNamedItem", [this](Args& a) {
      xml::Node attr = element_.getAttributeNode(a.String(0));
      if (attr) element_.removeAttribute(a.String(0));
      return Variant(WrapNode(attr));
    }, {"name"});
    AddMethod("getQualifiedItem", [this](Args& a) {
      std::string uri = a.String(1), local = a.String(0);
      for (const xml::Node& n : element_.attributes())
        if (n.baseName() == local && n.namespaceURI() == uri) return Variant(WrapNode(n));
      return Variant::Nothing();
    }, {"baseName", "namespaceURI"});
  }

 private:
  std::vector<xml::Node> Items() const override {
    xml::NamedNodeMap map = element_.attributes();
    return std::vector<xml::Node>(map.begin(), map.end());
  }
  xml::Node element_;
};

class ParseErrorObject : public com::DispatchBase {
 public:
  explicit ParseErrorObject(xml::ParseError e) : DispatchBase("IXMLDOMParseError"), e_(std::move(e)) {
    AddProperty("errorCode", [this](Args&) { return Variant(static_cast<int>(e_.errorCode)); });
    AddProperty("reason", [this](Args&) { return Variant(e_.reason); });
    AddProperty("url", [this](Args&) { return Variant(e_.url); });
    AddProperty("srcText", [this](Args&) { return Variant(e_.srcText); });
    AddProperty("line", [this](Args&) { return Variant(static_cast<int>(e_.line)); });
    AddProperty("linepos", [this](Args&) { return Variant(static_cast<int>(e_.linepos)); });
    AddProperty("filepos", [this](Args&) { return Variant(static_cast<int>(e_.filepos)); });
    SetDefaultMember("errorCode");
  }

 private:
  xml::ParseError e_;
};

class NodeObject : public com::DispatchBase {
 public:
  NodeObject(xml::Node node, std::string typeName) : DispatchBase(std::move(typeName)), node_(std::move(node)) {
    AddNodeMembers();
    switch (node_.nodeType()) {
      case xml::NodeType::Element: AddElementMembers(); break;
      case xml::NodeType::Attribute:
        AddProperty("name", [this](Args&) { return Variant(node_.nodeName()); });
        AddProperty("value", [this](Args&) { return Variant(node_.text()); },
                    [this](Args&, const Variant& v) { node_.setNodeValue(v.ToString()); });
        break;
      case xml::NodeType::Text:
      case xml::NodeType::CDataSection:
      case xml::NodeType::Comment:
      case xml::NodeType::ProcessingInstruction:
        AddProperty("data", [this](Args&) { return Text(node_.nodeValue()); },
                    [this](Args&, const Variant& v) { node_.setNodeValue(v.ToString()); });
        AddProperty("length", [this](Args&) { return Variant(static_cast<int>(node_.text().size())); });
        if (node_.nodeType() == xml::NodeType::ProcessingInstruction)
          AddProperty("target", [this](Args&) { return Variant(node_.nodeName()); });
        break;
      default: break;
    }
  }
  const xml::Node& node() const { return node_; }

 protected:
  xml::Node node_;

 private:
  void AddNodeMembers() {
    AddProperty("nodeName", [this](Args&) { return Variant(node_.nodeName()); });
    AddProperty("nodeValue", [this](Args&) { return Text(node_.nodeValue()); },
                [this](Args&, const Variant& v) { node_.setNodeValue(v.IsNull() ? std::string() : v.ToString()); });
    AddProperty("nodeType", [this](Args&) { return Variant(static_cast<int>(node_.nodeType())); });
    AddProperty("nodeTypeString", [this](Args&) { return Variant(node_.nodeTypeString()); });
    AddProperty("text", [this](Args&) { return Variant(node_.text()); },
                [this](Args&, const Variant& v) { node_.setText(v.ToString()); });
    AddProperty("xml", [this](Args&) { return Variant(node_.xml()); });
    AddProperty("baseName", [this](Args&) { return Variant(node_.baseName()); });
    AddProperty("prefix", [this](Args&) { return Variant(node_.prefix()); });
    AddProperty("namespaceURI", [this](Args&) { return Variant(node_.namespaceURI()); });
    AddProperty("parentNode", [this](Args&) { return Variant(WrapNode(node_.parentNode())); });
    AddProperty("firstChild", [this](Args&) { return Variant(WrapNode(node_.firstChild())); });
    AddProperty("lastChild", [this](Args&) { return Variant(WrapNode(node_.lastChild())); });
    AddProperty("previousSibling", [this](Args&) { return Variant(WrapNode(node_.previousSibling())); });
    AddProperty("nextSibling", [this](Args&) { return Variant(WrapNode(node_.nextSibling())); });
    AddProperty("childNodes", [this](Args&) {
      return Variant(com::Object(std::make_shared<NodeListObject>(node_.childNodes().nodes(), "IXMLDOMNodeList")));
    });
    AddMethod("hasChildNodes", [this](Args&) { return Variant(node_.hasChildNodes()); });
    AddProperty("attributes", [this](Args&) {
      if (node_.nodeType() != xml::NodeType::Element) return Variant::Nothing();
      return Variant(com::Object(std::make_shared<AttributeMapObject>(node_)));
    });
    AddProperty("ownerDocument", [this](Args&) {
      if (node_.nodeType() == xml::NodeType::Document) return Variant::Nothing();
      return Variant(WrapNode(node_.ownerDocument()));
    });
    AddMethod("appendChild", [this](Args& a) { return Variant(WrapNode(node_.appendChild(NodeArg(a, 0)))); },
              {"newChild"});
    AddMethod("insertBefore", [this](Args& a) {
      const xml::Node* ref = NodeOf(a[1]);
      return Variant(WrapNode(node_.insertBefore(NodeArg(a, 0), ref ? *ref : xml::Node())));
    }, {"newChild", "refChild"});
    AddMethod("removeChild", [this](Args& a) { return Variant(WrapNode(node_.removeChild(NodeArg(a, 0)))); },
              {"childNode"});
    AddMethod("replaceChild", [this](Args& a) {
      return Variant(WrapNode(node_.replaceChild(NodeArg(a, 0), NodeArg(a, 1))));
    }, {"newChild", "oldChild"});
    AddMethod("cloneNode", [this](Args& a) { return Variant(WrapNode(node_.cloneNode(a.Bool(0)))); }, {"deep"});
    AddMethod("selectNodes", [this](Args& a) {
      return Variant(com::Object(std::make_shared<NodeListObject>(node_.selectNodes(a.String(0)).nodes(),
                                                                  "IXMLDOMSelection")));
    }, {"queryString"});
    AddMethod("selectSingleNode", [this](Args& a) { return Variant(WrapNode(node_.selectSingleNode(a.String(0)))); },
              {"queryString"});
  }

  void AddElementMembers() {
    AddProperty("tagName", [this](Args&) { return Variant(node_.tagName()); });
    AddMethod("getAttribute", [this](Args& a) { return Text(node_.getAttribute(a.String(0))); }, {"name"});
    AddMethod("setAttribute", [this](Args& a) {
      node_.setAttribute(a.String(0), a[1].IsNull() ? std::string() : a.String(1));
      return Variant();
    }, {"name", "value"});
    AddMethod("removeAttribute", [this](Args& a) {
      node_.removeAttribute(a.String(0));
      return Variant();
    }, {"name"});
    AddMethod("getAttributeNode", [this](Args& a) { return Variant(WrapNode(node_.getAttributeNode(a.String(0)))); },
              {"name"});
    AddMethod("setAttributeNode", [this](Args& a) { return Variant(WrapNode(node_.setAttributeNode(NodeArg(a, 0)))); },
              {"DOMAttribute"});
    AddMethod("getElementsByTagName", [this](Args& a) {
      return Variant(com::Object(std::make_shared<NodeListObject>(node_.getElementsByTagName(a.String(0)).nodes(),
                                                                  "IXMLDOMNodeList")));
    }, {"tagName"});
  }
};

xml::NodeType NodeTypeArg(Args& a, std::size_t i) {
  if (a[i].IsString()) {
    static const std::pair<const char*, xml::NodeType> names[] = {
        {"element", xml::NodeType::Element},
        {"attribute", xml::NodeType::Attribute},
        {"text", xml::NodeType::Text},
        {"cdatasection", xml::NodeType::CDataSection},
        {"comment", xml::NodeType::Comment},
        {"processinginstruction", xml::NodeType::ProcessingInstruction},
        {"documentfragment", xml::NodeType::DocumentFragment},
    };
    const std::string s = win::ToAsciiLower(a.String(i));
    for (const auto& [name, type] : names)
      if (s == name) return type;
    com::RaiseError(com::err::InvalidProcedureCall, kSource);
  }
  return static_cast<xml::NodeType>(a.Long(i));
}

class DocumentObject : public NodeObject {
 public:
  DocumentObject(xml::Document doc, std::string typeName) : NodeObject(doc, std::move(typeName)), doc_(std::move(doc)) {
    AddProperty("async", [this](Args&) { return Variant(doc_.async()); },
                [this](Args&, const Variant& v) { doc_.setAsync(v.ToBool()); });
    AddProperty("validateOnParse", [this](Args&) { return Variant(doc_.validateOnParse()); },
                [this](Args&, const Variant& v) { doc_.setValidateOnParse(v.ToBool()); });
    AddProperty("preserveWhiteSpace", [this](Args&) { return Variant(doc_.preserveWhiteSpace()); },
                [this](Args&, const Variant& v) { doc_.setPreserveWhiteSpace(v.ToBool()); });
    AddProperty("resolveExternals", [this](Args&) { return Variant(doc_.resolveExternals()); },
                [this](Args&, const Variant& v) { doc_.setResolveExternals(v.ToBool()); });
    AddProperty("readyState", [this](Args&) { return Variant(static_cast<int>(doc_.readyState())); });
    AddProperty("url", [this](Args&) { return Variant(doc_.url()); });
    AddProperty("parseError", [this](Args&) {
      return Variant(com::Object(std::make_shared<ParseErrorObject>(doc_.parseError())));
    });
    AddProperty("documentElement", [this](Args&) { return Variant(WrapNode(doc_.documentElement())); }, {},
                [this](Args&, const Variant& v) {
                  const xml::Node* n = NodeOf(v);
                  if (!n) com::RaiseError(com::err::InvalidProcedureCall, kSource);
                  doc_.setDocumentElement(*n);
                });
    AddMethod("setProperty", [this](Args& a) {
      doc_.setProperty(a.String(0), a.String(1));
      return Variant();
    }, {"name", "value"});
    AddMethod("getProperty", [this](Args& a) { return Variant(doc_.getProperty(a.String(0))); }, {"name"});
    AddMethod("load", [this](Args& a) { return Variant(doc_.load(a.String(0))); }, {"xmlSource"});
    AddMethod("loadXML", [this](Args& a) { return Variant(doc_.loadXML(a.String(0))); }, {"bstrXML"});
    AddMethod("save", [this](Args& a) {
      const xml::Node* target = NodeOf(a[0]);
      if (target && target->nodeType() == xml::NodeType::Document)
        xml::Document(target->ownerDocument()).loadXML(doc_.xml());
      else
        doc_.save(a.String(0));
      return Variant();
    }, {"destination"});
    AddMethod("createElement", [this](Args& a) { return Variant(WrapNode(doc_.createElement(a.String(0)))); },
              {"tagName"});
    AddMethod("createTextNode", [this](Args& a) { return Variant(WrapNode(doc_.createTextNode(a.String(0)))); },
              {"data"});
    AddMethod("createCDATASection", [this](Args& a) {
      return Variant(WrapNode(doc_.createCDATASection(a.String(0))));
    }, {"data"});
    AddMethod("createComment", [this](Args& a) { return Variant(WrapNode(doc_.createComment(a.String(0)))); },
              {"data"});
    AddMethod("createProcessingInstruction", [this](Args& a) {
      return Variant(WrapNode(doc_.createProcessingInstruction(a.String(0), a.String(1))));
    }, {"target", "data"});
    AddMethod("createAttribute", [this](Args& a) { return Variant(WrapNode(doc_.createAttribute(a.String(0)))); },
              {"name"});
    AddMethod("createDocumentFragment", [this](Args&) {
      return Variant(WrapNode(doc_.createNode(xml::NodeType::DocumentFragment, "")));
    });
    AddMethod("createNode", [this](Args& a) {
      return Variant(WrapNode(doc_.createNode(NodeTypeArg(a, 0), a.String(1), a.String(2))));
    }, {"Type", "name", "namespaceURI"});
    AddMethod("getElementsByTagName", [this](Args& a) {
      return Variant(com::Object(std::make_shared<NodeListObject>(doc_.getElementsByTagName(a.String(0)).nodes(),
                                                                  "IXMLDOMNodeList")));
    }, {"tagName"});
  }

 private:
  xml::Document doc_;
};

const xml::Node* NodeOf(const Variant& v) {
  if (!v.IsObject() || v.IsNothing()) return nullptr;
  auto* n = dynamic_cast<NodeObject*>(v.ObjectRef().get());
  return n ? &n->node() : nullptr;
}

}  // namespace

com::Object NewDocument(const std::string& typeName) {
  return com::Object(std::make_shared<DocumentObject>(xml::Document(), typeName));
}

com::Object WrapNode(const xml::Node& node) {
  if (node.isNothing()) return com::Object();
  if (node.nodeType() == xml::NodeType::Document)
    return com::Object(std::make_shared<DocumentObject>(node.ownerDocument(), "DOMDocument"));
  return com::Object(std::make_shared<NodeObject>(node, TypeNameOf(node)));
}

}  // namespace syscom
