// Reading what the model takes of the styles of a flat ODF text document: fonts, alignment, the
// levels of list styles; and the element and attribute helpers of the reader.
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>

#include "odf_names.h"

namespace office::word::odfnames {

// Matches only element nodes that have a namespace with an href equal to uri and a local name
// equal to local. A null node, a non-element or an unqualified element gives false.
bool Is(const xmlNode* n, const char* uri, const char* local) {
  return n && n->type == XML_ELEMENT_NODE && n->ns && n->ns->href && xmlStrEqual(n->ns->href, X(uri)) &&
         xmlStrEqual(n->name, X(local));
}

// xmlGetNsProp hands back a copy that the caller must free. It is copied into *out and then
// released. When the attribute is absent, *out is left untouched and the result is false.
bool Attr(const xmlNode* n, const char* uri, const char* local, std::string* out) {
  xmlChar* v = xmlGetNsProp(n, X(local), X(uri));
  if (!v) return false;
  *out = reinterpret_cast<const char*>(v);
  xmlFree(v);
  return true;
}

// def comes back only when the attribute is absent. A present but empty attribute yields "", so
// for example AttrOr(k, kStyle, "type", "left") on type="" gives "".
std::string AttrOr(const xmlNode* n, const char* uri, const char* local, std::string def) {
  std::string v;
  return Attr(n, uri, local, &v) ? v : def;
}

// Gives the text content of the node and its descendants as libxml concatenates it, or "" when
// libxml returns null.
std::string TextOf(const xmlNode* n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  if (v) xmlFree(v);
  return s;
}

// The whole string must be a base-10 integer, or def is returned. For example "600" gives 600,
// while "600px" and "" give def.
long ToLong(const std::string& s, long def) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  return end && *end == 0 && !s.empty() ? v : def;
}

// Every text-properties child is read in order, so a later one overrides values set by an earlier
// one. Fields whose attribute is absent or rejected stay as the Font default.
Font ReadTextProperties(xmlNodePtr style) {
  Font f;
  for (xmlNodePtr p = style->children; p; p = p->next) {
    if (!Is(p, kStyle, "text-properties")) continue;
    std::string v;
    // style:font-name wins over fo:font-family; the family is read only when font-name is absent.
    if (Attr(p, kStyle, "font-name", &v)) f.name = FontFamilyOfFace(p, v);
    else if (Attr(p, kFo, "font-family", &v)) f.name = v;
    double pt;
    // The size is kept only when it parses and lies strictly between 0 and 1639 points.
    if (Attr(p, kFo, "font-size", &v) && ParseLength(v, &pt) && pt > 0 && pt < 1639) f.size = pt;
    // Bold means "bold" or a numeric weight of at least 600. "700" is bold; "500", "normal" and
    // "bolder" are not, because the last two fall back to 400.
    if (Attr(p, kFo, "font-weight", &v)) f.bold = v == "bold" || ToLong(v, 400) >= 600;
    if (Attr(p, kFo, "font-style", &v)) f.italic = v == "italic" || v == "oblique";
    if (Attr(p, kText, "display", &v)) f.hidden = v == "none";
    if (Attr(p, kFo, "font-variant", &v)) f.smallCaps = v == "small-caps";
    // "normal" means 0. A length beyond kMaxLetterSpacing leaves spacing as it was.
    if (Attr(p, kFo, "letter-spacing", &v)) {
      if (v == "normal")
        f.spacing = 0;
      else if (ParseLength(v, &pt) && std::abs(pt) <= kMaxLetterSpacing)
        f.spacing = pt;
    }
    std::int32_t color;
    if (Attr(p, kFo, "color", &v) && ParseColor(v, &color)) f.color = color;
    // This is checked after fo:color, so use-window-font-color="true" overrides a colour given in
    // the same element.
    if (Attr(p, kStyle, "use-window-font-color", &v) && v == "true") f.color = kColorAutomatic;
    // Underline is read only when its style is given. An absent width, type or mode is passed on
    // as "".
    if (Attr(p, kStyle, "text-underline-style", &v))
      f.underline = UnderlineFrom(v, AttrOr(p, kStyle, "text-underline-width"), AttrOr(p, kStyle, "text-underline-type"),
                                  AttrOr(p, kStyle, "text-underline-mode"));
  }
  return f;
}

