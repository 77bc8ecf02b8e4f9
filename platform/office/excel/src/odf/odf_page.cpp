// The page styles of the worksheets, read and written as spreadsheets keep them: the margins hold
// the header and the footer (the body starts below the header's height and spacing), the scale is
// a zoom or a fit to pages, the header's and footer's regions hold text and fields.
#include "odf_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

#include "odf_common.h"
#include "office/document_file.h"
#include "office/excel/formula.h"
#include "office/excel/odf_spreadsheet.h"
#include "win/ascii_case.h"

namespace office::excel::odf {

namespace {

// The first office:<name> child of root.
xmlNodePtr Office(xmlNodePtr root, const char* name) { return First(root, kNsOffice, name); }

template <typename Fn>
void Elements(xmlNodePtr parent, const char* href, const char* name, Fn fn) {
  // Calls fn on each direct child of parent with the given namespace and local name, in document
  // order; a null parent calls nothing.
  for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next)
    if (Is(c, href, name)) fn(c);
}

// The document's title (its dc:title), else the field's text.
std::string Title(xmlNodePtr field) {
  // The title is looked up in the document's office:meta; if it is absent, the field's own text is
  // used. xmlNodeGetContent joins all text beneath the chosen node.
  xmlNodePtr root = xmlDocGetRootElement(field->doc);
  xmlNodePtr title = First(First(root, kNsOffice, "meta"), "http://purl.org/dc/elements/1.1/", "title");
  xmlChar* v = xmlNodeGetContent(title ? title : field);
  std::string text = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return text;
}

// What a text style gives a run of a header: each unset where the style says nothing of it.
struct RunFont {
  std::string face;
  // 0 means unset; the flags below use -1 for unset, 0 for off and 1 for on.
  int size = 0;  // points
  int bold = -1, italic = -1, underline = -1, strike = -1;
};

// Excel's header font before any code: Arial, 10 points, regular.
struct CodesFont {
  // The state the codes have reached so far while a region is turned into codes; it starts at the
  // default that codes assume.
  std::string face = "Arial";
  int size = 10;
  bool bold = false, italic = false, underline = false, strike = false;
};

// The text styles of a document (and the faces its font declarations name), for its headers' runs.
class TextStyles {
 public:
  // Styles are indexed by (family, name), with common styles read first and automatic styles
  // second, so an automatic style of the same family and name replaces a common one. Font-face
  // names map to their svg:font-family with quotes taken off.
  explicit TextStyles(xmlNodePtr root) {
    for (const char* part : {"styles", "automatic-styles"})
      Elements(First(root, kNsOffice, part), kNsStyle, "style", [&](xmlNodePtr c) {
        styles_[{GetOr(c, kNsStyle, "family"), GetOr(c, kNsStyle, "name")}] = c;
      });
    Elements(First(root, kNsOffice, "font-face-decls"), kNsStyle, "font-face",
             [&](xmlNodePtr c) { faces_[GetOr(c, kNsStyle, "name")] = Unquoted(GetOr(c, kNsSvg, "font-family")); });
  }
  // A run in the style (of the family) over the font it had.
  RunFont Over(RunFont f, const std::string& family, const std::string& name, int depth = 0) const {
    // The parent chain is applied first and the style's own properties last, so the child's
    // settings win. A depth above 8 stops a cycle of parent-style-name. For example, a span style
    // with font-size 12pt under a bold parent yields size 12 and bold 1, with the other fields
    // taken from f.
    auto it = styles_.find({family, name});
    if (name.empty() || it == styles_.end() || depth > 8) return f;
    if (auto parent = Get(it->second, kNsStyle, "parent-style-name")) f = Over(f, family, *parent, depth + 1);
    xmlNodePtr p = First(it->second, kNsStyle, "text-properties");
    if (!p) return f;
    // A style:font-name that names a declared face wins over fo:font-family.
    if (auto n = Get(p, kNsStyle, "font-name"); n && faces_.count(*n))
      f.face = faces_.at(*n);
    else if (auto fam = Get(p, kNsFo, "font-family"))
      f.face = Unquoted(*fam);
    // Percentage sizes are relative and are ignored; others are rounded to the nearest whole
    // number and kept within 1..409.
    if (auto size = Get(p, kNsFo, "font-size"); size && size->find('%') == std::string::npos)
      f.size = std::clamp(static_cast<int>(std::lround(Length(*size))), 1, 409);
    // Bold for "bold" or a numeric weight of 600 or more; "normal" parses as 0 and is not bold.
    if (auto w = Get(p, kNsFo, "font-weight")) f.bold = *w == "bold" || std::strtol(w->c_str(), nullptr, 10) >= 600;
    if (auto st = Get(p, kNsFo, "font-style")) f.italic = *st == "italic" || *st == "oblique";
    if (auto u = Get(p, kNsStyle, "text-underline-style")) f.underline = *u != "none";
    if (auto t = Get(p, kNsStyle, "text-line-through-style")) f.strike = *t != "none";
    return f;
  }

