// The web browser control: addresses, local pages in a QTextBrowser, queued navigation events and
// the record of navigations (<prefix>/browser/navigations.log:
// <process><TAB><form.control><TAB><url><TAB><location><TAB><outcome><TAB><status>).
#include <unistd.h>

#include <QApplication>
#include <QMetaObject>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cctype>

#include "controls_internal.h"
#include "ui/forms.h"
#include "ui/webbrowser.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/recordfile.h"
#include "win/shellexec.h"

namespace ui {

namespace {

namespace records = win::records;

// The log sits under the prefix directory, one record per navigation.
std::string LogPath() { return win::PrefixDir() + "/browser/navigations.log"; }
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

std::string FileUrl(const std::string& windowsPath) {
  std::string p = windowsPath;
  std::replace(p.begin(), p.end(), '\\', '/');
  return "file:///" + QUrl::toPercentEncoding(Q(p), "/:").toStdString();
}

QString ErrorPage(const std::string& url) {
  return "<html><head><title>The page cannot be displayed</title></head><body><h2>The page cannot be displayed</h2>"
         "<p>" + Q(url).toHtmlEscaped() + "</p></body></html>";
}

class WebBrowserKind : public KindBehavior, public WebBrowser {
 public:
  // Only this object owns alive_; queued work holds a weak_ptr to it, which expires once this
  // object is destroyed.
  explicit WebBrowserKind(Control& c) : control_(c), alive_(std::make_shared<bool>(true)) {}

  // WebBrowser ----------------------------------------------------------------------------------
  void Navigate(const std::string& url) override {
    // Navigation is deferred to the event loop. busy_ counts requests still waiting, so Busy stays
    // true until each one has begun loading.
    ++busy_;
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        QApplication::instance(),
        [this, alive, url] {
          CallbackScope scope;
          // Expired when the behaviour was destroyed before the queued call ran.
          if (alive.expired()) return;
          --busy_;
          if (control_.Parent().IsLoaded()) Load(url);  // an unloaded form's control raises nothing
        },
        Qt::QueuedConnection);
  }
  std::string LocationURL() const override { return location_; }
  void FollowLink(const std::string& href) override {
    // Only an anchor present in the current page can be followed, and its href is resolved against
    // the page's folder first.
    if (!HasLink(href)) vb::Raise(5, "WebBrowser", "Invalid procedure call or argument: no link " + href);
    Navigate(Resolve(href));
  }

  // By name ---------------------------------------------------------------------------------------
  bool Has(const std::string& p) const override {
    return p == "locationurl" || p == "locationname" || p == "busy" || p == "navigate" || p == "navigate2";
  }
  std::vector<std::string> Names() const override { return {"LocationURL", "LocationName", "Busy"}; }
  bool Get(const std::string& p, com::Variant& out) const override {
    // LocationName falls back to the address when the page has no title; Navigate and Navigate2
    // can only be assigned, so reading them raises 438.
    if (p == "locationurl") out = location_;
    else if (p == "locationname") out = title_.empty() ? location_ : title_;
    else if (p == "busy") out = busy_ > 0;
    else if (p == "navigate" || p == "navigate2")
      vb::Raise(438, "WebBrowser");
    else return false;
    return true;
  }
  bool Let(const std::string& p, const com::Variant& value) override {
    if (p == "navigate" || p == "navigate2") Navigate(value.ToString());
    else if (Has(p)) vb::Raise(383, "WebBrowser", "'" + p + "' property is read-only");
    else return false;
    return true;
  }

  // View ----------------------------------------------------------------------------------------
  QWidget* CreateWidget(QWidget* parent) override {
    auto* b = new QTextBrowser(parent);
    // The widget follows no link itself; anchorClicked sends links through Navigate, so they are
    // logged and raise events.
    b->setOpenLinks(false);
    b->setOpenExternalLinks(false);
    QObject::connect(b, &QTextBrowser::anchorClicked, b, [this](const QUrl& link) {
      CallbackScope scope;
      std::string href = link.toString().toStdString();
      // Links that are only a fragment stay on the page.
      if (!href.empty() && href[0] != '#') Navigate(Resolve(href));
    });
    return b;
  }
  void Sync(QWidget* widget) override {
    auto* b = static_cast<QTextBrowser*>(widget);
    // page_ is stored on the widget, so the HTML is reset only after Show has changed it, not on
    // every sync.
    if (b->property("kitraPage").toInt() == page_) return;
    b->setProperty("kitraPage", page_);
    b->document()->setBaseUrl(base_);
    b->setHtml(html_);
  }

 private:
  // A link of the page as an address: absolute ones as they are, others in the page's folder.
  std::string Resolve(const std::string& href) const {
    // A URL scheme or a drive letter, as in "C:...", marks an address as absolute.
    if (win::HasUrlScheme(href) || (href.size() >= 2 && href[1] == ':')) return href;
    std::string folder = folder_.empty() ? win::GetCurrentDirectory() : folder_;
    std::string rel = href;
    std::replace(rel.begin(), rel.end(), '/', '\\');
    std::string decoded = QUrl::fromPercentEncoding(QByteArray::fromStdString(rel)).toStdString();
    // Slashes become backslashes and percent escapes are decoded: folder "C:\docs" with
    // "a%20b/c.htm" gives "C:\docs\a b\c.htm".
    return folder + (folder.back() == '\\' ? "" : "\\") + decoded;
  }
  bool HasLink(const std::string& href) const {
    QTextDocument doc;
    doc.setHtml(html_);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().anchorHref() == Q(href)) return true;
    return false;
  }

