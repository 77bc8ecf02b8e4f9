// Timed run: documents of 1,000, 10,000 and 100,000 paragraphs (the benchmarks' sample document)
// opened as the host opens them (the file parsed, the model read), hidden and then shown in a window
// laid out to its end, against libxml2 parsing the same file alone: thread CPU time, and the memory
// the open document holds (heap in use, the file's text left out) against the file's size; the window
// against QTextEdit showing the same text laid out to its end. Each size runs in a child process of
// its own, so that one's memory does not hide the next's. An empty document runs first the same way:
// what a shown window costs whatever it shows (its screen buffer, the fonts' caches), so that each
// size's figures are given whole and as the document's own over the empty one's.
//
//   office_word_open_run [--in-process] [PARAGRAPHS...]
// (--in-process: each size measured in this process, for a heap profiler to follow)
#include <libxml/parser.h>
#include <malloc.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextEdit>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "office/document_file.h"
#include "office/word/document_widget.h"
#include "office/word/objects.h"
#include "sample_document.h"
#include "testing/bench_ratio.h"
#include "testing/in_child.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"

namespace {

using namespace office::word;
using testing_support::ThreadCpuNs;

// In use from the heap and in chunks the allocator maps apart (a large buffer lands in one or the
// other as the allocator's threshold stands, so both count).
double HeapMb() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

struct Figures {
  double fileMb = 0, parseMs = 0, openMs = 0, hiddenMb = 0, shownMs = 0, shownMb = 0, editMs = 0, editMb = 0;
  long positions = 0;
};

// The least CPU time of three runs of f, in milliseconds.
template <typename F>
double BestMs(F&& f) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const double t = ThreadCpuNs();
    f();
    best = std::min(best, (ThreadCpuNs() - t) / 1e6);
  }
  return best;
}

Figures Measure(int paragraphs) {
  Figures out;
  const std::string xml = bench::MakeSampleFile(paragraphs);
  out.fileMb = static_cast<double>(xml.size()) / (1024.0 * 1024.0);
  out.parseMs = BestMs([&] {
    xmlDocPtr d = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "x", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    xmlFreeDoc(d);
  });
  out.openMs = BestMs([&] {
    auto file = office::DocumentFile::Parse(xml, office::Host::Word, "Sample.doc");
    auto c = std::make_shared<Content>();
    ReadDocument(*c, *file);
  });
  malloc_trim(0);
  const double before = HeapMb();
  // what the host holds for an open document: its file and its content
  auto ctx = std::make_shared<DocContext>();
  auto host = std::make_shared<com::DispatchBase>("Document");
  auto file = office::DocumentFile::Parse(xml, office::Host::Word, "Sample.doc");
  ReadDocument(*ctx->content, *file);
  out.positions = static_cast<long>(ctx->content->state().stories.at(kMainStory).text.size());
  malloc_trim(0);
  out.hiddenMb = HeapMb() - before;
  AddDocumentMembers(*host, ctx);
  ctx->document = host;
  auto window = NewWindow(ctx);
  const double t = ThreadCpuNs();
  {
    DocumentWidget w(ctx, window);
    w.resize(900, 700);
    w.show();
    w.viewport()->repaint();
    // laid out to its end, as the window's background shaping does (64 blocks a turn) while the user waits
    for (int i = 0; i < paragraphs / 64 + 100; ++i) QApplication::processEvents();
    out.shownMs = (ThreadCpuNs() - t) / 1e6;
    malloc_trim(0);
    out.shownMb = HeapMb() - before;
  }
  // QTextEdit given the same text, shown and laid out to its end
  QString text = QString::fromStdString(ctx->content->Text(kMainStory, 0, out.positions));
  text.replace(QChar('\r'), QChar('\n'));
  ctx.reset();
  host.reset();
  window.reset();
  file.reset();
  malloc_trim(0);
  const double editBefore = HeapMb();
  const double te = ThreadCpuNs();
  {
    QTextEdit edit;
    edit.setPlainText(text);
    edit.resize(900, 700);
    edit.show();
    edit.viewport()->repaint();
    for (int i = 0; i < paragraphs / 64 + 100; ++i) QApplication::processEvents();
    edit.document()->documentLayout()->documentSize();
    out.editMs = (ThreadCpuNs() - te) / 1e6;
    malloc_trim(0);
    out.editMb = HeapMb() - editBefore;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  bool here = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--in-process")
      here = true;
    else
      sizes.push_back(std::atoi(argv[i]));
  }
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  testing_support::TempPrefix prefix;
  ui::Application();
  std::printf("thread CPU times (least of 3); memory: heap in use for the open document\n");
  Figures empty;
  if (!here) {
    int status = 0;
    std::fflush(stdout);
    if (testing_support::InChild<Figures>([](Figures& m) { m = Measure(0); }, &empty, &status))
      std::printf("an empty document: shown %.1f MB, QTextEdit %.1f MB (what a shown window costs whatever it shows)\n",
                  empty.shownMb, empty.editMb);
    else
      std::printf("an empty document: the run failed (status %d)\n", status);
  }
  for (int n : sizes) {
    std::fflush(stdout);
    Figures f;
    int status = 0;
    if (here) {
      f = Measure(n);
    } else if (!testing_support::InChild<Figures>([n](Figures& m) { m = Measure(n); }, &f, &status)) {
      std::printf("%d paragraphs: the run failed (status %d)\n", n, status);
      continue;
    }
    std::printf(
        "%d paragraphs (%ld positions), file %.1f MB: libxml2 parse %.1f ms; open %.1f ms, ratio %.2f; "
        "hidden %.1f MB (%.2f x the file); shown and laid out %.1f ms, %.1f MB (%.2f x the file); "
        "QTextEdit %.1f ms, %.1f MB: ratio %.2f in time, %.2f in memory\n",
        n, f.positions, f.fileMb, f.parseMs, f.openMs, f.openMs / f.parseMs, f.hiddenMb, f.hiddenMb / f.fileMb,
        f.shownMs, f.shownMb, f.shownMb / f.fileMb, f.editMs, f.editMb, f.shownMs / f.editMs, f.shownMb / f.editMb);
    if (!here) {
      // the same less what the empty document's window cost
      const double shown = f.shownMb - empty.shownMb, edit = f.editMb - empty.editMb;
      std::printf(
          "  over a shown empty document: shown %.1f MB (%.2f x the file); QTextEdit %.1f MB: ratio %.2f in memory\n",
          shown, shown / f.fileMb, edit, shown / edit);
    }
  }
  return 0;
}
