// What Word prints: the document's pages in the window's print layout, with the print options
// (hidden text only when Options.PrintHiddenText, field results, revisions as PrintRevisions says),
// and Document.PrintOut's ranges, copies and output file.
#include <climits>

#include "internal.h"
#include "office/documents.h"
#include "office/word/host.h"
#include "page_layout.h"
#include "page_paint.h"

namespace office::word {

namespace {

// The print layout of the content as it is now, every block shaped.
std::shared_ptr<layout::PageLayout> PrintLayout(const DocContext& ctx) {
  auto l = std::make_shared<layout::PageLayout>();
  layout::ViewOptions view;
  view.showHiddenText = ctx.options && ctx.options->printHiddenText;
  view.showFieldCodes = ctx.options && ctx.options->printFieldCodes;
  view.showRevisions = ctx.content->state().printRevisions;
  l->Update(*ctx.content, view);
  while (l->ShapeSome(256)) {
  }
  return l;
}

// The page (1-based) a main-text position is drawn on.
int PageOfPosition(const layout::PageLayout& l, long pos) {
  // the page its line is on (a paragraph may run over pages, or break them)
  if (const layout::Paragraph* p = l.ParagraphOf(pos); p && p->shaped && p->textSize() > 0) {
    QTextLine line = p->shaped->lineForTextPosition(std::min(p->IndexOf(pos), p->textSize() - 1));
    if (line.isValid())
      for (int i = l.pageCount() - 1; i >= 0; --i)
        if (l.page(i).top <= line.y() + line.height() / 2) return i + 1;
  }
  for (const layout::Block& b : l.blocks())
    if (pos < b.end) return b.firstPage + 1;
  return std::max(1, l.pageCount());
}

[[noreturn]] void CommandFailed() { throw vb::Error(4198, "Microsoft Word", "Command failed"); }

int PageNumber(const com::Variant& v) {
  long n = 0;
  try {
    n = v.ToLong();
  } catch (const vb::Error&) {
    CommandFailed();
  }
  if (n < 1) CommandFailed();
  return static_cast<int>(std::min<long>(n, INT_MAX));
}

}  // namespace

office::PrintPages DocumentModel::Pages() {
  UpdatePrintedFields(*ctx_->content, doc_.name(), doc_.fullName());
  std::shared_ptr<layout::PageLayout> l = PrintLayout(*ctx_);
  office::PrintPages pages;
  pages.count = l->pageCount();
  pages.size = [l](int page) {
    const layout::Geometry& g = l->pageGeometry(page);
    return QSizeF(g.width, g.height);
  };
  pages.paint = [l](QPainter& painter, int page) { layout::PaintPage(painter, *l, page); };
  return pages;
}

int DocumentModel::CurrentPage() {
  RangeObject* sel = AsRange(window_->Selection());
  if (!sel || sel->story() != kMainStory) return 1;
  return PageOfPosition(*PrintLayout(*ctx_), sel->start());
}

void DocumentModel::AddPrintMembers() {
  office::Document* d = &doc_;
  // PrintOut(Background, Append, Range, OutputFileName, From, To, Item, Copies, Pages, PageType,
  // PrintToFile, Collate): the document, its selection's pages, its current page, pages From To, or
  // the pages listed, to the active printer or to OutputFileName.
  doc_.AddMethod("PrintOut", [this, d](com::Args& a) {
    office::PrintJob job;
    const long range = a.IsMissing(2) ? wdPrintAllDocument : a.Long(2);
    if (!a.IsMissing(3) && !a.String(3).empty()) job.outputFile = a.String(3);
    else if (!a.IsMissing(10) && a.Bool(10)) job.printer = office::kPdfPrinter;
    if (!a.IsMissing(7)) {
      const long copies = a.Long(7);
      if (copies < 1 || copies > 9999) CommandFailed();
      job.copies = static_cast<int>(copies);
    }
    if (!a.IsMissing(11)) job.collate = a.Bool(11);
    switch (range) {
      case wdPrintAllDocument: break;
      case wdPrintSelection: {
        RangeObject* sel = AsRange(window_->Selection());
        if (sel && sel->story() == kMainStory) {
          auto l = PrintLayout(*ctx_);
          job.pages.emplace_back(PageOfPosition(*l, sel->start()), PageOfPosition(*l, std::max(sel->start(), sel->end() - 1)));
        }
        break;
      }
      case wdPrintCurrentPage: job.pages.emplace_back(CurrentPage(), CurrentPage()); break;
      case wdPrintFromTo: {
        const int from = a.IsMissing(4) ? 1 : PageNumber(a[4]);
        const int to = a.IsMissing(5) ? INT_MAX : PageNumber(a[5]);
        if (to < from) CommandFailed();
        job.pages.emplace_back(from, to);
        break;
      }
      case wdPrintRangeOfPages:
        if (a.IsMissing(8) || !office::ParsePageRanges(a.String(8), &job.pages)) CommandFailed();
        break;
      default: CommandFailed();
    }
    d->PrintOut(job);
    return com::Variant();
  }, {"Background", "Append", "Range", "OutputFileName", "From", "To", "Item", "Copies", "Pages", "PageType",
      "PrintToFile", "Collate", "ActivePrinterMacGX", "ManualDuplexPrint"});
}

}  // namespace office::word
