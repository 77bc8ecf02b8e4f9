// Tables, rows, columns and cells.
#include <algorithm>

#include "internal.h"

namespace office::word {

namespace {

// Scans the story's tables for the one with this id and returns a copy of its view. When no table
// has the id, it raises NotAvailable. Every object in this file looks its table up again through
// this function on each call, so they all start failing once their table is gone.
TableView ViewOf(const Content& c, std::uint32_t story, std::uint32_t table) {
  for (TableView& t : c.Tables(story))
    if (t.id == table) return t;
  Raise(err::NotAvailable, "The object has been deleted.");
}

// Checks the zero-based row and cell indices against this view and raises NoSuchMember when they
// are out of range. Rows can hold different numbers of cells, so an index that is valid in one row
// can fail in another.
const TableView::Cell& CellOf(const TableView& t, int row, int cell) {
  if (row < 0 || row >= static_cast<int>(t.rows.size()) || cell < 0 ||
      cell >= static_cast<int>(t.rows[row].cells.size()))
    Raise(err::NoSuchMember);
  return t.rows[row].cells[cell];
}

// Copies the model's formatting and turns the copy into a cell mark with no revision. It gets a
// fresh id with default CellProps, so each new cell has its own entry in state().cells and does
// not share the model's shading.
Element CellMarkLike(Content& c, const Element& model) {
  Element e = model;
  e.c = kCellMark;
  e.rev = kNoRev;
  std::uint32_t id = c.NewId();
  c.state().cells[id] = CellProps{};
  e.obj = id;
  return e;
}

}  // namespace

std::uint32_t AddTable(Content& c, std::uint32_t story, long at, int rows, int columns) {
  // The limits are 1 to 32767 rows and 1 to 63 columns.
  if (rows < 1 || columns < 1 || rows > 32767 || columns > 63) Raise(err::BadParameter);
  const Story& st = c.story(story);
  // Pulls the position into the story's text. For example, -5 becomes 0, and a position past the
  // end becomes the last element.
  at = std::clamp(at, 0L, static_cast<long>(st.text.size()) - 1);
  // A table is never started inside another table.
  if (st.text[at].table) Raise(err::CommandFailed);
  c.CheckWritable(story, at);
  long ps = c.ParagraphStart(story, at);
  // In mid-paragraph, a paragraph mark splits the paragraph, and the table goes before the second
  // half.
  if (ps != at) {
    c.InsertText(story, at, "\r");
    ++at;
  }
  // The model is the end mark of the paragraph the table goes in front of. It is taken by value
  // after the split, so the insertions below cannot change it.
  const Element mark = c.story(story).text[c.ParagraphEnd(story, at)];
  c.Touch();
  std::uint32_t id = c.NewId();
  TableProps props;
  // Every column starts with preferred width 0.0 and width type 1.
  props.columns.assign(static_cast<std::size_t>(columns), {0.0, 1});
  c.state().tables[id] = props;
  std::vector<Element> els;
  // Each row is its cells' marks followed by one row mark. A 2x3 table gives 3 cell marks, a row
  // mark, 3 cell marks and a row mark, which is 8 elements in all.
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < columns; ++k) {
      Element e = CellMarkLike(c, mark);
      e.table = id;
      els.push_back(e);
    }
    Element rm = mark;
    rm.c = kRowMark;
    rm.table = id;
    // Only cell marks carry an object id here; row marks get 0.
    rm.obj = 0;
    els.push_back(rm);
  }
  // All elements go in with one insertion, in front of the paragraph at at.
  c.InsertElements(story, at, std::move(els));
  return id;
}

void InsertRows(Content& c, std::uint32_t story, std::uint32_t table, int before, int model, int count) {
  TableView t = ViewOf(c, story, table);
  if (t.rows.empty()) Raise(err::NotAvailable);
  // Both indices are zero-based and clamped. A before equal to the row count appends at t.end. In
  // a 3-row table, before=5 becomes 3 (append) and model=-1 becomes 0.
  before = std::clamp(before, 0, static_cast<int>(t.rows.size()));
  model = std::clamp(model, 0, static_cast<int>(t.rows.size()) - 1);
  long at = before < static_cast<int>(t.rows.size()) ? t.rows[before].start : t.end;
  const Story& st = c.story(story);
  std::vector<Element> els;
  // With a count of 0 or less, nothing is built and an empty run is inserted.
  for (int k = 0; k < count; ++k) {
    for (const auto& cell : t.rows[model].cells) {
      // The element at cell.end - 1 is the cell's mark. Each new cell is only a mark copied from
      // it, so new rows come in empty.
      Element e = CellMarkLike(c, st.text[cell.end - 1]);
      auto shade = c.state().cells.find(st.text[cell.end - 1].obj);
      // The model cell's CellProps, shading included, are copied. When the model has no entry, the
      // new cell keeps the defaults from CellMarkLike.
      if (shade != c.state().cells.end()) c.state().cells[e.obj] = shade->second;
      els.push_back(e);
    }
    Element rm = st.text[t.rows[model].end - 1];
    rm.rev = kNoRev;
    rm.obj = c.NewId();  // a row of its own
    els.push_back(rm);
  }
  c.InsertElements(story, at, std::move(els));
}

