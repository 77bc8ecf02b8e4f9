#include "office/document_view.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPlainTextEdit>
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
}  // namespace

bool HostHasDisplay() {
  // as the process started: the UI layer puts in an offscreen platform of its own where none is
  static const bool display = Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
  return display;
}

DocumentView::DocumentView(Document& doc) : doc_(doc) {
  const bool word = doc.app().kind() == Host::Word;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bars_ = new CommandBarsWidget(doc.app().commandBars(), this);
  bars_->SetErrorHandler([this](const vb::Error& e) { doc_.app().RecordAddInError("command bars", e); });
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
  std::weak_ptr<com::Dispatch> weak = doc_.shared_from_this();
  QTimer::singleShot(0, [weak] {
    if (auto keep = std::dynamic_pointer_cast<Document>(weak.lock())) {
      try {
        keep->CloseByUser();
      } catch (const vb::Error& e) {
        keep->app().RecordAddInError("window close", e);
      }
    }
  });
}

}  // namespace office
