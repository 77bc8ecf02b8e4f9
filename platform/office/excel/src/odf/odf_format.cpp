// A cell style's properties as the model's Format, read and written; lengths of the files.
#include <libxml/tree.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "odf_common.h"
#include "office/document_file.h"
#include "office/excel/odf_spreadsheet.h"

namespace office::excel::odf {

// A null node, a non-element or a node without a namespace never matches.
bool Is(xmlNodePtr n, const char* href, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST href) &&
         xmlStrEqual(n->name, BAD_CAST name);
}

// An absent attribute gives nullopt, so an empty value stays distinct from none.
std::optional<std::string> Get(xmlNodePtr n, const char* href, const char* name) {
  xmlChar* v = xmlGetNsProp(n, BAD_CAST name, BAD_CAST href);
  if (!v) return std::nullopt;
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

std::string GetOr(xmlNodePtr n, const char* href, const char* name, const std::string& def) {
  return Get(n, href, name).value_or(def);
}

// Only direct children are searched; a null parent gives null.
xmlNodePtr First(xmlNodePtr parent, const char* href, const char* name) {
  for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next) {
    if (Is(c, href, name)) return c;
  }
  return nullptr;
}

namespace {

// The property elements by index, as used by cellP, paraP and textP in WriteFormat.
const char* kProps[] = {"table-cell-properties", "paragraph-properties", "text-properties"};

}  // namespace

// strtod reads the number and the rest of the string is the unit. 0.5in gives 36 and 1cm about
// 28.35. No unit or an unknown one counts as points, and text that is not a number gives 0.
double Length(const std::string& s) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  std::string unit = end ? end : "";
  if (!std::isfinite(v)) return 0;
  if (unit == "in") return v * 72;
  if (unit == "cm") return v * 72 / 2.54;
  if (unit == "mm") return v * 72 / 25.4;
  if (unit == "pc") return v * 12;
  if (unit == "px") return v * 0.75;
  return v;  // pt
}

Format ReadFormat(xmlNodePtr style, const std::map<std::string, std::string>& dataStyles) {
  Format f;
  // A data-style-name wins. If it names no known data style, the format stays unset and
  // kz:number-format is not consulted.
  if (auto d = Get(style, kNsStyle, "data-style-name")) {
    auto it = dataStyles.find(*d);
    if (it != dataStyles.end()) f.numberFormat = it->second;
  } else if (auto k = Get(style, kNsKitra, "number-format")) {
    if (k->size() <= 255) f.numberFormat = *k;
  }
  if (xmlNodePtr cell = First(style, kNsStyle, "table-cell-properties")) {
    // The kz number, read first, restores exactly what WriteFormat wrote. style:vertical-align
    // automatic leaves vAlign unset.
    if (auto k = Get(cell, kNsKitra, "vertical-alignment")) f.vAlign = std::atoi(k->c_str());
    else if (auto v = Get(cell, kNsStyle, "vertical-align")) {
      if (*v == "top") f.vAlign = xlTop;
      else if (*v == "middle") f.vAlign = xlCenter;
      else if (*v == "bottom") f.vAlign = xlBottom;
    }
    if (auto w = Get(cell, kNsFo, "wrap-option")) f.wrapText = *w == "wrap";
    if (auto p = Get(cell, kNsStyle, "cell-protect")) {
      // locked matches any value containing "protected", including hidden-and-protected.
      // protect-set then drops the side the format did not set, so that side stays unset.
      f.locked = p->find("protected") != std::string::npos;
      f.formulaHidden = p->find("formula-hidden") != std::string::npos || *p == "hidden-and-protected";
      if (*p == "hidden-and-protected") f.locked = true;
      std::string set = GetOr(cell, kNsKitra, "protect-set", "both");
      if (set == "locked") f.formulaHidden.reset();
      if (set == "formula-hidden") f.locked.reset();
    }
    // text-align-source value-type gives xlGeneral. The paragraph's text-align is tried only when
    // neither set the alignment.
    if (auto k = Get(cell, kNsKitra, "horizontal-alignment")) f.hAlign = std::atoi(k->c_str());
    else if (GetOr(cell, kNsStyle, "text-align-source") == "value-type") f.hAlign = xlGeneral;
  }
  if (!f.hAlign) {
    if (xmlNodePtr para = First(style, kNsStyle, "paragraph-properties")) {
      if (auto a = Get(para, kNsFo, "text-align")) {
        if (*a == "start" || *a == "left") f.hAlign = xlLeft;
        else if (*a == "center") f.hAlign = xlCenter;
        else if (*a == "end" || *a == "right") f.hAlign = xlRight;
        else if (*a == "justify") f.hAlign = xlJustify;
      }
    }
  }
  if (xmlNodePtr text = First(style, kNsStyle, "text-properties")) {
    // a face declared in the file names the font first
    if (auto sn = Get(text, kNsStyle, "font-name")) {
      f.fontName = FontFamilyOfFace(text, *sn);
    } else if (auto n = Get(text, kNsFo, "font-family")) {
      std::string name = *n;
      // Surrounding quotes are stripped by dropping the first and last characters.
      if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"')) name = name.substr(1, name.size() - 2);
      f.fontName = name;
    }
    if (auto s = Get(text, kNsFo, "font-size")) {
      double pt = Length(*s);
      // Sizes outside 1 to 409 points are ignored.
      if (pt >= 1 && pt <= 409) f.fontSize = pt;
    }
    // A numeric weight of 600 or more, such as 700, also counts as bold.
    if (auto w = Get(text, kNsFo, "font-weight")) f.bold = *w == "bold" || std::atoi(w->c_str()) >= 600;
  }
  return f;
}

