#include "office/document_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

#include "office/application.h"
#include "office/command_bars.h"
#include "office/command_bars_widget.h"
#include "office/documents.h"
#include "ui/windows.h"

namespace office {

namespace {
QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

QString ColumnName(int i) {
  QString name;
  for (++i; i > 0; i = (i - 1) / 26) name.prepend(QChar('A' + (i - 1) % 26));
  return name;
}

// The window the host last asked the window manager to activate while one of its windows was the
// active one, until the manager has (or a person's input came since): an activation of another
// window that arrives meanwhile was the manager's before it took the request.
QPointer<DocumentView> g_requested;

// The document becomes the host's active one, unless it is already.
void ActivateDocument(Document& doc) {
  if (doc.closed() || doc.app().documents().active().get() == &doc) return;
  try {
    doc.Activate();
  } catch (const vb::Error& e) {
    doc.app().RecordAddInError("window activation", e);
  }
}

// A mouse button or a key on its way to a document's window activates that document first, so
// that what the input does (a command of its bars, a right-click menu, typing) acts on it.
class InputActivates : public QObject {
 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
        break;
      default:
        return false;
    }
    if (!target->isWidgetType() || QApplication::activeModalWidget()) return false;
    if (DocumentView* v = DocumentView::Of(target)) {
      g_requested = nullptr;
      v->ActivateForInput();
    }
    return false;
  }
};

void FollowInput() {
  static QPointer<InputActivates> filter;  // gone with the application it filters
  if (filter || !qApp) return;
  filter = new InputActivates;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}
}  // namespace

bool HostHasDisplay() {
  // as the process started: the UI layer puts in an offscreen platform of its own where none is
  static const bool display = Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
  return display;
}

DocumentView::DocumentView(Document& doc)
    : doc_(doc), self_(std::dynamic_pointer_cast<Document>(doc.shared_from_this())) {
  const bool word = doc.app().kind() == Host::Word;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bars_ = new CommandBarsWidget(doc.app().commandBars(), this);
  bars_->SetErrorHandler([this](const vb::Error& e) { doc_.app().RecordAddInError("command bars", e); });
  // the Window menu: the host's documents, this window's checked; a choice brings that one forward
  bars_->SetWindowList(
      {[this] {
         std::vector<std::string> captions;
         for (const auto& d : doc_.app().documents().items()) captions.push_back(d->window()->caption());
         return captions;
       },
       [this] {
         const auto& docs = doc_.app().documents().items();
         for (std::size_t i = 0; i < docs.size(); ++i)
           if (docs[i].get() == &doc_) return static_cast<int>(i);
         return -1;
       },
       [this](int i) {
         const auto docs = doc_.app().documents().items();
         if (i < 0 || static_cast<std::size_t>(i) >= docs.size()) return;
         const std::shared_ptr<Document> d = docs[static_cast<std::size_t>(i)];
         d->Activate();
         if (DocumentView* v = d->view()) {
           v->raise();
           v->activateWindow();
         }
       }});
  // the bars the host's other windows share are drawn again in the window in use only
  bars_->SetInUse([this] { return doc_.app().documents().active().get() == &doc_; });
  layout->addWidget(bars_);
  if (QWidget* own = doc.model() ? doc.model()->CreateView(this) : nullptr) {
    content_ = own;
    modelView_ = true;
  } else if (word) {
    auto* text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    text->setObjectName("Text");
    content_ = text;
  } else {
    auto* grid = new QTableWidget(this);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setObjectName("Grid");
    content_ = grid;
  }
  layout->addWidget(content_, 1);
  resize(800, 600);
  Refresh();
  ui::PublishWidget(this, word ? "KitraWordDocument" : "KitraExcelDocument");
  FollowInput();
}

DocumentView* DocumentView::Of(QObject* object) {
  for (QWidget* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget()) {
    if (auto* v = dynamic_cast<DocumentView*>(w)) return v;
    // a dialog's parent is not where its input goes; a menu's or a list's is
    if (w->isWindow() && w->windowType() != Qt::Popup) return nullptr;
  }
  return nullptr;
}

std::shared_ptr<Document> DocumentView::Live() const {
  auto doc = self_.lock();
  return doc && !doc->closed() ? doc : nullptr;
}

void DocumentView::ActivateForInput() {
  if (auto doc = Live()) ActivateDocument(*doc);
}

void DocumentView::BecomeActive() {
  if (bars_) bars_->PreferLocating();
  if (!isVisible()) return;
  raise();
  if (isActiveWindow()) return;
  // while another program is in front the manager may refuse; then no activation is outstanding
  if (QApplication::activeWindow()) g_requested = this;
  activateWindow();
}

bool DocumentView::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && Live()) {
    if (g_requested == this) g_requested = nullptr;  // the host's own request
    else if (!g_requested) {
      // followed once the window system's events of the moment are handled, unless a document was
      // activated meanwhile (a click, a key, a program) or another window is the active one by then
      std::weak_ptr<Document> before = doc_.app().documents().active();
      std::weak_ptr<com::Dispatch> weak = doc_.shared_from_this();
      QTimer::singleShot(0, this, [this, before, weak] {
        // a closed document's window may outlive it and its host
        auto doc = std::dynamic_pointer_cast<Document>(weak.lock());
        if (!doc || doc->closed() || doc->app().documents().active() != before.lock()) return;
        if (isActiveWindow() && !QApplication::activeModalWidget()) ActivateDocument(*doc);
      });
    }
  }
  return QWidget::event(event);
}

DocumentView::~DocumentView() = default;

void DocumentView::Refresh() {
  // Word's window caption names the application already; Excel's title bar puts it before the book's
  const std::string caption = doc_.window()->caption();
  setWindowTitle(Text(doc_.app().kind() == Host::Word ? caption : "Microsoft Excel - " + caption));
  if (modelView_) {
    doc_.model()->RefreshView(content_);
    return;
  }
  DocumentContent c = doc_.model() ? doc_.model()->Content() : DocumentContent{};
  if (auto* text = qobject_cast<QPlainTextEdit*>(content_)) {
    if (text->toPlainText() != Text(c.text)) text->setPlainText(Text(c.text));
    return;
  }
  auto* grid = static_cast<QTableWidget*>(content_);
  std::size_t columns = 0;
  for (const auto& row : c.rows) columns = std::max(columns, row.size());
  grid->clear();
  grid->setRowCount(static_cast<int>(std::max<std::size_t>(c.rows.size(), 1)));
  grid->setColumnCount(static_cast<int>(std::max<std::size_t>(columns, 1)));
  QStringList headers;
  for (int i = 0; i < grid->columnCount(); ++i) headers << ColumnName(i);
  grid->setHorizontalHeaderLabels(headers);
  for (std::size_t r = 0; r < c.rows.size(); ++r)
    for (std::size_t col = 0; col < c.rows[r].size(); ++col)
      grid->setItem(static_cast<int>(r), static_cast<int>(col), new QTableWidgetItem(Text(c.rows[r][col])));
}

void DocumentView::closeEvent(QCloseEvent* event) {
  event->ignore();
  // the close box: closed as the user closes it, after the window's own event
  QTimer::singleShot(0, [weak = self_] {
    if (auto keep = weak.lock()) {
      try {
        keep->CloseByUser();
      } catch (const vb::Error& e) {
        keep->app().RecordAddInError("window close", e);
      }
    }
  });
}

}  // namespace office
