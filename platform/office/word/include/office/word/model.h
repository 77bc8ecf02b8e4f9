// The Word text model: stories of characters, each character with its formatting, paragraph marks with
// their paragraph style, tables as cell and row marks in the text, and the document's collections
// (styles, variables, bookmarks, notes, fields, pictures, shapes, revisions, protection, undo).
//
// A story is one flat sequence of positions, as Word counts them. A paragraph ends with a paragraph
// mark, the last paragraph of a table cell with an end-of-cell mark, a table row with an end-of-row
// mark; a story always ends with a paragraph mark. Fields, pictures and note references take one
// position each.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "office/word/chunked.h"
#include "office/word_constants.h"

namespace office::word {

// Position codes beside ordinary characters.
constexpr char32_t kParaMark = 13;
constexpr char32_t kCellMark = 7;
constexpr char32_t kRowMark = 0xF0007;      // end of a table row (text "\r\a" as a cell's)
constexpr char32_t kPageBreak = 12;
constexpr char32_t kSectionBreak = 0xF000C;  // text "\f"
constexpr char32_t kLineBreak = 11;
constexpr char32_t kPicture = 1;
constexpr char32_t kNoteRef = 2;
constexpr char32_t kField = 0xF0013;  // a field: its result is its text

// Story types (WdStoryType).
enum StoryType : int {
  kMainText = wdMainTextStory,
  kFootnotes = wdFootnotesStory,
  kEndnotes = wdEndnotesStory,
  kComments = wdCommentsStory,
  kTextFrame = wdTextFrameStory,
  kEvenPagesHeader = wdEvenPagesHeaderStory,
  kPrimaryHeader = wdPrimaryHeaderStory,
  kEvenPagesFooter = wdEvenPagesFooterStory,
  kPrimaryFooter = wdPrimaryFooterStory,
  kFirstPageHeader = wdFirstPageHeaderStory,
  kFirstPageFooter = wdFirstPageFooterStory,
};

// Automatic colour (wdColorAutomatic) and Word's "mixed" value (wdUndefined).
constexpr std::int32_t kColorAutomatic = wdColorAutomatic;
constexpr std::int32_t kUndefined = wdUndefined;

// The most room between letters a font takes, either way (points).
constexpr double kMaxLetterSpacing = 1584;

// Direct or style font formatting; an unset member is inherited.
struct Font {
  std::optional<std::string> name;
  std::optional<double> size;
  std::optional<bool> bold, italic, hidden;
  std::optional<std::int32_t> color;
  std::optional<int> underline;  // WdUnderline
  std::optional<bool> smallCaps;  // lower-case letters drawn as smaller capitals
  std::optional<double> spacing;  // points between letters (Font.Spacing): added after each, fewer where negative
  bool operator==(const Font&) const = default;
  bool Empty() const {
    return !name && !size && !bold && !italic && !hidden && !color && !underline && !smallCaps && !spacing;
  }
  // Members set in other override this one's.
  void Overlay(const Font& other);
};

// The formatting of one position: a character style and direct font.
struct CharFormat {
  std::string charStyle;  // "" : the paragraph's (Default Paragraph Font)
  Font font;
  // The file's automatic text style it was read from ("" none): written again as it was while the
  // style and font are what was read from it, so what the model does not read survives.
  std::string fileStyle;
  bool operator==(const CharFormat&) const = default;
};

// One level of a list style (text:list-level-style-number, -bullet or -image).
struct ListLevel {
  enum Kind : int { kNumber = 0, kBullet = 1, kPicture = 2 };
  int kind = kNumber;
  std::string format = "1";     // style:num-format: "1", "a", "A", "i", "I", "" (no number)
  bool letterSync = false;      // style:num-letter-sync: aa, bb after z
  std::string prefix, suffix;   // style:num-prefix, style:num-suffix
  std::string pattern;          // the whole label with %1% ... %10% for the levels' numbers, or ""
  std::string bullet;           // text:bullet-char (UTF-8)
  int start = 1;                // text:start-value
  int displayLevels = 1;        // text:display-levels
  double indent = 0, hanging = 0;  // points: where the text starts, and how far left of it the label
  bool operator==(const ListLevel&) const = default;
};

// A list style (text:list-style): ten levels.
struct ListStyle {
  std::string name;  // style:name as in the file
  std::vector<ListLevel> levels;
  bool automatic = false;  // an automatic style of the file
  bool operator==(const ListStyle&) const = default;
};

// A list: the paragraphs numbered together (one text:list and those that continue it).
struct List {
  std::uint32_t id = 0;
  std::string style;  // its list style's name
  std::string xmlId;  // the file's xml:id of its first text:list, or ""
  bool outline = false;  // the headings numbered by the outline style (text:h by outline level)
  bool operator==(const List&) const = default;
};

// A tab stop (points from the paragraph's left edge; WdTabAlignment 0 left, 1 center, 2 right,
// 3 decimal; WdTabLeader 0 spaces, 1 dots, 2 dashes, 3 lines).
struct TabStop {
  double position = 0;
  int alignment = 0;
  int leader = 0;
  auto operator<=>(const TabStop&) const = default;
};

// The room of a paragraph: the space above and below it and its indents from the column's left and
// right edges and of its first line (points); an unset one is its style's (or its base's), else 0.
struct ParaSpacing {
  std::optional<double> before, after, left, right, firstLine;
  bool operator==(const ParaSpacing&) const = default;
};

// How a paragraph breaks across pages: the fewest of its lines left at the foot of a page (orphans)
// and taken to the top of the next (widows), whether it goes to the page the paragraph after it
// starts on, and whether its lines stay on one page; an unset one is its style's (or its base's),
// else none.
struct ParaKeeps {
  std::optional<int> widows, orphans;
  std::optional<bool> withNext, together;
  bool operator==(const ParaKeeps&) const = default;
};

// What a paragraph mark carries beyond its style and alignment: the list it is in and its level,
// and the file's automatic paragraph style it was read from.
struct ParaExtra {
  std::uint32_t list = 0;  // List::id, 0 none
  int level = 0;           // 1 to 10 in a list
  int restart = -1;        // the number it restarts its level at (text:start-value), -1 none
  bool unnumbered = false; // a list header: in the list, without a number
  // The file's automatic paragraph style, the paragraph style and alignment it meant: written again
  // while the paragraph still has those.
  std::string fileStyle, fileParent;
  std::uint8_t fileAlign = 0;
  std::vector<TabStop> tabs;  // its own tab stops (none: its style's)
  // Its own line spacing (WdLineSpacing; -1 its style's) and the spacing's points (of a multiple,
  // 12 a line); a page break before or after it, as other programs keep page breaks.
  int lineRule = -1;
  double lineSpacing = 0;
  bool breakBefore = false, breakAfter = false;
  ParaSpacing spacing;  // its own
  ParaKeeps keeps;      // its own
  bool operator==(const ParaExtra&) const = default;
};

// Revision marks of a position: a bit for inserted, one for deleted (another author's insertion
// that the user deleted has both).
enum Rev : std::uint8_t { kNoRev = 0, kInserted = 1, kDeleted = 2, kInsertedDeleted = 3 };

// Who made a revision and when.
struct RevisionInfo {
  std::string author;
  std::string date;  // local time, "2024-03-01T10:15:00"
  bool operator==(const RevisionInfo&) const = default;
};

// The name new revisions take (Application.UserName): the account's name until set.
std::string UserName();
void SetUserName(std::string name);

struct Element {
  char32_t c = kParaMark;
  std::uint32_t fmt = 0;    // index into State::formats
  std::uint32_t para = 0;   // paragraph style (index into State::names), read at paragraph ends
  std::uint32_t table = 0;  // table id, 0 outside tables
  std::uint32_t obj = 0;    // id of the object of a field, picture, note reference, cell or section
  Rev rev = kNoRev;
  std::uint8_t align = 0;   // at a paragraph end: its own WdParagraphAlignment + 1; 0 the style's
  std::uint16_t extra = 0;  // at a paragraph end: its list membership and file style (State::extras), 0 none
  std::uint16_t revInfo = 0;  // of a revision: who and when (State::revisionInfo), 0 unknown
  std::uint16_t delInfo = 0;  // of a deleted insertion: who deleted it and when
  bool IsParagraphEnd() const { return c == kParaMark || c == kCellMark || c == kRowMark; }
  bool operator==(const Element&) const = default;
};

// Accepting (or rejecting) a position's revision: whether it goes, and the marks it keeps if not
// (a rejected deletion of an insertion leaves the insertion).
inline bool RevisionDrops(Rev r, bool accept) { return accept ? (r & kDeleted) != 0 : r == kInserted; }
inline void SettleKept(Element& e, bool accept) {
  e.rev = !accept && e.rev == kInsertedDeleted ? kInserted : kNoRev;
  e.delInfo = 0;
}

// A chunk of a story's positions held compactly: the characters as 16-bit units (those wider in a
// list beside them), the rest of each position as runs of positions that carry the same. Positions
// are given by value and changed through Set.
class ElementChunk {
 public:
  ElementChunk() = default;
  explicit ElementChunk(const std::vector<Element>& items) : ElementChunk(items.data(), items.size()) {}
  ElementChunk(const Element* items, std::size_t n) { Insert(0, items, n); }

