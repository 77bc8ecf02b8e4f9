// One page of the print layout drawn as the window draws it, for printing.
#pragma once
#include <QPainter>

#include "page_layout.h"

namespace office::word::layout {

// Draws page `page` (from 0) of the layout: white paper, its header, the main text's blocks and the
// floating shapes that lie on it, and its footer, in pixels at 100% from its top-left corner.
void PaintPage(QPainter& painter, const PageLayout& layout, int page);
// Draws the notes on page `page` in layout coordinates: its footnotes at its foot and the endnotes
// that lie on it, each group below a short separator line.
void PaintNotes(QPainter& painter, const PageLayout& layout, int page);

}  // namespace office::word::layout
