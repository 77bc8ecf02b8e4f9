// The window of a document on a display: a plain top-level window with the host's caption
// (Window.Caption), the host's menu bar and toolbars drawn from its command bars (clicks go through
// them), and the content the model gives (DocumentModel::Content) shown read-only: the text for Word,
// a grid for Excel. Published as a top-level window (class "KitraWordDocument" /
// "KitraExcelDocument"), shown while the host is visible; its close box closes the document as the
// user would (the host's prompt included).
//
// Without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) the host makes no windows.
#pragma once
#include <QWidget>
#include <memory>

namespace office {

class CommandBarsWidget;
class Document;

// True when document windows are made; read once, from the environment the process started with
// (HostMain asks before the UI layer starts).
bool HostHasDisplay();

class DocumentView : public QWidget {
 public:
  explicit DocumentView(Document& doc);
  ~DocumentView() override;

  // Caption and content again.
  void Refresh();
  CommandBarsWidget* bars() const { return bars_; }
  QWidget* content() const { return content_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Document& doc_;
  CommandBarsWidget* bars_ = nullptr;
  QWidget* content_ = nullptr;
  bool modelView_ = false;  // content_ is the model's own (DocumentModel::CreateView)
};

}  // namespace office
