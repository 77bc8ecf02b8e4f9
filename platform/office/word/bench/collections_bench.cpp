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
#include "testing/bench_ratio.h"

namespace {

using namespace office::word;

constexpr int kSizes[] = {20000, 40000};

std::string MakeFile(int paragraphs) {
  Content c;
  Content::Edit edit(c);
  std::string text;
  const char* words[] = {"audit", "procedure", "step", "review", "client", "ledger", "sample", "tick", "note", "file"};
  for (int p = 0; p < paragraphs; ++p) {
    std::string para;
    for (int w = 0; para.size() < 80; ++w) {
      para += words[(p * 7 + w * 3) % 10];
      para += w % 5 == 4 ? ". " : " ";
    }
    text += para + "\r";
  }
  c.InsertText(kMainStory, 0, text);
  // Paragraph starts, from the last: what goes in at one leaves the earlier ones where they are.
  std::vector<long> starts{0};
  const Story& st = c.state().stories.at(kMainStory);
  for (long i = 0; i + 1 < static_cast<long>(st.text.size()); ++i)
    if (st.text[i].c == kParaMark) starts.push_back(i + 1);
  for (int p = paragraphs - 1; p >= 0; --p) {
    long at = starts[static_cast<std::size_t>(p)];
    if (p % 10 == 5) {
      std::uint32_t id = c.NewId();
      c.state().fields[id] = Field{" DOCVARIABLE Client" + std::to_string(p) + " ", "x"};
      Element e = c.state().stories.at(kMainStory).text[static_cast<std::size_t>(at)];
      e.c = kField;
      e.obj = id;
      c.InsertElements(kMainStory, at, {e});
    }
    if (p % 200 == 100) {
      Element mark = c.state().stories.at(kMainStory).text[static_cast<std::size_t>(at)];
      std::uint32_t table = c.NewId();
      c.state().tables[table] = TableProps{true, {{0.0, 1}, {0.0, 1}}};
      std::vector<Element> els;
      for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 2; ++k) {
          Element cell = mark;
          cell.c = kCellMark;
          cell.table = table;
          cell.obj = c.NewId();
          c.state().cells[cell.obj] = CellProps{};
          els.push_back(cell);
        }
        Element row = mark;
        row.c = kRowMark;
        row.table = table;
        row.obj = 0;
        els.push_back(row);
      }
      c.InsertElements(kMainStory, at, std::move(els));
    }
  }
  starts.assign(1, 0);
  const Story& after = c.state().stories.at(kMainStory);
  for (long i = 0; i + 1 < static_cast<long>(after.text.size()); ++i)
    if (after.text[i].IsParagraphEnd()) starts.push_back(i + 1);
  for (std::size_t p = 0; p < starts.size(); ++p) {
    if (p % 10 == 3) c.state().bookmarks.push_back(Bookmark{"Step" + std::to_string(p), kMainStory, starts[p], starts[p] + 4});
    if (p % 100 == 7) {
      Shape sh;
      sh.id = c.NewId();
      sh.type = 17;
      sh.name = "Text Box " + std::to_string(p);
      sh.width = sh.height = 72;
      sh.anchorStory = kMainStory;
      sh.anchor = starts[p];
      sh.textStory = c.AddStory(kTextFrame, sh.id);
      c.InsertText(sh.textStory, 0, "box");
      c.state().shapes.push_back(sh);
    }
  }
  return SaveFlatOdf(c);
}

const std::string& TheFile(int paragraphs) {
  static std::map<int, std::string> files;
  auto it = files.find(paragraphs);
  if (it == files.end()) it = files.emplace(paragraphs, MakeFile(paragraphs)).first;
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