  std::size_t size() const { return chars_.size(); }
  Element Get(std::size_t i) const {
    Element e = runs_[RunOf(i)].e;
    const char16_t u = chars_[i];
    e.c = u == kWide ? WideAt(i) : u;
    return e;
  }
  void Set(std::size_t i, const Element& e);
  void push_back(const Element& e) {
    const auto at = static_cast<std::uint32_t>(chars_.size());
    PushChar(at, e.c);
    if (runs_.empty() || !SameBesideChar(runs_.back().e, e)) runs_.push_back(Run{at, e});
  }
  void Insert(std::size_t at, const Element* items, std::size_t n);
  void Erase(std::size_t a, std::size_t b);
  ElementChunk Slice(std::size_t a, std::size_t b) const;
  void Append(const ElementChunk& other);
  template <typename F>
  void Visit(std::size_t a, std::size_t b, F& f) const {
    if (a >= b) return;
    std::size_t r = RunOf(a);
    Element e = runs_[r].e;
    std::size_t next = r + 1 < runs_.size() ? runs_[r + 1].from : size();
    auto wide =
        std::lower_bound(wide_.begin(), wide_.end(), a, [](const auto& w, std::size_t p) { return w.first < p; });
    for (std::size_t i = a; i < b; ++i) {
      if (i == next) {
        e = runs_[++r].e;
        next = r + 1 < runs_.size() ? runs_[r + 1].from : size();
      }
      const char16_t u = chars_[i];
      e.c = u == kWide ? (wide++)->second : u;
      f(std::as_const(e));
    }
  }
  // Gives back the room kept for growth.
  void ShrinkToFit() {
    chars_.shrink_to_fit();
    wide_.shrink_to_fit();
    runs_.shrink_to_fit();
  }

