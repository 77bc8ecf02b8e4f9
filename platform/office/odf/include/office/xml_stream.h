// A part of a document file written as its text is made, with no tree behind it: elements,
// attributes and text escaped as libxml2's serializer escapes them (the bytes are those the tree
// would have given), handed to a sink in pieces of about 64 kB.
//
//   office::XmlStream out(sink, content);   // prefixes: the namespaces in scope at content
//   out.Start(kNsTable, "table");
//   out.Attr(kNsTable, "name", "Sheet1");
//   out.Xml(keptText);                      // XML text kept from a file, as the tree would hold it
//   out.End();
//   out.Flush();
//
// Once the sink refuses a piece (or throws, which goes to the caller) nothing more is written.
#pragma once
#include <libxml/tree.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace office {

class XmlStream {
 public:
  using Sink = std::function<bool(std::string_view)>;
  // scope: the tree's element in whose place the text goes; a namespace is written with the
  // prefix declared for it there, and XML text is read in its context.
  XmlStream(const Sink& sink, xmlNodePtr scope);
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // An element (href null: in no namespace); its attributes follow, then its content.
  void Start(const char* href, const char* name);
  // An attribute of the element just started; one of the same name already set takes the value.
  void Attr(const char* href, const char* name, std::string_view value);
  void Text(std::string_view text);
  void End();
  // A node of the tree with its children, as the serializer writes it.
  void Node(xmlNodePtr node);
  // XML text (a fragment) read in the scope's context, its namespace declarations that the scope
  // makes already left out, and written; edit may change each element of it first. Text that does
  // not parse is left out.
  void Xml(std::string_view xml, const std::function<void(xmlNodePtr)>& edit = nullptr);
  // Bytes written as they are.
  void Raw(std::string_view bytes);
  // Hands what is buffered to the sink; false once the sink refused a piece.
  bool Flush();
  bool ok() const { return ok_; }

  // The start tag of a tree element (its declarations and attributes), and its end tag.
  void StartTag(xmlNodePtr element);
  void EndTag(xmlNodePtr element);

 private:
  struct PendingAttr {
    const xmlChar* prefix;
    std::string href, name, value;
  };
  const xmlChar* Prefix(const char* href);
  void CloseStartTag(bool empty = false);
  void Put(std::string_view bytes);

  const Sink& sink_;
  xmlNodePtr scope_;
  std::string buf_;
  bool ok_ = true;
  // the element started and not yet closed by its first content, with its attributes
  bool open_ = false;
  std::vector<PendingAttr> attrs_;
  std::vector<std::string> names_;  // qualified names of the elements open
  // prefixes by namespace (null: none); the last few looked up by the caller's pointer
  std::map<std::string, const xmlChar*, std::less<>> prefixes_;
  struct Recent {
    const char* href = nullptr;  // the caller's pointer
    const char* text = nullptr;  // the map's copy of its text
    const xmlChar* prefix = nullptr;
  };
  Recent recent_[8];
  unsigned nextRecent_ = 0;
};

}  // namespace office
