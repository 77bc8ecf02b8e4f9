#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>

#include "internal.h"
#include "vb/error.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/types.h"

namespace xml {
namespace detail {

namespace {

constexpr long kErrorFail = -2147467259;           // E_FAIL

}  // namespace

void LinkBefore(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref) {
  child->parent = parent;
  if (ref) {
    child->next = ref;
    child->prev = ref->prev;
    if (ref->prev)
      ref->prev->next = child;
    else
      parent->children = child;
    ref->prev = child;
  } else {
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last)
      parent->last->next = child;
    else
      parent->children = child;
    parent->last = child;
  }
  // From another document: its names and texts move into this document's dictionary.
  if (child->doc != parent->doc) {
    if (!child->doc || xmlDOMWrapAdoptNode(nullptr, child->doc, child, parent->doc, parent, 0) != 0)
      xmlSetTreeDoc(child, parent->doc);
  }
}

namespace {

bool IsDocument(xmlNodePtr n) { return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE; }

void CollectText(xmlNodePtr n, std::string* out) {
  for (xmlNodePtr c = n->children; c; c = c->next) {
    switch (c->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (c->content) out->append(reinterpret_cast<const char*>(c->content));
        break;
      case XML_ELEMENT_NODE:
      case XML_ENTITY_REF_NODE:
        CollectText(c, out);
        break;
      default:
        break;
    }
  }
}

void SetAttrValue(xmlAttrPtr attr, std::string_view value) {
  if (attr->children) xmlFreeNodeList(attr->children);
  std::string v(value);
  xmlNodePtr text = xmlNewDocText(attr->doc, X(v));
  text->parent = reinterpret_cast<xmlNodePtr>(attr);
  attr->children = attr->last = text;
}
std::string DeclaredEncoding(xmlDocPtr doc) {
  for (xmlNodePtr c = doc->children; c; c = c->next) {
    if (c->type != XML_PI_NODE || ToString(c->name) != "xml") continue;
    std::string body = ToString(c->content);
    size_t p = body.find("encoding");
    if (p == std::string::npos) return {};
    p = body.find_first_of("\"'", p);
    if (p == std::string::npos) return {};
    size_t e = body.find(body[p], p + 1);
    if (e == std::string::npos) return {};
    return body.substr(p + 1, e - p - 1);
  }
  return {};
}

int WriteToString(void* context, const char* buffer, int len) {
  static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(len));
  return len;
}

// UTF-8 text in another encoding; characters it cannot hold become character references.
bool Encode(const std::string& utf8, const std::string& encoding, std::string* out) {
  const std::string upper = win::ToAsciiUpper(encoding);
  if (upper.empty() || upper == "UTF-8" || upper == "UTF8") {
    *out = utf8;
    return true;
  }
  xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str());
  if (!handler) return false;
  out->clear();
  xmlOutputBufferPtr buf = xmlOutputBufferCreateIO(WriteToString, nullptr, out, handler);
  if (!buf) return false;
  xmlOutputBufferWrite(buf, static_cast<int>(utf8.size()), utf8.data());
  return xmlOutputBufferClose(buf) >= 0;
}

}  // namespace

bool IsContainer(xmlNodePtr n) {
  return n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE ||
         n->type == XML_HTML_DOCUMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE;
}

std::string_view View(const xmlChar* s) { return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view(); }

bool QualifiedNameIs(xmlNodePtr node, std::string_view name) {
  if (node->ns && node->ns->prefix) {
    std::string_view prefix = View(node->ns->prefix);
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix || name[prefix.size()] != ':')
      return false;
    name.remove_prefix(prefix.size() + 1);
  }
  return View(node->name) == name;
}

xmlAttrPtr FindAttr(xmlNodePtr element, std::string_view name) {
  for (xmlAttrPtr a = element->properties; a; a = a->next)
    if (QualifiedNameIs(reinterpret_cast<xmlNodePtr>(a), name)) return a;
  return nullptr;
}

const xmlChar* OnePieceValue(xmlAttrPtr a) {
  xmlNodePtr c = a->children;
  return c && !c->next && c->type == XML_TEXT_NODE && c->content ? c->content : nullptr;
}

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

[[noreturn]] void Fail(const std::string& description) { vb::Raise(kErrorFail, "DOMDocument", description); }

std::string ToString(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

std::string QualifiedName(xmlNodePtr node) {
  std::string name = ToString(node->name);
  if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns && node->ns->prefix)
    return ToString(node->ns->prefix) + ":" + name;
  return name;
}

