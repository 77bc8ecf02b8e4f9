// The text model: stories, edits with live spans.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <utility>

#include "office/word/model.h"

#include "vb/error.h"
#include "win/casefold.h"
#include "win/paths.h"
#include "win/utf8.h"

namespace office::word {

// Implements the document content model: stories are sequences of Elements kept in s_.stories by
// id, and formats, style names, paragraph extras and revision records are interned into tables in
// s_, so elements hold small indexes into those tables. Edit methods share one order: they fetch
// the story through story(id), check protection with CheckWritable, call Touch, change the text
// and then move every stored position with Shift, Shrink or MovePositions. Positions that move
// with edits are held in three places: the weakly tracked spans in spans_, bookmarks, and shape
// anchors. Tables, revisions and effective fonts are not stored; they are rebuilt by scanning the
// elements each time they are asked for. Deletion either removes elements or, when revisions are
// tracked, marks them deleted, and SettleRevisions later resolves those marks.
void Raise(long number, std::string description) {
  // With no description given, a stock message is chosen by error number; a number not listed
  // keeps the empty description.
  if (description.empty()) {
    switch (number) {
      case err::NoSuchMember: description = "The requested member of the collection does not exist."; break;
      case err::CommandFailed: description = "Command failed"; break;
      case err::NotAvailable: description = "This method or property is not available because this command is not available for reading."; break;
      case err::ProtectedPart: description = "This action is not available in a protected part of the document."; break;
      case err::FileNotFound: description = "The file could not be found."; break;
      case err::CannotDelete: description = "There is nothing here that can be deleted."; break;
      case err::BadParameter: description = "One of the values passed to this method or property is out of range."; break;
      case err::NameInUse: description = "This name is already in use."; break;
      case err::NoSuchName: description = "Item with the specified name does not exist."; break;
      case err::NoSuchVariable: description = "Object has been deleted."; break;
      case err::BadFileName: description = "This is not a valid file name."; break;
      default: break;
    }
  }
  vb::Raise(number, "Microsoft Word", std::move(description));
}

// An invalid sequence (length 0) costs exactly one byte and one U+FFFD, so the loop always
// advances and malformed input never stalls it.
std::u32string Decode(std::string_view s) {
  std::u32string out;
  // A string never has more code points than bytes, so this single reservation always suffices.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    std::size_t n = win::Utf8SequenceLength(s, i, &cp);
    if (n == 0) {
      out += static_cast<char32_t>(0xFFFD);
      ++i;
    } else {
      out += cp;
      i += n;
    }
  }
  return out;
}

std::string Encode(std::u32string_view t) {
  std::string out;
  out.reserve(t.size());
  for (char32_t c : t) win::AppendUtf8(out, c);
  return out;
}

// Each field of o that is set (tests true) replaces ours, and an unset one leaves ours, so
// overlaying fonts from the most basic style upward builds the effective font.
void Font::Overlay(const Font& o) {
  if (o.name) name = o.name;
  if (o.size) size = o.size;
  if (o.bold) bold = o.bold;
  if (o.italic) italic = o.italic;
  if (o.hidden) hidden = o.hidden;
  if (o.color) color = o.color;
  if (o.underline) underline = o.underline;
  if (o.smallCaps) smallCaps = o.smallCaps;
  if (o.spacing) spacing = o.spacing;
}

// Rows may be ragged, so the widest row counts; a table with no rows gives 0.
int TableView::ColumnCount() const {
  std::size_t n = 0;
  for (const Row& r : rows) n = std::max(n, r.cells.size());
  return static_cast<int>(n);
}

namespace {

// One counter shared by every Content in the process.
std::atomic<long> liveContents{0};

}  // namespace

// The constructor and copy constructor both count up and the destructor counts down, so LiveCount
// reports how many are alive.
Content::Live::Live() { ++liveContents; }
Content::Live::Live(const Live&) { ++liveContents; }
Content::Live::~Live() { --liveContents; }
long Content::LiveCount() { return liveContents.load(); }

// Entry 0 of formats, names and extras is the default, so an element whose indexes are zero uses
// plain formatting and the "Normal" name.
Content::Content() {
  s_.formats.push_back(CharFormat{});
  s_.names.push_back("Normal");
  s_.extras.push_back(ParaExtra{});
  Story main;
  // The main story starts with one element; insert positions are clamped before the last element,
  // so it stays last.
  main.text.push_back(Element{});
  s_.stories[kMainStory] = main;
  s_.sections.push_back(Section{});
  // Needs sections[0], which is why the section is pushed first.
  AddPrimaryHeaders(0);
  auto add = [this](const char* name, int type, const char* base, Font f = {}, ParaKeeps keeps = {}) {
    s_.styles.push_back(Style{name, type, base, true, std::move(f), std::nullopt, std::nullopt, std::nullopt, false,
                              false, ParaSpacing{}, keeps});
  };
  Font normal;
  normal.name = "Times New Roman";
  normal.size = 12;
  normal.bold = false;
  normal.italic = false;
  normal.hidden = false;
  normal.color = kColorAutomatic;
  // Word's widow control (two lines each side of a page break); its headings keep with the next
  add("Normal", kParagraphStyle, "", normal, ParaKeeps{2, 2, std::nullopt, std::nullopt});
  add("Default Paragraph Font", kCharacterStyle, "");
  // The headings take their font from Normal through the base link; EffectiveFormatFont overlays
  // Normal first, then these bold 14-point settings.
  for (const char* h : {"Heading 1", "Heading 2", "Heading 3"}) {
    Font f;
    f.bold = true;
    f.size = 14;
    add(h, kParagraphStyle, "Normal", f, ParaKeeps{std::nullopt, std::nullopt, true, std::nullopt});
  }
  add("Header", kParagraphStyle, "Normal");
  add("Footer", kParagraphStyle, "Normal");
  add("Footnote Text", kParagraphStyle, "Normal");
  add("Endnote Text", kParagraphStyle, "Normal");
  add("Comment Text", kParagraphStyle, "Normal");
  add("Footnote Reference", kCharacterStyle, "Default Paragraph Font");
  add("Endnote Reference", kCharacterStyle, "Default Paragraph Font");
  add("Table Normal", kTableStyle, "");
}

