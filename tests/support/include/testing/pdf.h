// What a print wrote: the PDF files of the machine's PDF printer and of jobs printed to a file,
// read with poppler's tools (pdftotext, pdfinfo, pdftoppm; package poppler-utils).
//
//   std::vector<std::string> before = testing_support::PdfFiles(documentsHostFolder);
//   ... print ...
//   std::vector<std::string> pages = testing_support::PdfPageTexts(file);
#pragma once
#include <string>
#include <vector>

namespace testing_support {

// The PDF files of a host folder, by name.
std::vector<std::string> PdfFiles(const std::string& hostFolder);
// The PDF files of a host folder that are not in *seen, which then holds all of them: each call
// gives what was printed since the last.
std::vector<std::string> NewPdfFiles(const std::string& hostFolder, std::vector<std::string>* seen);
// The text of each page of a PDF (pdftotext, its lines as laid out), in order; empty when it cannot
// be read.
std::vector<std::string> PdfPageTexts(const std::string& hostPath);
// The page count pdfinfo gives; -1 when it cannot be read.
int PdfPageCount(const std::string& hostPath);
// A page (from 1) as a PNG written to pngPath at dpi (pdftoppm); false when it failed.
bool PdfPagePng(const std::string& hostPath, int page, int dpi, const std::string& pngPath);
// A text with its whitespace runs made single blanks, for comparing what pdftotext lays out.
std::string Squeezed(const std::string& text);

// A word on a page and its box in points from the page's top-left corner (pdftotext -bbox).
struct PdfWord {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// A page's size in points and its words in reading order.
struct PdfPage {
  double width = 0, height = 0;
  std::vector<PdfWord> words;
};
// Every page of a PDF with its words; empty when it cannot be read.
std::vector<PdfPage> PdfPages(const std::string& hostPath);

}  // namespace testing_support
