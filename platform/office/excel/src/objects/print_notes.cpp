/*
 * Reads each cell's note out of the raw elements the cell keeps, using libxml2, into CellNote
 * values holding the author, paragraphs, shown flag and box. SheetNotes walks a sheet's cells,
 * records each note's cell and places a note that has no coordinates beside its cell. NotePages
 * lays the notes out as plain lines for the pages printed after a sheet's cells, counting lines by
 * the note font's height. PaintNoteLines draws one such page. PaintShownNote draws a shown note's
 * filled box with its text. Both outputs break text with the same space-based Wrapped.
 */
#include "print_notes.h"

#include <libxml/parser.h>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cstdlib>

#include "grid_internal.h"
#include "odf_common.h"
#include "office/excel/odf_spreadsheet.h"

namespace office::excel {

namespace {

constexpr const char* kNsDc = "http://purl.org/dc/elements/1.1/";

// xmlNodeGetContent returns an allocated copy of all descendant text, or null. It is copied into
// the string and then freed, so the caller owns nothing.
std::string Content(xmlNodePtr n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string text = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return text;
}

// A paragraph's text: spaces, tabs and line breaks as they show.
void ParagraphText(xmlNodePtr n, std::string& out) {
  // Children are walked in document order, so text and spacing elements keep their places in the
  // result.
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      out += c->content ? reinterpret_cast<const char*>(c->content) : "";
    } else if (odf::Is(c, kNsText, "s")) {
      // text:s stands for c spaces, defaulting to one. The count is clamped to 1..255: c="3" adds
      // three spaces, while c="0" or a non-number (strtol gives 0) still adds one.
      out.append(static_cast<std::size_t>(
                     std::clamp(std::strtol(odf::GetOr(c, kNsText, "c", "1").c_str(), nullptr, 10), 1L, 255L)),
                 ' ');
    } else if (odf::Is(c, kNsText, "tab")) {
      // A tab counts as a single space.
      out += ' ';
    } else if (odf::Is(c, kNsText, "line-break")) {
      // A line break becomes '\n', which Wrapped later treats as a paragraph break.
      out += '\n';
    } else if (c->type == XML_ELEMENT_NODE) {
      // Any other element, such as a span, is descended into so its text still counts. Comments
      // and other non-element nodes are dropped.
      ParagraphText(c, out);
    }
  }
}

// The note a cell keeps among its other elements, if any.
bool NoteOf(const std::string& elements, CellNote* note) {
  // A plain substring test avoids parsing cells with no note at all. A false match still goes
  // through the full parse below.
  if (elements.find("annotation") == std::string::npos) return false;
  // each kept element declares its own namespaces: a plain wrapper holds them all
  const std::string xml = "<kept>" + elements + "</kept>";
  // Network access is off and parse messages are silenced. Malformed input yields null, which
  // reads as no note.
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  bool found = false;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  // Only the first office:annotation among the wrapper's direct children is taken; the loop ends
  // once it is found.
  for (xmlNodePtr a = root ? root->children : nullptr; a && !found; a = a->next) {
    if (!odf::Is(a, kNsOffice, "annotation")) continue;
    found = true;
    // Only the exact text "true" marks the note as shown.
    note->shown = odf::GetOr(a, kNsOffice, "display") == "true";
    // Only the first dc:creator counts; without one the author stays empty.
    if (xmlNodePtr creator = odf::First(a, kNsDc, "creator")) note->author = Content(creator);
    // Only direct text:p children become paragraphs, one entry each, even when empty.
    for (xmlNodePtr p = a->children; p; p = p->next) {
      if (!odf::Is(p, kNsText, "p")) continue;
      std::string text;
      ParagraphText(p, text);
      note->paragraphs.push_back(std::move(text));
    }
    // A missing svg attribute gives the fallback; a present one is converted by odf::Length and
    // clamped to [-10000, 1e6].
    auto length = [a](const char* name, double otherwise) {
      auto v = odf::Get(a, kNsSvg, name);
      return v ? std::clamp(odf::Length(*v), -10000.0, 1e6) : otherwise;
    };
    // -1 marks a coordinate as unplaced, so SheetNotes places the note itself.
    note->x = length("x", -1);
    note->y = length("y", -1);
    // Without a size the box defaults to 96 by 55, and it is never below 1.
    note->width = std::max(1.0, length("width", 96));
    note->height = std::max(1.0, length("height", 55));
  }
  // The parsed tree is freed whether or not a note was found.
  xmlFreeDoc(doc);
  return found;
}

QFont NoteFont() {
  // NotePages measures with this font and PaintNoteLines draws with it, so the counted lines match
  // the drawn ones.
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(Px(10));
  return f;
}

// A text's lines within width, broken at spaces (a word longer than the width on a line of its own).
QStringList Wrapped(const QString& text, const QFontMetricsF& fm, double width) {
  // The text is split at '\n' into paragraphs, and each paragraph at single spaces. Two spaces in
  // a row give an empty word, which keeps the extra space.
  QStringList out;
  for (const QString& para : text.split('\n')) {
    QString line;
    for (const QString& word : para.split(' ')) {
      const QString tried = line.isEmpty() ? word : line + ' ' + word;
      // A word joins the line while the line with it still fits. The first word of a line is
      // always taken. Example: if "a b" fits but "a b c" does not, "a b c" gives "a b" and "c".
      if (!line.isEmpty() && fm.horizontalAdvance(tried) > width) {
        out << line;
        line = word;
      } else {
        line = tried;
      }
    }
    // Every paragraph adds at least one line, so an empty paragraph adds an empty line.
    out << line;
  }
  return out;
}

}  // namespace