void WriteFormat(xmlNodePtr style, const Format& f, DataStyles& data, const std::string& fileDataStyle) {
  if (f.numberFormat) {
    // Keep gives the file's own data style while the code is unchanged from it; otherwise it gives
    // one written or reused by code.
    std::string name = data.Keep(fileDataStyle, *f.numberFormat);
    // General over a style with a format of its own is kept in our namespace
    if (!name.empty()) Attr(style, kNsStyle, "style", "data-style-name", name);
    else Attr(style, kNsKitra, "kz", "number-format", *f.numberFormat);
  }
  // the style's own property elements (one it was made from has them), else new ones
  auto props = [&](const char* name) {
    for (xmlNodePtr k = style->children; k; k = k->next) {
      if (k->type == XML_ELEMENT_NODE && k->ns && xmlStrEqual(k->ns->href, BAD_CAST kNsStyle) &&
          xmlStrEqual(k->name, BAD_CAST name))
        return k;
    }
    return Child(style, kNsStyle, "style", name);
  };
  xmlNodePtr cell = nullptr, para = nullptr, text = nullptr;
  // Each property element is looked up or made only on first use, so the style gains just the
  // elements its set fields need.
  auto cellP = [&] { return cell ? cell : cell = props(kProps[0]); };
  auto paraP = [&] { return para ? para : para = props(kProps[1]); };
  auto textP = [&] { return text ? text : text = props(kProps[2]); };
  if (f.vAlign) {
    // Numbers other than the three listed write automatic. The exact number also goes to
    // kz:vertical-alignment, which ReadFormat prefers.
    const char* v = *f.vAlign == -4160 ? "top" : *f.vAlign == -4108 ? "middle" : *f.vAlign == -4107 ? "bottom" : "automatic";
    Attr(cellP(), kNsStyle, "style", "vertical-align", v);
    Attr(cellP(), kNsKitra, "kz", "vertical-alignment", std::to_string(*f.vAlign));
  }
  if (f.wrapText) Attr(cellP(), kNsFo, "fo", "wrap-option", *f.wrapText ? "wrap" : "no-wrap");
  if (f.locked || f.formulaHidden) {
    // An unset side defaults to locked and not hidden. A format that sets only formulaHidden true
    // writes "protected formula-hidden" with protect-set formula-hidden, and ReadFormat then drops
    // locked again.
    bool locked = f.locked.value_or(true), hidden = f.formulaHidden.value_or(false);
    Attr(cellP(), kNsStyle, "style", "cell-protect",
         locked && hidden ? "protected formula-hidden" : locked ? "protected" : hidden ? "formula-hidden" : "none");
    // Which of the two the format sets (the other comes from the style).
    Attr(cellP(), kNsKitra, "kz", "protect-set", f.locked && f.formulaHidden ? "both" : f.locked ? "locked" : "formula-hidden");
  }
  if (f.hAlign) {
    int h = *f.hAlign;
    // 1 writes value-type with no paragraph alignment. Any other number writes fix and a
    // text-align, and unlisted numbers are written as justify.
    Attr(cellP(), kNsStyle, "style", "text-align-source", h == 1 ? "value-type" : "fix");
    if (h != 1) {
      const char* a = h == -4131 ? "start" : h == -4108 ? "center" : h == -4152 ? "end" : "justify";
      Attr(paraP(), kNsFo, "fo", "text-align", a);
    }
    Attr(cellP(), kNsKitra, "kz", "horizontal-alignment", std::to_string(h));
  }
  if (f.fontName) {
    // Both attributes are written, and ReadFormat takes font-name first.
    Attr(textP(), kNsStyle, "style", "font-name", *f.fontName);
    Attr(textP(), kNsFo, "fo", "font-family", *f.fontName);
  }
  if (f.fontSize) Attr(textP(), kNsFo, "fo", "font-size", Pt(*f.fontSize));
  if (f.bold) Attr(textP(), kNsFo, "fo", "font-weight", *f.bold ? "bold" : "normal");
}

}  // namespace office::excel::odf
