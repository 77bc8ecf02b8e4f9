#include "print_pages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <map>

#include "grid_internal.h"
#include "objects_internal.h"
#include "office/application.h"
#include "office/documents.h"
#include "office/excel/formula.h"
#include "office/excel/number_format.h"

namespace office::excel {

namespace {

using com::Args;
using com::Variant;

constexpr double kPx = 96.0 / 72.0;

// The areas a sheet's name refers to on that sheet.
std::vector<Rect> NamedAreas(Book& book, Sheet& s, const char* name) {
  std::vector<Rect> out;
  DefinedName* d = book.name(name, s.id());
  if (!d || !d->refersTo) return out;
  std::vector<std::pair<Sheet*, Rect>> areas;
  if (!FormulaAreas(*d->refersTo, book, &s, &areas)) return out;
  for (const auto& [sheet, r] : areas)
    if (!sheet || sheet == &s) out.push_back(r);
  return out;
}

// The column (row) where a distance from the sheet's left (top) edge falls.
int ColumnAt(const Sheet& s, double points) {
  double x = 0;
  for (int c = 1; c <= GridColumns(); ++c) {
    x += s.columnWidth(c);
    if (x >= points) return c;
  }
  return GridColumns();
}
int RowAt(const Sheet& s, double points) {
  double y = 0;
  for (int r = 1; r <= GridRows(); ++r) {
    y += s.rowHeight(r);
    if (y >= points) return r;
  }
  return GridRows();
}

// What prints of a sheet without a print area: its used range and its pictures.
Rect PrintedRange(const Sheet& s) {
  Rect r = s.usedRange();
  for (const Picture& p : s.pictures) {
    r.c1 = std::min(r.c1, ColumnAt(s, p.left));
    r.r1 = std::min(r.r1, RowAt(s, p.top));
    r.c2 = std::max(r.c2, ColumnAt(s, p.left + p.width));
    r.r2 = std::max(r.r2, RowAt(s, p.top + p.height));
  }
  return r;
}

// One printed page: the body's cells, the titles above and left of them, the scale.
struct SheetPage {
  int sheet = 0;
  Rect body;
  int titleRow1 = 0, titleRow2 = -1, titleCol1 = 0, titleCol2 = -1;  // none when 2 < 1
  double scale = 1;
};

struct Paper {
  double width, height;  // points, as the orientation turns it
};
Paper PaperOf(const PageSetup& p) {
  const bool landscape = p.orientation == xlLandscape;
  return {landscape ? p.paperHeight : p.paperWidth, landscape ? p.paperWidth : p.paperHeight};
}

double Widths(const Sheet& s, int c1, int c2) {
  double w = 0;
  for (int c = c1; c <= c2; ++c) w += s.columnWidth(c);
  return w;
}
double Heights(const Sheet& s, int r1, int r2) {
  double h = 0;
  for (int r = r1; r <= r2; ++r) h += s.rowHeight(r);
  return h;
}

// Breaks [first, last] into runs that fit `room` (points at scale 1) each, every run at least one.
std::vector<std::pair<int, int>> Runs(int first, int last, double room, const std::function<double(int)>& size) {
  std::vector<std::pair<int, int>> out;
  int start = first;
  double used = 0;
  for (int i = first; i <= last; ++i) {
    const double n = size(i);
    if (i > start && used + n > room + 0.01) {
      out.emplace_back(start, i - 1);
      start = i;
      used = 0;
    }
    used += n;
  }
  out.emplace_back(start, last);
  return out;
}

std::vector<SheetPage> Paginate(Book& book, Sheet& s, bool ignoreAreas) {
  std::vector<SheetPage> out;
  std::vector<Rect> areas = ignoreAreas ? std::vector<Rect>{} : NamedAreas(book, s, "Print_Area");
  if (areas.empty()) {
    // Excel finds nothing to print on an empty sheet
    if (s.cells().empty() && s.pictures.empty()) return out;
    areas.push_back(PrintedRange(s));
  }
  SheetPage base;
  base.sheet = s.id();
  for (const Rect& t : NamedAreas(book, s, "Print_Titles")) {
    if (t.c1 == 1 && t.c2 == GridColumns()) {
      base.titleRow1 = t.r1;
      base.titleRow2 = t.r2;
    } else if (t.r1 == 1 && t.r2 == GridRows()) {
      base.titleCol1 = t.c1;
      base.titleCol2 = t.c2;
    }
  }
  const PageSetup& setup = s.pageSetup;
  const Paper paper = PaperOf(setup);
  const double roomW = std::max(36.0, paper.width - setup.leftMargin - setup.rightMargin);
  const double roomH = std::max(36.0, paper.height - setup.topMargin - setup.bottomMargin);
  for (const Rect& area : areas) {
    SheetPage page = base;
    // titles inside the area itself are not repeated over themselves
    const double titlesW = page.titleCol2 >= page.titleCol1 ? Widths(s, page.titleCol1, page.titleCol2) : 0;
    const double titlesH = page.titleRow2 >= page.titleRow1 ? Heights(s, page.titleRow1, page.titleRow2) : 0;
    double scale = setup.zoom > 0 ? setup.zoom / 100.0 : 1.0;
    if (setup.zoom <= 0) {
      const double w = Widths(s, area.c1, area.c2), h = Heights(s, area.r1, area.r2);
      if (setup.fitWide > 0 && w > 0) scale = std::min(scale, setup.fitWide * roomW / (w + setup.fitWide * titlesW));
      if (setup.fitTall > 0 && h > 0) scale = std::min(scale, setup.fitTall * roomH / (h + setup.fitTall * titlesH));
    }
    scale = std::clamp(scale, 0.1, 4.0);
    page.scale = scale;
    const auto cols = Runs(area.c1, area.c2, roomW / scale - titlesW, [&s](int c) { return s.columnWidth(c); });
    const auto rows = Runs(area.r1, area.r2, roomH / scale - titlesH, [&s](int r) { return s.rowHeight(r); });
    // down, then over
    for (const auto& [c1, c2] : cols)
      for (const auto& [r1, r2] : rows) {
        page.body = Rect{r1, c1, r2, c2};
        const bool titleRowsHere = page.titleRow2 >= page.titleRow1 && r1 > page.titleRow2;
        const bool titleColsHere = page.titleCol2 >= page.titleCol1 && c1 > page.titleCol2;
        SheetPage p = page;
        if (!titleRowsHere) p.titleRow2 = p.titleRow1 - 1;
        if (!titleColsHere) p.titleCol2 = p.titleCol1 - 1;
        out.push_back(p);
      }
  }
  return out;
}

struct Band {
  int index;
  double pos, size;  // pixels at 100%
};

std::vector<Band> Bands(int t1, int t2, int b1, int b2, const std::function<double(int)>& size) {
  std::vector<Band> out;
  double at = 0;
  auto add = [&](int a, int z) {
    for (int i = a; i <= z; ++i) {
      const double n = size(i) * kPx;
      if (n > 0) out.push_back({i, at, n});
      at += n;
    }
  };
  add(t1, t2);
  add(b1, b2);
  return out;
}

// The pictures of a job, decoded once: by sheet and picture id.
using Images = std::map<std::pair<int, int>, QImage>;

void PaintSheetPage(QPainter& p, Sheet& s, const SheetPage& page, Images& images) {
  const PageSetup& setup = s.pageSetup;
  const Paper paper = PaperOf(setup);
  p.fillRect(QRectF(0, 0, paper.width * kPx, paper.height * kPx), Qt::white);
  const std::vector<Band> cols =
      Bands(page.titleCol1, page.titleCol2, page.body.c1, page.body.c2, [&s](int c) { return s.columnWidth(c); });
  const std::vector<Band> rows =
      Bands(page.titleRow1, page.titleRow2, page.body.r1, page.body.r2, [&s](int r) { return s.rowHeight(r); });
  if (cols.empty() || rows.empty()) return;
  const double width = cols.back().pos + cols.back().size, height = rows.back().pos + rows.back().size;
  double x0 = setup.leftMargin * kPx, y0 = setup.topMargin * kPx;
  const double roomW = (paper.width - setup.leftMargin - setup.rightMargin) * kPx;
  const double roomH = (paper.height - setup.topMargin - setup.bottomMargin) * kPx;
  if (setup.centerHorizontally) x0 += std::max(0.0, (roomW - width * page.scale) / 2);
  if (setup.centerVertically) y0 += std::max(0.0, (roomH - height * page.scale) / 2);
  p.save();
  p.translate(x0, y0);
  p.scale(page.scale, page.scale);
  p.setClipRect(QRectF(0, 0, width, height), Qt::IntersectClip);
  auto colBand = [&cols](int c) -> const Band* {
    for (const Band& b : cols)
      if (b.index == c) return &b;
    return nullptr;
  };
  auto rowBand = [&rows](int r) -> const Band* {
    for (const Band& b : rows)
      if (b.index == r) return &b;
    return nullptr;
  };
  if (setup.printGridlines) {
    p.setPen(QPen(QColor(128, 128, 128), 0));
    for (const Band& c : cols) p.drawLine(QPointF(c.pos + c.size, 0), QPointF(c.pos + c.size, height));
    for (const Band& r : rows) p.drawLine(QPointF(0, r.pos + r.size), QPointF(width, r.pos + r.size));
    p.drawRect(QRectF(0, 0, width, height));
  }
  for (const Band& r : rows)
    for (std::size_t ci = 0; ci < cols.size(); ++ci) {
      const Band& c = cols[ci];
      const Cell* cell = s.cell(r.index, c.index);
      if (!cell || cell->value.kind == Value::Empty) continue;
      QRectF box(c.pos, r.pos, c.size, r.size);
      const Rect* merged = s.mergeAt(r.index, c.index);
      if (merged) {
        if (merged->r1 != r.index || merged->c1 != c.index) continue;
        for (int mr = merged->r1; mr <= merged->r2; ++mr)
          for (int mc = merged->c1; mc <= merged->c2; ++mc)
            if (const Band* a = colBand(mc))
              if (const Band* b = rowBand(mr)) box |= QRectF(a->pos, b->pos, a->size, b->size);
      }
      const Format f = s.effective(r.index, c.index);
      const QFont font = CellFont(f);
      QFontMetricsF fm(font);
      const bool number = cell->value.kind == Value::Number || cell->value.kind == Value::Date;
      const double room = number && !merged ? box.width() - kCellMargins : 1e9;
      const QString text = ShownText(Qt8(FitValue(cell->value, f.numberFormat.value_or(kGeneral), room,
                                                  [&fm](const std::string& t) { return fm.horizontalAdvance(Qt8(t)); })),
                                     f);
      const Qt::Alignment h = Horizontal(cell->value, f);
      // wrapped text stays in its cell (its merged area), a line under another
      const bool wrapped = f.wrapText.value_or(false) && !number;
      QRectF clip = box;
      const double need = fm.horizontalAdvance(text) + 4;
      if (need > box.width() && !wrapped && !merged && h == Qt::AlignLeft && cell->value.kind == Value::Text) {
        // text runs on over the empty cells to its right
        for (std::size_t k = ci + 1; k < cols.size() && clip.width() < need; ++k) {
          const Cell* next = s.cell(r.index, cols[k].index);
          if ((next && next->value.kind != Value::Empty) || s.mergeAt(r.index, cols[k].index)) break;
          clip |= QRectF(cols[k].pos, r.pos, cols[k].size, r.size);
        }
      }
      p.save();
      p.setClipRect(clip, Qt::IntersectClip);
      p.setFont(font);
      p.setPen(Qt::black);
      if (wrapped) {
        DrawWrapped(p, box, text, f, h);
      } else {
        QRectF textBox = (h == Qt::AlignLeft ? clip : box).adjusted(number ? 1 : 2, 1, number ? -1 : -3, -1);
        p.drawText(textBox, static_cast<int>(h | Vertical(f) | Qt::TextSingleLine), text);
      }
      p.restore();
    }
  // the pictures over the body where they lie
  const Band* firstCol = colBand(page.body.c1);
  const Band* firstRow = rowBand(page.body.r1);
  if (firstCol && firstRow) {
    const double left0 = s.left(page.body.c1), top0 = s.top(page.body.r1);
    const QRectF body(firstCol->pos, firstRow->pos, width - firstCol->pos, height - firstRow->pos);
    p.setClipRect(body, Qt::IntersectClip);
    for (const Picture& pic : s.pictures) {
      QRectF where(firstCol->pos + (pic.left - left0) * kPx, firstRow->pos + (pic.top - top0) * kPx,
                   std::max(1.0, pic.width * kPx), std::max(1.0, pic.height * kPx));
      if (!where.intersects(body)) continue;
      auto found = images.find({s.id(), pic.id});
      if (found == images.end())
        found = images.emplace(std::make_pair(s.id(), pic.id), QImage::fromData(reinterpret_cast<const uchar*>(pic.data.data()),
                                                                                 static_cast<int>(pic.data.size()))).first;
      if (!found->second.isNull()) p.drawImage(where, found->second);
    }
  }
  p.restore();
}

Variant Flag(int pages) { return pages > 0 ? Variant(pages) : Variant(false); }

com::Object NewPageSetup(const std::shared_ptr<BookObjects>& b, int id) {
  auto o = std::make_shared<com::DispatchBase>("PageSetup");
  auto setup = [b, id]() -> PageSetup& { return detail::SheetOf(*b, id).pageSetup; };
  auto changed = [b] { b->book().touch(); };
  // the print area and titles: the sheet's names, as Excel keeps them
  auto named = [b, id](const char* name) {
    Sheet& s = detail::SheetOf(*b, id);
    std::string out;
    for (const Rect& r : NamedAreas(b->book(), s, name)) {
      if (!out.empty()) out += ",";
      if (r.c1 == 1 && r.c2 == GridColumns()) out += "$" + std::to_string(r.r1) + ":$" + std::to_string(r.r2);
      else if (r.r1 == 1 && r.r2 == GridRows()) out += "$" + ColumnLetters(r.c1) + ":$" + ColumnLetters(r.c2);
      else out += FormatRect(r, true, true, false);
    }
    return out;
  };
  auto setNamed = [b, id, changed](const char* name, const std::string& text) {
    Sheet& s = detail::SheetOf(*b, id);
    Book& book = b->book();
    if (text.empty()) {
      book.names.erase(std::remove_if(book.names.begin(), book.names.end(),
                                      [&](const DefinedName& d) { return d.scope == s.id() && d.name == name; }),
                       book.names.end());
      changed();
      return;
    }
    Address parsed;
    if (!ParseAddress(text, book, false, &parsed) || (parsed.sheet && parsed.sheet != &s)) Raise1004("Unable to set the " + std::string(name == std::string("Print_Area") ? "PrintArea" : "PrintTitleRows") + " property of the PageSetup class");
    std::string refers;
    for (const Rect& r : parsed.rects) {
      if (!refers.empty()) refers += ",";
      refers += QuoteSheetName(s.name()) + "!";
      if (r.c1 == 1 && r.c2 == GridColumns()) refers += "$" + std::to_string(r.r1) + ":$" + std::to_string(r.r2);
      else if (r.r1 == 1 && r.r2 == GridRows()) refers += "$" + ColumnLetters(r.c1) + ":$" + ColumnLetters(r.c2);
      else refers += FormatRect(r, true, true, false);
    }
    std::shared_ptr<Formula> f = ParseFormula(refers, Notation::A1, book, &s, 1, 1);
    if (!f) Raise1004("Unable to set the property of the PageSetup class");
    book.addName(name, s.id(), std::move(f));
    changed();
  };
  o->AddProperty("PrintArea", [named](Args&) { return Variant(named("Print_Area")); },
                 [setNamed](Args&, const Variant& v) { setNamed("Print_Area", v.IsEmpty() ? "" : v.ToString()); });
  // the titles: Print_Titles holds the rows and the columns
  auto titles = [b, id, named, setNamed](bool rowsPart, const std::string& text) {
    Sheet& s = detail::SheetOf(*b, id);
    std::string keep;
    for (const Rect& r : NamedAreas(b->book(), s, "Print_Titles")) {
      const bool isRows = r.c1 == 1 && r.c2 == GridColumns();
      if (isRows == rowsPart) continue;
      keep = isRows ? "$" + std::to_string(r.r1) + ":$" + std::to_string(r.r2)
                    : "$" + ColumnLetters(r.c1) + ":$" + ColumnLetters(r.c2);
    }
    std::string all = keep;
    if (!text.empty()) all = all.empty() ? text : (rowsPart ? keep + "," + text : text + "," + keep);
    setNamed("Print_Titles", all);
  };
  for (bool rowsPart : {true, false})
    o->AddProperty(
        rowsPart ? "PrintTitleRows" : "PrintTitleColumns",
        [b, id, rowsPart](Args&) {
          Sheet& s = detail::SheetOf(*b, id);
          for (const Rect& r : NamedAreas(b->book(), s, "Print_Titles")) {
            const bool isRows = r.c1 == 1 && r.c2 == GridColumns();
            if (isRows && rowsPart) return Variant("$" + std::to_string(r.r1) + ":$" + std::to_string(r.r2));
            if (!isRows && !rowsPart) return Variant("$" + ColumnLetters(r.c1) + ":$" + ColumnLetters(r.c2));
          }
          return Variant(std::string());
        },
        [titles, rowsPart](Args&, const Variant& v) { titles(rowsPart, v.IsEmpty() ? "" : v.ToString()); });
  o->AddProperty("Orientation", [setup](Args&) { return Variant(setup().orientation); },
                 [setup, changed](Args&, const Variant& v) {
                   const long n = v.ToLong();
                   if (n != xlPortrait && n != xlLandscape) Raise1004("Unable to set the Orientation property of the PageSetup class");
                   setup().orientation = static_cast<int>(n);
                   changed();
                 });
  o->AddProperty("Zoom", [setup](Args&) { return setup().zoom > 0 ? Variant(setup().zoom) : Variant(false); },
                 [setup, changed](Args&, const Variant& v) {
                   if (v.Type() == com::vbBoolean) {
                     if (v.ToBool()) Raise1004("Unable to set the Zoom property of the PageSetup class");
                     setup().zoom = 0;
                   } else {
                     const long n = v.ToLong();
                     if (n < 10 || n > 400) Raise1004("Unable to set the Zoom property of the PageSetup class");
                     setup().zoom = static_cast<int>(n);
                   }
                   changed();
                 });
  for (bool wide : {true, false})
    o->AddProperty(
        wide ? "FitToPagesWide" : "FitToPagesTall",
        [setup, wide](Args&) { return Flag(wide ? setup().fitWide : setup().fitTall); },
        [setup, changed, wide](Args&, const Variant& v) {
          const long n = v.Type() == com::vbBoolean ? (v.ToBool() ? 1 : 0) : v.ToLong();
          if (n < 0 || n > 32767) Raise1004("Unable to set the property of the PageSetup class");
          (wide ? setup().fitWide : setup().fitTall) = static_cast<int>(n);
          changed();
        });
  const struct {
    const char* name;
    double PageSetup::*field;
  } sizes[] = {{"LeftMargin", &PageSetup::leftMargin}, {"RightMargin", &PageSetup::rightMargin},
               {"TopMargin", &PageSetup::topMargin},   {"BottomMargin", &PageSetup::bottomMargin}};
  for (const auto& m : sizes) {
    double PageSetup::*field = m.field;
    o->AddProperty(m.name, [setup, field](Args&) { return Variant(setup().*field); },
                   [setup, changed, field](Args&, const Variant& v) {
                     const double n = v.ToDouble();
                     if (n < 0 || n > 1000) Raise1004("Unable to set the property of the PageSetup class");
                     setup().*field = n;
                     changed();
                   });
  }
  const struct {
    const char* name;
    bool PageSetup::*field;
  } flags[] = {{"PrintGridlines", &PageSetup::printGridlines},
               {"CenterHorizontally", &PageSetup::centerHorizontally},
               {"CenterVertically", &PageSetup::centerVertically}};
  for (const auto& m : flags) {
    bool PageSetup::*field = m.field;
    o->AddProperty(m.name, [setup, field](Args&) { return Variant(setup().*field); },
                   [setup, changed, field](Args&, const Variant& v) {
                     setup().*field = v.ToBool();
                     changed();
                   });
  }
  o->AddProperty("Parent", [b, id](Args&) { return Variant(b->SheetObject(&detail::SheetOf(*b, id))); });
  return com::Object(o);
}

office::Document* DocumentOf(const std::shared_ptr<BookObjects>& b) {
  auto d = std::dynamic_pointer_cast<office::Document>(b->workbook.lock());
  if (!d) Raise1004("PrintOut method of Workbook class failed");
  return d.get();
}

// PrintOut(From, To, Copies, Preview, ActivePrinter, PrintToFile, Collate, PrToFileName,
// IgnorePrintAreas) of a workbook or a sheet.
void PrintOut(const std::shared_ptr<BookObjects>& b, Args& a, std::vector<int> sheets) {
  office::Document* doc = DocumentOf(b);
  office::PrintJob job;
  if (!a.IsMissing(0) || !a.IsMissing(1)) {
    const long from = a.IsMissing(0) ? 1 : a.Long(0);
    const long to = a.IsMissing(1) ? INT_MAX : a.Long(1);
    if (from < 1 || to < from) Raise1004("PrintOut method of Workbook class failed");
    job.pages.emplace_back(static_cast<int>(from), static_cast<int>(std::min<long>(to, INT_MAX)));
  }
  if (!a.IsMissing(2)) {
    const long copies = a.Long(2);
    if (copies < 1 || copies > 9999) Raise1004("PrintOut method of Workbook class failed");
    job.copies = static_cast<int>(copies);
  }
  if (!a.IsMissing(4) && !a.String(4).empty()) doc->app().SetActivePrinter(a.String(4));
  if (!a.IsMissing(7) && !a.String(7).empty()) job.outputFile = a.String(7);
  else if (!a.IsMissing(5) && a.Bool(5)) job.printer = office::kPdfPrinter;
  if (!a.IsMissing(6)) job.collate = a.Bool(6);
  const bool ignore = !a.IsMissing(8) && a.Bool(8);
  doc->PrintOut(job, [b, sheets, ignore] { return SheetPages(b, sheets, ignore); });
}

const std::vector<std::string> kPrintOutArgs = {"Optional From", "Optional To", "Optional Copies", "Optional Preview",
                                                "Optional ActivePrinter", "Optional PrintToFile", "Optional Collate",
                                                "Optional PrToFileName", "Optional IgnorePrintAreas"};

}  // namespace

office::PrintPages SheetPages(const std::shared_ptr<BookObjects>& b, const std::vector<int>& sheets, bool ignoreAreas) {
  auto pages = std::make_shared<std::vector<SheetPage>>();
  for (int id : sheets) {
    Sheet* s = b->book().sheetById(id);
    if (!s || s->kind() != Sheet::Worksheet) continue;
    std::vector<SheetPage> more = Paginate(b->book(), *s, ignoreAreas);
    pages->insert(pages->end(), more.begin(), more.end());
  }
  office::PrintPages out;
  out.count = static_cast<int>(pages->size());
  out.size = [b, pages](int page) {
    Sheet* s = b->book().sheetById((*pages)[static_cast<std::size_t>(page)].sheet);
    const Paper paper = PaperOf(s ? s->pageSetup : PageSetup{});
    return QSizeF(paper.width * kPx, paper.height * kPx);
  };
  auto images = std::make_shared<Images>();
  out.paint = [b, pages, images](QPainter& painter, int page) {
    const SheetPage& p = (*pages)[static_cast<std::size_t>(page)];
    if (Sheet* s = b->book().sheetById(p.sheet)) PaintSheetPage(painter, *s, p, *images);
  };
  return out;
}

void AddSheetPrintMembers(com::DispatchBase& sheet, const std::shared_ptr<BookObjects>& b, int id) {
  std::weak_ptr<BookObjects> weak = b;
  sheet.AddProperty("PageSetup", [weak, id](Args&) {
    auto book = weak.lock();
    if (!book) com::RaiseError(424);
    return Variant(NewPageSetup(book, id));
  });
  sheet.AddMethod("PrintOut", [weak, id](Args& a) {
    auto book = weak.lock();
    if (!book) com::RaiseError(424);
    detail::SheetOf(*book, id);
    PrintOut(book, a, {id});
    return Variant();
  }, kPrintOutArgs);
}

void AddWorkbookPrintMembers(office::Document& doc, const std::shared_ptr<BookObjects>& b) {
  std::weak_ptr<BookObjects> weak = b;
  doc.AddMethod("PrintOut", [weak](Args& a) {
    auto book = weak.lock();
    if (!book) com::RaiseError(424);
    std::vector<int> sheets;
    for (const auto& s : book->book().sheets)
      if (s->visible == -1 && s->kind() == Sheet::Worksheet) sheets.push_back(s->id());
    PrintOut(book, a, sheets);
    return Variant();
  }, kPrintOutArgs);
}

}  // namespace office::excel
