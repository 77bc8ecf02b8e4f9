// A story's positions in compact chunks: characters as 16-bit units, the rest as runs.
#include <algorithm>

#include "office/word/model.h"

namespace office::word {

// upper_bound finds the first run starting after i, and the run before it covers i. With runs
// starting at 0, 5 and 9, i = 7 lands on index 2 and returns 1.
std::size_t ElementChunk::RunSearch(std::size_t i) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), i, [](std::size_t p, const Run& r) { return p < r.from; });
  return static_cast<std::size_t>(it - runs_.begin()) - 1;
}

// Characters at or above kWide are stored as the kWide marker in chars_, with their value in
// wide_, which is sorted by position. This binary search finds that entry.
char32_t ElementChunk::WideAt(std::size_t i) const {
  auto it = std::lower_bound(wide_.begin(), wide_.end(), i, [](const auto& w, std::size_t p) { return w.first < p; });
  return it->second;
}

// Covers three cases: a narrow character replacing a wide one drops its wide_ entry; wide over
// wide updates the entry in place; wide over narrow writes the marker and inserts an entry at its
// sorted place.
void ElementChunk::SetChar(std::size_t i, char32_t c) {
  const bool wasWide = chars_[i] == kWide;
  auto it = std::lower_bound(wide_.begin(), wide_.end(), i, [](const auto& w, std::size_t p) { return w.first < p; });
  if (c < kWide) {
    if (wasWide) wide_.erase(it);
    chars_[i] = static_cast<char16_t>(c);
  } else if (wasWide) {
    it->second = c;
  } else {
    chars_[i] = kWide;
    wide_.insert(it, {static_cast<std::uint32_t>(i), c});
  }
}

// Ensures a run begins exactly at p by copying the element of the run that covers p. It does
// nothing at or past the end, or where a run already starts at p.
void ElementChunk::Split(std::size_t p) {
  if (p >= size()) return;
  const std::size_t r = RunOf(p);
  if (runs_[r].from != p)
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(r) + 1, Run{static_cast<std::uint32_t>(p), runs_[r].e});
}

void ElementChunk::Tidy() {
  std::size_t w = 0;
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    const Run& run = runs_[r];
    // Runs starting past the end are dropped, and so is a run followed by one with the same start,
    // so the later run of the pair wins.
    if (run.from >= size() || (r + 1 < runs_.size() && runs_[r + 1].from == run.from)) continue;
    // A run whose element matches its kept neighbour apart from the character is absorbed into
    // that neighbour.
    if (w > 0 && SameBesideChar(runs_[w - 1].e, run.e)) continue;
    runs_[w++] = run;
  }
  runs_.resize(w);
  // Run indices may have shifted, so the cached hint is reset.
  hint_ = 0;
}

void ElementChunk::Set(std::size_t i, const Element& e) {
  SetChar(i, e.c);
  const std::size_t r = RunOf(i);
  // When only the character differs from the covering run, the runs stay as they are.
  if (SameBesideChar(runs_[r].e, e)) return;
  // Splitting at i and i + 1 gives position i a run of its own before its element is replaced.
  Split(i);
  Split(i + 1);
  const std::size_t at = RunOf(i);
  runs_[at].e = e;
  // only the runs beside it can now carry the same
  const std::size_t from = at ? at - 1 : 0, to = std::min(runs_.size(), at + 2);
  // Compacts the window from at - 1 to at + 1 in place: if the new element matches the run before
  // it, that run absorbs it, and the tail is erased.
  std::size_t w = from + 1;
  for (std::size_t k = from + 1; k < to; ++k)
    if (!SameBesideChar(runs_[w - 1].e, runs_[k].e)) runs_[w++] = runs_[k];
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(w), runs_.begin() + static_cast<std::ptrdiff_t>(to));
  hint_ = 0;
}

