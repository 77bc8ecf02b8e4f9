// Writing a flat ODF text document: the model's own paragraphs, tables, lists and inline content.
#include "odf_write.h"

#include "vb/strings.h"

namespace office::word {

// Paragraphs and tables of a story into parent: what the file held of it put back where the
// model still has it (see odf_keep.h).
void Writer::WriteStory(std::uint32_t id, xmlNodePtr parent) {
  // a story written inside a paragraph (a note's, a text box's) has lists of its own
  OpenList outer = std::move(open_);
  open_ = OpenList{};
  const Story& st = s_.stories.at(id);
  auto plan = plans_.find(id);
  if (plan == plans_.end())
    WriteRange(id, st, 0, static_cast<long>(st.text.size()), parent);
  else
    WriteKept(id, st, plan->second, c_.kept->stories.at(id), parent);
  open_ = std::move(outer);
}

void Writer::WriteRange(std::uint32_t id, const Story& st, long from, long to, xmlNodePtr parent) {
  const long n = std::min(to, static_cast<long>(st.text.size()));
  for (long i = from; i < n;) {
    if (st.text[i].table) {
      open_ = OpenList{};
      i = WriteTable(id, st, i, parent);
      open_ = OpenList{};
      continue;
    }
    long m = i;
    while (m < n && !st.text[m].IsParagraphEnd()) ++m;
    if (m >= n) m = n - 1;
    WriteParagraph(id, st, i, m, parent);
    i = m + 1;
  }
}

// Where a paragraph with these extras goes in container.
xmlNodePtr Writer::ListParent(xmlNodePtr container, const ParaExtra& x) {
  const List* list = nullptr;
  for (const List& l : s_.lists)
    if (l.id == x.list) list = &l;
  if (!x.list || !list || list->outline || noLists_) {
    if (!noLists_) open_ = OpenList{};
    return container;
  }
  usedLists_.insert(list->style);
  if (open_.container != container || open_.list != x.list) {
    open_ = OpenList{};
    open_.container = container;
    open_.list = x.list;
    xmlNodePtr top = Add(container, kText, "list");
    // the first part has the list's id, unless kept text has it; the others continue it (a
    // kept list without an id, by continuing the numbering)
    const int part = parts_[x.list]++ + (takenIds_.count(list->xmlId) ? 1 : 0);
    if (part == 0 && !(list->xmlId.empty() && keptLists_.count(list->id))) {
      xmlSetNsProp(top, XmlNs(), X("id"), X(office::XmlSafeText(ListXmlId(*list))));
    } else {
      xmlSetNsProp(top, XmlNs(), X("id"), X(office::XmlSafeText(ListXmlId(*list) + "_" + std::to_string(part))));
      if (list->xmlId.empty() && keptLists_.count(list->id))
        Set(top, kText, "continue-numbering", "true");
      else
        Set(top, kText, "continue-list", ListXmlId(*list));
    }
    if (!list->style.empty()) Set(top, kText, "style-name", list->style);
    open_.levels.emplace_back(top, nullptr);
  }
  const std::size_t level = static_cast<std::size_t>(std::clamp(x.level, 1, 10));
  while (open_.levels.size() > level) open_.levels.pop_back();
  while (open_.levels.size() < level) {
    auto& [l, item] = open_.levels.back();
    if (!item) item = Add(l, kText, "list-item");
    open_.levels.emplace_back(Add(item, kText, "list"), nullptr);
  }
  auto& [l, item] = open_.levels.back();
  if (x.unnumbered && item) return item;  // a further paragraph of the item
  item = Add(l, kText, x.unnumbered ? "list-header" : "list-item");
  if (x.restart >= 0 && !x.unnumbered) Set(item, kText, "start-value", std::to_string(x.restart));
  return item;
}

// The list styles the lists use, where the file lacks them (a list taken from another document).
void Writer::EnsureListStyles() {
  std::set<std::string> there;
  for (office::Part part : {office::Part::Styles, office::Part::AutomaticStyles})
    for (xmlNodePtr n = f_.GetPart(part)->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE || !n->ns || !xmlStrEqual(n->ns->href, X(kText)) ||
          !xmlStrEqual(n->name, X("list-style")))
        continue;
      xmlChar* v = xmlGetNsProp(n, X("name"), X(kStyle));
      if (v) there.insert(reinterpret_cast<const char*>(v));
      if (v) xmlFree(v);
    }
  for (const ListStyle& ls : s_.listStyles) {
    if (!usedLists_.count(ls.name) || there.count(ls.name)) continue;
    ListStyleElement(f_.GetPart(ls.automatic ? office::Part::AutomaticStyles : office::Part::Styles), ls);
  }
}

xmlNsPtr Writer::XmlNs() {
  if (!xmlNs_) xmlNs_ = xmlSearchNsByHref(doc_, xmlDocGetRootElement(doc_), X("http://www.w3.org/XML/1998/namespace"));
  return xmlNs_;
}

