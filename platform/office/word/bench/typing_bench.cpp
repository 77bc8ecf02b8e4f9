// Typing into a 400-paragraph document (2,000 characters) and into one of 40,000 (500) through key
// events on its window, at its start, its middle and its end: each keystroke's time from the key
// event to the window redrawn (the model's edit, the layout, the paint), median and worst, against
// Qt laying out and drawing one such paragraph alone. Redrawn two ways: the whole window painted
// after each key, and what the window itself asks to repaint (the events it posted, handled as its
// event loop would). Then Ctrl+End after one keystroke at the top of a 40,000-paragraph document (of
// equal paragraphs, and of paragraphs that all differ), against QTextEdit doing the same.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "office/document_file.h"
#include "office/word/document_widget.h"
#include "office/word/objects.h"
#include "sample_document.h"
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

// The text of a document of equal paragraphs, or of paragraphs that all differ.
std::string Paragraphs(int n, bool differ) {
  std::string text;
  for (int i = 0; i < n; ++i) text += kParagraph + (differ ? " " + std::to_string(i) : std::string()) + "\r";
  return text;
}

const char* const kPlaces[] = {"start", "middle", "end"};

// A document with its host object and its window's objects, as the host makes them.
struct Document {
  std::shared_ptr<DocContext> ctx = std::make_shared<DocContext>();
  std::shared_ptr<com::DispatchBase> host = std::make_shared<com::DispatchBase>("Document");
  std::shared_ptr<WindowObject> window;
  Document() {
    AddDocumentMembers(*host, ctx);
    ctx->document = host;
    window = NewWindow(ctx);
  }
};

void BM_Keystroke(benchmark::State& state) {
  const bool whole = state.range(0) == 1;
  const int paragraphs = static_cast<int>(state.range(1)), keystrokes = paragraphs > 400 ? 500 : 2000;
  const int place = static_cast<int>(state.range(2));
  testing_support::TempPrefix prefix;
  ui::Application();
  for (auto _ : state) {
    state.PauseTiming();
    Document doc;
    std::shared_ptr<DocContext>& ctx = doc.ctx;
    std::shared_ptr<WindowObject>& window = doc.window;
    window->Selection().Call("TypeText", Paragraphs(paragraphs, false));
    window->Selection().Call("HomeKey", 6);
    DocumentWidget w(ctx, window);
    w.resize(900, 700);
    w.show();
    QApplication::processEvents();
    // at the start of the document, in its middle or before its last paragraph mark
    const long each = static_cast<long>(std::char_traits<char>::length(kParagraph) + 1);
    const long at = place == 0 ? 0 : place == 1 ? paragraphs / 2 * each : paragraphs * each - 1;
    window->Selection().Let("Start", at);
    window->Selection().Let("End", at);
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
    auto report = [whole, paragraphs, place](const char* what, std::vector<double> v) {
      std::sort(v.begin(), v.end());
      std::printf("keystroke redraw (%d paragraphs, at its %s, %s), %s: median %.2f ms, worst %.2f ms (of %zu)\n",
                  paragraphs, kPlaces[place], whole ? "whole window" : "what the window repaints", what, v[v.size() / 2],
                  v.back(), v.size());
    };
    report("thread CPU time", cpu);
    report("wall time", wall);
    double mean = 0;
    for (double c : cpu) mean += c;
    testing_support::BenchTimes()[std::string(whole ? "keystroke (key event to the whole window redrawn)"
                                                    : "keystroke (key event to the window's own repaint)") +
                                  ", " + std::to_string(paragraphs) + " paragraphs, at its " + kPlaces[place]] =
        mean / cpu.size() * 1e6;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Keystroke)
    ->Args({1, 400, 1})
    ->Args({0, 400, 0})
    ->Args({0, 400, 1})
    ->Args({0, 400, 2})
    ->Args({0, 40000, 0})
    ->Args({0, 40000, 1})
    ->Args({0, 40000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// QTextEdit: a key typed at the top of 40,000 paragraphs, then Ctrl+End, each to its repaint.
void BM_QtTextEditCtrlEnd(benchmark::State& state) {
  ui::Application();
  const bool differ = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    QTextEdit edit;
    edit.setPlainText(QString::fromStdString(Paragraphs(40000, differ)).replace('\r', '\n'));
    edit.resize(900, 700);
    edit.show();
    QApplication::processEvents();
    edit.moveCursor(QTextCursor::Start);
    edit.setFocus();
    QTest::keyClick(&edit, 'x');
    edit.viewport()->repaint();
    state.ResumeTiming();
    const double t = ThreadCpuNs();
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    edit.viewport()->repaint();
    testing_support::BenchTimes()[std::string("QTextEdit Ctrl+End after a keystroke, 40000 ") +
                                  (differ ? "different" : "equal") + " paragraphs"] = ThreadCpuNs() - t;
  }
}
BENCHMARK(BM_QtTextEditCtrlEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The window: one keystroke at the top of the document, then Ctrl+End to the window's repaint.
void BM_CtrlEndAfterEdit(benchmark::State& state) {
  testing_support::TempPrefix prefix;
  ui::Application();
  const bool differ = state.range(0) >= 1;
  for (auto _ : state) {
    state.PauseTiming();
    Document doc;
    std::shared_ptr<DocContext>& ctx = doc.ctx;
    std::shared_ptr<WindowObject>& window = doc.window;
    std::unique_ptr<office::DocumentFile> file;
    if (state.range(0) == 2) {
      // the benchmarks' sample document (tables, fields, bookmarks, text boxes) read from its file
      file = office::DocumentFile::Parse(bench::MakeSampleFile(40000), office::Host::Word, "Sample.doc");
      ReadDocument(*ctx->content, *file);
    } else {
      window->Selection().Call("TypeText", Paragraphs(40000, differ));
    }
    window->Selection().Call("HomeKey", 6);
    DocumentWidget w(ctx, window);
    w.resize(900, 700);
    w.show();
    QApplication::processEvents();
    w.setFocus();
    // the rest shaped in the background, as when the user waits a little
    for (int i = 0; i < 40000 / 64 + 50; ++i) QApplication::processEvents();
    QTest::keyClick(&w, 'x');
    QApplication::processEvents();
    state.ResumeTiming();
    const double t = ThreadCpuNs();
    QTest::keyClick(&w, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    const std::string name = std::string("Ctrl+End after a keystroke, 40000 ") +
                             (state.range(0) == 2 ? "sample" : differ ? "different" : "equal") + " paragraphs";
    const double ns = ThreadCpuNs() - t;
    testing_support::BenchTimes()[name] = ns;
    const double qt = testing_support::BenchTimes()[std::string("QTextEdit Ctrl+End after a keystroke, 40000 ") +
                                                     (differ ? "different" : "equal") + " paragraphs"];
    if (qt > 0) std::printf("%s: %.1f ms thread CPU time, %.2f x QTextEdit's\n", name.c_str(), ns / 1e6, ns / qt);
  }
}
BENCHMARK(BM_CtrlEndAfterEdit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunWithRatios(argc, argv, "Qt paragraph",
                                        "Qt laying out and drawing one 104-character paragraph");
}
