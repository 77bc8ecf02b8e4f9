// Keeping what a file holds that the model does not read: elements as XML text, attributes.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "odf_common.h"

namespace office::excel::odf {

std::string Dump(xmlNodePtr node) {
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) return {};
  xmlNodeDump(buf, node->doc, node, 0, 0);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return out;
}

std::vector<ForeignAttr> OtherAttrs(xmlNodePtr node, const std::vector<std::pair<const char*, const char*>>& known) {
  std::vector<ForeignAttr> out;
  for (xmlAttrPtr a = node->properties; a; a = a->next) {
    const char* href = a->ns ? reinterpret_cast<const char*>(a->ns->href) : "";
    bool isKnown = false;
    for (const auto& [ns, name] : known) {
      if (std::string(ns) == href && (!name || xmlStrEqual(a->name, BAD_CAST name))) {
        isKnown = true;
        break;
      }
    }
    if (isKnown) continue;
    xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
    ForeignAttr f{href, a->ns && a->ns->prefix ? reinterpret_cast<const char*>(a->ns->prefix) : "",
                  reinterpret_cast<const char*>(a->name), v ? reinterpret_cast<const char*>(v) : ""};
    xmlFree(v);
    out.push_back(std::move(f));
  }
  return out;
}

void SetAttrs(xmlNodePtr node, const std::vector<ForeignAttr>& attrs) {
  for (const ForeignAttr& a : attrs) {
    if (a.ns.empty()) xmlSetProp(node, BAD_CAST a.name.c_str(), BAD_CAST a.value.c_str());
    else Attr(node, a.ns.c_str(), a.prefix.empty() ? "ns" : a.prefix.c_str(), a.name.c_str(), a.value);
  }
}

std::vector<xmlNodePtr> AddXml(xmlNodePtr parent, const std::string& xml, xmlNodePtr before) {
  std::vector<xmlNodePtr> added;
  if (xml.empty()) return added;
  xmlNodePtr list = nullptr;
  if (xmlParseInNodeContext(parent, xml.data(), static_cast<int>(xml.size()), XML_PARSE_NONET,
                            &list) != XML_ERR_OK) {
    xmlFreeNodeList(list);
    return added;
  }
  for (xmlNodePtr n = list; n;) {
    xmlNodePtr next = n->next;
    n->next = n->prev = nullptr;
    n->parent = nullptr;
    xmlNodePtr at = before ? xmlAddPrevSibling(before, n) : xmlAddChild(parent, n);
    if (at && at->type == XML_ELEMENT_NODE) added.push_back(at);
    n = next;
  }
  return added;
}

}  // namespace office::excel::odf
