// Transactions, and the undo and redo lists: each record a copy of the state that shares what its
// edit left as it was.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "office/word/model.h"

namespace office::word {

namespace {

constexpr std::size_t kMaxUndo = 200;

}  // namespace

Content::Edit::Edit(Content& c) : c_(c) { ++c_.depth_; }
Content::Edit::~Edit() {
  if (--c_.depth_ == 0 && c_.touched_) {
    c_.touched_ = false;
    c_.DropCaches();
    c_.Changed();
  }
}

void Content::Touch() {
  DropCaches();
  if (depth_ > 0 && touched_) return;
  if (!undo_.empty()) Trim(undo_.back());
  undo_.push_back(Record{s_});
  if (undo_.size() > kMaxUndo) undo_.erase(undo_.begin());
  redo_.clear();
  if (depth_ > 0) touched_ = true;
  else Changed();
}

void Content::Changed() {
  if (onChanged) onChanged();
}

namespace {

// The collections a record leaves empty when its edit left them as they were, each with its bit.
template <typename F>
void ForEachCollection(State& a, State& b, F f) {
  f(a.formats, b.formats);
  f(a.names, b.names);
  f(a.styles, b.styles);
  f(a.variables, b.variables);
  f(a.bookmarks, b.bookmarks);
  f(a.fields, b.fields);
  f(a.pictures, b.pictures);
  f(a.cells, b.cells);
  f(a.tables, b.tables);
  f(a.notes, b.notes);
  f(a.sections, b.sections);
  f(a.shapes, b.shapes);
  f(a.extras, b.extras);
  f(a.listStyles, b.listStyles);
  f(a.lists, b.lists);
}

}  // namespace

// Called once the record's edit is over: at the next record, or at Undo.
void Content::Trim(Record& r) {
  if (r.trimmed) return;
  r.trimmed = true;
  std::uint32_t bit = 1;
  ForEachCollection(r.state, s_, [&](auto& kept, auto& now) {
    if (kept == now) {
      kept = std::remove_reference_t<decltype(kept)>();
      r.same |= bit;
    }
    bit <<= 1;
  });
}

void Content::Exchange(Record& r) {
  std::swap(s_, r.state);
  std::uint32_t bit = 1;
  ForEachCollection(r.state, s_, [&](auto& kept, auto& now) {
    if (r.same & bit) std::swap(kept, now);
    bit <<= 1;
  });
}

bool Content::Undo(int times) {
  DropCaches();
  int done = 0;
  for (; done < times && !undo_.empty(); ++done) {
    Record r = std::move(undo_.back());
    undo_.pop_back();
    Trim(r);
    Exchange(r);
    redo_.push_back(std::move(r));
  }
  ClampSpans();
  if (times > 0) Changed();
  return done == std::max(times, 0);
}

bool Content::Redo(int times) {
  DropCaches();
  int done = 0;
  for (; done < times && !redo_.empty(); ++done) {
    Record r = std::move(redo_.back());
    redo_.pop_back();
    Exchange(r);
    undo_.push_back(std::move(r));
  }
  ClampSpans();
  if (done > 0) Changed();
  return done == std::max(times, 0);
}

void Content::StartCustomRecord() {
  if (custom_) {
    ++custom_->level;
    return;
  }
  // the last record's edit is over: it is trimmed against the state it left
  if (!undo_.empty()) Trim(undo_.back());
  custom_ = Custom{std::move(undo_), std::move(redo_), Record{s_}};
  undo_.clear();
  redo_.clear();
}

void Content::EndCustomRecord() {
  if (!custom_) return;
  if (--custom_->level > 0) return;
  Custom outside = std::move(*custom_);
  custom_.reset();
  if (undo_.empty()) {
    // all it did was undone: what it undid stays undone, and no record of it is left
    undo_ = std::move(outside.undo);
    redo_ = std::move(outside.redo);
    return;
  }
  undo_ = std::move(outside.undo);
  undo_.push_back(std::move(outside.before));
  if (undo_.size() > kMaxUndo) undo_.erase(undo_.begin());
  redo_.clear();
}

void Content::ClampSpans() {
  for (auto& w : spans_) {
    if (auto sp = w.lock()) {
      if (!s_.stories.count(sp->story)) *sp = Span{};
      long len = Length(sp->story);
      sp->start = std::clamp(sp->start, 0L, len - 1);
      sp->end = std::clamp(sp->end, sp->start, len);
    }
  }
}

}  // namespace office::word
