// The installed Word host's printed pages beside LibreOffice's PDF of the same files: the sample
// templates, the Word corpus of the tests and documents made for this check through automation (a
// long letter with headers, footers and page numbers, a table across pages with a heading row,
// footnotes and endnotes, headings kept with the next paragraph and widow control, manual page
// breaks). Each is printed by the host (PrintOut to a PDF file) and converted by LibreOffice: the
// same page count, the same text on each page, the same page sizes and orientations, and no word of
// the host's pages drawn over another (a body line over a header's or footer's). The first page of
// each, from both, is kept as a picture to look at side by side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "host_machine.h"
#include "testing/libreoffice.h"
#include "testing/pdf.h"
#include "testing/temp_prefix.h"

namespace {

using namespace office_test;
namespace fs = std::filesystem;
using V = com::Variant;
const V M = V::Missing();

std::string Run(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string Quoted(const std::string& s) { return "'" + std::regex_replace(s, std::regex("'"), "'\\''") + "'"; }

// Each page's size in points ("612x792"), as pdfinfo gives it.
std::vector<std::string> PageSizes(const std::string& pdf) {
  std::vector<std::string> out;
  const int pages = testing_support::PdfPageCount(pdf);
  const std::string info = Run("pdfinfo -f 1 -l " + std::to_string(std::max(1, pages)) + " " + Quoted(pdf) + " 2>/dev/null");
  static const std::regex size(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
  for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator(); ++it)
    out.push_back(std::to_string(std::lround(std::stod((*it)[1]))) + "x" + std::to_string(std::lround(std::stod((*it)[2]))));
  return out;
}

struct Word {
  double x0, y0, x1, y1;
  std::string text;
};

// The words of each page with their boxes (pdftotext -bbox).
std::vector<std::vector<Word>> PageWords(const std::string& pdf) {
  std::vector<std::vector<Word>> pages;
  const std::string html = Run("pdftotext -bbox " + Quoted(pdf) + " - 2>/dev/null");
  static const std::regex tag(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].length() == 0) {
      pages.emplace_back();
      continue;
    }
    if (pages.empty()) pages.emplace_back();
    pages.back().push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  }
  return pages;
}

// Words of a page drawn over one another: on lines that overlap by more than a third of the
// smaller's height and across by more than a point.
std::vector<std::string> Overlaps(const std::vector<Word>& words) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < words.size(); ++i)
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      const Word &a = words[i], &b = words[j];
      const double across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
      const double down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
      const double least = std::min(a.y1 - a.y0, b.y1 - b.y0);
      // the same line: words side by side (pdftotext's boxes of one line meet)
      if (std::abs(a.y0 - b.y0) < 0.5 && std::abs(a.y1 - b.y1) < 0.5) continue;
      if (across > 1 && down > least / 3) out.push_back(a.text + " / " + b.text);
    }
  return out;
}

class WordPagesBesideLibreOffice : public HostMachine {
 protected:
  void SetUp() override {
    app = com::CreateObject("Word.Application");
    win::CreateDirectory("C:\\Corpus");
    win::CreateDirectory("C:\\Corpus\\host");
    dir = m.prefix().host("C:\\Corpus");
    fs::create_directories(dir + "/lo");
    fs::create_directories(dir + "/given");
    shots = testing_support::BuildPath("tests/desktop/shots/page-corpus");
    fs::create_directories(shots);
  }
  void TearDown() override {
    if (app) app.Call("Quit", false);
  }

  // A document made through automation, saved as `name`.doc in the corpus folder.
  void Made(const std::string& name, const std::function<void(com::Object& doc, com::Object& sel)>& make) {
    com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
    com::Object sel = app.Get("Selection").ToObject();
    make(doc, sel);
    doc.Call("SaveAs", "C:\\Corpus\\" + name + ".doc");
    doc.Call("Close", false);
    files.push_back(name + ".doc");
  }
  // A file of the source tree copied into the corpus folder.
  void Given(const fs::path& from, const std::string& name) {
    fs::copy_file(from, dir + "/" + name, fs::copy_options::overwrite_existing);
    files.push_back(name);
  }