long Writer::WriteTable(std::uint32_t id, const Story& st, long i, xmlNodePtr parent) {
  std::uint32_t t = st.text[i].table;
  xmlNodePtr table = Add(parent, kTableNs, "table");
  Set(table, kTableNs, "name", "Table" + std::to_string(++tables_));
  auto props = s_.tables.find(t);
  int heading = 0;
  if (props != s_.tables.end()) {
    Set(table, kKz, "allow-autofit", props->second.allowAutoFit ? "true" : "false");
    // widths in points are given to other programs too: the columns' and the table's
    const auto& columns = props->second.columns;
    const bool fixed = !columns.empty() && std::all_of(columns.begin(), columns.end(), [](const auto& w) {
      return w.second == wdPreferredWidthPoints && w.first > 0;
    });
    xmlNodePtr autos = f_.GetPart(office::Part::AutomaticStyles);
    const std::string name = "Kz_Table" + std::to_string(tables_);
    // this table's styles of the last save go
    for (xmlNodePtr n = autos->children; n;) {
      xmlNodePtr next = n->next;
      const std::string had = Is(n, kStyle, "style") ? AttrOr(n, kStyle, "name") : std::string();
      if (had == name || had.rfind(name + ".", 0) == 0) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
      }
      n = next;
    }
    if (fixed) {
      double total = 0;
      for (const auto& w : columns) total += w.first;
      xmlNodePtr ts = Add(autos, kStyle, "style");
      Set(ts, kStyle, "name", name);
      Set(ts, kStyle, "family", "table");
      Set(ts, kKz, "own-format", "true");
      xmlNodePtr tp = Add(ts, kStyle, "table-properties");
      Set(tp, kStyle, "width", Num(total) + "pt");
      Set(tp, kTableNs, "align", "left");
      Set(table, kTableNs, "style-name", name);
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const auto& [w, type] = columns[k];
      xmlNodePtr col = Add(table, kTableNs, "table-column");
      Set(col, kKz, "preferred-width", Num(w));
      Set(col, kKz, "preferred-width-type", std::to_string(type));
      if (!fixed) continue;
      const std::string cs = name + "." + std::to_string(k + 1);
      xmlNodePtr e = Add(autos, kStyle, "style");
      Set(e, kStyle, "name", cs);
      Set(e, kStyle, "family", "table-column");
      Set(e, kKz, "own-format", "true");
      Set(Add(e, kStyle, "table-column-properties"), kStyle, "column-width", Num(w) + "pt");
      Set(col, kTableNs, "style-name", cs);
    }
    heading = props->second.headingRows;
  }
  long n = static_cast<long>(st.text.size());
  long end = i;
  while (end < n && st.text[end].table == t) ++end;
  // the heading rows that repeat on each page, as other programs keep them
  if (heading > 0) {
    long k = i;
    for (int rows = 0; k < end && rows < heading; ++k)
      if (st.text[k].c == kRowMark) ++rows;
    WriteRows(id, st, i, k, Add(table, kTableNs, "table-header-rows"));
    i = k;
  }
  return WriteRows(id, st, i, end, table);
}

// The rows of [i, end) of a table into table.
long Writer::WriteRows(std::uint32_t id, const Story& st, long i, long end, xmlNodePtr table) {
  xmlNodePtr row = nullptr;
  while (i < end) {
    if (!row) row = Add(table, kTableNs, "table-row");
    if (st.text[i].c == kRowMark) {
      Set(row, kKz, "row-style", s_.names[st.text[i].para]);
      if (st.text[i].rev != kNoRev) {
        Set(row, kKz, "rev", std::to_string(st.text[i].rev));
        MarkRevision(row, st.text[i]);
      }
      row = nullptr;
      ++i;
      continue;
    }
    xmlNodePtr cell = Add(row, kTableNs, "table-cell");
    Set(cell, kTableNs, "style-name", CellStyle());
    Set(cell, kOffice, "value-type", "string");
    long m = i;
    while (st.text[m].c != kCellMark && st.text[m].c != kRowMark) ++m;
    if (st.text[m].c == kCellMark) {
      auto cp = s_.cells.find(st.text[m].obj);
      if (cp != s_.cells.end() && cp->second.shading != kColorAutomatic)
        Set(cell, kKz, "shading", std::to_string(cp->second.shading));
    }
    for (long a = i; a <= m;) {
      long e = a;
      while (e < m && st.text[e].c != kParaMark) ++e;
      WriteParagraph(id, st, a, e, cell);
      a = e + 1;
    }
    i = m + 1;
  }
  return i;
}

