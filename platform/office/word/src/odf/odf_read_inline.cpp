// Reading a flat ODF text document: a paragraph's inline content, its changes, frames and notes.
#include "odf_read.h"

#include "win/ascii_case.h"
#include "win/casefold.h"

namespace office::word {

// Raises FileCorrupt when adding more positions would pass kMaxStoryPositions. Push checks for 1,
// and a text:s run checks its whole count first.
void Reader::Room(const Builder& b, std::size_t more) {
  if (b.text.size() + more > kMaxStoryPositions) Raise(err::FileCorrupt, "The document is too large for Word to handle.");
}

// The element's revision follows the current change state, in this order: deletion, then an
// insertion deleted later, then insertion. revInfo is set only when there is a revision, and
// delInfo only for an inserted-then-deleted element.
void Reader::Push(Builder& b, char32_t c, std::uint32_t table, std::uint32_t fmt, std::uint32_t obj) {
  Room(b, 1);
  Element e;
  e.c = c;
  e.fmt = fmt;
  e.table = table;
  e.obj = obj;
  e.rev = deleting_ ? kDeleted : insertedDeleted_ ? kInsertedDeleted : inserting_ ? kInserted : kNoRev;
  if (e.rev) e.revInfo = revInfo_;
  if (e.rev == kInsertedDeleted) e.delInfo = delInfo_;
  b.text.push_back(e);
}

// Appends the inline content of parent to b in document order. Any run of spaces, tabs, CRs and
// LFs becomes one space, with none after a space. prevSpace is passed by reference, so runs
// collapse across span boundaries too. For example, "a", a span with " \n", then " b" gives "a b".
void Reader::Inline(xmlNodePtr parent, Builder& b, std::uint32_t table, std::uint32_t fmt, std::uint32_t para, bool& prevSpace) {
  for (xmlNodePtr n = parent->children; n; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      std::string_view t(reinterpret_cast<const char*>(n->content ? n->content : X("")));
      for (std::size_t i = 0; i < t.size();) {
        char32_t cp;
        // An invalid UTF-8 sequence yields U+FFFD and advances one byte.
        std::size_t len = win::Utf8SequenceLength(t, i, &cp);
        if (!len) {
          cp = 0xFFFD;
          len = 1;
        }
        i += len;
        if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r') {
          if (!prevSpace) Push(b, ' ', table, fmt);
          prevSpace = true;
        } else {
          Push(b, cp, table, fmt);
          prevSpace = false;
        }
      }
      continue;
    }
    if (n->type != XML_ELEMENT_NODE) continue;
    if (Is(n, kText, "s")) {
      // text:s defaults to 1 and is clamped to 1..100000. For example, c="3" pushes three spaces,
      // and setting prevSpace drops whitespace that follows.
      long count = std::clamp(ToLong(AttrOr(n, kText, "c", "1"), 1), 1L, 100000L);
      Room(b, static_cast<std::size_t>(count));
      for (long k = 0; k < count; ++k) Push(b, ' ', table, fmt);
      prevSpace = true;
    } else if (Is(n, kText, "tab")) {
      Push(b, '\t', table, fmt);
      prevSpace = false;
    } else if (Is(n, kText, "line-break")) {
      Push(b, kLineBreak, table, fmt);
      // A line break sets prevSpace, so whitespace after it is dropped. A page break leaves
      // prevSpace as it was.
      prevSpace = true;
    } else if (Is(n, kKz, "page-break")) {
      Push(b, kPageBreak, table, fmt);
    } else if (Is(n, kKz, "section-break")) {
      // Section breaks are kept only in the main story outside tables; elsewhere they are dropped.
      if (b.id == kMainStory && !table) Push(b, kSectionBreak, table, fmt);
    } else if (Is(n, kKz, "char")) {
      // A code outside 1..0x10FFFF, or equal to a paragraph, cell or row mark, is ignored, so a
      // character here cannot end a paragraph, cell or row.
      long code = ToLong(AttrOr(n, kKz, "code"), 0);
      if (code > 0 && code <= 0x10FFFF && code != kParaMark && code != kCellMark && code != kRowMark)
        Push(b, static_cast<char32_t>(code), table, fmt);
    } else if (Is(n, kText, "span")) {
      // The span's style is decoded over the inherited format, and its children share prevSpace.
      Inline(n, b, table, FormatOf(AttrOr(n, kText, "style-name"), fmt), para, prevSpace);
    } else if (Is(n, kText, "user-field-get") || Is(n, kText, "date") || Is(n, kText, "text-input") ||
               Attr(n, kKz, "code", &scratch_)) {
      // A kz:code attribute wins. Otherwise user-field-get becomes a DOCVARIABLE of its name, and
      // date becomes DATE. A text-input with no code is read as plain inline text.
      std::string code;
      if (!Attr(n, kKz, "code", &code)) {
        if (Is(n, kText, "user-field-get")) code = " DOCVARIABLE " + AttrOr(n, kText, "name") + " ";
        else if (Is(n, kText, "date")) code = " DATE ";
      }
      if (code.empty()) {
        Inline(n, b, table, fmt, para, prevSpace);
        continue;
      }
      std::uint32_t id = c_.NewId();
      s_.fields[id] = Field{code, TextOf(n)};
      Push(b, kField, table, fmt, id);
      prevSpace = false;
    } else if (Is(n, kDraw, "frame")) {
      Frame(n, b, table, fmt);
      prevSpace = false;
    } else if (n->ns && n->ns->href && xmlStrEqual(n->ns->href, X(kDraw)) && !Is(n, kDraw, "a")) {
      continue;  // a drawing shape or a control: its text is not the paragraph's
    } else if (Is(n, kOffice, "annotation-end")) {
      continue;
    } else if (Is(n, kText, "note")) {
      // Only note-class="endnote" makes an endnote; any other class makes a footnote.
      NoteRef(n, b, table, fmt, AttrOr(n, kText, "note-class") == "endnote" ? kEndnotes : kFootnotes);
      prevSpace = false;
    } else if (Is(n, kOffice, "annotation")) {
      NoteRef(n, b, table, fmt, kComments);
      prevSpace = false;
    } else if (Is(n, kText, "bookmark") || Is(n, kText, "bookmark-start")) {
      // A bookmark starts and ends at the current position. A bookmark-start is also registered in
      // open_, so its bookmark-end can set the end. Names are compared without case; an earlier
      // bookmark with an equal name is removed, and this one is kept.
      std::string name = AttrOr(n, kText, "name");
      long pos = static_cast<long>(b.text.size());
      if (!name.empty()) {
        // a name the file gave before: the later bookmark takes it
        std::string key = win::UpperCaseName(name);
        if (bookmarkNames_.count(key)) {
          s_.bookmarks.erase(std::remove_if(s_.bookmarks.begin(), s_.bookmarks.end(),
                                            [&](const Bookmark& x) { return win::NamesEqualNoCase(x.name, name); }),
                             s_.bookmarks.end());
        }
        bookmarkNames_.insert(std::move(key));
        s_.bookmarks.push_back(Bookmark{name, b.id, pos, pos});
        if (Is(n, kText, "bookmark-start")) open_[name] = s_.bookmarks.size() - 1;
      }
    } else if (Is(n, kText, "bookmark-end")) {
      // The end is set only when the start was in this story. The open entry is dropped either
      // way.
      auto it = open_.find(AttrOr(n, kText, "name"));
      if (it != open_.end() && it->second < s_.bookmarks.size() && s_.bookmarks[it->second].story == b.id)
        s_.bookmarks[it->second].end = static_cast<long>(b.text.size());
      if (it != open_.end()) open_.erase(it);
    } else if (Is(n, kText, "change-start")) {
      // an insertion, deleted text kept in place (as LibreOffice writes it), or both: an insertion
      // another author deleted
      auto it = regions_.find(AttrOr(n, kText, "change-id"));
      bool deletion = false, insertion = false;
      std::uint16_t del = 0;
      if (it != regions_.end())
        for (xmlNodePtr d = it->second->children; d; d = d->next) {
          if (Is(d, kText, "deletion")) {
            deletion = true;
            del = ChangeInfo(d);
          } else if (Is(d, kText, "insertion")) {
            insertion = true;
            revInfo_ = ChangeInfo(d);
          }
        }
      if (deletion && insertion) {
        insertedDeleted_ = true;
        delInfo_ = del;
      } else if (deletion) {
        deleting_ = true;
        revInfo_ = del;
      } else {
        inserting_ = true;
      }
    } else if (Is(n, kText, "change-end")) {
      // Clearing all three flags ends whatever mode change-start chose. revInfo_ keeps its value.
      inserting_ = deleting_ = insertedDeleted_ = false;
    } else if (Is(n, kText, "change")) {
      // A text:change marks a deletion whose text lives in its region. Each deleted text:p is
      // replayed as deleted text, with a deleted paragraph mark of this paragraph's style between
      // them, so n paragraphs give n-1 marks. This is skipped while already deleting.
      auto it = regions_.find(AttrOr(n, kText, "change-id"));
      if (it == regions_.end() || deleting_) continue;
      // revInfo_ is restored after the replay, so text of an enclosing insertion keeps its own
      // info.
      const std::uint16_t around = revInfo_;  // of an insertion this deletion is inside
      for (xmlNodePtr d = it->second->children; d; d = d->next) {
        if (!Is(d, kText, "deletion")) continue;
        deleting_ = true;
        revInfo_ = ChangeInfo(d);
        bool first = true;
        for (xmlNodePtr dp = d->children; dp; dp = dp->next) {
          if (!Is(dp, kText, "p")) continue;
          if (!first) {
            Push(b, kParaMark, table, fmt);
            b.text.back().para = para;
          }
          // Each deleted paragraph starts with sp false, so its leading whitespace gives one
          // space.
          bool sp = false;
          Inline(dp, b, table, fmt, para, sp);
          first = false;
        }
        deleting_ = false;
      }
      revInfo_ = around;
    } else if (Is(n, kText, "soft-page-break") || Is(n, kText, "note-citation") || Is(n, kOffice, "change-info")) {
      continue;
    } else if (std::string code = KeptCode(n); !code.empty()) {
      // a hyperlink or a field of the file the model has no element for: a field, kept as it is
      Field f{code, ShownText(n)};
      xmlBufferPtr buf = xmlBufferCreate();
      xmlNodeDump(buf, n->doc, n, 0, 0);
      f.xml = reinterpret_cast<const char*>(xmlBufferContent(buf));
      xmlBufferFree(buf);
      for (char& ch : f.result)
        if (ch == '\n' || ch == '\r') ch = ' ';
      f.xmlCode = f.code;
      f.xmlResult = f.result;
      std::uint32_t id = c_.NewId();
      s_.fields[id] = std::move(f);
      Push(b, kField, table, fmt, id);
      prevSpace = false;
    } else {
      // Unknown elements in any other namespace add their children's content in place.
      Inline(n, b, table, fmt, para, prevSpace);  // metadata spans, other wrappers: their text
    }
  }
}