// Section 0 has no previous section, so it is never linked; an out-of-range section also gives
// false.
bool LinkedToPrevious(const State& s, int section, int storyType) {
  return section > 0 && static_cast<std::size_t>(section) < s.sections.size() &&
         s.sections[static_cast<std::size_t>(section)].linked.count(storyType) != 0;
}

// Creates the primary header and footer stories for a section, owned by it and keyed by type. A
// type is skipped if the section already has one or is linked to the previous section. Each
// story's single mark is styled Header or Footer.
void Content::AddPrimaryHeaders(int section) {
  for (int type : {kPrimaryHeader, kPrimaryFooter}) {
    if (s_.sections[section].headersFooters.count(type) || LinkedToPrevious(s_, section, type)) continue;
    Story st;
    st.type = type;
    st.owner = static_cast<std::uint32_t>(section);
    Element mark;
    mark.para = InternName(type == kPrimaryHeader ? "Header" : "Footer");
    st.text.push_back(mark);
    std::uint32_t id = NewId();
    s_.stories[id] = std::move(st);
    s_.sections[section].headersFooters[type] = id;
  }
}

// --- spans ------------------------------------------------------------------------------------
std::shared_ptr<Span> Content::Track(Span s) {
  // Only a weak pointer is kept, so the span lives as long as the caller's shared_ptr does.
  // Expired entries are pruned here so the list does not grow with dead spans.
  auto p = std::make_shared<Span>(s);
  spans_.erase(std::remove_if(spans_.begin(), spans_.end(), [](auto& w) { return w.expired(); }),
               spans_.end());
  spans_.push_back(p);
  return p;
}

void Content::Untrack(const std::shared_ptr<Span>& s) {
  spans_.erase(std::remove_if(spans_.begin(), spans_.end(),
                              [&](auto& w) { return w.expired() || w.lock() == s; }),
               spans_.end());
}

// Applies the mapping to the start and end of every live span, every bookmark and every shape
// anchor in this story; positions in other stories are untouched.
void Content::MovePositions(std::uint32_t story, const std::function<void(long&)>& map) {
  for (auto& w : spans_)
    if (auto sp = w.lock(); sp && sp->story == story) {
      map(sp->start);
      map(sp->end);
    }
  for (Bookmark& bm : s_.bookmarks)
    if (bm.story == story) {
      map(bm.start);
      map(bm.end);
    }
  for (Shape& sh : s_.shapes)
    if (sh.anchorStory == story) map(sh.anchor);
}

// Only positions strictly after at move, so a collapsed position equal to at stays before the new
// text. For example, inserting 3 at 5 leaves 5 alone and turns 6 into 9.
void Content::Shift(std::uint32_t story, long at, long n) {
  MovePositions(story, [&](long& x) {
    if (x > at) x += n;
  });
}

// With a=2 and b=5, 7 becomes 4, 3 collapses to 2, and 2 stays.
void Content::Shrink(std::uint32_t story, long a, long b) {
  MovePositions(story, [&](long& x) {
    if (x >= b) x -= (b - a);
    else if (x > a) x = a;
  });
}

// --- stories ----------------------------------------------------------------------------------
Story& Content::story(std::uint32_t id) {
  DropCaches();
  auto it = s_.stories.find(id);
  if (it == s_.stories.end()) Raise(err::NotAvailable);
  return it->second;
}

// A lookup that changes nothing and leaves caches alone; nullptr when the id is unknown.
const Story* Content::findStory(std::uint32_t id) const {
  auto it = s_.stories.find(id);
  return it == s_.stories.end() ? nullptr : &it->second;
}

// The story type picks the style of its single mark; any other type keeps name index 0.
std::uint32_t Content::AddStory(int type, std::uint32_t owner) {
  Touch();
  std::uint32_t id = NewId();
  Story st;
  st.type = type;
  st.owner = owner;
  Element mark;
  const char* style = nullptr;
  switch (type) {
    case kEndnotes: style = "Endnote Text"; break;
    case kFootnotes: style = "Footnote Text"; break;
    case kComments: style = "Comment Text"; break;
    case kPrimaryHeader: case kFirstPageHeader: case kEvenPagesHeader: style = "Header"; break;
    case kPrimaryFooter: case kFirstPageFooter: case kEvenPagesFooter: style = "Footer"; break;
    default: break;
  }
  if (style) mark.para = InternName(style);
  st.text.push_back(mark);
  s_.stories[id] = std::move(st);
  return id;
}

