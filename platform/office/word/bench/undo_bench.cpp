// One edit of a 40,000-paragraph document (a character typed into its middle, with its undo record),
// its Undo and its Redo: thread CPU time and the heap the edit keeps, against libxml2 parsing the same
// file (its time, and the heap its tree holds).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <malloc.h>

#include <cstdio>
#include <string>

#include "office/word/objects.h"
#include "sample_document.h"
#include "testing/bench_ratio.h"

namespace {

using namespace office::word;

constexpr int kParagraphs = 40000;
constexpr int kEdits = 10;

const std::string& TheFile() {
  static const std::string file = bench::MakeSampleFile(kParagraphs);
  return file;
}

// Heap in use: small blocks and the large ones mapped apart.
double HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

double& ParseHeap() {
  static double bytes = 0;
  return bytes;
}
double& EditHeap() {
  static double bytes = 0;
  return bytes;
}

void BM_Libxml2Parse(benchmark::State& state) {
  const std::string& xml = TheFile();
  testing_support::Timed(state, "libxml2 parse", [] { return 0; }, [&](int) {
    const double before = HeapBytes();
    xmlDocPtr d = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "x", nullptr, XML_PARSE_NONET);
    ParseHeap() = HeapBytes() - before;
    benchmark::DoNotOptimize(d);
    xmlFreeDoc(d);
  }, testing_support::Keep::Best);
  state.counters["heap MB"] = ParseHeap() / 1e6;
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond)->Iterations(5);

// kEdits characters typed one by one into the middle of the document just opened.
void BM_Edit(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::shared_ptr<Content> c = LoadFlatOdf(TheFile());
    const long middle = c->Length(kMainStory) / 2;
    const double before = HeapBytes();
    double cpu = 0;
    for (int i = 0; i < kEdits; ++i) {
      const double t = testing_support::ThreadCpuNs();
      Content::Edit edit(*c);
      c->InsertText(kMainStory, middle + i, "x");
      cpu += testing_support::ThreadCpuNs() - t;
    }
    EditHeap() = (HeapBytes() - before) / kEdits;
    testing_support::BenchTimes()["edit"] = cpu / kEdits;
    double undo = testing_support::ThreadCpuNs();
    c->Undo(kEdits);
    undo = testing_support::ThreadCpuNs() - undo;
    testing_support::BenchTimes()["undo of one edit"] = undo / kEdits;
    double redo = testing_support::ThreadCpuNs();
    c->Redo(kEdits);
    redo = testing_support::ThreadCpuNs() - redo;
    testing_support::BenchTimes()["redo of one edit"] = redo / kEdits;
    if (c->UndoCount() != kEdits || c->RedoCount() != 0) state.SkipWithError("the edits were not all undone and redone");
    state.ResumeTiming();
  }
  state.counters["heap per edit MB"] = EditHeap() / 1e6;
}
BENCHMARK(BM_Edit)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  TheFile();
  const int rc = testing_support::RunWithRatios(argc, argv, "libxml2 parse",
                                                "libxml2 parsing the file of 40,000 paragraphs");
  if (ParseHeap() > 0)
    std::printf("heap: libxml2's tree %.1f MB; kept per edit %.3f MB, ratio %.4f\n", ParseHeap() / 1e6,
                EditHeap() / 1e6, EditHeap() / ParseHeap());
  return rc;
}