// Who made a change and when: its office:change-info.
std::uint16_t Reader::ChangeInfo(xmlNodePtr change) {
  // When several creators or dates appear, the last one read wins. Info with both fields empty
  // gives 0; otherwise its interned id.
  RevisionInfo r;
  for (xmlNodePtr i = change->children; i; i = i->next) {
    if (!Is(i, kOffice, "change-info")) continue;
    for (xmlNodePtr k = i->children; k; k = k->next) {
      if (Is(k, kDc, "creator")) r.author = TextOf(k);
      else if (Is(k, kDc, "date")) r.date = TextOf(k);
    }
  }
  return r == RevisionInfo{} ? 0 : c_.InternRevision(r);
}

void Reader::MarkRevision(xmlNodePtr n, const char* rev, Element& e) {
  // Values outside kInserted..kInsertedDeleted leave e unchanged. The author and date attributes
  // give the info, with the deletion pair read only for an inserted-then-deleted element.
  const long kind = ToLong(AttrOr(n, kKz, rev), 0);
  if (kind < kInserted || kind > kInsertedDeleted) return;
  e.rev = static_cast<Rev>(kind);
  auto info = [&](const char* author, const char* date) -> std::uint16_t {
    RevisionInfo r{AttrOr(n, kKz, author), AttrOr(n, kKz, date)};
    return r == RevisionInfo{} ? 0 : c_.InternRevision(r);
  };
  e.revInfo = info("rev-author", "rev-date");
  if (e.rev == kInsertedDeleted) e.delInfo = info("rev-del-author", "rev-del-date");
}