 private:
  static constexpr char16_t kWide = 0xFFFF;  // the character is in wide_
  struct Run {
    std::uint32_t from;  // the first position the run covers; the next run's from ends it
    Element e;           // what its positions carry beside the character (e.c is not read)
  };
  static bool SameBesideChar(const Element& a, const Element& b) {
    return a.fmt == b.fmt && a.para == b.para && a.table == b.table && a.obj == b.obj && a.rev == b.rev &&
           a.align == b.align && a.extra == b.extra && a.revInfo == b.revInfo && a.delInfo == b.delInfo;
  }
  std::size_t RunOf(std::size_t i) const {
    std::size_t h = hint_;
    if (h < runs_.size() && runs_[h].from <= i) {
      if (h + 1 == runs_.size() || runs_[h + 1].from > i) return h;
      if (runs_[h + 1].from <= i && (h + 2 == runs_.size() || runs_[h + 2].from > i)) return hint_ = h + 1;
    }
    return hint_ = RunSearch(i);
  }
  std::size_t RunSearch(std::size_t i) const;
  char32_t WideAt(std::size_t i) const;
  void PushChar(std::uint32_t at, char32_t c) {
    if (c < kWide) {
      chars_.push_back(static_cast<char16_t>(c));
    } else {
      chars_.push_back(kWide);
      wide_.emplace_back(at, c);
    }
  }
  void SetChar(std::size_t i, char32_t c);
  // Makes a run start at position p (when p is inside the chunk).
  void Split(std::size_t p);
  // Joins neighbouring runs that carry the same and drops empty ones.
  void Tidy();