void Writer::WriteParagraph(std::uint32_t id, const Story& st, long a, long mark, xmlNodePtr parent) {
  const Element& pm = st.text[mark];
  const ParaExtra& x = pm.extra < s_.extras.size() ? s_.extras[pm.extra] : ParaExtra{};
  const List* in = x.list ? c_.FindList(x.list) : nullptr;
  const bool heading = in && in->outline;
  // A page break inside the paragraph, as other programs keep one: the text after it a paragraph
  // of its own that starts a page (in a list, of the same list item); the part before it says that
  // the paragraph goes on. Of a heading, the last part is the heading that other programs number.
  // A section break, as other programs keep one where the section starts a page: the text after it a
  // paragraph that names the section's master page (so does the first paragraph of a first section
  // that is not "Standard"); before it, a part saying that the paragraph goes on.
  auto startsMaster = [&](long at) {
    const auto n = std::lower_bound(sectionBreaks_.begin(), sectionBreaks_.end(), at) - sectionBreaks_.begin();
    const std::size_t section = static_cast<std::size_t>(n) + 1;
    return section < masters_.size() && s_.sections[section].start != wdSectionContinuous ? &masters_[section].name
                                                                                          : nullptr;
  };
  const bool main = id == kMainStory && !pm.table;
  const std::string* lead = nullptr;
  long from = a;
  if (main && a == 0 && !masters_.empty() && masters_[0].name != "Standard") lead = &masters_[0].name;
  if (main && a < mark && st.text[a].c == kSectionBreak && st.text[a].rev == kNoRev)
    if (const std::string* m = startsMaster(a)) {
      lead = m;
      from = a + 1;
    }
  std::vector<long> breaks;
  if (!pm.table)
    for (long i = from; i < mark; ++i)
      if ((st.text[i].c == kPageBreak || (main && st.text[i].c == kSectionBreak && startsMaster(i))) &&
          st.text[i].rev == kNoRev)
        breaks.push_back(i);
  auto headingPart = [&](xmlNodePtr h) {
    Set(h, kText, "outline-level", std::to_string(std::clamp(x.level, 1, 10)));
    if (x.restart >= 0) {
      Set(h, kText, "restart-numbering", "true");
      Set(h, kText, "start-value", std::to_string(x.restart));
    }
  };
  xmlNodePtr p = Add(ListParent(parent, x), kText, heading && breaks.empty() ? "h" : "p");
  if (heading && breaks.empty()) headingPart(p);
  auto own = pm.align ? paraAuto_.find({s_.names[pm.para], pm.align - 1}) : paraAuto_.end();
  std::string style;
  const bool fileStyle = !x.fileStyle.empty() && x.fileParent == s_.names[pm.para] && x.fileAlign == pm.align &&
                         fileParas_.count(x.fileStyle);
  if (fileStyle)
    style = x.fileStyle;
  else
    style = own != paraAuto_.end() ? own->second : EncodeName(s_.names[pm.para]);
  // the paragraph's own room, line spacing and keeps where the file's style does not hold them as
  // they are, and its own page breaks where the file's style no longer holds them
  bool room = !(x.spacing == ParaSpacing{}) || x.lineRule >= 0 || !(x.keeps == ParaKeeps{});
  if (fileStyle)
    if (xmlNodePtr n = AutoParagraphStyle(style)) {
      const auto fileLine = ReadLineSpacing(n);
      const bool sameLine =
          fileLine ? fileLine->first == x.lineRule && fileLine->second == x.lineSpacing : x.lineRule < 0;
      room = !(ReadParaSpacing(n) == x.spacing) || !sameLine || !(ReadParaKeeps(n) == x.keeps);
    }
  if (room)
    style = BreakStyle(style, !fileStyle && x.breakBefore, !fileStyle && x.breakAfter, &x);
  else if (!fileStyle && (x.breakBefore || x.breakAfter))
    style = BreakStyle(style, x.breakBefore, x.breakAfter);
  xmlNodePtr part = p;
  // the first part starts the master page it names, or none (a style of the file's may name one)
  std::string partStyle = MasterStyle(style, lead ? *lead : std::string());
  if (from > a) Anchors(id, a, part);
  for (long at : breaks) {
    const bool section = st.text[at].c == kSectionBreak;
    Set(part, kText, "style-name", partStyle);
    Set(part, kKz, "break", section ? "section" : "page");
    if (st.text[at].fmt) Set(part, kKz, "mark-format", FormatRef(st.text[at].fmt));
    partStyle = section ? MasterStyle(style, *startsMaster(at)) : BreakStyle(style, true, false);
    Inline(id, st, from, at, part, true);
    Anchors(id, at, part);
    const bool last = at == breaks.back();
    xmlNodePtr next = El(kText, heading && last ? "h" : "p");
    if (heading && last) headingPart(next);
    xmlAddNextSibling(part, next);
    part = next;
    from = at + 1;
  }
  Set(part, kText, "style-name", partStyle);
  if (pm.fmt) Set(part, kKz, "mark-format", FormatRef(pm.fmt));
  if (pm.rev != kNoRev) {
    Set(part, kKz, "mark-rev", std::to_string(pm.rev));
    MarkRevision(part, pm);
  }
  Inline(id, st, from, mark, part, true);
  // A bookmark or shape at the paragraph's end.
  Anchors(id, mark, part);
}

xmlNodePtr Writer::AutoParagraphStyle(const std::string& name) {
  xmlNodePtr autos = f_.GetPart(office::Part::AutomaticStyles);
  for (xmlNodePtr n = autos->children; n; n = n->next)
    if (Is(n, kStyle, "style") && AttrOr(n, kStyle, "family") == "paragraph" && AttrOr(n, kStyle, "name") == name)
      return n;
  return nullptr;
}