long Content::Length(std::uint32_t id) const {
  const Story* st = findStory(id);
  return st ? static_cast<long>(st->text.size()) : 0;
}

// Cell and row marks both read as "\r\a". A field reads as its stored result text, or as nothing
// when the field record is missing.
void Content::AppendText(std::string& out, const Element& e, const State& s) {
  switch (e.c) {
    case kParaMark: out += '\r'; break;
    case kCellMark:
    case kRowMark: out += "\r\a"; break;
    case kSectionBreak: out += '\f'; break;
    case kField: {
      auto it = s.fields.find(e.obj);
      if (it != s.fields.end()) out += it->second.result;
      break;
    }
    default: win::AppendUtf8(out, e.c); break;
  }
}

// Out-of-range bounds are clamped, and an end below start gives an empty string; Text(id, 5, 2)
// returns "".
std::string Content::Text(std::uint32_t id, long start, long end) const {
  const Story* st = findStory(id);
  std::string out;
  if (!st) return out;
  long n = static_cast<long>(st->text.size());
  start = std::clamp(start, 0L, n);
  end = std::clamp(end, start, n);
  for (long i = start; i < end; ++i) AppendText(out, st->text[i], s_);
  return out;
}

// --- formats ----------------------------------------------------------------------------------
std::uint32_t Content::Intern(const CharFormat& f) {
  for (std::size_t i = 0; i < s_.formats.size(); ++i)
    if (s_.formats[i] == f) return static_cast<std::uint32_t>(i);
  s_.formats.push_back(f);
  return static_cast<std::uint32_t>(s_.formats.size() - 1);
}

std::uint32_t Content::InternName(std::string_view name) {
  for (std::size_t i = 0; i < s_.names.size(); ++i)
    if (s_.names[i] == name) return static_cast<std::uint32_t>(i);
  s_.names.emplace_back(name);
  return static_cast<std::uint32_t>(s_.names.size() - 1);
}

// Guarantees the default at slot 0. Once the table holds 65536 entries, new values are not added
// and 0 is returned, so such a paragraph gets default extras.
std::uint16_t Content::InternExtra(const ParaExtra& x) {
  if (s_.extras.empty()) s_.extras.push_back(ParaExtra{});
  for (std::size_t i = 0; i < s_.extras.size(); ++i)
    if (s_.extras[i] == x) return static_cast<std::uint16_t>(i);
  if (s_.extras.size() > 0xFFFF) return 0;
  s_.extras.push_back(x);
  return static_cast<std::uint16_t>(s_.extras.size() - 1);
}

const List* Content::FindList(std::uint32_t id) const {
  for (const List& l : s_.lists)
    if (l.id == id) return &l;
  return nullptr;
}

const ListStyle* Content::FindListStyle(std::string_view name) const {
  for (const ListStyle& l : s_.listStyles)
    if (l.name == name) return &l;
  return nullptr;
}

// --- edits ------------------------------------------------------------------------------------
long Content::InsertElements(std::uint32_t id, long at, std::vector<Element> els) {
  Story& st = story(id);
  at = std::clamp(at, 0L, static_cast<long>(st.text.size()) - 1);
  CheckWritable(id, at);
  if (els.empty()) return 0;
  Touch();
  // Revisions are tracked when tracking is on or when protection allows only revisions; then every
  // new element is marked as inserted by the current user and time.
  bool track = s_.trackRevisions || s_.protection == kAllowOnlyRevisions;
  const std::uint16_t now = track ? RevisionNow() : 0;
  for (Element& e : els) {
    if (track) {
      e.rev = kInserted;
      e.revInfo = now;
    }
    if (e.rev != kInsertedDeleted) e.delInfo = 0;  // of text copied from a deleted insertion
  }
  long n = static_cast<long>(els.size());
  st.text.insert(st.text.begin() + at, els.begin(), els.end());
  Shift(id, at, n);
  return n;
}

// New text continues the run before it when that element is in the same paragraph and table;
// otherwise it takes the format of the element at the insertion point.
long Content::InsertText(std::uint32_t id, long at, std::string_view utf8) {
  const Story& st = story(id);
  at = std::clamp(at, 0L, static_cast<long>(st.text.size()) - 1);
  const Element& here = st.text[at];
  Element proto;
  proto.table = here.table;
  proto.fmt = here.fmt;
  if (at > 0 && !st.text[at - 1].IsParagraphEnd() && st.text[at - 1].table == here.table)
    proto.fmt = st.text[at - 1].fmt;
  // Character formatting of a field result or picture does not spread.
  const Element& end = st.text[ParagraphEnd(id, at)];
  proto.para = end.para;
  proto.align = end.align;
  // a paragraph begun inside a list item is an item of the same list
  std::uint16_t extra = end.extra;
  if (extra && Extra(end).restart >= 0) {
    ParaExtra x = Extra(end);
    x.restart = -1;
    extra = InternExtra(x);
  }
  const std::uint32_t markFmt = end.fmt;
  std::u32string t = Decode(utf8);
  std::vector<Element> els;
  els.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    char32_t c = t[i];
    // CR followed by LF makes one paragraph mark, while a lone CR or LF each makes one; "a\r\nb"
    // gives a, mark, b.
    if (c == '\n' && i > 0 && t[i - 1] == '\r') continue;
    Element e = proto;
    if (c == '\r' || c == '\n') {
      e.c = kParaMark;
      // New marks copy the format and extras of the paragraph's own end mark, so both halves of a
      // split paragraph keep them.
      e.fmt = markFmt;
      e.extra = extra;
    } else if (c == '\a') {
      continue;
    } else {
      e.c = c;
    }
    els.push_back(e);
  }
  return InsertElements(id, at, std::move(els));
}