// The text an element shows: its tabs, spaces and line breaks as characters.
std::string Reader::ShownText(xmlNodePtr n) {
  // Unlike Inline, whitespace is kept as written. A line break gives a space, text:s gives 1..1000
  // spaces, and notes and annotations inside are left out.
  std::string out;
  for (xmlNodePtr k = n->children; k; k = k->next) {
    if (k->type == XML_TEXT_NODE || k->type == XML_CDATA_SECTION_NODE) out += reinterpret_cast<const char*>(k->content ? k->content : X(""));
    else if (Is(k, kText, "tab")) out += '\t';
    else if (Is(k, kText, "line-break")) out += ' ';
    else if (Is(k, kText, "s")) out.append(static_cast<std::size_t>(std::clamp(ToLong(AttrOr(k, kText, "c", "1"), 1), 1L, 1000L)), ' ');
    else if (k->type == XML_ELEMENT_NODE && !Is(k, kText, "note") && !Is(k, kOffice, "annotation")) out += ShownText(k);
  }
  return out;
}

// The field code of a hyperlink or of a field element of the file ("" for other elements).
std::string Reader::KeptCode(xmlNodePtr n) {
  // A hyperlink's code quotes its xlink:href.
  if (Is(n, kText, "a")) return " HYPERLINK \"" + AttrOr(n, kXlink, "href") + "\" ";
  if (Is(n, kText, "page-number")) return " PAGE ";
  if (Is(n, kText, "page-count")) return " NUMPAGES ";
  static const char* const kFields[] = {
      "time", "file-name", "title", "subject", "author-name", "author-initials", "sequence", "bookmark-ref",
      "reference-ref", "sequence-ref", "note-ref", "chapter", "word-count", "character-count", "paragraph-count",
      "template-name", "sender-firstname", "sender-lastname", "sender-company", "variable-get", "variable-set",
      "expression", "creation-date", "creation-time", "modification-date", "print-date", "initial-creator",
      "creator", "keywords", "description", "editing-cycles", "hidden-text", "conditional-text", "placeholder",
      "alphabetical-index-mark", "toc-mark", "user-index-mark", "reference-mark", "page-variable-get"};
  // Only text-namespace elements match. The code is the name uppercased with hyphens dropped:
  // "author-name" gives " AUTHORNAME ".
  if (n->ns && n->ns->href && xmlStrEqual(n->ns->href, X(kText)))
    for (const char* name : kFields)
      if (xmlStrEqual(n->name, X(name))) {
        std::string code = " ";
        for (const char* c = name; *c; ++c)
          if (*c != '-') code += win::AsciiUpper(*c);
        return code + " ";
      }
  return {};
}

