// The host's printed pages beside LibreOffice's PDF of the same workbooks: the sample templates,
// the real-files corpus and a work paper made for the check (landscape, fit to one page wide,
// gridlines, a print range, a repeated row, a header and a footer with every field). Each workbook
// printed whole by the host (Workbook.PrintOut to a file) and converted by LibreOffice has as many
// pages (one more or less where the fonts' widths break a page elsewhere: the host draws Arial,
// LibreOffice its own face of Arial's widths), each of the same size and orientation with the same
// words (dates and times as each program writes them left aside), and no text of the host's
// page over another line's (a header over the body). The PDFs and the first pages' pictures are
// kept side by side in the build's platform/office/excel/page-corpus (<name>-host.pdf,
// <name>-lo.pdf, <name>-<n>-host.png, <name>-<n>-lo.png).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>

#include "testing/libreoffice.h"
#include "testing/pdf.h"
#include "window_fixture.h"

namespace {

using namespace excel_window;
namespace xl = office::excel;
using testing_support::PdfPage;

const char* const kSamples[] = {
    "YarbelAudit/2006/AP110.xlt",   "YarbelAudit/2007/AP110.xlt",   "YarbelAudit/2006/AP210.xlt",
    "YarbelAudit/2007/AP210.xlt",   "YarbelCompile/2007/CR200.xlt", "YarbelTax/2007/TX110.xlt",
    "VelmoraEngage/2006/EL300.xlt", "VelmoraEngage/2007/EL300.xlt",
};
// (workpaper-direct.fods, as LibreOffice converted the source itself, is left out: LibreOffice's
// own PDF of it has the pages of its plain sheets blank.)
const char* const kRealFiles[] = {"functions.fods", "keep-direct.fods", "keep.fods", "names.fods", "workpaper.fods",
                                  "worksheet-functions.fods"};

std::string Read(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// A page's words, sorted, as both programs can agree on them: dates and times (each program
// writes its own form) taken out; ligatures as their letters (the host's PDF names "fi" as one
// letter); a number too wide for its cell as "###" (each fills the cell with as many as fit); an
// error value as "#ERR" (LibreOffice writes some as Err:nnn); LibreOffice's #NAME? taken out (the
// workbook's own macro functions, which the host runs and LibreOffice has not).
std::vector<std::string> WordsOf(const PdfPage& page) {
  static const std::regex kLeftOut("[0-9]{1,4}[/.-][0-9]{1,2}[/.-][0-9]{1,4}|[0-9]{1,2}:[0-9]{2}(:[0-9]{2})?|AM|PM|#NAME\\?");
  static const std::regex kError("#[A-Z0-9/]+[!?]|Err:[0-9]+");
  static const std::pair<const char*, const char*> kLigatures[] = {
      {"\xEF\xAC\x80", "ff"}, {"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"}, {"\xEF\xAC\x83", "ffi"}, {"\xEF\xAC\x84", "ffl"}};
  std::vector<std::string> out;
  for (const auto& w : page.words) {
    if (std::regex_match(w.text, kLeftOut)) continue;
    std::string t = w.text;
    for (const auto& [lig, letters] : kLigatures)
      for (std::size_t at; (at = t.find(lig)) != std::string::npos;) t.replace(at, std::strlen(lig), letters);
    if (t.find_first_not_of('#') == std::string::npos) t = "###";
    if (std::regex_match(t, kError)) t = "#ERR";
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// What differs between the host's words and LibreOffice's, "" when nothing does but where a cell's
// text is cut at the next cell's edge: LibreOffice leaves the letters past the edge out (and
// pdftotext may join what is left to the next cell's word: "locat" + "Main"), the host draws them
// under the clip, so that its words there are longer (and the words cut off altogether are its
// alone, a few for each cut word), or the other way round where its font is the wider.
std::string Difference(const std::vector<std::string>& host, const std::vector<std::string>& peer) {
  std::vector<std::string> onlyHost, onlyPeer;
  std::set_difference(host.begin(), host.end(), peer.begin(), peer.end(), std::back_inserter(onlyHost));
  std::set_difference(peer.begin(), peer.end(), host.begin(), host.end(), std::back_inserter(onlyPeer));
  auto begun = [&](const std::string& part) {
    return part.empty() || std::any_of(onlyHost.begin(), onlyHost.end(), [&](const std::string& h) { return h.rfind(part, 0) == 0; });
  };
  // (or the host's word is a cut word joined to this one: "text" + "Merged")
  auto ends = [&](const std::string& w) {
    return std::any_of(onlyHost.begin(), onlyHost.end(),
                       [&](const std::string& h) { return h.size() > w.size() && h.compare(h.size() - w.size(), w.size(), w) == 0; });
  };
  std::vector<std::string> unexplained;
  for (const std::string& w : onlyPeer) {
    // (or the host's cut is the shorter, its font the wider)
    bool cut = begun(w) || ends(w) ||
               std::any_of(onlyHost.begin(), onlyHost.end(), [&](const std::string& h) { return w.rfind(h, 0) == 0; });
    for (std::size_t k = 1; k < w.size() && !cut; ++k) cut = begun(w.substr(0, k)) && begun(w.substr(k));
    if (!cut) unexplained.push_back(w);
  }
  if (unexplained.empty() && onlyHost.size() <= 12 * onlyPeer.size()) return {};
  return "host only: " + testing::PrintToString(onlyHost) + " LibreOffice only: " + testing::PrintToString(onlyPeer);
}

// A word of the body whose box overlaps one of the page's first line (the header's) or its last
// (the footer's): text printed over the header or the footer. (Words of two body lines may overlap
// where a cell's lines are cut at its edges: the letters under the clip keep their boxes.)
std::string Overlap(const PdfPage& page) {
  if (page.words.size() < 3) return {};
  double first = 1e9, last = -1e9;
  for (const auto& w : page.words) {
    first = std::min(first, w.yMax);
    last = std::max(last, w.yMax);
  }
  for (const auto& edge : page.words) {
    if (std::abs(edge.yMax - first) >= 1 && std::abs(edge.yMax - last) >= 1) continue;
    for (const auto& w : page.words) {
      if (std::abs(w.yMax - first) < 1 || std::abs(w.yMax - last) < 1) continue;
      const double x = std::min(edge.xMax, w.xMax) - std::max(edge.xMin, w.xMin), y = std::min(edge.yMax, w.yMax) - std::max(edge.yMin, w.yMin);
      if (x > 1 && y > 1) return w.text + " over " + edge.text;
    }
  }
  return {};
}

// Pages whose words differ for reasons the check leaves aside (0: the whole workbook's words, -1:
// every page and the whole workbook); their page count, sizes and overlaps are checked all the same.
bool Known(const std::string& file, int page) {
  static const struct {
    const char* file;
    int page;
    const char* why;
  } kKnown[] = {
      // LibreOffice's PDF has the Formats sheet's second page blank
      {"workpaper.fods", 7, "blank in LibreOffice"},
      // the words of the whole work paper: LibreOffice prints the text of its drawing shapes (a
      // query box, a stamp), which the host keeps but does not draw, and a row of wrapped text
      // taller than a page, which LibreOffice fits to its lines over two pages and the host prints
      // at the file's height
      {"workpaper.fods", 0, "drawing shapes, a row taller than a page"},
      // the functions' workbook: the volatile ones (NOW, TIME, RAND) give each program its own
      // values, and its long texts in narrow cells are cut where each program's face ends them
      {"worksheet-functions.fods", -1, "volatile functions, cut texts"},
  };
  for (const auto& k : kKnown)
    if (file == k.file && (page == k.page || k.page == -1)) return true;
  return false;
}

class ExcelPagesBesideLibreOffice : public ExcelWindow {
 protected:
  void SetUp() override {
    ExcelWindow::SetUp();
    // LibreOffice's paper where a file names none: the host's, Letter
    setenv("PAPERSIZE", "letter", 1);
  }
  // Where the pictures of the pages are kept.
  static std::string Pictures() {
    const std::string dir = std::string(KITRA_BUILD_DIR) + "/platform/office/excel/page-corpus";
    QDir().mkpath(QString::fromStdString(dir));
    return dir;
  }
  // The host's PDF of a workbook file (a Windows path) printed whole.
  std::string HostPdf(const std::string& file, const std::string& pdf) {
    com::Object wb = App().Get("Workbooks").ToObject().Call("Open", file).ToObject();
    const com::Variant none = com::Variant::Missing();
    wb.Call("PrintOut", none, none, none, none, none, none, none, pdf);
    wb.Call("Close", false);
    return m.prefix().host(pdf);
  }
  // A file of the corpus in the prefix and, under the same name, for LibreOffice (which goes by the
  // extension): the header's file name is the same in both.
  std::string Place(const std::string& name, const std::string& bytes) {
    m.prefix().writeHostFile(m.prefix().host("C:\\corpus\\" + name + ".fods"), bytes);
    m.prefix().writeHostFile(m.dir() + "/lo/" + name + ".fods", bytes);
    return "C:\\corpus\\" + name + ".fods";
  }
};

// The faces a PDF's text is drawn in (pdffonts), one a line.
std::string PdfFonts(const std::string& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdffonts"), {QString::fromStdString(pdf)});
  p.waitForFinished(60000);
  return p.readAllStandardOutput().toStdString();
}

// The work paper made for the check, saved by the host.
std::string MakeWorkPaper(const com::Object& app, const std::string& path) {
  com::Object wb = app.Get("Workbooks").ToObject().Call("Add").ToObject();
  com::Object sheet = wb.Get("Worksheets", 1).ToObject();
  sheet.Let("Name", "Lead");
  for (int c = 1; c <= 9; ++c) sheet.Get("Cells", 1, c).ToObject().Let("ColumnWidth", 16);
  const char* heads[] = {"Account", "Description", "Prior", "Current", "Change", "Percent", "Ref", "Reviewed", "Note"};
  for (int c = 1; c <= 9; ++c) sheet.Get("Cells", 1, c).ToObject().Let("Value", heads[c - 1]);
  for (int r = 2; r <= 160; ++r) {
    sheet.Get("Cells", r, 1).ToObject().Let("Value", 1000 + r);
    sheet.Get("Cells", r, 2).ToObject().Let("Value", "Account " + std::to_string(r));
    sheet.Get("Cells", r, 3).ToObject().Let("Value", r * 13);
    sheet.Get("Cells", r, 4).ToObject().Let("Value", r * 17);
    sheet.Get("Cells", r, 5).ToObject().Let("Formula", "=D" + std::to_string(r) + "-C" + std::to_string(r));
    sheet.Get("Cells", r, 7).ToObject().Let("Value", "WP" + std::to_string(r));
  }
  sheet.Get("Range", "A170").ToObject().Let("Value", "Outside");
  com::Object setup = sheet.Get("PageSetup").ToObject();
  setup.Let("Orientation", xl::xlLandscape);
  setup.Let("Zoom", false);
  setup.Let("FitToPagesWide", 1);
  setup.Let("FitToPagesTall", false);
  setup.Let("PrintGridlines", true);
  setup.Let("PrintArea", "$A$1:$I$160");
  setup.Let("PrintTitleRows", "$1:$1");
  setup.Let("LeftHeader", "&A");
  setup.Let("CenterHeader", "&\"DejaVu Serif,Bold\"Ridgeway Partners\n&\"Arial,Regular\"Lead schedule");
  setup.Let("RightHeader", "Page &P of &N");
  setup.Let("LeftFooter", "&F");
  setup.Let("CenterFooter", "Printed &D &T");
  wb.Get("Worksheets", 2).ToObject().Get("Range", "B2").ToObject().Let("Value", "Second sheet");
  wb.Call("SaveAs", path);
  wb.Call("Close", false);
  return path;
}

TEST_F(ExcelPagesBesideLibreOffice, EveryWorkbookOfTheCorpusPrintsTheSamePagesAsLibreOffice) {
  KITRA_REQUIRE_LIBREOFFICE();
  ASSERT_TRUE(win::CreateDirectory("C:\\corpus"));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m.dir() + "/lo")));
  std::map<std::string, std::string> files;  // name: its Windows path
  for (const char* s : kSamples) {
    std::string name = std::string(s);
    std::replace(name.begin(), name.end(), '/', '-');
    files[name] = Place(name, Read(std::string(KITRA_SOURCE_DIR) + "/sample/drive_c/Program Files/KZM/" + s));
  }
  for (const char* f : kRealFiles) files[f] = Place(f, Read(std::string(KITRA_EXCEL_DATA) + "/real-files/" + f));
  {
    const std::string made = MakeWorkPaper(App(), "C:\\corpus\\made.xls");
    files["made"] = Place("made", Read(m.prefix().host(made)));
  }
  std::vector<std::string> inputs;
  for (const auto& [name, path] : files) inputs.push_back(m.dir() + "/lo/" + name + ".fods");
  testing_support::LibreOffice lo(m.dir());
  ASSERT_TRUE(lo.Convert(inputs, "pdf", m.dir() + "/lo", 900000)) << lo.LastOutput();

  for (const auto& [name, path] : files) {
    SCOPED_TRACE(name);
    const std::string hostPdf = HostPdf(path, "C:\\corpus\\" + name + ".pdf");
    const std::string loPdf = m.dir() + "/lo/" + name + ".pdf";
    const std::vector<PdfPage> host = testing_support::PdfPages(hostPdf), peer = testing_support::PdfPages(loPdf);
    for (const auto& [from, to] : {std::pair{hostPdf, "-host.pdf"}, std::pair{loPdf, "-lo.pdf"}}) {
      QFile::remove(QString::fromStdString(Pictures() + "/" + name + to));
      QFile::copy(QString::fromStdString(from), QString::fromStdString(Pictures() + "/" + name + to));
    }
    ASSERT_FALSE(peer.empty());
    // the header's font codes, saved as its runs' text styles, print in their face in both
    if (name == "made") {
      EXPECT_NE(std::string::npos, PdfFonts(hostPdf).find("DejaVuSerif-Bold")) << PdfFonts(hostPdf);
      EXPECT_NE(std::string::npos, PdfFonts(loPdf).find("DejaVuSerif-Bold")) << PdfFonts(loPdf);
    }
    EXPECT_LE(std::abs(static_cast<long>(host.size()) - static_cast<long>(peer.size())), 1)
        << host.size() << " pages against LibreOffice's " << peer.size();
    for (std::size_t i = 0; i < host.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      EXPECT_EQ("", Overlap(host[i]));
      if (i >= peer.size()) continue;
      EXPECT_NEAR(peer[i].width, host[i].width, 1);
      EXPECT_NEAR(peer[i].height, host[i].height, 1);
      // the same words, but where the rows fitted to each program's fonts put a page's last
      // rows on the next page: those are on the page before or after
      const std::string differs = Difference(WordsOf(host[i]), WordsOf(peer[i]));
      if (!differs.empty()) {
        std::vector<std::string> around;
        for (std::size_t k = i == 0 ? 0 : i - 1; k <= i + 1 && k < peer.size(); ++k)
          for (std::string& w : WordsOf(peer[k])) around.push_back(std::move(w));
        std::sort(around.begin(), around.end());
        std::vector<std::string> elsewhere;
        for (const std::string& w : WordsOf(host[i]))
          if (!std::any_of(around.begin(), around.end(),
                           [&](const std::string& o) { return o.rfind(w, 0) == 0 || w.rfind(o, 0) == 0; }))
            elsewhere.push_back(w);
        if (!Known(name, static_cast<int>(i + 1))) {
          EXPECT_TRUE(elsewhere.empty()) << testing::PrintToString(elsewhere) << " " << differs;
        }
      }
      if (i < 2) {
        const std::string stem = Pictures() + "/" + name + "-" + std::to_string(i + 1);
        testing_support::PdfPagePng(hostPdf, static_cast<int>(i + 1), 50, stem + "-host.png");
        testing_support::PdfPagePng(loPdf, static_cast<int>(i + 1), 50, stem + "-lo.png");
      }
    }
    // the words of the whole workbook are the same
    if (!Known(name, 0)) {
      std::vector<std::string> a, b;
      for (const PdfPage& p : host) for (std::string& w : WordsOf(p)) a.push_back(std::move(w));
      for (const PdfPage& p : peer) for (std::string& w : WordsOf(p)) b.push_back(std::move(w));
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ("", Difference(a, b));
    }
  }
}

// A 2,000-row workbook's PDF is not much larger than LibreOffice's of the same workbook.
TEST_F(ExcelPagesBesideLibreOffice, ALongWorkbooksPdfIsNoLargerThanTwiceLibreOffices) {
  KITRA_REQUIRE_LIBREOFFICE();
  ASSERT_TRUE(win::CreateDirectory("C:\\corpus"));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m.dir() + "/lo")));
  com::Object wb = App().Get("Workbooks").ToObject().Call("Add").ToObject();
  com::Object sheet = wb.Get("Worksheets", 1).ToObject();
  for (int r = 1; r <= 2000; ++r) {
    sheet.Get("Cells", r, 1).ToObject().Let("Value", "Item " + std::to_string(r));
    sheet.Get("Cells", r, 2).ToObject().Let("Value", r * 1.5);
    sheet.Get("Cells", r, 3).ToObject().Let("Value", "Reviewed");
    sheet.Get("Cells", r, 4).ToObject().Let("Formula", "=B" + std::to_string(r) + "*2");
  }
  wb.Call("SaveAs", "C:\\corpus\\long.xls");
  wb.Call("Close", false);
  const std::string path = Place("long", Read(m.prefix().host("C:\\corpus\\long.xls")));
  testing_support::LibreOffice lo(m.dir());
  ASSERT_TRUE(lo.Convert(m.dir() + "/lo/long.fods", "pdf", m.dir() + "/lo", 600000)) << lo.LastOutput();
  const std::string hostPdf = HostPdf(path, "C:\\corpus\\long.pdf");
  const auto hostSize = QFile(QString::fromStdString(hostPdf)).size(), peerSize = QFile(QString::fromStdString(m.dir() + "/lo/long.pdf")).size();
  EXPECT_EQ(testing_support::PdfPageCount(m.dir() + "/lo/long.pdf"), testing_support::PdfPageCount(hostPdf));
  EXPECT_LE(hostSize, 2 * peerSize) << hostSize << " bytes against LibreOffice's " << peerSize;
}

}  // namespace