// Removes elements outright, with no protection check and no revision tracking; Delete and
// EraseRows decide when that is right.
void Content::Erase(std::uint32_t id, long a, long b) {
  Story& st = story(id);
  a = std::clamp(a, 0L, static_cast<long>(st.text.size()));
  b = std::clamp(b, a, static_cast<long>(st.text.size()));
  if (a == b) return;
  Touch();
  // A shape goes only when its whole anchor paragraph lies inside the range; an anchor in a partly
  // erased paragraph survives and is moved by Shrink.
  DropShapes([&](const Shape& sh) {
    return sh.anchorStory == id && sh.anchor >= a && sh.anchor < b && ParagraphStart(id, sh.anchor) >= a &&
           ParagraphEnd(id, sh.anchor) < b;
  });
  std::vector<std::uint32_t> noteStories;
  int breaks = 0;
  // Side records owned by removed elements are released. Section breaks are counted only in the
  // main story.
  for (long i = a; i < b; ++i) {
    const Element& e = std::as_const(st.text)[i];
    if (e.c == kSectionBreak && id == kMainStory) ++breaks;
    if (e.c == kField) s_.fields.erase(e.obj);
    if (e.c == kPicture) s_.pictures.erase(e.obj);
    if (e.c == kCellMark) s_.cells.erase(e.obj);
    if (e.c == kNoteRef) {
      auto it = s_.notes.find(e.obj);
      if (it != s_.notes.end()) {
        noteStories.push_back(it->second.story);
        s_.notes.erase(it);
      }
    }
  }
  // The text is cut first, so MergeSections and SectionOf see the shortened story.
  st.text.erase(st.text.begin() + a, st.text.begin() + b);
  for (std::uint32_t s : noteStories) DropStory(s);
  if (breaks) MergeSections(SectionOf(id, a), breaks);
  // A bookmark wholly inside goes with the text; one that is an insertion point at an edge stays.
  auto& marks = s_.bookmarks;
  // With a=3 and b=6, [4,5) and the empty [4,4] are removed, while the empty [3,3] and [6,6] stay
  // and are moved by Shrink.
  marks.erase(std::remove_if(marks.begin(), marks.end(),
                             [&](const Bookmark& bm) {
                               return bm.story == id && bm.start >= a && bm.end <= b &&
                                      (bm.start < bm.end || (bm.start > a && bm.start < b));
                             }),
              marks.end());
  Shrink(id, a, b);
}

namespace {
// Marks a position deleted by `now`; an insertion stays one, by its author.
void MarkDeleted(Element& e, std::uint16_t now) {
  // An element already carrying the deleted bit is left as it is. An insertion keeps revInfo, its
  // insertion author, and records the deletion in delInfo.
  if (e.rev & kDeleted) return;
  if (e.rev == kInserted) {
    e.rev = kInsertedDeleted;
    e.delInfo = now;
    return;
  }
  e.rev = kDeleted;
  e.revInfo = now;
}
}  // namespace

// Erases outright when revisions are not tracked or when every element is the current user's own
// insertion. A range already fully deleted is left alone, and anything else is marked deleted
// element by element.
void Content::EraseRows(std::uint32_t id, long a, long b) {
  const Story& st = story(id);
  a = std::clamp(a, 0L, static_cast<long>(st.text.size()));
  b = std::clamp(b, a, static_cast<long>(st.text.size()));
  bool track = s_.trackRevisions || s_.protection == kAllowOnlyRevisions;
  bool ownInsertion = std::all_of(st.text.begin() + a, st.text.begin() + b,
                                  [this](const Element& e) { return OwnInsertion(e); });
  if (!track || ownInsertion) {
    Erase(id, a, b);
    return;
  }
  if (std::all_of(st.text.begin() + a, st.text.begin() + b, [](const Element& e) { return e.rev & kDeleted; }))
    return;
  Touch();
  const std::uint16_t now = RevisionNow();
  // Goes through story(id) on each step so caches are dropped before every change.
  for (long i = a; i < b; ++i) story(id).text.Change(i, [&](Element& e) { MarkDeleted(e, now); });
}

// Text box stories are collected and dropped only after the loop, because DropStory calls
// DropShapes again and would change s_.shapes while this loop holds an iterator.
void Content::DropShapes(const std::function<bool(const Shape&)>& goes) {
  std::vector<std::uint32_t> boxes;
  auto& list = s_.shapes;
  for (auto it = list.begin(); it != list.end();) {
    if (!goes(*it)) {
      ++it;
      continue;
    }
    if (it->textStory) boxes.push_back(it->textStory);
    it = list.erase(it);
  }
  for (std::uint32_t s : boxes) DropStory(s);
}

// An unknown id does nothing. Removing a story also removes the shapes anchored in it, and through
// DropShapes their own text box stories.
void Content::DropStory(std::uint32_t id) {
  if (!s_.stories.count(id)) return;
  Touch();
  s_.stories.erase(id);
  DropShapes([id](const Shape& sh) { return sh.anchorStory == id; });
}

