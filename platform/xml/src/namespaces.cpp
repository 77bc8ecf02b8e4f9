// Elements and attributes in namespaces. A namespace given to a created node is kept in the
// document's own list (freed with it) rather than declared on the node; the writer declares it in
// the text wherever it is not in scope (serialize.cpp).
#include <libxml/tree.h>

#include <string>

#include "internal.h"
#include "vb/error.h"

namespace xml {

using detail::DocState;
using detail::Fail;
using detail::ToString;
using detail::X;

namespace {

constexpr const char* kXmlUri = "http://www.w3.org/XML/1998/namespace";
constexpr const char* kXmlnsUri = "http://www.w3.org/2000/xmlns/";

xmlNodePtr N(void* p) { return static_cast<xmlNodePtr>(p); }

bool Same(const xmlChar* a, const xmlChar* b) {
  if (!a || !b) return a == b;
  return xmlStrEqual(a, b) != 0;
}

struct QName {
  std::string prefix, local;
};

QName SplitName(std::string_view qualifiedName) {
  std::string name(qualifiedName);
  if (name.empty() || xmlValidateQName(X(name), 0) != 0)
    Fail("This name may not contain the '" + name + "' character.");
  size_t colon = name.find(':');
  if (colon == std::string::npos) return {"", name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// The namespace record of (prefix, uri) in the document's own list, made on first use. The list
// starts with the xml namespace, which libxml2 keeps there.
xmlNsPtr DocNamespace(xmlDocPtr doc, const std::string& prefix, const std::string& uri) {
  xmlNsPtr xmlNs = xmlSearchNs(doc, reinterpret_cast<xmlNodePtr>(doc), BAD_CAST "xml");
  if (prefix == "xml") return xmlNs;
  const xmlChar* p = prefix.empty() ? nullptr : X(prefix);
  xmlNsPtr last = nullptr;
  for (xmlNsPtr ns = doc->oldNs; ns; ns = ns->next) {
    if (ns != xmlNs && Same(ns->prefix, p) && Same(ns->href, X(uri))) return ns;
    last = ns;
  }
  xmlNsPtr ns = xmlNewNs(nullptr, X(uri), p);
  if (!ns) Fail("Out of memory.");
  if (last)
    last->next = ns;
  else
    doc->oldNs = ns;
  return ns;
}

// Checks a prefix against its URI as the namespace rules require.
void CheckBinding(const QName& q, const std::string& uri, bool attribute) {
  if (q.prefix == "xmlns" || (!attribute && q.local == "xmlns" && q.prefix.empty() && !uri.empty()))
    Fail("The prefix 'xmlns' is reserved for namespace declarations.");
  if (q.prefix == "xml" && uri != kXmlUri) Fail("The prefix 'xml' is bound to its own namespace.");
  if (q.prefix != "xml" && uri == kXmlUri) Fail("The namespace of 'xml' takes no other prefix.");
  if (!q.prefix.empty() && uri.empty()) Fail("The prefix '" + q.prefix + "' must have a namespace URI.");
}

xmlNodePtr Element(void* raw) {
  xmlNodePtr n = N(raw);
  if (n->type != XML_ELEMENT_NODE) Fail("Object doesn't support this property or method");
  return n;
}

xmlAttrPtr FindAttrNS(xmlNodePtr element, const xmlChar* uri, const xmlChar* local) {
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    const xmlChar* href = a->ns ? a->ns->href : nullptr;
    if (href && !*href) href = nullptr;
    if (Same(a->name, local) && Same(href, uri)) return a;
  }
  return nullptr;
}

// Whether the prefix is bound to another URI by the element itself (its name, its declarations or
// another attribute): it cannot be declared twice on one element.
bool PrefixClashes(xmlNodePtr element, const xmlChar* prefix, const xmlChar* uri) {
  if (element->ns && Same(element->ns->prefix, prefix) && !Same(element->ns->href, uri)) return true;
  for (xmlNsPtr d = element->nsDef; d; d = d->next)
    if (Same(d->prefix, prefix) && !Same(d->href, uri)) return true;
  for (xmlAttrPtr a = element->properties; a; a = a->next)
    if (a->ns && Same(a->ns->prefix, prefix) && !Same(a->ns->href, uri)) return true;
  return false;
}

// The namespace record an attribute of this element takes for the URI: the given prefix, or one in
// scope for the URI, or a new one.
xmlNsPtr AttributeNamespace(xmlNodePtr element, const std::string& prefix, const std::string& uri) {
  if (!prefix.empty()) {
    if (PrefixClashes(element, X(prefix), X(uri)))
      Fail("The prefix '" + prefix + "' is bound to another namespace on this element.");
    xmlNsPtr inScope = xmlSearchNs(element->doc, element, X(prefix));
    if (inScope && Same(inScope->href, X(uri))) return inScope;
    return DocNamespace(element->doc, prefix, uri);
  }
  if (element->ns && element->ns->prefix && Same(element->ns->href, X(uri))) return element->ns;
  for (xmlNodePtr e = element; e && e->type == XML_ELEMENT_NODE; e = e->parent)
    for (xmlNsPtr d = e->nsDef; d; d = d->next)
      if (d->prefix && Same(d->href, X(uri)) && xmlSearchNs(element->doc, element, d->prefix) == d &&
          !PrefixClashes(element, d->prefix, X(uri)))
        return d;
  for (int i = 1;; ++i) {
    std::string p = "ns" + std::to_string(i);
    if (!PrefixClashes(element, X(p), X(uri)) && !xmlSearchNs(element->doc, element, X(p)))
      return DocNamespace(element->doc, p, uri);
  }
}

// Links an attribute into an element's list, in place of old when given.
void LinkAttribute(xmlNodePtr element, xmlAttrPtr attr, xmlAttrPtr old) {
  attr->parent = element;
  if (old) {
    attr->prev = old->prev;
    attr->next = old->next;
    if (old->prev)
      old->prev->next = attr;
    else
      element->properties = attr;
    if (old->next) old->next->prev = attr;
    old->prev = old->next = nullptr;
    old->parent = nullptr;
    return;
  }
  attr->next = nullptr;
  attr->prev = nullptr;
  if (!element->properties) {
    element->properties = attr;
    return;
  }
  xmlAttrPtr last = element->properties;
  while (last->next) last = last->next;
  last->next = attr;
  attr->prev = last;
}

}  // namespace

std::string Node::namespaceURI() const {
  xmlNodePtr n = N(raw());
  if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns) return ToString(n->ns->href);
  return "";
}

std::string Node::prefix() const {
  xmlNodePtr n = N(raw());
  if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns) return ToString(n->ns->prefix);
  return "";
}

