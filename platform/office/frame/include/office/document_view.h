// The window of a document on a display: a plain top-level window with the host's caption
// (Window.Caption), the host's menu bar and toolbars drawn from its command bars (clicks go through
// them), and the content the model gives (DocumentModel::Content) shown read-only: the text for Word,
// a grid for Excel. Published as a top-level window (class "KitraWordDocument" /
// "KitraExcelDocument"), shown while the host is visible; its close box closes the document as the
// user would (the host's prompt included).
//
// The host's active document follows the window a person uses: a mouse button or a key pressed in a
// document's window (its text, its bars, a menu or box opened from them) activates that document
// before the input is handled, and so does the window manager activating the window (Alt+Tab, a click
// on its title bar), once the window system's events of the moment are handled and the window is
// still the active one. While a modal window is up nothing is switched. The host's own activation
// of a document (Activate, a new or opened one) asks the window manager to activate its window,
// and until the manager has done so (or a person's input came) an activation of another window
// is the manager's earlier one and is not followed.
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
  // The document's window takes the window manager's activation and the host's locations of its
  // command bars (Documents::Activate, for the document made active).
  void BecomeActive();
  // A person's input reaches the window: its document becomes the active one.
  void ActivateForInput();
  // The document whose window a widget is, or is in (a menu or list opened from it included).
  static DocumentView* Of(QObject* object);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The document while it is open: a closed one's window lives on until its deferred delete.
  std::shared_ptr<Document> Live() const;

  Document& doc_;
  std::weak_ptr<Document> self_;
  CommandBarsWidget* bars_ = nullptr;
  QWidget* content_ = nullptr;
  bool modelView_ = false;  // content_ is the model's own (DocumentModel::CreateView)
};

}  // namespace office