  std::vector<char16_t> chars_;
  std::vector<std::pair<std::uint32_t, char32_t>> wide_;  // position, character; by position
  std::vector<Run> runs_;                                 // by from; the first from 0
  mutable std::size_t hint_ = 0;                          // the run last found
};

// A story's positions, shared in chunks with the undo records' copies.
using StoryText = ChunkedSeq<Element, ElementChunk>;

struct Story {
  int type = kMainText;
  std::uint32_t owner = 0;  // section index of a header/footer, note id of a note
  StoryText text;
  // A header or footer the reader made where the file had none (see HeaderFooterLeftOut).
  bool added = false;
};

enum StyleType : int {
  kParagraphStyle = wdStyleTypeParagraph,
  kCharacterStyle = wdStyleTypeCharacter,
  kTableStyle = wdStyleTypeTable,
  kListStyle = wdStyleTypeList,
};

struct Style {
  std::string name;
  int type = kParagraphStyle;
  std::string base;  // "" when based on nothing
  bool builtIn = false;
  Font font;
  std::optional<int> alignment;  // WdParagraphAlignment; unset: the base style's
  std::optional<std::vector<TabStop>> tabs;  // unset: the base style's
  // Line spacing (WdLineSpacing and points, as ParaExtra's); unset: the base style's.
  std::optional<std::pair<int, double>> lineSpacing;
  bool breakBefore = false, breakAfter = false;  // its paragraphs start (end) a page
  ParaSpacing spacing;
  ParaKeeps keeps;
  bool operator==(const Style&) const = default;
};

struct Field {
  std::string code;    // without the field braces, e.g. " DOCVARIABLE Client "
  std::string result;
  // The file's element it was read from (a hyperlink, a page number, another field of the file), as
  // XML, and the code and result it stood for: written again as it was while they are unchanged.
  std::string xml = {}, xmlCode = {}, xmlResult = {};
  bool operator==(const Field&) const = default;
};

struct Picture {
  std::string source;  // file it was taken from
  std::string data;    // file bytes (embedded)
  double width = 0, height = 0;  // points
  bool operator==(const Picture&) const = default;
};

struct Shape {
  std::uint32_t id = 0;
  std::string name;
  int type = 13;  // MsoShapeType: 13 picture, 17 text box
  std::uint32_t textStory = 0;  // a text box's story
  double width = 0, height = 0;
  bool visible = true;
  int wrapType = 3;  // WdWrapType: 3 in front of text
  Picture picture;
  double left = 0, top = 0;
  std::uint32_t anchorStory = 0;
  long anchor = 0;
  bool operator==(const Shape&) const = default;
};

struct Note {
  std::uint32_t id = 0;
  int type = kEndnotes;  // kFootnotes, kEndnotes, kComments, kTextFrame
  std::uint32_t story = 0;
  std::string author;  // comments
  // The file's text:id of the note and its citation (the text:label of a mark of its own, else
  // the number as the file showed it), written back while the note is the same note.
  std::string xmlId, citation, label;
  bool operator==(const Note&) const = default;
};

struct Bookmark {
  std::string name;
  std::uint32_t story = 0;
  long start = 0, end = 0;
  bool operator==(const Bookmark&) const = default;
};

struct TableProps {
  bool allowAutoFit = true;
  // Preferred width per column (points or percent) and its WdPreferredWidthType (1 auto, 2 percent,
  // 3 points).
  std::vector<std::pair<double, int>> columns;
  int headingRows = 0;  // its first rows repeated at the top of each page it runs onto
  bool operator==(const TableProps&) const = default;
};

struct CellProps {
  std::int32_t shading = kColorAutomatic;
  bool operator==(const CellProps&) const = default;
};

struct Section {
  bool protectedForForms = true;
  // Header and footer stories by story type; absent when the section has none of that kind.
  std::map<int, std::uint32_t> headersFooters;
  // PageSetup: the first page and even pages take their own header and footer stories.
  bool differentFirstPage = false, oddAndEvenPages = false;
  // PageSetup in points: the page's size (its orientation says which side is the longer one), the
  // margins, the header's distance from the page's top edge and the footer's from its bottom edge.
  double pageWidth = 612, pageHeight = 792;
  int orientation = wdOrientPortrait;
  double topMargin = 72, bottomMargin = 72, leftMargin = 72, rightMargin = 72;
  double headerDistance = 36, footerDistance = 36;
  // The room other programs keep between the header and the body, and between the body and the
  // footer (points; 0 in Word's own documents).
  double headerSpacing = 0, footerSpacing = 0;
  int start = wdSectionNewPage;  // WdSectionStart: where the section begins after the break before it
  // Header and footer story types that show the previous section's (LinkToPrevious).
  std::set<int> linked;
  // A first page whose page style has margins of its own (another program's first page style,
  // followed by the page style of the rest): its margins and header and footer room, in points.
  struct FirstPage {
    double topMargin = 72, bottomMargin = 72, headerDistance = 36, footerDistance = 36;
    double headerSpacing = 0, footerSpacing = 0;
    bool operator==(const FirstPage&) const = default;
  };
  std::optional<FirstPage> firstPage;
  // The file's page styles (master pages) the section was read from: the one its pages take and
  // the one its first page takes before it (empty when none).
  std::string masterPage, firstMasterPage;
  bool operator==(const Section&) const = default;
};

// Protection types (WdProtectionType).
constexpr int kNoProtection = wdNoProtection;
constexpr int kAllowOnlyRevisions = wdAllowOnlyRevisions;
constexpr int kAllowOnlyComments = wdAllowOnlyComments;
constexpr int kAllowOnlyFormFields = wdAllowOnlyFormFields;
constexpr int kAllowOnlyReading = wdAllowOnlyReading;

// Everything an undo record restores. A record is a copy of the state: the stories' text shares its
// unchanged chunks with the state (see ChunkedSeq), and the collections its edit left as they were
// are left empty in it.
struct State {
  std::map<std::uint32_t, Story> stories;  // 1 is the main text
  std::vector<CharFormat> formats;         // 0 is the plain format
  std::vector<std::string> names;          // paragraph style names; 0 is "Normal"
  std::vector<Style> styles;
  std::vector<std::pair<std::string, std::string>> variables;
  std::vector<Bookmark> bookmarks;
  std::map<std::uint32_t, Field> fields;
  std::map<std::uint32_t, Picture> pictures;
  std::map<std::uint32_t, CellProps> cells;
  std::map<std::uint32_t, TableProps> tables;
  std::map<std::uint32_t, Note> notes;  // by note id; its reference holds the id in obj
  std::vector<Section> sections;        // one per section; obj of a section break is its index
  std::vector<Shape> shapes;
  std::vector<ParaExtra> extras;        // 0 is none (Element::extra)
  std::vector<ListStyle> listStyles;
  std::vector<List> lists;              // in the order they were made
  std::vector<RevisionInfo> revisionInfo;  // 0 is unknown (Element::revInfo)
  int protection = kNoProtection;
  std::string password;  // salted hash of the protection password, "" for none
  bool trackRevisions = false, showRevisions = true, printRevisions = true;
  std::uint32_t nextId = 2;
};

// Whether a section's header or footer of a story type shows the previous section's
// (LinkToPrevious); the first section has none to follow.
bool LinkedToPrevious(const State& s, int section, int storyType);

constexpr std::uint32_t kMainStory = 1;

// A live position in a story that follows edits (Ranges, the Selection).
struct Span {
  std::uint32_t story = kMainStory;
  long start = 0, end = 0;
};

// One table as the text shows it.
struct TableView {
  std::uint32_t id = 0;
  long start = 0, end = 0;  // end: after its last row mark
  struct Cell {
    long start = 0, end = 0;  // end: after the cell mark
    std::uint32_t obj = 0;
  };
  struct Row {
    long start = 0, end = 0;  // end: after the row mark
    std::vector<Cell> cells;
  };
  std::vector<Row> rows;
  int ColumnCount() const;
};

struct KeptFile;

// The document's content with its undo list. Every change goes through a member here.
class Content {
 public:
  Content();
  // What the file last read held beyond the model, for the writer to keep (null for none).
  std::shared_ptr<const KeptFile> kept;
  // The state to change: the collections' cache is dropped (see UnitIndex).
  State& state() {
    DropCaches();
    return s_;
  }
  const State& state() const { return s_; }

