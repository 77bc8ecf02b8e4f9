// Pagination: the page of each main-text position and what printing puts on each page, as the print
// layout places them.
#include <algorithm>

#include "com/apartment.h"
#include "internal.h"
#include "page_layout.h"

namespace office::word {

namespace {

// The page of each main-text position up to n, as the print layout places its lines and rows.
std::vector<int> Paginate(const layout::PageLayout& l, long n) {
  std::vector<std::pair<long, int>> starts;  // where a line or row starts, and its page (from 1)
  auto pageAt = [&](double y) {
    int lo = 0, hi = l.pageCount() - 1;
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      if (l.page(mid).top <= y) lo = mid;
      else hi = mid - 1;
    }
    return lo + 1;
  };
  auto lines = [&](const layout::Paragraph& p) {
    // from the lines as broken and placed (their text layouts not made again)
    if (!p.shaped || p.lines.empty()) {
      starts.emplace_back(p.start, pageAt(p.top));
      return;
    }
    for (std::size_t i = 0; i < p.lines.size(); ++i)
      starts.emplace_back(i == 0 ? p.start : p.PositionAt(p.lines[i].start), pageAt(p.lines[i].y + 0.5));
  };
  for (const layout::Block& b : l.blocks()) {
    if (b.paragraph) lines(*b.paragraph);
    for (const layout::Row& r : b.rows) starts.emplace_back(r.start, pageAt(r.top + 0.5));
  }
  std::vector<int> pages(static_cast<std::size_t>(std::max(0L, n)) + 1, 1);
  std::size_t k = 0;
  int page = 1;
  for (long i = 0; i <= n; ++i) {
    while (k < starts.size() && starts[k].first <= i) page = std::max(page, starts[k++].second);
    pages[static_cast<std::size_t>(i)] = page;
  }
  // what comes after the last line (a section break's page) is on the last page
  if (n >= 0) pages[static_cast<std::size_t>(n)] = std::max(pages[static_cast<std::size_t>(n)], l.pageCount());
  return pages;
}

std::shared_ptr<layout::PageLayout> PrintLayout(const Content& c, bool printHidden) {
  com::Application();
  auto l = std::make_shared<layout::PageLayout>();
  layout::ViewOptions view;
  view.showHiddenText = printHidden;
  view.showRevisions = c.state().printRevisions;
  l->Update(c, view);
  while (l->ShapeSome(256)) {
  }
  return l;
}

}  // namespace

struct Content::Pagination {
  std::vector<int> pages;  // of each main-text position
  int count = 1;
};

const Content::Pagination& Content::Paginated() const {
  if (!pagination_) {
    auto made = std::make_shared<Pagination>();
    const auto l = PrintLayout(*this, false);
    made->count = std::max(1, l->pageCount());
    made->pages = Paginate(*l, Length(kMainStory) - 1);
    pagination_ = made;
  }
  return *pagination_;
}

int Content::PageOf(std::uint32_t id, long pos) const {
  const Story* st = findStory(id);
  if (!st) return 1;
  if (id != kMainStory) {
    if (st->type == kFootnotes || st->type == kEndnotes || st->type == kComments) {
      for (auto& [nid, note] : s_.notes)
        if (note.story == id) {
          const Story& m = s_.stories.at(kMainStory);
          for (std::size_t i = 0; i < m.text.size(); ++i)
            if (m.text[i].c == kNoteRef && m.text[i].obj == nid)
              return st->type == kEndnotes ? PageCount() : PageOf(kMainStory, static_cast<long>(i));
        }
    }
    return 1;
  }
  const std::vector<int>& pages = Paginated().pages;
  if (pages.empty()) return 1;
  return pages[static_cast<std::size_t>(std::clamp(pos, 0L, static_cast<long>(pages.size()) - 1))];
}

int Content::PageCount() const { return Paginated().count; }