 private:
  static std::string Unquoted(std::string v) {
    // Only one pair of matching quotes around the whole value is removed; a value like 'Arial is
    // left as it is.
    if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return v;
  }
  std::map<std::pair<std::string, std::string>, xmlNodePtr> styles_;
  std::map<std::string, std::string> faces_;
};

// The codes that turn the font the codes have set so far (now) into the run's; digitNext: the run's
// text starts with a digit (which a size code must not run into).
void FontCodes(const RunFont& want, CodesFont& now, bool digitNext, std::string& out) {
  // what a run's styles leave unsaid is Excel's default
  const CodesFont plain;
  // Marks where this call's output starts, so it can tell later whether a size code was just
  // written.
  const std::size_t before = out.size();
  // An unset size means the default of 10, and a code is written only when the size changes. For
  // example, with now at 10 and a run wanting 14, "&14" is appended.
  if (const int size = want.size > 0 ? want.size : plain.size; size != now.size) {
    out += "&" + std::to_string(size);
    now.size = size;
  }
  const bool sized = out.size() > before;
  const std::string face = want.face.empty() ? plain.face : want.face;
  const bool bold = want.bold < 0 ? plain.bold : want.bold > 0,
             italic = want.italic < 0 ? plain.italic : want.italic > 0;
  // A face code is also forced after a new size when the text starts with a digit, because "&14"
  // followed by "2024" would read as "&142024". For example, "&14&\"-,Regular\"2024" ends the
  // number.
  if (face != now.face || bold != now.bold || italic != now.italic || (sized && digitNext)) {
    // (a face whose name holds a quote or a comma cannot be named in codes: "-" keeps the face)
    const bool named = face != now.face && face.find_first_of("\",") == std::string::npos;
    out += "&\"" + (named ? face : std::string("-")) + "," +
           (bold && italic ? "Bold Italic"
            : bold         ? "Bold"
            : italic       ? "Italic"
                           : "Regular") +
           "\"";
    // now.face changes only when the face was actually written, so an unnameable face is tried
    // again before the next run.
    if (named) now.face = face;
    now.bold = bold;
    now.italic = italic;
  }
  // &U and &S switch their state on and off, so each is written only when the wanted state differs
  // from the current one; unset counts as off.
  if ((want.underline > 0) != now.underline) {
    out += "&U";
    now.underline = !now.underline;
  }
  if ((want.strike > 0) != now.strike) {
    out += "&S";
    now.strike = !now.strike;
  }
}

// The text of a paragraph's content in codes: fields as their codes, "&" doubled, each run's font
// (its text style's face, size, bold, italic, underline, strike-through) as the codes before it.
void Codes(xmlNodePtr n, const TextStyles& styles, const RunFont& font, CodesFont& now, std::string& out) {
  for (xmlNodePtr c = n->children; c; c = c->next) {
    // Before each visible node, meaning text or an element other than span and line-break, the
    // codes' font is first brought up to this run's font.
    const bool shows = c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE ||
                       (c->type == XML_ELEMENT_NODE && !Is(c, kNsText, "span") && !Is(c, kNsText, "line-break"));
    if (shows) {
      const bool digit =
          c->type != XML_ELEMENT_NODE && c->content && std::isdigit(static_cast<unsigned char>(c->content[0]));
      FontCodes(font, now, digit, out);
    }
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      // '&' is doubled so it reads as a literal. Newlines inside text become spaces, because a
      // newline in codes starts a new line.
      for (const char* p = c->content ? reinterpret_cast<const char*>(c->content) : ""; *p; ++p) {
        if (*p == '&') out += '&';
        out += *p == '\n' || *p == '\r' ? ' ' : *p;
      }
    } else if (Is(c, kNsText, "page-number")) {
      out += "&P";
    } else if (Is(c, kNsText, "page-count")) {
      out += "&N";
    } else if (Is(c, kNsText, "date")) {
      out += "&D";
    } else if (Is(c, kNsText, "time")) {
      out += "&T";
    } else if (Is(c, kNsText, "sheet-name")) {
      out += "&A";
    } else if (Is(c, kNsText, "file-name")) {
      const std::string display = GetOr(c, kNsText, "display", "full");
      // display defaults to "full". "full" gives the path code and then the name code, "path"
      // gives only the path code, and any other value gives only the name code.
      out += display == "path" ? "&Z" : display == "full" ? "&Z&F" : "&F";
    } else if (Is(c, kNsText, "title")) {
      // Excel has no code for it: the document's title as it is now
      for (char ch : Title(c)) out += ch == '&' ? std::string("&&") : std::string(1, ch);
    } else if (Is(c, kNsText, "s")) {
      // Writes text:c spaces (1 when absent), kept within 1..255: c="3" gives three spaces, and
      // c="0" gives one.
      out.append(static_cast<std::size_t>(std::clamp(std::atoi(GetOr(c, kNsText, "c", "1").c_str()), 1, 255)), ' ');
    } else if (Is(c, kNsText, "tab")) {
      out += ' ';
    } else if (Is(c, kNsText, "line-break")) {
      out += '\n';
    } else if (Is(c, kNsText, "span")) {
      // A span layers its text-family style over the enclosing font; other unknown elements
      // recurse with the font unchanged.
      Codes(c, styles, styles.Over(font, "text", GetOr(c, kNsText, "style-name")), now, out);
    } else if (c->type == XML_ELEMENT_NODE) {
      Codes(c, styles, font, now, out);
    }
  }
}