std::optional<std::string> Node::getAttributeNS(std::string_view namespaceURI, std::string_view localName) const {
  xmlNodePtr n = Element(raw());
  std::string uri(namespaceURI), local(localName);
  xmlAttrPtr a = FindAttrNS(n, uri.empty() ? nullptr : X(uri), X(local));
  if (!a) return std::nullopt;
  xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
  std::string s = ToString(v);
  xmlFree(v);
  return s;
}

void Node::setAttributeNS(std::string_view namespaceURI, std::string_view qualifiedName, std::string_view value) {
  xmlNodePtr n = Element(raw());
  std::string uri(namespaceURI), v(value);
  QName q = SplitName(qualifiedName);
  if (uri == kXmlnsUri) {
    if (q.prefix == "xmlns") return declareNamespace(q.local, value);
    if (q.prefix.empty() && q.local == "xmlns") return declareNamespace("", value);
    Fail("The namespace of xmlns declarations holds only declarations.");
  }
  CheckBinding(q, uri, true);
  if (uri.empty()) {
    if (!xmlSetNsProp(n, nullptr, X(q.local), X(v))) Fail("Out of memory.");
    return;
  }
  xmlAttrPtr old = FindAttrNS(n, X(uri), X(q.local));
  xmlNsPtr ns = old && (q.prefix.empty() || Same(old->ns->prefix, X(q.prefix))) ? old->ns
                                                                                  : AttributeNamespace(n, q.prefix, uri);
  if (old) old->ns = ns;
  if (!xmlSetNsProp(n, ns, X(q.local), X(v))) Fail("Out of memory.");
}