  // Called after every change of content, style, field, variable, revision switch or protection
  // (the host's Saved).
  std::function<void()> onChanged;

  // --- transactions and undo: every changing call of the object model is one undo record
  class Edit {
   public:
    explicit Edit(Content& c);
    ~Edit();
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;

   private:
    Content& c_;
  };
  // Records the state before the first change of the current call. Every mutation calls it; a new
  // record clears the redo list.
  void Touch();
  // Undo puts back the state before the last `times` records, Redo the state an Undo took back;
  // false when fewer records than times were there (those there are taken).
  bool Undo(int times);
  bool Redo(int times);
  // A change that is no undo record (protection, revision switches).
  void MarkChanged() { Changed(); }
  void UndoClear() {
    undo_.clear();
    redo_.clear();
    if (custom_) {
      custom_->undo.clear();
      custom_->redo.clear();
    }
  }
  // A custom record (Application.UndoRecord): the records made between its start and its end become
  // one record. Undo and Redo inside it reach only its own records; when none is left at its end (all
  // undone), the undo and redo lists are as they were at its start. Starts and ends nest.
  void StartCustomRecord();
  void EndCustomRecord();
  int CustomRecordLevel() const { return custom_ ? custom_->level : 0; }
  std::size_t UndoCount() const { return undo_.size(); }
  std::size_t RedoCount() const { return redo_.size(); }
  // The contents of the process not yet freed (Application.KitraLiveDocuments).
  static long LiveCount();