// A header's or footer's part: shown, and its regions' codes (left, center, right).
struct HeaderPart {
  // false when the master page has no such element, or when its style:display is "false".
  bool shown = false;
  std::string left, center, right;
};

HeaderPart ReadHeader(xmlNodePtr master, const char* name) {
  HeaderPart h;
  xmlNodePtr e = First(master, kNsStyle, name);
  // style:display defaults to "true".
  if (!e || GetOr(e, kNsStyle, "display", "true") == "false") return h;
  h.shown = true;
  xmlNodePtr l = First(e, kNsStyle, "region-left"), c = First(e, kNsStyle, "region-center"),
             r = First(e, kNsStyle, "region-right");
  // A header with no region elements is read whole as the center region.
  if (!l && !c && !r) {
    h.center = RegionCodes(e);
    return h;
  }
  if (l) h.left = RegionCodes(l);
  if (c) h.center = RegionCodes(c);
  if (r) h.right = RegionCodes(r);
  return h;
}

// A margin of a properties element: its own attribute, else fo:margin.
double Margin(xmlNodePtr p, const char* side, double otherwise) {
  // A side's own attribute wins over fo:margin, and negative lengths become 0; otherwise is
  // returned only when neither attribute is present.
  if (auto v = Get(p, kNsFo, side)) return std::max(0.0, Length(*v));
  if (auto v = Get(p, kNsFo, "margin")) return std::max(0.0, Length(*v));
  return otherwise;
}

// The height a header (footer) style gives: its least height and its spacing from the body.
double HeaderRoom(xmlNodePtr layout, const char* style, const char* spacing) {
  xmlNodePtr p = First(First(layout, kNsStyle, style), kNsStyle, "header-footer-properties");
  if (!p) return 0;
  double h = 0;
  // fo:min-height is preferred over svg:height. The room is that height plus the spacing on the
  // given side; for example, a height of 20 and a spacing of 5 give 25, in the units Length
  // returns.
  if (auto v = Get(p, kNsFo, "min-height")) h = Length(*v);
  else if (auto v = Get(p, kNsSvg, "height")) h = Length(*v);
  return std::max(0.0, h) + Margin(p, spacing, 0);
}

PageSetup ReadLayout(xmlNodePtr layout, const HeaderPart& header, const HeaderPart& footer) {
  PageSetup s;
  xmlNodePtr p = First(layout, kNsStyle, "page-layout-properties");
  // Without page-layout-properties, the PageSetup defaults are returned unchanged, including its
  // header and footer codes.
  if (!p) return s;
  // Missing sizes default to 8.5in by 11in, and both are kept within 72..3000.
  double w = std::clamp(Length(GetOr(p, kNsFo, "page-width", "8.5in")), 72.0, 3000.0);
  double h = std::clamp(Length(GetOr(p, kNsFo, "page-height", "11in")), 72.0, 3000.0);
  const std::string orientation = GetOr(p, kNsStyle, "print-orientation");
  // Landscape when it is said so, or when no orientation is given and the page is wider than tall.
  // paperWidth and paperHeight always hold the short and the long side.
  s.orientation = orientation == "landscape" || (orientation.empty() && w > h) ? xlLandscape : xlPortrait;
  s.paperWidth = std::min(w, h);
  s.paperHeight = std::max(w, h);
  s.leftMargin = std::min(1000.0, Margin(p, "margin-left", 0));
  s.rightMargin = std::min(1000.0, Margin(p, "margin-right", 0));
  const double top = std::min(1000.0, Margin(p, "margin-top", 0)), bottom = std::min(1000.0, Margin(p, "margin-bottom", 0));
  // the header stands in the top margin, the body below it
  s.topMargin = top;
  // The file's top margin reaches the header, while the model's topMargin is where the body
  // starts. With no header, headerMargin keeps its default unless that lies below the top margin.
  // With a header, headerMargin is the file's margin, and topMargin adds the header's room: a
  // margin of 36 with a room of 30 gives headerMargin 36 and topMargin 66.
  s.headerMargin = std::min(s.headerMargin, top);
  if (header.shown) {
    s.headerMargin = top;
    s.topMargin = std::min(1000.0, top + HeaderRoom(layout, "header-style", "margin-bottom"));
  }
  s.bottomMargin = bottom;
  s.footerMargin = std::min(s.footerMargin, bottom);
  if (footer.shown) {
    s.footerMargin = bottom;
    s.bottomMargin = std::min(1000.0, bottom + HeaderRoom(layout, "footer-style", "margin-top"));
  }
  auto count = [](const std::string& v) { return static_cast<int>(std::clamp(std::strtol(v.c_str(), nullptr, 10), 0L, 32767L)); };
  // scale-to-X or scale-to-Y takes precedence over the other scale attributes; zoom 0 means fit to
  // pages, and a missing axis is 0.
  if (auto x = Get(p, kNsStyle, "scale-to-X"), y = Get(p, kNsStyle, "scale-to-Y"); x || y) {
    s.zoom = 0;
    s.fitWide = x ? count(*x) : 0;
    s.fitTall = y ? count(*y) : 0;
  } else if (auto n = Get(p, kNsStyle, "scale-to-pages")) {
    // all on so many pages: one page wide
    s.zoom = 0;
    s.fitWide = 1;
    s.fitTall = std::max(1, count(*n));
  } else if (auto z = Get(p, kNsStyle, "scale-to")) {
    // strtod stops at the '%', so "85%" gives 85, kept within 10..400.
    s.zoom = std::clamp(static_cast<int>(std::lround(std::strtod(z->c_str(), nullptr))), 10, 400);
  }
  // style:print is a list of words separated by blanks; only grid, headers and annotations are
  // read from it.
  std::istringstream words(GetOr(p, kNsStyle, "print"));
  for (std::string w; words >> w;)
    if (w == "grid") s.printGridlines = true;
    else if (w == "headers") s.printHeadings = true;
    else if (w == "annotations")
      s.printComments = xlPrintSheetEnd;
  // the notes shown where they stand: ODF has no word for it
  if (s.printComments == xlPrintNoComments && GetOr(p, kNsKitra, "print-comments") == "in-place")
    s.printComments = xlPrintInPlace;
  s.blackAndWhite = GetOr(p, kNsKitra, "black-and-white") == "true";
  // "ltr" means over, then down; anything else, including an absent attribute, means down, then
  // over.
  s.order = GetOr(p, kNsStyle, "print-page-order") == "ltr" ? xlOverThenDown : xlDownThenOver;
  const std::string first = GetOr(p, kNsStyle, "first-page-number", "continue");
  // "continue" or an empty value leaves the default. A number is kept within 1..32767, and text
  // that is not a number parses as 0 and becomes 1.
  if (first != "continue" && !first.empty()) s.firstPageNumber = std::clamp(std::atoi(first.c_str()), 1, 32767);
  const std::string centering = GetOr(p, kNsStyle, "table-centering", "none");
  s.centerHorizontally = centering == "horizontal" || centering == "both";
  s.centerVertically = centering == "vertical" || centering == "both";
  s.leftHeader = header.left;
  s.centerHeader = header.center;
  s.rightHeader = header.right;
  s.leftFooter = footer.left;
  s.centerFooter = footer.center;
  s.rightFooter = footer.right;
  return s;
}