DocState::DocState() {
  InitLibrary();
  doc = xmlNewDoc(BAD_CAST "1.0");
  if (!doc) Fail("Out of memory.");
}

DocState::~DocState() {
  for (xmlNodePtr n : floating) {
    if (n->parent) continue;
    if (n->type == XML_ATTRIBUTE_NODE)
      xmlFreeProp(reinterpret_cast<xmlAttrPtr>(n));
    else
      xmlFreeNode(n);
  }
  for (xmlDocPtr d : retired) xmlFreeDoc(d);
  if (doc) xmlFreeDoc(doc);
}

void DocState::Replace(xmlDocPtr fresh) {
  if (doc) retired.push_back(doc);
  doc = fresh;
}

Node DocState::Wrap(xmlNodePtr node) { return WrapIn(shared_from_this(), node); }

Node DocState::WrapIn(const std::shared_ptr<DocState>& state, xmlNodePtr node) {
  if (!node) return Node();
  if (node == reinterpret_cast<xmlNodePtr>(state->doc)) return Node(state, nullptr);
  return Node(state, node);
}

}  // namespace detail

using detail::DocState;
using detail::Fail;
using detail::QualifiedName;
using detail::ToString;
using detail::X;

namespace {

xmlNodePtr N(void* p) { return static_cast<xmlNodePtr>(p); }

}  // namespace

// Node --------------------------------------------------------------------------------------------

bool operator==(const Node& a, const Node& b) {
  if (!a.state_ || !b.state_) return !a.state_ && !b.state_;
  return a.raw() == b.raw();
}

void* Node::raw() const {
  if (!state_) vb::Raise(91, "DOMDocument");
  return node_ ? node_ : static_cast<void*>(state_->doc);
}

NodeType Node::nodeType() const {
  if (!state_) return NodeType::Null;
  switch (N(raw())->type) {
    case XML_ELEMENT_NODE: return NodeType::Element;
    case XML_ATTRIBUTE_NODE: return NodeType::Attribute;
    case XML_TEXT_NODE: return NodeType::Text;
    case XML_CDATA_SECTION_NODE: return NodeType::CDataSection;
    case XML_ENTITY_REF_NODE: return NodeType::EntityReference;
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL: return NodeType::Entity;
    case XML_PI_NODE: return NodeType::ProcessingInstruction;
    case XML_COMMENT_NODE: return NodeType::Comment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return NodeType::Document;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return NodeType::DocumentType;
    case XML_DOCUMENT_FRAG_NODE: return NodeType::DocumentFragment;
    case XML_NOTATION_NODE: return NodeType::Notation;
    default: return NodeType::Null;
  }
}

std::string Node::nodeTypeString() const {
  switch (nodeType()) {
    case NodeType::Element: return "element";
    case NodeType::Attribute: return "attribute";
    case NodeType::Text: return "text";
    case NodeType::CDataSection: return "cdatasection";
    case NodeType::EntityReference: return "entityreference";
    case NodeType::Entity: return "entity";
    case NodeType::ProcessingInstruction: return "processinginstruction";
    case NodeType::Comment: return "comment";
    case NodeType::Document: return "document";
    case NodeType::DocumentType: return "documenttype";
    case NodeType::DocumentFragment: return "documentfragment";
    case NodeType::Notation: return "notation";
    default: return "";
  }
}

std::string Node::nodeName() const {
  std::string spare;
  std::string_view name = nodeNameView(spare);
  return name.data() == spare.data() ? std::move(spare) : std::string(name);
}

std::string Node::baseName() const {
  xmlNodePtr n = N(raw());
  if (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) {
    std::string name = ToString(n->name);
    size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
  }
  if (n->type == XML_PI_NODE || n->type == XML_ENTITY_REF_NODE) return ToString(n->name);
  return "";
}

std::optional<std::string> Node::nodeValue() const {
  xmlNodePtr n = N(raw());
  switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return ToString(n->content);
    case XML_ATTRIBUTE_NODE: {
      xmlChar* v = xmlNodeGetContent(n);
      std::string s = ToString(v);
      xmlFree(v);
      return s;
    }
    default: return std::nullopt;
  }
}

