// Writing styles into a flat ODF text document: the model's font and alignment as a style's
// properties (new, or in place of those of a file's style, its other properties kept), list styles.
#include "odf_style_write.h"

namespace office::word::odfnames {

void StyleWriter::TextProperties(xmlNodePtr style, const Font& f) {
  // An empty Font adds nothing. Otherwise each set field is written, so a field left unset here
  // stays unset when ReadTextProperties reads it back.
  if (f.Empty()) return;
  xmlNodePtr p = Add(style, kStyle, "text-properties");
  if (f.name) {
    // The name goes into both attributes. The reader prefers font-name, so that one decides the
    // name on reading.
    Set(p, kStyle, "font-name", *f.name);
    Set(p, kFo, "font-family", *f.name);
  }
  if (f.size) Set(p, kFo, "font-size", Num(*f.size) + "pt");
  if (f.bold) Set(p, kFo, "font-weight", *f.bold ? "bold" : "normal");
  if (f.italic) Set(p, kFo, "font-style", *f.italic ? "italic" : "normal");
  // false is written as "true"; the reader treats any value but "none" as not hidden.
  if (f.hidden) Set(p, kText, "display", *f.hidden ? "none" : "true");
  if (f.smallCaps) Set(p, kFo, "font-variant", *f.smallCaps ? "small-caps" : "normal");
  // Zero is written as "normal", which ReadTextProperties reads back as 0.
  if (f.spacing) Set(p, kFo, "letter-spacing", *f.spacing == 0 ? "normal" : Num(*f.spacing) + "pt");
  if (f.color) {
    if (*f.color == kColorAutomatic)
      Set(p, kStyle, "use-window-font-color", "true");
    else
      Set(p, kFo, "color", ColorText(*f.color));
  }
  if (f.underline) {
    // An underline UnderlineOf does not know is written as style "none" only, with no width, type
    // or mode.
    const UnderlineForm* u = UnderlineOf(*f.underline);
    Set(p, kStyle, "text-underline-style", u ? u->style : "none");
    if (u) {
      Set(p, kStyle, "text-underline-width", u->bold ? "bold" : "auto");
      Set(p, kStyle, "text-underline-type", u->twice ? "double" : "single");
      Set(p, kStyle, "text-underline-color", "font-color");
      Set(p, kStyle, "text-underline-mode", u->words ? "skip-white-space" : "continuous");
    }
  }
}

void StyleWriter::ParagraphProperties(xmlNodePtr style, std::optional<int> alignment) {
  if (!alignment) return;
  xmlNodePtr p = Add(style, kStyle, "paragraph-properties");
  // kz:alignment carries the exact value, which ReadParagraphAlignment restores whenever the fo
  // form still maps the same way.
  Set(p, kFo, "text-align", AlignText(*alignment));
  if (AlignLastJustified(*alignment)) Set(p, kFo, "text-align-last", "justify");
  Set(p, kKz, "alignment", std::to_string(*alignment));
}

// The model's attributes of a style's text properties in place of the ones there, the others kept.
void StyleWriter::PatchTextProperties(xmlNodePtr style, const Font& f) {
  // The last matching text-properties child is patched. When there is none, a new element is
  // written as TextProperties would.
  xmlNodePtr props = nullptr;
  for (xmlNodePtr p = style->children; p; p = p->next)
    if (p->type == XML_ELEMENT_NODE && p->ns && xmlStrEqual(p->ns->href, X(kStyle)) &&
        xmlStrEqual(p->name, X("text-properties")))
      props = p;
  if (!props) {
    TextProperties(style, f);
    return;
  }
  static const std::pair<const char*, const char*> kOwned[] = {{kStyle, "font-name"},
                                                               {kFo, "font-family"},
                                                               {kFo, "font-size"},
                                                               {kFo, "font-weight"},
                                                               {kFo, "font-style"},
                                                               {kText, "display"},
                                                               {kFo, "color"},
                                                               {kStyle, "use-window-font-color"},
                                                               {kStyle, "text-underline-style"},
                                                               {kStyle, "text-underline-width"},
                                                               {kStyle, "text-underline-type"},
                                                               {kStyle, "text-underline-color"},
                                                               {kStyle, "text-underline-mode"},
                                                               {kFo, "font-variant"}};
  // the file's letter spacing stays as it is written while the model's is the same, and where the
  // model cannot read it and has none
  double had = 0;
  const std::string spacing = AttrOr(props, kFo, "letter-spacing");
  const bool readable = spacing == "normal" || (ParseLength(spacing, &had) && std::abs(had) <= kMaxLetterSpacing);
  const bool sameSpacing =
      f.spacing && readable && (spacing == "normal" ? *f.spacing == 0 : std::abs(had - *f.spacing) < 1e-9);
  // Owned attributes are removed first, so a field the model leaves unset ends with no attribute
  // instead of the file's old value.
  for (auto [uri, local] : kOwned)
    if (xmlAttrPtr a = xmlHasNsProp(props, X(local), X(uri))) xmlRemoveProp(a);
  // The file's letter spacing stays untouched only when it matches the model, or when the model
  // has none and the file's value is unreadable. For example, file "0.5pt" and model 0.5 keep
  // "0.5pt" verbatim.
  if (!sameSpacing && (f.spacing || readable))
    if (xmlAttrPtr a = xmlHasNsProp(props, X("letter-spacing"), X(kFo))) xmlRemoveProp(a);
  xmlNodePtr fresh = El(kStyle, "style");
  Font written = f;
  if (sameSpacing) written.spacing.reset();
  TextProperties(fresh, written);
  // The model's attributes are built on a scratch style and copied across. When nothing was
  // written, there is no child, and the owned attributes stay removed.
  if (fresh->children)
    for (xmlAttrPtr a = fresh->children->properties; a; a = a->next) {
      xmlChar* v = xmlNodeListGetString(doc_, a->children, 1);
      xmlSetNsProp(props, a->ns, a->name, v);
      xmlFree(v);
    }
  xmlFreeNode(fresh);
}

void StyleWriter::PatchAlignment(xmlNodePtr style, std::optional<int> alignment) {
  xmlNodePtr props = nullptr;
  for (xmlNodePtr p = style->children; p; p = p->next)
    if (p->type == XML_ELEMENT_NODE && p->ns && xmlStrEqual(p->ns->href, X(kStyle)) &&
        xmlStrEqual(p->name, X("paragraph-properties")))
      props = p;
  // A style without paragraph properties gets one only when there is an alignment to write.
  if (!props) {
    if (!alignment) return;
    props = OwnParagraphProperties(style);
  }
  // All three alignment attributes are cleared first, so nullopt leaves the style with no
  // alignment of its own.
  for (const char* local : {"text-align", "text-align-last"})
    if (xmlAttrPtr a = xmlHasNsProp(props, X(local), X(kFo))) xmlRemoveProp(a);
  if (xmlAttrPtr a = xmlHasNsProp(props, X("alignment"), X(kKz))) xmlRemoveProp(a);
  if (!alignment) return;
  Set(props, kFo, "text-align", AlignText(*alignment));
  if (AlignLastJustified(*alignment)) Set(props, kFo, "text-align-last", "justify");
  Set(props, kKz, "alignment", std::to_string(*alignment));
}

xmlNodePtr StyleWriter::OwnChild(xmlNodePtr parent, const char* uri, const char* local) {
  // The first matching child is reused. Otherwise a new one goes in front of every existing child,
  // so paragraph properties precede text properties.
  for (xmlNodePtr p = parent->children; p; p = p->next)
    if (Is(p, uri, local)) return p;
  xmlNodePtr made = El(uri, local);
  if (parent->children)
    xmlAddPrevSibling(parent->children, made);
  else
    xmlAddChild(parent, made);
  return made;
}

// (paragraph properties come before text properties)
xmlNodePtr StyleWriter::OwnParagraphProperties(xmlNodePtr style) {
  return OwnChild(style, kStyle, "paragraph-properties");
}

void StyleWriter::PatchRoom(xmlNodePtr style, const ParaSpacing& room,
                            const std::optional<std::pair<int, double>>& line) {
  // Paragraph properties are always made here, even when room and line hold nothing.
  xmlNodePtr props = OwnParagraphProperties(style);
  static const std::pair<const char*, std::optional<double> ParaSpacing::*> kRoom[] = {
      {"margin-top", &ParaSpacing::before},
      {"margin-bottom", &ParaSpacing::after},
      {"margin-left", &ParaSpacing::left},
      {"margin-right", &ParaSpacing::right},
      {"text-indent", &ParaSpacing::firstLine}};
  // the shorthand goes: the model read its sides, written one by one
  if (xmlAttrPtr a = xmlHasNsProp(props, X("margin"), X(kFo))) xmlRemoveProp(a);
  for (const auto& [local, member] : kRoom) {
    // Each side is cleared and written only when set. A side the model lacks is left absent, with
    // no shorthand to fall back on.
    if (xmlAttrPtr a = xmlHasNsProp(props, X(local), X(kFo))) xmlRemoveProp(a);
    if (room.*member) Set(props, kFo, local, Num(*(room.*member)) + "pt");
  }
  if (xmlAttrPtr a = xmlHasNsProp(props, X("line-height"), X(kFo))) xmlRemoveProp(a);
  if (xmlAttrPtr a = xmlHasNsProp(props, X("line-height-at-least"), X(kStyle))) xmlRemoveProp(a);
  if (!line) return;
  const auto [rule, pt] = *line;
  // This is the reverse of ReadLineSpacing. Single, 1pt5 and double become 100%, 150% and 200%;
  // multiple becomes pt*100/12, so 14.4 gives 120%.
  if (rule == wdLineSpaceAtLeast)
    Set(props, kStyle, "line-height-at-least", Num(pt) + "pt");
  else if (rule == wdLineSpaceExactly)
    Set(props, kFo, "line-height", Num(pt) + "pt");
  else
    Set(props, kFo, "line-height",
        Num(rule == wdLineSpaceSingle   ? 100
            : rule == wdLineSpace1pt5   ? 150
            : rule == wdLineSpaceDouble ? 200
                                        : pt * 100 / 12) +
            "%");
}

void StyleWriter::PatchKeeps(xmlNodePtr style, const ParaKeeps& keeps) {
  xmlNodePtr props = OwnParagraphProperties(style);
  for (auto [local, member] : {std::pair{"widows", &ParaKeeps::widows}, {"orphans", &ParaKeeps::orphans}}) {
    if (xmlAttrPtr a = xmlHasNsProp(props, X(local), X(kFo))) xmlRemoveProp(a);
    if (keeps.*member) Set(props, kFo, local, std::to_string(*(keeps.*member)));
  }
  // The style: form of keep-together is dropped, so only the fo: form written below remains.
  if (xmlAttrPtr a = xmlHasNsProp(props, X("keep-together"), X(kStyle))) xmlRemoveProp(a);
  for (auto [local, member] :
       {std::pair{"keep-with-next", &ParaKeeps::withNext}, {"keep-together", &ParaKeeps::together}}) {
    if (xmlAttrPtr a = xmlHasNsProp(props, X(local), X(kFo))) xmlRemoveProp(a);
    // true is written as "always" and false as "auto", the two values ReadParaKeeps accepts.
    if (keeps.*member) Set(props, kFo, local, *(keeps.*member) ? "always" : "auto");
  }
}

void StyleWriter::ListStyleElement(xmlNodePtr part, const ListStyle& ls) {
  xmlNodePtr e = Add(part, kText, "list-style");
  Set(e, kStyle, "name", ls.name);
  for (std::size_t k = 0; k < ls.levels.size(); ++k) {
    const ListLevel& l = ls.levels[k];
    // Any kind other than kBullet is written as a numbered level.
    xmlNodePtr lv = Add(e, kText, l.kind == ListLevel::kBullet ? "list-level-style-bullet" : "list-level-style-number");
    Set(lv, kText, "level", std::to_string(k + 1));
    if (l.kind == ListLevel::kBullet) {
      Set(lv, kText, "bullet-char", l.bullet.empty() ? std::string("\xE2\x80\xA2") : l.bullet);
    } else {
      Set(lv, kStyle, "num-format", l.format);
      if (!l.prefix.empty()) Set(lv, kStyle, "num-prefix", l.prefix);
      if (!l.suffix.empty()) Set(lv, kStyle, "num-suffix", l.suffix);
      // Values equal to the reader's defaults (start 1, display-levels 1) are left out and read
      // back the same.
      if (l.start != 1) Set(lv, kText, "start-value", std::to_string(l.start));
      if (l.displayLevels != 1) Set(lv, kText, "display-levels", std::to_string(l.displayLevels));
      if (l.letterSync) Set(lv, kStyle, "num-letter-sync", "true");
    }
    xmlNodePtr props = Add(lv, kStyle, "list-level-properties");
    Set(props, kText, "list-level-position-and-space-mode", "label-alignment");
    // Written in label-alignment form: indent as margin-left and hanging as a negated text-indent,
    // the pair ReadListLevel inverts.
    xmlNodePtr align = Add(props, kStyle, "list-level-label-alignment");
    Set(align, kText, "label-followed-by", "listtab");
    Set(align, kFo, "margin-left", Num(l.indent) + "pt");
    Set(align, kFo, "text-indent", Num(-l.hanging) + "pt");
  }
}

}  // namespace office::word::odfnames