// A header or footer counts only when some region has codes, whatever the shown flag was when it
// was read.
bool HasHeader(const PageSetup& s) { return !s.leftHeader.empty() || !s.centerHeader.empty() || !s.rightHeader.empty(); }
bool HasFooter(const PageSetup& s) { return !s.leftFooter.empty() || !s.centerFooter.empty() || !s.rightFooter.empty(); }

void Text(xmlNodePtr p, const std::string& text) {
  // Empty text adds no node at all.
  if (text.empty()) return;
  xmlNodeAddContent(p, BAD_CAST XmlSafeText(text).c_str());
}

// The text styles of the headers' runs that a write makes (family text, in the automatic styles),
// one for each font.
class RunStyles {
 public:
  // taken holds the names of the text styles already in the automatic styles, so new names never
  // clash with them.
  RunStyles(xmlNodePtr automatic, std::set<std::string> taken) : automatic_(automatic), taken_(std::move(taken)) {}
  // The style of a run in the font; "" for Excel's default font (the run needs none).
  std::string For(const CodesFont& f) {
    // A run in the default font needs no style, so its text goes straight into the paragraph.
    const CodesFont plain;
    if (f.face == plain.face && f.size == plain.size && f.bold == plain.bold && f.italic == plain.italic &&
        f.underline == plain.underline && f.strike == plain.strike)
      return {};
    // Equal fonts share one style within a write. For example, Arial at 12 points in bold alone
    // gives the key "Arial|12|1000".
    const std::string key = f.face + "|" + std::to_string(f.size) + "|" + std::to_string(f.bold) +
                            std::to_string(f.italic) + std::to_string(f.underline) + std::to_string(f.strike);
    if (auto it = made_.find(key); it != made_.end()) return it->second;
    std::string name;
    int n = 0;
    // The first of kzT1, kzT2, … that is not taken.
    do name = "kzT" + std::to_string(++n);
    while (taken_.count(name));
    taken_.insert(name);
    xmlNodePtr st = Child(automatic_, kNsStyle, "style", "style");
    Attr(st, kNsStyle, "style", "name", name);
    Attr(st, kNsStyle, "style", "family", "text");
    // The mark lets a later write find this style and drop it when no header's span uses it any
    // more.
    Attr(st, kNsKitra, "kz", "page-style", "true");
    xmlNodePtr p = Child(st, kNsStyle, "style", "text-properties");
    Attr(p, kNsFo, "fo", "font-family", XmlSafeText("'" + f.face + "'"));
    Attr(p, kNsFo, "fo", "font-size", std::to_string(f.size) + "pt");
    Attr(p, kNsFo, "fo", "font-weight", f.bold ? "bold" : "normal");
    Attr(p, kNsFo, "fo", "font-style", f.italic ? "italic" : "normal");
    Attr(p, kNsStyle, "style", "text-underline-style", f.underline ? "solid" : "none");
    if (f.underline) {
      Attr(p, kNsStyle, "style", "text-underline-width", "auto");
      Attr(p, kNsStyle, "style", "text-underline-color", "font-color");
    }
    Attr(p, kNsStyle, "style", "text-line-through-style", f.strike ? "solid" : "none");
    made_[key] = name;
    return name;
  }