void Node::setNodeValue(std::string_view value) {
  xmlNodePtr n = N(raw());
  std::string v(value);
  switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      xmlNodeSetContent(n, X(v));  // raw for these node types
      break;
    case XML_ATTRIBUTE_NODE: detail::SetAttrValue(reinterpret_cast<xmlAttrPtr>(n), value); break;
    default: Fail("This operation can not be performed with a Node of type " + nodeTypeString() + ".");
  }
}

std::string Node::text() const {
  xmlNodePtr n = N(raw());
  if (detail::IsContainer(n) || n->type == XML_ENTITY_REF_NODE) {
    std::string out;
    detail::CollectText(n, &out);
    return out;
  }
  return nodeValue().value_or("");
}

void Node::setText(std::string_view text) {
  xmlNodePtr n = N(raw());
  if (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE) {
    while (xmlNodePtr c = n->children) {
      xmlUnlinkNode(c);
      state_->Float(c);
    }
    std::string v(text);
    if (!v.empty()) detail::LinkBefore(n, xmlNewDocText(n->doc, X(v)), nullptr);
    return;
  }
  if (detail::IsDocument(n)) Fail("This operation can not be performed with a Node of type document.");
  setNodeValue(text);
}

std::string Node::xml() const {
  xmlNodePtr n = N(raw());
  if (detail::IsDocument(n)) return detail::SerializeDocument(reinterpret_cast<xmlDocPtr>(n));
  return detail::SerializeNode(n);
}

Node Node::parentNode() const {
  xmlNodePtr n = N(raw());
  if (n->type == XML_ATTRIBUTE_NODE || detail::IsDocument(n)) return Node();
  return DocState::WrapIn(state_, n->parent);
}

Node Node::firstChild() const {
  xmlNodePtr n = N(raw());
  if (!detail::IsContainer(n)) return Node();
  return DocState::WrapIn(state_, n->children);
}

Node Node::lastChild() const {
  xmlNodePtr n = N(raw());
  if (!detail::IsContainer(n)) return Node();
  return DocState::WrapIn(state_, n->last);
}

Node Node::previousSibling() const {
  xmlNodePtr n = N(raw());
  if (n->type == XML_ATTRIBUTE_NODE || detail::IsDocument(n)) return Node();
  return DocState::WrapIn(state_, n->prev);
}

Node Node::nextSibling() const {
  xmlNodePtr n = N(raw());
  if (n->type == XML_ATTRIBUTE_NODE || detail::IsDocument(n)) return Node();
  return DocState::WrapIn(state_, n->next);
}

NodeList Node::childNodes() const {
  xmlNodePtr n = N(raw());
  std::vector<Node> out;
  if (detail::IsContainer(n))
    for (xmlNodePtr c = n->children; c; c = c->next) out.push_back(DocState::WrapIn(state_, c));
  return NodeList(std::move(out));
}

bool Node::hasChildNodes() const {
  xmlNodePtr n = N(raw());
  return detail::IsContainer(n) && n->children;
}

NamedNodeMap Node::attributes() const {
  xmlNodePtr n = N(raw());
  NamedNodeMap map;
  if (n->type == XML_ELEMENT_NODE)
    for (xmlAttrPtr a = n->properties; a; a = a->next)
      map.items_.push_back(DocState::WrapIn(state_, reinterpret_cast<xmlNodePtr>(a)));
  return map;
}

Document Node::ownerDocument() const {
  raw();
  return Document(state_);
}

namespace {

// The node to insert into parent: the node itself, or a copy when it belongs to another document.
xmlNodePtr Adopt(const std::shared_ptr<DocState>& state, xmlNodePtr parent, const Node& child, void* childRaw,
                 bool sameState) {
  xmlNodePtr c = N(childRaw);
  if (detail::IsDocument(c) || c->type == XML_ATTRIBUTE_NODE)
    Fail("This operation can not be performed with a Node of type " + child.nodeTypeString() + ".");
  if (!sameState || c->doc != parent->doc) {
    xmlNodePtr copy = xmlDocCopyNode(c, parent->doc, 1);
    if (!copy) Fail("Out of memory.");
    state->Float(copy);
    return copy;
  }
  for (xmlNodePtr p = parent; p; p = p->parent)
    if (p == c) Fail("This operation can not be performed because the node is an ancestor of the parent.");
  return c;
}

void CheckDocumentChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr replacing) {
  if (!detail::IsDocument(parent)) return;
  if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
    Fail("This operation can not be performed with a Node of type text.");
  if (child->type == XML_ELEMENT_NODE) {
    for (xmlNodePtr c = parent->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE && c != child && c != replacing)
        Fail("Only one top level element is allowed in an XML document.");
  }
}

}  // namespace

