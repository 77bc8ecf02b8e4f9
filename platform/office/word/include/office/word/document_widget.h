// The content of a Word document's window: the document in print layout (pages of its page size,
// headers and footers, tables drawn as tables, floating pictures at their anchors), as the window's
// View settings show it (ShowHiddenText, ShowFieldCodes, ShowAll) and the document's ShowRevisions.
//
// The widget follows the model: every change of the content, of a View setting or of the selection
// schedules one refresh (queued, so a burst of changes made through automation is drawn once); after
// an edit of the text alone only the band it changed and the caret are repainted.
// Blocks are laid out as they come into sight, the rest in the background, so a long document
// opens and scrolls at once; a long paragraph is laid out in pieces, each as it comes into sight.
// Nothing is laid out while the window is out of sight (a hidden host's): the changes made then are
// laid out when it is shown.
//
// A person works in it: the mouse places the caret and selects (drag, double-click a word,
// triple-click a paragraph, Shift+click extends; a click on a floating picture selects it), the
// keys move and extend (arrows, Home/End, Ctrl+arrows, Ctrl+Home/End, Page Up/Down, Shift, Ctrl+A).
// The selection is the window's Selection. Typing, Enter, Tab, Backspace and Delete are the
// Selection's own TypeText, TypeParagraph, TypeText of a tab, TypeBackspace and Delete; in a table
// Tab moves to the next cell (MoveRight by cell; at the last cell a new row below, the caret in its
// first cell), Shift+Tab to the previous one, Ctrl+Tab types a tab;
// Ctrl+Z and Ctrl+Y the document's Undo and Redo; Ctrl+C/X/V through the clipboard; the bars'
// Edit and formatting commands go through RunCommand as the keys do. What the host does beyond the
// model (events, saving, menus, messages) comes through Hooks.
#pragma once
#include <QAbstractScrollArea>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "office/word/objects.h"
#include "vb/error.h"

namespace office::word {

namespace layout {
class PageLayout;
struct Paragraph;
}  // namespace layout

class DocumentWidget : public QAbstractScrollArea {
 public:
  struct Hooks {
    std::function<void()> selectionChanged;      // the user moved the selection
    std::function<void(QPoint global)> rightClick;  // the shortcut menu at a screen point
    std::function<void()> save;                  // Ctrl+S
    std::function<void()> open;                  // Ctrl+O
    std::function<void(const vb::Error&)> refused;  // the model refused an edit
    std::function<void()> refreshed;             // drawn again after a change of content, view or selection
  };
  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  // The floating shape the user selected (0 when none).
  std::uint32_t selectedShape() const { return selectedShape_; }

  DocumentWidget(std::shared_ptr<DocContext> ctx, std::shared_ptr<WindowObject> window, QWidget* parent = nullptr);
  ~DocumentWidget() override;

  // A change to draw: refreshed once when the event loop runs.
  void ScheduleRefresh();
  // Lays out and draws now what a scheduled refresh would.
  void RefreshNow();
  bool refreshPending() const { return pending_; }

  // Where a position of the main text is drawn, in viewport coordinates: the caret's box there
  // (an empty rectangle when it is not laid out).
  QRect CaretRect(long pos) const;
  // Where a range of the main text is drawn, in viewport coordinates: a whole table cell its box,
  // other text the lines from its start to its end (Window.GetPoint).
  QRect RangeRect(long start, long end) const;
  // The main-text position nearest to a point of the viewport.
  long PositionAt(QPoint point) const;
  // The main-text position of the inline picture drawn at a point of the viewport; -1 when none.
  long PictureAt(QPoint point) const;
  // Where the inline picture at a main-text position stands as the window lays it out now, in points
  // from its paragraph's left edge and first line's top; false when none is laid out there.
  bool InlinePlace(long pos, double* left, double* top);
  // Scrolls so that the position is in sight.
  void ScrollTo(long pos);
  int pageCount() const;
  // A command of the window's bars on the user's selection, as its key does: "Undo", "Redo",
  // "Cut", "Copy", "Paste", "Clear" (the Delete key), "Bold", "Italic", "Underline" (each toggled),
  // "AlignLeft", "Center", "AlignRight", "Justify"; false for any other.
  bool RunCommand(const std::string& action);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Tab and Shift+Tab are the document's keys, never a move of the focus to the bars' boxes.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // The x of the pages' centre line in the viewport (the layout's x 0).
  double origin() const;
  void updateScrollBars();
  // Shapes what is in sight; true when that moved anything.
  bool shapeVisible();
  void shapeInBackground();
  // At the next turn of the event loop, lets what scrolling drew out of sight go once many paragraphs
  // keep their text layouts.
  void trimSoon();
  // The user's selection from anchor to active end (main text); raises selectionChanged when it
  // moved, or always when `click` (a click on a picture selects it even where it was selected).
  void select(long anchor, long active, bool click = false);
  // The model's selection as anchor and active end (automation may have moved it).
  void syncSelection();
  // An edit through the model; a refusal goes to Hooks::refused.
  void edit(const std::function<void()>& change);
  long lineEdge(long pos, bool end) const;
  long wordEdge(long pos, bool forward) const;
  long storyLength() const;
  bool onKey(QKeyEvent* event);
  Hooks hooks_;
  long anchor_ = 0, active_ = 0;
  std::uint32_t selectedShape_ = 0;
  bool dragging_ = false;
  qint64 lastDoubleClick_ = -1;
  bool pictureHeld_ = false;  // the button went down on an inline picture and is not up yet
  std::shared_ptr<DocContext> ctx_;
  std::shared_ptr<WindowObject> window_;
  std::unique_ptr<layout::PageLayout> layout_;
  std::shared_ptr<bool> alive_;
  QTimer background_;
  bool pending_ = false;
  bool trimPending_ = false;
  bool stale_ = false;  // changed while out of sight: laid out again when shown
  QRect caret_;  // where the last paint drew the caret
  bool highlighted_ = false;  // and whether it drew a selection
};

}  // namespace office::word