  // --- live spans
  std::shared_ptr<Span> Track(Span s);
  void Untrack(const std::shared_ptr<Span>& s);

  // --- stories
  Story& story(std::uint32_t id);  // to change: drops the index, as state()
  const Story* findStory(std::uint32_t id) const;
  std::uint32_t AddStory(int type, std::uint32_t owner);
  long Length(std::uint32_t story) const;
  // The text of [start, end) as the object model shows it (cell marks as CR + Chr(7)).
  std::string Text(std::uint32_t story, long start, long end) const;
  static void AppendText(std::string& out, const Element& e, const State& s);

  // --- formats
  std::uint32_t Intern(const CharFormat& f);
  std::uint32_t InternName(std::string_view styleName);
  // The index of a paragraph extra (0 for none; 0 also when the table is full).
  std::uint16_t InternExtra(const ParaExtra& x);
  const ParaExtra& Extra(const Element& e) const {
    return e.extra < s_.extras.size() ? s_.extras[e.extra] : s_.extras.front();
  }
  const List* FindList(std::uint32_t id) const;
  const ListStyle* FindListStyle(std::string_view name) const;

  // --- lists: the number of each list paragraph of a story, as the list's style labels it
  struct ListNumber {
    long mark = 0;            // the paragraph's mark
    std::uint32_t list = 0;
    int level = 1;            // 1 to 10
    int value = 0;            // its number at its level (0 for none)
    std::string label;        // ListString: "1.", "a)", "1.2.", the bullet; "" unnumbered
    int kind = ListLevel::kNumber;
  };
  std::shared_ptr<const std::vector<ListNumber>> ListIndex(std::uint32_t story) const;
  // The number of the paragraph whose mark is at `mark`, or null outside lists.
  std::optional<ListNumber> ListNumberAt(std::uint32_t story, long mark) const;
  const CharFormat& Format(const Element& e) const { return s_.formats[e.fmt]; }
  const std::string& ParaStyle(const Element& e) const { return s_.names[e.para]; }

  // --- edits. Insert raises 5485 into a protected part. Positions are clamped to the story.
  // Inserts UTF-8 text (CR starts a paragraph, LF is dropped after CR) with the format of the
  // position it goes to; returns the count of positions inserted.
  long InsertText(std::uint32_t story, long at, std::string_view utf8);
  long InsertElements(std::uint32_t story, long at, std::vector<Element> els);
  // Deletes [start, end) except marks that cannot go (cell and row marks, the story's last mark,
  // paragraph marks inside a table cell... and of a partly selected table). Returns the count deleted.
  long Delete(std::uint32_t story, long start, long end);
  // Puts elements in place of [start, end) as they are (their objects stay), no checks.
  void ReplaceElements(std::uint32_t story, long start, long end, std::vector<Element> els);
  // Puts each replacement's elements in place of its [start, end) in one pass (sorted, apart; none
  // holding a paragraph end or a note reference); fields and pictures that go are dropped.
  struct Replacement {
    long start, end;
    std::vector<Element> els;
  };
  void ReplaceRanges(std::uint32_t story, const std::vector<Replacement>& reps);
  // Removes [start, end) wholly (tables, rows), no checks. Floating shapes whose anchor paragraph
  // lies wholly inside go with it.
  void Erase(std::uint32_t story, long start, long end);
  // Removes whole rows or tables as Erase does; under tracked changes marks them deleted instead
  // (what this call inserted itself goes at once).
  void EraseRows(std::uint32_t story, long start, long end);
  // Removes a story (a note's, a text box's, a header's) with the shapes anchored in it.
  void DropStory(std::uint32_t story);
  void SetCharFormat(std::uint32_t story, long start, long end,
                     const std::function<void(CharFormat&)>& change);
  // Paragraph style of every paragraph touching [start, end); their own alignment goes.
  void SetParagraphStyle(std::uint32_t story, long start, long end, const std::string& style);
  // Paragraph end at or after pos, start of the paragraph holding pos.
  long ParagraphEnd(std::uint32_t story, long pos) const;
  long ParagraphStart(std::uint32_t story, long pos) const;

