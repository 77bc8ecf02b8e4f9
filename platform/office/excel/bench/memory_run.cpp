// A large workbook opened as the host opens it (the document file read, then the model), against
// libxml2's xmlTextReader reading the same file alone: peak resident memory against the file's
// size, wall time, and the memory left after the workbook is closed. Each measure runs in a child
// process of its own, so that one's peak does not hide the next's.
//
//   office_excel_memory_run [MEGABYTES]     (default 200; the file is made in a temporary folder)
#include <libxml/xmlreader.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "office/document_file.h"
#include "office/excel/model.h"
#include "office/excel/odf_spreadsheet.h"
#include "testing/in_child.h"
#include "testing/timed_run.h"

namespace {

namespace fs = std::filesystem;
namespace xl = office::excel;

// A flat spreadsheet of about bytes: rows of 30 cells, numbers and texts, as a ledger holds them.
void MakeFile(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet>"
         "<table:table table:name=\"Ledger\">";
  const char* words[] = {"cash", "receivables", "inventory", "payables", "accrued liabilities"};
  std::size_t written = 0;
  for (int r = 1; r <= 65536 && written < bytes; ++r) {
    std::string row = "<table:table-row>";
    for (int c = 1; c <= 30; ++c) {
      if (c % 3 == 0) {
        row += "<table:table-cell office:value-type=\"string\"><text:p>";
        row += words[(r + c) % 5];
        row += "</text:p></table:table-cell>";
      } else {
        std::string v = std::to_string(r * 7 + c) + "." + std::to_string(c % 10) + "5";
        row += "<table:table-cell office:value-type=\"float\" office:value=\"" + v + "\"><text:p>" + v +
               "</text:p></table:table-cell>";
      }
    }
    row += "</table:table-row>\n";
    out << row;
    written += row.size();
  }
  out << "</table:table></office:spreadsheet></office:body></office:document>\n";
}

using testing_support::StatusKb;

struct Measure {
  double seconds = 0;
  long peakKb = 0;   // VmHWM
  long openKb = 0;   // VmRSS when the work is done
  long afterKb = 0;  // VmRSS once the work's memory is freed
  long startKb = 0;
};

// Runs work in a child process: its time, its peak, and what it keeps after done().
Measure InChild(const std::function<void()>& work, const std::function<void()>& done) {
  Measure m;
  const bool ok = testing_support::InChild<Measure>([&](Measure& c) {
    c.startKb = StatusKb("VmRSS:");
    c.seconds = testing_support::WallSeconds(work);
    c.peakKb = StatusKb("VmHWM:");
    c.openKb = StatusKb("VmRSS:");
    done();
    malloc_trim(0);
    c.afterKb = StatusKb("VmRSS:");
  }, &m);
  if (!ok) m.peakKb = -1;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  const fs::path dir = fs::temp_directory_path() / ("kitra-excel-memory-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "ledger.fods").string();
  MakeFile(path, megabytes * 1024 * 1024);
  const double fileMb = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
  xl::SetGridForVersion(11);

  Measure reader = InChild([&] {
    xmlTextReaderPtr r = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    while (xmlTextReaderRead(r) == 1) {
    }
    xmlFreeTextReader(r);
  }, [] {});
  std::unique_ptr<office::DocumentFile> file;
  std::shared_ptr<xl::Book> book;
  long cells = 0;
  Measure open = InChild([&] {
    file = office::DocumentFile::Load("Z:" + path, office::Host::Excel, xl::NewBookReader());
    book = xl::TakeReadBook(*file);
    for (const auto& s : book->sheets) cells += static_cast<long>(s->cells().size());
    std::printf("cells read: %ld\n", cells);
    std::fflush(stdout);
  }, [&] {
    book.reset();
    file.reset();
  });
  fs::remove_all(dir);

  auto mb = [](long kb) { return static_cast<double>(kb) / 1024.0; };
  std::printf("file: %.1f MB (the flat file is the uncompressed content)\n", fileMb);
  std::printf("xmlTextReader alone: %.2f s, peak %.0f MB (%.2f x the file)\n", reader.seconds, mb(reader.peakKb),
              mb(reader.peakKb) / fileMb);
  std::printf("open (file and model): %.2f s, peak %.0f MB (%.2f x the file); %.0f MB at start, %.0f MB open "
              "(%.2f x the file), %.0f MB after close\n",
              open.seconds, mb(open.peakKb), mb(open.peakKb) / fileMb, mb(open.startKb), mb(open.openKb),
              mb(open.openKb) / fileMb, mb(open.afterKb));
  std::printf("time against xmlTextReader: %.2f\n", open.seconds / reader.seconds);
  return 0;
}
