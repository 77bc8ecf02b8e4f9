// The printers and their jobs: every job is drawn by Qt's PDF writer; a CUPS printer gets that PDF
// as a job of its own (its id, or the error CUPS gives, tells whether the printer took it whole), the
// machine's own printer and a job printed to a file write it through a temporary file that becomes
// the file only once it is whole (win/replace.h).
#include "office/printing.h"

#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>

#include "ui/app.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/registry.h"
#include "win/replace.h"
#include "win/shell.h"

namespace office {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

std::string Trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<std::string> CupsPrinters() {
  ui::Application();
  cupsSetServer(nullptr);  // the scheduler the environment names now
  std::vector<std::string> out;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) out.push_back(S(name));
  return out;
}

// The page as the printer takes it: its size, turned when it is wider than high, and no margins
// (the pages draw their own).
QPageLayout LayoutOf(QSizeF px) {
  const double w = std::max(1.0, px.width() * 72.0 / 96.0), h = std::max(1.0, px.height() * 72.0 / 96.0);
  const bool landscape = w > h;
  QPageSize size(QSizeF(landscape ? h : w, landscape ? w : h), QPageSize::Point, QString(), QPageSize::FuzzyMatch);
  return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Point);
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The longest name of a file (in bytes, as the file system counts them).
constexpr std::size_t kNameMax = 255;
// What the PDF printer's series adds to the stem at most: " (9999).pdf".
constexpr std::size_t kSeriesTail = 11;

// The name of the PDF printer's file for a document: its name without the extension, then ".pdf";
// a stem too long for " (n).pdf" after it is shortened (at a character's boundary).
std::string PdfStem(const std::string& documentName) {
  std::string name = documentName.substr(documentName.find_last_of("\\/") + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  std::string out;
  for (char c : name) out += (static_cast<unsigned char>(c) < 32 || std::string("<>:\"/\\|?*").find(c) != std::string::npos) ? '_' : c;
  if (out.size() > kNameMax - kSeriesTail) {
    std::size_t cut = kNameMax - kSeriesTail;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.erase(cut);
  }
  out = Trimmed(out);
  return out.empty() ? "Document" : out;
}

bool Fail(PrintResult& r, std::string why) {
  r.ok = false;
  r.error = std::move(why);
  return false;
}

// Where a job's PDF goes as it is written: a sequential device whose every write must land whole;
// after the first that does not, every write is refused and the job has failed.
class JobSink : public QIODevice {
 public:
  explicit JobSink(std::function<bool(const char*, std::size_t)> put) : put_(std::move(put)) {
    open(QIODevice::WriteOnly);
  }
  bool isSequential() const override { return true; }
  bool failed() const { return failed_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (failed_ || !put_(data, static_cast<std::size_t>(size))) {
      failed_ = true;
      return -1;
    }
    return size;
  }

 private:
  std::function<bool(const char*, std::size_t)> put_;
  bool failed_ = false;
};

// Draws the sequence of pages as a PDF into the sink; false when the writer or the sink failed.
bool Draw(JobSink& sink, const std::string& title, const PrintPages& pages, const std::vector<int>& sequence) {
  QPdfWriter writer(&sink);
  writer.setTitle(Q(title));
  writer.setCreator(QStringLiteral("Kitra"));
  writer.setResolution(1200);
  writer.setPageLayout(LayoutOf(pages.size(sequence.front() - 1)));
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  const double scale = writer.resolution() / 96.0;
  for (std::size_t i = 0; i < sequence.size() && !sink.failed(); ++i) {
    if (i > 0) {
      writer.setPageLayout(LayoutOf(pages.size(sequence[i] - 1)));
      if (!writer.newPage()) {
        painter.end();
        return false;
      }
    }
    painter.save();
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(QPointF(0, 0), pages.size(sequence[i] - 1)));
    pages.paint(painter, sequence[i] - 1);
    painter.restore();
  }
  return painter.end() && !sink.failed();
}

