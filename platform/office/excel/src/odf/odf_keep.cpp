// Keeping what a file holds that the model does not read: elements as XML text, attributes.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <initializer_list>

#include "odf_common.h"
#include "office/excel/odf_spreadsheet.h"

namespace office::excel::odf {

namespace {

constexpr int kRemoveRedundant = 1;  // libxml2's XML_DOM_RECONNS_REMOVEREDUND (not in its headers)

// A fo:break-before of auto (no break), or none.
bool BreakBeforeAuto(xmlNodePtr properties) {
  // A missing attribute gives null and counts as auto, the same as the literal value auto; any
  // other value, such as page, makes the caller treat the properties element as holding more than
  // size.
  xmlChar* v = xmlGetNsProp(properties, BAD_CAST "break-before", BAD_CAST kNsFo);
  const bool automatic = !v || xmlStrEqual(v, BAD_CAST "auto");
  xmlFree(v);
  return automatic;
}

// A paragraph of text, spaces, tabs and line breaks only.
bool PlainText(xmlNodePtr p) {
  // Text nodes pass whatever they hold; any other element, such as a span, a link or a field,
  // makes the paragraph not plain, so its markup is kept as XML text.
  for (xmlNodePtr k = p->children; k; k = k->next) {
    if (k->type == XML_TEXT_NODE) continue;
    if (!(Is(k, kNsText, "s") || Is(k, kNsText, "tab") || Is(k, kNsText, "line-break"))) return false;
  }
  return true;
}

}  // namespace

// True when the style has only style:name and style:family attributes, and its only element
// children are the named properties element. Their attributes must be the listed style-namespace
// names, anything in the kNsKitra namespace, or a break-before of auto. For example, with size
// {"row-height"}, row properties holding style:row-height and fo:break-before="auto" pass, and
// adding fo:background-color fails.
bool SizeOnly(xmlNodePtr style, const char* properties, std::initializer_list<const char*> size) {
  for (xmlAttrPtr a = style->properties; a; a = a->next) {
    // An attribute without a namespace also fails here, because styleNs is false for it.
    const bool styleNs = a->ns && xmlStrEqual(a->ns->href, BAD_CAST kNsStyle);
    if (!styleNs || !(xmlStrEqual(a->name, BAD_CAST "name") || xmlStrEqual(a->name, BAD_CAST "family"))) return false;
  }
  for (xmlNodePtr c = style->children; c; c = c->next) {
    // Text and comment nodes between the properties elements are skipped; every element child must
    // be the named properties element.
    if (c->type != XML_ELEMENT_NODE) continue;
    if (!Is(c, kNsStyle, properties)) return false;
    for (xmlAttrPtr a = c->properties; a; a = a->next) {
      // An attribute without a namespace gets an empty href, which matches none of the namespaces
      // compared below.
      const char* href = a->ns ? reinterpret_cast<const char*>(a->ns->href) : "";
      bool known = std::strcmp(href, kNsKitra) == 0;
      for (const char* n : size) known = known || (std::strcmp(href, kNsStyle) == 0 && xmlStrEqual(a->name, BAD_CAST n));
      // break-before is looked at only when nothing above accepted it, and its value is read from
      // this same properties element c.
      if (!known && std::strcmp(href, kNsFo) == 0 && xmlStrEqual(a->name, BAD_CAST "break-before"))
        known = BreakBeforeAuto(c);
      if (!known) return false;
    }
    // A properties element with any element child counts as holding more than size; text children
    // alone do not.
    if (c->children && xmlFirstElementChild(c)) return false;
  }
  return true;
}

// Returns the draw:image of a frame holding an embedded picture, and null in every other case. The
// frame's only draw-namespace element child must be a draw:image without xlink:href, and it must
// hold an office:binary-data child. Elements of other namespaces inside the frame are ignored.
xmlNodePtr PictureImage(xmlNodePtr f) {
  if (!Is(f, kNsDraw, "frame")) return nullptr;
  xmlNodePtr img = nullptr;
  for (xmlNodePtr k = f->children; k; k = k->next) {
    if (k->type != XML_ELEMENT_NODE) continue;
    if (k->ns && xmlStrEqual(k->ns->href, BAD_CAST kNsDraw)) {
      // A second draw-namespace element, or a draw element that is not an image (a text box, say),
      // rules the frame out.
      if (!Is(k, kNsDraw, "image") || img) return nullptr;
      img = k;
    }
  }
  // An image with xlink:href points at data outside the element, so it is not an embedded picture.
  if (!img || xmlHasNsProp(img, BAD_CAST "href", BAD_CAST kNsXlink)) return nullptr;
  for (xmlNodePtr k = img->children; k; k = k->next)
    if (Is(k, kNsOffice, "binary-data")) return img;
  return nullptr;
}

std::string Dump(xmlNodePtr node) {
  // a copy standing alone declares the namespaces it uses, so that the text reads back to the same
  // names wherever it is put
  xmlDocPtr alone = xmlNewDoc(BAD_CAST "1.0");
  xmlBufferPtr buf = xmlBufferCreate();
  // The third argument 1 makes a deep copy of the whole subtree, placed in the standalone
  // document.
  xmlNodePtr copy = alone ? xmlDocCopyNode(node, alone, 1) : nullptr;
  std::string out;
  if (copy && buf) {
    xmlDocSetRootElement(alone, copy);
    // Level 0 and format 0 add no indentation or newlines, so the kept text holds exactly the
    // original spacing of text nodes.
    xmlNodeDump(buf, alone, copy, 0, 0);
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  }
  // Freeing the standalone document also frees the copy, since it is that document's root; on any
  // allocation failure the result is "".
  if (buf) xmlBufferFree(buf);
  if (alone) xmlFreeDoc(alone);
  return out;
}

// Returns each attribute of node that no entry of known matches, with its namespace href, prefix,
// local name and value. An entry with a null name matches every attribute of its namespace, and
// namespaces are compared as strings. For example, {kNsOffice, nullptr} skips all office:*
// attributes, and an attribute without a namespace is matched only by an entry whose namespace is
// "".
std::vector<ForeignAttr> OtherAttrs(xmlNodePtr node, const std::vector<std::pair<const char*, const char*>>& known) {
  std::vector<ForeignAttr> out;
  for (xmlAttrPtr a = node->properties; a; a = a->next) {
    const char* href = a->ns ? reinterpret_cast<const char*>(a->ns->href) : "";
    bool isKnown = false;
    for (const auto& [ns, name] : known) {
      if (std::strcmp(ns, href) == 0 && (!name || xmlStrEqual(a->name, BAD_CAST name))) {
        isKnown = true;
        break;
      }
    }
    if (isKnown) continue;
    // With inLine 1 the attribute's child nodes are joined into one string; a null result is kept
    // as an empty value.
    xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
    ForeignAttr f{href, a->ns && a->ns->prefix ? reinterpret_cast<const char*>(a->ns->prefix) : "",
                  reinterpret_cast<const char*>(a->name), v ? reinterpret_cast<const char*>(v) : ""};
    xmlFree(v);
    out.push_back(std::move(f));
  }
  return out;
}

// The counterpart of OtherAttrs. An attribute without a namespace is set plainly; one with a
// namespace goes through Attr with its old prefix, or "ns" when it had none.
void SetAttrs(xmlNodePtr node, const std::vector<ForeignAttr>& attrs) {
  for (const ForeignAttr& a : attrs) {
    if (a.ns.empty()) xmlSetProp(node, BAD_CAST a.name.c_str(), BAD_CAST a.value.c_str());
    else Attr(node, a.ns.c_str(), a.prefix.empty() ? "ns" : a.prefix.c_str(), a.name.c_str(), a.value);
  }
}

// Parses xml as a fragment in parent's context, so prefixes declared on parent or its ancestors
// resolve. It inserts the top-level nodes in order before `before`, or at the end of parent when
// before is null, and returns only the element nodes added. Empty text or a parse error adds
// nothing; XML_PARSE_NONET keeps the parser from fetching anything over the network.
std::vector<xmlNodePtr> AddXml(xmlNodePtr parent, const std::string& xml, xmlNodePtr before) {
  std::vector<xmlNodePtr> added;
  if (xml.empty()) return added;
  xmlNodePtr list = nullptr;
  if (xmlParseInNodeContext(parent, xml.data(), static_cast<int>(xml.size()), XML_PARSE_NONET,
                            &list) != XML_ERR_OK) {
    // On a parse error, whatever list was built is freed here, and no node of it reaches the tree.
    xmlFreeNodeList(list);
    return added;
  }
  for (xmlNodePtr n = list; n;) {
    // next is saved before the node's links are cleared, so the walk over the parsed list survives
    // each node being moved into the tree.
    xmlNodePtr next = n->next;
    n->next = n->prev = nullptr;
    n->parent = nullptr;
    // The node actually placed is taken from the return value, since libxml2 can merge a text node
    // into a neighbouring one.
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

// Gathers what the model does not read from a table cell: its unknown attributes, paragraph markup
// beyond plain text, other child elements, a percentage, currency or time type with its value, and
// a formula number's office:value text. Returns null when there is none of these. The value read
// for the cell is stored in the result alongside them.
std::shared_ptr<const CellExtra> CellExtraOf(xmlNodePtr c, const Value& value) {
  std::vector<ForeignAttr> attrs =
      OtherAttrs(c, {{kNsTable, "style-name"}, {kNsTable, "number-columns-repeated"}, {kNsTable, "number-rows-spanned"},
                     {kNsTable, "number-columns-spanned"}, {kNsTable, "formula"}, {kNsOffice, nullptr},
                     {kNsCalcExt, "value-type"}, {kNsKitra, nullptr}});
  // plain stays true while every text:p holds only text, spaces, tabs and line breaks; others
  // becomes true as soon as a child element is not a text:p.
  bool plain = true, others = false;
  for (xmlNodePtr k = c->children; k; k = k->next) {
    if (k->type != XML_ELEMENT_NODE) continue;
    if (!Is(k, kNsText, "p")) others = true;
    else if (!PlainText(k)) plain = false;
  }
  // an error of the file's program's own ("Err:502") keeps its text
  if (plain && value.kind == Value::Error) {
    std::string text;
    for (xmlNodePtr k = c->children; k; k = k->next) {
      if (!Is(k, kNsText, "p")) continue;
      xmlChar* t = xmlNodeGetContent(k);
      if (t) text += reinterpret_cast<const char*>(t);
      xmlFree(t);
    }
    // The paragraphs' texts are joined with no separator. If they differ from ErrorText for the
    // error's code, plain becomes false and the paragraphs are dumped below, so that text is kept
    // as it was.
    plain = text == ErrorText(static_cast<int>(value.number));
  }
  xmlChar* t = xmlGetNsProp(c, BAD_CAST "value-type", BAD_CAST kNsOffice);
  std::string type = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  // These three types are kept by name, because the model's value does not carry them.
  const bool ownType = type == "percentage" || type == "currency" || type == "time";
  // a formula's number and text as the file had them, for a result the same to 15 digits
  const bool formula = xmlHasNsProp(c, BAD_CAST "formula", BAD_CAST kNsTable) != nullptr;
  const bool formulaNumber = formula && value.kind == Value::Number;
  // A formula cell with no office:value-type whose value was read as empty.
  const bool untyped = formula && type.empty() && value.kind == Value::Empty;
  // Null when everything in the cell is something the model writes again by itself.
  if (attrs.empty() && plain && !others && !ownType && !formulaNumber && !untyped) return nullptr;
  auto extra = std::make_shared<CellExtra>();
  extra->attrs = std::move(attrs);
  extra->untyped = untyped;
  // office:value is read only for a formula's number, keeping the digits exactly as the file wrote
  // them.
  if (xmlChar* v = formulaNumber ? xmlGetNsProp(c, BAD_CAST "value", BAD_CAST kNsOffice) : nullptr) {
    extra->valueText = reinterpret_cast<const char*>(v);
    xmlFree(v);
  }
  // A formula number's paragraphs are always kept, whatever they hold.
  if (formulaNumber) plain = false;
  if (ownType) {
    extra->type = type;
    // A percentage has no separate value attribute, so `with` is null and typeValue stays empty.
    const char* with = type == "currency" ? "currency" : type == "time" ? "time-value" : nullptr;
    if (xmlChar* v = with ? xmlGetNsProp(c, BAD_CAST with, BAD_CAST kNsOffice) : nullptr) {
      extra->typeValue = reinterpret_cast<const char*>(v);
      xmlFree(v);
    }
  }
  // Non-paragraph elements are always dumped; paragraphs are dumped only when not plain. Each kind
  // keeps its document order within its own string.
  for (xmlNodePtr k = c->children; k; k = k->next) {
    if (k->type != XML_ELEMENT_NODE) continue;
    if (!Is(k, kNsText, "p")) extra->elements += Dump(k);
    else if (!plain) extra->text += Dump(k);
  }
  extra->value = value;
  return extra;
}

}  // namespace office::excel::odf
