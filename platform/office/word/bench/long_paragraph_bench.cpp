// A document of one paragraph of 1.5 million characters without a blank, in a shown window: opening
// it (the file read into the model, the window shown and drawn), typing into its middle (key event
// to the window's own repaint) and saving it (the model written into the file, the file's text made),
// each against libxml2 alone parsing the same file. Each should answer within a second whatever the
// paragraph's length: a window lays out only what it shows, a paragraph in pieces.
#include <libxml/parser.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "office/document_file.h"
#include "office/word/document_widget.h"
#include "office/word/objects.h"
#include "testing/bench_ratio.h"
#include "ui/app.h"

namespace {

using namespace office::word;

constexpr long kLength = 1'500'000;

const std::string& File() {
  static const std::string file = [] {
    Content c;
    std::string text;
    text.reserve(kLength);
    for (long i = 0; i < kLength; ++i) text += static_cast<char>('a' + (i * 7) % 26);
    c.InsertText(kMainStory, 0, text);
    return SaveFlatOdf(c);
  }();
  return file;
}

// A document read from the file, with its window.
struct Shown {
  std::shared_ptr<DocContext> ctx = std::make_shared<DocContext>();
  std::shared_ptr<com::DispatchBase> host = std::make_shared<com::DispatchBase>("Document");
  std::unique_ptr<office::DocumentFile> file;
  std::shared_ptr<WindowObject> window;
  std::unique_ptr<DocumentWidget> w;
  void Open() {
    file = office::DocumentFile::Parse(File(), office::Host::Word, "Long.doc");
    ReadDocument(*ctx->content, *file);
    AddDocumentMembers(*host, ctx);
    ctx->document = host;
    window = NewWindow(ctx);
    w = std::make_unique<DocumentWidget>(ctx, window);
    w->resize(900, 700);
    w->show();
    w->viewport()->repaint();
    QApplication::processEvents();
  }
};

double WallMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void BM_Libxml2Parse(benchmark::State& state) {
  const std::string& f = File();
  testing_support::Timed(state, "libxml2 parse", [] { return 0; }, [&](int) {
    xmlDocPtr doc = xmlReadMemory(f.data(), static_cast<int>(f.size()), "Long.doc", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  });
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond);

void BM_OpenShown(benchmark::State& state) {
  ui::Application();
  File();
  double worst = 0;
  testing_support::Timed(state, "open, shown and drawn", [] { return std::make_unique<Shown>(); }, [&](const std::unique_ptr<Shown>& s) {
    const auto start = std::chrono::steady_clock::now();
    s->Open();
    worst = std::max(worst, WallMs(start));
  });
  std::printf("open, shown and drawn: worst %.1f ms wall time\n", worst);
}
BENCHMARK(BM_OpenShown)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Keystroke(benchmark::State& state) {
  ui::Application();
  Shown s;
  s.Open();
  s.window->Selection().Let("Start", kLength / 2);
  s.window->Selection().Let("End", kLength / 2);
  s.w->setFocus();
  s.w->RefreshNow();
  s.w->ScrollTo(kLength / 2);
  s.w->viewport()->repaint();
  QApplication::processEvents();
  double worst = 0;
  int i = 0;
  testing_support::Timed(state, "keystroke into the paragraph's middle", [] { return 0; }, [&](int) {
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(s.w.get(), static_cast<char>('a' + i++ % 26));
    QApplication::processEvents();
    worst = std::max(worst, WallMs(start));
  });
  std::printf("keystroke: worst %.1f ms wall time\n", worst);
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_SaveShown(benchmark::State& state) {
  ui::Application();
  Shown s;
  s.Open();
  double worst = 0;
  testing_support::Timed(state, "save", [] { return 0; }, [&](int) {
    const auto start = std::chrono::steady_clock::now();
    WriteDocument(*s.ctx->content, *s.file);
    std::string bytes = s.file->Serialize();
    benchmark::DoNotOptimize(bytes);
    QApplication::processEvents();
    worst = std::max(worst, WallMs(start));
  });
  std::printf("save: worst %.1f ms wall time\n", worst);
}
BENCHMARK(BM_SaveShown)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunWithRatios(argc, argv, "libxml2 parse", "libxml2 parsing the same file");
}