// The paper a CUPS job asks for: its first page's size, by its name when it is a known one ("Letter",
// "A4"), else in points ("Custom.612x1008"); a page wider than high is the same paper turned.
std::string MediaOf(QSizeF px) {
  const double a = px.width() * 72.0 / 96.0, b = px.height() * 72.0 / 96.0;
  const QSizeF points(std::min(a, b), std::max(a, b));
  const QPageSize size(points, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
  if (size.id() != QPageSize::Custom) return S(size.key());
  return "Custom." + std::to_string(static_cast<int>(std::lround(points.width()))) + "x" +
         std::to_string(static_cast<int>(std::lround(points.height())));
}

// The job as a CUPS job: created, its PDF sent as its document, and the document's end acknowledged.
// A printer that refuses the job, or a scheduler that goes away before it has the whole document,
// fails the job (which is then cancelled).
bool PrintToCups(const std::string& printer, const PrintJob& job, const PrintPages& pages,
                 const std::vector<int>& sequence, PrintResult& r) {
  const std::size_t slash = printer.find('/');
  const std::string queue = printer.substr(0, slash);
  const std::string instance = slash == std::string::npos ? std::string() : printer.substr(slash + 1);
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
  if (!dest) return Fail(r, "The printer \"" + printer + "\" is not available.");
  cupsFreeDests(1, dest);
  auto refused = [&](const char* what) {
    std::string why = cupsLastErrorString() ? cupsLastErrorString() : "";
    return Fail(r, "The printer \"" + printer + "\" did not take the job" + (why.empty() ? "" : ": " + why) + " (" +
                       what + ").");
  };
  const std::string title = job.documentName.empty() ? std::string("Document") : job.documentName;
  cups_option_t* options = nullptr;
  const int count = cupsAddOption("media", MediaOf(pages.size(sequence.front() - 1)).c_str(), 0, &options);
  const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (id <= 0) return refused("the job was refused");
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), id, title.c_str(), CUPS_FORMAT_PDF, 1) !=
      HTTP_STATUS_CONTINUE) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), id, 0);
    return refused("the document was refused");
  }
  JobSink sink([](const char* data, std::size_t size) {
    return cupsWriteRequestData(CUPS_HTTP_DEFAULT, data, size) == HTTP_STATUS_CONTINUE;
  });
  const bool drawn = Draw(sink, title, pages, sequence);
  const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
  if (!drawn || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
    const std::string why = cupsLastErrorString() ? cupsLastErrorString() : "";
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), id, 0);
    return Fail(r, "The printer \"" + printer + "\" did not get the whole job" + (why.empty() ? "" : ": " + why) + ".");
  }
  return true;
}

// Whether the job may write the file at a host path: a file or link there that another account owns
// (in a folder that account can write too) is not the user's to print over or through.
bool OwnFile(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;  // a new file
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
    if (!S_ISLNK(st.st_mode)) return true;
    std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n < 0 || static_cast<std::size_t>(n) >= to.size()) return false;
    to.resize(static_cast<std::size_t>(n));
    path = !to.empty() && to[0] == '/' ? to : path.substr(0, path.find_last_of('/') + 1) + to;
  }
  return false;
}

// Why a file could not be written, in the words of the host's message.
std::string CannotWrite(const std::string& file) {
  const win::DWORD e = win::GetLastError();
  using win::DWORD;
  if (e == static_cast<DWORD>(win::ERROR_DISK_FULL)) return "The disk is full: \"" + file + "\" cannot be written.";
  if (e == static_cast<DWORD>(win::ERROR_SHARING_VIOLATION) || e == static_cast<DWORD>(win::ERROR_LOCK_VIOLATION))
    return "The file \"" + file + "\" is in use by another program.";
  return "The file \"" + file + "\" cannot be written.";
}

}  // namespace

std::vector<std::string> Printers() {
  std::vector<std::string> out{kPdfPrinter};
  for (std::string& p : CupsPrinters())
    if (win::ToAsciiLower(p) != win::ToAsciiLower(kPdfPrinter)) out.push_back(std::move(p));
  return out;
}

std::string FindPrinter(const std::string& name) {
  std::string wanted = win::ToAsciiLower(Trimmed(name));
  if (wanted.empty()) return {};
  const std::vector<std::string> all = Printers();
  for (const std::string& p : all)
    if (win::ToAsciiLower(p) == wanted) return p;
  // "<printer> on <port>"
  std::size_t on = wanted.rfind(" on ");
  if (on != std::string::npos)
    for (const std::string& p : all)
      if (win::ToAsciiLower(p) == wanted.substr(0, on)) return p;
  return {};
}

std::string DefaultPrinter() {
  std::string device;
  if (win::RegReadString(win::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device",
                         &device)) {
    std::string found = FindPrinter(device.substr(0, device.find(',')));
    if (!found.empty()) return found;
  }
  ui::Application();
  std::string cups = S(QPrinterInfo::defaultPrinterName());
  if (!cups.empty() && !FindPrinter(cups).empty()) return FindPrinter(cups);
  return kPdfPrinter;
}