  // about:blank shows an empty page, and file URLs and plain paths are read from disk. Any other
  // scheme fails: http, https and ftp as cannot connect, the rest as unknown protocol.
  void Load(const std::string& url) {
    std::string address = vb::Trim(url);
    std::string scheme =
        win::HasUrlScheme(address) ? win::ToAsciiLower(address.substr(0, address.find(':'))) : std::string();
    if (win::ToAsciiLower(address) == "about:blank") {
      Show("about:blank", {}, {}, QUrl());
      Complete(url);
      return;
    }
    std::string path;
    if (scheme == "file") path = win::FileUrlPath(address);
    else if (scheme.empty()) path = address;
    if (!scheme.empty() && scheme != "file") {
      Failed(url, scheme == "http" || scheme == "https" || scheme == "ftp" ? kInetCannotConnect : kInetUnknownProtocol);
      return;
    }
    std::string full = win::FullPathName(path);
    std::string data;
    // A missing or unreadable file shows the error page but still ends in Complete, not Failed.
    if (!full.empty() && win::ReadFileBytes(full, &data)) {
      QString html = QString::fromUtf8(data.data(), static_cast<int>(data.size()));
      win::MappedPath m = win::MapPath(full);
      if (m.ok) full = win::WindowsPathOf(m.host);  // as the disk spells it
      std::size_t slash = full.find_last_of('\\');
      // folder_ ends before the last backslash, except at a drive root: "C:\docs\a.htm" gives
      // "C:\docs", but "C:\a.htm" gives "C:\" because the backslash is at position 2.
      folder_ = full.substr(0, slash == 2 ? 3 : slash);
      QTextDocument doc;
      doc.setHtml(html);
      // The base is the host file's URL, so relative resources in the page resolve against its
      // folder.
      Show(FileUrl(full), html, doc.metaInformation(QTextDocument::DocumentTitle).toStdString(),
           QUrl::fromLocalFile(Q(win::HostPath(full))));
    } else {
      Show(full.empty() ? address : FileUrl(full), ErrorPage(address), "The page cannot be displayed", QUrl());
    }
    Complete(url);
  }
  void Show(const std::string& location, const QString& html, const std::string& title, const QUrl& base) {
    location_ = location;
    html_ = html;
    title_ = title;
    base_ = base;
    // A new page number makes the next Sync reload the widget.
    ++page_;
    ControlAccess::Sync(control_);
  }
  void Complete(const std::string& url) {
    Record(url, "complete", 0);
    if (onNavigateComplete2) {
      // The handler is called through a copy, which stays valid even if the handler replaces
      // onNavigateComplete2.
      auto h = onNavigateComplete2;
      h(url);
    }
  }
  void Failed(const std::string& url, long status) {
    bool cancel = false;
    std::weak_ptr<bool> alive = alive_;
    if (onNavigateError) {
      auto h = onNavigateError;
      h(url, std::string(), status, cancel);
    }
    if (alive.expired()) return;  // the handler unloaded the form
    // A cancelled error keeps the current page and location and is logged as "error cancelled".
    if (!cancel) {
      folder_.clear();
      Show(url, ErrorPage(url), "The page cannot be displayed", QUrl());
    }
    Record(url, cancel ? "error cancelled" : "error", status);
  }
  void Record(const std::string& url, const std::string& outcome, long status) {
    // Fields: app title with process id, form.control, requested url, the location now shown,
    // outcome and status (0 on completion).
    records::AppendLine(LogPath(), {win::AppTitle() + "[" + std::to_string(::getpid()) + "]",
                                    control_.Parent().Name() + "." + control_.Name(), url, location_, outcome,
                                    std::to_string(status)});
  }

  Control& control_;
  std::shared_ptr<bool> alive_;
  std::string location_;
  std::string title_;
  std::string folder_;  // of the local page shown
  QString html_;
  QUrl base_;
  int page_ = 0;
  int busy_ = 0;
};

}  // namespace

std::shared_ptr<KindBehavior> MakeWebBrowser(Control& control) { return std::make_shared<WebBrowserKind>(control); }

WebBrowser& WebBrowserOf(Control& control) {
  auto* b = dynamic_cast<WebBrowserKind*>(ControlAccess::Behavior(control));
  // Raises 13 when the control's behaviour is not a web browser.
  if (!b) vb::Raise(13, "WebBrowser");
  return *b;
}

std::vector<Navigation> ReadNavigations() {
  std::vector<Navigation> out;
  for (std::vector<std::string>& f : records::ReadLines(LogPath())) {
    // Lines with fewer than six fields are skipped; a non-numeric status reads as 0.
    if (f.size() < 6) continue;
    out.push_back(Navigation{f[0], f[1], f[2], f[3], f[4], std::atol(f[5].c_str())});
  }
  return out;
}

void ClearNavigations() { ::unlink(LogPath().c_str()); }

}  // namespace ui
