// The walks and views that make no copies: children walked in place, names, attribute values and
// texts as views into the parser's strings.
#include <libxml/tree.h>

#include "internal.h"
#include "vb/error.h"

namespace xml {

using detail::DocState;
using detail::Fail;
using detail::FindAttr;
using detail::IsContainer;
using detail::OnePieceValue;
using detail::QualifiedName;
using detail::ToString;
using detail::View;

namespace {

xmlNodePtr N(void* p) { return static_cast<xmlNodePtr>(p); }

}  // namespace

Children Node::children() const {
  xmlNodePtr n = N(raw());
  Children out;
  if (IsContainer(n)) out.parent_ = *this;
  return out;
}

Children::iterator Children::begin() const {
  iterator it;
  if (!parent_) return it;
  xmlNodePtr n = N(parent_.raw());
  if (n->children) it.node_ = DocState::WrapIn(parent_.state_, n->children);
  return it;
}

Children::iterator& Children::iterator::operator++() {
  xmlNodePtr next = N(node_.node_)->next;
  if (next)
    node_.node_ = next;
  else
    node_ = Node();
  return *this;
}

std::optional<std::string_view> Node::getAttributeView(std::string_view name, std::string& spare) const {
  xmlNodePtr n = N(raw());
  if (n->type != XML_ELEMENT_NODE) Fail("Object doesn't support this property or method");
  xmlAttrPtr a = FindAttr(n, name);
  if (!a) return std::nullopt;
  if (const xmlChar* one = OnePieceValue(a)) return View(one);
  xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
  spare = ToString(v);
  xmlFree(v);
  return std::string_view(spare);
}

std::string_view Node::nodeNameView(std::string& spare) const {
  xmlNodePtr n = N(raw());
  switch (n->type) {
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return "#document";
    case XML_DOCUMENT_FRAG_NODE: return "#document-fragment";
    default: break;
  }
  if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns && n->ns->prefix) {
    spare = QualifiedName(n);
    return spare;
  }
  return View(n->name);
}

std::string_view Node::textView(std::string& spare) const {
  xmlNodePtr n = N(raw());
  if (IsContainer(n) || n->type == XML_ENTITY_REF_NODE) {
    xmlNodePtr c = n->children;
    if (!c) return {};
    if (!c->next && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)) return View(c->content);
  } else {
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_COMMENT_NODE:
      case XML_PI_NODE: return View(n->content);
      default: break;
    }
  }
  spare = text();
  return spare;
}

}  // namespace xml