com::Object NewCellObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, std::uint32_t table,
                          int row, int cell) {
  auto o = std::make_shared<WordObject>("Cell", ctx);
  Content* c = ctx->content.get();
  // The object keeps only row and cell indices, not positions. Each property rebuilds the view, so
  // the cell follows edits by index, and it raises once that index no longer exists.
  auto view = [c, story, table, row, cell]() {
    TableView t = ViewOf(*c, story, table);
    return std::make_pair(t, CellOf(t, row, cell));
  };
  o->Prop("Range", [ctx, view, story](com::Args&) {
    auto [t, cl] = view();
    return com::Variant(NewRange(ctx, story, cl.start, cl.end));
  });
  // RowIndex and ColumnIndex are 1-based and are returned without looking at the table.
  o->Prop("RowIndex", [row](com::Args&) { return com::Variant::Long(row + 1); });
  o->Prop("ColumnIndex", [cell](com::Args&) { return com::Variant::Long(cell + 1); });
  o->Method("Select", [ctx, view, story](com::Args&) -> com::Variant {
    auto [t, cl] = view();
    // The selection stops before the cell mark (cl.end - 1), while Range includes the mark.
    if (auto sel = AsRange(ctx->ActiveSelection())) sel->Set(story, cl.start, cl.end - 1);
    return {};
  });
  o->Method("Delete", [c, view, story](com::Args&) -> com::Variant {
    auto [t, cl] = view();
    c->CheckWritable(story, cl.start);
    // Deletes the whole cell span, mark included. ShiftCells is accepted but not read.
    c->Erase(story, cl.start, cl.end);
    return {};
  }, {"Optional ShiftCells"});
  auto shading = std::make_shared<WordObject>("Shading", ctx);
  shading->Prop("BackgroundPatternColor",
                [c, view](com::Args&) {
                  auto [t, cl] = view();
                  auto it = c->state().cells.find(cl.obj);
                  // A cell with no CellProps entry reports kColorAutomatic.
                  return com::Variant::Long(it == c->state().cells.end() ? kColorAutomatic : it->second.shading);
                },
                [c, view, story](com::Args&, const com::Variant& v) {
                  auto [t, cl] = view();
                  c->CheckWritable(story, cl.start);
                  std::int32_t color = v.ToLong();
                  auto& cells = c->state().cells;
                  auto it = cells.find(cl.obj);
                  // Setting the color a cell already has returns without Touch. Otherwise the
                  // entry is created if it is missing.
                  if (it != cells.end() && it->second.shading == color) return;
                  c->Touch();
                  c->state().cells[cl.obj].shading = color;
                });
  o->Prop("Shading", [shading](com::Args&) { return com::Variant(com::Object(shading)); });
  return com::Object(o);
}

namespace {

// HeadingFormat of rows [first, last] of a table: True when all of them repeat on each page, False
// when none does, wdUndefined between. Set, the rows from the first through them repeat (a row
// below rows that do not repeat cannot).
com::Variant HeadingFormat(Content* c, std::uint32_t table, int first, int last) {
  auto it = c->state().tables.find(table);
  const int heading = it == c->state().tables.end() ? 0 : it->second.headingRows;
  // With headingRows=2: rows [0,1] give -1 (True), [2,3] give 0 (False), and [1,2] give
  // kUndefined.
  if (last < heading) return com::Variant::Long(-1);
  if (first >= heading) return com::Variant::Long(0);
  return com::Variant::Long(kUndefined);
}

void SetHeadingFormat(Content* c, std::uint32_t story, std::uint32_t table, int first, int last, const com::Variant& v) {
  const bool on = v.ToBool();
  TableView t = ViewOf(*c, story, table);
  c->CheckWritable(story, t.start);
  const int had = c->state().tables.count(table) ? c->state().tables.at(table).headingRows : 0;
  int heading = had;
  // Turning rows on only extends the heading block when the range starts inside it or right after
  // it. With had=1, rows 1..2 give 3, but row 3 alone leaves 1.
  if (on && first <= had) heading = std::max(had, last + 1);
  // Turning rows off cuts the block at the first row of the range. With had=3, turning off row 1
  // leaves 1.
  if (!on && first < had) heading = first;
  // The block never counts more rows than the table has. When nothing changes, no Touch is made.
  heading = std::min(heading, static_cast<int>(t.rows.size()));
  if (heading == had) return;
  c->Touch();
  c->state().tables[table].headingRows = heading;
}

}  // namespace

