// An Excel Application in this process with one new workbook shown in its window (offscreen),
// and helpers that read the window's pixels.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <utility>
#include <vector>

#include "host_machine.h"
#include "com/apartment.h"
#include "office/application.h"
#include "office/document_view.h"
#include "office/documents.h"
#include "office/excel/grid_view.h"
#include "office/excel/host_model.h"

namespace excel_window {

using office::excel::GridView;
using namespace office_test;

// An Excel Application in this process, as the host makes it, with one new workbook shown.
class ExcelWindow : public HostMachine {
 public:
  void SetUp() override {
    com::Application();
    app = std::make_shared<office::Application>(office::Host::Excel);
    office::HostExtension e = office::excel::HostExtension();
    app->documents().SetModelFactory(e.createModel);
    app->documents().SetReaderFactory(e.createReader);
    e.extendApplication(*app);
    doc = app->documents().Add("");
    app->SetVisible(true);
    ASSERT_NE(nullptr, doc->view());
    view = dynamic_cast<GridView*>(doc->view()->content());
    ASSERT_NE(nullptr, view);
    doc->view()->resize(900, 700);
    Settle();
  }
  void TearDown() override {
    if (!doc->closed()) doc->Close(0);
    app->SetVisible(false);
    app->Shutdown();
    // the windows deleted later go while the application's command bars are still there
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void Settle() { QApplication::processEvents(); }
  com::Object App() { return app->Me(); }
  com::Object Cell(const char* address) {
    return App().Get("ActiveSheet").ToObject().Get("Range", address).ToObject();
  }
  QImage Shot() {
    Settle();
    return view->grid()->grab().toImage();
  }
  QRect At(int row, int col) { return view->CellRect(row, col); }

  std::shared_ptr<office::Application> app;
  std::shared_ptr<office::Document> doc;
  GridView* view = nullptr;
};

// Pixels darker than mid-grey inside a rectangle (text, black borders).
inline int Dark(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.rect().contains(x, y) && qGray(img.pixel(x, y)) < 128) ++n;
  return n;
}

// The horizontal middle of the dark pixels of a rectangle, from its left edge (-1 when none).
inline int DarkCentre(const QImage& img, const QRect& r) {
  long sum = 0;
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        sum += x - r.left();
        ++n;
      }
  return n ? static_cast<int>(sum / n) : -1;
}

// The runs of rows of a rectangle that hold dark pixels (the lines of its text), as [top, bottom].
inline std::vector<std::pair<int, int>> DarkBands(const QImage& img, const QRect& r) {
  std::vector<std::pair<int, int>> bands;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    if (Dark(img, QRect(r.left(), y, r.width(), 1)) == 0) continue;
    if (!bands.empty() && bands.back().second == y - 1) bands.back().second = y;
    else bands.emplace_back(y, y);
  }
  return bands;
}

// The inside of a cell, away from its grid lines and the active cell's border.
inline QRect Inside(const QRect& r) { return r.adjusted(3, 3, -4, -4); }

}  // namespace excel_window