std::vector<std::string> Content::PrintedPages(bool printHidden) const {
  const Story& main = s_.stories.at(kMainStory);
  long n = static_cast<long>(main.text.size());
  std::vector<int> pageOf;
  int count = 0;
  if (printHidden) {
    const auto l = PrintLayout(*this, true);
    count = std::max(1, l->pageCount());
    pageOf = Paginate(*l, n);
  } else {
    count = Paginated().count;
    pageOf = Paginated().pages;
    pageOf.push_back(count);
  }
  std::vector<std::string> body(static_cast<std::size_t>(count));
  // the section each page starts in (-1 until known: a page left blank takes the one before it)
  std::vector<int> sectionOfPage(body.size(), -1);
  auto visible = [&](std::uint32_t story, long i) {
    const Element& e = s_.stories.at(story).text[i];
    if ((e.rev & kDeleted) && !s_.printRevisions) return false;
    if (printHidden) return true;
    return !EffectiveFont(story, i).hidden.value_or(false);
  };
  int page = 1, section = 0;
  for (long i = 0; i < n; ++i) {
    page = pageOf[static_cast<std::size_t>(i)];
    std::size_t k = static_cast<std::size_t>(std::min<int>(page, static_cast<int>(body.size())) - 1);
    if (sectionOfPage[k] < 0) sectionOfPage[k] = std::min(section, static_cast<int>(s_.sections.size()) - 1);
    if (main.text[i].c == kSectionBreak) {
      ++section;
      // the next section's first page, when the break puts it on one of its own
      const int next = pageOf[static_cast<std::size_t>(i) + 1];
      if (next != page && next <= static_cast<int>(body.size()))
        sectionOfPage[static_cast<std::size_t>(next) - 1] = std::min(section, static_cast<int>(s_.sections.size()) - 1);
    }
    if (main.text[i].c == kPageBreak || main.text[i].c == kSectionBreak) continue;
    if (visible(kMainStory, i)) AppendText(body[k], main.text[i], s_);
  }
  // A header or footer with the results of its page fields for the page.
  auto storyText = [&](int sec, int type, int pageNumber) {
    std::string out;
    const auto& shown = s_.sections[static_cast<std::size_t>(HeaderFooterSource(s_, sec, type))].headersFooters;
    auto it = shown.find(type);
    if (it == shown.end() || !s_.stories.count(it->second)) return out;
    const Story& st = s_.stories.at(it->second);
    for (long i = 0; i + 1 < static_cast<long>(st.text.size()); ++i) {
      if (!visible(it->second, i)) continue;
      const int pageField = st.text[i].c == kField ? PageFieldKind(s_, st.text[i]) : 0;
      if (pageField == 1) out += std::to_string(pageNumber);
      else if (pageField == 2) out += std::to_string(body.size());
      else AppendText(out, st.text[i], s_);
    }
    return out;
  };
  std::vector<std::string> pages;
  for (std::size_t k = 0; k < body.size(); ++k) {
    if (sectionOfPage[k] < 0) sectionOfPage[k] = k ? sectionOfPage[k - 1] : 0;
    const int sec = sectionOfPage[k];
    const bool first = k == 0 || sectionOfPage[k - 1] != sec;
    const int number = static_cast<int>(k) + 1;
    const Section& setup = s_.sections[static_cast<std::size_t>(sec)];
    std::string head = storyText(sec, PageHeaderFooterType(setup, true, first, number), number);
    std::string foot = storyText(sec, PageHeaderFooterType(setup, false, first, number), number);
    pages.push_back((head.empty() ? "" : head + "\r") + body[k] + (foot.empty() ? "" : foot + "\r"));
  }
  return pages;
}

int Content::SectionOf(std::uint32_t id, long pos) const {
  const Story* st = findStory(id);
  if (!st) return 0;
  if (st->type >= kEvenPagesHeader) return static_cast<int>(st->owner);
  if (id != kMainStory) return 0;
  int sec = 0;
  for (long i = 0; i < pos && i < static_cast<long>(st->text.size()); ++i)
    if (st->text[i].c == kSectionBreak) ++sec;
  return std::min(sec, static_cast<int>(s_.sections.size()) - 1);
}

}  // namespace office::word
