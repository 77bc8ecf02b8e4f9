// The cells' notes on paper: read from what the file's cells keep (their office:annotation), listed
// on pages after the sheet's, or drawn where a shown note stands on the sheet.
#pragma once
#include <QPainter>
#include <QRectF>
#include <string>
#include <vector>

#include "office/excel/model.h"

namespace office::excel {

struct CellNote {
  int row = 0, col = 0;
  std::string author;
  std::vector<std::string> paragraphs;
  bool shown = false;  // shown on the sheet, not only when the pointer is over its cell
  // where it is shown, in points from the sheet's top left corner
  double x = 0, y = 0, width = 0, height = 0;
};

// The notes of a sheet's cells, row by row.
std::vector<CellNote> SheetNotes(const Sheet& s);

// The lines of the pages that list the notes ("Cell: B4", "Comment: author: text"), each page's
// lines fitting `height` pixels and `width` wide in the notes' font, a blank line between notes.
std::vector<std::vector<QString>> NotePages(const std::vector<CellNote>& notes, double width, double height);
// A notes page's lines from the body box's top left.
void PaintNoteLines(QPainter& p, const QRectF& body, const std::vector<QString>& lines);
// A shown note as the sheet shows it: its box with its text, at `box` (pixels).
void PaintShownNote(QPainter& p, const CellNote& note, const QRectF& box);

}  // namespace office::excel