  // --- structure
  std::vector<TableView> Tables(std::uint32_t story) const;
  // The tables starting in [from, to), from a position outside a table or at its start.
  std::vector<TableView> Tables(std::uint32_t story, long from, long to) const;
  // The table holding pos (nullopt outside tables).
  std::optional<TableView> TableAt(std::uint32_t story, long pos) const;
  // Row and cell index (0-based) of pos in a table view.
  static bool Locate(const TableView& t, long pos, int* row, int* cell);
  // Page of a position as the print layout places it (a note's: of its reference; a header's: 1).
  int PageOf(std::uint32_t story, long pos) const;
  int PageCount() const;
  // What printing puts on each page: the header the page takes (its section's first-page, even-pages
  // or primary one), the page's main text and the footer, each as text with CR between paragraphs,
  // PAGE and NUMPAGES fields as the page's number and the count; hidden text only when printHidden,
  // deleted revisions only when PrintRevisions is on.
  std::vector<std::string> PrintedPages(bool printHidden) const;
  int SectionOf(std::uint32_t story, long pos) const;

  // --- styles
  Style* FindStyle(std::string_view name);  // case-insensitive, as Word's Styles(name)
  const Style* FindStyle(std::string_view name) const;
  // Effective font of a position: style chain of its paragraph, its character style, direct font.
  Font EffectiveFont(std::uint32_t story, long pos) const;
  // The same of a format (index into formats) in a paragraph of a style (index into names).
  Font EffectiveFormatFont(std::uint32_t para, std::uint32_t fmt) const;
  bool StyleInUse(const std::string& name) const;

  // --- protection: raises 5485 when story/pos is in a protected part, 4605 anywhere in a document
  // protected for reading only
  void CheckWritable(std::uint32_t story, long pos) const;
  bool IsProtectedAt(std::uint32_t story, long pos) const;

  // --- revisions
  void AcceptAllRevisions();
  void RejectAllRevisions();
  // Revision stretches: {story, start, end, kind, who and when}; a deleted insertion is one
  // deletion, by who deleted it.
  struct RevisionView {
    std::uint32_t story;
    long start, end;
    Rev kind;
    std::uint16_t info = 0;
  };
  // The index of who made a revision and when (0 for none; the last when the table is full), and
  // the one of a revision made now by the user.
  std::uint16_t InternRevision(const RevisionInfo& r);
  std::uint16_t RevisionNow();
  const RevisionInfo* RevisionOf(std::uint16_t info) const {
    return info && info < s_.revisionInfo.size() ? &s_.revisionInfo[info] : nullptr;
  }
  std::vector<RevisionView> Revisions() const;
  // Whether a position is an insertion of the user's (Application.UserName), which a tracked
  // deletion removes; another author's is marked deleted.
  bool OwnInsertion(const Element& e) const;

  // --- fields
  std::string FieldResult(const Field& f) const;  // DOCVARIABLE, DATE, MACROBUTTON display
  void UpdateField(std::uint32_t id);

  // --- variables
  const std::string* Variable(std::string_view name) const;
  void SetVariable(std::string_view name, std::string value);  // "" removes it