std::string Writer::BreakStyle(const std::string& style, bool before, bool after, const ParaExtra* room) {
  std::string key;
  if (room) {
    key = "r" + Num(static_cast<double>(room->lineRule)) + " " + Num(room->lineSpacing);
    for (const std::optional<double>& v :
         {room->spacing.before, room->spacing.after, room->spacing.left, room->spacing.right, room->spacing.firstLine})
      key += v ? " " + Num(*v) : std::string(" -");
    for (const std::optional<int>& v : {room->keeps.widows, room->keeps.orphans})
      key += v ? " " + std::to_string(*v) : std::string(" -");
    for (const std::optional<bool>& v : {room->keeps.withNext, room->keeps.together})
      key += v ? (*v ? " y" : " n") : " -";
  }
  auto it = breakStyles_.find({style, before, after, key});
  if (it != breakStyles_.end()) return it->second;
  xmlNodePtr e = OwnParagraphStyle(AutoParagraphStyle(style), style, "KB", static_cast<int>(breakStyles_.size()));
  const std::string name = AttrOr(e, kStyle, "name");
  // the page style a copied style starts stays the paragraph's first part's (MasterStyle)
  if (xmlAttrPtr a = xmlHasNsProp(e, X("master-page-name"), X(kStyle))) xmlRemoveProp(a);
  xmlNodePtr props = OwnParagraphProperties(e);
  if (before) Set(props, kFo, "break-before", "page");
  if (after) Set(props, kFo, "break-after", "page");
  if (room) {
    // what the copied style gives stays where the paragraph has nothing of its own
    ParaSpacing spacing = ReadParaSpacing(e);
    for (auto member :
         {&ParaSpacing::before, &ParaSpacing::after, &ParaSpacing::left, &ParaSpacing::right, &ParaSpacing::firstLine})
      if (room->spacing.*member) spacing.*member = room->spacing.*member;
    std::optional<std::pair<int, double>> line = ReadLineSpacing(e);
    if (room->lineRule >= 0) line = std::make_pair(room->lineRule, room->lineSpacing);
    PatchRoom(e, spacing, line);
    ParaKeeps keeps = ReadParaKeeps(e);
    for (auto member : {&ParaKeeps::widows, &ParaKeeps::orphans})
      if (room->keeps.*member) keeps.*member = room->keeps.*member;
    for (auto member : {&ParaKeeps::withNext, &ParaKeeps::together})
      if (room->keeps.*member) keeps.*member = room->keeps.*member;
    if (!(keeps == ReadParaKeeps(e))) PatchKeeps(e, keeps);
  }
  breakStyles_[{style, before, after, key}] = name;
  return name;
}

// An automatic paragraph style of the writer's own, named `prefix` and a free number after `after`:
// a copy of the automatic style `copy` (ODF styles have common parents only), else a child of `parent`.
xmlNodePtr Writer::OwnParagraphStyle(xmlNodePtr copy, const std::string& parent, const std::string& prefix, int after) {
  xmlNodePtr e = copy ? xmlDocCopyNode(copy, doc_, 1) : nullptr;
  if (!e) {
    e = El(kStyle, "style");
    Set(e, kStyle, "family", "paragraph");
    Set(e, kStyle, "parent-style-name", parent);
  }
  xmlAddChild(f_.GetPart(office::Part::AutomaticStyles), e);
  Set(e, kStyle, "name", FreeStyleName(prefix, after, e));
  Set(e, kKz, "own-format", "true");
  return e;
}

// A name of `prefix` and a number after `after` that no other automatic style than `self` has.
std::string Writer::FreeStyleName(const std::string& prefix, int after, xmlNodePtr self) {
  xmlNodePtr autos = f_.GetPart(office::Part::AutomaticStyles);
  std::string name;
  do name = prefix + std::to_string(++after);
  while (fileParas_.count(name) || [&] {
    for (xmlNodePtr k = autos->children; k; k = k->next)
      if (k != self && Is(k, kStyle, "style") && AttrOr(k, kStyle, "name") == name) return true;
    return false;
  }());
  return name;
}

std::string Writer::MasterStyle(const std::string& style, const std::string& master) {
  xmlNodePtr n = AutoParagraphStyle(style);
  // a common style's page style is the style's (held by it)
  if (!n && master.empty()) return style;
  if (n && AttrOr(n, kStyle, "master-page-name") == master) return style;
  auto it = masterStyles_.find({style, master});
  if (it != masterStyles_.end()) return it->second;
  xmlNodePtr e = OwnParagraphStyle(n, style, "KM", static_cast<int>(masterStyles_.size()));
  const std::string name = AttrOr(e, kStyle, "name");
  if (!master.empty())
    Set(e, kStyle, "master-page-name", master);
  else if (xmlAttrPtr a = xmlHasNsProp(e, X("master-page-name"), X(kStyle)))
    xmlRemoveProp(a);
  masterStyles_[{style, master}] = name;
  return name;
}

