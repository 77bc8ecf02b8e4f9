// Internals shared by the DOM sources.
#pragma once
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "xml/dom.h"

namespace xml::detail {

void InitLibrary();

// One document object: the libxml2 document in force, documents replaced by a later load (nodes of
// them may still be held), and nodes that are not linked into any tree (created, removed). All of
// them are freed with the state.
struct DocState : std::enable_shared_from_this<DocState> {
  DocState();
  ~DocState();
  DocState(const DocState&) = delete;
  DocState& operator=(const DocState&) = delete;

  xmlDocPtr doc = nullptr;
  std::vector<xmlDocPtr> retired;
  std::unordered_set<xmlNodePtr> floating;

  SelectionLanguage language = SelectionLanguage::XSLPattern;
  bool async = true;
  bool preserveWhiteSpace = false;
  bool validateOnParse = true;
  bool resolveExternals = false;
  bool prohibitDTD = false;
  std::string selectionNamespaces;
  std::string url;
  ParseError parseError;

  void Replace(xmlDocPtr fresh);
  void Float(xmlNodePtr node) { floating.insert(node); }
  Node Wrap(xmlNodePtr node);
  static Node WrapIn(const std::shared_ptr<DocState>& state, xmlNodePtr node);
};

// Raises the DOM's own failure (E_FAIL with a description).
[[noreturn]] void Fail(const std::string& description);

std::string ToString(const xmlChar* s);
std::string_view View(const xmlChar* s);  // empty for null
// Elements, documents and fragments: the nodes that hold children.
bool IsContainer(xmlNodePtr n);
// True when the node's qualified name (prefix:name, or name) is name; no copy is made.
bool QualifiedNameIs(xmlNodePtr node, std::string_view name);
// The element's attribute of that qualified name; null when none.
xmlAttrPtr FindAttr(xmlNodePtr element, std::string_view name);
// The attribute's value when the parser holds it as one text node; null otherwise (none, or in
// pieces).
const xmlChar* OnePieceValue(xmlAttrPtr a);
inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Links child into parent before ref (at the end when ref is null), moving it into parent's document.
void LinkBefore(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref);
// The file path of a load or save argument: a file: URL decoded, anything else as it is.
std::string UrlToPath(std::string_view path);

std::string QualifiedName(xmlNodePtr node);
std::string SerializeNode(xmlNodePtr node);
std::string SerializeDocument(xmlDocPtr doc);

// When expression is a plain child name ("Name") that the context can have: true, with the first
// such child (null when none), as EvaluateXPath would give it.
bool FirstPlainChild(xmlNodePtr context, std::string_view expression, xmlNodePtr* first);
// Evaluates an XPath 1.0 expression with the node as context; the node set in document order.
std::vector<xmlNodePtr> EvaluateXPath(xmlDocPtr doc, xmlNodePtr context, const std::string& expression,
                                      const Variables& variables, const std::string& namespaces);

}  // namespace xml::detail