// fo:text-align of a style's paragraph properties (our own value where ODF has no form for it).
std::optional<int> ReadParagraphAlignment(xmlNodePtr style) {
  for (xmlNodePtr p = style->children; p; p = p->next) {
    if (!Is(p, kStyle, "paragraph-properties")) continue;
    int a = AlignFrom(AttrOr(p, kFo, "text-align"), AttrOr(p, kFo, "text-align-last"));
    if (a < 0) continue;
    long own = ToLong(AttrOr(p, kKz, "alignment"), -1);
    if (own >= 0 && own <= wdAlignParagraphThaiJustify && own != 6 && AlignText(static_cast<int>(own)) == AlignText(a))
      a = static_cast<int>(own);
    return a;
  }
  return std::nullopt;
}

// The first tab-stops element found decides the result. An element with no usable stops gives an
// empty list rather than nullopt.
std::optional<std::vector<TabStop>> ReadTabStops(xmlNodePtr style) {
  for (xmlNodePtr p = style->children; p; p = p->next) {
    if (!Is(p, kStyle, "paragraph-properties")) continue;
    for (xmlNodePtr t = p->children; t; t = t->next) {
      if (!Is(t, kStyle, "tab-stops")) continue;
      std::vector<TabStop> out;
      // At most 64 accepted stops are read. Stops whose position is unparsable or outside 0 to
      // 2000 points are skipped.
      for (xmlNodePtr k = t->children; k && out.size() < 64; k = k->next) {
        if (!Is(k, kStyle, "tab-stop")) continue;
        TabStop stop;
        if (!ParseLength(AttrOr(k, kStyle, "position"), &stop.position) || stop.position < 0 || stop.position > 2000) continue;
        const std::string type = AttrOr(k, kStyle, "type", "left");
        stop.alignment = type == "center" ? 1 : type == "right" ? 2 : type == "char" ? 3 : 0;
        const std::string text = AttrOr(k, kStyle, "leader-text"), line = AttrOr(k, kStyle, "leader-style", "none");
        // leader-text and leader-style are tried together per leader kind, so "." or dotted gives
        // 1, "-" or dash gives 2, and "_" or solid gives 3.
        if (text == "." || line == "dotted") stop.leader = 1;
        else if (text == "-" || line == "dash") stop.leader = 2;
        else if (text == "_" || line == "solid") stop.leader = 3;
        out.push_back(stop);
      }
      // Stops are ordered by TabStop's own comparison, whatever their order in the file.
      std::sort(out.begin(), out.end());
      return out;
    }
  }
  return std::nullopt;
}