std::string Writer::FormatRef(std::uint32_t fmt) {
  auto it = auto_.find(fmt);
  if (it != auto_.end()) return it->second;
  return EncodeName(s_.formats[fmt].charStyle);
}

// Bookmarks that start or end here, shapes anchored here.
const AnchorIndex& Writer::AnchorsOf(std::uint32_t id) const {
  std::unique_ptr<AnchorIndex>& made = anchorIndex_[id];
  if (!made) made = std::make_unique<AnchorIndex>(c_, id);
  return *made;
}

void Writer::Anchors(std::uint32_t id, long pos, xmlNodePtr p) {
  const AnchorIndex& index = AnchorsOf(id);
  for (std::size_t i : index.BookmarksIn(pos, pos)) {
    const Bookmark& b = s_.bookmarks[i];
    if (b.start == pos && b.end == pos) {
      Set(Add(p, kText, "bookmark"), kText, "name", b.name);
    } else {
      if (b.end == pos) Set(Add(p, kText, "bookmark-end"), kText, "name", b.name);
      if (b.start == pos) Set(Add(p, kText, "bookmark-start"), kText, "name", b.name);
    }
  }
  for (std::size_t i : index.ShapesIn(pos, pos)) FloatingShape(s_.shapes[i], p);
}

void Writer::FloatingShape(const Shape& sh, xmlNodePtr p) {
  xmlNodePtr frame = Add(p, kDraw, "frame");
  Set(frame, kDraw, "name", sh.name);
  Set(frame, kDraw, "style-name", ShapeStyle(sh.wrapType));
  Set(frame, kText, "anchor-type", "paragraph");
  Set(frame, kSvg, "x", Num(sh.left) + "pt");
  Set(frame, kSvg, "y", Num(sh.top) + "pt");
  Set(frame, kSvg, "width", Num(sh.width) + "pt");
  Set(frame, kSvg, "height", Num(sh.height) + "pt");
  Set(frame, kKz, "wrap", std::to_string(sh.wrapType));
  Set(frame, kKz, "visible", sh.visible ? "true" : "false");
  if (sh.textStory && s_.stories.count(sh.textStory)) {
    xmlNodePtr box = Add(frame, kDraw, "text-box");
    WriteStory(sh.textStory, box);
  } else {
    Image(sh.picture, frame);
  }
}

// The style of the cells the model writes: Word's cell margins (left and right) and its single
// borders, as the window draws them.
std::string Writer::CellStyle() {
  const std::string name = "Kz_Cell";
  if (cellStyle_) return name;
  cellStyle_ = true;
  xmlNodePtr autos = f_.GetPart(office::Part::AutomaticStyles);
  for (xmlNodePtr n = autos->children; n;) {
    xmlNodePtr next = n->next;
    if (Is(n, kStyle, "style") && AttrOr(n, kStyle, "name") == name) {
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    }
    n = next;
  }
  xmlNodePtr st = Add(autos, kStyle, "style");
  Set(st, kStyle, "name", name);
  Set(st, kStyle, "family", "table-cell");
  xmlNodePtr p = Add(st, kStyle, "table-cell-properties");
  Set(p, kFo, "padding-left", "0.075in");  // as the print layout's cells
  Set(p, kFo, "padding-right", "0.075in");
  Set(p, kFo, "padding-top", "0pt");
  Set(p, kFo, "padding-bottom", "0pt");
  Set(p, kFo, "border", "0.5pt solid #000000");
  return name;
}

// The graphic style of a floating shape: placed from its anchor paragraph's left edge and top (as
// the model places it; other programs centre a frame without one), wrapped as WdWrapType says.
std::string Writer::ShapeStyle(int wrap) {
  auto it = shapeStyles_.find(wrap);
  if (it != shapeStyles_.end()) return it->second;
  xmlNodePtr autos = f_.GetPart(office::Part::AutomaticStyles);
  if (shapeStyles_.empty())  // the ones of the last save
    for (xmlNodePtr n = autos->children; n;) {
      xmlNodePtr next = n->next;
      if (Is(n, kStyle, "style") && AttrOr(n, kStyle, "family") == "graphic" &&
          AttrOr(n, kStyle, "name").rfind("Kz_Shape", 0) == 0) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
      }
      n = next;
    }
  const std::string name = "Kz_Shape" + std::to_string(wrap);
  xmlNodePtr st = Add(autos, kStyle, "style");
  Set(st, kStyle, "name", name);
  Set(st, kStyle, "family", "graphic");
  xmlNodePtr g = Add(st, kStyle, "graphic-properties");
  switch (wrap) {
    case 0:
    case 1:
    case 2: Set(g, kStyle, "wrap", "parallel"); break;
    case 4: Set(g, kStyle, "wrap", "none"); break;
    default:
      Set(g, kStyle, "wrap", "run-through");
      Set(g, kStyle, "run-through", wrap == 5 ? "background" : "foreground");
      break;
  }
  Set(g, kStyle, "vertical-pos", "from-top");
  Set(g, kStyle, "vertical-rel", "paragraph");
  Set(g, kStyle, "horizontal-pos", "from-left");
  Set(g, kStyle, "horizontal-rel", "paragraph");
  shapeStyles_[wrap] = name;
  return name;
}