com::Object NewRowObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, std::uint32_t table, int row) {
  auto o = std::make_shared<WordObject>("Row", ctx);
  Content* c = ctx->content.get();
  // As with cells, the row is held by index and bounds-checked on every access.
  auto view = [c, story, table, row]() {
    TableView t = ViewOf(*c, story, table);
    if (row < 0 || row >= static_cast<int>(t.rows.size())) Raise(err::NoSuchMember);
    return t;
  };
  o->Prop("Range", [ctx, view, story, row](com::Args&) {
    TableView t = view();
    return com::Variant(NewRange(ctx, story, t.rows[row].start, t.rows[row].end));
  });
  o->Prop("Index", [row](com::Args&) { return com::Variant::Long(row + 1); });
  o->Prop("HeadingFormat", [c, table, row](com::Args&) { return HeadingFormat(c, table, row, row); },
          [c, story, table, row](com::Args&, const com::Variant& v) { SetHeadingFormat(c, story, table, row, row, v); });
  o->Prop("Cells", [ctx, view, story, table, row](com::Args&) {
    // The Cells collection lists the row's cells again each time it is enumerated, using the
    // current view.
    auto cells = NewCollection(ctx, "Cells", [ctx, view, story, table, row] {
      std::vector<com::Object> out;
      TableView t = view();
      for (std::size_t k = 0; k < t.rows[row].cells.size(); ++k)
        out.push_back(NewCellObject(ctx, story, table, row, static_cast<int>(k)));
      return out;
    });
    return com::Variant(com::Object(cells));
  });
  o->Method("Delete", [c, view, story, row](com::Args&) -> com::Variant {
    TableView t = view();
    c->CheckWritable(story, t.rows[row].start);
    c->EraseRows(story, t.rows[row].start, t.rows[row].end);
    return {};
  });
  o->Method("Select", [ctx, view, story, row](com::Args&) -> com::Variant {
    TableView t = view();
    // A row is selected through its row mark, unlike a cell, which stops before its own mark.
    if (auto sel = AsRange(ctx->ActiveSelection())) sel->Set(story, t.rows[row].start, t.rows[row].end);
    return {};
  });
  return com::Object(o);
}