// Our own automatic text styles of earlier saves ("KT" and a number), written again from the model.
bool IsOldOwnTextStyle(const std::string& name, const std::string& family) {
  // Needs "KT" followed by at least one character, all of them digits. "KT12" passes; "KT" and
  // "KT1a" do not.
  if (family != "text" || name.size() < 3 || name.compare(0, 2, "KT") != 0) return false;
  return std::all_of(name.begin() + 2, name.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}


// One level of a text:list-style.
ListLevel ReadListLevel(xmlNodePtr n) {
  ListLevel l;
  // Bullet and image levels clear format. Any other element is read as a numbered level.
  if (Is(n, kText, "list-level-style-bullet")) {
    l.kind = ListLevel::kBullet;
    l.bullet = AttrOr(n, kText, "bullet-char", "\xE2\x80\xA2");
    l.format.clear();
  } else if (Is(n, kText, "list-level-style-image")) {
    l.kind = ListLevel::kPicture;
    l.format.clear();
  } else {
    l.format = AttrOr(n, kStyle, "num-format", "");
    l.letterSync = AttrOr(n, kStyle, "num-letter-sync") == "true";
    l.prefix = AttrOr(n, kStyle, "num-prefix");
    l.suffix = AttrOr(n, kStyle, "num-suffix");
    l.pattern = AttrOr(n, kLoExt, "num-list-format");
    // start-value is clamped to 0..32767 and display-levels to 1..10. Either one falls back to 1
    // when missing or not an integer.
    l.start = static_cast<int>(std::clamp(ToLong(AttrOr(n, kText, "start-value"), 1), 0L, 32767L));
    l.displayLevels = static_cast<int>(std::clamp(ToLong(AttrOr(n, kText, "display-levels"), 1), 1L, 10L));
  }
  for (xmlNodePtr p = n->children; p; p = p->next) {
    if (!Is(p, kStyle, "list-level-properties")) continue;
    double before = 0, width = 0;
    ParseLength(AttrOr(p, kText, "space-before"), &before);
    ParseLength(AttrOr(p, kText, "min-label-width"), &width);
    l.indent = before + width;
    l.hanging = width;
    // A label-alignment child replaces the older space-before plus min-label-width figures. For
    // example, margin-left 36pt with text-indent -18pt gives indent 36 and hanging 18.
    for (xmlNodePtr a = p->children; a; a = a->next) {
      if (!Is(a, kStyle, "list-level-label-alignment")) continue;
      double margin = 0, indent = 0;
      ParseLength(AttrOr(a, kFo, "margin-left"), &margin);
      ParseLength(AttrOr(a, kFo, "text-indent"), &indent);
      l.indent = margin;
      l.hanging = -indent;
    }
  }
  return l;
}

std::optional<std::pair<int, double>> ReadLineSpacing(xmlNodePtr style) {
  for (xmlNodePtr p = style->children; p; p = p->next) {
    if (!Is(p, kStyle, "paragraph-properties")) continue;
    double pt = 0;
    // At-least spacing is tried first. If it is present and within 0 to 1584 points,
    // fo:line-height is not looked at.
    if (ParseLength(AttrOr(p, kStyle, "line-height-at-least"), &pt) && pt >= 0 && pt <= 1584)
      return std::make_pair(static_cast<int>(wdLineSpaceAtLeast), pt);
    const std::string height = AttrOr(p, kFo, "line-height");
    if (height.empty()) continue;
    if (height == "normal") return std::make_pair(static_cast<int>(wdLineSpaceSingle), 12.0);
    // The number must be followed by nothing but '%' and lie in (0, 13200]. Points are
    // percent*12/100, so 150% gives 1pt5 with 18, and 120% gives multiple with 14.4.
    if (height.back() == '%') {
      char* end = nullptr;
      const double percent = std::strtod(height.c_str(), &end);
      if (end != height.c_str() + height.size() - 1 || !(percent > 0) || percent > 13200) continue;
      const int rule = percent == 100 ? wdLineSpaceSingle : percent == 150 ? wdLineSpace1pt5 : percent == 200 ? wdLineSpaceDouble
                                                                                                             : wdLineSpaceMultiple;
      return std::make_pair(rule, percent * 12 / 100);
    }
    if (ParseLength(height, &pt) && pt > 0 && pt <= 1584) return std::make_pair(static_cast<int>(wdLineSpaceExactly), pt);
  }
  return std::nullopt;
}

ParaSpacing ReadParaSpacing(xmlNodePtr style) {
  ParaSpacing out;
  for (xmlNodePtr p = style->children; p; p = p->next) {
    if (!Is(p, kStyle, "paragraph-properties")) continue;
    // Each side falls back to the fo:margin shorthand only when its own attribute is absent, not
    // when that attribute fails to parse. Top and bottom must be at least 0; left and right may go
    // down to -1584.
    auto length = [&](const char* attr, std::optional<double>& to, double least) {
      double pt = 0;
      std::string v;
      if ((Attr(p, kFo, attr, &v) || Attr(p, kFo, "margin", &v)) && ParseLength(v, &pt) && pt >= least && pt <= 1584)
        to = pt;
    };
    length("margin-top", out.before, 0);
    length("margin-bottom", out.after, 0);
    length("margin-left", out.left, -1584);
    length("margin-right", out.right, -1584);
    double pt = 0;
    if (ParseLength(AttrOr(p, kFo, "text-indent"), &pt) && pt >= -1584 && pt <= 1584) out.firstLine = pt;
  }
  return out;
}

ParaKeeps ReadParaKeeps(xmlNodePtr style) {
  ParaKeeps out;
  for (xmlNodePtr p = style->children; p; p = p->next) {
    if (!Is(p, kStyle, "paragraph-properties")) continue;
    for (auto [attr, member] : {std::pair{"widows", &ParaKeeps::widows}, {"orphans", &ParaKeeps::orphans}}) {
      std::string v;
      if (!Attr(p, kFo, attr, &v)) continue;
      // Widows and orphans are kept only as whole numbers from 0 to 99.
      const long lines = ToLong(v, -1);
      if (lines >= 0 && lines <= 99) out.*member = static_cast<int>(lines);
    }
    auto keep = [](const std::string& v, std::optional<bool>& to) {
      // "always" sets true and "auto" sets false; any other value leaves the field unset.
      if (v == "always" || v == "auto") to = v == "always";
    };
    keep(AttrOr(p, kFo, "keep-with-next"), out.withNext);
    std::string together;
    // fo:keep-together is preferred; style:keep-together is read only when the fo form is absent.
    if (Attr(p, kFo, "keep-together", &together) || Attr(p, kStyle, "keep-together", &together))
      keep(together, out.together);
  }
  return out;
}

std::pair<bool, bool> ReadPageBreaks(xmlNodePtr style) {
  std::pair<bool, bool> out{false, false};
  for (xmlNodePtr p = style->children; p; p = p->next) {
    if (!Is(p, kStyle, "paragraph-properties")) continue;
    // first is a page break before and second a page break after. Either is true if any
    // paragraph-properties child asks for it.
    out.first = out.first || AttrOr(p, kFo, "break-before") == "page";
    out.second = out.second || AttrOr(p, kFo, "break-after") == "page";
  }
  return out;
}

xmlNodePtr FindPageLayout(office::DocumentFile& f, const std::string& name) {
  if (name.empty()) return nullptr;
  // Automatic styles are searched before styles, so a name present in both resolves to the
  // automatic layout.
  for (office::Part part : {office::Part::AutomaticStyles, office::Part::Styles})
    for (xmlNodePtr l = f.GetPart(part)->children; l; l = l->next)
      if (Is(l, kStyle, "page-layout") && AttrOr(l, kStyle, "name") == name) return l;
  return nullptr;
}

void ReadPageLayout(xmlNodePtr layout, Section& sec) {
  for (xmlNodePtr props = layout->children; props; props = props->next) {
    if (!Is(props, kStyle, "page-layout-properties")) continue;
    // A length outside its range (width and height at least 1, margins at least 0, all at most
    // 1584) leaves the Section's current value.
    auto length = [&](const char* ns, const char* attr, double& to, double least) {
      double pt = 0;
      if (ParseLength(AttrOr(props, ns, attr), &pt) && pt >= least && pt <= 1584) to = pt;
    };
    length(kFo, "page-width", sec.pageWidth, 1);
    length(kFo, "page-height", sec.pageHeight, 1);
    length(kFo, "margin-top", sec.topMargin, 0);
    length(kFo, "margin-bottom", sec.bottomMargin, 0);
    length(kFo, "margin-left", sec.leftMargin, 0);
    length(kFo, "margin-right", sec.rightMargin, 0);
    length(kKz, "header-distance", sec.headerDistance, 0);
    length(kKz, "footer-distance", sec.footerDistance, 0);
    const std::string orientation = AttrOr(props, kStyle, "print-orientation");
    // Any non-empty value other than "landscape" means portrait.
    if (!orientation.empty()) sec.orientation = orientation == "landscape" ? wdOrientLandscape : wdOrientPortrait;
  }
  // A page with a header or footer: the page's margin is the header's (or footer's) distance from
  // the edge, the body starting below its height and the spacing after it.
  for (xmlNodePtr side = layout->children; side; side = side->next) {
    const bool header = Is(side, kStyle, "header-style");
    if (!header && !Is(side, kStyle, "footer-style")) continue;
    for (xmlNodePtr props = side->children; props; props = props->next) {
      if (!Is(props, kStyle, "header-footer-properties")) continue;
      double height = 0, spacing = 0;
      // min-height is preferred; height is used only when min-height does not parse.
      if (!ParseLength(AttrOr(props, kFo, "min-height"), &height)) ParseLength(AttrOr(props, kFo, "height"), &height);
      ParseLength(AttrOr(props, kFo, header ? "margin-bottom" : "margin-top"), &spacing);
      height = std::clamp(height, 0.0, 1584.0);
      spacing = std::clamp(spacing, 0.0, 1584.0);
      if (header) {
        sec.headerDistance = sec.topMargin;
        sec.headerSpacing = spacing;
        sec.topMargin += height + spacing;
      } else {
        sec.footerDistance = sec.bottomMargin;
        sec.footerSpacing = spacing;
        sec.bottomMargin += height + spacing;
      }
    }
  }
}

bool SamePage(const Section& a, const Section& b) {
  // Compares all eleven page fields by exact equality, so values differing by any rounding count
  // as different pages.
  return a.pageWidth == b.pageWidth && a.pageHeight == b.pageHeight && a.orientation == b.orientation && a.topMargin == b.topMargin &&
         a.bottomMargin == b.bottomMargin && a.leftMargin == b.leftMargin && a.rightMargin == b.rightMargin &&
         a.headerDistance == b.headerDistance && a.footerDistance == b.footerDistance && a.headerSpacing == b.headerSpacing &&
         a.footerSpacing == b.footerSpacing;
}

bool IsOwnTextStyle(const std::string& name, xmlNodePtr style) {
  // Any kz:own-format attribute marks the style, whatever its value. Without one, only the older
  // "KT" naming does.
  return xmlHasNsProp(style, X("own-format"), X(kKz)) || IsOldOwnTextStyle(name, "text");
}

}  // namespace office::word::odfnames
