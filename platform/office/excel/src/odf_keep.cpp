// Keeping what a file holds that the model does not read: elements as XML text, attributes.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "odf_common.h"

namespace office::excel::odf {

namespace {
constexpr int kRemoveRedundant = 1;  // libxml2's XML_DOM_RECONNS_REMOVEREDUND (not in its headers)
}

std::string Dump(xmlNodePtr node) {
  // a copy standing alone declares the namespaces it uses, so that the text reads back to the same
  // names wherever it is put
  xmlDocPtr alone = xmlNewDoc(BAD_CAST "1.0");
  xmlBufferPtr buf = xmlBufferCreate();
  xmlNodePtr copy = alone ? xmlDocCopyNode(node, alone, 1) : nullptr;
  std::string out;
  if (copy && buf) {
    xmlDocSetRootElement(alone, copy);
    xmlNodeDump(buf, alone, copy, 0, 0);
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  }
  if (buf) xmlBufferFree(buf);
  if (alone) xmlFreeDoc(alone);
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
    if (at && at->type == XML_ELEMENT_NODE) {
      // the declarations the file's root makes already go
      xmlDOMWrapReconcileNamespaces(nullptr, at, kRemoveRedundant);
      added.push_back(at);
    }
    n = next;
  }
  return added;
}

}  // namespace office::excel::odf
