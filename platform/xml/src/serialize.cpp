// The xml text of nodes, as the Windows parser writes it: no added indentation, empty elements as
// <name/>, a document's top-level nodes each followed by CR LF.
#include <libxml/tree.h>

#include "internal.h"

namespace xml::detail {

namespace {

void EscapeText(const xmlChar* s, std::string* out) {
  if (!s) return;
  for (; *s; ++s) {
    switch (*s) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '\r': *out += "&#xD;"; break;
      default: *out += static_cast<char>(*s);
    }
  }
}

void EscapeAttr(const std::string& s, std::string* out) {
  for (char c : s) {
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '"': *out += "&quot;"; break;
      case '\t': *out += "&#x9;"; break;
      case '\n': *out += "&#xA;"; break;
      case '\r': *out += "&#xD;"; break;
      default: *out += c;
    }
  }
}

std::string AttrValue(xmlNodePtr attr) {
  xmlChar* v = xmlNodeGetContent(attr);
  std::string s = ToString(v);
  xmlFree(v);
  return s;
}

void Write(xmlNodePtr n, std::string* out);

void WriteChildren(xmlNodePtr n, std::string* out) {
  for (xmlNodePtr c = n->children; c; c = c->next) Write(c, out);
}

void Write(xmlNodePtr n, std::string* out) {
  switch (n->type) {
    case XML_ELEMENT_NODE: {
      std::string name = QualifiedName(n);
      *out += '<';
      *out += name;
      for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) {
        *out += " xmlns";
        if (ns->prefix) {
          *out += ':';
          *out += ToString(ns->prefix);
        }
        *out += "=\"";
        EscapeAttr(ToString(ns->href), out);
        *out += '"';
      }
      for (xmlAttrPtr a = n->properties; a; a = a->next) {
        *out += ' ';
        *out += QualifiedName(reinterpret_cast<xmlNodePtr>(a));
        *out += "=\"";
        EscapeAttr(AttrValue(reinterpret_cast<xmlNodePtr>(a)), out);
        *out += '"';
      }
      if (!n->children) {
        *out += "/>";
        return;
      }
      *out += '>';
      WriteChildren(n, out);
      *out += "</";
      *out += name;
      *out += '>';
      return;
    }
    case XML_TEXT_NODE: EscapeText(n->content, out); return;
    case XML_CDATA_SECTION_NODE: {
      // "]]>" cannot stand inside a section: split it across two.
      std::string data = ToString(n->content);
      *out += "<![CDATA[";
      size_t pos = 0;
      for (size_t hit; (hit = data.find("]]>", pos)) != std::string::npos; pos = hit + 2) {
        *out += data.substr(pos, hit + 2 - pos);
        *out += "]]><![CDATA[";
      }
      *out += data.substr(pos);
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
      EscapeAttr(AttrValue(n), out);
      *out += '"';
      return;
    case XML_DOCUMENT_FRAG_NODE: WriteChildren(n, out); return;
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
  Write(node, &out);
  return out;
}

std::string SerializeDocument(xmlDocPtr doc) {
  std::string out;
  for (xmlNodePtr c = doc->children; c; c = c->next) {
    Write(c, &out);
    out += "\r\n";
  }
  return out;
}

}  // namespace xml::detail
