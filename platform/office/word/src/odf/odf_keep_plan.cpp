// How a story is written again: which stretches of the model are the kept elements, with the
// paragraphs and rows of each the model changed, added or no longer has.
#include <algorithm>
#include <optional>

#include "odf_keep.h"

namespace office::word {

namespace {

class Planner {
 public:
  Planner(const Content& c, std::uint32_t story, const KeptStory& kept)
      : c_(c), story_(story), kept_(kept), text_(c.findStory(story)->text), n_(static_cast<long>(text_.size())),
        anchors_(c, story) {}

  std::vector<KeptSegment> Run() {
    std::vector<KeptSegment> out;
    auto fresh = [&](long a, long b) {
      if (!out.empty() && !out.back().Kept() && out.back().end == a) out.back().end = b;
      else {
        KeptSegment seg;
        seg.start = a;
        seg.end = b;
        out.push_back(std::move(seg));
      }
    };
    for (long pos = 0; pos < n_;) {
      long e = pos;
      while (e < n_ && !At(e).IsParagraphEnd()) ++e;
      if (e >= n_) break;
      if (std::optional<KeptSegment> seg = At(pos).table ? Table(pos) : Other(pos)) {
        pos = seg->end;
        out.push_back(std::move(*seg));
        continue;
      }
      if (const std::uint32_t t = At(pos).table) {
        long q = pos;
        while (q < n_ && At(q).table == t) ++q;
        fresh(pos, q);
        pos = q;
      } else {
        fresh(pos, e + 1);
        pos = e + 1;
      }
    }
    return out;
  }

 private:
  Element At(long pos) const { return text_[static_cast<std::size_t>(pos)]; }

  // The block and index of a paragraph end the file had, or null for one it did not.
  const std::pair<std::size_t, std::size_t>* Known(const Element& x) const {
    if (!x.obj) return nullptr;
    return kept_.FindEnd(x.obj);
  }

  // The list (not the outline's) a paragraph is in, or 0.
  std::uint32_t ListOf(const Element& x) const {
    if (!x.extra) return 0;
    const ParaExtra& e = c_.Extra(x);
    const List* l = e.list ? c_.FindList(e.list) : nullptr;
    return l && !l->outline ? l->id : 0;
  }

  bool SameEnd(const KeptView& b, std::size_t j, long q) const {
    return b.ends[j].code == At(q).c && EndDigest(c_, At(q)) == b.ends[j].digest;
  }

  // The kept leaves over the model's ends `at` (-1: gone) of block b, from `from`; rowStart gives
  // where the model's row of a kept end starts (tables), or is empty.
  void Leaves(KeptSegment& seg, const KeptView& b, const std::vector<long>& at, long from,
              const std::vector<long>& rowStart) const {
    std::size_t idx = 0, row = 0;
    std::vector<std::size_t> parts;  // leaves of the parts before a paragraph's page breaks
    for (const KeptLeaf& leaf : b.leaves) {
      // such a part is kept while its paragraph is, else goes: the paragraph is written whole in
      // the place of its last part
      if (leaf.paragraph && leaf.ends == 0) {
        parts.push_back(seg.leafSpans.size());
        seg.leafSpans.emplace_back(1, 0);
        seg.fresh.push_back(false);
        continue;
      }
      const std::size_t first = seg.leafSpans.size();
      auto settleParts = [&] {
        const bool keep = !seg.Gone(first) && !seg.fresh[first];
        for (std::size_t k : parts) seg.leafSpans[k] = keep ? seg.leafSpans[first] : std::make_pair(1L, 0L);
        parts.clear();
      };
      while (idx < b.ends.size() && b.ends[idx].code == kRowMark) ++idx;
      idx = std::min(idx + static_cast<std::size_t>(std::max(leaf.ends, 1)), b.ends.size());
      const std::size_t last = idx - 1;
      if (!rowStart.empty()) {
        std::size_t r = row;
        while (r < b.rows.size() && b.rows[r].mark < last) ++r;
        if (r != row || seg.leafSpans.empty()) {
          row = r;
          from = r < rowStart.size() ? rowStart[r] : -1;
        }
      }
      if (at[last] < 0 || from < 0) {
        seg.leafSpans.emplace_back(1, 0);
        seg.fresh.push_back(false);
        settleParts();
        continue;
      }
      seg.leafSpans.emplace_back(from, at[last]);
      seg.fresh.push_back(ContentDigest(c_, story_, from, at[last], &anchors_) != leaf.digest);
      settleParts();
      from = at[last] + 1;
    }
    for (std::size_t k : parts) seg.leafSpans[k] = {1, 0};
  }

