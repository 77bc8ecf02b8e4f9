// Writing a flat ODF text document: the model's own paragraphs, tables, lists and inline content.
#include "odf_write.h"

namespace office::word {

// Paragraphs and tables of a story into parent: what the file held of it put back where the
// model still has it (see odf_keep.h).
void Writer::WriteStory(std::uint32_t id, xmlNodePtr parent) {
  // a story written inside a paragraph (a note's, a text box's) has lists of its own
  OpenList outer = std::move(open_);
  open_ = OpenList{};
  const Story& st = s_.stories.at(id);
  auto plan = plans_.find(id);
  if (plan == plans_.end()) WriteRange(id, st, 0, static_cast<long>(st.text.size()), parent);
  else WriteKept(id, st, plan->second, c_.kept->stories.at(id), parent);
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
      if (list->xmlId.empty() && keptLists_.count(list->id)) Set(top, kText, "continue-numbering", "true");
      else Set(top, kText, "continue-list", ListXmlId(*list));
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
      if (n->type != XML_ELEMENT_NODE || !n->ns || !xmlStrEqual(n->ns->href, X(kText)) || !xmlStrEqual(n->name, X("list-style")))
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
  if (props != s_.tables.end()) {
    Set(table, kKz, "allow-autofit", props->second.allowAutoFit ? "true" : "false");
    for (auto& [w, type] : props->second.columns) {
      xmlNodePtr col = Add(table, kTableNs, "table-column");
      Set(col, kKz, "preferred-width", Num(w));
      Set(col, kKz, "preferred-width-type", std::to_string(type));
    }
  }
  long n = static_cast<long>(st.text.size());
  long end = i;
  while (end < n && st.text[end].table == t) ++end;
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
  xmlNodePtr p = Add(ListParent(parent, x), kText, heading ? "h" : "p");
  if (heading) {
    Set(p, kText, "outline-level", std::to_string(std::clamp(x.level, 1, 10)));
    if (x.restart >= 0) {
      Set(p, kText, "restart-numbering", "true");
      Set(p, kText, "start-value", std::to_string(x.restart));
    }
  }
  auto own = pm.align ? paraAuto_.find({s_.names[pm.para], pm.align - 1}) : paraAuto_.end();
  if (!x.fileStyle.empty() && x.fileParent == s_.names[pm.para] && x.fileAlign == pm.align && fileParas_.count(x.fileStyle))
    Set(p, kText, "style-name", x.fileStyle);
  else
    Set(p, kText, "style-name", own != paraAuto_.end() ? own->second : EncodeName(s_.names[pm.para]));
  if (pm.fmt) Set(p, kKz, "mark-format", FormatRef(pm.fmt));
  if (pm.rev != kNoRev) {
    Set(p, kKz, "mark-rev", std::to_string(pm.rev));
    MarkRevision(p, pm);
  }
  Inline(id, st, a, mark, p, true);
  // A bookmark or shape at the paragraph's end.
  Anchors(id, mark, p);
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
      while (j < b && st.text[j].rev == e.rev && st.text[j].revInfo == e.revInfo && st.text[j].delInfo == e.delInfo) ++j;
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
  s.text.assign(st.text.begin() + a, st.text.begin() + b);
  for (Element& e : s.text) e.rev = kNoRev;
  return s;
}

// Who made a change and when; a revision the model knows neither of (read from a paragraph end
// of an older file) says so.
void Writer::ChangeInfo(xmlNodePtr change, std::uint16_t which) {
  const RevisionInfo* r = c_.RevisionOf(which);
  xmlNodePtr info = Add(change, kOffice, "change-info");
  xmlNodeAddContent(Add(info, kDc, "creator"), X(office::XmlSafeText(r ? r->author : std::string("Unknown Author"))));
  xmlNodeAddContent(Add(info, kDc, "date"), X(office::XmlSafeText(r && !r->date.empty() ? r->date : std::string("1970-01-01T00:00:00"))));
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
    if (xmlParseInNodeContext(target, f.xml.data(), static_cast<int>(f.xml.size()), XML_PARSE_NONET, &kept) == XML_ERR_OK &&
        kept) {
      xmlAddChildList(target, kept);
      return;
    }
    if (kept) xmlFreeNodeList(kept);
  }
  std::string kind = FieldKeyword(f.code);
  xmlNodePtr e;
  if (kind == "DOCVARIABLE") {
    e = Add(target, kText, "user-field-get");
    Set(e, kText, "name", FieldArgument(f.code));
  } else if (kind == "DATE") {
    e = Add(target, kText, "date");
  } else {
    e = Add(target, kText, "text-input");
    Set(e, kText, "description", kind);
  }
  Set(e, kKz, "code", f.code);
  xmlNodeAddContent(e, X(office::XmlSafeText(f.result)));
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
  Set(note, kText, "note-class", n.type == kEndnotes ? "endnote" : "footnote");
  int& counter = n.type == kEndnotes ? endnotes_ : footnotes_;
  xmlNodeAddContent(Add(note, kText, "note-citation"), X(std::to_string(++counter)));
  WriteStory(n.story, Add(note, kText, "note-body"));
}

}  // namespace office::word
