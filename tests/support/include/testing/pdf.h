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

}  // namespace testing_support