// Does no protection check and no revision marking, and releases no side records of the replaced
// elements.
void Content::ReplaceElements(std::uint32_t id, long a, long b, std::vector<Element> els) {
  Story& st = story(id);
  a = std::clamp(a, 0L, static_cast<long>(st.text.size()));
  b = std::clamp(b, a, static_cast<long>(st.text.size()));
  Touch();
  st.text.erase(st.text.begin() + a, st.text.begin() + b);
  long n = static_cast<long>(els.size());
  st.text.insert(st.text.begin() + a, els.begin(), els.end());
  // Positions up to the start stay; those inside go to the end of the new elements.
  MovePositions(id, [&](long& x) {
    if (x >= b) x += n - (b - a);
    else if (x > a) x = a + n;
  });
}

// reps must be sorted by start and must not overlap: both the back-to-front splice and the
// upper_bound search in map rely on it.
void Content::ReplaceRanges(std::uint32_t id, const std::vector<Replacement>& reps) {
  if (reps.empty()) return;
  Story& st = story(id);
  Touch();
  // New start of each replacement, for moving positions.
  std::vector<long> newStart(reps.size());
  long moved = 0;
  for (std::size_t k = 0; k < reps.size(); ++k) {
    const Replacement& r = reps[k];
    for (long i = r.start; i < r.end; ++i) {
      const Element& e = std::as_const(st.text)[i];
      if (e.c == kField) s_.fields.erase(e.obj);
      if (e.c == kPicture) s_.pictures.erase(e.obj);
    }
    // Example: [2,4) replaced by 1 element and [6,7) by 3 give new starts of 2 and 5, because the
    // first shortens the text by 1.
    newStart[k] = r.start + moved;
    moved += static_cast<long>(r.els.size()) - (r.end - r.start);
  }
  // from the last, so that the earlier ones stay where they are
  for (std::size_t k = reps.size(); k-- > 0;) {
    const Replacement& r = reps[k];
    st.text.erase(st.text.begin() + r.start, st.text.begin() + r.end);
    st.text.insert(st.text.begin() + r.start, r.els.begin(), r.els.end());
  }
  auto map = [&](long& x) {
    // The last replacement starting at or before x.
    auto it = std::upper_bound(reps.begin(), reps.end(), x, [](long v, const Replacement& r) { return v < r.start; });
    if (it == reps.begin()) return;
    std::size_t k = static_cast<std::size_t>(it - reps.begin()) - 1;
    const Replacement& r = reps[k];
    // With the example above, 3, inside the first range, goes to 3; 6, a start, goes to 5; 8 goes
    // to 5+3+1=9; 5 goes to 2+1+1=4.
    if (x < r.end) x = newStart[k] + (x == r.start ? 0 : static_cast<long>(r.els.size()));
    else x = newStart[k] + static_cast<long>(r.els.size()) + (x - r.end);
  };
  MovePositions(id, map);
}

// Returns how many elements were removed, marked deleted or restyled. Both ends are checked for
// protection. Cell and row marks are never deleted here, and the story's final mark is restyled
// rather than removed.
long Content::Delete(std::uint32_t id, long a, long b) {
  Story& st0 = story(id);
  long n = static_cast<long>(st0.text.size());
  a = std::clamp(a, 0L, n);
  b = std::clamp(b, a, n);
  if (a == b) return 0;
  CheckWritable(id, a);
  if (b > a + 1) CheckWritable(id, b - 1);
  long removed = 0, markedRows = 0;
  // Whole tables inside the range go with their marks.
  for (const TableView& t : Tables(id)) {
    // The table list was taken before any erasure, so each table's bounds are moved back by what
    // earlier tables removed.
    long ts = t.start - removed, te = t.end - removed;
    if (ts >= a && te <= b && te > ts) {
      long before = Length(id);
      EraseRows(id, ts, te);
      long gone = before - Length(id);
      // Nothing left the text, so the rows were marked deleted instead and are counted as marked.
      if (gone == 0) markedRows += te - ts;
      removed += gone;
      b -= gone;
    }
  }
  // Fetched again because the tables erased above changed the text.
  const Story& st = story(id);
  n = static_cast<long>(st.text.size());
  bool track = s_.trackRevisions || s_.protection == kAllowOnlyRevisions;
  long startPara = ParagraphStart(id, a);
  bool fromParaStart = startPara == a;
  std::uint32_t beforeStyle = a > 0 ? st.text[a - 1].para : 0;
  std::uint32_t beforeFmt = a > 0 ? st.text[a - 1].fmt : 0;
  std::vector<bool> gone(static_cast<std::size_t>(b - a), false);
  long paraStart = startPara;
  bool paraEmptied = fromParaStart;
  bool lastRestyle = false;
  std::uint32_t restylePara = 0, restyleFmt = 0;
  for (long i = a; i < b; ++i) {
    const Element& e = st.text[i];
    // Already-deleted elements are skipped so they are not counted twice.
    if (track && (e.rev & kDeleted)) continue;  // deleted already
    if (e.c == kCellMark || e.c == kRowMark) {
      paraEmptied = true;  // the next cell starts afresh
      paraStart = i + 1;
      continue;
    }
    if (e.c == kParaMark) {
      bool last = i == n - 1;
      bool beforeTable = i + 1 < n && st.text[i + 1].table != 0 && st.text[i + 1].table != e.table;
      if (last) {
        // When the range empties the final paragraph from its start, that paragraph's mark takes
        // the style and format of the paragraph before it, or the defaults at 0 when none ends
        // just before a.
        if (paraEmptied && paraStart >= a && fromParaStart) {
          std::uint32_t para = 0, fmt = 0;
          if (a > 0 && st.text[a - 1].IsParagraphEnd()) {
            para = beforeStyle;
            fmt = beforeFmt;
          }
          lastRestyle = e.para != para || e.fmt != fmt;
          restylePara = para;
          restyleFmt = fmt;
        }
        break;
      }
      // The mark just before a table is kept unless its whole paragraph lies inside the range, so
      // that text before the table stays a separate paragraph.
      if (beforeTable && !(paraEmptied && paraStart >= a)) {
        paraEmptied = true;
        paraStart = i + 1;
        continue;
      }
      gone[static_cast<std::size_t>(i - a)] = true;
      paraStart = i + 1;
      paraEmptied = true;
      continue;
    }
    gone[static_cast<std::size_t>(i - a)] = true;
  }
  bool any = std::find(gone.begin(), gone.end(), true) != gone.end();
  // a deletion that takes nothing away leaves the last paragraph's style as it is
  if (!any) return removed + markedRows;
  Touch();
  if (lastRestyle) {
    story(id).text.Change(n - 1, [&](Element& last) {
      last.para = restylePara;
      last.fmt = restyleFmt;
    });
  }
  long marked = 0;
  std::uint16_t now = 0;  // who deletes, and when
  // Remove from the back so positions stay valid.
  for (long i = b - 1; i >= a; --i) {
    if (!gone[static_cast<std::size_t>(i - a)]) continue;
    // Under tracking, only the current user's own insertions vanish; anything else is marked
    // deleted.
    if (track && !OwnInsertion(st.text[i])) {
      if (!now) now = RevisionNow();
      story(id).text.Change(i, [&](Element& e) { MarkDeleted(e, now); });
      ++marked;
      continue;
    }
    long j = i;
    while (j > a && gone[static_cast<std::size_t>(j - 1 - a)] && !(track && !OwnInsertion(st.text[j - 1])))
      --j;
    Erase(id, j, i + 1);
    removed += i + 1 - j;
    i = j;
  }
  return removed + markedRows + marked + (lastRestyle ? 1 : 0);
}

