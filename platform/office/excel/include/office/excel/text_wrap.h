// A wrapped cell's text broken into the lines that fit its width, and the width of a cell's text
// in its font: the window's measure once a window is shown, else the model's estimate.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "office/excel/model.h"

namespace office::excel {

// Pixels of a wrapped cell's width that its lines cannot use (the margins its text is drawn in).
constexpr double kWrapMargins = 5;

// The lines of text within width (in measure's unit): broken at its line feeds, then before a word
// that does not fit (the spaces at a break dropped); a word wider than width is broken between
// characters. Always one line at least.
std::vector<std::string> WrapLines(const std::string& text, double width,
                                   const std::function<double(const std::string&)>& measure);

// The width of a text in pixels in the font of a cell's format.
double CellTextWidth(const std::string& text, const Format& f);
// The measure CellTextWidth uses from now on (empty: the estimate).
void SetCellTextMeasure(std::function<double(const std::string&, const Format&)> measure);

}  // namespace office::excel
