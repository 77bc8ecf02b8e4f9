// Writing XML text as it is made, escaped as libxml2's serializer does.
#include "office/xml_stream.h"

#include <libxml/parser.h>

#include <cstring>
#include <iterator>
#include <memory>

#include "win/xml_escape.h"

namespace office {

namespace {

constexpr std::size_t kPiece = 64 * 1024;
constexpr int kRemoveRedundant = 1;  // libxml2's XML_DOM_RECONNS_REMOVEREDUND (not in its headers)

const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

void AppendQName(std::string& out, const xmlNs* ns, const xmlChar* name) {
  if (ns && ns->prefix) {
    out += C(ns->prefix);
    out += ':';
  }
  out += C(name);
}

// A namespace's URI quoted as the serializer quotes it (no escapes but &quot; where both quotes occur).
void AppendQuoted(std::string& out, const char* s) {
  if (!std::strchr(s, '"')) {
    out.append("\"").append(s).append("\"");
  } else if (!std::strchr(s, '\'')) {
    out.append("'").append(s).append("'");
  } else {
    out += '"';
    for (const char* p = s; *p; ++p) {
      if (*p == '"')
        out += "&quot;";
      else
        out += *p;
    }
    out += '"';
  }
}

// Frees the nodes of a parsed fragment, also when writing it throws.
struct NodeList {
  xmlNodePtr first = nullptr;
  ~NodeList() { xmlFreeNodeList(first); }
};

}  // namespace

XmlStream::XmlStream(const Sink& sink, xmlNodePtr scope) : sink_(sink), scope_(scope) { buf_.reserve(2 * kPiece); }

const xmlChar* XmlStream::Prefix(const char* href) {
  if (!href) return nullptr;
  // the same text at the same address as a recent one (a caller's constant, mostly)
  for (const Recent& r : recent_)
    if (r.href == href && std::strcmp(r.text, href) == 0) return r.prefix;
  auto it = prefixes_.find(std::string_view(href));
  if (it == prefixes_.end()) {
    xmlNsPtr ns = scope_ ? xmlSearchNsByHref(scope_->doc, scope_, reinterpret_cast<const xmlChar*>(href)) : nullptr;
    it = prefixes_.emplace(href, ns ? ns->prefix : nullptr).first;
  }
  recent_[nextRecent_++ % std::size(recent_)] = Recent{href, it->first.c_str(), it->second};
  return it->second;
}

void XmlStream::Put(std::string_view bytes) {
  buf_.append(bytes);
  if (buf_.size() >= kPiece) Flush();
}

bool XmlStream::Flush() {
  if (!buf_.empty()) {
    if (ok_) ok_ = sink_(buf_);
    buf_.clear();
  }
  return ok_;
}

void XmlStream::CloseStartTag(bool empty) {
  if (!open_) return;
  open_ = false;
  for (const PendingAttr& a : attrs_) {
    buf_ += ' ';
    if (a.prefix) buf_.append(C(a.prefix)).append(":");
    buf_ += a.name;
    buf_ += "=\"";
    win::AppendXmlAttribute(buf_, a.value, win::XmlReference::Decimal);
    buf_ += '"';
  }
  attrs_.clear();
  Put(empty ? "/>" : ">");
}

void XmlStream::Start(const char* href, const char* name) {
  CloseStartTag();
  std::string qname;
  if (const xmlChar* p = Prefix(href)) qname.append(C(p)).append(":");
  qname += name;
  buf_ += '<';
  buf_ += qname;
  names_.push_back(std::move(qname));
  open_ = true;
}

void XmlStream::Attr(const char* href, const char* name, std::string_view value) {
  if (!open_) return;
  const std::string_view ns = href ? href : "";
  for (PendingAttr& a : attrs_) {
    if (a.href == ns && a.name == name) {
      a.value.assign(value);
      return;
    }
  }
  attrs_.push_back(PendingAttr{Prefix(href), std::string(ns), name, std::string(value)});
}

void XmlStream::Text(std::string_view text) {
  if (text.empty()) return;  // no text node, as the tree has none
  CloseStartTag();
  win::AppendXmlText(buf_, text, win::XmlReference::Decimal);
  if (buf_.size() >= kPiece) Flush();
}

void XmlStream::End() {
  if (names_.empty()) return;
  if (open_) {
    CloseStartTag(true);  // an element of no content
  } else {
    buf_.append("</").append(names_.back()).append(">");
  }
  names_.pop_back();
  if (buf_.size() >= kPiece) Flush();
}

void XmlStream::Node(xmlNodePtr node) {
  CloseStartTag();
  std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> b(xmlBufferCreate(), xmlBufferFree);
  if (!b) throw std::bad_alloc();
  if (xmlNodeDump(b.get(), node->doc, node, 0, 0) < 0) throw std::bad_alloc();
  Put(std::string_view(C(xmlBufferContent(b.get())), static_cast<std::size_t>(xmlBufferLength(b.get()))));
}

void XmlStream::Xml(std::string_view xml, const std::function<void(xmlNodePtr)>& edit) {
  if (xml.empty() || !scope_) return;
  NodeList list;
  if (xmlParseInNodeContext(scope_, xml.data(), static_cast<int>(xml.size()), XML_PARSE_NONET, &list.first) !=
      XML_ERR_OK)
    return;
  for (xmlNodePtr n = list.first; n; n = n->next) n->parent = nullptr;
  while (xmlNodePtr n = list.first) {
    list.first = n->next;
    n->next = n->prev = nullptr;
    if (list.first) list.first->prev = nullptr;
    std::unique_ptr<xmlNode, void (*)(xmlNodePtr)> one(n, [](xmlNodePtr k) {
      xmlUnlinkNode(k);
      xmlFreeNode(k);
    });
    if (n->type == XML_ELEMENT_NODE) {
      // in the scope for the time of the write: the declarations it makes already go
      xmlAddChild(scope_, n);
      xmlDOMWrapReconcileNamespaces(nullptr, n, kRemoveRedundant);
      if (edit) edit(n);
    }
    Node(n);
  }
}

void XmlStream::Raw(std::string_view bytes) {
  CloseStartTag();
  Put(bytes);
}

void XmlStream::StartTag(xmlNodePtr e) {
  CloseStartTag();
  std::string& out = buf_;
  out += '<';
  AppendQName(out, e->ns, e->name);
  for (xmlNsPtr d = e->nsDef; d; d = d->next) {
    if (d->type != XML_NAMESPACE_DECL || !d->href || (d->prefix && xmlStrEqual(d->prefix, BAD_CAST "xml"))) continue;
    out += " xmlns";
    if (d->prefix) out.append(":").append(C(d->prefix));
    out += '=';
    AppendQuoted(out, C(d->href));
  }
  for (xmlAttrPtr a = e->properties; a; a = a->next) {
    out += ' ';
    AppendQName(out, a->ns, a->name);
    out += "=\"";
    for (xmlNodePtr k = a->children; k; k = k->next) {
      if (k->type == XML_TEXT_NODE && k->content)
        win::AppendXmlAttribute(out, C(k->content), win::XmlReference::Decimal);
      else if (k->type == XML_ENTITY_REF_NODE)
        out.append("&").append(C(k->name)).append(";");
    }
    out += '"';
  }
  out += '>';
  if (out.size() >= kPiece) Flush();
}

void XmlStream::EndTag(xmlNodePtr e) {
  CloseStartTag();
  std::string tag = "</";
  AppendQName(tag, e->ns, e->name);
  tag += '>';
  Put(tag);
}

}  // namespace office