// Each element's format is copied, changed and interned again. Only elements whose index changes
// are written, and Touch is called once, on the first change.
void Content::SetCharFormat(std::uint32_t id, long a, long b, const std::function<void(CharFormat&)>& change) {
  const Story& st = story(id);
  a = std::clamp(a, 0L, static_cast<long>(st.text.size()));
  b = std::clamp(b, a, static_cast<long>(st.text.size()));
  CheckWritable(id, a);
  bool touched = false;
  for (long i = a; i < b; ++i) {
    CharFormat f = s_.formats[st.text[i].fmt];
    change(f);
    std::uint32_t k = Intern(f);
    if (k != st.text[i].fmt) {
      if (!touched) {
        Touch();
        touched = true;
      }
      story(id).text.Change(i, [&](Element& e) { e.fmt = k; });
    }
  }
}

void Content::SetParagraphStyle(std::uint32_t id, long a, long b, const std::string& style) {
  const Story& st = story(id);
  long n = static_cast<long>(st.text.size());
  // a is clamped to the last element so that even an empty story end has a paragraph to style; a
  // collapsed range styles the one paragraph that holds a.
  a = std::clamp(a, 0L, n - 1);
  b = std::clamp(b, a, n);
  CheckWritable(id, a);
  std::uint32_t k = InternName(style);
  long last = ParagraphEnd(id, std::max(a, b - 1));
  bool touched = false;
  // Walks from the end mark of the first paragraph through the end mark of the last, changing only
  // paragraph-ending elements that differ.
  for (long i = ParagraphEnd(id, a); i <= last && i < n; ++i) {
    const Element& e = std::as_const(story(id).text)[i];
    // a paragraph style takes the place of the paragraph's own formatting
    if (!e.IsParagraphEnd() || (e.para == k && !e.align)) continue;
    if (!touched) {
      Touch();
      touched = true;
    }
    story(id).text.Change(i, [&](Element& e) {
      e.para = k;
      e.align = 0;
    });
  }
}

// Returns the first paragraph-ending element at or after pos, or the last index when there is
// none; an unknown story gives 0.
long Content::ParagraphEnd(std::uint32_t id, long pos) const {
  const Story* st = findStory(id);
  if (!st) return 0;
  long n = static_cast<long>(st->text.size());
  for (long i = std::clamp(pos, 0L, n - 1); i < n; ++i)
    if (st->text[i].IsParagraphEnd()) return i;
  return n - 1;
}

// With paragraph ends at 3 and 8, ParagraphStart gives 4 for both 4 and 8, and 0 for 2.
long Content::ParagraphStart(std::uint32_t id, long pos) const {
  const Story* st = findStory(id);
  if (!st) return 0;
  long n = static_cast<long>(st->text.size());
  for (long i = std::clamp(pos, 0L, n) - 1; i >= 0; --i)
    if (st->text[i].IsParagraphEnd()) return i + 1;
  return 0;
}

// --- structure --------------------------------------------------------------------------------
std::vector<TableView> Content::Tables(std::uint32_t id) const { return Tables(id, 0, Length(id)); }

