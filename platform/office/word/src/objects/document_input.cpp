// A person at the document window: the mouse and the keys, through the model's own editing.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "find_dialog.h"
#include "internal.h"
#include "office/word/document_widget.h"
#include "page_layout.h"
#include "vb/clipboard.h"
#include "win/clipboard.h"

namespace office::word {

using namespace layout;

namespace {

// The line of a paragraph holding a text index.
QTextLine LineAt(const Paragraph& p, long pos) {
  // IndexOf maps a document position to an index into the shaped text. Clamping to textSize() - 1
  // puts a position at the paragraph's end (its mark) on the last line, and the max with 0 covers
  // a shaped text of size zero, where textSize() - 1 is -1.
  const int at = std::min(p.IndexOf(pos), p.textSize() - 1);
  return p.shaped->lineForTextPosition(std::max(at, 0));
}

// The text this process put on the clipboard last, position by position with its formats, for a
// paste that keeps them as Word does: valid while the clipboard is as the copy left it.
struct CopiedText {
  // One kept character. paraStyle and align are filled only when the character ends a paragraph,
  // which matches PasteCopiedFormats: it applies them only to paragraph ends.
  struct Position {
    char32_t c = 0;
    CharFormat format;
    std::string paraStyle;  // of a paragraph mark
    std::uint8_t align = 0;
  };
  // The clipboard's sequence number, read right after this copy set the clipboard text. A paste
  // compares it with the current number, so any later change to the clipboard makes the kept
  // positions unused.
  win::DWORD sequence = 0;
  std::vector<Position> positions;
  std::vector<Style> styles;  // those the positions use, for a document without them
};
// There is one instance per process, built on first use. KeepCopied replaces it as a whole, and
// PasteCopiedFormats only reads it.
CopiedText& Copied() {
  static CopiedText copied;
  return copied;
}

// Keeps [s, e) of the main text with its formats; text with a table, a field, a picture or a
// deletion stays text only.
void KeepCopied(const Content& c, long s, long e) {
  // The entry is built in a local and moved into Copied() only at the end. An early return
  // therefore leaves the previous entry, whose sequence number was read before this copy's
  // SetText.
  CopiedText copied;
  // Read after the caller's Clear and SetText, so the number matches the clipboard state this copy
  // leaves.
  copied.sequence = win::GetClipboardSequenceNumber();
  const Story* story = c.findStory(kMainStory);
  std::vector<std::string> used;
  // Adds a style and its chain of base styles. The walk stops at the first name already used or at
  // a name FindStyle cannot find, so a shared base is kept once and a cycle of bases ends. For
  // example, Heading 1 based on Normal adds both, and a later Normal adds nothing.
  auto use = [&](const std::string& name) {
    for (const Style* st = c.FindStyle(name); st && std::find(used.begin(), used.end(), st->name) == used.end();
         st = c.FindStyle(st->base)) {
      used.push_back(st->name);
      copied.styles.push_back(*st);
    }
  };
  // With no main story the loop never runs and positions stay empty, so a later paste applies no
  // formats.
  for (long i = s; story && i < e; ++i) {
    const Element& el = story->text[static_cast<std::size_t>(i)];
    // A single unsupported element abandons the whole range. The clipboard still holds its plain
    // text.
    if (el.table || el.obj || el.c == kCellMark || el.c == kRowMark || (el.rev & kDeleted)) return;
    // Format(el) resolves the element's interned format to a full value, so the kept copy does not
    // depend on this document's intern tables.
    CopiedText::Position p{el.c, c.Format(el), {}, 0};
    p.format.fileStyle.clear();
    use(p.format.charStyle);
    // Only paragraph marks carry a paragraph style and alignment, so only their styles are added
    // to the kept list.
    if (el.IsParagraphEnd()) {
      p.paraStyle = c.ParaStyle(el);
      p.align = el.align;
      use(p.paraStyle);
    }
    copied.positions.push_back(std::move(p));
  }
  Copied() = std::move(copied);
}

// After a paste of the kept text ending at `end`: its positions take the kept formats, each pasted
// paragraph its style (the text before the caret joins the first pasted paragraph, as in Word).
void PasteCopiedFormats(Content& c, long end) {
  // There are three guards: nothing was kept, the clipboard changed since the copy, or there are
  // fewer characters before `end` than were kept.
  const CopiedText& copied = Copied();
  const long n = static_cast<long>(copied.positions.size());
  const long start = end - n;
  if (n == 0 || copied.sequence != win::GetClipboardSequenceNumber() || start < 0) return;
  const Story* story = c.findStory(kMainStory);
  // Every pasted character must equal the kept one at the same offset. The first mismatch abandons
  // all formats and leaves the pasted text as typed.
  for (long i = 0; i < n; ++i)
    if (story->text[static_cast<std::size_t>(start + i)].c != copied.positions[static_cast<std::size_t>(i)].c) return;
  // A style the target lacks is added under its name. A style of the same name already in the
  // target is left as it is, so the pasted text takes the target's definition.
  for (const Style& st : copied.styles)
    if (!c.FindStyle(st.name)) c.state().styles.push_back(st);
  // Each position is interned once before any element changes. The second value is 0 for
  // characters that are not paragraph ends, where it is never applied.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> formats;  // format, paragraph style
  for (const auto& p : copied.positions)
    formats.emplace_back(c.Intern(p.format), p.paraStyle.empty() ? 0 : c.InternName(p.paraStyle));
  c.Touch();
  Story& text = c.story(kMainStory);
  // Example: kept "ab¶c" (4 positions) pasted so that it ends at 10 gives start 6. Positions 6 to
  // 9 take the kept formats, and position 8, the mark, also takes the kept paragraph style and
  // alignment.
  for (long i = 0; i < n; ++i) {
    const auto& p = copied.positions[static_cast<std::size_t>(i)];
    text.text.Change(static_cast<std::size_t>(start + i), [&](Element& el) {
      el.fmt = formats[static_cast<std::size_t>(i)].first;
      if (!el.IsParagraphEnd()) return;
      el.para = formats[static_cast<std::size_t>(i)].second;
      el.align = p.align;
    });
  }
}

}  // namespace

// The upper bound that select clamps both ends to.
long DocumentWidget::storyLength() const { return ctx_->content->Length(kMainStory); }

// Copies the model's selection into anchor_ and active_, but only when they describe a different
// range. If the range is the same, the widget's own direction is kept. A selection that is not a
// range, or lies in another story, leaves them unchanged. startActive means the start is the
// moving end.
void DocumentWidget::syncSelection() {
  RangeObject* sel = AsRange(window_->Selection());
  if (!sel || sel->story() != kMainStory) return;
  const long s = sel->start(), e = sel->end();
  if (std::min(anchor_, active_) == s && std::max(anchor_, active_) == e) return;
  anchor_ = sel->startActive ? e : s;
  active_ = sel->startActive ? s : e;
}

// Converts a viewport point to layout coordinates: x relative to origin(), the pages' centre line,
// and y plus the scroll offset.
long DocumentWidget::PictureAt(QPoint point) const {
  return layout::PictureAt(*layout_, QPointF(point.x() - origin(), point.y() + verticalScrollBar()->value()));
}

// Both ends are clamped to [0, storyLength()]: with a length of 50, select(-3, 60) becomes 0..50.
// When the model already holds this range, Set is skipped, so the model's startActive stays. The
// selectionChanged hook fires on a changed range, or on any call with click set, which lets a
// repeated picture click still notify.
void DocumentWidget::select(long anchor, long active, bool click) {
  const long n = storyLength();
  anchor = std::clamp(anchor, 0L, n);
  active = std::clamp(active, 0L, n);
  RangeObject* sel = AsRange(window_->Selection());
  if (!sel) return;
  const bool same = sel->story() == kMainStory && sel->start() == std::min(anchor, active) &&
                    sel->end() == std::max(anchor, active);
  anchor_ = anchor;
  active_ = active;
  selectedShape_ = 0;
  if (!same) {
    sel->Set(kMainStory, std::min(anchor, active), std::max(anchor, active));
    sel->startActive = active < anchor;
  }
  ScrollTo(active);
  viewport()->update();
  if ((!same || click) && hooks_.selectionChanged) hooks_.selectionChanged();
}

// A vb::Error from the change goes to the refused hook instead of propagating; other exceptions
// still propagate. The model's selection is read back whether or not the change threw. RefreshNow
// comes before ScrollTo because ScrollTo measures the new layout.
void DocumentWidget::edit(const std::function<void()>& change) {
  try {
    change();
  } catch (const vb::Error& e) {
    if (hooks_.refused) hooks_.refused(e);
  }
  // the model's selection after the edit is the user's
  RangeObject* sel = AsRange(window_->Selection());
  if (sel && sel->story() == kMainStory) {
    anchor_ = sel->startActive ? sel->end() : sel->start();
    active_ = sel->startActive ? sel->start() : sel->end();
  }
  RefreshNow();
  ScrollTo(active_);
}

// Without a shaped layout this falls back to the paragraph's start or end, or to pos itself when
// there is no paragraph. Example: a line covering indices 0..39 of a 60-index paragraph gives last
// = 40, so End lands on PositionAt(40) - 1.
long DocumentWidget::lineEdge(long pos, bool end) const {
  const Paragraph* p = layout_->ParagraphOf(pos);
  if (!p || !p->shaped) return end ? (p ? p->end : pos) : (p ? p->start : pos);
  QTextLine line = LineAt(*p, pos);
  if (!line.isValid()) return pos;
  if (!end) return std::max(p->start, p->PositionAt(line.textStart()));
  const int last = line.textStart() + line.textLength();
  if (last >= p->textSize()) return p->end;  // the paragraph's last line: before its mark
  // before the space the line broke at
  return std::max(p->start, p->PositionAt(last) - 1);
}

// Forward is capped at n - 1. max(e, pos + 1) makes a word span that ends at pos still advance by
// one. Backward expands the word holding pos - 1 and takes its start, and min with pos - 1
// guarantees at least one step back.
long DocumentWidget::wordEdge(long pos, bool forward) const {
  const Content& c = *ctx_->content;
  const long n = storyLength();
  if (forward) {
    if (pos >= n - 1) return n - 1;
    auto [s, e] = ExpandSpan(c, kMainStory, pos, pos, kWord);
    (void)s;
    return std::min(std::max(e, pos + 1), n - 1);
  }
  if (pos <= 0) return 0;
  auto [s, e] = ExpandSpan(c, kMainStory, pos - 1, pos - 1, kWord);
  (void)e;
  return std::min(s, pos - 1);
}

// Keys that onKey leaves unhandled go to the scroll area, which scrolls for the keys it knows.
void DocumentWidget::keyPressEvent(QKeyEvent* event) {
  if (!onKey(event)) QAbstractScrollArea::keyPressEvent(event);
}

// Returns true when the key was handled. The selection is synced first because every branch below
// reads anchor_ and active_.
bool DocumentWidget::onKey(QKeyEvent* event) {
  syncSelection();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  com::Object sel = window_->Selection();
  const long n = storyLength();
  long s = std::min(anchor_, active_), e = std::max(anchor_, active_);
  // Where a collapsing move lands when a selection exists and shift is up. Left sets it to the
  // selection's start and Right to its end; for other keys it is active_.
  long to = active_;
  // With shift the anchor stays and only the active end moves. Without shift, a collapsing key on
  // a non-empty selection lands on `to`, so Left on "abc" selected goes to before "a", not one
  // before the active end.
  auto move = [&](long target, bool collapse) {
    if (!shift && collapse && s != e) target = to;
    select(shift ? anchor_ : target, target);
  };
  // Hit-tests a point 2 px above the caret's top or 3 px below its bottom, at the caret's x. An
  // empty caret rect, where the line is not shaped, keeps active_.
  auto atLine = [&](int dy) {
    const QRect caret = CaretRect(active_);
    if (caret.isEmpty()) return active_;
    const int y = dy < 0 ? caret.top() - 2 : caret.bottom() + 3;
    return PositionAt(QPoint(caret.x(), y));
  };
  switch (event->key()) {
    case Qt::Key_Left:
      to = s;
      move(ctrl ? wordEdge(active_, false) : std::max(0L, active_ - 1), true);
      return true;
    case Qt::Key_Right:
      to = e;
      move(ctrl ? wordEdge(active_, true) : std::min(n, active_ + 1), true);
      return true;
    case Qt::Key_Up:
      // Using active_ - 1 means a caret already at a paragraph start moves to the previous
      // paragraph's start.
      move(ctrl ? ctx_->content->ParagraphStart(kMainStory, std::max(0L, active_ - 1)) : atLine(-1), false);
      return true;
    case Qt::Key_Down:
      // One past the paragraph's end is the next paragraph's start, capped at n - 1.
      move(ctrl ? std::min(n - 1, ctx_->content->ParagraphEnd(kMainStory, active_) + 1) : atLine(1), false);
      return true;
    case Qt::Key_Home: move(ctrl ? 0 : lineEdge(active_, false), false); return true;
    case Qt::Key_End: move(ctrl ? n - 1 : lineEdge(active_, true), false); return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // The caret rect is taken before scrolling. The same viewport point, hit-tested after the
      // scroll, lies one viewport height further through the text.
      const QRect caret = CaretRect(active_);
      const int step = viewport()->height() * (event->key() == Qt::Key_PageUp ? -1 : 1);
      verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
      move(caret.isEmpty() ? active_ : PositionAt(caret.center()), false);
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: edit([&] { sel.Call("TypeParagraph"); }); return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // When Information(12) reports false, or ctrl is held, Tab types a tab and Shift+Tab does
      // nothing. Otherwise the keys move with MoveLeft or MoveRight in unit 12, and a forward move
      // that returns 0 adds a row below and collapses.
      edit([&] {
        const bool back = shift || event->key() == Qt::Key_Backtab;
        if (!sel.Call("Information", 12).ToBool() || ctrl) {
          if (!back) sel.Call("TypeText", "\t");
        } else if (back) {
          sel.Call("MoveLeft", 12, 1);
        } else if (sel.Call("MoveRight", 12, 1).ToLong() == 0) {
          // the table's last cell
          sel.Call("InsertRowsBelow", 1);
          sel.Call("Collapse", 1);
        }
      });
      return true;
    case Qt::Key_Backspace: edit([&] { sel.Call("TypeBackspace"); }); return true;
    // Goes through RunCommand so that a selected floating shape is deleted instead of text.
    case Qt::Key_Delete: RunCommand("Clear"); return true;
    default: break;
  }
  // Reached only for keys the switch above did not handle.
  if (ctrl) {
    switch (event->key()) {
      case Qt::Key_A: select(0, n); return true;
      case Qt::Key_Z: RunCommand("Undo"); return true;
      case Qt::Key_Y: RunCommand("Redo"); return true;
      case Qt::Key_C: RunCommand("Copy"); return true;
      case Qt::Key_X: RunCommand("Cut"); return true;
      case Qt::Key_V: RunCommand("Paste"); return true;
      case Qt::Key_B: RunCommand("Bold"); return true;
      case Qt::Key_I: RunCommand("Italic"); return true;
      case Qt::Key_U: RunCommand("Underline"); return true;
      case Qt::Key_F: RunCommand("Find"); return true;
      case Qt::Key_H: RunCommand("Replace"); return true;
      case Qt::Key_S:
        if (hooks_.save) hooks_.save();
        return true;
      case Qt::Key_O:
        if (hooks_.open) hooks_.open();
        return true;
      // Unhandled ctrl combinations return false, so the base class sees them. A ctrl combination
      // never types its letter.
      default: return false;
    }
  }
  const QString text = event->text();
  // Only text whose first character is printable is typed. Control characters fall through
  // unhandled.
  if (!text.isEmpty() && text.at(0).isPrint()) {
    const std::string utf8 = text.toStdString();
    edit([&] { sel.Call("TypeText", utf8); });
    return true;
  }
  return false;
}

// Returns false only for an action name it does not know. A known action that does nothing, such
// as Copy with an empty selection, still returns true.
bool DocumentWidget::RunCommand(const std::string& action) {
  syncSelection();
  com::Object sel = window_->Selection();
  const long s = std::min(anchor_, active_), e = std::max(anchor_, active_);
  if (action == "Undo" || action == "Redo") {
    edit([&] { ctx_->Document().Call(action); });
  } else if (action == "Copy" || action == "Cut") {
    // With an empty selection, Copy and Cut leave the clipboard untouched.
    if (s == e) return true;
    const bool cut = action == "Cut";
    try {
      // a cut the document refuses leaves the clipboard as it was
      if (cut)
        for (long i = s; i < e; ++i) ctx_->content->CheckWritable(kMainStory, i);
      // KeepCopied must follow SetText, so the sequence number it records is the one this text
      // left.
      vb::Clipboard().Clear();
      vb::Clipboard().SetText(ctx_->content->Text(kMainStory, s, e));
      KeepCopied(*ctx_->content, s, e);
    } catch (const vb::Error& err) {
      if (hooks_.refused) hooks_.refused(err);
      return true;
    }
    // The text is deleted only once the clipboard holds it.
    if (cut) edit([&] { sel.Call("Delete"); });
  } else if (action == "Paste") {
    edit([&] {
      const std::string text = vb::Clipboard().GetText();
      if (text.empty()) return;
      Content::Edit one(*ctx_->content);  // the text and its formats are one undo step
      sel.Call("TypeText", text);
      // The range's end after typing is taken as the end of the pasted text. The character check
      // inside PasteCopiedFormats drops the formats if it is not.
      if (RangeObject* r = AsRange(sel)) PasteCopiedFormats(*ctx_->content, r->end());
    });
  } else if (action == "Clear") {
    // The id is copied before selectedShape_ is cleared. The shape is then deleted through the
    // document's Shapes collection by its 1-based index, found by id. If no shape has that id,
    // nothing is deleted.
    if (selectedShape_) {
      const std::uint32_t id = selectedShape_;
      selectedShape_ = 0;
      edit([&] {
        const auto& shapes = ctx_->content->state().shapes;
        for (std::size_t i = 0; i < shapes.size(); ++i)
          if (shapes[i].id == id) {
            ctx_->Document().Get("Shapes").ToObject().Call("Item", static_cast<int>(i + 1)).ToObject().Call("Delete");
            break;
          }
      });
    } else {
      edit([&] { sel.Call("Delete"); });
    }
  } else if (action == "Find" || action == "Replace") {
    // The dialog calls this back after it moves the selection: sync, lay out again, scroll the
    // caret into sight and repaint.
    ShowFindReplace(sel, action == "Replace", [this] {
      syncSelection();
      RefreshNow();
      ScrollTo(active_);
      viewport()->update();
    });
  } else if (action == "Bold" || action == "Italic" || action == "Underline") {
    // on where any of the selection is off, else off
    edit([&] {
      ctx_->content->CheckWritable(kMainStory, s);  // the caret's format is refused as typing is
      com::Object font = sel.Get("Font").ToObject();
      // Bold and Italic turn off only when the font reports -1, and on for any other value,
      // including a mixed one. Underline switches between single and none by the same rule.
      const long now = font.Get(action).ToLong();
      if (action == "Underline") font.Let(action, now == wdUnderlineSingle ? wdUnderlineNone : wdUnderlineSingle);
      else font.Let(action, now != -1);
    });
  } else {
    // Any other name is looked up as an alignment. A name not in this table returns false without
    // editing.
    static const std::pair<const char*, int> kAlignments[] = {{"AlignLeft", wdAlignParagraphLeft},
                                                              {"Center", wdAlignParagraphCenter},
                                                              {"AlignRight", wdAlignParagraphRight},
                                                              {"Justify", wdAlignParagraphJustify}};
    const auto* a = std::find_if(std::begin(kAlignments), std::end(kAlignments),
                                 [&](const auto& p) { return action == p.first; });
    if (a == std::end(kAlignments)) return false;
    edit([&] { sel.Get("ParagraphFormat").ToObject().Let("Alignment", a->second); });
  }
  return true;
}

// Order of hit tests: floating shapes, then inline pictures, then text. Shapes are searched in
// reverse, so the one painted last, on top, wins.
void DocumentWidget::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  syncSelection();
  // Cleared on each press; set again only when this press or a double-click lands on a picture.
  pictureHeld_ = false;
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton) return;  // the context menu event follows
  if (event->button() != Qt::LeftButton) return;
  // a floating picture under the pointer
  const double x = at.x() - origin(), y = at.y() + verticalScrollBar()->value();
  for (auto it = layout_->shapes().rbegin(); it != layout_->shapes().rend(); ++it)
    if (it->rect.contains(QPointF(x, y))) {
      selectedShape_ = it->id;
      viewport()->update();
      return;
    }
  // an inline picture under the pointer: a click selects it (the one character it takes)
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // A shift-click on a picture extends the text selection instead of selecting the picture.
  if (const long picture = PictureAt(at); picture >= 0 && !shift) {
    // Reset so this press can never count as the third click of a triple click.
    lastDoubleClick_ = -1;
    pictureHeld_ = true;
    select(picture, picture + 1, true);
    return;
  }
  const long pos = PositionAt(at);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // A press within the double-click interval of the last double-click is a triple click.
  if (lastDoubleClick_ >= 0 && now - lastDoubleClick_ <= QApplication::doubleClickInterval()) {
    // the third click: the paragraph (a cell's text in a table)
    lastDoubleClick_ = -1;
    const long ps = ctx_->content->ParagraphStart(kMainStory, pos);
    const long pe = ctx_->content->ParagraphEnd(kMainStory, pos);
    // The paragraph mark is included only when the paragraph ends with one. Any other end
    // character, as at a cell's end, is left out.
    const bool mark = ctx_->content->story(kMainStory).text[static_cast<std::size_t>(pe)].c == kParaMark;
    select(ps, mark ? pe + 1 : pe);
    return;
  }
  // Tells mouseMoveEvent to extend the selection from the anchor.
  dragging_ = true;
  select(shift ? anchor_ : pos, pos);
}

