// Building the tree of a large generated installation (1k to 40k templates, shared and own
// catalogues, installation records in the registry) against only parsing its catalogues with plain
// libxml2 (xmlReadFile). The ratio of the two best CPU times is printed for every size.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <ctime>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/TreeSupport.h"
#include "app/basKZMKitra.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "win/files.h"
#include "win/registry.h"
#include "xml/dom.h"

namespace {

constexpr const char* kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns\\";
constexpr int kProductsPerGroup = 10;  // groups of ten products; 100 templates per product year
constexpr int kYears = 2;  // 2006 and 2007; the 2007 years of odd products bring their own catalogue
constexpr int kFolders = 5;
constexpr int kDocumentsPerFolder = 10;

std::string Guid(int product, int year, int folder, int document) {
  char text[64];
  std::snprintf(text, sizeof text, "{%08X-%04X-4000-8000-%012X}", product, year, folder * 1000 + document);
  return text;
}

std::string ProductXml(int p, int year) {
  std::string s = "<Product Acronym=\"Prod" + std::to_string(p) + "\" Year=\"" + std::to_string(year) + "\" Guid=\"" +
                  Guid(p, year, 0, 0) + "\" Type=\"YRB\"><Name>Product " + std::to_string(p) + "</Name>";
  for (int f = 1; f <= kFolders; ++f) {
    s += "<Folder Guid=\"" + Guid(p, year, f, 0) + "\" PackageHeading=\"false\"><Name>Chapter " + std::to_string(f) +
         "</Name><Desc>Chapter &amp; notes.</Desc>";
    for (int d = 1; d <= kDocumentsPerFolder; ++d)
      s += "<Document Guid=\"" + Guid(p, year, f, d) + "\" DocID=\"D" + std::to_string(d) +
           "\" ContentVersion=\"1\"><Name>Template " + std::to_string(d) + "</Name><File>T" + std::to_string(d) +
           (d % 2 ? ".dot" : ".xlt") + "</File><Desc>A template.</Desc></Document>";
    s += "</Folder>";
  }
  return s + "</Product>";
}

bool OwnCatalogue(int p, int year) { return p % 2 == 1 && year == 2007; }

std::string TemplateFolder(int p, int year) {
  return "C:\\Program Files\\KZM\\Prod" + std::to_string(p) + "\\" + std::to_string(year) + "\\";
}

struct Installation {
  testing_support::TempPrefix prefix;
  std::vector<std::string> catalogues;  // every catalogue file the tree reads (host paths)
  long documents = 0;