  // Prints each file in the host and converts it with LibreOffice; compares what lands on the pages.
  // Where the file has endnotes, LibreOffice prints them on a page of their own after the text, Word
  // below its last paragraph: that page is taken as part of the one before it. Files whose text
  // LibreOffice draws in other fonts (paragraphs of no style: its own default font, where Word's is
  // Times New Roman) break their lines elsewhere: within a page, the same text in all.
  // Files in `linesMove` print as many pages of the same sizes and orientations, their text
  // elsewhere on them (what the layout does not do as LibreOffice: tables of contents' leaders,
  // nested tables' cells, a footer's full path, its DATE field updated).
  void Compare(const std::set<std::string>& otherFonts = {}, const std::set<std::string>& linesMove = {}) {
    testing_support::LibreOffice lo;
    std::vector<std::string> given;
    for (const std::string& f : files) {
      // LibreOffice goes by the extension: each file as the flat document it is
      const std::string flat = dir + "/given/" + fs::path(f).stem().string() + ".fodt";
      fs::copy_file(dir + "/" + f, flat, fs::copy_options::overwrite_existing);
      given.push_back(flat);
    }
    ASSERT_TRUE(lo.Convert(given, "pdf", dir + "/lo")) << lo.LastOutput();
    for (const std::string& f : files) {
      SCOPED_TRACE(f);
      const std::string stem = fs::path(f).stem().string();
      com::Object doc = app.Get("Documents").ToObject().Call("Open", "C:\\Corpus\\" + f).ToObject();
      const bool endnotes = doc.Get("Endnotes").ToObject().Get("Count").ToLong() > 0;
      doc.Call("PrintOut", M, M, M, "C:\\Corpus\\host\\" + stem + ".pdf");
      doc.Call("Close", false);
      const std::string host = dir + "/host/" + stem + ".pdf", peer = dir + "/lo/" + stem + ".pdf";
      fs::copy_file(host, shots + "/" + stem + "-host.pdf", fs::copy_options::overwrite_existing);
      fs::copy_file(peer, shots + "/" + stem + "-libreoffice.pdf", fs::copy_options::overwrite_existing);
      testing_support::PdfPagePng(host, 1, 60, shots + "/" + stem + "-host.png");
      testing_support::PdfPagePng(peer, 1, 60, shots + "/" + stem + "-libreoffice.png");
      std::vector<std::string> ours = testing_support::PdfPageTexts(host), theirs = testing_support::PdfPageTexts(peer);
      // a file that gives no page size is printed on each program's own paper (Word's Letter,
      // LibreOffice's the system's)
      std::ifstream in(dir + "/" + f);
      const bool sized = std::string(std::istreambuf_iterator<char>(in), {}).find("fo:page-width") != std::string::npos;
      std::vector<std::string> sizes = PageSizes(host), peerSizes = PageSizes(peer);
      ASSERT_FALSE(ours.empty());
      ASSERT_FALSE(theirs.empty());
      ASSERT_EQ(ours.size(), sizes.size());
      ASSERT_EQ(theirs.size(), peerSizes.size());
      if (endnotes && theirs.size() == ours.size() + 1) {
        theirs[theirs.size() - 2] += "\n" + theirs.back();
        theirs.pop_back();
        peerSizes.pop_back();
      }
      if (linesMove.count(stem)) {
        EXPECT_EQ(theirs.size(), ours.size());
        EXPECT_EQ(peerSizes, sizes);
      } else if (otherFonts.count(stem)) {
        EXPECT_LE(std::abs(static_cast<long>(theirs.size()) - static_cast<long>(ours.size())), 1);
        std::string a, b;
        for (const std::string& page : ours) a += page + "\n";
        for (const std::string& page : theirs) b += page + "\n";
        EXPECT_EQ(Words(b), Words(a));
        if (sized) {
          EXPECT_EQ(peerSizes.front(), sizes.front());
        }
      } else {
        EXPECT_EQ(theirs.size(), ours.size());
        for (std::size_t p = 0; p < std::min(ours.size(), theirs.size()); ++p)
          EXPECT_EQ(Words(theirs[p]), Words(ours[p])) << "page " << p + 1;
        if (sized) {
          EXPECT_EQ(peerSizes, sizes);
        }
      }
      const auto words = PageWords(host);
      for (std::size_t p = 0; p < words.size(); ++p) EXPECT_EQ(std::vector<std::string>{}, Overlaps(words[p])) << "page " << p + 1;
    }
  }

