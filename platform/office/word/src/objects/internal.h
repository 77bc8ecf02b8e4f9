// Shared pieces of the object model's implementation.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content_rules.h"
#include "office/word/objects.h"

namespace office::word {

// Units (WdUnits).
enum Unit : int {
  kCharacter = wdCharacter, kWord = wdWord, kSentence = wdSentence, kParagraph = wdParagraph, kLine = wdLine,
  kStory = wdStory, kColumn = wdColumn, kRow = wdRow, kCell = wdCell, kTable = wdTable,
};

using Items = std::function<std::vector<com::Object>()>;
// A collection that makes only the item asked for: its count, and its item at a 0-based place.
struct IndexedItems {
  std::function<long()> count;
  std::function<com::Object(long)> item;
};

// A collection: Count, Item(index) (5941 out of range; a text index goes to byName), default
// member Item, For Each over a snapshot of the items.
std::shared_ptr<WordObject> NewCollection(const std::shared_ptr<DocContext>& ctx, std::string typeName,
                                          Items items,
                                          std::function<com::Object(const std::string&)> byName = {});
std::shared_ptr<WordObject> NewCollection(const std::shared_ptr<DocContext>& ctx, std::string typeName,
                                          IndexedItems items,
                                          std::function<com::Object(const std::string&)> byName = {});

// The fields or inline pictures (kind kField, kPicture) of a story at [start, end) as they are at each
// call (end -1: to the story's end), each item made by make from its object id.
IndexedItems ObjectsIn(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, long start, long end,
                       char32_t kind, com::Object (*make)(const std::shared_ptr<DocContext>&, std::uint32_t));

// Range and Selection: one class, the selection with its movements.
class RangeObject : public WordObject {
 public:
  RangeObject(std::shared_ptr<DocContext> ctx, Span span, bool selection);
  ~RangeObject() override;
  Span& span() {
    Follow();
    return *span_;
  }
  std::uint32_t story() const { return span_->story; }
  long start() const {
    Follow();
    return span_->start;
  }
  long end() const {
    Follow();
    return span_->end;
  }
  // The range is a paragraph of a Paragraphs collection: it is always the whole paragraph its
  // start is in, whatever is typed, replaced or deleted in it.
  void FollowParagraph() { paragraph_ = true; }
  void Set(std::uint32_t story, long start, long end);
  void SetRange(long start, long end) { Set(span_->story, start, end); }
  bool isSelection() const { return selection_; }
  bool startActive = false;  // the active end of an extended selection
  CharFormat pending;         // formatting for the next typing at an insertion point
  bool hasPending = false;
  // Replaces the range's text (never removing cell or row marks) and leaves it over the new text;
  // a range that ended with a cell's or row's end mark still ends with it. Returns the count of
  // positions inserted.
  long ReplaceText(const std::string& text);
  // The range's paragraphs, sentences, words, characters as [start, end) pairs.
  std::vector<std::pair<long, long>> Units(int unit) const;
  com::Object FindObject();

 private:
  void addCommon();
  void addSelection();
  void addTableMembers();
  void Follow() const;
  std::shared_ptr<Span> span_;
  bool selection_;
  bool paragraph_ = false;
  com::Object find_;
};

std::shared_ptr<RangeObject> MakeRange(const std::shared_ptr<DocContext>& ctx, std::uint32_t story,
                                       long start, long end);
RangeObject* AsRange(const com::Object& o);

// Units of [a, b) of a story as a run of the story's index (characters without one).
struct UnitRun {
  std::shared_ptr<const Content::UnitSpans> all;
  std::size_t first = 0, count = 0;
  std::pair<long, long> operator[](std::size_t i) const;
};
UnitRun UnitRunOf(const Content& c, std::uint32_t story, long a, long b, int unit);
// Units of [a, b) of a story (paragraphs, words, sentences, characters touching it) and the
// unit around a span (Expand).
std::vector<std::pair<long, long>> UnitsOf(const Content& c, std::uint32_t story, long a, long b, int unit);
std::pair<long, long> ExpandSpan(const Content& c, std::uint32_t story, long s, long e, int unit);

// Objects of the collections.
com::Object NewStyleObject(const std::shared_ptr<DocContext>& ctx, const std::string& name);
com::Object NewTableObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, std::uint32_t table);
com::Object NewCellObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, std::uint32_t table,
                          int row, int cell);