Node Node::insertBefore(const Node& child, const Node& refChild) {
  xmlNodePtr parent = N(raw());
  if (!detail::IsContainer(parent))
    Fail("This operation can not be performed with a Node of type " + nodeTypeString() + ".");
  void* childRaw = child.raw();
  xmlNodePtr ref = nullptr;
  if (refChild) {
    ref = N(refChild.raw());
    if (ref->parent != parent || refChild.state_ != state_) Fail("The parameter node is not a child of this node.");
  }
  xmlNodePtr c = Adopt(state_, parent, child, childRaw, child.state_ == state_);
  if (c == ref) return DocState::WrapIn(state_, c);
  if (c->type == XML_DOCUMENT_FRAG_NODE) {
    while (xmlNodePtr k = c->children) {
      CheckDocumentChild(parent, k, nullptr);
      xmlUnlinkNode(k);
      detail::LinkBefore(parent, k, ref);
    }
    return DocState::WrapIn(state_, c);
  }
  CheckDocumentChild(parent, c, nullptr);
  xmlUnlinkNode(c);
  state_->floating.erase(c);
  detail::LinkBefore(parent, c, ref);
  return DocState::WrapIn(state_, c);
}

Node Node::appendChild(const Node& child) { return insertBefore(child, Node()); }

Node Node::removeChild(const Node& child) {
  xmlNodePtr parent = N(raw());
  xmlNodePtr c = N(child.raw());
  if (child.state_ != state_ || c->parent != parent || c->type == XML_ATTRIBUTE_NODE)
    Fail("The parameter node is not a child of this node.");
  xmlUnlinkNode(c);
  state_->Float(c);
  return child;
}

Node Node::replaceChild(const Node& newChild, const Node& oldChild) {
  xmlNodePtr parent = N(raw());
  xmlNodePtr old = N(oldChild.raw());
  if (oldChild.state_ != state_ || old->parent != parent) Fail("The parameter node is not a child of this node.");
  if (newChild == oldChild) return oldChild;
  xmlNodePtr c = N(newChild.raw());
  if (newChild.state_ == state_ && c->doc == parent->doc) CheckDocumentChild(parent, c, old);
  Node inserted = insertBefore(newChild, oldChild);
  (void)inserted;
  removeChild(oldChild);
  return oldChild;
}

Node Node::cloneNode(bool deep) const {
  xmlNodePtr n = N(raw());
  if (detail::IsDocument(n)) {
    Document copy(state_->language);
    xmlDocPtr d = xmlCopyDoc(reinterpret_cast<xmlDocPtr>(n), deep ? 1 : 0);
    if (!d) Fail("Out of memory.");
    copy.state_->Replace(d);
    copy.state_->preserveWhiteSpace = state_->preserveWhiteSpace;
    copy.state_->selectionNamespaces = state_->selectionNamespaces;
    return copy;
  }
  xmlNodePtr c = n->type == XML_ATTRIBUTE_NODE
                     ? reinterpret_cast<xmlNodePtr>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttrPtr>(n)))
                     : xmlDocCopyNode(n, n->doc, deep ? 1 : 2);
  if (!c) Fail("Out of memory.");
  state_->Float(c);
  return DocState::WrapIn(state_, c);
}

NodeList Node::selectNodes(std::string_view query, const Variables& variables) const {
  xmlNodePtr n = N(raw());
  std::string expression =
      state_->language == SelectionLanguage::XPath ? std::string(query) : TranslatePattern(query);
  std::vector<Node> out;
  for (xmlNodePtr r : detail::EvaluateXPath(n->doc ? n->doc : state_->doc, n, expression, variables,
                                            state_->selectionNamespaces))
    out.push_back(DocState::WrapIn(state_, r));
  return NodeList(std::move(out));
}

Node Node::selectSingleNode(std::string_view query, const Variables& variables) const {
  xmlNodePtr first = nullptr;
  if (state_->language == SelectionLanguage::XPath && detail::FirstPlainChild(N(raw()), query, &first))
    return DocState::WrapIn(state_, first);
  NodeList list = selectNodes(query, variables);
  return list.item(0);
}

std::string Node::tagName() const {
  xmlNodePtr n = N(raw());
  if (n->type != XML_ELEMENT_NODE) Fail("Object doesn't support this property or method");
  return QualifiedName(n);
}