void ElementChunk::Insert(std::size_t at, const Element* items, std::size_t n) {
  if (!n) return;
  // Splitting first means the run covering at ends there, and its later part is shifted with
  // everything after it.
  Split(at);
  const auto add = static_cast<std::uint32_t>(n);
  for (Run& r : runs_)
    if (r.from >= at) r.from += add;
  // the runs of the new positions go between those before and those after them
  auto pos = std::lower_bound(runs_.begin(), runs_.end(), at, [](const Run& r, std::size_t p) { return r.from < p; });
  // Consecutive new items that differ only in character share one run. Example: three matching
  // items inserted at 4 give one fresh run at 4, placed before the shifted run now at 7.
  std::vector<Run> fresh;
  for (std::size_t k = 0; k < n; ++k)
    if (fresh.empty() || !SameBesideChar(fresh.back().e, items[k]))
      fresh.push_back(Run{static_cast<std::uint32_t>(at + k), items[k]});
  runs_.insert(pos, fresh.begin(), fresh.end());

  // Zero placeholders are overwritten in the loop below.
  chars_.insert(chars_.begin() + static_cast<std::ptrdiff_t>(at), n, char16_t{0});
  // The search runs before the shift, so every wide entry at or after the insertion point moves by
  // the count inserted.
  auto w = std::lower_bound(wide_.begin(), wide_.end(), at, [](const auto& x, std::size_t p) { return x.first < p; });
  for (auto it = w; it != wide_.end(); ++it) it->first += add;
  std::vector<std::pair<std::uint32_t, char32_t>> wider;
  for (std::size_t k = 0; k < n; ++k) {
    const char32_t c = items[k].c;
    if (c < kWide) {
      chars_[at + k] = static_cast<char16_t>(c);
    } else {
      chars_[at + k] = kWide;
      wider.emplace_back(static_cast<std::uint32_t>(at + k), c);
    }
  }
  wide_.insert(w, wider.begin(), wider.end());
  Tidy();
}

// An empty or inverted range does nothing. Splitting at both ends makes every run either wholly
// inside the range, and dropped, or wholly outside it.
void ElementChunk::Erase(std::size_t a, std::size_t b) {
  if (a >= b) return;
  Split(a);
  Split(b);
  const auto gone = static_cast<std::uint32_t>(b - a);
  std::size_t w = 0;
  for (const Run& r : runs_) {
    if (r.from >= a && r.from < b) continue;
    runs_[w] = r;
    // Runs after the range move left by its length; wide entries do the same below.
    if (r.from >= b) runs_[w].from -= gone;
    ++w;
  }
  runs_.resize(w);
  chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(a), chars_.begin() + static_cast<std::ptrdiff_t>(b));
  w = 0;
  for (const auto& x : wide_) {
    if (x.first >= a && x.first < b) continue;
    wide_[w] = x;
    if (x.first >= b) wide_[w].first -= gone;
    ++w;
  }
  wide_.resize(w);
  Tidy();
}

// The copy covers positions a up to b. A run that starts before a is cut to start at 0; the copy's
// runs are not tidied.
ElementChunk ElementChunk::Slice(std::size_t a, std::size_t b) const {
  ElementChunk out;
  if (a >= b) return out;
  out.chars_.assign(chars_.begin() + static_cast<std::ptrdiff_t>(a), chars_.begin() + static_cast<std::ptrdiff_t>(b));
  for (const auto& x : wide_)
    if (x.first >= a && x.first < b) out.wide_.emplace_back(static_cast<std::uint32_t>(x.first - a), x.second);
  for (std::size_t r = RunOf(a); r < runs_.size() && runs_[r].from < b; ++r)
    out.runs_.push_back(Run{static_cast<std::uint32_t>(runs_[r].from > a ? runs_[r].from - a : 0), runs_[r].e});
  return out;
}

// The other chunk's positions are offset by this chunk's old size, and Tidy merges matching runs
// where the two meet.
void ElementChunk::Append(const ElementChunk& other) {
  const auto at = static_cast<std::uint32_t>(size());
  chars_.insert(chars_.end(), other.chars_.begin(), other.chars_.end());
  for (const auto& x : other.wide_) wide_.emplace_back(x.first + at, x.second);
  for (const Run& r : other.runs_) runs_.push_back(Run{r.from + at, r.e});
  Tidy();
}

}  // namespace office::word