void Writer::Image(const Picture& pic, xmlNodePtr frame) {
  xmlNodePtr img = Add(frame, kDraw, "image");
  if (!pic.source.empty()) Set(img, kKz, "source", pic.source);
  if (pic.data.empty()) {
    Set(img, kXlink, "href", pic.source);
    Set(img, kXlink, "type", "simple");
    return;
  }
  xmlNodePtr bin = Add(img, kOffice, "binary-data");
  xmlNodeAddContent(bin, X(Base64(pic.data)));
}

// The text of [a, b) of a paragraph into p: spans by format, the special positions, revisions.
void Writer::Inline(std::uint32_t id, const Story& st, long a, long b, xmlNodePtr p, bool anchors) {
  bool prevSpace = true;  // a space at the paragraph's start is written as text:s
  for (long i = a; i < b;) {
    if (anchors) Anchors(id, i, p);
    const Element& e = st.text[i];
    if (e.rev == kDeleted) {
      long j = i;
      while (j < b && st.text[j].rev == kDeleted && st.text[j].revInfo == e.revInfo) ++j;
      const std::string cid = NewChangeId();
      xmlNodePtr region = Add(tracked_, kText, "changed-region");
      Set(region, kText, "id", cid);
      xmlNodePtr del = Add(region, kText, "deletion");
      ChangeInfo(del, e.revInfo);
      xmlNodePtr dp = Add(del, kText, "p");
      Inline(id, DeletedCopy(st, i, j), 0, j - i, dp, false);
      Set(Add(p, kText, "change"), kText, "change-id", cid);
      i = j;
      prevSpace = false;
      continue;
    }
    if ((e.rev & kInserted) && !inInsertion_) {
      // an insertion in place; one another author deleted is a region with both changes, as
      // LibreOffice writes it
      long j = i;
      while (j < b && st.text[j].rev == e.rev && st.text[j].revInfo == e.revInfo && st.text[j].delInfo == e.delInfo)
        ++j;
      const std::string cid = NewChangeId();
      xmlNodePtr region = Add(tracked_, kText, "changed-region");
      Set(region, kText, "id", cid);
      if (e.rev & kDeleted) ChangeInfo(Add(region, kText, "deletion"), e.delInfo);
      ChangeInfo(Add(region, kText, "insertion"), e.revInfo);
      Set(Add(p, kText, "change-start"), kText, "change-id", cid);
      inInsertion_ = true;
      Inline(id, st, i, j, p, anchors && false);
      inInsertion_ = false;
      Set(Add(p, kText, "change-end"), kText, "change-id", cid);
      i = j;
      prevSpace = false;
      continue;
    }
    // A run of plain characters of one format.
    xmlNodePtr target = p;
    if (e.fmt) {
      target = Add(p, kText, "span");
      Set(target, kText, "style-name", FormatRef(e.fmt));
    }
    long j = i;
    std::string run;
    auto flush = [&] {
      if (!run.empty()) xmlNodeAddContent(target, X(office::XmlSafeText(run)));
      run.clear();
    };
    while (j < b && st.text[j].fmt == e.fmt && st.text[j].rev == e.rev) {
      if (j > i && anchors && HasAnchor(id, j)) break;
      const Element& x = st.text[j];
      if (x.c == ' ') {
        if (prevSpace) {
          long k = j;
          while (k < b && st.text[k].c == ' ' && st.text[k].fmt == e.fmt && st.text[k].rev == e.rev) ++k;
          flush();
          xmlNodePtr sp = Add(target, kText, "s");
          if (k - j > 1) Set(sp, kText, "c", std::to_string(k - j));
          j = k;
          prevSpace = true;
          continue;
        }
        run += ' ';
        prevSpace = true;
      } else if (x.c == '\t') {
        flush();
        Add(target, kText, "tab");
        prevSpace = false;
      } else if (x.c == kLineBreak) {
        flush();
        Add(target, kText, "line-break");
        prevSpace = true;
      } else if (x.c == kPageBreak) {
        flush();
        Add(target, kKz, "page-break");
      } else if (x.c == kSectionBreak) {
        flush();
        Add(target, kKz, "section-break");
      } else if (x.c == kField) {
        flush();
        FieldElement(x, target);
        prevSpace = false;
      } else if (x.c == kPicture) {
        flush();
        InlinePicture(x, target);
        prevSpace = false;
      } else if (x.c == kNoteRef) {
        flush();
        NoteElement(x, target);
        prevSpace = false;
      } else if (x.c < 32 || (x.c >= 0xD800 && x.c < 0xE000) || x.c == 0xFFFE || x.c == 0xFFFF || x.c > 0xF0000) {
        flush();
        Set(Add(target, kKz, "char"), kKz, "code", std::to_string(x.c));
        prevSpace = false;
      } else {
        win::AppendUtf8(run, x.c);
        prevSpace = false;
      }
      ++j;
    }
    flush();
    i = j;
  }
}