namespace {

com::Object RowsOf(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, std::uint32_t table, int first,
                   int last, bool whole) {
  Content* c = ctx->content.get();
  // With whole set, last is ignored and the final row is read at call time, so rows added later
  // are included. Otherwise the zero-based range [first, last] is fixed.
  auto rows = NewCollection(ctx, "Rows", [ctx, c, story, table, first, last, whole] {
    std::vector<com::Object> out;
    TableView t = ViewOf(*c, story, table);
    int l = whole ? static_cast<int>(t.rows.size()) - 1 : last;
    for (int r = first; r <= l; ++r) out.push_back(NewRowObject(ctx, story, table, r));
    return out;
  });
  rows->Method("Add", [c, story, table](com::Args& a) -> com::Variant {
    TableView t = ViewOf(*c, story, table);
    int n = static_cast<int>(t.rows.size());
    int before = n;
    if (!a.IsMissing(0)) {
      com::Object r = a[0].ToObject();
      // BeforeRow's Index is 1-based. With no argument, the row is appended.
      before = r.Get("Index").ToLong() - 1;
    }
    // The new row copies the row it goes in front of, or the last row when appending. For example,
    // with 3 rows and BeforeRow index 2, before=1 and model=1.
    InsertRows(*c, story, table, before, std::min(before, n - 1), 1);
    return {};
  }, {"Optional BeforeRow"});
  auto span = [c, story, table, first, last, whole] {
    const int l = whole ? static_cast<int>(ViewOf(*c, story, table).rows.size()) - 1 : last;
    return std::make_pair(first, l);
  };
  rows->Prop("HeadingFormat", [c, table, span](com::Args&) { return HeadingFormat(c, table, span().first, span().second); },
             [c, story, table, span](com::Args&, const com::Variant& v) {
               SetHeadingFormat(c, story, table, span().first, span().second, v);
             });
  rows->Method("Delete", [c, story, table, first, last, whole](com::Args&) -> com::Variant {
    TableView t = ViewOf(*c, story, table);
    int l = whole ? static_cast<int>(t.rows.size()) - 1 : last;
    c->CheckWritable(story, t.rows[first].start);
    // One erase runs from the first row's start to the last row's end.
    c->EraseRows(story, t.rows[first].start, t.rows[l].end);
    return {};
  });
  return com::Object(rows);
}

com::Object ColumnObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, std::uint32_t table, int col) {
  auto o = std::make_shared<WordObject>("Column", ctx);
  Content* c = ctx->content.get();
  // The pair is (preferred width, width type). Using operator[] creates the table's props if they
  // are missing, and the columns vector grows with {0.0, 1} entries up to col, so reading a column
  // can add state.
  auto props = [c, table, col]() -> std::pair<double, int>& {
    auto& cols = c->state().tables[table].columns;
    if (col >= static_cast<int>(cols.size())) cols.resize(static_cast<std::size_t>(col) + 1, {0.0, 1});
    return cols[static_cast<std::size_t>(col)];
  };
  o->Prop("Index", [col](com::Args&) { return com::Variant::Long(col + 1); });
  o->Prop("PreferredWidth", [props](com::Args&) { return com::Variant(static_cast<float>(props().first)); },
          [c, props](com::Args&, const com::Variant& v) {
            double w = v.ToDouble();
            if (props().first == w) return;
            c->Touch();
            props().first = w;
            // Setting a preferred width while the type is 1 switches the type to 3. Types 2 and 3
            // are kept.
            if (props().second == 1) props().second = 3;
          });
  o->Prop("PreferredWidthType", [props](com::Args&) { return com::Variant::Long(props().second); },
          [c, props](com::Args&, const com::Variant& v) {
            int k = v.ToLong();
            // The width type must be between 1 and 3.
            if (k < 1 || k > 3) Raise(err::BadParameter);
            if (props().second == k) return;
            c->Touch();
            props().second = k;
          });
  o->Prop("Width", [props](com::Args&) { return com::Variant(static_cast<float>(props().first)); },
          [c, props](com::Args&, const com::Variant& v) {
            c->Touch();
            // Width always marks a change, even for the same value, and forces type 3.
            props() = {v.ToDouble(), 3};
          });
  o->Prop("Cells", [ctx, c, story, table, col](com::Args&) {
    return com::Variant(com::Object(NewCollection(ctx, "Cells", [ctx, c, story, table, col] {
      std::vector<com::Object> out;
      TableView t = ViewOf(*c, story, table);
      // Rows with fewer cells are skipped, so a column of a non-uniform table can list fewer cells
      // than there are rows.
      for (std::size_t r = 0; r < t.rows.size(); ++r)
        if (col < static_cast<int>(t.rows[r].cells.size()))
          out.push_back(NewCellObject(ctx, story, table, static_cast<int>(r), col));
      return out;
    })));
  });
  return com::Object(o);
}

}  // namespace