  // --- the collections' cache, made at its first use and dropped at every change (Touch, Undo, the
  // end of an Edit that changed something, and every non-const state() or story()); what a caller
  // took stays as it was. A Story& held from before the cache was asked for must be taken again
  // before it is changed.
  using UnitSpans = std::vector<std::pair<long, long>>;
  // A story's paragraphs (not those a row mark ends), words or sentences (wdParagraph, wdWord,
  // wdSentence) as [start, end) pairs in order.
  std::shared_ptr<const UnitSpans> UnitIndex(std::uint32_t story, int unit) const;
  // A story's tables, as Tables(story) gives them.
  std::shared_ptr<const std::vector<TableView>> TableIndex(std::uint32_t story) const;
  // Positions and object ids of a story's fields (kField) or inline pictures (kPicture), in order.
  using ObjectSpots = std::vector<std::pair<long, std::uint32_t>>;
  std::shared_ptr<const ObjectSpots> ObjectIndex(std::uint32_t story, char32_t kind) const;
  // The bookmarks' names in the collection's order (by name, ignoring case).
  std::shared_ptr<const std::vector<std::string>> BookmarkOrder() const;

  std::uint32_t NewId() { return s_.nextId++; }
  // Empty primary header and footer stories of a section where it has none of its own and does not
  // show the previous section's.
  void AddPrimaryHeaders(int section);

 private:
  // Applies a change of positions to the live spans, bookmarks and shape anchors of a story.
  void MovePositions(std::uint32_t story, const std::function<void(long&)>& map);
  void Shift(std::uint32_t story, long at, long count);
  void Shrink(std::uint32_t story, long start, long end);
  void DropShapes(const std::function<bool(const Shape&)>& goes);
  // After `count` section breaks went, from the one ending section `first`: each section they ended
  // merges into the section after it.
  void MergeSections(int first, int count);
  void SettleRevisions(bool accept);
  void Changed();
  void DropCaches() const {
    if (!caches_.empty()) caches_.clear();
    bookmarkOrder_.reset();
    pagination_.reset();
  }
  struct StoryCache;
  StoryCache& CacheOf(const Story& st, std::uint32_t id) const;
  State s_;
  mutable std::map<std::uint32_t, std::shared_ptr<StoryCache>> caches_;
  mutable std::shared_ptr<const std::vector<std::string>> bookmarkOrder_;
  // The print layout's pages of the main text, made at the first question about pages.
  struct Pagination;
  mutable std::shared_ptr<const Pagination> pagination_;
  const Pagination& Paginated() const;
  // Spans kept where the story still has them after Undo or Redo.
  void ClampSpans();
  struct Record {
    State state;      // before the record's edit (after it, on the redo list)
    std::uint32_t same = 0;  // collections the edit did not change, left empty in state
    bool trimmed = false;
  };
  // Empties the collections of a finished record that the state still has as they were.
  void Trim(Record& r);
  // Puts the record's state in place; the record then holds the state it replaced.
  void Exchange(Record& r);
  std::vector<Record> undo_, redo_;
  struct Custom {
    std::vector<Record> undo, redo;  // the lists outside the record
    Record before;                   // the state at its start
    int level = 1;
  };
  std::optional<Custom> custom_;
  int depth_ = 0;
  bool touched_ = false;
  std::vector<std::weak_ptr<Span>> spans_;
  struct Live {
    Live();
    Live(const Live&);
    Live& operator=(const Live&) = default;
    ~Live();
  } live_;
};

// UTF-8 <-> code points.
std::u32string Decode(std::string_view utf8);
std::string Encode(std::u32string_view text);

// The host's error numbers.
namespace err {
constexpr long NoSuchMember = 5941;       // the requested member of the collection does not exist
constexpr long CommandFailed = 4198;
constexpr long NotAvailable = 4605;       // this method or property is not available
constexpr long ProtectedPart = 5485;      // an action on a protected part of the document
constexpr long FileNotFound = 5174;
constexpr long CannotDelete = 5253;       // nothing that can be deleted
constexpr long BadParameter = 5843;       // one of the values passed is out of range
constexpr long BadReplaceCode = 5692;     // a special character the Replace With text cannot hold
constexpr long NoSuchName = 5834;         // item with the specified name does not exist
constexpr long NameInUse = 5173;          // a style or variable of that name exists
constexpr long NoSuchVariable = 5825;     // object has been deleted
constexpr long BadFileName = 5152;        // not a valid file name
constexpr long BadPassword = 5485;
constexpr long FileCorrupt = 5792;       // the file appears to be corrupted
constexpr long ProtectedDocument = 4605;
constexpr long LockedForEditing = 4605;  // a document protected for reading only
}  // namespace err
[[noreturn]] void Raise(long number, std::string description = {});

}  // namespace office::word
