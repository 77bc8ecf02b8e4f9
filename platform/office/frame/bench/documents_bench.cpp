// 100 documents added on a sample template, each saved under a new name and closed, in one host
// (Word and Excel, driven by automation from this process), against copying the template file 100
// times with plain read and write calls. Wall-clock times (the host works in its own process); the
// ratio of the best passes is printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "com/com.h"
#include "e2e/harness.h"
#include "office/document_file.h"
#include "office/host.h"
#include "testing/timed_run.h"
#include "win/files.h"
#include "win/paths.h"

namespace {

constexpr int kDocuments = 100;

// A template as a publisher's would be: a few pages of paragraphs (or a filled sheet), custom
// properties and document variables.
void WriteTemplate(office::DocumentKind kind, const std::string& path) {
  auto file = office::DocumentFile::New(kind);
  xmlNodePtr content = file->Content();
  xmlNsPtr text = file->Ns("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
  if (kind == office::DocumentKind::TextTemplate) {
    for (int i = 0; i < 400; ++i) {
      std::string p = "Paragraph " + std::to_string(i) +
                      ": the engagement covers the review of the financial statements for the year.";
      xmlNewTextChild(content, text, BAD_CAST "p", BAD_CAST p.c_str());
    }
  } else {
    xmlNsPtr table = file->Ns("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
    xmlNodePtr sheet = content->children;
    while (sheet && sheet->type != XML_ELEMENT_NODE) sheet = sheet->next;
    for (xmlNodePtr c = sheet ? sheet->children : nullptr; c;) {  // the empty sheet's rows go
      xmlNodePtr next = c->next;
      xmlUnlinkNode(c);
      xmlFreeNode(c);
      c = next;
    }
    xmlNewChild(sheet, table, BAD_CAST "table-column", nullptr);
    for (int r = 0; r < 200; ++r) {
      xmlNodePtr row = xmlNewChild(sheet, table, BAD_CAST "table-row", nullptr);
      for (int c = 0; c < 8; ++c) {
        xmlNodePtr cell = xmlNewChild(row, table, BAD_CAST "table-cell", nullptr);
        xmlNewNsProp(cell, file->Ns("urn:oasis:names:tc:opendocument:xmlns:office:1.0"), BAD_CAST "value-type",
                     BAD_CAST "string");
        std::string v = "R" + std::to_string(r) + "C" + std::to_string(c);
        xmlNewTextChild(cell, text, BAD_CAST "p", BAD_CAST v.c_str());
      }
    }
  }
  for (int i = 0; i < 20; ++i)
    file->meta().SetCustom("KZM_Property_" + std::to_string(i), office::PropertyType::String, com::Variant("value"));
  for (int i = 0; i < 10; ++i) file->meta().SetVariable("Var" + std::to_string(i), "text");
  file->Save(path);
}

struct World {
  e2e::Machine machine;
  std::string word = "C:\\Bench\\Sample.dot", excel = "C:\\Bench\\Sample.xlt";
  World() {
    if (!machine.prefix().runSetup(false)) std::fprintf(stderr, "kitra-setup failed\n");
    win::CreateDirectory("C:\\Bench");
    win::CreateDirectory("C:\\Bench\\Out");
    WriteTemplate(office::DocumentKind::TextTemplate, word);
    WriteTemplate(office::DocumentKind::SpreadsheetTemplate, excel);
  }
};

World& Shared() {
  static World w;
  return w;
}

std::map<std::string, double> g_best;  // seconds

template <typename F>
void Timed(benchmark::State& state, const std::string& name, F f) {
  for (auto _ : state) {
    const double s = testing_support::WallSeconds(f);
    state.SetIterationTime(s);
    double& best = g_best[name];
    if (best == 0 || s < best) best = s;
  }
}

void HostDocuments(benchmark::State& state, office::Host host) {
  World& w = Shared();
  const bool word = host == office::Host::Word;
  com::Object app = com::CreateObject(office::Describe(host).progId);
  com::Object docs = app.Get(word ? "Documents" : "Workbooks").ToObject();
  const std::string& templ = word ? w.word : w.excel;
  int pass = 0;
  Timed(state, word ? "Word" : "Excel", [&] {
    ++pass;
    for (int i = 0; i < kDocuments; ++i) {
      com::Object doc = docs.Call("Add", templ).ToObject();
      doc.Call("SaveAs", "C:\\Bench\\Out\\Doc" + std::to_string(pass) + "_" + std::to_string(i) + (word ? ".doc" : ".xls"));
      doc.Call("Close", word ? com::Variant::Long(0) : com::Variant(false));
    }
  });
  app.Call("Quit");
}

bool CopyPlain(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY);
  if (in < 0) return false;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char buf[65536];
  ssize_t n;
  bool ok = out >= 0;
  while (ok && (n = read(in, buf, sizeof buf)) > 0) ok = write(out, buf, static_cast<std::size_t>(n)) == n;
  close(in);
  if (out >= 0) close(out);
  return ok;
}

void PlainCopies(benchmark::State& state, office::Host host) {
  World& w = Shared();
  const bool word = host == office::Host::Word;
  std::string from = win::HostPath(word ? w.word : w.excel);
  std::string folder = win::HostPath("C:\\Bench\\Out");
  Timed(state, word ? "Word copy" : "Excel copy", [&] {
    for (int i = 0; i < kDocuments; ++i)
      if (!CopyPlain(from, folder + "/copy" + std::to_string(i) + (word ? ".doc" : ".xls"))) state.SkipWithError("copy");
  });
}

BENCHMARK_CAPTURE(HostDocuments, Word, office::Host::Word)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainCopies, Word, office::Host::Word)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostDocuments, Excel, office::Host::Excel)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainCopies, Excel, office::Host::Excel)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const char* h : {"Word", "Excel"}) {
    auto a = g_best.find(h), b = g_best.find(std::string(h) + " copy");
    if (a != g_best.end() && b != g_best.end() && b->second > 0)
      std::printf("%s: %d documents added on the template, saved and closed / %d plain copies of it: %.1f "
                  "(%.0f ms against %.1f ms, best passes)\n",
                  h, kDocuments, kDocuments, a->second / b->second, a->second * 1000, b->second * 1000);
  }
  benchmark::Shutdown();
  return 0;
}