// Only the frame's first draw:image is read. Its source is kz:source, else xlink:href, and any
// office:binary-data is decoded from base64. The size comes from the frame's svg width and height.
Picture Reader::Image(xmlNodePtr frame) {
  Picture p;
  for (xmlNodePtr k = frame->children; k; k = k->next) {
    if (!Is(k, kDraw, "image")) continue;
    p.source = AttrOr(k, kKz, "source", AttrOr(k, kXlink, "href"));
    for (xmlNodePtr d = k->children; d; d = d->next)
      if (Is(d, kOffice, "binary-data")) p.data = Unbase64(TextOf(d));
    break;
  }
  ParseLength(AttrOr(frame, kSvg, "width", "0"), &p.width);
  ParseLength(AttrOr(frame, kSvg, "height", "0"), &p.height);
  return p;
}

void Reader::Frame(xmlNodePtr n, Builder& b, std::uint32_t table, std::uint32_t fmt) {
  // An as-char frame becomes an inline picture at the current position. Any other frame becomes a
  // shape anchored at the current position, adding nothing to the text.
  if (AttrOr(n, kText, "anchor-type") == "as-char") {
    std::uint32_t id = c_.NewId();
    s_.pictures[id] = Image(n);
    Push(b, kPicture, table, fmt, id);
    return;
  }
  Shape sh;
  sh.id = c_.NewId();
  sh.name = AttrOr(n, kDraw, "name", "Shape " + std::to_string(sh.id));
  ParseLength(AttrOr(n, kSvg, "x", "0"), &sh.left);
  ParseLength(AttrOr(n, kSvg, "y", "0"), &sh.top);
  ParseLength(AttrOr(n, kSvg, "width", "0"), &sh.width);
  ParseLength(AttrOr(n, kSvg, "height", "0"), &sh.height);
  // A wrap value outside 0..7, or none, becomes 3.
  long wrap = ToLong(AttrOr(n, kKz, "wrap"), 3);
  sh.wrapType = wrap >= 0 && wrap <= 7 ? static_cast<int>(wrap) : 3;
  sh.visible = AttrOr(n, kKz, "visible", "true") == "true";
  sh.anchorStory = b.id;
  sh.anchor = static_cast<long>(b.text.size());
  for (xmlNodePtr k = n->children; k; k = k->next)
    if (Is(k, kDraw, "text-box")) {
      sh.type = 17;
      Builder box{c_.NewId(), {}};
      // The box's text is a story of its own, finished with the shape's id as owner. Clearing
      // blockRoot_ keeps its rows and paragraphs out of the top-level element's records until it
      // is restored.
      xmlNodePtr root = std::exchange(blockRoot_, nullptr);  // its paragraphs are the box's
      for (xmlNodePtr p = k->children; p; p = p->next) Block(p, box, 0);
      blockRoot_ = root;
      Finish(box, kTextFrame, sh.id);
      sh.textStory = box.id;
    }
  // A frame with no text box takes its image as the shape's picture.
  if (!sh.textStory) sh.picture = Image(n);
  s_.shapes.push_back(sh);
}