 private:
  xmlNodePtr automatic_;
  std::set<std::string> taken_;
  std::map<std::string, std::string> made_;
};

// A region's codes as paragraphs: a line a paragraph, the fields as fields, the text after a
// formatting code in a span of its font (kz:codes keeps the codes as they were).
void WriteRegion(xmlNodePtr header, const char* name, const std::string& codes, RunStyles& styles) {
  // The region element is made even for empty codes. kz:codes keeps the codes, so RegionCodes
  // returns them verbatim on a later read.
  xmlNodePtr region = Child(header, kNsStyle, "style", name);
  if (codes.empty()) return;
  Attr(region, kNsKitra, "kz", "codes", XmlSafeText(codes));
  xmlNodePtr p = Child(region, kNsText, "text", "p");
  CodesFont font;
  xmlNodePtr target = p;
  bool restyled = false;  // the next text goes into a new span of the font
  // The span is made lazily at the first text or field after a font change, so a change followed
  // by nothing leaves no empty span. The target returns to the paragraph when the font needs no
  // style.
  auto into = [&]() {
    if (restyled) {
      restyled = false;
      const std::string style = styles.For(font);
      target = p;
      if (!style.empty()) {
        target = Child(p, kNsText, "text", "span");
        Attr(target, kNsText, "text", "style-name", style);
      }
    }
    return target;
  };
  std::string run;
  auto flush = [&] {
    if (!run.empty()) Text(into(), run);
    run.clear();
  };
  auto restyle = [&] {
    flush();
    restyled = true;
  };
  // &B, &I, &U, &E and &S each switch their flag, rather than setting it.
  auto toggle = [&](bool CodesFont::*flag) {
    restyle();
    font.*flag = !(font.*flag);
  };
  // Inserts a field element with placeholder text at the current target, after the pending text.
  auto field = [&](const char* element, const char* shown) {
    flush();
    xmlNodePtr f = Child(into(), kNsText, "text", element);
    xmlNodeAddContent(f, BAD_CAST shown);
    return f;
  };
  // The first text is placed under the default font, so it needs no span.
  restyled = true;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const char c = codes[i];
    // A newline starts a new paragraph. The font carries over but needs a new span in that
    // paragraph.
    if (c == '\n') {
      flush();
      p = Child(region, kNsText, "text", "p");
      restyled = true;
      continue;
    }
    // A '&' that is the last character is kept as text.
    if (c != '&' || i + 1 >= codes.size()) {
      run += c;
      continue;
    }
    // Letter codes are matched without regard to case.
    const char k = win::AsciiUpper(codes[++i]);
    switch (k) {
      case '&': run += '&'; break;
      case 'P': field("page-number", "1"); break;
      case 'N': field("page-count", "1"); break;
      case 'D': field("date", ""); break;
      case 'T': field("time", ""); break;
      case 'A': field("sheet-name", "???"); break;
      case 'F': Attr(field("file-name", "???"), kNsText, "text", "display", "name-and-extension"); break;
      case 'Z':
        // "&Z&F" becomes one file-name field showing the full name; "&Z" alone shows only the
        // path.
        if (i + 2 < codes.size() && codes[i + 1] == '&' && win::AsciiUpper(codes[i + 2]) == 'F') {
          Attr(field("file-name", "???"), kNsText, "text", "display", "full");
          i += 2;
        } else {
          Attr(field("file-name", "???"), kNsText, "text", "display", "path");
        }
        break;
      case 'B': toggle(&CodesFont::bold); break;
      case 'I': toggle(&CodesFont::italic); break;
      case 'U':
      case 'E': toggle(&CodesFont::underline); break;
      case 'S': toggle(&CodesFont::strike); break;
      case '"': {
        // &"Face,Style"
        const std::size_t end = codes.find('"', i + 1);
        // Without a closing quote, the rest of the codes is taken as the name. A face of "-" or
        // empty keeps the face. Style words set bold and italic by whether they contain "Bold" and
        // "Italic", so "Regular" clears both, and text without a comma sets only the face.
        const std::string named = codes.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        i = end == std::string::npos ? codes.size() : end;
        restyle();
        const std::size_t comma = named.find(',');
        const std::string face = named.substr(0, comma),
                          style = comma == std::string::npos ? "" : named.substr(comma + 1);
        if (!face.empty() && face != "-") font.face = face;
        if (!style.empty()) {
          font.bold = style.find("Bold") != std::string::npos;
          font.italic = style.find("Italic") != std::string::npos;
        }
        break;
      }
      default:
        if (std::isdigit(static_cast<unsigned char>(k))) {
          // &12: the size in points
          std::size_t j = i;
          while (j < codes.size() && j - i < 3 && std::isdigit(static_cast<unsigned char>(codes[j]))) ++j;
          // At most three digits are read: "&1234" sets size 123 and leaves "4" as text. A size of
          // 0 is ignored, and larger sizes are capped at 409.
          const int size = static_cast<int>(std::strtol(codes.substr(i, j - i).c_str(), nullptr, 10));
          i = j - 1;
          if (size > 0) {
            restyle();
            font.size = std::min(size, 409);
          }
        }
        break;  // &G, &X, &Y and the others are left out
    }
  }
  flush();
}