std::optional<std::string> Node::getAttribute(std::string_view name) const {
  std::string spare;
  std::optional<std::string_view> value = getAttributeView(name, spare);
  if (!value) return std::nullopt;
  return value->data() == spare.data() ? std::move(spare) : std::string(*value);
}

void Node::setAttribute(std::string_view name, std::string_view value) {
  xmlNodePtr n = N(raw());
  if (n->type != XML_ELEMENT_NODE) Fail("Object doesn't support this property or method");
  std::string nm(name);
  if (nm.empty() || xmlValidateName(X(nm), 0) != 0) Fail("This name may not contain the '" + nm + "' character.");
  if (xmlAttrPtr a = detail::FindAttr(n, name)) {
    detail::SetAttrValue(a, value);
    return;
  }
  xmlAttrPtr a = xmlNewProp(n, X(nm), nullptr);
  if (!a) Fail("Out of memory.");
  detail::SetAttrValue(a, value);
}

void Node::removeAttribute(std::string_view name) {
  xmlNodePtr n = N(raw());
  if (n->type != XML_ELEMENT_NODE) Fail("Object doesn't support this property or method");
  if (xmlAttrPtr a = detail::FindAttr(n, name)) {
    xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(a));
    state_->Float(reinterpret_cast<xmlNodePtr>(a));
  }
}

Node Node::getAttributeNode(std::string_view name) const {
  xmlNodePtr n = N(raw());
  if (n->type != XML_ELEMENT_NODE) Fail("Object doesn't support this property or method");
  return DocState::WrapIn(state_, reinterpret_cast<xmlNodePtr>(detail::FindAttr(n, name)));
}

namespace {
void CollectElements(const std::shared_ptr<DocState>& st, xmlNodePtr n, std::string_view name,
                     std::vector<Node>* out) {
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (name == "*" || QualifiedName(c) == name) out->push_back(DocState::WrapIn(st, c));
    CollectElements(st, c, name, out);
  }
}
}  // namespace

NodeList Node::getElementsByTagName(std::string_view name) const {
  xmlNodePtr n = N(raw());
  if (!detail::IsContainer(n)) Fail("Object doesn't support this property or method");
  std::vector<Node> out;
  CollectElements(state_, n, name, &out);
  return NodeList(std::move(out));
}

// Lists ------------------------------------------------------------------------------------------

Node NodeList::item(long index) const {
  if (index < 0 || index >= length()) return Node();
  return nodes_[static_cast<size_t>(index)];
}

Node NamedNodeMap::item(long index) const {
  if (index < 0 || index >= length()) return Node();
  return items_[static_cast<size_t>(index)];
}

Node NamedNodeMap::getNamedItem(std::string_view name) const {
  for (const Node& n : items_)
    if (n.nodeName() == name) return n;
  return Node();
}

// Document ---------------------------------------------------------------------------------------

Document::Document(SelectionLanguage language) : Node(std::make_shared<DocState>(), nullptr) {
  state_->language = language;
}

Document::Document(std::shared_ptr<DocState> state) : Node(std::move(state), nullptr) {}

void Document::save(std::string_view path) const {
  std::string text = detail::SerializeDocument(state_->doc);
  std::string encoding = detail::DeclaredEncoding(state_->doc);
  std::string bytes;
  if (!detail::Encode(text, encoding, &bytes)) Fail("Unsupported encoding: " + encoding);
  std::string p = detail::UrlToPath(path);
  if (p.empty() || !win::WriteFileBytes(p, bytes)) {
    win::DWORD err = win::GetLastError();
    if (err == 0) err = win::ERROR_PATH_NOT_FOUND;
    std::string desc = win::FormatMessageText(err);
    while (!desc.empty() && (desc.back() == '\n' || desc.back() == '\r')) desc.pop_back();
    vb::Raise(static_cast<std::int32_t>(0x80070000u | (err & 0xFFFFu)), "DOMDocument", desc);
  }
}

bool Document::async() const { return state_->async; }
void Document::setAsync(bool value) { state_->async = value; }
bool Document::preserveWhiteSpace() const { return state_->preserveWhiteSpace; }
void Document::setPreserveWhiteSpace(bool value) { state_->preserveWhiteSpace = value; }
bool Document::validateOnParse() const { return state_->validateOnParse; }
void Document::setValidateOnParse(bool value) { state_->validateOnParse = value; }
bool Document::resolveExternals() const { return state_->resolveExternals; }
void Document::setResolveExternals(bool value) { state_->resolveExternals = value; }
std::string Document::url() const { return state_->url; }
const ParseError& Document::parseError() const { return state_->parseError; }
SelectionLanguage Document::selectionLanguage() const { return state_->language; }

