// Reading a flat ODF text document: lists, paragraphs, tables and the other blocks of a story.
#include "odf_read.h"

namespace office::word {

// The list a text:list element starts or continues.
std::uint32_t Reader::OpenList(xmlNodePtr n) {
  // Resolves which list this text:list belongs to. A text:continue-list naming an xml:id seen
  // before joins that list. Otherwise, continue-numbering="true" joins the most recently opened
  // list with the same style, or any list when this element has no style. Failing both, it opens a
  // new list.
  const std::string style = AttrOr(n, kText, "style-name");
  const std::string id = AttrOr(n, kXmlNs, "id");
  std::uint32_t list = 0;
  std::string cont = AttrOr(n, kText, "continue-list");
  if (!cont.empty()) {
    auto it = byXmlId_.find(cont);
    if (it != byXmlId_.end()) list = it->second;
  }
  // Walks s_.lists from the back. For example, with lists A (style L1) then B (style L2), a
  // continuing element of style L1 joins A, and one with no style joins B.
  if (!list && AttrOr(n, kText, "continue-numbering") == "true")
    for (auto it = s_.lists.rbegin(); it != s_.lists.rend() && !list; ++it)
      if (it->style == style || style.empty()) list = it->id;
  // A new list takes a fresh id and records its style and xml:id.
  if (!list) {
    List l;
    l.id = c_.NewId();
    l.style = style;
    l.xmlId = id;
    s_.lists.push_back(l);
    list = l.id;
  }
  // The xml:id is mapped even when the list was continued, so a later continue-list naming it
  // joins the same list.
  if (!id.empty()) byXmlId_[id] = list;
  return list;
}

// A nested list (outer given) stays in the outer item's list one level deeper, capped at 10. A
// top-level list is opened or continued through OpenList at level 1.
void Reader::ListBlock(xmlNodePtr n, Builder& b, std::uint32_t table, ListCtx* outer) {
  ListCtx ctx;
  if (outer) {
    ctx.list = outer->list;
    ctx.depth = std::min(outer->depth + 1, 10);
  } else {
    ctx.list = OpenList(n);
    ctx.depth = 1;
  }
  for (xmlNodePtr k = n->children; k; k = k->next) {
    if (!Is(k, kText, "list-item") && !Is(k, kText, "list-header")) continue;
    // Each item starts from a fresh copy of ctx, so its numbered flag starts false. Paragraph sets
    // it through the pointer after the item's first paragraph, which makes the item's later
    // paragraphs unnumbered.
    ListCtx item = ctx;
    item.header = Is(k, kText, "list-header");
    // The start-value is kept only on items, not headers, and only in 0..32767. For example, "5"
    // restarts at 5, while "40000" or an absent value leaves -1.
    const long start = ToLong(AttrOr(k, kText, "start-value"), -1);
    if (!item.header && start >= 0 && start <= 32767) item.restart = static_cast<int>(start);
    for (xmlNodePtr c = k->children; c; c = c->next) {
      // Nested lists get this item's context, giving the same list one level down. Other blocks,
      // such as tables or sections, are read with no list context.
      if (Is(c, kText, "list")) ListBlock(c, b, table, &item);
      else if (Is(c, kText, "p") || Is(c, kText, "h")) Paragraph(c, b, table, &item);
      else Block(c, b, table);
    }
  }
}

// --- blocks: paragraphs, tables, lists, sections
void Reader::Block(xmlNodePtr n, Builder& b, std::uint32_t table) {
  // Dispatches a block element. Containers (sections, index bodies and titles, stray list items)
  // pass their children through. Elements not named here add nothing.
  if (Is(n, kText, "p") || Is(n, kText, "h")) {
    Paragraph(n, b, table, nullptr);
  } else if (Is(n, kText, "list")) {
    ListBlock(n, b, table, nullptr);
  } else if (Is(n, kTableNs, "table")) {
    // A nonzero table means this table sits inside a cell. Its cells are flattened, and their
    // blocks carry the outer table's id.
    if (table) {
      // A nested table's cells become paragraphs of the outer cell.
      for (xmlNodePtr r = n->children; r; r = r->next) NestedRows(r, b, table);
    } else {
      Table(n, b);
    }
  } else if (Is(n, kText, "list-item") || Is(n, kText, "section") || Is(n, kText, "list-header") ||
             Is(n, kText, "index-body") || Is(n, kText, "index-title") || IsIndex(n)) {
    // Recursion keeps the children's order, so their positions follow document order.
    for (xmlNodePtr k = n->children; k; k = k->next) Block(k, b, table);
  }
}

// A table of contents or another index: its text is in its text:index-body.
bool Reader::IsIndex(xmlNodePtr n) {
  // Only names in the text namespace match.
  static const char* const kIndexes[] = {"table-of-content", "illustration-index", "table-index", "object-index",
                                         "user-index", "alphabetical-index", "bibliography"};
  return std::any_of(std::begin(kIndexes), std::end(kIndexes), [n](const char* name) { return Is(n, kText, name); });
}

// Descends through any element (rows, row groups, header rows) down to table cells, whose children
// are read as blocks. Text and other non-element nodes are skipped.
void Reader::NestedRows(xmlNodePtr n, Builder& b, std::uint32_t table) {
  if (Is(n, kTableNs, "table-cell"))
    for (xmlNodePtr k = n->children; k; k = k->next) Block(k, b, table);
  else if (n->type == XML_ELEMENT_NODE)
    for (xmlNodePtr k = n->children; k; k = k->next) NestedRows(k, b, table);
}

// Reads one paragraph into b. Inline content comes first; then the paragraph ends either with a
// page or section break (a part that goes on in the next paragraph) or with a paragraph mark
// carrying its style, format and extras. Leaf records the span from first to the last element
// pushed.
void Reader::Paragraph(xmlNodePtr p, Builder& b, std::uint32_t table, ListCtx* list) {
  const long first = static_cast<long>(b.text.size());
  std::uint32_t para = c_.InternName(ParaStyleOf(p));
  // Starting as true drops whitespace at the start of the paragraph.
  bool prevSpace = true;
  // Text formatting of the paragraph's automatic style becomes the base format of its characters
  // and mark; 0 when it has none.
  auto whole = autoParaText_.find(AttrOr(p, kText, "style-name"));
  const std::uint32_t base = whole != autoParaText_.end() ? c_.Intern(whole->second) : 0;
  // a paragraph that names a page style starts a section in it (the first paragraph, the first
  // section); the part after a section break inside a paragraph names the one its break starts
  if (b.id == kMainStory && !table) {
    // Only main-story paragraphs outside tables consult page styles: an automatic style's master
    // page takes precedence over a named style's.
    const std::string enc = AttrOr(p, kText, "style-name");
    const std::string* master = nullptr;
    if (auto m = autoMasters_.find(enc); m != autoMasters_.end())
      master = &m->second;
    else if (auto n = styleMasters_.find(enc); n != styleMasters_.end())
      master = &n->second;
    // At position 0, the first section's page style is replaced rather than a new one added.
    // Later, a section break element is pushed before the paragraph, and masters_ grows. For
    // example, a third paragraph naming "Landscape" gives masters_ = {"Standard", "Landscape"}.
    if (master && first == 0) {
      masters_.front() = *master;
    } else if (master) {
      // When the previous paragraph already ended in a section-break part, that break starts this
      // section, so no second break is pushed.
      if (!sectionPart_) {
        Element br;
        br.c = kSectionBreak;
        br.fmt = base;
        b.text.push_back(br);
      }
      masters_.push_back(*master);
    }
  }
  // Cleared after use here, and set again below only if this paragraph also ends in a section
  // part.
  sectionPart_ = false;
  Inline(p, b, table, base, para, prevSpace);
  // the part of a paragraph before a page break: the paragraph goes on in the next one
  const bool continued = continued_;
  continued_ = false;
  // A "page" part is honored anywhere, but a "section" part only in the main story outside tables;
  // other values end with a normal mark. The break element replaces the paragraph mark, so no
  // style or extras are stored for this part.
  if (const std::string part = AttrOr(p, kKz, "break");
      part == "page" || (part == "section" && b.id == kMainStory && !table)) {
    Element br;
    br.c = part == "page" ? kPageBreak : kSectionBreak;
    sectionPart_ = part == "section";
    br.table = table;
    std::string fmt;
    // An explicit kz:mark-format is decoded from base 0; otherwise the break takes the paragraph's
    // base format.
    br.fmt = Attr(p, kKz, "mark-format", &fmt) ? FormatOf(fmt, 0) : base;
    b.text.push_back(br);
    continued_ = true;
    Leaf(p, first, static_cast<long>(b.text.size()) - 1, true);
    return;
  }
  // The alignment is stored plus one, so 0 means "none of its own". For example, an own alignment
  // 0 is stored as 1.
  Element m;
  m.para = para;
  m.fmt = base;
  auto own = autoAlign_.find(AttrOr(p, kText, "style-name"));
  if (own != autoAlign_.end()) m.align = static_cast<std::uint8_t>(own->second + 1);
  m.table = table;
  std::string fmt;
  if (Attr(p, kKz, "mark-format", &fmt)) m.fmt = FormatOf(fmt, 0);
  MarkRevision(p, "mark-rev", m);
  ParaExtra x;
  const std::string enc = AttrOr(p, kText, "style-name");
  // For the file's own automatic styles, the style name, the named parent and the alignment are
  // kept in the extras.
  if (fileParas_.count(enc)) {
    x.fileStyle = enc;
    x.fileParent = s_.names[m.para];
    x.fileAlign = m.align;
  }
  if (auto t = autoTabs_.find(enc); t != autoTabs_.end()) x.tabs = t->second;
  if (auto l = autoLines_.find(enc); l != autoLines_.end()) std::tie(x.lineRule, x.lineSpacing) = l->second;
  if (auto sp = autoSpacing_.find(enc); sp != autoSpacing_.end()) x.spacing = sp->second;
  if (auto k = autoKeeps_.find(enc); k != autoKeeps_.end()) x.keeps = k->second;
  if (auto k = autoBreaks_.find(enc); k != autoBreaks_.end()) std::tie(x.breakBefore, x.breakAfter) = k->second;
  // After a page-break part, the continuing part does not break again before itself.
  if (continued) x.breakBefore = false;  // the break is the page break of the part before
  // A list paragraph is unnumbered when it is a header or not its item's first paragraph. Only a
  // numbered one carries the item's restart value.
  if (list) {
    x.list = list->list;
    x.level = list->depth;
    x.unnumbered = list->header || list->numbered;
    if (!x.unnumbered) x.restart = list->restart;
    list->numbered = true;
  } else if (Is(p, kText, "h")) {
    OutlineHeading(p, x);
  }
  // Only non-default extras get an id. extraIds_ (ordered by ExtraLess) makes equal extras share
  // one InternExtra call.
  if (!(x == ParaExtra{})) {
    auto it = extraIds_.find(x);
    m.extra = it != extraIds_.end() ? it->second : (extraIds_[x] = c_.InternExtra(x));
  }
  // Every paragraph mark gets its own fresh object id.
  m.obj = c_.NewId();
  b.text.push_back(m);
  Leaf(p, first, static_cast<long>(b.text.size()) - 1, true);
}

// A heading numbered by the outline style at its outline level (none where the level shows no
// label).
void Reader::OutlineHeading(xmlNodePtr h, ParaExtra& x) {
  // Level defaults to 1. An unparsable value becomes 0, which the range check below rejects.
  const long level = ToLong(AttrOr(h, kText, "outline-level", "1"), 0);
  const ListStyle* style = outlineStyle_.empty() ? nullptr : c_.FindListStyle(outlineStyle_);
  // Levels 1..10 index style->levels[level-1]. A heading marked as a list header gets no number.
  if (!style || level < 1 || level > 10 || AttrOr(h, kText, "is-list-header") == "true") return;
  const ListLevel& l = style->levels[static_cast<std::size_t>(level - 1)];
  // A number level with no format, prefix or suffix shows no label, so the heading joins no list.
  if (l.kind == ListLevel::kNumber && l.format.empty() && l.prefix.empty() && l.suffix.empty()) return;
  // The outline list is created once, on the first labelled heading, and shared by all headings
  // after it.
  if (!outlineList_) {
    List list;
    list.id = outlineList_ = c_.NewId();
    list.style = outlineStyle_;
    list.outline = true;
    s_.lists.push_back(list);
  }
  x.list = outlineList_;
  x.level = static_cast<int>(level);
  // A restart happens only with restart-numbering="true". It starts from start-value, or the
  // level's own start, clamped to 0..32767.
  if (AttrOr(h, kText, "restart-numbering") == "true")
    x.restart = static_cast<int>(std::clamp(ToLong(AttrOr(h, kText, "start-value"), l.start), 0L, 32767L));
}

// Reads a top-level table. walk recurses through the grouping elements, collecting up to 64
// columns and reading rows in order through Row, which shares spans across rows. Setting topTable_
// for the element being kept lets Row record row paths.
void Reader::Table(xmlNodePtr t, Builder& b) {
  std::uint32_t id = c_.NewId();
  if (t == blockRoot_) topTable_ = id;
  TableProps props;
  props.allowAutoFit = AttrOr(t, kKz, "allow-autofit", "true") == "true";
  bool anyRow = false, heading = false, body = false;
  Spans spans;
  std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr n) {
    for (xmlNodePtr k = n->children; k; k = k->next) {
      if (Is(k, kTableNs, "table-column")) {
        // The repeat count is clamped to 1..64, and the loop below also stops once the table has
        // 64 columns.
        long rep = std::clamp(ToLong(AttrOr(k, kTableNs, "number-columns-repeated"), 1), 1L, 64L);
        double w = 0;
        long type = 1;
        // A kz:preferred-width comes with its own type. Otherwise the column style's width is
        // used, in points. Failing both, the width is 0 with type 1. Types outside 1..3 become 1.
        if (ParseLength(AttrOr(k, kKz, "preferred-width"), &w)) {
          type = ToLong(AttrOr(k, kKz, "preferred-width-type"), 1);
        } else if (ColumnWidth(AttrOr(k, kTableNs, "style-name"), &w)) {
          type = wdPreferredWidthPoints;  // the width other programs give the column
        }
        for (long r = 0; r < rep && props.columns.size() < 64; ++r)
          props.columns.emplace_back(w, type >= 1 && type <= 3 ? static_cast<int>(type) : 1);
      } else if (Is(k, kTableNs, "table-row")) {
        Row(k, b, id, spans);
        anyRow = true;
        // Rows count as heading rows only inside table-header-rows and before any body row. A
        // header group after a body row adds none.
        if (heading && !body) ++props.headingRows;
        else body = true;
      } else if (Is(k, kTableNs, "table-header-rows")) {
        heading = true;
        walk(k);
        heading = false;
      } else if (Is(k, kTableNs, "table-rows") ||
                 Is(k, kTableNs, "table-row-group") || Is(k, kTableNs, "table-columns") ||
                 Is(k, kTableNs, "table-column-group") || Is(k, kTableNs, "table-header-columns")) {
        walk(k);
      }
    }
  };
  walk(t);
  // Props are stored only for a table that had at least one row; the id is used either way.
  if (anyRow) s_.tables[id] = props;
}