// A run of elements with the same nonzero table id forms one table: a row ends at each row mark,
// and a cell ends at each cell mark, keeping that mark's obj. A table that crosses to is followed
// to its end. Elements after the last row mark belong to no row.
std::vector<TableView> Content::Tables(std::uint32_t id, long from, long to) const {
  std::vector<TableView> out;
  const Story* st = findStory(id);
  if (!st) return out;
  long n = static_cast<long>(st->text.size());
  for (long i = std::max(0L, from); i < std::min(n, to);) {
    std::uint32_t t = st->text[i].table;
    if (!t) {
      ++i;
      continue;
    }
    TableView v;
    v.id = t;
    v.start = i;
    TableView::Row row;
    row.start = i;
    long cellStart = i;
    while (i < n && st->text[i].table == t) {
      const Element& e = st->text[i];
      if (e.c == kCellMark) {
        row.cells.push_back({cellStart, i + 1, e.obj});
        cellStart = i + 1;
      } else if (e.c == kRowMark) {
        row.end = i + 1;
        v.rows.push_back(row);
        row = TableView::Row{};
        row.start = i + 1;
        cellStart = i + 1;
      }
      ++i;
    }
    v.end = i;
    out.push_back(std::move(v));
  }
  return out;
}

// Rejects positions outside any table cheaply before building every table.
std::optional<TableView> Content::TableAt(std::uint32_t id, long pos) const {
  const Story* st = findStory(id);
  if (!st || pos < 0 || pos >= static_cast<long>(st->text.size()) || !st->text[pos].table)
    return std::nullopt;
  for (TableView& t : Tables(id))
    if (pos >= t.start && pos < t.end) return t;
  return std::nullopt;
}

// Finds the row holding pos and the first cell ending past it, and gives false when no row holds
// pos. A row with no cells gives cell -1.
bool Content::Locate(const TableView& t, long pos, int* row, int* cell) {
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const auto& R = t.rows[r];
    if (pos < R.start || pos >= R.end) continue;
    *row = static_cast<int>(r);
    *cell = static_cast<int>(R.cells.size()) - 1;  // the row mark counts with the last cell
    for (std::size_t c = 0; c < R.cells.size(); ++c)
      if (pos < R.cells[c].end) {
        *cell = static_cast<int>(c);
        break;
      }
    return true;
  }
  return false;
}

// --- styles -----------------------------------------------------------------------------------
Style* Content::FindStyle(std::string_view name) {
  for (Style& s : s_.styles)
    if (win::NamesEqualNoCase(s.name, name)) return &s;
  return nullptr;
}
const Style* Content::FindStyle(std::string_view name) const {
  // Casts away const only to share the lookup; the lookup changes nothing.
  return const_cast<Content*>(this)->FindStyle(name);
}

// The paragraph style comes from the end mark of pos's paragraph, and the character format from
// the element itself.
Font Content::EffectiveFont(std::uint32_t id, long pos) const {
  const Story* st = findStory(id);
  if (!st || st->text.empty()) return Font{};
  pos = std::clamp(pos, 0L, static_cast<long>(st->text.size()) - 1);
  return EffectiveFormatFont(st->text[ParagraphEnd(id, pos)].para, st->text[pos].fmt);
}

// Overlays in order Normal, the paragraph style, the character style and then direct formatting,
// so later layers win. Each chain follows base links, stops at 32 styles or at a repeat so a cycle
// ends, and applies from the base down: Heading 1 gives Times New Roman from Normal, then bold and
// 14.
Font Content::EffectiveFormatFont(std::uint32_t para, std::uint32_t fmt) const {
  Font f;
  auto chain = [this](const std::string& name, Font& out) {
    std::vector<const Style*> list;
    const Style* s = FindStyle(name);
    while (s && list.size() < 32 && std::find(list.begin(), list.end(), s) == list.end()) {
      list.push_back(s);
      s = s->base.empty() ? nullptr : FindStyle(s->base);
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it) out.Overlay((*it)->font);
  };
  chain("Normal", f);
  if (para < s_.names.size()) chain(s_.names[para], f);
  // An out-of-range format index falls back to format 0.
  const CharFormat& cf = fmt < s_.formats.size() ? s_.formats[fmt] : s_.formats.front();
  if (!cf.charStyle.empty()) chain(cf.charStyle, f);
  f.Overlay(cf.font);
  return f;
}

// A built-in style counts as used only if some paragraph mark or character format in any story
// names it; an unknown name gives false.
bool Content::StyleInUse(const std::string& name) const {
  const Style* st = FindStyle(name);
  if (!st) return false;
  if (st->builtIn) {
    for (auto& [id, s] : s_.stories)
      for (const Element& e : s.text) {
        if (e.IsParagraphEnd() && win::NamesEqualNoCase(s_.names[e.para], name)) return true;
        if (win::NamesEqualNoCase(s_.formats[e.fmt].charStyle, name)) return true;
      }
    return false;
  }
  return true;  // a style the document defines is in use, as Word reports
}

// --- protection -------------------------------------------------------------------------------
bool Content::IsProtectedAt(std::uint32_t id, long pos) const {
  const Story* st = findStory(id);
  if (!st) return false;
  switch (s_.protection) {
    case kAllowOnlyComments: return st->type != kComments;
    case kAllowOnlyFormFields: {
      int sec = SectionOf(id, pos);
      // A position whose section index is out of range counts as protected.
      return sec < static_cast<int>(s_.sections.size()) ? s_.sections[sec].protectedForForms : true;
    }
    case kAllowOnlyReading: return true;
    default: return false;
  }
}