com::Object NewTableObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, std::uint32_t table) {
  auto o = std::make_shared<WordObject>("Table", ctx);
  Content* c = ctx->content.get();
  o->Prop("Range", [ctx, c, story, table](com::Args&) {
    TableView t = ViewOf(*c, story, table);
    return com::Variant(NewRange(ctx, story, t.start, t.end));
  });
  // Table.Rows is the whole-table form of RowsOf, so first and last are not used.
  o->Prop("Rows", [ctx, story, table](com::Args&) { return com::Variant(RowsOf(ctx, story, table, 0, 0, true)); });
  o->Prop("Columns", [ctx, c, story, table](com::Args&) {
    return com::Variant(com::Object(NewCollection(ctx, "Columns", [ctx, c, story, table] {
      std::vector<com::Object> out;
      int n = ViewOf(*c, story, table).ColumnCount();
      for (int k = 0; k < n; ++k) out.push_back(ColumnObject(ctx, story, table, k));
      return out;
    })));
  });
  o->Method("Cell", [ctx, c, story, table](com::Args& a) -> com::Variant {
    int r = a.Long(0) - 1, k = a.Long(1) - 1;
    // The 1-based arguments are checked now, so bad indices raise here rather than on the cell's
    // first use.
    CellOf(ViewOf(*c, story, table), r, k);
    return NewCellObject(ctx, story, table, r, k);
  }, {"Row As Long", "Column As Long"});
  o->Method("Select", [ctx, c, story, table](com::Args&) -> com::Variant {
    TableView t = ViewOf(*c, story, table);
    if (auto sel = AsRange(ctx->ActiveSelection())) sel->Set(story, t.start, t.end);
    return {};
  });
  o->Method("Delete", [c, story, table](com::Args&) -> com::Variant {
    TableView t = ViewOf(*c, story, table);
    c->CheckWritable(story, t.start);
    c->EraseRows(story, t.start, t.end);
    return {};
  });
  // Reading AllowAutoFit also creates default props for the table through operator[].
  o->Prop("AllowAutoFit", [c, table](com::Args&) { return Bool(c->state().tables[table].allowAutoFit); },
          [c, table](com::Args&, const com::Variant& v) {
            bool b = v.ToBool();
            if (c->state().tables[table].allowAutoFit == b) return;
            c->Touch();
            c->state().tables[table].allowAutoFit = b;
          });
  // NestingLevel is always 1, since AddTable refuses to start a table inside one.
  o->Prop("NestingLevel", [](com::Args&) { return com::Variant::Long(1); });
  o->Prop("Uniform", [c, story, table](com::Args&) {
    TableView t = ViewOf(*c, story, table);
    for (const auto& r : t.rows)
      if (r.cells.size() != t.rows.front().cells.size()) return Bool(false);
    return Bool(true);
  });
  return com::Object(o);
}

com::Object TablesIn(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, long start, long end) {
  Content* c = ctx->content.get();
  // A range that starts at 0 and reaches the story's length takes every table without searching.
  bool whole = start == 0 && end >= c->Length(story);
  // The tables touching [start, end) now: one run of the story's tables, which are in order and apart.
  struct Run {
    std::shared_ptr<const std::vector<TableView>> all;
    std::size_t first = 0, count = 0;
  };
  const Content* view = c;
  // The run is recomputed for every count and item, so the collection follows edits.
  auto run = [view, story, start, end, whole] {
    Run r;
    r.all = view->TableIndex(story);
    if (whole) {
      r.count = r.all->size();
      return r;
    }
    // An empty range is widened by one, so a caret inside a table still finds it. With tables
    // [0,10), [20,30) and [40,50) and a range [25,25), e=26. from lands on the second table, the
    // first with end > 25. to lands on the third, the first with start >= 26. So count is 1.
    long e = std::max(end, start + 1);
    auto from = std::partition_point(r.all->begin(), r.all->end(), [start](const TableView& t) { return t.end <= start; });
    auto to = std::partition_point(from, r.all->end(), [e](const TableView& t) { return t.start < e; });
    r.first = static_cast<std::size_t>(from - r.all->begin());
    r.count = static_cast<std::size_t>(to - from);
    return r;
  };
  auto tables = NewCollection(ctx, "Tables", IndexedItems{[run] { return static_cast<long>(run().count); },
                                                          [ctx, story, run](long i) {
                                                            Run r = run();
                                                            return NewTableObject(ctx, story, (*r.all)[r.first + static_cast<std::size_t>(i)].id);
                                                          }});
  tables->Method("Add", [ctx, c](com::Args& a) -> com::Variant {
    RangeObject* r = AsRange(a[0].ToObject());
    if (!r) Raise(com::err::TypeMismatch);
    std::uint32_t story = r->story();
    long at = r->start();
    // The range's content is deleted first, and the table then goes in at the old start. Behavior
    // arguments are not read.
    c->Delete(story, r->start(), r->end());
    std::uint32_t id = AddTable(*c, story, at, a.Long(1), a.Long(2));
    TableView t = ViewOf(*c, story, id);
    // Afterwards the passed range collapses to the table's start.
    r->SetRange(t.start, t.start);
    return NewTableObject(ctx, story, id);
  }, {"Range As Object", "NumRows As Long", "NumColumns As Long", "Optional DefaultTableBehavior",
      "Optional AutoFitBehavior"});
  return com::Object(tables);
}