// Scans the automatic styles part on each call for a table-column style of this name. It takes the
// first column-width that parses and lies in (0, 1584] points.
bool Reader::ColumnWidth(const std::string& style, double* points) {
  if (style.empty()) return false;
  for (xmlNodePtr n = f_.GetPart(office::Part::AutomaticStyles)->children; n; n = n->next) {
    if (!Is(n, kStyle, "style") || AttrOr(n, kStyle, "name") != style || AttrOr(n, kStyle, "family") != "table-column") continue;
    for (xmlNodePtr p = n->children; p; p = p->next)
      if (Is(p, kStyle, "table-column-properties") && ParseLength(AttrOr(p, kStyle, "column-width"), points) && *points > 0 &&
          *points <= 1584)
        return true;
  }
  return false;
}

// Reads one row. Each real cell, and each covered cell that starts a vertical merge, becomes a
// cell of its own ending in a cell mark. A row mark closes the row when any cell was read.
void Reader::Row(xmlNodePtr r, Builder& b, std::uint32_t table, Spans& spans) {
  std::size_t before = b.text.size();
  std::size_t col = 0;
  for (xmlNodePtr cell = r->children; cell; cell = cell->next) {
    const bool covered = Is(cell, kTableNs, "covered-table-cell");
    if (!Is(cell, kTableNs, "table-cell") && !covered) continue;
    // spans grows as columns are met, new ones having nothing above them.
    if (spans.size() <= col) spans.resize(col + 1, {0, false});
    // For example, a cell at column 0 spanning 2 columns and 3 rows sets spans[0]={2,true} and
    // spans[1]={2,false}. In the next row, the covered cell at column 0 counts down to 1 and
    // becomes an empty cell, while the one at column 1 counts down and is skipped.
    if (covered) {
      // a cell that one above merges down into is a cell of its own row; one merged from the left is none
      auto& [down, first] = spans[col++];
      if (down <= 0) continue;
      --down;
      if (!first) continue;
    } else {
      // Spans are clamped to 1..64 columns and 1..65536 rows. Every column covered records the
      // rows still below, and whether it is the span's first column.
      const std::size_t across = static_cast<std::size_t>(std::clamp(ToLong(AttrOr(cell, kTableNs, "number-columns-spanned"), 1), 1L, 64L));
      const long rows = std::clamp(ToLong(AttrOr(cell, kTableNs, "number-rows-spanned"), 1), 1L, 65536L);
      if (spans.size() < col + across) spans.resize(col + across, {0, false});
      for (std::size_t k = 0; k < across; ++k) spans[col + k] = {rows - 1, k == 0};
      col += across;
    }
    // The cell's blocks carry this table's id.
    std::size_t start = b.text.size();
    for (xmlNodePtr k = cell->children; k; k = k->next) Block(k, b, table);
    std::uint32_t obj = c_.NewId();
    CellProps cp;
    std::string shade;
    // An unparsable kz:shading falls back to kColorAutomatic.
    if (Attr(cell, kKz, "shading", &shade)) cp.shading = static_cast<std::int32_t>(ToLong(shade, kColorAutomatic));
    s_.cells[obj] = cp;
    // When the cell's content ends in a paragraph mark of this table, that mark becomes the cell
    // mark. An empty cell, or one ending in a break, gets its own mark with style Normal and a
    // Leaf that is no paragraph.
    if (b.text.size() > start && b.text.back().c == kParaMark && b.text.back().table == table) {
      b.text.back().c = kCellMark;
      b.text.back().obj = obj;
    } else {
      Element m;
      m.c = kCellMark;
      m.table = table;
      m.obj = obj;
      m.para = c_.InternName("Normal");
      b.text.push_back(m);
      Leaf(cell, static_cast<long>(b.text.size()) - 1, static_cast<long>(b.text.size()) - 1, false);
    }
  }
  // Leaving out the row mark here keeps a row with no cells from adding any position.
  if (b.text.size() == before) return;  // a row without cells
  Element rm;
  rm.c = kRowMark;
  rm.table = table;
  // A kz:row-style naming a known style gives the row mark that style's name; otherwise "Normal".
  rm.para = c_.InternName(c_.FindStyle(AttrOr(r, kKz, "row-style")) ? c_.FindStyle(AttrOr(r, kKz, "row-style"))->name : "Normal");
  MarkRevision(r, "rev", rm);
  rm.obj = c_.NewId();
  b.text.push_back(rm);
  // Row paths are recorded only while the top-level element is a table and this is that table.
  // Inside frames and notes, blockRoot_ is null, so nothing is recorded there.
  if (blockRoot_ && Is(blockRoot_, kTableNs, "table") && table == topTable_) rowPaths_.emplace_back(PathOf(r), static_cast<long>(b.text.size()) - 1);
}

}  // namespace office::word
