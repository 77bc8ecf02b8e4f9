// The printers and their jobs: Qt Print Support for CUPS's printers, its PDF writer for the machine's
// own printer and for jobs printed to a file.
#include "office/printing.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ui/app.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/registry.h"
#include "win/shell.h"

namespace office {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<std::string> CupsPrinters() {
  ui::Application();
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

// The name of the PDF printer's file for a document: its name without the extension, then ".pdf".
std::string PdfStem(const std::string& documentName) {
  std::string name = documentName.substr(documentName.find_last_of("\\/") + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  std::string out;
  for (char c : name) out += (static_cast<unsigned char>(c) < 32 || std::string("<>:\"/\\|?*").find(c) != std::string::npos) ? '_' : c;
  out = Trimmed(out);
  return out.empty() ? "Document" : out;
}

bool Exists(const std::string& windowsPath) { return win::GetFileAttributes(windowsPath) != win::INVALID_FILE_ATTRIBUTES; }

bool Fail(PrintResult& r, std::string why) {
  r.ok = false;
  r.error = std::move(why);
  return false;
}

// Draws the sequence of pages on the printer; false (with the reason) when it refuses.
bool Draw(QPrinter& printer, const PrintPages& pages, const std::vector<int>& sequence, PrintResult& r) {
  printer.setFullPage(true);
  printer.setCopyCount(1);
  printer.setPageLayout(LayoutOf(pages.size(sequence.front() - 1)));
  QPainter painter;
  if (!painter.begin(&printer)) return Fail(r, "The printer did not take the job.");
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    if (i > 0) {
      printer.setPageLayout(LayoutOf(pages.size(sequence[i] - 1)));
      if (!printer.newPage()) {
        painter.end();
        return Fail(r, "The printer did not take the job.");
      }
    }
    painter.save();
    const double scale = printer.resolution() / 96.0;
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(QPointF(0, 0), pages.size(sequence[i] - 1)));
    pages.paint(painter, sequence[i] - 1);
    painter.restore();
  }
  if (!painter.end() || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
    return Fail(r, "The printer did not take the job.");
  return true;
}

}  // namespace

std::vector<std::string> Printers() {
  std::vector<std::string> out{kPdfPrinter};
  for (std::string& p : CupsPrinters())
    if (Lower(p) != Lower(kPdfPrinter)) out.push_back(std::move(p));
  return out;
}

std::string FindPrinter(const std::string& name) {
  std::string wanted = Lower(Trimmed(name));
  if (wanted.empty()) return {};
  const std::vector<std::string> all = Printers();
  for (const std::string& p : all)
    if (Lower(p) == wanted) return p;
  // "<printer> on <port>"
  std::size_t on = wanted.rfind(" on ");
  if (on != std::string::npos)
    for (const std::string& p : all)
      if (Lower(p) == wanted.substr(0, on)) return p;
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

  QPrinter device(QPrinter::HighResolution);
  device.setDocName(Q(job.documentName));
  const bool toFile = !job.outputFile.empty() || printer == kPdfPrinter;
  if (!toFile) {
    device.setPrinterName(Q(printer));
    if (!device.isValid() || device.printerName() != Q(printer)) {
      Fail(r, "The printer \"" + printer + "\" is not available.");
      return r;
    }
    if (Draw(device, pages, sequence, r)) r.ok = true;
    return r;
  }

  // To a file: drawn into a temporary file beside it, which then takes its name.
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
    Fail(r, "The file \"" + job.outputFile + "\" cannot be written.");
    return r;
  }
  static int serial = 0;
  const std::string temp = folder + "\\~print" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".tmp";
  const std::string tempHost = win::HostPath(temp);
  if (tempHost.empty()) {
    Fail(r, "The file \"" + target + "\" cannot be written.");
    return r;
  }
  device.setOutputFormat(QPrinter::PdfFormat);
  device.setOutputFileName(Q(tempHost));
  if (!Draw(device, pages, sequence, r) || win::GetFileSize(temp) <= 0) {
    win::DeleteFile(temp);
    if (r.error.empty()) Fail(r, "The file \"" + target + "\" cannot be written.");
    return r;
  }
  if (!job.outputFile.empty()) {
    // the caller's file: replaced
    if (Exists(target)) win::DeleteFile(target);
    if (!win::MoveFile(temp, target)) {
      win::DeleteFile(temp);
      Fail(r, "The file \"" + target + "\" cannot be written.");
      return r;
    }
  } else {
    // the printer's own: the first free name, never over a file there
    const std::string stem = target.substr(0, target.size() - 4);
    bool moved = false;
    for (int n = 1; n < 10000 && !moved; ++n) {
      target = n == 1 ? stem + ".pdf" : stem + " (" + std::to_string(n) + ").pdf";
      moved = !Exists(target) && win::MoveFile(temp, target);
    }
    if (!moved) {
      win::DeleteFile(temp);
      Fail(r, "The file \"" + target + "\" cannot be written.");
      return r;
    }
  }
  r.ok = true;
  r.file = target;
  return r;
}

}  // namespace office