// Reading-only protection raises LockedForEditing with its own message; any other protection
// raises ProtectedPart.
void Content::CheckWritable(std::uint32_t id, long pos) const {
  if (!IsProtectedAt(id, pos)) return;
  if (s_.protection == kAllowOnlyReading)
    Raise(err::LockedForEditing, "This method or property is not available because the document is locked for editing.");
  Raise(err::ProtectedPart);
}

// --- revisions --------------------------------------------------------------------------------
namespace {
// Initialised from win::UserName on first use. SetUserName replaces it for the rest of the
// process, which changes the author of new revisions and what OwnInsertion accepts.
std::string& UserNameSetting() {
  static std::string name = win::UserName();
  return name;
}
}  // namespace

std::string UserName() { return UserNameSetting(); }
void SetUserName(std::string name) { UserNameSetting() = std::move(name); }

// Slot 0 is an empty entry that is never matched. Matching searches from the newest entry, and
// once 65536 entries exist a new record is not stored and the last index is returned.
std::uint16_t Content::InternRevision(const RevisionInfo& r) {
  auto& all = s_.revisionInfo;
  if (all.empty()) all.emplace_back();
  for (std::size_t k = all.size(); k-- > 1;)
    if (all[k] == r) return static_cast<std::uint16_t>(k);
  if (all.size() > 0xFFFF) return static_cast<std::uint16_t>(all.size() - 1);
  all.push_back(r);
  return static_cast<std::uint16_t>(all.size() - 1);
}

// The time has one-second resolution, so edits by the same author within a second share one
// record.
std::uint16_t Content::RevisionNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
  return InternRevision(RevisionInfo{UserName(), date});
}

// Only a plain insertion by the current user name counts; one already marked deleted does not.
bool Content::OwnInsertion(const Element& e) const {
  const RevisionInfo* r = e.rev == kInserted ? RevisionOf(e.revInfo) : nullptr;
  return r && r->author == UserName();
}

// Groups runs of elements with the same rev, revInfo and delInfo within each story. An
// inserted-then-deleted run reports its deletion record.
std::vector<Content::RevisionView> Content::Revisions() const {
  std::vector<RevisionView> out;
  for (auto& [id, st] : s_.stories) {
    long n = static_cast<long>(st.text.size());
    for (long i = 0; i < n;) {
      const Element& e = st.text[i];
      if (e.rev == kNoRev) {
        ++i;
        continue;
      }
      long j = i;
      while (j < n && st.text[j].rev == e.rev && st.text[j].revInfo == e.revInfo && st.text[j].delInfo == e.delInfo) ++j;
      out.push_back({id, i, j, e.rev, e.rev == kInsertedDeleted ? e.delInfo : e.revInfo});
      i = j;
    }
  }
  return out;
}

// Removes every stretch that accepting (or rejecting) drops (each in one piece, so that a whole
// paragraph takes its shapes along) and settles the other marks.
void Content::SettleRevisions(bool accept) {
  // The ids are copied first because Erase can drop note and text box stories from the map during
  // the loop. Each story is walked from the back, and runs that RevisionDrops selects are erased
  // in one piece, while other revised elements go through SettleKept.
  if (Revisions().empty()) return;
  Touch();
  std::vector<std::uint32_t> ids;
  for (const auto& [id, st] : s_.stories) ids.push_back(id);
  for (std::uint32_t id : ids) {
    if (!s_.stories.count(id)) continue;  // a note or text box gone with its reference
    for (long i = Length(id) - 1; i >= 0; --i) {
      // The story is fetched again on every step because Erase may have changed it.
      const auto& text = std::as_const(s_.stories[id].text);
      if (!RevisionDrops(text[i].rev, accept)) {
        if (text[i].rev != kNoRev) s_.stories[id].text.Change(i, [&](Element& e) { SettleKept(e, accept); });
        continue;
      }
      long j = i;
      while (j > 0 && RevisionDrops(text[j - 1].rev, accept)) --j;
      Erase(id, j, i + 1);
      i = j;
    }
  }
}

void Content::AcceptAllRevisions() { SettleRevisions(true); }
void Content::RejectAllRevisions() { SettleRevisions(false); }

// --- variables --------------------------------------------------------------------------------
const std::string* Content::Variable(std::string_view name) const {
  // Names compare without regard to case; nullptr when the variable is absent.
  for (auto& [k, v] : s_.variables)
    if (win::NamesEqualNoCase(k, name)) return &v;
  return nullptr;
}

// An empty value removes the variable. An unchanged value does not Touch. A new name is appended
// with its case as given, while an existing one keeps its first spelling.
void Content::SetVariable(std::string_view name, std::string value) {
  auto it = std::find_if(s_.variables.begin(), s_.variables.end(),
                         [&](auto& kv) { return win::NamesEqualNoCase(kv.first, name); });
  if (value.empty()) {
    if (it == s_.variables.end()) return;
    Touch();
    s_.variables.erase(it);
    return;
  }
  if (it != s_.variables.end() && it->second == value) return;
  Touch();
  if (it != s_.variables.end()) it->second = std::move(value);
  else s_.variables.emplace_back(std::string(name), std::move(value));
}

}  // namespace office::word