bool ParsePageRanges(const std::string& text, PageRanges* out) {
  PageRanges ranges;
  std::string part;
  auto number = [](const std::string& s, int* n) {
    std::string t = Trimmed(s);
    if (t.empty() || t.size() > 6 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    *n = std::stoi(t);
    return *n >= 1;
  };
  std::size_t at = 0;
  for (;;) {
    std::size_t comma = text.find_first_of(",;", at);
    part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (!Trimmed(part).empty()) {
      std::size_t dash = part.find('-');
      int a = 0, b = 0;
      if (dash == std::string::npos) {
        if (!number(part, &a)) return false;
        b = a;
      } else if (!number(part.substr(0, dash), &a) || !number(part.substr(dash + 1), &b) || b < a) {
        return false;
      }
      ranges.emplace_back(a, b);
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (ranges.empty()) return false;
  *out = std::move(ranges);
  return true;
}

std::vector<int> PagesToPrint(const PageRanges& ranges, int count) {
  std::vector<int> out;
  if (ranges.empty()) {
    for (int p = 1; p <= count; ++p) out.push_back(p);
    return out;
  }
  for (const auto& [a, b] : ranges)
    for (int p = std::max(1, a); p <= std::min(b, count); ++p) out.push_back(p);
  return out;
}

PrintResult Print(const PrintJob& job, const PrintPages& pages) {
  ui::Application();
  PrintResult r;
  const std::string printer = FindPrinter(job.printer.empty() ? DefaultPrinter() : job.printer);
  if (printer.empty()) {
    Fail(r, "The printer \"" + job.printer + "\" is not available.");
    return r;
  }
  // the pages of the job in the order they come out of the printer
  const std::vector<int> chosen = PagesToPrint(job.pages, pages.count);
  std::vector<int> sequence;
  const int copies = std::clamp(job.copies, 1, 9999);
  for (int c = 0; c < (job.collate ? copies : 1); ++c)
    for (int p : chosen)
      for (int k = 0; k < (job.collate ? 1 : copies); ++k) sequence.push_back(p);
  if (sequence.empty()) {
    r.ok = true;
    return r;
  }

  const bool toFile = !job.outputFile.empty() || printer == kPdfPrinter;
  if (!toFile) {
    if (PrintToCups(printer, job, pages, sequence, r)) r.ok = true;
    return r;
  }

  // To a file: drawn into a temporary file beside it, which takes its name once it is whole.
  std::string target;
  if (!job.outputFile.empty()) {
    target = win::FullPathName(job.outputFile);
  } else {
    std::string documents;
    win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
    win::CreateDirectory(documents);
    target = documents + "\\" + PdfStem(job.documentName) + ".pdf";
  }
  const std::string folder = FolderOf(target);
  win::DWORD attributes = folder.empty() ? win::INVALID_FILE_ATTRIBUTES : win::GetFileAttributes(folder);
  if (target.empty() || attributes == win::INVALID_FILE_ATTRIBUTES || !(attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
    Fail(r, "The file \"" + (job.outputFile.empty() ? target : job.outputFile) + "\" cannot be written.");
    return r;
  }
  if (!job.outputFile.empty() && !OwnFile(win::HostPath(target))) {
    Fail(r, "The file \"" + target + "\" belongs to another user and cannot be written.");
    return r;
  }
  win::FileReplacement file;
  if (!file.Begin(target)) {
    Fail(r, CannotWrite(target));
    return r;
  }
  JobSink sink([&file](const char* data, std::size_t size) { return file.Write(std::string_view(data, size)); });
  if (!Draw(sink, job.documentName, pages, sequence)) {
    Fail(r, CannotWrite(target));
    return r;
  }
  if (!job.outputFile.empty()) {
    // the caller's file: replaced by the whole new one, never deleted first
    if (!file.Replace()) {
      Fail(r, CannotWrite(target));
      return r;
    }
  } else {
    // the printer's own: the first free name, never over a file there
    const std::string stem = target.substr(0, target.size() - 4);
    auto nameFor = [&stem](int n) {
      if (n > 9999) return std::string();
      return n == 1 ? stem + ".pdf" : stem + " (" + std::to_string(n) + ").pdf";
    };
    if (!file.Publish(nameFor, &target)) {
      Fail(r, CannotWrite(target));
      return r;
    }
  }
  r.ok = true;
  r.file = target;
  return r;
}

}  // namespace office
