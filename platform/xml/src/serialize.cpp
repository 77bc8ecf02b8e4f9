// The xml text of nodes, as the Windows parser writes it: no added indentation, empty elements as
// <name/>, a document's top-level nodes each followed by CR LF.
#include <libxml/tree.h>

#include <utility>
#include <vector>

#include "internal.h"
#include "win/xml_escape.h"

namespace xml::detail {

namespace {

std::string AttrValue(xmlNodePtr attr) {
  xmlChar* v = xmlNodeGetContent(attr);
  std::string s = ToString(v);
  xmlFree(v);
  return s;
}

// The namespace declarations in force while writing: (prefix, URI), the nearest last.
using Scope = std::vector<std::pair<const xmlChar*, const xmlChar*>>;

bool SamePrefix(const xmlChar* a, const xmlChar* b) { return (!a || !b) ? a == b : xmlStrEqual(a, b) != 0; }

const xmlChar* InScope(const Scope& scope, const xmlChar* prefix) {
  for (auto it = scope.rbegin(); it != scope.rend(); ++it)
    if (SamePrefix(it->first, prefix)) return it->second;
  return nullptr;
}

void WriteDeclaration(const xmlChar* prefix, const xmlChar* href, Scope* scope, std::string* out) {
  *out += " xmlns";
  if (prefix) {
    *out += ':';
    *out += ToString(prefix);
  }
  *out += "=\"";
  win::AppendXmlAttribute(*out, ToString(href));
  *out += '"';
  scope->emplace_back(prefix, href);
}

// Declares a namespace that a name of the element uses where it is not in scope (created nodes,
// nodes moved away from their declarations); none twice for one prefix on one element.
void DeclareIfNeeded(xmlNsPtr ns, size_t own, Scope* scope, std::string* out) {
  if (!ns || !ns->href || (ns->prefix && xmlStrEqual(ns->prefix, BAD_CAST "xml"))) return;
  const xmlChar* current = InScope(*scope, ns->prefix);
  if (current && xmlStrEqual(current, ns->href)) return;
  if (!current && !ns->prefix && !*ns->href) return;
  for (size_t i = own; i < scope->size(); ++i)
    if (SamePrefix((*scope)[i].first, ns->prefix)) return;
  WriteDeclaration(ns->prefix, ns->href, scope, out);
}

void Write(xmlNodePtr n, std::string* out, Scope* scope);

void WriteChildren(xmlNodePtr n, std::string* out, Scope* scope) {
  for (xmlNodePtr c = n->children; c; c = c->next) Write(c, out, scope);
}

void Write(xmlNodePtr n, std::string* out, Scope* scope) {
  switch (n->type) {
    case XML_ELEMENT_NODE: {
      std::string name = QualifiedName(n);
      *out += '<';
      *out += name;
      const size_t own = scope->size();
      for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) WriteDeclaration(ns->prefix, ns->href, scope, out);
      if (!scope->empty()) {
        // an element in no namespace under a default namespace
        xmlNs none{};
        none.href = BAD_CAST "";
        DeclareIfNeeded(n->ns ? n->ns : &none, own, scope, out);
      } else {
        DeclareIfNeeded(n->ns, own, scope, out);
      }
      for (xmlAttrPtr a = n->properties; a; a = a->next)
        if (a->ns && a->ns->prefix) DeclareIfNeeded(a->ns, own, scope, out);
      for (xmlAttrPtr a = n->properties; a; a = a->next) {
        *out += ' ';
        *out += QualifiedName(reinterpret_cast<xmlNodePtr>(a));
        *out += "=\"";
        win::AppendXmlAttribute(*out, AttrValue(reinterpret_cast<xmlNodePtr>(a)));
        *out += '"';
      }
      if (!n->children) {
        *out += "/>";
        scope->resize(own);
        return;
      }
      *out += '>';
      WriteChildren(n, out, scope);
      *out += "</";
      *out += name;
      *out += '>';
      scope->resize(own);
      return;
    }
    case XML_TEXT_NODE:
      if (n->content) win::AppendXmlText(*out, reinterpret_cast<const char*>(n->content));
      return;
    case XML_CDATA_SECTION_NODE: {
      *out += "<![CDATA[";
      *out += win::CDataContent(ToString(n->content));
      *out += "]]>";
      return;
    }
    case XML_COMMENT_NODE:
      *out += "<!--";
      *out += ToString(n->content);
      *out += "-->";
      return;
    case XML_PI_NODE: {
      *out += "<?";
      *out += ToString(n->name);
      std::string data = ToString(n->content);
      if (!data.empty()) {
        *out += ' ';
        *out += data;
      }
      *out += "?>";
      return;
    }
    case XML_ENTITY_REF_NODE:
      *out += '&';
      *out += ToString(n->name);
      *out += ';';
      return;
    case XML_ATTRIBUTE_NODE:
      *out += QualifiedName(n);
      *out += "=\"";
      win::AppendXmlAttribute(*out, AttrValue(n));
      *out += '"';
      return;
    case XML_DOCUMENT_FRAG_NODE: WriteChildren(n, out, scope); return;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: *out += SerializeDocument(reinterpret_cast<xmlDocPtr>(n)); return;
    case XML_DTD_NODE:
    case XML_DOCUMENT_TYPE_NODE: {
      xmlBufferPtr buf = xmlBufferCreate();
      if (!buf) return;
      xmlNodeDump(buf, n->doc, n, 0, 0);
      *out += ToString(xmlBufferContent(buf));
      xmlBufferFree(buf);
      return;
    }
    default: return;
  }
}

}  // namespace

std::string SerializeNode(xmlNodePtr node) {
  std::string out;
  // the declarations of the node's ancestors are in scope (the text of a node inside a tree)
  Scope scope;
  if (node->type != XML_ATTRIBUTE_NODE)
    for (xmlNodePtr p = node->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent)
      for (xmlNsPtr ns = p->nsDef; ns; ns = ns->next) scope.emplace(scope.begin(), ns->prefix, ns->href);
  Write(node, &out, &scope);
  return out;
}

std::string SerializeDocument(xmlDocPtr doc) {
  std::string out;
  Scope scope;
  for (xmlNodePtr c = doc->children; c; c = c->next) {
    Write(c, &out, &scope);
    out += "\r\n";
  }
  return out;
}

}  // namespace xml::detail
