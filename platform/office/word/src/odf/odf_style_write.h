// Writing styles into a flat ODF text document (internal): the writer's element helpers, the model's
// font and alignment as a style's properties, new or in place of those of a style of the file (its
// other properties kept), and list styles.
#pragma once
#include <libxml/tree.h>

#include <optional>
#include <string>

#include "odf_names.h"

namespace office::word::odfnames {

class StyleWriter {
 public:
  explicit StyleWriter(office::DocumentFile& f) : f_(f), doc_(f.Doc()) {}

 protected:
  xmlNodePtr El(const char* uri, const char* local) { return xmlNewDocNode(doc_, f_.Ns(uri), X(local), nullptr); }
  void Set(xmlNodePtr n, const char* uri, const char* local, const std::string& v) {
    xmlSetNsProp(n, f_.Ns(uri), X(local), X(office::XmlSafeText(v)));
  }
  xmlNodePtr Add(xmlNodePtr parent, const char* uri, const char* local) {
    xmlNodePtr n = El(uri, local);
    xmlAddChild(parent, n);
    return n;
  }
  // style:text-properties / style:paragraph-properties with the model's font or alignment (none
  // when empty).
  void TextProperties(xmlNodePtr style, const Font& f);
  void ParagraphProperties(xmlNodePtr style, std::optional<int> alignment);
  // The same in place of the model's attributes of a style that has them, the others kept.
  void PatchTextProperties(xmlNodePtr style, const Font& f);
  void PatchAlignment(xmlNodePtr style, std::optional<int> alignment);
  // A style's room (fo:margin-*, fo:text-indent) and line spacing (fo:line-height or
  // style:line-height-at-least) as the model has them, in place of those there (unset: none).
  void PatchRoom(xmlNodePtr style, const ParaSpacing& room, const std::optional<std::pair<int, double>>& line);
  // How a style's paragraphs keep their lines (fo:widows, fo:orphans, fo:keep-with-next,
  // fo:keep-together) as the model has it, in place of what is there (unset: none).
  void PatchKeeps(xmlNodePtr style, const ParaKeeps& keeps);
  // A parent's first child element of a name, made as its first child where it has none.
  xmlNodePtr OwnChild(xmlNodePtr parent, const char* uri, const char* local);
  // A style's style:paragraph-properties, added when it has none.
  xmlNodePtr OwnParagraphProperties(xmlNodePtr style);
  // A text:list-style of the model's levels, into a part.
  void ListStyleElement(xmlNodePtr part, const ListStyle& ls);

  office::DocumentFile& f_;
  xmlDocPtr doc_;
};

}  // namespace office::word::odfnames