// An id for a changed region that the file's regions do not have.
std::string Writer::NewChangeId() {
  std::string id;
  do id = "ct" + std::to_string(++changes_);
  while (changeIds_.count(id));
  return id;
}

bool Writer::HasAnchor(std::uint32_t id, long pos) const { return AnchorsOf(id).Any(pos); }

// A story holding the deleted stretch with its revision marks taken off.
const Story& Writer::DeletedCopy(const Story& st, long a, long b) {
  scratch_.emplace_back();
  Story& s = scratch_.back();
  std::vector<Element> els(st.text.begin() + a, st.text.begin() + b);
  for (Element& e : els) e.rev = kNoRev;
  s.text = std::move(els);
  return s;
}

// Who made a change and when; a revision the model knows neither of (read from a paragraph end
// of an older file) says so.
void Writer::ChangeInfo(xmlNodePtr change, std::uint16_t which) {
  const RevisionInfo* r = c_.RevisionOf(which);
  xmlNodePtr info = Add(change, kOffice, "change-info");
  xmlNodeAddContent(Add(info, kDc, "creator"), X(office::XmlSafeText(r ? r->author : std::string("Unknown Author"))));
  xmlNodeAddContent(Add(info, kDc, "date"),
                    X(office::XmlSafeText(r && !r->date.empty() ? r->date : std::string("1970-01-01T00:00:00"))));
}

void Writer::MarkRevision(xmlNodePtr n, const Element& e) {
  if (const RevisionInfo* r = c_.RevisionOf(e.revInfo)) {
    Set(n, kKz, "rev-author", r->author);
    Set(n, kKz, "rev-date", r->date);
  }
  if (const RevisionInfo* r = e.rev == kInsertedDeleted ? c_.RevisionOf(e.delInfo) : nullptr) {
    Set(n, kKz, "rev-del-author", r->author);
    Set(n, kKz, "rev-del-date", r->date);
  }
}

void Writer::FieldElement(const Element& x, xmlNodePtr target) {
  auto it = s_.fields.find(x.obj);
  if (it == s_.fields.end()) return;
  const Field& f = it->second;
  // the file's own element while it stands for what the field is
  if (!f.xml.empty() && f.code == f.xmlCode && f.result == f.xmlResult) {
    xmlNodePtr kept = nullptr;
    if (xmlParseInNodeContext(target, f.xml.data(), static_cast<int>(f.xml.size()), XML_PARSE_NONET, &kept) ==
            XML_ERR_OK &&
        kept) {
      xmlAddChildList(target, kept);
      return;
    }
    if (kept) xmlFreeNodeList(kept);
  }
  std::string kind = FieldKeyword(f.code);
  // the picture of a DATE or TIME field (\@ "format")
  std::string picture;
  if (std::size_t at = f.code.find("\\@"); at != std::string::npos) {
    std::size_t from = f.code.find_first_not_of(" \t", at + 2);
    if (from != std::string::npos) {
      if (f.code[from] == '"') {
        const std::size_t to = f.code.find('"', from + 1);
        picture = f.code.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
      } else {
        picture = f.code.substr(from, f.code.find_first_of(" \t", from) - from);
      }
    }
  }
  xmlNodePtr e;
  if (kind == "DOCVARIABLE") {
    e = Add(target, kText, "user-field-get");
    Set(e, kText, "name", FieldArgument(f.code));
  } else if (kind == "DATE" || kind == "TIME") {
    // as other programs keep them: today's date or time in the field's picture
    e = Add(target, kText, kind == "DATE" ? "date" : "time");
    if (picture.empty()) picture = kind == "DATE" ? "M/d/yyyy" : "h:mm AM/PM";  // Word's own
    Set(e, kStyle, "data-style-name", DateStyle(picture, kind == "TIME"));
  } else if (kind == "PAGE" || kind == "NUMPAGES") {
    e = Add(target, kText, kind == "PAGE" ? "page-number" : "page-count");
    if (kind == "PAGE") Set(e, kText, "select-page", "current");
  } else if (kind == "FILENAME") {
    e = Add(target, kText, "file-name");
    const bool full = vb::UCase(f.code).find("\\P") != std::string::npos;
    Set(e, kText, "display", full ? "full" : "name-and-extension");
  } else {
    e = Add(target, kText, "text-input");
    Set(e, kText, "description", kind);
  }
  Set(e, kKz, "code", f.code);
  xmlNodeAddContent(e, X(office::XmlSafeText(f.result)));
}