  // A kept element other than a table at pos: its ends the model still has, in order, with new
  // paragraphs between them (and, in a list, before them).
  std::optional<KeptSegment> Other(long pos) const {
    long first = -1;
    std::uint32_t newList = 0;
    for (long q = pos; q < n_ && first < 0; ++q) {
      const Element& x = At(q);
      if (!x.IsParagraphEnd()) continue;
      if (Known(x)) {
        first = q;
        break;
      }
      const std::uint32_t l = ListOf(x);
      if (x.c != kParaMark || x.table || !l || (newList && l != newList)) return std::nullopt;
      newList = l;
    }
    if (first < 0) return std::nullopt;
    const std::size_t block = Known(At(first))->first;
    if (block >= kept_.blocks.size()) return std::nullopt;
    const KeptView b = kept_.View(block);
    if (b.IsTable() || (newList && ListOf(At(first)) != newList)) return std::nullopt;
    // an element that holds a table keeps its paragraphs only while they are as they were
    const bool strict = std::any_of(b.ends.begin(), b.ends.end(), [](const auto& e) { return e.code != kParaMark; });
    if (strict && first != pos) return std::nullopt;
    std::vector<long> at(b.ends.size(), -1);
    std::size_t k = 0;
    long last = -1;
    for (long q = first; q < n_ && k < b.ends.size(); ++q) {
      const Element& x = At(q);
      if (!x.IsParagraphEnd()) continue;
      const auto* kn = Known(x);
      if (kn && kn->first == block) {
        const std::size_t j = kn->second;
        if (j < k || (strict && j != k) || !SameEnd(b, j, q)) return std::nullopt;
        at[j] = q;
        k = j + 1;
        last = q;
        continue;
      }
      if (strict) {
        // a paragraph end the reader made without an id (deleted paragraphs of a change)
        if (kn || b.ends[k].obj || x.c != b.ends[k].code || x.obj) return std::nullopt;
        at[k++] = q;
        last = q;
        continue;
      }
      if (kn || x.c != kParaMark || x.table) break;
    }
    for (std::size_t j = 0; j < b.ends.size(); ++j)
      if (at[j] < 0 && (strict || b.ends[j].code != kParaMark)) return std::nullopt;
    if (TablesDigest(c_, story_, pos, last + 1) != b.structure) return std::nullopt;
    KeptSegment seg;
    seg.start = pos;
    seg.end = last + 1;
    seg.block = block;
    Leaves(seg, b, at, pos, {});
    return seg;
  }

  // A kept table at pos: its rows that the model has with the same cells, the others new.
  std::optional<KeptSegment> Table(long pos) const {
    const std::uint32_t t = At(pos).table;
    if (pos > 0 && At(pos - 1).table == t) return std::nullopt;
    long end = pos;
    while (end < n_ && At(end).table == t) ++end;
    std::optional<std::size_t> block;
    for (long q = pos; q < end && !block; ++q)
      if (const auto* kn = At(q).IsParagraphEnd() ? Known(At(q)) : nullptr) block = kn->first;
    if (!block || *block >= kept_.blocks.size()) return std::nullopt;
    const KeptView b = kept_.View(*block);
    if (!b.IsTable() || TablesDigest(c_, story_, pos, end) != b.structure) return std::nullopt;
    std::vector<long> at(b.ends.size(), -1), rowStart(b.rows.size(), -1);
    KeptSegment seg;
    seg.start = pos;
    seg.end = end;
    seg.block = *block;
    seg.rowsGone.assign(b.rows.size(), true);
    std::size_t nextRow = 0;
    for (long rs = pos; rs < end;) {
      long re = rs;
      while (re < end && At(re).c != kRowMark) ++re;
      if (re >= end) return std::nullopt;
      KeptSegment::Row row{rs, re + 1, -1};
      if (const auto* kn = Known(At(re)); kn && kn->first == *block) {
        std::size_t r = 0;
        while (r < b.rows.size() && b.rows[r].mark != kn->second) ++r;
        if (r < b.rows.size() && r >= nextRow && MatchRow(*block, r, rs, re, at)) {
          row.kept = static_cast<long>(r);
          seg.rowsGone[r] = false;
          rowStart[r] = rs;
          nextRow = r + 1;
        }
      } else if (kn) {
        return std::nullopt;
      }
      seg.rows.push_back(row);
      rs = re + 1;
    }
    if (nextRow == 0) return std::nullopt;
    Leaves(seg, b, at, pos, rowStart);
    return seg;
  }

  // Whether the model's row [rs, re] is kept row r: its cells the same and as they were, its
  // paragraphs the kept ones with new ones between. Sets the ends' places in `at`.
  bool MatchRow(std::size_t block, std::size_t r, long rs, long re, std::vector<long>& at) const {
    const KeptView b = kept_.View(block);
    const std::size_t lo = r ? b.rows[r - 1].mark + 1 : 0, hi = b.rows[r].mark;
    std::vector<long> mine(hi + 1 - lo, -1);
    std::size_t k = lo;
    for (long q = rs; q <= re; ++q) {
      const Element& x = At(q);
      if (!x.IsParagraphEnd()) continue;
      const auto* kn = Known(x);
      if (!kn) {
        if (x.c != kParaMark) return false;
        continue;
      }
      if (kn->first != block || kn->second < k || kn->second > hi || !SameEnd(b, kn->second, q)) return false;
      mine[kn->second - lo] = q;
      k = kn->second + 1;
    }
    for (std::size_t j = lo; j <= hi; ++j)
      if (mine[j - lo] < 0 && b.ends[j].code != kParaMark) return false;
    std::copy(mine.begin(), mine.end(), at.begin() + static_cast<long>(lo));
    return true;
  }

  const Content& c_;
  std::uint32_t story_;
  const KeptStory& kept_;
  const StoryText& text_;
  long n_;
  AnchorIndex anchors_;
};

}  // namespace

std::vector<KeptSegment> PlanStory(const Content& c, std::uint32_t story, const KeptStory& kept) {
  if (!c.findStory(story)) return {};
  return Planner(c, story, kept).Run();
}

}  // namespace office::word