com::Object NewRowObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, std::uint32_t table, int row);
com::Object NewFieldObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t field);
com::Object NewInlineShapeObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t picture);
com::Object NewFindObject(const std::shared_ptr<DocContext>& ctx, RangeObject* owner);
// The Font of a range (direct formatting) or of a style.
com::Object NewRangeFont(const std::shared_ptr<DocContext>& ctx, RangeObject* owner);
com::Object NewStyleFont(const std::shared_ptr<DocContext>& ctx, const std::string& style);

// Collections of a range (tables, cells, rows, fields, inline shapes in it).
com::Object TablesIn(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, long start, long end);
com::Object CellsIn(const std::shared_ptr<DocContext>& ctx, RangeObject* r);
com::Object RowsIn(const std::shared_ptr<DocContext>& ctx, RangeObject* r);
com::Object FieldsIn(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, long start, long end);
com::Object InlineShapesIn(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, long start, long end,
                           bool document);
com::Object StylesCollection(const std::shared_ptr<DocContext>& ctx);
com::Object VariablesCollection(const std::shared_ptr<DocContext>& ctx);
com::Object BookmarksCollection(const std::shared_ptr<DocContext>& ctx);
// Endnotes (kEndnotes), Footnotes (kFootnotes), Comments (kComments).
com::Object NotesCollection(const std::shared_ptr<DocContext>& ctx, int type);
com::Object ShapesCollection(const std::shared_ptr<DocContext>& ctx);
com::Object RevisionsCollection(const std::shared_ptr<DocContext>& ctx);
// The document's sections; those from span's first to its last (indices from 0) where given.
com::Object SectionsCollection(const std::shared_ptr<DocContext>& ctx, std::function<std::pair<int, int>()> span = {});
// Adds a table of rows x columns at a position (splitting its paragraph); returns the table id.
std::uint32_t AddTable(Content& c, std::uint32_t story, long at, int rows, int columns);
// Inserts rows before row index `before` (count, copying the cell formats of row `model`).
void InsertRows(Content& c, std::uint32_t story, std::uint32_t table, int before, int model, int count);
// Inserts a picture from a file at a position; returns the picture id. Raises 5152 when unreadable.
std::uint32_t InsertPicture(Content& c, std::uint32_t story, long at, const std::string& file, bool link);
// The style given as a name or a Style object; raises 5834 when the document lacks it.
std::string StyleNameOf(Content& c, const com::Variant& v);
// Applies a style to a range: a paragraph style to its paragraphs, a character style to its text.
void ApplyStyle(Content& c, std::uint32_t story, long start, long end, const std::string& style);
// The style of a range: a character style over all of it, else the one paragraph style; "" when mixed.
std::string StyleOfRange(const Content& c, std::uint32_t story, long start, long end);
// The text of a variable-holding field, a date, a macro button.
void UpdateFieldsIn(Content& c, std::uint32_t story, long start, long end);

// The alignment of the paragraphs touching [start, end) (wdUndefined when mixed).
int RangeAlignment(const Content& c, std::uint32_t story, long start, long end);
// Gives the paragraphs touching [start, end) an alignment of their own (raises where protected).
void SetRangeAlignment(Content& c, std::uint32_t story, long start, long end, int alignment);
// The results of the fields Word updates when it prints: DATE, TIME and FILENAME (the document's
// name, with \p its full name). Not an edit to undo.
void UpdatePrintedFields(Content& c, const std::string& name, const std::string& fullName);
// Alignment, ParagraphFormat and Format of a range; ParagraphFormat of a style.
void AddParagraphFormatMembers(RangeObject& r);
com::Object NewStyleParagraphFormat(const std::shared_ptr<DocContext>& ctx, const std::string& style);

// PageSetup of a section (section -1: of the whole document).
com::Object NewPageSetup(const std::shared_ptr<DocContext>& ctx, int section);

// The ListFormat of a range and the document's Lists.
void AddListFormatMembers(RangeObject& r);
com::Object ListsCollection(const std::shared_ptr<DocContext>& ctx);
// The paragraphs of [start, end) of a story that are list paragraphs: in a list, or of a style that
// is a list style or whose name begins with "List".
std::vector<std::pair<long, long>> ListParagraphsOf(const Content& c, std::uint32_t story, long start, long end);

// VB Boolean / Word's Long tri-state.
inline com::Variant Bool(bool b) { return com::Variant(b); }

}  // namespace office::word