void WriteHeader(xmlNodePtr master, const char* name, bool shown, const std::string& left, const std::string& center,
                 const std::string& right, RunStyles& styles) {
  xmlNodePtr h = Child(master, kNsStyle, "style", name);
  // A hidden header gets display="false" and no regions; a shown one gets all three regions, with
  // empty ones as empty elements.
  if (!shown) {
    Attr(h, kNsStyle, "style", "display", "false");
    return;
  }
  WriteRegion(h, "region-left", left, styles);
  WriteRegion(h, "region-center", center, styles);
  WriteRegion(h, "region-right", right, styles);
}

// The header (footer) style: its height in the margin beyond the header margin, less its spacing.
void WriteHeaderStyle(xmlNodePtr layout, const char* style, const char* spacingSide, bool shown, double room) {
  // The style element is always made; its properties only when shown.
  xmlNodePtr st = Child(layout, kNsStyle, "style", style);
  if (!shown) return;
  // Half the room goes to spacing, at most 7.2, and the rest to min-height: a room of 36 gives 7.2
  // and 28.8, and a room of 10 gives 5 and 5. HeaderRoom adds the two back to the same room on
  // read.
  const double spacing = std::clamp(room / 2, 0.0, 7.2);
  xmlNodePtr p = Child(st, kNsStyle, "style", "header-footer-properties");
  Attr(p, kNsFo, "fo", "min-height", Pt(std::max(0.0, room - spacing)));
  Attr(p, kNsFo, "fo", "margin-left", "0pt");
  Attr(p, kNsFo, "fo", "margin-right", "0pt");
  Attr(p, kNsFo, "fo", spacingSide, Pt(spacing));
}

void WriteLayout(xmlNodePtr layout, const PageSetup& s) {
  xmlNodePtr p = Child(layout, kNsStyle, "style", "page-layout-properties");
  const bool landscape = s.orientation == xlLandscape;
  Attr(p, kNsFo, "fo", "page-width", Pt(landscape ? s.paperHeight : s.paperWidth));
  Attr(p, kNsFo, "fo", "page-height", Pt(landscape ? s.paperWidth : s.paperHeight));
  Attr(p, kNsStyle, "style", "print-orientation", landscape ? "landscape" : "portrait");
  const bool header = HasHeader(s), footer = HasFooter(s);
  // The header's position cannot lie below the body's start. The written margin reaches the
  // header, and the room between is written as the header style: headerMargin 36 with topMargin 66
  // writes margin-top 36 and a room of 30.
  const double headerAt = std::min(s.headerMargin, s.topMargin), footerAt = std::min(s.footerMargin, s.bottomMargin);
  Attr(p, kNsFo, "fo", "margin-top", Pt(header ? headerAt : s.topMargin));
  Attr(p, kNsFo, "fo", "margin-bottom", Pt(footer ? footerAt : s.bottomMargin));
  Attr(p, kNsFo, "fo", "margin-left", Pt(s.leftMargin));
  Attr(p, kNsFo, "fo", "margin-right", Pt(s.rightMargin));
  // A zoom takes precedence; otherwise the fit counts are written, and with neither the scale is
  // 100%.
  if (s.zoom > 0) {
    Attr(p, kNsStyle, "style", "scale-to", std::to_string(s.zoom) + "%");
  } else {
    if (s.fitWide > 0) Attr(p, kNsStyle, "style", "scale-to-X", std::to_string(s.fitWide));
    if (s.fitTall > 0) Attr(p, kNsStyle, "style", "scale-to-Y", std::to_string(s.fitTall));
    if (s.fitWide <= 0 && s.fitTall <= 0) Attr(p, kNsStyle, "style", "scale-to", "100%");
  }
  // The written print list always ends with objects, charts, drawings and zero values.
  Attr(p, kNsStyle, "style", "print",
       std::string(s.printGridlines ? "grid " : "") + (s.printHeadings ? "headers " : "") +
           (s.printComments == xlPrintSheetEnd ? "annotations " : "") + "objects charts drawings zero-values");
  if (s.printComments == xlPrintInPlace) Attr(p, kNsKitra, "kz", "print-comments", "in-place");
  if (s.blackAndWhite) Attr(p, kNsKitra, "kz", "black-and-white", "true");
  Attr(p, kNsStyle, "style", "print-page-order", s.order == xlOverThenDown ? "ltr" : "ttb");
  // xlAutomatic is written as "continue"; ReadLayout leaves the default for it.
  Attr(p, kNsStyle, "style", "first-page-number", s.firstPageNumber == xlAutomatic ? "continue" : std::to_string(s.firstPageNumber));
  Attr(p, kNsStyle, "style", "table-centering",
       s.centerHorizontally && s.centerVertically ? "both" : s.centerHorizontally ? "horizontal" : s.centerVertically ? "vertical" : "none");
  Attr(p, kNsStyle, "style", "writing-mode", "lr-tb");
  WriteHeaderStyle(layout, "header-style", "margin-bottom", header, s.topMargin - headerAt);
  WriteHeaderStyle(layout, "footer-style", "margin-top", footer, s.bottomMargin - footerAt);
}

