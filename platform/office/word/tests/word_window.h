// A Word Application of this process with one blank document shown in its window.
#pragma once
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <memory>
#include <string>

#include "com/dispatch.h"
#include "office/application.h"
#include "office/document_view.h"
#include "office/documents.h"
#include "office/word/document_widget.h"
#include "office/word/host.h"
#include "ui/app.h"

namespace office::word::testing {

// A PNG of one colour, for pictures in the text.
inline std::string Png(QColor colour, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

struct WordWindow {
  std::shared_ptr<office::Application> app;
  std::shared_ptr<office::Document> doc;
  DocumentWidget* w = nullptr;  // what the document's window shows; null when it shows no document

  void Open(int width, int height) {
    ui::Application();
    app = std::make_shared<office::Application>(office::Host::Word);
    office::HostExtension ext = HostExtension();
    ext.extendApplication(*app);
    app->documents().SetModelFactory(ext.createModel);
    doc = app->documents().Add("");
    if (!doc->view()) return;
    w = dynamic_cast<DocumentWidget*>(doc->view()->content());
    doc->view()->resize(width, height);
    app->SetVisible(true);
  }
  void Close() {
    if (!app) return;
    if (!doc->closed()) doc->Close(0);
    app->SetVisible(false);
    app->Shutdown();
    app.reset();
  }
  ~WordWindow() { Close(); }
  com::Object Selection() const { return com::Invoke(app->Me(), "Selection", com::DISPATCH_PROPERTYGET, {}).ToObject(); }
};

}  // namespace office::word::testing