// The note gets two ids: its own, and its story's. The body is the text:note-body, or the element
// itself for an annotation. The change flags are cleared while the note is read and restored
// after, so the surrounding change does not mark the note's text. The note's story is finished
// before its reference is pushed into b.
void Reader::NoteRef(xmlNodePtr n, Builder& b, std::uint32_t table, std::uint32_t fmt, int type) {
  std::uint32_t id = c_.NewId();
  Builder story{c_.NewId(), {}};
  xmlNodePtr body = n;
  std::string author, citation, label;
  for (xmlNodePtr k = n->children; k; k = k->next) {
    if (Is(k, kText, "note-body")) body = k;
    if (Is(k, kDc, "creator")) author = TextOf(k);
    if (Is(k, kText, "note-citation")) {
      citation = TextOf(k);
      label = AttrOr(k, kText, "label");
    }
  }
  bool wasInserting = inserting_, wasDeleting = deleting_, wasInsertedDeleted = insertedDeleted_;
  inserting_ = deleting_ = insertedDeleted_ = false;
  xmlNodePtr root = std::exchange(blockRoot_, nullptr);  // its paragraphs are the note's
  for (xmlNodePtr k = body->children; k; k = k->next) Block(k, story, 0);
  blockRoot_ = root;
  inserting_ = wasInserting;
  deleting_ = wasDeleting;
  insertedDeleted_ = wasInsertedDeleted;
  Finish(story, type, id);
  s_.notes[id] = Note{id, type, story.id, author, AttrOr(n, kText, "id"), citation, label};
  Push(b, kNoteRef, table, fmt, id);
}

}  // namespace office::word
