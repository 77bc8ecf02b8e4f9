// An XML DOM with the members of the Windows XML parser that the suite uses, over libxml2.
//
// Nodes are handles: copies refer to the same node, a default-constructed Node is "Nothing", and
// every handle keeps its document alive. Calling a member on Nothing raises error 91 as VB does.
// Texts are UTF-8. Whitespace-only text nodes are dropped when a document is parsed (unless
// preserveWhiteSpace is set or xml:space="preserve" is in force), as the Windows parser does by
// default.
//
// Two selection languages: XPath 1.0, and the older default pattern language of the parser
// (positions in a filter count from 0, "$eq$"-style operators, end(), index(), nodeName(), value()).
// A new Document uses the pattern language until setProperty("SelectionLanguage", "XPath").
//
// Never splice outside text into a query: pass it as a variable ($name in the query, the value in
// Variables) or quote it with Literal().
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xml {

namespace detail {
struct DocState;
}

enum class NodeType {
  Null = 0,
  Element = 1,
  Attribute = 2,
  Text = 3,
  CDataSection = 4,
  EntityReference = 5,
  Entity = 6,
  ProcessingInstruction = 7,
  Comment = 8,
  Document = 9,
  DocumentType = 10,
  DocumentFragment = 11,
  Notation = 12,
};

enum class SelectionLanguage { XSLPattern, XPath };

// Named string values for a query: "$name" in the query reads the value.
using Variables = std::vector<std::pair<std::string, std::string>>;

// The text as a string literal of a query ('...', "..." or a concat() of both kinds).
std::string Literal(std::string_view text);

// The pattern language expression translated to XPath 1.0 (raises vb::Error on a syntax error).
std::string TranslatePattern(std::string_view pattern);

class Document;
class NodeList;
class NamedNodeMap;
class Children;

class Node {
 public:
  Node() = default;

  bool isNothing() const { return !state_; }
  explicit operator bool() const { return static_cast<bool>(state_); }
  // The same node (VB's "Is").
  friend bool operator==(const Node& a, const Node& b);

  NodeType nodeType() const;
  // "element", "text", "cdatasection", "attribute", "comment", "processinginstruction", "document".
  std::string nodeTypeString() const;
  // Element and attribute names with their prefix; "#text", "#cdata-section", "#comment",
  // "#document"; a processing instruction's target.
  std::string nodeName() const;
  std::string baseName() const;
  // The value of text, CDATA, comment, processing-instruction and attribute nodes; none (Null) for
  // elements and documents.
  std::optional<std::string> nodeValue() const;
  void setNodeValue(std::string_view value);

  // Get: the text of every descendant text and CDATA node, in document order. Let: an element's
  // children are replaced by one text node; other nodes get the value.
  std::string text() const;
  void setText(std::string_view text);
  // The node in XML form; a document's top-level nodes each end with CR LF.
  std::string xml() const;

  Node parentNode() const;
  Node firstChild() const;
  Node lastChild() const;
  Node previousSibling() const;
  Node nextSibling() const;
  NodeList childNodes() const;
  // The children walked in place, without a list: the node an iterator gives is that iterator's
  // own, moved on to the next child by ++ (copy it to keep it). The children must not change
  // during the walk.
  Children children() const;
  bool hasChildNodes() const;
  NamedNodeMap attributes() const;  // empty for nodes other than elements
  Document ownerDocument() const;

  // Tree changes. A node of another document is copied into this one and the copy is returned.
  Node appendChild(const Node& child);
  Node insertBefore(const Node& child, const Node& refChild);
  Node removeChild(const Node& child);
  Node replaceChild(const Node& newChild, const Node& oldChild);
  Node cloneNode(bool deep) const;

  // Selection in the document's selection language, with this node as context.
  NodeList selectNodes(std::string_view query, const Variables& variables = {}) const;
  Node selectSingleNode(std::string_view query, const Variables& variables = {}) const;

  // Views of what nodeName(), getAttribute() and text() give, without copies: into the parser's
  // strings, valid while the node and its document stay unchanged. A text held in more than one
  // piece (several text nodes, an entity reference, a prefixed name) is put together in spare, and
  // the view is of spare (valid until spare changes).
  std::string_view nodeNameView(std::string& spare) const;
  std::optional<std::string_view> getAttributeView(std::string_view name, std::string& spare) const;
  std::string_view textView(std::string& spare) const;

  // Element members. getAttribute gives none (Null) when the attribute is missing.
  std::string tagName() const;
  std::optional<std::string> getAttribute(std::string_view name) const;
  void setAttribute(std::string_view name, std::string_view value);
  void removeAttribute(std::string_view name);
  Node getAttributeNode(std::string_view name) const;
  // Descendant elements with that name ("*" for all), in document order.
  NodeList getElementsByTagName(std::string_view name) const;

  // Namespaces (namespaces.cpp). The namespace URI and prefix of an element or attribute ("" when
  // none). A namespace that a node is given is declared in the xml text wherever it is not in scope,
  // so a tree built from created nodes always reads back with the same names and URIs.
  std::string namespaceURI() const;
  std::string prefix() const;
  // An element's attribute by namespace URI ("" for none) and local name; none (Null) when missing.
  std::optional<std::string> getAttributeNS(std::string_view namespaceURI, std::string_view localName) const;
  // Sets (or adds) the attribute of that URI and local name. Without a prefix, the attribute takes a
  // prefix in scope for the URI or a new one ("ns1", ...). The URI of xmlns declarations with
  // "xmlns:p" declares p as declareNamespace does.
  void setAttributeNS(std::string_view namespaceURI, std::string_view qualifiedName, std::string_view value);
  // Puts an attribute made by createAttribute, createAttributeNS or createNode on this element, in
  // place of the one of the same name and URI, which is returned (else Nothing).
  Node setAttributeNode(const Node& attribute);
  // Declares xmlns:prefix="uri" (xmlns="uri" for an empty prefix) on this element.
  void declareNamespace(std::string_view prefix, std::string_view namespaceURI);

 protected:
  friend struct detail::DocState;
  friend class Document;
  friend class NamedNodeMap;
  friend class Children;
  Node(std::shared_ptr<detail::DocState> state, void* node) : state_(std::move(state)), node_(node) {}
  void* raw() const;  // the libxml2 node; raises 91 on Nothing
  std::shared_ptr<detail::DocState> state_;
  void* node_ = nullptr;  // null with a state: the document node itself
};

class NodeList {
 public:
  NodeList() = default;
  explicit NodeList(std::vector<Node> nodes) : nodes_(std::move(nodes)) {}
  long length() const { return static_cast<long>(nodes_.size()); }
  // Nothing outside 0 .. length-1.
  Node item(long index) const;
  std::vector<Node>::const_iterator begin() const { return nodes_.begin(); }
  std::vector<Node>::const_iterator end() const { return nodes_.end(); }
  const std::vector<Node>& nodes() const { return nodes_; }

 private:
  std::vector<Node> nodes_;
};

class Children {
 public:
  class iterator {
   public:
    const Node& operator*() const { return node_; }
    const Node* operator->() const { return &node_; }
    iterator& operator++();
    bool operator==(const iterator& other) const { return node_.node_ == other.node_.node_; }
    bool operator!=(const iterator& other) const { return !(*this == other); }

   private:
    friend class Children;
    Node node_;  // node_.node_ null at the end
  };
  iterator begin() const;
  iterator end() const { return iterator(); }

 private:
  friend class Node;
  Node parent_;  // Nothing, or a node that cannot have children: no children
};

class NamedNodeMap {
 public:
  NamedNodeMap() = default;
  long length() const { return static_cast<long>(items_.size()); }
  Node item(long index) const;
  Node getNamedItem(std::string_view name) const;
  std::vector<Node>::const_iterator begin() const { return items_.begin(); }
  std::vector<Node>::const_iterator end() const { return items_.end(); }

 private:
  friend class Node;
  std::vector<Node> items_;
};

struct ParseError {
  long errorCode = 0;  // 0 after a successful load
  std::string reason;
  std::string url;
  std::string srcText;
  long line = 0;
  long linepos = 0;
  long filepos = 0;
};

class Document : public Node {
 public:
  // A new, empty document (as creating the parser object gives it).
  explicit Document(SelectionLanguage language = SelectionLanguage::XSLPattern);

  // Loads a file (a Windows path, a host path through Z:, or a file: URL). Fails quietly: False,
  // an empty document and the error in parseError(). Loading is always synchronous.
  bool load(std::string_view path);
  bool loadXML(std::string_view text);
  // Writes the document to a file (Windows path); raises vb::Error when it cannot be written.
  // A declared encoding other than UTF-8 is honoured.
  void save(std::string_view path) const;

  bool async() const;
  void setAsync(bool value);
  bool preserveWhiteSpace() const;
  void setPreserveWhiteSpace(bool value);
  bool validateOnParse() const;
  void setValidateOnParse(bool value);
  bool resolveExternals() const;
  void setResolveExternals(bool value);
  long readyState() const { return 4; }
  std::string url() const;
  const ParseError& parseError() const;

  // "SelectionLanguage" ("XPath" or "XSLPattern"), "SelectionNamespaces" (kept, prefixes given as
  // xmlns:p='uri' pairs), "ProhibitDTD", "NewParser" (kept). Unknown names raise vb::Error.
  void setProperty(std::string_view name, std::string_view value);
  std::string getProperty(std::string_view name) const;
  SelectionLanguage selectionLanguage() const;

  Node documentElement() const;
  void setDocumentElement(const Node& element);

  Node createElement(std::string_view tagName);
  Node createTextNode(std::string_view data);
  Node createCDATASection(std::string_view data);
  Node createComment(std::string_view data);
  Node createProcessingInstruction(std::string_view target, std::string_view data);
  Node createAttribute(std::string_view name);

  // Namespaces (namespaces.cpp): "p:name", or "name" (an element in the default namespace of the
  // URI; an attribute of a URI gets a prefix when it is set on an element). An empty URI gives a
  // node in no namespace.
  Node createElementNS(std::string_view namespaceURI, std::string_view qualifiedName);
  Node createAttributeNS(std::string_view namespaceURI, std::string_view qualifiedName);
  // createNode(type, name, namespaceURI) of the Windows parser: Element, Attribute, Text,
  // CDataSection, Comment, ProcessingInstruction (name = target) and DocumentFragment.
  Node createNode(NodeType type, std::string_view name, std::string_view namespaceURI = {});

 private:
  friend class Node;
  explicit Document(std::shared_ptr<detail::DocState> state);
};

}  // namespace xml