  // What a page holds: the count of each of its letters and digits (ligatures as their letters),
  // whatever order pdftotext reads its columns, raised numbers and words in.
  static std::map<std::string, int> Words(const std::string& text) {
    std::string plain = std::regex_replace(text, std::regex("\xEF\xAC\x81"), "fi");
    plain = std::regex_replace(plain, std::regex("\xEF\xAC\x82"), "fl");
    std::map<std::string, int> out;
    for (std::size_t i = 0; i < plain.size();) {
      const unsigned char c = static_cast<unsigned char>(plain[i]);
      const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      const std::string ch = plain.substr(i, n);
      // list bullets: each program draws its own ("\u2022" or the symbol font's private character)
      const bool bullet = ch == "\xE2\x80\xA2" || (n == 3 && (c == 0xEE || (c == 0xEF && static_cast<unsigned char>(ch[1]) < 0xA4)));
      if (!bullet && (c >= 0x80 || std::isalnum(c))) ++out[ch];
      i += n;
    }
    return out;
  }

  com::Object app;
  std::string dir, shots;
  std::vector<std::string> files;
};

TEST_F(WordPagesBesideLibreOffice, DocumentsMadeInTheHost) {
  KITRA_REQUIRE_LIBREOFFICE();
  // a 60-page letter: a four-line letterhead, a footer with its page number and the page count
  Made("letter", [](com::Object& doc, com::Object& sel) {
    com::Object section = doc.Get("Sections").ToObject().Call("Item", 1).ToObject();
    section.Get("Headers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Let(
        "Text", "Brismoor and Partners\rChartered Accountants\r12 Quay Street\rTelephone 0100 200 300");
    com::Object foot = section.Get("Footers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject();
    foot.Let("Text", "Page ");
    foot.Call("Collapse", 0);
    doc.Get("Fields").ToObject().Call("Add", foot, -1, "PAGE", false);
    std::string text;
    for (int i = 1; i <= 2100; ++i)
      text += "Paragraph " + std::to_string(i) + " of the engagement letter sets out our terms.\r";
    sel.Call("TypeText", text);
  });
  // a table across pages whose first row repeats, with columns of their own widths
  Made("table", [](com::Object& doc, com::Object& sel) {
    sel.Call("TypeText", "Schedule of procedures\r");
    com::Object t = doc.Get("Tables").ToObject().Call("Add", sel.Get("Range"), 90, 2).ToObject();
    t.Get("Columns").ToObject().Call("Item", 1).ToObject().Let("PreferredWidth", 72);
    t.Get("Columns").ToObject().Call("Item", 2).ToObject().Let("PreferredWidth", 360);
    t.Get("Rows").ToObject().Call("Item", 1).ToObject().Let("HeadingFormat", true);
    t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Let("Text", "Ref");
    t.Call("Cell", 1, 2).ToObject().Get("Range").ToObject().Let("Text", "Procedure");
    for (int r = 2; r <= 90; ++r) {
      t.Call("Cell", r, 1).ToObject().Get("Range").ToObject().Let("Text", "P" + std::to_string(r));
      t.Call("Cell", r, 2).ToObject().Get("Range").ToObject().Let("Text", "Agree item " + std::to_string(r) + " to its support");
    }
  });
  // footnotes and endnotes
  Made("notes", [](com::Object& doc, com::Object& sel) {
    std::string text;
    for (int i = 1; i <= 80; ++i) text += "Finding " + std::to_string(i) + " of the review.\r";
    sel.Call("TypeText", text);
    com::Object content = doc.Get("Content").ToObject();
    for (long at : {10L, 700L, 1500L}) {
      com::Object r = doc.Call("Range", at, at).ToObject();
      doc.Get("Footnotes").ToObject().Call("Add", r, M, "Footnote at " + std::to_string(at));
    }
    doc.Get("Endnotes").ToObject().Call("Add", doc.Call("Range", 40, 40).ToObject(), M, "The endnote of the review");
  });
  // room above and below paragraphs, indents and line spacing set through ParagraphFormat (LibreOffice
  // lets the room below a spaced line's text reach past a page's foot, where the host, as Word, keeps
  // a line's room above its text on the page: the spacing is such that no spaced line ends a page)
  Made("room", [](com::Object& doc, com::Object& sel) {
    std::string text;
    for (int i = 1; i <= 90; ++i) {
      text += "Procedure " + std::to_string(i) + ": agree the balance to its support";
      if (i % 4 == 0) text += " and note every difference found, with its cause, in the working paper of the area";
      text += "\r";
    }
    sel.Call("TypeText", text);
    com::Object paragraphs = doc.Get("Paragraphs").ToObject();
    for (long i = 1; i <= 90; ++i) {
      com::Object f = paragraphs.Call("Item", i).ToObject().Get("Format").ToObject();
      f.Let("SpaceBefore", 6);
      f.Let("SpaceAfter", i % 5 == 0 ? 18 : 4);
      f.Let("LeftIndent", i % 4 == 0 ? 36 : 0);
      f.Let("FirstLineIndent", i % 4 == 0 ? -18 : 0);
      f.Let("RightIndent", i % 4 == 0 ? 72 : 0);
      if (i % 3 == 0) f.Call("Space15");
      if (i % 7 == 0) f.Let("LineSpacing", 30);
    }
  });
  // sections: a landscape schedule with a footer of its own between portrait pages
  Made("sections", [](com::Object& doc, com::Object& sel) {
    auto text = [&](const std::string& what, int lines) {
      std::string t;
      for (int i = 1; i <= lines; ++i) t += what + " line " + std::to_string(i) + " of the audit file.\r";
      sel.Call("TypeText", t);
    };
    text("Portrait", 60);
    sel.Call("InsertBreak", 2);
    text("Landscape", 40);
    com::Object sections = doc.Get("Sections").ToObject();
    sections.Call("Item", 2).ToObject().Get("PageSetup").ToObject().Let("Orientation", 1);
    com::Object foot = sections.Call("Item", 2).ToObject().Get("Footers").ToObject().Call("Item", 1).ToObject();
    foot.Let("LinkToPrevious", false);
    foot.Get("Range").ToObject().Let("Text", "Landscape schedule");
    sel.Call("InsertBreak", 2);
    text("Back", 10);
    sections.Call("Item", 3).ToObject().Get("PageSetup").ToObject().Let("Orientation", 0);
  });
  // headings kept with the paragraph after them, paragraphs of several lines under widow control
  // across pages, footnotes referenced from table cells
  Made("keeps", [](com::Object& doc, com::Object& sel) {
    std::string text;
    for (int i = 1; i <= 40; ++i) {
      text += "Area " + std::to_string(i) + "\r";
      text += "Procedure " + std::to_string(i) + ":";
      for (int w = 0; w < 12 + (i * 7) % 30; ++w) text += " agree the balance to its support";
      text += ".\r";
    }
    sel.Call("TypeText", text);
    com::Object paragraphs = doc.Get("Paragraphs").ToObject();
    for (long i = 1; i <= 80; i += 2)
      paragraphs.Call("Item", i).ToObject().Get("Range").ToObject().Let("Style", "Heading 1");
    sel.Call("EndKey", 6);
    com::Object t = doc.Get("Tables").ToObject().Call("Add", sel.Get("Range"), 50, 2).ToObject();
    for (int r = 1; r <= 50; ++r) {
      t.Call("Cell", r, 1).ToObject().Get("Range").ToObject().Let("Text", "Item " + std::to_string(r));
      com::Object cell = t.Call("Cell", r, 2).ToObject().Get("Range").ToObject();
      cell.Let("Text", "Agreed to the ledger");
      if (r % 12 == 5) {
        const long at = cell.Get("End").ToLong() - 1;
        doc.Get("Footnotes")
            .ToObject()
            .Call("Add", doc.Call("Range", at, at).ToObject(), M,
                  "Footnote of item " + std::to_string(r) +
                      ": agreed to the ledger and "
                      "to the bank statement of the month");
      }
    }
  });
  // manual page breaks
  Made("breaks", [](com::Object&, com::Object& sel) {
    for (int i = 1; i <= 4; ++i) {
      sel.Call("TypeText", "Section " + std::to_string(i) + " starts its own page");
      if (i < 4) sel.Call("InsertBreak", 7);
    }
  });
  Compare();
}

TEST_F(WordPagesBesideLibreOffice, TheSampleTemplatesAndTheWordCorpus) {
  KITRA_REQUIRE_LIBREOFFICE();
  const fs::path drive = fs::path(KITRA_SOURCE_DIR) / "sample" / "drive_c";
  for (const auto& e : fs::recursive_directory_iterator(drive))
    if (e.path().extension() == ".dot")
      Given(e.path(), e.path().parent_path().filename().string() + "-" + e.path().stem().string() + ".dot");
  // (the letters and programs change their page style from a paragraph on: a first page of its own,
  // a landscape page in the middle)
  for (const auto& e : fs::directory_iterator(fs::path(KITRA_SOURCE_DIR) / "platform/office/word/tests/data"))
    if (e.path().extension() == ".fodt" && e.path().string().find(".source.") == std::string::npos)
      Given(e.path(), "corpus-" + e.path().stem().string() + ".doc");
  std::sort(files.begin(), files.end());
  Compare({"2007-Allrdf"}, {"corpus-letter", "corpus-program", "corpus-word-letter", "corpus-word-program"});
}

}  // namespace
