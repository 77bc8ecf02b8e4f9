// Typing 2,000 characters into a 400-paragraph document (and 500 into one of 40,000) through key
// events on its window: each
// keystroke's time from the key event to the window redrawn (the model's edit, the layout, the
// paint), median and worst, against Qt laying out and drawing one such paragraph alone. Redrawn two
// ways: the whole window painted after each key, and what the window itself asks to repaint (the
// events it posted, handled as its event loop would).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "office/word/document_widget.h"
#include "office/word/objects.h"
#include "testing/bench_ratio.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"

namespace {

using namespace office::word;
using testing_support::ThreadCpuNs;

const char* const kParagraph =
    "Obtain the bank reconciliations at year end and agree them to the general ledger and the confirmations.";

void BM_QtParagraph(benchmark::State& state) {
  ui::Application();
  QImage image(900, 700, QImage::Format_RGB32);
  QFont font("Times New Roman");
  font.setPixelSize(16);
  testing_support::Timed(state, "Qt paragraph", [] { return 0; }, [&](int) {
    QTextLayout layout(QString::fromLatin1(kParagraph), font);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(624);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    layout.draw(&p, QPointF(96, 112));
  });
}
BENCHMARK(BM_QtParagraph)->Unit(benchmark::kMicrosecond);

void BM_Keystroke(benchmark::State& state) {
  const bool whole = state.range(0) == 1;
  const int paragraphs = static_cast<int>(state.range(1)), keystrokes = paragraphs > 400 ? 500 : 2000;
  testing_support::TempPrefix prefix;
  ui::Application();
  for (auto _ : state) {
    state.PauseTiming();
    auto ctx = std::make_shared<DocContext>();
    auto host = std::make_shared<com::DispatchBase>("Document");
    AddDocumentMembers(*host, ctx);
    ctx->document = host;
    auto window = NewWindow(ctx);
    std::string text;
    for (int i = 0; i < paragraphs; ++i) text += kParagraph + std::string("\r");
    window->Selection().Call("TypeText", text);
    window->Selection().Call("HomeKey", 6);
    DocumentWidget w(ctx, window);
    w.resize(900, 700);
    w.show();
    QApplication::processEvents();
    // into the middle of the document
    const long middle = paragraphs / 2 * static_cast<long>(std::char_traits<char>::length(kParagraph) + 1);
    window->Selection().Let("Start", middle);
    window->Selection().Let("End", middle);
    w.setFocus();
    w.RefreshNow();
    w.ScrollTo(window->Selection().Get("Start").ToLong());
    w.viewport()->repaint();
    // the rest shaped in the background, 64 blocks a turn of the event loop
    for (int i = 0; i < paragraphs / 64 + 50; ++i) QApplication::processEvents();
    std::vector<double> cpu, wall;
    state.ResumeTiming();
    const char keys[] = "the quick brown fox jumps over the lazy dog ";
    for (int i = 0; i < keystrokes; ++i) {
      const double t = ThreadCpuNs();
      const auto start = std::chrono::steady_clock::now();
      QTest::keyClick(&w, keys[i % (sizeof keys - 1)]);
      if (whole) w.viewport()->repaint();
      else QApplication::processEvents();
      wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      cpu.push_back((ThreadCpuNs() - t) / 1e6);
    }
    state.PauseTiming();
    auto report = [whole, paragraphs](const char* what, std::vector<double> v) {
      std::sort(v.begin(), v.end());
      std::printf("keystroke redraw (%d paragraphs, %s), %s: median %.2f ms, worst %.2f ms (of %zu)\n", paragraphs,
                  whole ? "whole window" : "what the window repaints", what, v[v.size() / 2], v.back(), v.size());
    };
    report("thread CPU time", cpu);
    report("wall time", wall);
    double mean = 0;
    for (double c : cpu) mean += c;
    testing_support::BenchTimes()[std::string(whole ? "keystroke (key event to the whole window redrawn)"
                                                    : "keystroke (key event to the window's own repaint)") +
                                  ", " + std::to_string(paragraphs) + " paragraphs"] = mean / cpu.size() * 1e6;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Keystroke)->Args({1, 400})->Args({0, 400})->Args({0, 40000})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunWithRatios(argc, argv, "Qt paragraph",
                                        "Qt laying out and drawing one 104-character paragraph");
}