void DocumentWidget::mouseMoveEvent(QMouseEvent* event) {
  // Extends only during a drag begun on text with the left button still held.
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  select(anchor_, PositionAt(event->position().toPoint()));
}

void DocumentWidget::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
  pictureHeld_ = false;
}

void DocumentWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // the second press on a picture is a click on it as the first was (once: where the press came
  // before this event, it has been one)
  syncSelection();
  if (const long picture = PictureAt(event->position().toPoint()); picture >= 0) {
    dragging_ = false;
    lastDoubleClick_ = -1;
    if (!pictureHeld_) select(picture, picture + 1, true);
    pictureHeld_ = true;
    return;
  }
  // Selects the word under the pointer. The time is recorded so that a quick following press
  // becomes a triple click.
  const long pos = PositionAt(event->position().toPoint());
  auto [s, e] = ExpandSpan(*ctx_->content, kMainStory, pos, pos, kWord);
  lastDoubleClick_ = QDateTime::currentMSecsSinceEpoch();
  dragging_ = false;
  select(s, e);
}

// The caret is drawn only while the widget has focus, so gaining focus needs a repaint.
void DocumentWidget::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();  // the caret
}

void DocumentWidget::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void DocumentWidget::contextMenuEvent(QContextMenuEvent* event) {
  syncSelection();
  // a right-click outside the selection moves the caret there first, as Word does
  if (event->reason() == QContextMenuEvent::Mouse) {
    const long pos = PositionAt(event->pos());
    // A position inside the selection or on either edge keeps it.
    if (pos < std::min(anchor_, active_) || pos > std::max(anchor_, active_)) select(pos, pos);
  }
  // The hook receives the position in screen coordinates.
  if (hooks_.rightClick) hooks_.rightClick(event->globalPos());
}

}  // namespace office::word