// True for page styles and text styles that a write made and marked with kz:page-style.
bool Written(xmlNodePtr n) { return GetOr(n, kNsKitra, "page-style") == "true"; }

void Drop(xmlNodePtr n) {
  xmlUnlinkNode(n);
  xmlFreeNode(n);
}

// A cell of a range address ("$A$1", "A1"), its sheet part taken off.
bool CellOf(std::string t, int* row, int* col) {
  const std::size_t dot = t.find_last_of('.');
  if (dot != std::string::npos) t = t.substr(dot + 1);
  t.erase(std::remove(t.begin(), t.end(), '$'), t.end());
  std::size_t i = 0;
  long r = 0;
  while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) ++i;
  if (i == 0 || i == t.size()) return false;
  const long c = ColumnOfLetters(std::string_view(t).substr(0, i));
  // The row stops growing once it exceeds GridRows, so a long run of digits cannot overflow; the
  // range check below then rejects it.
  for (; i < t.size() && r <= GridRows(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    r = r * 10 + (t[i] - '0');
  }
  if (c < 1 || c > GridColumns() || r < 1 || r > GridRows()) return false;
  *row = static_cast<int>(r);
  *col = static_cast<int>(c);
  return true;
}

}  // namespace

std::string RegionCodes(xmlNodePtr region) {
  // Codes kept by a write are returned as they stand, so a round trip loses none of them.
  if (auto kept = Get(region, kNsKitra, "codes")) return *kept;
  std::string out;
  bool first = true;
  const TextStyles styles(xmlDocGetRootElement(region->doc));
  CodesFont now;
  // Each text:p is one line, and lines are joined with '\n'. The paragraph's style is the base
  // font of its runs, and the font state carries across lines.
  Elements(region, kNsText, "p", [&](xmlNodePtr p) {
    if (!first) out += '\n';
    first = false;
    Codes(p, styles, styles.Over(RunFont{}, "paragraph", GetOr(p, kNsText, "style-name")), now, out);
  });
  // The result is cut to its first 255 characters.
  return out.size() > 255 ? out.substr(0, 255) : out;
}

// Maps each master page's name to its set-up. A master whose page-layout name is unknown gets the
// default PageSetup, and a layout in the automatic styles replaces a common one of the same name.
std::map<std::string, PageSetup> ReadPageStyles(xmlNodePtr root) {
  std::map<std::string, xmlNodePtr> layouts;
  for (const char* part : {"styles", "automatic-styles"})
    Elements(Office(root, part), kNsStyle, "page-layout", [&](xmlNodePtr l) { layouts[GetOr(l, kNsStyle, "name")] = l; });
  std::map<std::string, PageSetup> out;
  Elements(Office(root, "master-styles"), kNsStyle, "master-page", [&](xmlNodePtr m) {
    auto layout = layouts.find(GetOr(m, kNsStyle, "page-layout-name"));
    const HeaderPart header = ReadHeader(m, "header"), footer = ReadHeader(m, "footer");
    out[GetOr(m, kNsStyle, "name")] = layout == layouts.end() ? PageSetup{} : ReadLayout(layout->second, header, footer);
  });
  return out;
}

