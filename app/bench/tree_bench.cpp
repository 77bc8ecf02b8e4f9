// Building the tree of a large generated installation (1k to 40k templates, shared and own
// catalogues, installation records in the registry) against only parsing its catalogues with plain
// libxml2 (xmlReadFile). For every size two ratios are printed: of the best CPU times of repeated
// runs in this process (after a warm-up of each), and of the first and only run in new processes,
// as a user's machine runs it: pairs of one tree build and one parse, each in a process of its own,
// the order within a pair alternating, and the median of the pairs' ratios (wall and CPU), so that
// a load that comes and goes weighs on both sides of a pair alike; with the medians of both sides'
// page faults and time in the kernel.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/TreeSupport.h"
#include "app/basKZMKitra.h"
#include "testing/bench_ratio.h"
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
    Prepare();
    // Measured as a user has it: an installation made a while ago, not just now.
    std::this_thread::sleep_for(std::chrono::seconds(3));
  }

  static void Prepare() {
    ui::Application();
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

using testing_support::ThreadCpuNs;

// The fastest run of a measure of a size: what the code costs, with the least of what other load
// on the machine adds.
std::string MeasureName(const char* measure, int size) { return measure + std::to_string(size); }
std::vector<int> g_sizes;

template <typename F>
void Timed(benchmark::State& state, const char* measure, int size, F f) {
  const std::string name = MeasureName(measure, size);
  testing_support::Timed(state, name.c_str(), [] { return 0; }, [&](int) { f(); }, testing_support::Keep::Best);
}

// Only reading every catalogue file the build reads, with libxml2 alone.
void BM_ParseCatalogues(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  Installation& inst = Install(size);
  Timed(state, "parse", size, [&] {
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
  Timed(state, "tree", size, [&] {
    TreeSupport::ReleaseTreeDocuments();
    TreeSupport::LoadTree(tree, nullptr, false, false);
  });
  state.counters["nodes"] = static_cast<double>(tree.NodeCount());
  state.counters["documents"] = static_cast<double>(inst.documents);
}


// What one measure in a new process took (this program with --first-tree or --first-parse).
struct FirstTimes {
  double cpuNs = -1;  // negative when the run failed
  double wallNs = -1;
  double faults = 0;  // minor page faults
  double systemNs = 0;
};

FirstTimes FirstRun(const char* self, const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv{const_cast<char*>(self)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(self, argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  FirstTimes t;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "%lf %lf %lf %lf", &t.cpuNs, &t.wallNs, &t.faults, &t.systemNs) != 4)
    return {};
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double WallNs() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

rusage ThreadUsage() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u;
}

double SystemNs(const rusage& u) { return static_cast<double>(u.ru_stime.tv_sec) * 1e9 + u.ru_stime.tv_usec * 1e3; }

// The child's side: the tree built once, or the catalogues parsed once; its CPU and wall time, the
// page faults it took and its time in the kernel.
int FirstMeasure(int argc, char** argv) {
  double cpu = 0, wall = 0;
  rusage before{};
  if (std::strcmp(argv[1], "--first-tree") == 0) {
    Installation::Prepare();
    ui::TreeControl tree("TreeView1");
    before = ThreadUsage();
    wall = WallNs();
    cpu = ThreadCpuNs();
    TreeSupport::LoadTree(tree, nullptr, false, false);
    cpu = ThreadCpuNs() - cpu;
    wall = WallNs() - wall;
    if (tree.NodeCount() == 0) return 1;
  } else {
    before = ThreadUsage();
    wall = WallNs();
    cpu = ThreadCpuNs();
    for (int i = 2; i < argc; ++i) {
      xmlDocPtr doc = xmlReadFile(argv[i], nullptr, XML_PARSE_NONET);
      if (!doc) return 1;
      xmlFreeDoc(doc);
    }
    cpu = ThreadCpuNs() - cpu;
    wall = WallNs() - wall;
  }
  rusage after = ThreadUsage();
  std::printf("%.0f %.0f %ld %.0f\n", cpu, wall, after.ru_minflt - before.ru_minflt, SystemNs(after) - SystemNs(before));
  return 0;
}

double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// First runs in new processes over the installation of the size: pairs of a tree build and a parse,
// the order alternating from pair to pair; the medians are printed.
void PairedFirstRuns(const char* self, int size) {
  constexpr int kPairs = 11;
  Installation& inst = Install(size);
  std::vector<std::string> parseArgs{"--first-parse"};
  parseArgs.insert(parseArgs.end(), inst.catalogues.begin(), inst.catalogues.end());
  std::vector<double> wallRatios, cpuRatios, treeWall, parseWall, treeCpu, parseCpu, treeFaults, parseFaults,
      treeSystem, parseSystem;
  const double loadBefore = LoadAverage();
  for (int i = 0; i < kPairs; ++i) {
    FirstTimes t, p;
    if (i % 2 == 0) {
      t = FirstRun(self, {"--first-tree"});
      p = FirstRun(self, parseArgs);
    } else {
      p = FirstRun(self, parseArgs);
      t = FirstRun(self, {"--first-tree"});
    }
    if (t.cpuNs <= 0 || p.cpuNs <= 0 || t.wallNs <= 0 || p.wallNs <= 0) continue;
    wallRatios.push_back(t.wallNs / p.wallNs);
    cpuRatios.push_back(t.cpuNs / p.cpuNs);
    treeWall.push_back(t.wallNs);
    parseWall.push_back(p.wallNs);
    treeCpu.push_back(t.cpuNs);
    parseCpu.push_back(p.cpuNs);
    treeFaults.push_back(t.faults);
    parseFaults.push_back(p.faults);
    treeSystem.push_back(t.systemNs);
    parseSystem.push_back(p.systemNs);
  }
  if (wallRatios.empty()) {
    std::printf("%d templates: no first run succeeded\n", size);
    return;
  }
  std::printf("%d templates: tree build / xmlReadFile of the catalogues, first run in a new process, median of %zu "
              "pairs: wall %.2f (%.1f ms / %.1f ms), CPU %.2f (%.1f ms / %.1f ms); load %.1f to %.1f\n",
              size, wallRatios.size(), Median(wallRatios), Median(treeWall) / 1e6, Median(parseWall) / 1e6,
              Median(cpuRatios), Median(treeCpu) / 1e6, Median(parseCpu) / 1e6, loadBefore, LoadAverage());
  std::printf("%d templates: of that, page faults %.0f / %.0f, time in the kernel %.1f ms / %.1f ms\n", size,
              Median(treeFaults), Median(parseFaults), Median(treeSystem) / 1e6, Median(parseSystem) / 1e6);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--first-tree") == 0 || std::strcmp(argv[1], "--first-parse") == 0))
    return FirstMeasure(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--installation") == 0) {
    // An installation of the size kept for a profiler: its prefix is printed, and it is removed when
    // standard input ends. KITRA_PREFIX=<prefix> app_tree_bench --first-tree builds its tree once.
    Installation& inst = Install(std::atoi(argv[2]));
    std::printf("%s\n", inst.prefix.dir().c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--tree-dump") == 0) {
    // The tree built over KITRA_PREFIX, a node a line (index, parent, key, text, tag, images), to
    // compare the trees of two builds of the code.
    Installation::Prepare();
    ui::TreeControl tree("TreeView1");
    TreeSupport::LoadTree(tree, nullptr, false, false);
    for (long i = 1; i <= tree.NodeCount(); ++i) {
      const ui::TreeNode& n = tree.Node(i);
      std::printf("%ld\t%s\t%s\t%s\t%s\t%d\t%d\t%d\n", n.Index(), n.Parent() ? n.Parent()->Key().c_str() : "",
                  n.Key().c_str(), n.Text().c_str(), n.Tag().c_str(), n.Image(), n.SelectedImage(), n.Expanded() ? 1 : 0);
    }
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--first-runs") == 0) {
    // Only the first runs in new processes, of the sizes given: app_tree_bench --first-runs 10000 40000
    for (int i = 2; i < argc; ++i) PairedFirstRuns(argv[0], std::atoi(argv[i]));
    return 0;
  }
  // Both measures of one size run next to each other, over one installation.
  for (int templates : {1000, 4000, 10000, 40000}) {
    g_sizes.push_back(templates);
    benchmark::RegisterBenchmark("BM_ParseCatalogues", BM_ParseCatalogues)
        ->Arg(templates)
        ->Unit(benchmark::kMillisecond)
        ->MinWarmUpTime(0.3)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark("BM_BuildTree", BM_BuildTree)
        ->Arg(templates)
        ->Unit(benchmark::kMillisecond)
        ->MinWarmUpTime(0.3)
        ->MinTime(0.5);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::map<std::string, double>& best = testing_support::BenchTimes();
  std::vector<int> measured;
  for (int size : g_sizes) {
    const double tree = best[MeasureName("tree", size)], parse = best[MeasureName("parse", size)];
    if (tree <= 0 || parse <= 0) continue;
    measured.push_back(size);
    std::printf("%d templates: tree build / xmlReadFile of the catalogues, best of repeated runs: %.2f (%.2f ms / %.2f ms)\n",
                size, tree / parse, tree / 1e6, parse / 1e6);
  }
  // First runs in new processes, over the installation of each size.
  for (int size : measured) PairedFirstRuns(argv[0], size);
  return 0;
}