namespace {
bool TruthText(std::string_view v) { return win::EqualAsciiNoCase(v, "true") || v == "-1" || v == "1"; }
}  // namespace

void Document::setProperty(std::string_view name, std::string_view value) {
  if (win::EqualAsciiNoCase(name, "SelectionLanguage")) {
    if (win::EqualAsciiNoCase(value, "XPath"))
      state_->language = SelectionLanguage::XPath;
    else if (win::EqualAsciiNoCase(value, "XSLPattern"))
      state_->language = SelectionLanguage::XSLPattern;
    else
      Fail("Invalid property value: " + std::string(value));
  } else if (win::EqualAsciiNoCase(name, "SelectionNamespaces")) {
    state_->selectionNamespaces = std::string(value);
  } else if (win::EqualAsciiNoCase(name, "ProhibitDTD")) {
    state_->prohibitDTD = TruthText(value);
  } else if (win::EqualAsciiNoCase(name, "NewParser") || win::EqualAsciiNoCase(name, "ServerHTTPRequest") ||
             win::EqualAsciiNoCase(name, "AllowDocumentFunction") || win::EqualAsciiNoCase(name, "AllowXsltScript")) {
    // kept without effect
  } else {
    Fail("Property name is invalid.");
  }
}

std::string Document::getProperty(std::string_view name) const {
  if (win::EqualAsciiNoCase(name, "SelectionLanguage"))
    return state_->language == SelectionLanguage::XPath ? "XPath" : "XSLPattern";
  if (win::EqualAsciiNoCase(name, "SelectionNamespaces")) return state_->selectionNamespaces;
  if (win::EqualAsciiNoCase(name, "ProhibitDTD")) return state_->prohibitDTD ? "True" : "False";
  Fail("Property name is invalid.");
}

Node Document::documentElement() const { return DocState::WrapIn(state_, xmlDocGetRootElement(state_->doc)); }

void Document::setDocumentElement(const Node& element) {
  if (element.nodeType() != NodeType::Element) Fail("This operation can not be performed with a Node of this type.");
  Node current = documentElement();
  if (current)
    replaceChild(element, current);
  else
    appendChild(element);
}

namespace {
void CheckName(const std::string& name) {
  if (name.empty() || xmlValidateName(X(name), 0) != 0)
    Fail("This name may not contain the '" + name + "' character.");
}
}  // namespace

Node Document::createElement(std::string_view tagName) {
  std::string name(tagName);
  CheckName(name);
  xmlNodePtr n = xmlNewDocNode(state_->doc, nullptr, X(name), nullptr);
  if (!n) Fail("Out of memory.");
  state_->Float(n);
  return DocState::WrapIn(state_, n);
}

Node Document::createTextNode(std::string_view data) {
  std::string d(data);
  xmlNodePtr n = xmlNewDocText(state_->doc, X(d));
  state_->Float(n);
  return DocState::WrapIn(state_, n);
}

Node Document::createCDATASection(std::string_view data) {
  std::string d(data);
  xmlNodePtr n = xmlNewCDataBlock(state_->doc, X(d), static_cast<int>(d.size()));
  state_->Float(n);
  return DocState::WrapIn(state_, n);
}

Node Document::createComment(std::string_view data) {
  std::string d(data);
  xmlNodePtr n = xmlNewDocComment(state_->doc, X(d));
  state_->Float(n);
  return DocState::WrapIn(state_, n);
}

Node Document::createProcessingInstruction(std::string_view target, std::string_view data) {
  std::string t(target), d(data);
  CheckName(t);
  xmlNodePtr n = xmlNewDocPI(state_->doc, X(t), X(d));
  state_->Float(n);
  return DocState::WrapIn(state_, n);
}

Node Document::createAttribute(std::string_view name) {
  std::string nm(name);
  CheckName(nm);
  xmlAttrPtr a = xmlNewDocProp(state_->doc, X(nm), nullptr);
  if (!a) Fail("Out of memory.");
  detail::SetAttrValue(a, "");
  xmlNodePtr n = reinterpret_cast<xmlNodePtr>(a);
  state_->Float(n);
  return DocState::WrapIn(state_, n);
}

}  // namespace xml
