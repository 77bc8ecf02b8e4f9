// A 500-page document: opening it, and a Find and replace-all over it, each against libxml2 parsing
// the same file alone. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <time.h>

#include <cstdio>
#include <map>
#include <string>

#include "com/dispatch.h"
#include "office/word/objects.h"
#include "testing/bench_ratio.h"

namespace {

using namespace office::word;

// 500 pages of 46 lines: paragraphs of 80 characters, one word in ten "step", some styled.
const std::string& TheFile() {
  static std::string xml = [] {
    Content c;
    Content::Edit edit(c);
    std::string text;
    const char* words[] = {"audit", "procedure", "step", "review", "client", "ledger", "sample", "tick", "note", "file"};
    for (int p = 0; p < 500 * 46; ++p) {
      std::string para;
      for (int w = 0; para.size() < 80; ++w) para += std::string(words[(p * 7 + w * 3) % 10]) + " ";
      text += para + "\r";
    }
    c.InsertText(kMainStory, 0, text);
    Style step;
    step.name = "AP_Step";
    step.base = "Normal";
    c.state().styles.push_back(step);
    return SaveFlatOdf(c);
  }();
  return xml;
}

using testing_support::Timed;

void BM_Libxml2Parse(benchmark::State& state) {
  const std::string& xml = TheFile();
  Timed(state, "libxml2 parse", [] { return 0; }, [&](int) {
    xmlDocPtr d = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "x", nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(d);
    xmlFreeDoc(d);
  });
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state) {
  const std::string& xml = TheFile();
  Timed(state, "open", [] { return 0; }, [&](int) { benchmark::DoNotOptimize(LoadFlatOdf(xml)); });
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_DocumentFileParse(benchmark::State& state) {
  const std::string& xml = TheFile();
  Timed(state, "document file parse (its part of open)", [] { return 0; }, [&](int) {
    benchmark::DoNotOptimize(office::DocumentFile::Parse(xml, office::Host::Word, "x"));
  });
}
BENCHMARK(BM_DocumentFileParse)->Unit(benchmark::kMillisecond);

struct Opened {
  std::shared_ptr<DocContext> ctx;
  std::shared_ptr<com::DispatchBase> host;
  std::shared_ptr<WindowObject> window;
};

Opened Open() {
  Opened o;
  o.ctx = std::make_shared<DocContext>();
  o.ctx->content = LoadFlatOdf(TheFile());
  o.host = std::make_shared<com::DispatchBase>("Document");
  AddDocumentMembers(*o.host, o.ctx);
  o.ctx->document = o.host;
  o.window = NewWindow(o.ctx);
  return o;
}

void BM_FindLast(benchmark::State& state) {
  Timed(state, "find (plain, to the last match)", Open, [](Opened& o) {
    com::Object f = o.window->Selection().Get("Find").ToObject();
    f.Let("Text", "file ledger");
    f.Let("Forward", false);
    benchmark::DoNotOptimize(f.Call("Execute").ToBool());
  });
}
BENCHMARK(BM_FindLast)->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State& state) {
  Timed(state, "replace all (46,000 matches)", Open, [](Opened& o) {
    com::Object f = o.window->Selection().Get("Find").ToObject();
    f.Let("Text", "step");
    f.Get("Replacement").ToObject().Let("Text", "Step");
    f.Let("Wrap", 1);
    benchmark::DoNotOptimize(f.Call("Execute", com::Named("Replace", 2)).ToBool());
  });
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunWithRatios(argc, argv, "libxml2 parse",
                                        "libxml2 parsing the " + std::to_string(TheFile().size()) + "-byte file");
}
