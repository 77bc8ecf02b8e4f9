// The Selection's own members: movement by unit, typing, rows of tables.
#include <algorithm>

#include "internal.h"

namespace office::word {

namespace {

// One step right from an insertion point: over a character, a cell's end jumps into the next cell.
long StepRight(const Story& st, long p) {
  // The clamp keeps the point on the story's final element without passing it. With 10 elements, p
  // = 9 or more returns 9.
  long last = static_cast<long>(st.text.size()) - 1;
  if (p >= last) return last;
  // After the step, row marks are skipped so the point doesn't rest on one. The loop stops at the
  // final element even if that element is a row mark.
  ++p;
  while (p < last && st.text[p].c == kRowMark) ++p;
  return p;
}

// This mirrors StepRight. It clamps at 0 and skips row marks backwards, but it can still stop on a
// row mark at position 0.
long StepLeft(const Story& st, long p) {
  if (p <= 0) return 0;
  --p;
  while (p > 0 && st.text[p].c == kRowMark) --p;
  return p;
}

// The next or previous cell of the table at pos: {row, cell}; false at the table's edge.
bool NeighbourCell(const TableView& t, int row, int cell, int dir, int* outRow, int* outCell) {
  // It walks in direction dir. When the column index leaves the row, it moves to the next row in
  // that direction and takes that row's first cell (forward) or last cell (backward). Example:
  // three cells in row 0, cell 2, dir 1 gives {1, 0}.
  int r = row, c = cell + dir;
  while (r >= 0 && r < static_cast<int>(t.rows.size())) {
    if (c >= 0 && c < static_cast<int>(t.rows[r].cells.size())) {
      *outRow = r;
      *outCell = c;
      return true;
    }
    r += dir;
    if (r < 0 || r >= static_cast<int>(t.rows.size())) break;
    // A row with no cells fails the check below, so the loop passes on to the row after it.
    c = dir > 0 ? 0 : static_cast<int>(t.rows[r].cells.size()) - 1;
    if (c >= 0 && c < static_cast<int>(t.rows[r].cells.size())) {
      *outRow = r;
      *outCell = c;
      return true;
    }
  }
  // Reached only when the walk runs past the first or last row.
  return false;
}

}  // namespace

void RangeObject::addTableMembers() {
  auto self = this;
  Method("SelectRow", [self](com::Args&) -> com::Variant {
    Content& c = self->content();
    auto t = c.TableAt(self->story(), self->start());
    if (!t) Raise(err::NotAvailable);
    int r1 = 0, r2 = 0, cell = 0;
    Content::Locate(*t, self->start(), &r1, &cell);
    // It uses end - 1 so that an end sitting exactly on a row boundary doesn't pull in the
    // following row. The max keeps a collapsed range on its own position. If that position isn't
    // in the table, the selection stays within the start row.
    if (!Content::Locate(*t, std::max(self->start(), self->end() - 1), &r2, &cell)) r2 = r1;
    // The max keeps the span ordered even if the end was located in an earlier row.
    self->SetRange(t->rows[r1].start, t->rows[std::max(r1, r2)].end);
    return {};
  });
  Method("SelectCell", [self](com::Args&) -> com::Variant {
    // The cell around the start is selected, whatever the selection's end.
    auto [s, e] = ExpandSpan(self->content(), self->story(), self->start(), self->start(), kCell);
    self->SetRange(s, e);
    return {};
  });
  // This builds the handlers for both methods: below adds rows after the last selected row, and
  // above adds them before the first.
  auto insertRows = [self](bool below) {
    return [self, below](com::Args& a) -> com::Variant {
      Content& c = self->content();
      int count = a.IsMissing(0) ? 1 : a.Long(0);
      // A missing count means one row. Zero or negative counts are rejected before the table is
      // touched.
      if (count < 1) Raise(err::BadParameter);
      auto t = c.TableAt(self->story(), self->start());
      if (!t) Raise(err::NotAvailable);
      int r1 = 0, r2 = 0, cell = 0;
      Content::Locate(*t, self->start(), &r1, &cell);
      if (!Content::Locate(*t, std::max(self->start(), self->end() - 1), &r2, &cell)) r2 = r1;
      r2 = std::max(r1, r2);
      // before is the index the first new row takes. Example: rows 1 to 2 selected, below, count 2
      // gives before = 3, and the new rows are 3 and 4.
      int before = below ? r2 + 1 : r1;
      InsertRows(c, self->story(), t->id, before, below ? r2 : r1, count);
      // The table is fetched again by its start because the insertion shifted every later
      // position, so t's rows are out of date.
      auto t2 = c.TableAt(self->story(), t->start);
      self->SetRange(t2->rows[before].start, t2->rows[before + count - 1].end);
      return {};
    };
  };
  Method("InsertRowsBelow", insertRows(true), {"Optional NumRows"});
  Method("InsertRowsAbove", insertRows(false), {"Optional NumRows"});
}

void RangeObject::addSelection() {
  auto self = this;
  Prop("Type", [self](com::Args&) {
    Content& c = self->content();
    // It returns 1 when collapsed, 7 for a single picture element, and 5 when the range begins at
    // a row start and ends at a row end of the table at its start. Everything else is 2.
    if (self->start() == self->end()) return com::Variant::Long(1);
    const Story& st = c.story(self->story());
    if (self->end() - self->start() == 1 && st.text[self->start()].c == kPicture) return com::Variant::Long(7);
    auto t = c.TableAt(self->story(), self->start());
    if (t) {
      // The start row and end row don't need to be the same row, so several whole rows also count
      // as 5.
      for (const auto& row : t->rows)
        if (row.start == self->start()) {
          for (const auto& r2 : t->rows)
            if (r2.end == self->end()) return com::Variant::Long(5);
        }
    }
    return com::Variant::Long(2);
  });
  // Moves the active end to p, extending or not.
  auto moveTo = [self](long p, bool extend) {
    // A collapsing move always leaves the end active.
    if (!extend) {
      self->startActive = false;
      self->SetRange(p, p);
      return;
    }
    // The anchor is the end that isn't active.
    long anchor = self->startActive ? self->end() : self->start();
    // Moving past the anchor flips which end is active. Example: range 10 to 20 with the end
    // active and p = 5 gives range 5 to 10 with the start active.
    if (p < anchor) {
      self->SetRange(p, anchor);
      self->startActive = true;
    } else {
      self->SetRange(anchor, p);
      self->startActive = false;
    }
  };
  auto active = [self] { return self->startActive ? self->start() : self->end(); };
  auto keyTo = [self, moveTo, active](bool home) {
    return [self, moveTo, active, home](com::Args& a) -> com::Variant {
      Content& c = self->content();
      int unit = a.IsMissing(0) ? kLine : a.Long(0);
      // Extend applies only when the second argument is exactly 1.
      bool extend = a.Long(1) == 1;
      long from = active();
      long p = from;
      long len = c.Length(self->story());
      switch (unit) {
        // End of story stops one short of the length, on the story's last position.
        case kStory: p = home ? 0 : len - 1; break;
        case kLine:
        case kParagraph: {
          long ps = c.ParagraphStart(self->story(), from);
          long pe = c.ParagraphEnd(self->story(), from);
          if (unit == kLine) {
            long line = (from - ps) / 90;
            p = home ? ps + line * 90 : std::min(pe, ps + (line + 1) * 90);
          } else {
            p = home ? ps : pe;
          }
          break;
        }
        case kRow:
        case kColumn: {
          auto t = c.TableAt(self->story(), from);
          if (!t) Raise(err::NotAvailable);
          int row = 0, cell = 0;
          Content::Locate(*t, from, &row, &cell);
          if (unit == kRow) {
            const auto& r = t->rows[row];
            // End stops one position before the last cell's end.
            p = home ? r.cells.front().start : r.cells.back().end - 1;
          } else {
            // For a column, the scan starts from the first row (Home) or the last row (End) and
            // moves inward to the first row that has the current cell index. If none has it, the
            // current row is used.
            int rr = home ? 0 : static_cast<int>(t->rows.size()) - 1;
            while (rr >= 0 && rr < static_cast<int>(t->rows.size()) &&
                   cell >= static_cast<int>(t->rows[rr].cells.size()))
              rr += home ? 1 : -1;
            if (rr < 0 || rr >= static_cast<int>(t->rows.size())) rr = row;
            // The index is clamped to the chosen row's last cell.
            const auto& cl = t->rows[rr].cells[std::min<std::size_t>(cell, t->rows[rr].cells.size() - 1)];
            p = home ? cl.start : cl.end - 1;
          }
          break;
        }
        default: Raise(err::BadParameter);
      }
      // The return value is the absolute distance the active end moved.
      long moved = p - from;
      moveTo(p, extend);
      return com::Variant::Long(static_cast<int>(moved < 0 ? -moved : moved));
    };
  };
  Method("HomeKey", keyTo(true), {"Optional Unit", "Optional Extend"});
  Method("EndKey", keyTo(false), {"Optional Unit", "Optional Extend"});
  auto move = [self, moveTo, active](int dir) {
    return [self, moveTo, active, dir0 = dir](com::Args& a) -> com::Variant {
      int dir = dir0;
      Content& c = self->content();
      int unit = a.IsMissing(0) ? kCharacter : a.Long(0);
      long count = a.IsMissing(1) ? 1 : a.Long(1);
      bool extend = a.Long(2) == 1;
      // A negative count turns into a positive count in the opposite direction.
      if (count < 0) {
        count = -count;
        dir = -dir;
      }
      const Story& st = c.story(self->story());
      long moved = 0;
      // Cell moves step from neighbour to neighbour starting at the selection's start. Each step
      // selects the target cell up to one before its end, or widens the range to cover it when
      // extending.
      if (unit == kCell) {
        long pos = self->start();
        for (long k = 0; k < count; ++k) {
          auto t = c.TableAt(self->story(), pos);
          if (!t) {
            // Outside a table, only the first step raises. A later step just ends the loop.
            if (k == 0) Raise(err::NotAvailable);
            break;
          }
          int row = 0, cell = 0, nr = 0, nc = 0;
          Content::Locate(*t, pos, &row, &cell);
          // Movement stops at the table's edge, and the return value counts only the cells
          // actually reached.
          if (!NeighbourCell(*t, row, cell, dir, &nr, &nc)) break;
          const auto& target = t->rows[nr].cells[nc];
          self->startActive = false;
          if (extend) self->SetRange(std::min(self->start(), target.start), std::max(self->end(), target.end - 1));
          else self->SetRange(target.start, target.end - 1);
          pos = target.start;
          ++moved;
        }
        return com::Variant::Long(static_cast<int>(moved));
      }
      long p = active();
      // Collapsing a selection uses up one unit of count. Example: range 10 to 20 with MoveRight,
      // count 1 puts the point at 20, leaves count 0 and returns 1.
      if (!extend && self->start() != self->end()) {
        // A first move collapses the selection to its edge.
        p = dir > 0 ? self->end() : self->start();
        --count;
        ++moved;
        if (p >= static_cast<long>(st.text.size())) p = static_cast<long>(st.text.size()) - 1;
      }
      for (long k = 0; k < count; ++k) {
        long q = p;
        switch (unit) {
          case kCharacter: q = dir > 0 ? StepRight(st, p) : StepLeft(st, p); break;
          case kWord:
          case kSentence:
          case kParagraph:
          case kLine: {
            // A line unit moves by whole paragraphs.
            int u = unit == kLine ? kParagraph : unit;
            if (dir > 0) {
              auto units = UnitsOf(c, self->story(), p, p, u);
              // Forward movement goes to the end of the first unit found at p, clamped to the last
              // position.
              q = units.empty() ? p : units.front().second;
              if (q >= static_cast<long>(st.text.size())) q = static_cast<long>(st.text.size()) - 1;
            } else {
              long s = ExpandSpan(c, self->story(), p, p, u).first;
              // Backward movement goes to the start of the unit holding p. If p already is that
              // start, it goes to the start of the unit before it.
              q = s < p ? s : (p > 0 ? ExpandSpan(c, self->story(), p - 1, p - 1, u).first : 0);
            }
            break;
          }
          case kRow: {
            auto t = c.TableAt(self->story(), p);
            if (!t) Raise(err::NotAvailable);
            int row = 0, cell = 0;
            Content::Locate(*t, p, &row, &cell);
            int nr = row + dir;
            // Off the table's first or last row, q stays p, and the check below ends the loop.
            if (nr < 0 || nr >= static_cast<int>(t->rows.size())) break;
            q = t->rows[nr].cells.front().start;
            break;
          }
          case kStory: q = dir > 0 ? static_cast<long>(st.text.size()) - 1 : 0; break;
          default: Raise(err::BadParameter);
        }
        // When nothing moves, the loop stops early, so moved can be smaller than count.
        if (q == p) break;
        p = q;
        ++moved;
      }
      moveTo(p, extend);
      return com::Variant::Long(static_cast<int>(moved));
    };
  };
  Method("MoveRight", move(1), {"Optional Unit", "Optional Count", "Optional Extend"});
  Method("MoveLeft", move(-1), {"Optional Unit", "Optional Count", "Optional Extend"});
  // Up and down share the left and right handlers, so their default unit is also a character.
  Method("MoveDown", move(1), {"Optional Unit", "Optional Count", "Optional Extend"});
  Method("MoveUp", move(-1), {"Optional Unit", "Optional Count", "Optional Extend"});
  // the insertion point goes after what was typed (before the cell mark a selected cell keeps)
  auto type = [self](const std::string& text) {
    const long n = self->ReplaceText(text);
    self->SetRange(self->start() + n, self->start() + n);
  };
  Method("TypeText",
         [type](com::Args& a) -> com::Variant {
           type(a.String(0));
           return {};
         },
         {"Text As String"});
  Method("TypeParagraph", [type](com::Args&) -> com::Variant {
    type("\r");
    return {};
  });
  Method("TypeBackspace", [self](com::Args&) -> com::Variant {
    Content& c = self->content();
    long s = self->start(), e = self->end();
    // A collapsed backspace deletes the element before it, and nothing at position 0. A non-empty
    // selection is deleted whole.
    if (s == e && s > 0) --s;
    c.Delete(self->story(), s, e);
    self->SetRange(s, s);
    return {};
  });
  Method("EscapeKey", [self](com::Args&) -> com::Variant {
    // Escape only makes the end active. The range itself isn't changed.
    self->startActive = false;
    return {};
  });
}

}  // namespace office::word
