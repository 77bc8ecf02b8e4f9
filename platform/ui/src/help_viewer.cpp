#include "help_viewer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QWindow>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

#include "help_chm.h"
#include "ui/app.h"
#include "ui/forms.h"

namespace ui::help {

namespace {

const QString kScheme = "chm";

QUrl TopicUrl(const std::string& topic) {
  QUrl url;
  url.setScheme(kScheme);
  url.setPath("/" + QString::fromStdString(topic));
  return url;
}

// The desktop's colour for one of the system colours that pages of help files name in their styles.
QString SystemColour(const QString& name) {
  struct Named {
    const char* name;
    QPalette::ColorRole role;
  };
  static const Named kNamed[] = {
      {"activeborder", QPalette::Window},        {"activecaption", QPalette::Highlight},
      {"appworkspace", QPalette::Dark},          {"background", QPalette::Window},
      {"buttonface", QPalette::Button},          {"buttonhighlight", QPalette::Light},
      {"buttonshadow", QPalette::Mid},           {"buttontext", QPalette::ButtonText},
      {"captiontext", QPalette::HighlightedText}, {"graytext", QPalette::PlaceholderText},
      {"highlight", QPalette::Highlight},        {"highlighttext", QPalette::HighlightedText},
      {"inactiveborder", QPalette::Window},      {"inactivecaption", QPalette::Mid},
      {"inactivecaptiontext", QPalette::WindowText}, {"infobackground", QPalette::ToolTipBase},
      {"infotext", QPalette::ToolTipText},       {"menu", QPalette::Button},
      {"menutext", QPalette::ButtonText},        {"scrollbar", QPalette::Mid},
      {"threeddarkshadow", QPalette::Shadow},    {"threedface", QPalette::Button},
      {"threedhighlight", QPalette::Light},      {"threedlightshadow", QPalette::Midlight},
      {"threedshadow", QPalette::Mid},           {"window", QPalette::Base},
      {"windowframe", QPalette::Shadow},         {"windowtext", QPalette::Text},
  };
  const QString lower = name.toLower();
  for (const Named& n : kNamed)
    if (lower == QLatin1String(n.name)) return QApplication::palette().color(QPalette::Active, n.role).name();
  return name;
}

// Style text with the system colours' names replaced by the desktop's colours.
QString WithSystemColours(const QString& css) {
  static const QRegularExpression kName(
      "\\b(ActiveBorder|ActiveCaption|AppWorkspace|Background|ButtonFace|ButtonHighlight|ButtonShadow|ButtonText|"
      "CaptionText|GrayText|Highlight|HighlightText|InactiveBorder|InactiveCaption|InactiveCaptionText|"
      "InfoBackground|InfoText|Menu|MenuText|Scrollbar|ThreeDDarkShadow|ThreeDFace|ThreeDHighlight|"
      "ThreeDLightShadow|ThreeDShadow|Window|WindowFrame|WindowText)\\b(?![-\\w])",
      QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype last = 0;
  for (auto it = kName.globalMatch(css); it.hasNext();) {
    QRegularExpressionMatch m = it.next();
    // a name is a colour where a value stands: not a property ("background:"), a class or an id
    qsizetype after = m.capturedEnd();
    while (after < css.size() && css[after].isSpace()) ++after;
    const qsizetype before = m.capturedStart() - 1;
    bool value = !(after < css.size() && css[after] == ':') &&
                 !(before >= 0 && (css[before] == '.' || css[before] == '#' || css[before] == '-'));
    out += css.mid(last, m.capturedStart() - last);
    out += value ? SystemColour(m.captured(1)) : m.captured(0);
    last = m.capturedEnd();
  }
  out += css.mid(last);
  return out;
}

// A page as the system's viewer draws it: colour attributes written without "#" ("FFFCEA") and the
// system colours of styles (ButtonFace, WindowText) read as colours; Qt would draw them black.
QString WithReadableColours(const QString& page) {
  static const QRegularExpression kHexAttribute(
      "(\\b(?:bgcolor|color|text|link|vlink|alink|bordercolor)\\s*=\\s*)([\"']?)([0-9a-f]{6}|[0-9a-f]{3})\\2(?=[\\s>/])",
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kNamedAttribute(
      "(\\b(?:bgcolor|color|text|link|vlink|alink|bordercolor)\\s*=\\s*)([\"']?)([a-z0-9]+)\\2(?=[\\s>/])",
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kStyleAttribute("(\\bstyle\\s*=\\s*)([\"'])(.*?)\\2",
                                                  QRegularExpression::CaseInsensitiveOption |
                                                      QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression kStyleElement("(<style\\b[^>]*>)(.*?)(</style\\s*>)",
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression kTag("<[a-z][^>]*>", QRegularExpression::CaseInsensitiveOption);
  auto replaced = [](const QString& text, const QRegularExpression& re, auto with) {
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
      QRegularExpressionMatch m = it.next();
      out += text.mid(last, m.capturedStart() - last);
      out += with(m);
      last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
  };
  QString out = replaced(page, kStyleElement, [](const QRegularExpressionMatch& m) {
    return m.captured(1) + WithSystemColours(m.captured(2)) + m.captured(3);
  });
  return replaced(out, kTag, [&](const QRegularExpressionMatch& tag) {
    QString t = replaced(tag.captured(0), kHexAttribute, [](const QRegularExpressionMatch& m) {
      return m.captured(1) + m.captured(2) + "#" + m.captured(3) + m.captured(2);
    });
    t = replaced(t, kNamedAttribute, [](const QRegularExpressionMatch& m) {
      return m.captured(1) + m.captured(2) + SystemColour(m.captured(3)) + m.captured(2);
    });
    t = replaced(t, kStyleAttribute, [](const QRegularExpressionMatch& m) {
      return m.captured(1) + m.captured(2) + WithSystemColours(m.captured(3)) + m.captured(2);
    });
    // the page's text colour (<body text=...>), which Qt reads only from a style
    static const QRegularExpression kBodyText("^<body\\b.*\\btext\\s*=\\s*([\"']?)(#?\\w+)\\1",
                                              QRegularExpression::CaseInsensitiveOption);
    if (QRegularExpressionMatch m = kBodyText.match(t); m.hasMatch() && !t.contains(kStyleAttribute))
      t.insert(t.size() - 1, " style=\"color: " + m.captured(2) + "\"");
    return t;
  });
}

// Pages, stylesheets and images come from the open file; any other address loads nothing.
class Browser : public QTextBrowser {
 public:
  const ChmArchive* archive = nullptr;

  QVariant loadResource(int type, const QUrl& url) override {
    if (!archive || url.scheme() != kScheme) return {};
    std::string data;
    if (!archive->Read(url.path(QUrl::FullyDecoded).toStdString(), &data)) return {};
    if (type == QTextDocument::ImageResource) return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
    QString text = QString::fromStdString(archive->Text(data));
    return type == QTextDocument::StyleSheetResource ? WithSystemColours(text) : WithReadableColours(text);
  }
};

class Viewer : public QWidget {
 public:
  Viewer() {
    setAttribute(Qt::WA_DeleteOnClose);
    resize(780, 540);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter);

    tabs_ = new QTabWidget(splitter);
    contents_ = new QTreeWidget;
    contents_->setHeaderHidden(true);
    tabs_->addTab(contents_, "Contents");
    auto* indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->addWidget(new QLabel("Type in the keyword to find:"));
    keyword_ = new QLineEdit;
    indexLayout->addWidget(keyword_);
    index_ = new QListWidget;
    indexLayout->addWidget(index_);
    auto* display = new QPushButton("&Display");
    indexLayout->addWidget(display, 0, Qt::AlignRight);
    tabs_->addTab(indexPage, "Index");

    browser_ = new Browser;
    browser_->setOpenLinks(false);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 500});

    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { Follow(link); });
    connect(contents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { OpenItem(item); });
    connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OpenItem(item); });
    connect(keyword_, &QLineEdit::textEdited, this, [this](const QString& text) { FindKeyword(text); });
    connect(keyword_, &QLineEdit::returnPressed, this, [this] { OpenIndexItem(index_->currentItem()); });
    connect(index_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { OpenIndexItem(item); });
    connect(display, &QPushButton::clicked, this, [this] { OpenIndexItem(index_->currentItem()); });
  }

