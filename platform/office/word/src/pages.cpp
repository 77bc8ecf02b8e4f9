// Pagination: the page of each main-text position and what printing puts on each page.
#include <algorithm>

#include "internal.h"

namespace office::word {

// Whether a section's first page is a new one: not after a continuous break into a page of the same
// size and orientation.
bool StartsPage(const State& s, std::size_t section) {
  if (section == 0 || section >= s.sections.size()) return true;
  const Section& a = s.sections[section - 1];
  const Section& b = s.sections[section];
  return b.start != wdSectionContinuous || a.pageWidth != b.pageWidth || a.pageHeight != b.pageHeight ||
         a.orientation != b.orientation;
}

namespace {

// After a section break into `next`: the number of the section's first page, from the page the break
// is on (an even-page or odd-page section skips a page to start on its side).
int SectionStartPage(const State& s, std::size_t next, int page) {
  if (!StartsPage(s, next)) return page;
  ++page;
  const int start = next < s.sections.size() ? s.sections[next].start : wdSectionNewPage;
  if ((start == wdSectionEvenPage && page % 2) || (start == wdSectionOddPage && page % 2 == 0)) ++page;
  return page;
}

// The page of each main-text position up to end: page breaks, section breaks as their sections
// start, and 46 lines of 90 characters a page (a paragraph or a table row takes at least one line).
std::vector<int> Paginate(const State& s, const Story& st, long end) {
  constexpr long kLinesPerPage = 46, kCharsPerLine = 90;
  long n = std::min(end, static_cast<long>(st.text.size()));
  std::vector<int> pages(static_cast<std::size_t>(std::max(0L, n)) + 1, 1);
  int page = 1;
  std::size_t section = 0;
  long lines = 0, chars = 0;
  for (long i = 0; i < n; ++i) {
    pages[static_cast<std::size_t>(i)] = page;
    const Element& e = st.text[i];
    if (e.c == kPageBreak || e.c == kSectionBreak) {
      const int before = page;
      page = e.c == kPageBreak ? page + 1 : SectionStartPage(s, ++section, page);
      if (page != before) {
        lines = 0;
        chars = 0;
      }
    } else if (e.c == kCellMark) {
    } else if (e.IsParagraphEnd()) {
      lines += std::max(1L, (chars + kCharsPerLine - 1) / kCharsPerLine);
      chars = 0;
      if (lines >= kLinesPerPage) {
        ++page;
        lines -= kLinesPerPage;
      }
    } else if (++chars > kCharsPerLine * kLinesPerPage) {
      ++page;
      chars = 0;
    }
  }
  pages[static_cast<std::size_t>(std::max(0L, n))] = page;
  return pages;
}

}  // namespace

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
  // The page where the position's character starts: the page of the position before it ends.
  long n = std::min(pos, static_cast<long>(st->text.size()) - 1);
  auto pages = Paginate(s_, *st, n);
  return pages.back();
}

int Content::PageCount() const {
  return PageOf(kMainStory, Length(kMainStory));
}

std::vector<std::string> Content::PrintedPages(bool printHidden) const {
  const Story& main = s_.stories.at(kMainStory);
  long n = static_cast<long>(main.text.size());
  std::vector<std::string> body(static_cast<std::size_t>(PageCount()));
  // the section each page starts in (-1 until known: a page left blank takes the one before it)
  std::vector<int> sectionOfPage(body.size(), -1);
  auto visible = [&](std::uint32_t story, long i) {
    const Element& e = s_.stories.at(story).text[i];
    if ((e.rev & kDeleted) && !s_.printRevisions) return false;
    if (printHidden) return true;
    return !EffectiveFont(story, i).hidden.value_or(false);
  };
  auto pageOf = Paginate(s_, main, n);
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