Node Node::setAttributeNode(const Node& attribute) {
  xmlNodePtr n = Element(raw());
  xmlNodePtr a = N(attribute.raw());
  if (a->type != XML_ATTRIBUTE_NODE) Fail("This operation can not be performed with a Node of type " +
                                          attribute.nodeTypeString() + ".");
  if (attribute.state_ != state_ || a->doc != n->doc) Fail("The attribute belongs to another document.");
  if (a->parent == n) return Node();
  if (a->parent) Fail("The attribute is already an attribute of another element.");
  xmlAttrPtr attr = reinterpret_cast<xmlAttrPtr>(a);
  const xmlChar* uri = attr->ns && attr->ns->href && *attr->ns->href ? attr->ns->href : nullptr;
  if (uri && !attr->ns->prefix) attr->ns = AttributeNamespace(n, "", ToString(uri));
  else if (uri && !Same(attr->ns->prefix, BAD_CAST "xml"))
    attr->ns = AttributeNamespace(n, ToString(attr->ns->prefix), ToString(uri));
  xmlAttrPtr old = FindAttrNS(n, uri, attr->name);
  LinkAttribute(n, attr, old);
  state_->floating.erase(a);
  if (!old) return Node();
  state_->Float(reinterpret_cast<xmlNodePtr>(old));
  return DocState::WrapIn(state_, reinterpret_cast<xmlNodePtr>(old));
}

void Node::declareNamespace(std::string_view prefix, std::string_view namespaceURI) {
  xmlNodePtr n = Element(raw());
  std::string p(prefix), uri(namespaceURI);
  if (!p.empty()) {
    if (xmlValidateNCName(X(p), 0) != 0) Fail("This name may not contain the '" + p + "' character.");
    if (p == "xml" && uri == kXmlUri) return;
    CheckBinding(QName{p, "x"}, uri, false);
  } else if (uri == kXmlUri || uri == kXmlnsUri) {
    Fail("The namespace of 'xml' takes no other prefix.");
  }
  const xmlChar* px = p.empty() ? nullptr : X(p);
  for (xmlNsPtr d = n->nsDef; d; d = d->next) {
    if (!Same(d->prefix, px)) continue;
    if (Same(d->href, X(uri))) return;
    Fail("The prefix '" + p + "' is already declared on this element with another namespace.");
  }
  if (!xmlNewNs(n, X(uri), px)) Fail("Out of memory.");
}

Node Document::createElementNS(std::string_view namespaceURI, std::string_view qualifiedName) {
  std::string uri(namespaceURI);
  QName q = SplitName(qualifiedName);
  CheckBinding(q, uri, false);
  if (uri.empty()) return createElement(q.local);
  xmlNodePtr n = xmlNewDocNode(state_->doc, DocNamespace(state_->doc, q.prefix, uri), X(q.local), nullptr);
  if (!n) Fail("Out of memory.");
  state_->Float(n);
  return DocState::WrapIn(state_, n);
}

Node Document::createAttributeNS(std::string_view namespaceURI, std::string_view qualifiedName) {
  std::string uri(namespaceURI);
  QName q = SplitName(qualifiedName);
  if (uri == kXmlnsUri || (q.prefix.empty() && q.local == "xmlns"))
    Fail("Namespace declarations are made with declareNamespace.");
  CheckBinding(q, uri, true);
  if (uri.empty()) return createAttribute(q.local);
  xmlAttrPtr a = xmlNewDocProp(state_->doc, X(q.local), BAD_CAST "");
  if (!a) Fail("Out of memory.");
  a->ns = DocNamespace(state_->doc, q.prefix, uri);
  xmlNodePtr n = reinterpret_cast<xmlNodePtr>(a);
  state_->Float(n);
  return DocState::WrapIn(state_, n);
}

Node Document::createNode(NodeType type, std::string_view name, std::string_view namespaceURI) {
  switch (type) {
    case NodeType::Element: return createElementNS(namespaceURI, name);
    case NodeType::Attribute: return createAttributeNS(namespaceURI, name);
    case NodeType::Text: return createTextNode("");
    case NodeType::CDataSection: return createCDATASection("");
    case NodeType::Comment: return createComment("");
    case NodeType::ProcessingInstruction: return createProcessingInstruction(name, "");
    case NodeType::DocumentFragment: {
      xmlNodePtr n = xmlNewDocFragment(state_->doc);
      if (!n) Fail("Out of memory.");
      state_->Float(n);
      return DocState::WrapIn(state_, n);
    }
    default: Fail("This operation can not be performed with a Node of this type.");
  }
}

}  // namespace xml
