// Breaking a wrapped cell's text into lines.
#include "office/excel/text_wrap.h"

#include "office/excel/number_format.h"
#include "win/utf8_text.h"

namespace office::excel {

namespace {

// Holds the process-wide measuring function. It stays empty until SetCellTextMeasure stores one,
// and CellTextWidth falls back to an estimate while it is empty.
std::function<double(const std::string&, const Format&)>& Measure() {
  static std::function<double(const std::string&, const Format&)> m;
  return m;
}

// Greedy wrap of one paragraph with no newlines. A word joins the current line together with the
// spaces before it if the result fits. Otherwise the line is pushed, and the word starts the next
// line without those spaces. For example, if "ab cd" fits but "ab cd ef" does not, then "ab cd ef"
// becomes "ab cd" and "ef". A line is pushed at the end even when empty, so an empty paragraph
// still yields one blank line.
void Paragraph(const std::string& text, double width, const std::function<double(const std::string&)>& measure,
               std::vector<std::string>& out) {
  std::string line;
  bool started = false;  // the line holds a word (leading spaces of the paragraph stay)
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t gapEnd = text.find_first_not_of(' ', i);
    if (gapEnd == std::string::npos) break;  // spaces at the end are dropped
    std::size_t wordEnd = text.find(' ', gapEnd);
    if (wordEnd == std::string::npos) wordEnd = text.size();
    const std::string gap = text.substr(i, gapEnd - i), word = text.substr(gapEnd, wordEnd - gapEnd);
    i = wordEnd;
    if (measure(line + gap + word) <= width) {
      line += gap + word;
      started = true;
      continue;
    }
    if (started) {
      out.push_back(line);
      line.clear();
    }
    started = true;
    if (measure(line + word) <= width) {
      line += word;
      continue;
    }
    // a word wider than the cell: as many characters as fit on each line, one at least
    for (std::size_t k = 0; k < word.size();) {
      const std::size_t n = win::Utf8CharLength(word, k);
      const std::string ch = word.substr(k, n);
      // The emptiness test puts at least one character on each line, even one wider than the cell.
      // This keeps a narrow width from looping or pushing empty lines.
      if (!line.empty() && measure(line + ch) > width) {
        out.push_back(line);
        line.clear();
      }
      line += ch;
      k += n;
    }
  }
  out.push_back(line);
}

}  // namespace

// Each newline starts a separate paragraph, and a trailing '\r' is dropped so CRLF text wraps the
// same. "a\n\nb" gives three paragraphs, the middle one a blank line, and a final newline adds a
// last blank line.
std::vector<std::string> WrapLines(const std::string& text, double width,
                                   const std::function<double(const std::string&)>& measure) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    Paragraph(para, width, measure, out);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// Uses the installed measure when there is one, else the estimate at the cell's font size,
// defaulting to 10.
double CellTextWidth(const std::string& text, const Format& f) {
  if (Measure()) return Measure()(text, f);
  return EstimatedTextWidth(text, f.fontSize.value_or(10));
}

void SetCellTextMeasure(std::function<double(const std::string&, const Format&)> measure) {
  Measure() = std::move(measure);
}

}  // namespace office::excel
