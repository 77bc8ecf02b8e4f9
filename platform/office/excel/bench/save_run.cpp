// Timed run: workbooks of 100,000 and 1,000,000 cells (rows of 19 constants and a formula) saved
// and opened as the host saves and opens them (the model written into the file, the file put in
// place; the file read into the model), each in a child process of its own: thread CPU time, peak
// resident memory and what the open workbook holds after its save, against the file's size; and,
// where the machine has LibreOffice, its load and store of the same file (headless conversions, the
// conversion of an empty workbook taken off as its start-up).
//
//   office_excel_save_run [CELLS...]
#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "office/document_file.h"
#include "office/excel/formula.h"
#include "office/excel/model.h"
#include "office/excel/odf_spreadsheet.h"
#include "testing/in_child.h"
#include "testing/temp_prefix.h"

namespace {

namespace fs = std::filesystem;
namespace xl = office::excel;
double ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

using testing_support::StatusKb;

std::shared_ptr<xl::Book> MakeBook(long cells) {
  auto b = std::make_shared<xl::Book>();
  xl::Sheet* s = b->addSheet("Ledger");
  b->autoRecalc = false;
  const char* words[] = {"cash", "receivables", "inventory", "payables", "accruals"};
  // 20 columns: a million cells fit in the 65,536 rows of the grid
  const int rows = static_cast<int>(cells / 20);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= 19; ++c) s->at(r, c).value = c % 3 == 0 ? xl::Value::Str(words[(r + c) % 5]) : xl::Value::Num(r * 0.5 + c);
    s->at(r, 20).formula = xl::ParseFormula("A" + std::to_string(r) + "*B" + std::to_string(r), xl::Notation::A1, *b, s, r, 20);
  }
  b->autoRecalc = true;
  b->recalc();
  return b;
}

struct Figures {
  double saveMs = 0, openMs = 0, fileMb = 0;
  long savePeakKb = 0, heldAfterSaveKb = 0, openPeakKb = 0, openHeldKb = 0, startKb = 0, modelKb = 0;
};

// Runs f in a child process and gives back what it measured (a save time of -1 when it failed).
Figures InChild(const std::function<void(Figures&)>& f) {
  Figures m;
  if (!testing_support::InChild<Figures>(f, &m)) m = Figures{}, m.saveMs = -1;
  return m;
}

// Wall seconds of a headless LibreOffice conversion of a file to the flat spreadsheet form (-1 when
// the machine has none).
double LibreOfficeSeconds(const std::string& file, const std::string& outDir, const std::string& profile) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) return -1;
  const std::string cmd = "soffice -env:UserInstallation=file://" + profile +
                          " --headless --convert-to fods --outdir '" + outDir + "' '" + file + "' >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};
  testing_support::TempPrefix prefix;
  xl::SetGridForVersion(11);
  const std::string dir = prefix.host("C:\\bench");
  fs::create_directories(dir);
  std::printf("thread CPU times; memory: resident (VmRSS, VmHWM) of a process of its own\n");
  for (long cells : sizes) {
    std::fflush(stdout);
    const std::string path = "C:\\bench\\ledger" + std::to_string(cells) + ".xls";
    Figures save = InChild([&](Figures& m) {
      const long before = StatusKb("VmRSS:");
      std::shared_ptr<xl::Book> book = MakeBook(cells);
      auto file = office::DocumentFile::New(office::DocumentKind::Spreadsheet);
      malloc_trim(0);
      // the peak from here on (the book's making peaked higher than the save may)
      std::ofstream("/proc/self/clear_refs") << "5";
      m.startKb = StatusKb("VmRSS:");
      m.modelKb = m.startKb - before;
      const double t = ThreadCpuNs();
      xl::WriteSpreadsheet(*book, *file);
      file->Save(path);
      xl::SavedSpreadsheet(*file);
      m.saveMs = (ThreadCpuNs() - t) / 1e6;
      m.savePeakKb = StatusKb("VmHWM:");
      malloc_trim(0);
      m.heldAfterSaveKb = StatusKb("VmRSS:") - m.startKb;
    });
    const double fileMb = static_cast<double>(fs::file_size(prefix.host(path))) / (1024.0 * 1024.0);
    Figures open = InChild([&](Figures& m) {
      malloc_trim(0);
      m.startKb = StatusKb("VmRSS:");
      const double t = ThreadCpuNs();
      auto file = office::DocumentFile::Load(path, office::Host::Excel, xl::NewBookReader());
      std::shared_ptr<xl::Book> book = xl::TakeReadBook(*file);
      m.openMs = (ThreadCpuNs() - t) / 1e6;
      m.openPeakKb = StatusKb("VmHWM:") - m.startKb;
      malloc_trim(0);
      m.openHeldKb = StatusKb("VmRSS:") - m.startKb;
    });
    const double ours = (save.saveMs + open.openMs) / 1e3;
    const double saveOverStart = (save.savePeakKb - save.startKb) / 1024.0;
    std::printf(
        "%ld cells, file %.1f MB, the model %.0f MB (%.2f x the file): save %.0f ms (peak %.0f MB, %.0f MB over "
        "the model, %.2f x the file; %.1f MB held after it); open %.0f ms (peak %.0f MB over the start, %.2f x the "
        "file; %.0f MB held open, %.2f x)\n",
        cells, fileMb, save.modelKb / 1024.0, save.modelKb / 1024.0 / fileMb, save.saveMs, save.savePeakKb / 1024.0,
        saveOverStart, saveOverStart / fileMb, save.heldAfterSaveKb / 1024.0, open.openMs, open.openPeakKb / 1024.0,
        open.openPeakKb / 1024.0 / fileMb, open.openHeldKb / 1024.0, open.openHeldKb / 1024.0 / fileMb);
    const std::string profile = dir + "/lo-profile";
    const std::string empty = dir + "/empty.fods";
    if (!fs::exists(empty)) {
      std::ofstream(empty) << xl::SaveFlatSpreadsheet(xl::Book());
    }
    const double startUp = LibreOfficeSeconds(empty, dir + "/lo-empty", profile);
    const double lo = LibreOfficeSeconds(prefix.host(path), dir + "/lo-out", profile);
    if (lo > 0 && startUp >= 0)
      std::printf("  LibreOffice load and store %.2f s (wall, less its start-up %.2f s); ours open and save %.2f s (CPU), "
                  "ratio %.2f\n", lo - startUp, startUp, ours, ours / std::max(1e-3, lo - startUp));
    else
      std::printf("  LibreOffice: not on this machine\n");
  }
  return 0;
}
