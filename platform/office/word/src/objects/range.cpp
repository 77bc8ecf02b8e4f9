// Range (and what the Selection shares with it): text, style, font, information, sub-collections,
// insertion and deletion.
#include <algorithm>
#include <cctype>

#include "internal.h"
#include "win/casefold.h"

namespace office::word {

RangeObject* AsRange(const com::Object& o) {
  // Null when the object is not a RangeObject, since dynamic_cast on a pointer fails that way.
  return dynamic_cast<RangeObject*>(o.get());
}

std::shared_ptr<RangeObject> MakeRange(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, long start,
                                       long end) {
  // Always a plain range, never the Selection.
  return std::make_shared<RangeObject>(ctx, Span{story, start, end}, false);
}

com::Object NewRange(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, long start, long end) {
  return com::Object(MakeRange(ctx, story, start, end));
}

RangeObject::RangeObject(std::shared_ptr<DocContext> ctx, Span span, bool selection)
    : WordObject(selection ? "Selection" : "Range", ctx), selection_(selection) {
  // The span is registered with the content through Track and released by Untrack in the
  // destructor. Set then clamps it.
  span_ = ctx->content->Track(span);
  Set(span.story, span.start, span.end);
  addCommon();
  addTableMembers();
  if (selection) addSelection();
}

void RangeObject::Follow() const {
  // Only a range with paragraph_ set re-expands, to the whole paragraph holding its start.
  if (!paragraph_) return;
  auto [s, e] = ExpandSpan(content(), span_->story, span_->start, span_->start, kParagraph);
  span_->start = s;
  span_->end = e;
}

RangeObject::~RangeObject() {
  ctx()->content->Untrack(span_);
}

void RangeObject::Set(std::uint32_t story, long start, long end) {
  long len = content().Length(story);
  // A story with no text falls back to the main story.
  if (len == 0) {
    story = kMainStory;
    len = content().Length(story);
  }
  span_->story = story;
  // Start is clamped into [0, len] and end into [start, len]. On a story of length 20, Set(s, 10,
  // 4) gives [10,10).
  span_->start = std::clamp(start, 0L, len);
  span_->end = std::clamp(end, span_->start, len);
  // Only the Selection notifies the view.
  if (selection_) ctx()->ViewChanged();
}

com::Object RangeObject::FindObject() {
  // The Selection keeps one Find object across reads, while a Range builds a new one each time.
  if (!selection_) return NewFindObject(ctx(), this);
  if (!find_) find_ = NewFindObject(ctx(), this);
  return find_;
}

UnitRun UnitRunOf(const Content& c, std::uint32_t story, long a, long b, int unit) {
  UnitRun run;
  const Story* st = c.findStory(story);
  if (!st) return run;
  // b is raised to at least a + 1, so a collapsed range still touches the unit at a, and it is
  // capped at the story size.
  b = std::max(b, a + 1);
  b = std::min(b, static_cast<long>(st->text.size()));
  // Characters need no index: unit i is just position first + i.
  if (unit == kCharacter) {
    run.first = static_cast<std::size_t>(std::max(a, 0L));
    run.count = static_cast<std::size_t>(std::max(b - a, 0L));
    return run;
  }
  run.all = c.UnitIndex(story, unit);
  // The units are in order and apart: those touching [a, b) are one run.
  auto from = std::partition_point(run.all->begin(), run.all->end(), [a](const auto& u) { return u.second <= a; });
  auto to = std::partition_point(from, run.all->end(), [b](const auto& u) { return u.first < b; });
  run.first = static_cast<std::size_t>(from - run.all->begin());
  run.count = static_cast<std::size_t>(to - from);
  return run;
}

std::pair<long, long> UnitRun::operator[](std::size_t i) const {
  // Without an index, unit i is the single character at first + i.
  if (!all) return {static_cast<long>(first + i), static_cast<long>(first + i + 1)};
  return (*all)[first + i];
}

std::vector<std::pair<long, long>> UnitsOf(const Content& c, std::uint32_t story, long a, long b, int unit) {
  UnitRun run = UnitRunOf(c, story, a, b, unit);
  std::vector<std::pair<long, long>> out;
  out.reserve(run.count);
  for (std::size_t i = 0; i < run.count; ++i) out.push_back(run[i]);
  return out;
}

std::vector<std::pair<long, long>> RangeObject::Units(int unit) const {
  return UnitsOf(content(), story(), start(), end(), unit);
}

std::pair<long, long> ExpandSpan(const Content& c, std::uint32_t story, long s, long e, int unit) {
  // Story takes the whole story. Cell, row and table need a table at s, or they raise
  // NotAvailable.
  if (unit == kStory) return {0, c.Length(story)};
  if (unit == kCell || unit == kRow || unit == kTable) {
    auto t = c.TableAt(story, s);
    if (!t) Raise(err::NotAvailable);
    int row = 0, cell = 0;
    Content::Locate(*t, s, &row, &cell);
    if (unit == kTable) return {t->start, t->end};
    if (unit == kRow) return {t->rows[row].start, t->rows[row].end};
    return {t->rows[row].cells[cell].start, t->rows[row].cells[cell].end};
  }
  // A collapsed range grows by one character, and a non-empty range is kept as it is.
  if (unit == kCharacter) return {s, s == e ? s + 1 : e};
  // Lines are widened as paragraphs. With no units touched, the span stays unchanged.
  auto u = UnitsOf(c, story, s, e, unit == kLine ? kParagraph : unit);
  if (u.empty()) return {s, e};
  return {u.front().first, u.back().second};
}

namespace {

// The last character of [start, end) of a story; 0 for an empty span or one past the story.
char32_t LastChar(const Content& c, std::uint32_t story, long start, long end) {
  const Story* st = c.findStory(story);
  return st && end > start && end <= static_cast<long>(st->text.size()) ? st->text[static_cast<std::size_t>(end - 1)].c
                                                                        : 0;
}

// Whether [start, end) of a story ends with the end mark of a table cell.
bool EndsWithCellMark(const Content& c, std::uint32_t story, long start, long end) {
  return LastChar(c, story, start, end) == kCellMark;
}

}  // namespace

// Deletes [a, b) and inserts text at a. Any pending character format goes onto the new text, and
// it is cleared even when text is empty.
long RangeObject::ReplaceText(const std::string& text) {
  Content& c = content();
  const long a = start(), b = end();
  // the mark that ends a cell or row stays, and the range with it (a cell's Range ends after it)
  const char32_t last = LastChar(c, story(), a, b);
  const bool endsWithMark = last == kCellMark || last == kRowMark;
  const long before = c.Length(story());
  c.Delete(story(), a, b);
  const long removed = before - c.Length(story());
  long n = 0;
  if (!text.empty()) {
    n = c.InsertText(story(), a, text);
    if (hasPending && n > 0) {
      CharFormat p = pending;
      c.SetCharFormat(story(), a, a + n, [&](CharFormat& f) {
        if (!p.charStyle.empty()) f.charStyle = p.charStyle;
        f.font.Overlay(p.font);
      });
    }
  }
  hasPending = false;
  // The range ends after the new text. When it ended with a cell or row mark it keeps that mark.
  // For [10,15) ending in a cell mark where Delete removes 4 and 3 are inserted, the range becomes
  // [10,14), mark included.
  Set(story(), a, endsWithMark ? b - removed + n : a + n);
  return n;
}

// If all non-mark text shares one non-empty character style, that style is the result. Otherwise
// it is the paragraph style shared by every paragraph touched, or empty when they differ.
std::string StyleOfRange(const Content& c, std::uint32_t story, long a, long b) {
  const Story* st = c.findStory(story);
  if (!st) return {};
  long n = static_cast<long>(st->text.size());
  a = std::clamp(a, 0L, n - 1);
  b = std::clamp(b, a, n);
  // A character style over all the text of the range.
  std::string cs;
  bool sameChar = true, anyText = false;
  for (long i = a; i < b; ++i) {
    const Element& e = st->text[i];
    if (e.IsParagraphEnd()) continue;
    const std::string& s = c.state().formats[e.fmt].charStyle;
    if (!anyText) cs = s;
    else if (s != cs) sameChar = false;
    anyText = true;
  }
  if (anyText && sameChar && !cs.empty()) return cs;
  long last = c.ParagraphEnd(story, std::max(a, b - 1));
  std::string ps;
  bool first = true;
  for (long i = c.ParagraphEnd(story, a); i <= last; ++i) {
    const Element& e = st->text[i];
    if (!e.IsParagraphEnd()) continue;
    const std::string& s = c.state().names[e.para];
    if (first) ps = s;
    else if (s != ps) return {};
    first = false;
  }
  return ps;
}

std::string StyleNameOf(Content& c, const com::Variant& v) {
  std::string name;
  if (v.IsObject() && !v.IsNothing()) name = v.ObjectRef().Get("NameLocal").ToString();
  else if (v.IsNumeric() && !v.IsString()) {
    // Built-in style numbers: -1 Normal, -2..-4 headings.
    static const char* builtin[] = {"Normal", "Heading 1", "Heading 2", "Heading 3"};
    // -1 gives k = 0, "Normal", and -3 gives "Heading 2". Other numbers raise NoSuchName.
    long k = -v.ToLong() - 1;
    if (k < 0 || k > 3) Raise(err::NoSuchName);
    name = builtin[k];
  } else name = v.ToString();
  const Style* s = c.FindStyle(name);
  if (!s) Raise(err::NoSuchName);
  // Returns the name as the found style stores it.
  return s->name;
}

void ApplyStyle(Content& c, std::uint32_t story, long a, long b, const std::string& style) {
  const Style* s = c.FindStyle(style);
  if (!s) Raise(err::NoSuchName);
  if (s->type == kCharacterStyle) {
    // "Default Paragraph Font" is stored as an empty character style, which clears it.
    std::string name = s->name == "Default Paragraph Font" ? std::string() : s->name;
    // A collapsed range takes a character style over its whole paragraph.
    if (a == b) {
      a = c.ParagraphStart(story, a);
      b = c.ParagraphEnd(story, a);
    }
    c.SetCharFormat(story, a, b, [&](CharFormat& f) { f.charStyle = name; });
  } else {
    c.SetParagraphStyle(story, a, b, s->name);
    // A paragraph style clears the character style of its paragraphs' text, as Word does when the
    // whole paragraph is restyled.
  }
}

namespace {

// Information(n).
com::Variant Information(RangeObject& r, int n) {
  Content& c = r.content();
  // The active end is start when startActive is set. Otherwise it is the last character of a
  // non-empty range, or end for a collapsed one.
  long active = r.startActive ? r.start() : (r.end() > r.start() ? r.end() - 1 : r.end());
  auto t = c.TableAt(r.story(), r.start());
  auto te = c.TableAt(r.story(), std::max(r.start(), r.end() - 1));
  const Story* st = c.findStory(r.story());
  int type = st ? st->type : kMainText;
  // Gives the 1-based row or column at pos, or -1 outside a table.
  auto rc = [&](const std::optional<TableView>& tv, long pos, bool column) -> com::Variant {
    if (!tv) return com::Variant::Long(-1);
    int row = 0, cell = 0;
    Content::Locate(*tv, pos, &row, &cell);
    return com::Variant::Long((column ? cell : row) + 1);
  };
  switch (n) {
    case wdActiveEndAdjustedPageNumber:
    case wdActiveEndPageNumber: return com::Variant::Long(c.PageOf(r.story(), active));
    case wdActiveEndSectionNumber: return com::Variant::Long(c.SectionOf(r.story(), active) + 1);
    case wdNumberOfPagesInDocument: return com::Variant::Long(c.PageCount());
    case wdWithInTable: return Bool(t.has_value());
    case wdStartOfRangeRowNumber: return rc(t, r.start(), false);
    case wdEndOfRangeRowNumber: return rc(te, std::max(r.start(), r.end() - 1), false);
    case wdMaximumNumberOfRows: return t ? com::Variant::Long(static_cast<int>(t->rows.size())) : com::Variant::Long(-1);
    case wdStartOfRangeColumnNumber: return rc(t, r.start(), true);
    case wdEndOfRangeColumnNumber: return rc(te, std::max(r.start(), r.end() - 1), true);
    case wdMaximumNumberOfColumns: return t ? com::Variant::Long(t->ColumnCount()) : com::Variant::Long(-1);
    case wdRevisionMarking: return Bool(c.state().trackRevisions);
    case wdInFootnoteEndnotePane: return Bool(type == kFootnotes || type == kEndnotes);
    case wdInCommentPane: return Bool(type == kComments);
    // Header and footer stories are those typed at or above kEvenPagesHeader.
    case wdInHeaderFooter: return Bool(type >= kEvenPagesHeader);
    case wdAtEndOfRowMarker: return Bool(st && r.start() < static_cast<long>(st->text.size()) &&
                                         st->text[r.start()].c == kRowMark);
    case wdInFootnote: return Bool(type == kFootnotes);
    case wdInEndnote: return Bool(type == kEndnotes);
    // Any other type reads 0.
    default: return com::Variant::Long(0);
  }
}

// Inserts the main text of another document at a position, its paragraph marks with it (the last
// one too, so that what follows the position starts a paragraph of its own): its styles that this
// one lacks, its formatting, tables, fields and pictures.
long InsertContent(Content& dst, std::uint32_t story, long at, const Content& src) {
  const State& s = src.state();
  const Story& main = s.stories.at(kMainStory);
  // Styles missing by name are copied whole, with a Touch before each one.
  for (const Style& st : s.styles)
    if (!dst.FindStyle(st.name)) {
      dst.Touch();
      dst.state().styles.push_back(st);
    }
  std::map<std::uint32_t, std::uint32_t> tables;
  std::vector<Element> els;
  const long n = static_cast<long>(main.text.size());
  els.reserve(static_cast<std::size_t>(n));
  // An insertion at the story's end reads the table of the last element.
  std::uint32_t here = dst.findStory(story)->text[std::min(at, dst.Length(story) - 1)].table;
  for (long i = 0; i < n; ++i) {
    Element e = main.text[i];
    e.fmt = dst.Intern(s.formats[e.fmt]);
    e.para = dst.InternName(s.names[e.para]);
    e.rev = kNoRev;
    if (e.table) {
      // Each source table gets one new id, the first time it is met, and its table record is
      // copied under that id.
      auto [it, fresh] = tables.emplace(e.table, 0);
      if (fresh) {
        it->second = dst.NewId();
        auto tp = s.tables.find(e.table);
        if (tp != s.tables.end()) dst.state().tables[it->second] = tp->second;
      }
      e.table = it->second;
    } else {
      // Text outside tables joins the table of the insertion point, so text inserted in a cell
      // stays in that table.
      e.table = here;
    }
    if (e.c == kField && s.fields.count(e.obj)) {
      std::uint32_t id = dst.NewId();
      dst.state().fields[id] = s.fields.at(e.obj);
      e.obj = id;
    } else if (e.c == kPicture && s.pictures.count(e.obj)) {
      std::uint32_t id = dst.NewId();
      dst.state().pictures[id] = s.pictures.at(e.obj);
      e.obj = id;
    } else if (e.c == kCellMark) {
      std::uint32_t id = dst.NewId();
      auto cp = s.cells.find(e.obj);
      if (cp != s.cells.end()) dst.state().cells[id] = cp->second;
      e.obj = id;
    } else if (e.c == kNoteRef || e.c == kSectionBreak) {
      // Note references and section breaks are dropped.
      continue;
    } else if (e.c == kParaMark || e.c == kRowMark) {
      e.obj = 0;  // the other file's: nothing this file kept
    }
    els.push_back(e);
  }
  return dst.InsertElements(story, at, std::move(els));
}

}  // namespace

void RangeObject::addCommon() {
  auto self = this;
  Prop("Start", [self](com::Args&) { return com::Variant::Long(static_cast<int>(self->start())); },
       [self](com::Args&, const com::Variant& v) {
         long s = v.ToLong();
         // Setting Start past End moves End along with it: [2,5) with Start = 8 becomes [8,8).
         self->Set(self->story(), s, std::max(s, self->end()));
       });
  Prop("End", [self](com::Args&) { return com::Variant::Long(static_cast<int>(self->end())); },
       [self](com::Args&, const com::Variant& v) {
         long e = v.ToLong();
         // Setting End before Start moves Start down to it.
         self->Set(self->story(), std::min(self->start(), e), e);
       });
  Prop("Text", [self](com::Args&) { return com::Variant(self->content().Text(self->story(), self->start(), self->end())); },
       [self](com::Args&, const com::Variant& v) { self->ReplaceText(v.ToString()); });
  SetDefaultMember("Text");
  Prop("StoryType", [self](com::Args&) {
    const Story* st = self->content().findStory(self->story());
    return com::Variant::Long(st ? st->type : kMainText);
  });
  Prop("StoryLength", [self](com::Args&) { return com::Variant::Long(static_cast<int>(self->content().Length(self->story()))); });
  Prop("Document", [self](com::Args&) { return com::Variant(self->ctx()->Document()); });
  Prop("Parent", [self](com::Args&) { return com::Variant(self->ctx()->Document()); });
  Prop("Information", [self](com::Args& a) { return Information(*self, a.Long(0)); }, {}, {"Type As Long"});
  // the sections the range is in (of the main text; a header's or note's, the first)
  Prop("Sections", [self](com::Args&) {
    return com::Variant(SectionsCollection(self->ctx(), [self] {
      // Ranges outside the main text give the pair (0, 0), the first section.
      if (self->story() != kMainStory) return std::pair{0, 0};
      Content& c = self->content();
      return std::pair{c.SectionOf(kMainStory, self->start()),
                       c.SectionOf(kMainStory, std::max(self->start(), self->end() - 1))};
    }));
  });
  Prop("Style",
       [self](com::Args&) -> com::Variant {
         std::string s = StyleOfRange(self->content(), self->story(), self->start(), self->end());
         // With no common style, Style reads Nothing.
         if (s.empty()) return com::Variant::Nothing();
         return NewStyleObject(self->ctx(), s);
       },
       [self](com::Args&, const com::Variant& v) {
         ApplyStyle(self->content(), self->story(), self->start(), self->end(), StyleNameOf(self->content(), v));
       });
  AddProperty("Font", [self](com::Args&) { return com::Variant(NewRangeFont(self->ctx(), self)); });
  AddParagraphFormatMembers(*self);
  AddProperty("Find", [self](com::Args&) { return com::Variant(self->FindObject()); });
  AddProperty("Range", [self](com::Args&) {
    return com::Variant(NewRange(self->ctx(), self->story(), self->start(), self->end()));
  });
  AddProperty("Duplicate", [self](com::Args&) {
    // Duplicate, like Range, gives a new range over the same span that moves independently.
    return com::Variant(NewRange(self->ctx(), self->story(), self->start(), self->end()));
  });
  // The units the range touches, each item made when asked for: paragraphs as they are at each
  // call, over the text the range covers then, each a paragraph that follows the edits; the other
  // units as the range touches them now.
  auto unitCollection = [self](int unit, const char* name) {
    return [self, unit, name](com::Args&) {
      auto ctx = self->ctx();
      std::uint32_t story = self->story();
      if (unit == kParagraph) {
        // The covered span is tracked and the run is recomputed at each Count or item. Edits made
        // after the collection was taken are therefore seen, and each item follows its paragraph.
        std::shared_ptr<Span> over = ctx->content->Track(Span{story, self->start(), self->end()});
        auto now = [ctx, over] { return UnitRunOf(*ctx->content, over->story, over->start, over->end, kParagraph); };
        return com::Variant(NewCollection(ctx, name, IndexedItems{[now] { return static_cast<long>(now().count); },
                                                                  [ctx, over, now](long i) {
                                                                    auto u = now()[static_cast<std::size_t>(i)];
                                                                    auto p = MakeRange(ctx, over->story, u.first, u.second);
                                                                    p->FollowParagraph();
                                                                    return com::Object(p);
                                                                  }}));
      }
      // The other units are computed once, when the collection is read.
      UnitRun run = UnitRunOf(self->content(), story, self->start(), self->end(), unit);
      return com::Variant(NewCollection(ctx, name, IndexedItems{[run] { return static_cast<long>(run.count); },
                                                                [ctx, story, run](long i) {
                                                                  auto u = run[static_cast<std::size_t>(i)];
                                                                  return NewRange(ctx, story, u.first, u.second);
                                                                }}));
    };
  };
  AddProperty("Characters", unitCollection(kCharacter, "Characters"));
  AddProperty("Words", unitCollection(kWord, "Words"));
  AddProperty("Sentences", unitCollection(kSentence, "Sentences"));
  AddProperty("Paragraphs", unitCollection(kParagraph, "Paragraphs"));
  AddListFormatMembers(*self);
  AddProperty("Tables", [self](com::Args&) { return com::Variant(TablesIn(self->ctx(), self->story(), self->start(), self->end())); });
  AddProperty("Cells", [self](com::Args&) { return com::Variant(CellsIn(self->ctx(), self)); });
  AddProperty("Rows", [self](com::Args&) { return com::Variant(RowsIn(self->ctx(), self)); });
  AddProperty("Fields", [self](com::Args&) { return com::Variant(FieldsIn(self->ctx(), self->story(), self->start(), self->end())); });
  AddProperty("InlineShapes", [self](com::Args&) {
    return com::Variant(InlineShapesIn(self->ctx(), self->story(), self->start(), self->end(), false));
  });
  Method("Select", [self](com::Args&) -> com::Variant {
    // Select on the Selection does nothing. A range moves the active selection onto itself, with
    // its end active.
    if (self->isSelection()) return {};
    if (auto sel = AsRange(self->ctx()->ActiveSelection())) {
      sel->startActive = false;
      sel->Set(self->story(), self->start(), self->end());
    }
    return {};
  });
  Method("Collapse", [self](com::Args& a) -> com::Variant {
    // Direction 1, the default, collapses to start. Any other value collapses to end, but before
    // the story's final element: on length 20, [5,20) becomes [19,19).
    long d = a.IsMissing(0) ? 1 : a.Long(0);
    long len = self->content().Length(self->story());
    if (d == 1) self->SetRange(self->start(), self->start());
    else {
      long e = self->end() >= len && len > 0 ? len - 1 : self->end();
      e = std::max(e, self->start());
      self->SetRange(e, e);
    }
    return {};
  }, {"Optional Direction"});
  Method("Delete", [self](com::Args& a) -> com::Variant {
    Content& c = self->content();
    long count = a.IsMissing(1) ? 1 : a.Long(1);
    long s = self->start(), e = self->end();
    // A collapsed range with Unit word deletes to the end of the word touching start. Other units
    // delete Count elements forward, stopping at the story's end.
    if (s == e) {
      const Story& st = c.story(self->story());
      int unit = a.IsMissing(0) ? kCharacter : a.Long(0);
      if (unit == kWord) {
        auto w = self->Units(kWord);
        e = w.empty() ? s : w.front().second;
      } else {
        e = s;
        for (long k = 0; k < count && e < static_cast<long>(st.text.size()); ++k) ++e;
      }
    }
    long n = c.Delete(self->story(), s, e);
    // Deleting nothing raises CommandFailed. Otherwise the range collapses at s.
    if (n == 0) Raise(err::CommandFailed, "There is nothing here that can be deleted.");
    self->SetRange(s, s);
    return com::Variant::Long(static_cast<int>(n));
  }, {"Optional Unit", "Optional Count"});
  Method("InsertAfter", [self](com::Args& a) -> com::Variant {
    Content& c = self->content();
    long e = self->end();
    long len = c.Length(self->story());
    // End is kept before the story's last element.
    if (e >= len) e = len - 1;
    // into a cell the range ends with, before its end mark
    const long at = EndsWithCellMark(c, self->story(), self->start(), e) ? e - 1 : e;
    long n = c.InsertText(self->story(), at, a.String(0));
    self->Set(self->story(), self->start(), e + n);
    return {};
  }, {"Text As String"});
  Method("InsertBefore", [self](com::Args& a) -> com::Variant {
    long s = self->start(), e = self->end();
    long n = self->content().InsertText(self->story(), s, a.String(0));
    // The range grows to cover the inserted text: [s, e + n).
    self->Set(self->story(), s, e + n);
    return {};
  }, {"Text As String"});
  Method("InsertParagraphAfter", [self](com::Args&) -> com::Variant {
    Content& c = self->content();
    long e = std::min(self->end(), c.Length(self->story()) - 1);
    const long at = EndsWithCellMark(c, self->story(), self->start(), e) ? e - 1 : e;
    long n = c.InsertText(self->story(), at, "\r");
    self->Set(self->story(), self->start(), e + n);
    return {};
  });
  Method("InsertBreak", [self](com::Args& a) -> com::Variant {
    Content& c = self->content();
    int type = a.IsMissing(0) ? 7 : a.Long(0);
    bool section = type >= wdSectionBreakNextPage && type <= wdSectionBreakOddPage;
    // Accepted types are the section breaks, line, page and column. Section breaks raise outside
    // the main text or inside a table.
    if (!section && type != wdLineBreak && type != wdPageBreak && type != wdColumnBreak) Raise(err::BadParameter);
    if (section && (self->story() != kMainStory || c.TableAt(self->story(), self->start())))
      Raise(err::CommandFailed);
    long s = self->start();
    c.Delete(self->story(), s, self->end());
    Element e;
    const Story& st = c.story(self->story());
    // The break takes the formatting and table of the element at s, or of the last element when s
    // is at the story's end. It takes the paragraph style of its paragraph.
    e.fmt = st.text[std::min(s, static_cast<long>(st.text.size()) - 1)].fmt;
    e.table = st.text[std::min(s, static_cast<long>(st.text.size()) - 1)].table;
    e.para = st.text[c.ParagraphEnd(self->story(), s)].para;
    switch (type) {
      case wdLineBreak: e.c = kLineBreak; break;
      // Page and column breaks are both inserted as kPageBreak.
      case wdPageBreak: case wdColumnBreak: e.c = kPageBreak; break;
      case wdSectionBreakNextPage: case wdSectionBreakContinuous: case wdSectionBreakEvenPage:
      case wdSectionBreakOddPage: {
        if (self->story() != kMainStory || e.table) Raise(err::CommandFailed);
        e.c = kSectionBreak;
        int sec = c.SectionOf(self->story(), s);
        c.Touch();
        auto& secs = c.state().sections;
        // the new section takes the setup of the one it splits, its headers and footers linked to
        // that one's
        Section fresh = secs[sec];
        fresh.headersFooters.clear();
        fresh.linked = {kPrimaryHeader, kFirstPageHeader, kEvenPagesHeader, kPrimaryFooter, kFirstPageFooter, kEvenPagesFooter};
        fresh.start = SectionStartOfBreak(type);
        secs.insert(secs.begin() + sec + 1, fresh);
        for (auto& [sid, story] : c.state().stories)
          if (story.type >= kEvenPagesHeader && static_cast<int>(story.owner) > sec) ++story.owner;
        AddUsedHeadersFooters(c);
        break;
      }
      default: Raise(err::BadParameter);
    }
    long n = c.InsertElements(self->story(), s, {e});
    // Collapsed after the break.
    self->SetRange(s + n, s + n);
    return {};
  }, {"Optional Type"});
  Method("InsertSymbol", [self](com::Args& a) -> com::Variant {
    Content& c = self->content();
    long code = a.Long(0);
    std::string font = a.String(1);
    bool unicode = a.Bool(2);
    // Negative codes wrap into 16 bits, so -4000 becomes 61536. For Wingdings or Symbol,
    // non-Unicode codes below 256 get 0xF000 added.
    char32_t ch = static_cast<char32_t>(code < 0 ? code + 65536 : code);
    if (!unicode && ch < 256 && !font.empty() &&
        (win::NamesEqualNoCase(font, "Wingdings") || win::NamesEqualNoCase(font, "Symbol")))
      ch += 0xF000;
    if (ch == 0 || ch > 0x10FFFF) Raise(err::BadParameter);
    long s = self->start();
    c.Delete(self->story(), s, self->end());
    std::string text;
    text += Encode(std::u32string(1, ch));
    long n = c.InsertText(self->story(), s, text);
    // A given font name goes onto the inserted character.
    if (!font.empty()) c.SetCharFormat(self->story(), s, s + n, [&](CharFormat& f) { f.font.name = font; });
    self->SetRange(s + n, s + n);
    return {};
  }, {"CharacterNumber As Long", "Optional Font", "Optional Unicode", "Optional Bias"});
  Method("InsertFile", [self](com::Args& a) -> com::Variant {
    std::string file = a.String(0);
    // The file's main text replaces the range, which then collapses after it.
    auto src = self->ctx()->readDocument(file);
    Content& c = self->content();
    long s = self->start();
    c.Delete(self->story(), s, self->end());
    long n = InsertContent(c, self->story(), s, *src);
    self->SetRange(s + n, s + n);
    return {};
  }, {"FileName As String", "Optional Range", "Optional ConfirmConversions", "Optional Link", "Optional Attachment"});
  Method("WholeStory", [self](com::Args&) -> com::Variant {
    self->SetRange(0, self->content().Length(self->story()));
    return {};
  });
  Method("Expand", [self](com::Args& a) -> com::Variant {
    int unit = a.IsMissing(0) ? kWord : a.Long(0);
    long before = self->end() - self->start();
    auto [s, e] = ExpandSpan(self->content(), self->story(), self->start(), self->end(), unit);
    self->SetRange(s, e);
    // Returns how many characters the range grew by.
    return com::Variant::Long(static_cast<int>((self->end() - self->start()) - before));
  }, {"Optional Unit"});
  Method("StartOf", [self](com::Args& a) -> com::Variant {
    int unit = a.IsMissing(0) ? kWord : a.Long(0);
    // Extends only when Extend is exactly 1. The result is minus the distance start moved.
    bool extend = a.Long(1) == 1;
    long s = ExpandSpan(self->content(), self->story(), self->start(), self->start(), unit).first;
    long moved = self->start() - s;
    self->SetRange(s, extend ? self->end() : s);
    return com::Variant::Long(static_cast<int>(-moved));
  }, {"Optional Unit", "Optional Extend"});
  Method("EndOf", [self](com::Args& a) -> com::Variant {
    int unit = a.IsMissing(0) ? kWord : a.Long(0);
    bool extend = a.Long(1) == 1;
    // Ends are found from the last character of the range, or from start when it is collapsed.
    long p = std::max(self->start(), self->end() - 1);
    auto [ps, pe] = ExpandSpan(self->content(), self->story(), p, p, unit);
    long e = pe;
    // For these units the end stays before the unit's final mark: paragraph [10,20) ends at 19,
    // not 20.
    if (unit == kCell || unit == kRow || unit == kTable || unit == kStory || unit == kParagraph) e = std::max(ps, e - 1);
    long moved = e - self->end();
    self->SetRange(extend ? self->start() : e, e);
    return com::Variant::Long(static_cast<int>(moved));
  }, {"Optional Unit", "Optional Extend"});
}

}  // namespace office::word