  explicit Installation(int groups) {
    ui::Application();
    std::string lib = prefix.host(std::string(kAddIns) + "KZMCommonLib.dll");
    std::filesystem::create_directories(std::filesystem::path(lib).parent_path());
    std::filesystem::copy_file(testing_support::BuildPath("common/libKZMCommonLib.so"), lib,
                               std::filesystem::copy_options::overwrite_existing);
    std::string order = "<KZMTree Version=\"1\">";
    std::string shared = "<Library>";
    std::string records = "REGEDIT4\n\n";
    for (int g = 0; g < groups; ++g) {
      order += "<ProductTreeGroup TreeTitle=\"Group " + std::to_string(g) + "\" TreeTitleShort=\"G" + std::to_string(g) +
               "\" IconLarge=\"l.ico\" IconSmall=\"s.ico\">";
      for (int i = 0; i < kProductsPerGroup; ++i) {
        int p = g * kProductsPerGroup + i;
        order += "<Acronymn numProdClassID=\"" + std::to_string(p) + "\" Name=\"Product\">Prod" + std::to_string(p) +
                 "</Acronymn>";
        for (int y = 0; y < kYears; ++y) {
          int year = 2006 + y;
          std::string folder = TemplateFolder(p, year);
          records += "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Prod" + std::to_string(p) + "\\" +
                     std::to_string(year) + "\\InstallDefaults]\n\"AppPath2\"=\"";
          for (char c : folder) records += c == '\\' ? std::string("\\\\") : std::string(1, c);
          records += "\"\n";
          if (OwnCatalogue(p, year)) {
            std::string path = folder + "KZM Library.xml";
            prefix.writeHostFile(prefix.host(path), "<Library>" + ProductXml(p, year) + "</Library>");
            catalogues.push_back(prefix.host(path));
          } else {
            shared += ProductXml(p, year);
          }
          documents += kFolders * kDocumentsPerFolder;
        }
      }
      order += "</ProductTreeGroup>";
    }
    prefix.writeHostFile(prefix.host(std::string(kAddIns) + "TreeData\\TreeOrder.xml"), order + "</KZMTree>");
    prefix.writeHostFile(prefix.host(std::string(kAddIns) + "TreeData\\KZM Library.xml"), shared + "</Library>");
    catalogues.push_back(prefix.host(std::string(kAddIns) + "TreeData\\KZM Library.xml"));
    catalogues.push_back(prefix.host(std::string(kAddIns) + "TreeData\\TreeOrder.xml"));
    std::string error;
    if (!win::RegImportText(records, &error)) std::fprintf(stderr, "registry import failed: %s\n", error.c_str());
    basKZMKitra::Settings().showCurrentOnly = false;
    TreeSupport::g_bListBarLoaded = true;  // no images: the tree alone is measured
  }
};

// One installation at a time (each is its own prefix); kept while its size is measured.
Installation& Install(int templates) {
  static std::unique_ptr<Installation> current;
  static int size = 0;
  if (!current || size != templates) {
    current.reset();
    current = std::make_unique<Installation>(templates / (kProductsPerGroup * kYears * kFolders * kDocumentsPerFolder));
    size = templates;
  }
  return *current;
}

// The fastest run: what the code costs, with the least of what other load on the machine adds.
struct Best {
  double bestNs = 0;
  long runs = 0;
  double ns() const { return bestNs; }
};
std::map<int, Best> g_tree, g_parse;

// CPU time of this thread (user and system), in ns: steadier than the clock on a loaded machine.
double CpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

template <typename F>
void Timed(benchmark::State& state, Best& mean, F f) {
  for (auto _ : state) {
    double start = CpuNs();
    f();
    double ns = CpuNs() - start;
    if (!mean.runs || ns < mean.bestNs) mean.bestNs = ns;
    ++mean.runs;
  }
}

// Only reading every catalogue file the build reads, with libxml2 alone.
void BM_ParseCatalogues(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  Installation& inst = Install(size);
  Timed(state, g_parse[size], [&] {
    for (const std::string& path : inst.catalogues) {
      xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
      benchmark::DoNotOptimize(doc);
      xmlFreeDoc(doc);
    }
  });
  state.counters["files"] = static_cast<double>(inst.catalogues.size());
}

// The whole build: registry scan into the status, the shared and own catalogues, the nodes.
void BM_BuildTree(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  Installation& inst = Install(size);
  ui::TreeControl tree("TreeView1");
  Timed(state, g_tree[size], [&] {
    TreeSupport::ReleaseTreeDocuments();
    TreeSupport::LoadTree(tree, nullptr, false, false);
  });
  state.counters["nodes"] = static_cast<double>(tree.NodeCount());
  state.counters["documents"] = static_cast<double>(inst.documents);
}


}  // namespace

int main(int argc, char** argv) {
  // Both measures of one size run next to each other, over one installation.
  for (int templates : {1000, 4000, 10000, 40000}) {
    benchmark::RegisterBenchmark("BM_ParseCatalogues", BM_ParseCatalogues)
        ->Arg(templates)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark("BM_BuildTree", BM_BuildTree)->Arg(templates)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [size, tree] : g_tree) {
    const Best& parse = g_parse[size];
    if (tree.runs && parse.runs && parse.ns() > 0)
      std::printf("%d templates: tree build / xmlReadFile of the catalogues: %.2f (%.2f ms / %.2f ms)\n", size,
                  tree.ns() / parse.ns(), tree.ns() / 1e6, parse.ns() / 1e6);
  }
  return 0;
}