// A data style showing dates (or times) as a Word date picture does: d dd ddd dddd, M MM MMM MMMM,
// yy yyyy, h hh H HH, m mm (minutes), s ss, AM/PM, and the rest (quoted or not) as text.
std::string Writer::DateStyle(const std::string& picture, bool time) {
  auto it = dateStyles_.find({picture, time});
  if (it != dateStyles_.end()) return it->second;
  xmlNodePtr autos = f_.GetPart(office::Part::AutomaticStyles);
  if (dateStyles_.empty())  // the ones of the last save
    for (xmlNodePtr n = autos->children; n;) {
      xmlNodePtr next = n->next;
      if ((Is(n, kNumberNs, "date-style") || Is(n, kNumberNs, "time-style")) &&
          AttrOr(n, kStyle, "name").rfind("KzN", 0) == 0) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
      }
      n = next;
    }
  const std::string name = "KzN" + std::to_string(dateStyles_.size() + 1);
  xmlNodePtr st = Add(autos, kNumberNs, time ? "time-style" : "date-style");
  Set(st, kStyle, "name", name);
  std::string text;
  auto flush = [&] {
    if (!text.empty()) xmlNodeAddContent(Add(st, kNumberNs, "text"), X(office::XmlSafeText(text)));
    text.clear();
  };
  auto part = [&](const char* local, bool longForm, bool textual = false) {
    flush();
    xmlNodePtr e = Add(st, kNumberNs, local);
    if (longForm) Set(e, kNumberNs, "style", "long");
    if (textual) Set(e, kNumberNs, "textual", "true");
  };
  bool afterHour = false;
  for (std::size_t i = 0; i < picture.size();) {
    const char ch = picture[i];
    std::size_t n = 1;
    while (i + n < picture.size() && picture[i + n] == ch) ++n;
    if (ch == '\'') {
      const std::size_t end = picture.find('\'', i + 1);
      text += picture.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? picture.size() : end + 1;
      continue;
    }
    if (ch == 'd') {
      if (n >= 3)
        part("day-of-week", n >= 4);
      else
        part("day", n == 2);
    } else if (ch == 'M') {
      part("month", n == 2 || n >= 4, n >= 3);
    } else if (ch == 'y') {
      part("year", n >= 3);
    } else if (ch == 'h' || ch == 'H') {
      part("hours", n >= 2);
      afterHour = true;
    } else if (ch == 'm') {
      part(afterHour || time ? "minutes" : "month", n >= 2);
    } else if (ch == 's') {
      part("seconds", n >= 2);
    } else if ((ch == 'A' || ch == 'a') &&
               (picture.compare(i, 5, "AM/PM") == 0 || picture.compare(i, 5, "am/pm") == 0)) {
      part("am-pm", false);
      i += 5;
      continue;
    } else {
      text.append(n, ch);
    }
    i += n;
  }
  flush();
  dateStyles_[{picture, time}] = name;
  return name;
}

void Writer::InlinePicture(const Element& x, xmlNodePtr target) {
  auto it = s_.pictures.find(x.obj);
  if (it == s_.pictures.end()) return;
  xmlNodePtr frame = Add(target, kDraw, "frame");
  Set(frame, kText, "anchor-type", "as-char");
  Set(frame, kSvg, "width", Num(it->second.width) + "pt");
  Set(frame, kSvg, "height", Num(it->second.height) + "pt");
  Image(it->second, frame);
}

void Writer::NoteElement(const Element& x, xmlNodePtr target) {
  auto it = s_.notes.find(x.obj);
  if (it == s_.notes.end() || !s_.stories.count(it->second.story)) return;
  const Note& n = it->second;
  if (n.type == kComments) {
    xmlNodePtr a = Add(target, kOffice, "annotation");
    xmlNodeAddContent(Add(a, kDc, "creator"), X(office::XmlSafeText(n.author)));
    WriteStory(n.story, a);
    return;
  }
  xmlNodePtr note = Add(target, kText, "note");
  if (!n.xmlId.empty() && noteIds_.insert(n.xmlId).second) Set(note, kText, "id", n.xmlId);
  Set(note, kText, "note-class", n.type == kEndnotes ? "endnote" : "footnote");
  xmlNodePtr citation = Add(note, kText, "note-citation");
  if (!n.label.empty()) Set(citation, kText, "label", n.label);
  xmlNodeAddContent(citation, X(office::XmlSafeText(!n.label.empty()      ? n.label
                                                    : !n.citation.empty() ? n.citation
                                                                          : NoteNumber(x.obj, n.type))));
  WriteStory(n.story, Add(note, kText, "note-body"));
}

// A new note's number as the document numbers its class: its place among the notes of the main
// text, from the file's notes configuration (endnotes i, ii, ... unless it says otherwise).
std::string Writer::NoteNumber(std::uint32_t id, int type) {
  int place = 0;
  for (const Element& e : s_.stories.at(kMainStory).text) {
    if (e.c != kNoteRef) continue;
    auto it = s_.notes.find(e.obj);
    if (it != s_.notes.end() && it->second.type == type) ++place;
    if (e.obj == id) break;
  }
  std::string format = type == kEndnotes ? "i" : "1";
  int start = 0;
  const char* kind = type == kEndnotes ? "endnote" : "footnote";
  for (xmlNodePtr c = f_.GetPart(office::Part::Styles)->children; c; c = c->next) {
    if (!Is(c, kText, "notes-configuration") || AttrOr(c, kText, "note-class", "footnote") != kind) continue;
    format = AttrOr(c, kStyle, "num-format", format);
    start = static_cast<int>(ToLong(AttrOr(c, kText, "start-value"), 0));
  }
  return FormatListNumber(place + start, format.empty() ? "1" : format, false);
}

}  // namespace office::word
