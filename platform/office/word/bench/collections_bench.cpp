// The document's collections on documents of 20,000 and 40,000 paragraphs (sentences, a table every
// 200 paragraphs, a field and a bookmark every 10, a text box every 100): Count, and the last item,
// each on a document just opened, against libxml2 parsing the same file alone. The ratios to the
// parse of the same size are printed at the end.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "office/word/objects.h"
#include "sample_document.h"
#include "testing/bench_ratio.h"

namespace {

using namespace office::word;

constexpr int kSizes[] = {20000, 40000};

const std::string& TheFile(int paragraphs) {
  static std::map<int, std::string> files;
  auto it = files.find(paragraphs);
  if (it == files.end()) it = files.emplace(paragraphs, bench::MakeSampleFile(paragraphs)).first;
  return it->second;
}

struct Opened {
  std::shared_ptr<DocContext> ctx;
  std::shared_ptr<com::DispatchBase> doc;
};

Opened Open(int paragraphs) {
  Opened o;
  o.ctx = std::make_shared<DocContext>();
  o.ctx->content = LoadFlatOdf(TheFile(paragraphs));
  o.doc = std::make_shared<com::DispatchBase>("Document");
  AddDocumentMembers(*o.doc, o.ctx);
  o.ctx->document = o.doc;
  return o;
}

std::string Name(const std::string& measure, int paragraphs) { return measure + " " + std::to_string(paragraphs); }

void BM_Libxml2Parse(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& xml = TheFile(n);
  testing_support::Timed(state, Name("libxml2 parse", n).c_str(), [] { return 0; }, [&](int) {
    xmlDocPtr d = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "x", nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(d);
    xmlFreeDoc(d);
  }, testing_support::Keep::Best);
}

// Count of a collection of the document just opened; with last, its last item as well (its Range's
// start read, so that the item is made).
void Measure(benchmark::State& state, const char* collection, bool last) {
  const int n = static_cast<int>(state.range(0));
  const std::string name = Name(std::string(collection) + (last ? "(last)" : ".Count"), n);
  long count = 0;
  testing_support::Timed(state, name.c_str(), [n] { return Open(n); }, [&](Opened& o) {
    com::Object all = com::Object(o.doc).Get(collection).ToObject();
    count = all.Get("Count").ToLong();
    if (last) {
      com::Object item = all.Call("Item", count).ToObject();
      benchmark::DoNotOptimize(item.get());
    }
  }, testing_support::Keep::Best);
  state.counters["items"] = static_cast<double>(count);
}

void RegisterAll() {
  for (int n : kSizes) {
    TheFile(n);
    // The parse before and after the measures of its size: the best of both counts.
    auto parse = [n] {
      benchmark::RegisterBenchmark("BM_Libxml2Parse", BM_Libxml2Parse)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(10);
    };
    parse();
    for (const char* collection :
         {"Paragraphs", "Tables", "Fields", "Bookmarks", "Shapes", "Sentences", "Words", "Characters"})
      for (bool last : {false, true})
        benchmark::RegisterBenchmark(("BM_" + std::string(collection) + (last ? "Last" : "Count")).c_str(),
                                     [collection, last](benchmark::State& s) { Measure(s, collection, last); })
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    parse();
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Each measure against the parse of its own size.
  const auto& times = testing_support::BenchTimes();
  for (int n : kSizes) {
    auto floor = times.find(Name("libxml2 parse", n));
    if (floor == times.end() || floor->second <= 0) continue;
    std::printf("yardstick: libxml2 parsing the %zu-byte file of %d paragraphs: %s\n", TheFile(n).size(), n,
                testing_support::FormatNs(floor->second).c_str());
    const std::string suffix = " " + std::to_string(n);
    for (const auto& [name, ns] : times)
      if (name != floor->first && name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        std::printf("%s: %s, ratio %.2f\n", name.c_str(), testing_support::FormatNs(ns).c_str(), ns / floor->second);
  }
  return 0;
}