std::vector<CellNote> SheetNotes(const Sheet& s) {
  std::vector<CellNote> out;
  for (const auto& [key, cell] : s.cells()) {
    CellNote note;
    // Cells without kept elements, or whose elements hold no note, are skipped.
    if (!cell.extra || !NoteOf(cell.extra->elements, &note)) continue;
    note.row = Sheet::RowOf(key);
    note.col = Sheet::ColOf(key);
    // a shown note without a place stands at the right of its cell, a little above it
    if (note.x < 0 || note.y < 0) {
      note.x = s.left(note.col + 1 <= GridColumns() ? note.col + 1 : note.col) + 8;
      note.y = std::max(0.0, s.top(note.row) - 6);
    }
    out.push_back(std::move(note));
  }
  // (the cells' keys run row by row)
  return out;
}

std::vector<std::vector<QString>> NotePages(const std::vector<CellNote>& notes, double width, double height) {
  const QFontMetricsF fm(NoteFont());
  // The lines per page are the page height divided by one font line, rounded down and at least 1.
  const int perPage = std::max(1, static_cast<int>(height / fm.height()));
  std::vector<std::vector<QString>> pages(1);
  for (const CellNote& n : notes) {
    QStringList lines;
    // Each note starts with its cell's address on a line of its own, followed by the wrapped
    // "Comment:" text.
    lines << QStringLiteral("Cell: ") + Qt8(CellAddress(n.row, n.col));
    QString text = QStringLiteral("Comment: ");
    if (!n.author.empty()) text += Qt8(n.author) + QStringLiteral(": ");
    // Paragraphs are joined with '\n' so that Wrapped starts each one on a new line.
    for (std::size_t i = 0; i < n.paragraphs.size(); ++i) text += (i ? "\n" : "") + Qt8(n.paragraphs[i]);
    lines << Wrapped(text, fm, width);
    // a note starts on the next page rather than parted from its cell's line
    std::vector<QString>* page = &pages.back();
    // A blank separator line goes before a note only when the page already has lines.
    const int blank = page->empty() ? 0 : 1;
    // Example with 10 lines per page: a page holding 8 lines, plus 1 blank and 2 lines of the
    // note, makes 11, so the note starts a new page. With 7 lines held it makes 10, so the blank
    // and the note follow on the same page.
    if (!page->empty() &&
        static_cast<int>(page->size()) + blank + std::min<int>(2, static_cast<int>(lines.size())) > perPage) {
      pages.emplace_back();
      page = &pages.back();
    } else if (blank) {
      page->push_back(QString());
    }
    for (const QString& l : lines) {
      // A note longer than the room left goes on over further pages, line by line.
      if (static_cast<int>(page->size()) >= perPage) {
        pages.emplace_back();
        page = &pages.back();
      }
      page->push_back(l);
    }
  }
  // With no notes the single starting page stays empty and is removed, so the result is empty.
  if (pages.back().empty()) pages.pop_back();
  return pages;
}

void PaintNoteLines(QPainter& p, const QRectF& body, const std::vector<QString>& lines) {
  const QFont font = NoteFont();
  const QFontMetricsF fm(font);
  p.setFont(font);
  p.setPen(Qt::black);
  // Each line sits one font height below the previous, with its baseline at the ascent. An empty
  // line only moves y down.
  double y = body.top();
  for (const QString& line : lines) {
    if (!line.isEmpty()) p.drawText(QPointF(body.left(), y + fm.ascent()), line);
    y += fm.height();
  }
}

void PaintShownNote(QPainter& p, const CellNote& note, const QRectF& box) {
  // The save/restore pair keeps this box's pen, brush, font and clip from reaching the drawing
  // that follows.
  p.save();
  p.setPen(QPen(Qt::black, 0));
  p.setBrush(QColor(255, 255, 225));
  p.drawRect(box);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(Px(8));
  const QFontMetricsF fm(font);
  p.setFont(font);
  // The clip keeps text that runs past the box's bottom from showing outside the box.
  p.setClipRect(box, Qt::IntersectClip);
  // The text sits 3 pixels in from the sides and 2 from the top and bottom.
  const QRectF inner = box.adjusted(3, 2, -3, -2);
  QStringList lines;
  // The author line comes first and is the only bold line. Without an author every line is plain.
  if (!note.author.empty()) lines << Qt8(note.author) + ':';
  for (const std::string& para : note.paragraphs) lines << Wrapped(Qt8(para), fm, inner.width());
  double y = inner.top();
  // Drawing stops at the first line whose top is at or past the inner bottom.
  for (int i = 0; i < lines.size() && y < inner.bottom(); ++i) {
    QFont f = font;
    f.setBold(i == 0 && !note.author.empty());
    p.setFont(f);
    p.drawText(QPointF(inner.left(), y + fm.ascent()), lines[i]);
    y += fm.height();
  }
  p.restore();
}

}  // namespace office::excel