com::Object CellsIn(const std::shared_ptr<DocContext>& ctx, RangeObject* r) {
  Content* c = ctx->content.get();
  std::uint32_t story = r->story();
  // An empty range is widened by one. The table is the one containing the range's start.
  long s = r->start(), e = std::max(r->end(), r->start() + 1);
  auto t = c->TableAt(story, s);
  if (!t) Raise(err::NotAvailable);
  std::vector<std::pair<int, int>> picked;
  for (std::size_t row = 0; row < t->rows.size(); ++row)
    for (std::size_t k = 0; k < t->rows[row].cells.size(); ++k) {
      const auto& cl = t->rows[row].cells[k];
      bool lastOfRow = k + 1 == t->rows[row].cells.size();
      // The last cell of a row counts up to the row end, so a range over the row mark picks that
      // cell. Picked pairs are (row, cell) in document order.
      long ce = lastOfRow ? t->rows[row].end : cl.end;
      if (ce > s && cl.start < e) picked.emplace_back(static_cast<int>(row), static_cast<int>(k));
    }
  std::uint32_t table = t->id;
  bool selection = r->isSelection();
  auto cells = NewCollection(ctx, "Cells", [ctx, story, table, picked] {
    std::vector<com::Object> out;
    for (auto [row, k] : picked) out.push_back(NewCellObject(ctx, story, table, row, k));
    return out;
  });
  cells->Method("Merge", [ctx, c, story, table, picked, selection](com::Args&) -> com::Variant {
    // With fewer than two cells, Merge does nothing. All cells must share one row.
    if (picked.size() < 2) return {};
    int row = picked.front().first;
    for (auto& p : picked)
      if (p.first != row) Raise(err::CommandFailed, "Only cells of one row can be merged here.");
    TableView t = ViewOf(*c, story, table);
    c->CheckWritable(story, t.rows[row].start);
    // The merged cell holds each non-empty cell's text as paragraphs, ending with the first cell's mark.
    const Story& st = c->story(story);
    const auto& firstCell = t.rows[row].cells[picked.front().second];
    const auto& lastCell = t.rows[row].cells[picked.back().second];
    Element firstMark = st.text[firstCell.end - 1];
    std::vector<Element> merged;
    for (auto [r0, k] : picked) {
      const auto& cl = t.rows[row].cells[k];
      // A cell holding only its mark adds nothing. For the cells "ab", "" and "c", the result is
      // a, b, a paragraph mark, c, then the first cell's mark.
      if (cl.end - cl.start <= 1) continue;
      if (!merged.empty()) {
        // The separator is a paragraph mark with that cell's formatting, and it carries no object
        // id.
        Element pm = st.text[cl.end - 1];
        pm.c = kParaMark;
        pm.obj = 0;
        merged.push_back(pm);
      }
      merged.insert(merged.end(), st.text.begin() + cl.start, st.text.begin() + cl.end - 1);
    }
    merged.push_back(firstMark);
    long from = firstCell.start, to = lastCell.end;
    c->Touch();
    for (auto [r0, k] : picked)
      if (k != picked.front().second) c->state().cells.erase(st.text[t.rows[row].cells[k].end - 1].obj);
    long size = static_cast<long>(merged.size());
    // Everything from the first cell's start to the last cell's end is replaced by the merged run.
    c->ReplaceElements(story, from, to, std::move(merged));
    // The selection is left over the merged cell.
    if (selection)
      if (auto sel = AsRange(ctx->ActiveSelection())) sel->Set(story, from, from + size);
    return {};
  }, {"Optional MergeTo"});
  return com::Object(cells);
}

com::Object RowsIn(const std::shared_ptr<DocContext>& ctx, RangeObject* r) {
  Content* c = ctx->content.get();
  auto t = c->TableAt(r->story(), r->start());
  if (!t) Raise(err::NotAvailable);
  int r1 = 0, r2 = 0, k = 0;
  // Row r1 holds the range's start, and r2 holds its last element. When the end cannot be located,
  // the rows run through the table's last row, and r2 is never below r1.
  Content::Locate(*t, r->start(), &r1, &k);
  if (!Content::Locate(*t, std::max(r->start(), r->end() - 1), &r2, &k)) r2 = static_cast<int>(t->rows.size()) - 1;
  return RowsOf(ctx, r->story(), t->id, r1, std::max(r1, r2), false);
}

}  // namespace office::word