// Returns each sheet's id mapped to the master page it prints with. Sheets whose set-up is
// unchanged keep the file's master page. Masters from an earlier write that no sheet keeps are
// dropped, and then the written layouts and text styles that no remaining master uses. Each other
// sheet gets a new layout and master.
std::map<int, std::string> WritePageStyles(const Book& book, xmlNodePtr automatic) {
  xmlNodePtr root = xmlDocGetRootElement(automatic->doc);
  xmlNodePtr masters = Office(root, "master-styles");
  if (!masters) {
    // When missing, master-styles is added right after the automatic styles.
    masters = xmlNewNode(Ns(root, kNsOffice, "office"), BAD_CAST "master-styles");
    xmlAddNextSibling(automatic, masters);
  }
  std::map<int, std::string> out;
  // the file's page style of a sheet whose set-up is as read, where the document still holds it
  std::set<std::string> present, kept;
  Elements(masters, kNsStyle, "master-page", [&](xmlNodePtr m) { present.insert(GetOr(m, kNsStyle, "name")); });
  // A master is kept only when it still exists and some sheet's set-up equals the one read from
  // it.
  for (const auto& s : book.sheets)
    if (present.count(s->fileMasterPage) && s->pageSetup == s->filePageSetup) kept.insert(s->fileMasterPage);
  // an earlier write's page styles that no sheet keeps go
  std::set<std::string> names, layoutsUsed;
  for (xmlNodePtr m = masters->children; m;) {
    xmlNodePtr next = m->next;
    if (Is(m, kNsStyle, "master-page")) {
      const std::string name = GetOr(m, kNsStyle, "name");
      // Only masters carrying the write mark are dropped; those from the file stay even when no
      // sheet uses them.
      if (Written(m) && !kept.count(name)) {
        Drop(m);
      } else {
        names.insert(name);
        layoutsUsed.insert(GetOr(m, kNsStyle, "page-layout-name"));
      }
    }
    m = next;
  }
  // and so do the text styles of their headers' runs
  std::set<std::string> runsUsed;
  // Collects span style names at any depth under the masters that remain.
  std::function<void(xmlNodePtr)> runs = [&](xmlNodePtr n) {
    for (xmlNodePtr c = n->children; c; c = c->next) {
      if (Is(c, kNsText, "span")) runsUsed.insert(GetOr(c, kNsText, "style-name"));
      if (c->type == XML_ELEMENT_NODE) runs(c);
    }
  };
  runs(masters);
  std::set<std::string> layoutNames, textNames;
  // Only marked layouts and text styles can be dropped; the names of the others join the taken
  // sets, so new names avoid them.
  for (xmlNodePtr l = automatic->children; l;) {
    xmlNodePtr next = l->next;
    const std::string name = GetOr(l, kNsStyle, "name");
    if (Is(l, kNsStyle, "page-layout")) {
      if (Written(l) && !layoutsUsed.count(name)) Drop(l);
      else layoutNames.insert(name);
    } else if (Is(l, kNsStyle, "style") && GetOr(l, kNsStyle, "family") == "text") {
      if (Written(l) && !runsUsed.count(name))
        Drop(l);
      else
        textNames.insert(name);
    }
    l = next;
  }
  RunStyles runStyles(automatic, textNames);
  // stem followed by the lowest number from 1 that is not taken.
  auto fresh = [](const std::set<std::string>& taken, const char* stem) {
    std::string name;
    int n = 0;
    do name = stem + std::to_string(++n);
    while (taken.count(name));
    return name;
  };
  for (const auto& s : book.sheets) {
    // A sheet with unchanged set-up reuses its file's master page.
    if (kept.count(s->fileMasterPage) && s->pageSetup == s->filePageSetup) {
      out[s->id()] = s->fileMasterPage;
      continue;
    }
    const PageSetup& setup = s->pageSetup;
    // Each changed sheet gets its own layout and master, even when two set-ups are equal.
    std::string layoutName = fresh(layoutNames, "kzpm");
    layoutNames.insert(layoutName);
    xmlNodePtr layout = Child(automatic, kNsStyle, "style", "page-layout");
    Attr(layout, kNsStyle, "style", "name", layoutName);
    Attr(layout, kNsKitra, "kz", "page-style", "true");
    WriteLayout(layout, setup);
    std::string name = fresh(names, "kzPage");
    names.insert(name);
    xmlNodePtr m = Child(masters, kNsStyle, "style", "master-page");
    Attr(m, kNsStyle, "style", "name", name);
    Attr(m, kNsStyle, "style", "display-name", XmlSafeText("Page " + s->name()));
    Attr(m, kNsStyle, "style", "page-layout-name", layoutName);
    Attr(m, kNsKitra, "kz", "page-style", "true");
    WriteHeader(m, "header", HasHeader(setup), setup.leftHeader, setup.centerHeader, setup.rightHeader, runStyles);
    WriteHeader(m, "footer", HasFooter(setup), setup.leftFooter, setup.centerFooter, setup.rightFooter, runStyles);
    out[s->id()] = name;
  }
  return out;
}

std::string PrintRangesOf(const std::string& sheetName, const std::vector<Rect>& areas) {
  std::string out;
  std::string sheet = sheetName;
  // The sheet name is quoted, with its quotes doubled, only when it holds a blank, a dot, a quote
  // or a hyphen. Each area is written as sheet.cell:sheet.cell, with areas separated by one blank.
  bool quote = sheet.find_first_of(" .'-") != std::string::npos;
  if (quote) {
    std::string q = "'";
    for (char c : sheet) q += c == '\'' ? std::string("''") : std::string(1, c);
    sheet = q + "'";
  }
  for (const Rect& r : areas) {
    if (!out.empty()) out += ' ';
    out += sheet + "." + ColumnLetters(r.c1) + std::to_string(r.r1) + ":" + sheet + "." + ColumnLetters(r.c2) +
           std::to_string(r.r2);
  }
  return out;
}

// Parses blank-separated areas, each a single cell or two cells around a colon. A single cell
// becomes a one-cell area, and the corners are put in order. If any part fails to parse, the
// result is empty.
std::vector<Rect> ReadPrintRanges(const std::string& ranges) {
  std::vector<Rect> out;
  // areas parted by blanks outside quotes
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (char c : ranges) {
    // A doubled quote inside a quoted name switches the flag twice, leaving it as it was.
    if (c == '\'') quoted = !quoted;
    if (c == ' ' && !quoted) {
      // Runs of blanks do not make empty parts.
      if (!parts.back().empty()) parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    // the colon between the two cells, outside quotes
    std::size_t colon = std::string::npos;
    quoted = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (p[i] == '\'') quoted = !quoted;
      // The last colon outside quotes is the one used.
      if (p[i] == ':' && !quoted) colon = i;
    }
    Rect r;
    if (!CellOf(colon == std::string::npos ? p : p.substr(0, colon), &r.r1, &r.c1)) return {};
    if (colon == std::string::npos) {
      r.r2 = r.r1;
      r.c2 = r.c1;
    } else if (!CellOf(p.substr(colon + 1), &r.r2, &r.c2)) {
      return {};
    }
    if (r.r2 < r.r1) std::swap(r.r1, r.r2);
    if (r.c2 < r.c1) std::swap(r.c1, r.c2);
    out.push_back(r);
  }
  return out;
}

}  // namespace office::excel::odf