  bool Load(const std::string& windowsPath, const std::string& hostPath) {
    if (archive_ && windowsPath == file_) return true;
    std::unique_ptr<ChmArchive> archive = ChmArchive::Open(hostPath);
    if (!archive) return false;
    archive_ = std::move(archive);
    browser_->archive = archive_.get();
    file_ = windowsPath;
    std::string title = archive_->Title();
    if (title.empty()) title = windowsPath.substr(windowsPath.find_last_of('\\') + 1);
    setWindowTitle(QString::fromStdString(title));
    FillLists();
    browser_->clear();
    topic_.clear();
    return true;
  }

  void Command(unsigned command, std::uintptr_t data) {
    std::string topic = archive_->StoredTopic(archive_->DefaultTopic());
    if (command == HH_HELP_CONTEXT) {
      std::string mapped = archive_->TopicOfContext(static_cast<std::uint32_t>(data));
      if (!mapped.empty()) topic = archive_->StoredTopic(mapped);
    }
    if (command == HH_DISPLAY_INDEX) {
      tabs_->setCurrentIndex(1);
      keyword_->setFocus();
    } else if (command == HH_DISPLAY_TOC) {
      tabs_->setCurrentIndex(0);
    }
    // the contents and the index keep the page on show; a topic or a context shows its page
    if (command == HH_DISPLAY_TOPIC || command == HH_HELP_CONTEXT || topic_.empty()) Navigate(TopicUrl(topic));
  }

