// The content of a Word document's window: the document in print layout (pages of its page size,
// headers and footers, tables drawn as tables, floating pictures at their anchors), as the window's
// View settings show it (ShowHiddenText, ShowFieldCodes, ShowAll) and the document's ShowRevisions.
//
// The widget follows the model: every change of the content, of a View setting or of the selection
// schedules one refresh (queued, so a burst of changes made through automation is drawn once).
// Blocks are laid out as they come into sight, the rest in the background, so a long document
// opens and scrolls at once.
#pragma once
#include <QAbstractScrollArea>
#include <QTimer>
#include <memory>

#include "office/word/objects.h"

namespace office::word {

namespace layout {
class PageLayout;
struct Paragraph;
}  // namespace layout

class DocumentWidget : public QAbstractScrollArea {
 public:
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
  // The main-text position nearest to a point of the viewport.
  long PositionAt(QPoint point) const;
  // Scrolls so that the position is in sight.
  void ScrollTo(long pos);
  int pageCount() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  double pageLeft() const;
  void updateScrollBars();
  void shapeVisible();
  void shapeInBackground();
  std::shared_ptr<DocContext> ctx_;
  std::shared_ptr<WindowObject> window_;
  std::unique_ptr<layout::PageLayout> layout_;
  std::shared_ptr<bool> alive_;
  QTimer background_;
  bool pending_ = false;
};

}  // namespace office::word