  HelpView View() const {
    HelpView v;
    v.open = true;
    v.file = file_;
    v.title = windowTitle().toStdString();
    v.topic = topic_;
    v.pane = tabs_->currentIndex() == 1 ? "Index" : "Contents";
    v.pageText = browser_->toPlainText().toStdString();
    v.contents = contentsEntries_;
    v.index = indexEntries_;
    return v;
  }

  bool FollowText(std::string_view text) {
    QString wanted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        QTextFragment f = it.fragment();
        if (f.isValid() && f.charFormat().isAnchor() && f.text().trimmed() == wanted) {
          Follow(QUrl(f.charFormat().anchorHref()));
          return true;
        }
      }
    }
    return false;
  }

  bool Select(std::string_view pane, std::string_view name) {
    QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (pane == "Contents") {
      tabs_->setCurrentIndex(0);
      QList<QTreeWidgetItem*> found = contents_->findItems(wanted, Qt::MatchExactly | Qt::MatchRecursive);
      if (found.isEmpty()) return false;
      contents_->setCurrentItem(found.front());
      OpenItem(found.front());
      return true;
    }
    if (pane == "Index") {
      tabs_->setCurrentIndex(1);
      keyword_->setText(wanted);
      FindKeyword(wanted);
      QListWidgetItem* item = index_->currentItem();
      if (!item || item->text() != wanted) return false;
      OpenIndexItem(item);
      return true;
    }
    return false;
  }

 private:
  void FillLists() {
    contents_->clear();
    index_->clear();
    contentsEntries_.clear();
    indexEntries_.clear();
    std::string data;
    if (!archive_->ContentsFile().empty() && archive_->Read(archive_->ContentsFile(), &data))
      contentsEntries_ = ParseSitemap(archive_->Text(data));
    std::vector<QTreeWidgetItem*> parents;
    for (const SitemapEntry& e : contentsEntries_) {
      parents.resize(std::min<size_t>(parents.size(), static_cast<size_t>(e.depth)));
      auto* item = parents.empty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.back());
      item->setText(0, QString::fromStdString(e.name));
      item->setData(0, Qt::UserRole, QString::fromStdString(e.local));
      parents.push_back(item);
    }
    contents_->expandAll();
    if (!archive_->IndexFile().empty() && archive_->Read(archive_->IndexFile(), &data))
      indexEntries_ = ParseSitemap(archive_->Text(data));
    for (const SitemapEntry& e : indexEntries_) {
      auto* item = new QListWidgetItem(QString(e.depth, ' ') + QString::fromStdString(e.name), index_);
      item->setData(Qt::UserRole, QString::fromStdString(e.local));
    }
  }

  // A link of a page: relative to the page on show; addresses outside the file are not followed.
  void Follow(const QUrl& link) {
    QUrl target = browser_->source().resolved(link);
    if (target.scheme() != kScheme) return;
    Navigate(target);
  }

  void Navigate(const QUrl& url) {
    browser_->setSource(url);
    topic_ = url.path(QUrl::FullyDecoded).toStdString();
    while (!topic_.empty() && topic_.front() == '/') topic_.erase(0, 1);
  }

  void OpenItem(QTreeWidgetItem* item) {
    if (!item) return;
    QString local = item->data(0, Qt::UserRole).toString();
    if (!local.isEmpty()) Follow(TopicUrl("").resolved(QUrl(local)));
  }

  void OpenIndexItem(QListWidgetItem* item) {
    if (!item) return;
    QString local = item->data(Qt::UserRole).toString();
    if (!local.isEmpty()) Follow(TopicUrl("").resolved(QUrl(local)));
  }

  // The first keyword that starts with the typed text, letter case ignored.
  void FindKeyword(const QString& text) {
    for (int i = 0; i < index_->count(); ++i) {
      if (index_->item(i)->text().trimmed().startsWith(text.trimmed(), Qt::CaseInsensitive)) {
        index_->setCurrentRow(i);
        index_->scrollToItem(index_->item(i), QAbstractItemView::PositionAtTop);
        return;
      }
    }
  }

  std::unique_ptr<ChmArchive> archive_;
  std::string file_, topic_;
  std::vector<SitemapEntry> contentsEntries_, indexEntries_;
  QTabWidget* tabs_ = nullptr;
  QTreeWidget* contents_ = nullptr;
  QLineEdit* keyword_ = nullptr;
  QListWidget* index_ = nullptr;
  Browser* browser_ = nullptr;
};

struct Current {
  QPointer<Viewer> viewer;
  HWND hwnd = 0;
};
Current& TheViewer() {
  static Current current;
  return current;
}

// A window about to open: its frame centred over its owner's window (the screen without one), kept
// inside the screen's work area. A frame not drawn yet is taken to be as wide as the owner's.
void PlaceOver(QWidget& window, const QWidget* owner) {
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect over = owner ? owner->frameGeometry() : area;
  QSize outer = window.frameGeometry().size();
  if (outer == window.size() && owner) outer += owner->frameGeometry().size() - owner->size();
  const int x = over.x() + (over.width() - outer.width()) / 2;
  const int y = over.y() + (over.height() - outer.height()) / 2;
  window.move(std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
              std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
}

}  // namespace

HWND Show(const std::string& windowsPath, const std::string& hostPath, unsigned command, std::uintptr_t data,
          HWND caller) {
  Application();
  Current& c = TheViewer();
  bool created = false;
  if (!c.viewer) {
    c.viewer = new Viewer;
    created = true;
  }
  if (!c.viewer->Load(windowsPath, hostPath)) {
    if (created) delete c.viewer.data();
    return 0;
  }
  if (created) c.hwnd = PublishWidget(c.viewer, "HH Parent", 0);
  c.viewer->Command(command, data);
  // As the system's viewer, owned by the caller's window: shown in front and taking input, also
  // while a modal window of the process is up (the caller waiting for it). Modality blocks every
  // window but the modal one and those that go with it, so the viewer goes with the latest modal
  // window then, else with the caller's.
  QWidget* above = nullptr;
  if (Form* owner = caller ? Form::FromHandle(caller) : nullptr) above = owner->widget();
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->window() != c.viewer) above = modal->window();
  // placed before its native window is made, so that the place is the frame's
  if (!c.viewer->isVisible()) PlaceOver(*c.viewer, above);
  c.viewer->winId();
  c.viewer->windowHandle()->setTransientParent(above ? above->windowHandle() : nullptr);
  c.viewer->show();
  if (QGuiApplication::platformName() != "offscreen") {
    c.viewer->raise();
    c.viewer->activateWindow();
  }
  return c.hwnd;
}

void CloseAll() {
  Current& c = TheViewer();
  if (!c.viewer) return;
  Viewer* viewer = c.viewer;
  c.viewer = nullptr;
  c.hwnd = 0;
  viewer->close();
  delete viewer;  // at once, not when the loop next runs
}

HWND Window() { return TheViewer().viewer ? TheViewer().hwnd : 0; }

HelpView CurrentView() {
  Current& c = TheViewer();
  return c.viewer ? c.viewer->View() : HelpView{};
}

bool FollowLink(std::string_view text) { return TheViewer().viewer && TheViewer().viewer->FollowText(text); }

bool SelectEntry(std::string_view pane, std::string_view name) {
  return TheViewer().viewer && TheViewer().viewer->Select(pane, name);
}

}  // namespace ui::help
