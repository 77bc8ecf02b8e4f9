// Writing a flat ODF text document: each story's plan; kept elements put back, changed in place.
#include "odf_write.h"

namespace office::word {

// --- what the file held, kept (see odf_keep.h): each story's plan, and what is written anew
void Writer::Plan() {
  if (c_.kept && c_.kept->source == SourceMark(doc_))
    for (const auto& [id, ks] : c_.kept->stories)
      if (s_.stories.count(id)) plans_[id] = PlanStory(c_, id, ks);
  // the lists that kept text holds, and the ids of their kept text:list elements
  for (const auto& [id, plan] : plans_)
    for (const KeptSegment& seg : plan) {
      if (!seg.Kept()) continue;
      const StoryText& text = s_.stories.at(id).text;
      for (long pos = seg.start; pos < seg.end; ++pos) {
        const Element& e = text[static_cast<std::size_t>(pos)];
        const List* l = e.IsParagraphEnd() && e.extra ? c_.FindList(c_.Extra(e).list) : nullptr;
        if (!l || l->outline || !keptLists_.insert(l->id).second) continue;
        if (!l->xmlId.empty() &&
            c_.kept->stories.at(id).View(seg.block).xml.find("xml:id=\"" + l->xmlId + "\"") != std::string::npos)
          takenIds_.insert(l->xmlId);
      }
    }
  // what is written from the model: stories without a plan whole, the others' fresh stretches
  std::function<void(std::uint32_t, long, long)> add = [&](std::uint32_t id, long a, long b) {
    const Story* st = c_.findStory(id);
    if (!st) return;
    written_.emplace_back(id, a, b);
    for (long pos = a; pos < b && pos < static_cast<long>(st->text.size()); ++pos) {
      const Element& e = st->text[static_cast<std::size_t>(pos)];
      if (e.c == kNoteRef)
        if (auto n = s_.notes.find(e.obj); n != s_.notes.end()) add(n->second.story, 0, c_.Length(n->second.story));
    }
    for (const Shape& sh : s_.shapes)
      if (sh.anchorStory == id && sh.anchor >= a && sh.anchor < b && sh.textStory) add(sh.textStory, 0, c_.Length(sh.textStory));
  };
  for (const auto& [id, story] : s_.stories) {
    if (story.type == kFootnotes || story.type == kEndnotes || story.type == kComments || story.type == kTextFrame) continue;
    if (HeaderFooterLeftOut(s_, id)) continue;  // not written
    auto plan = plans_.find(id);
    if (plan == plans_.end()) {
      add(id, 0, static_cast<long>(story.text.size()));
      continue;
    }
    for (const KeptSegment& seg : plan->second) {
      if (!seg.Kept()) add(id, seg.start, FreshEnd(story, seg, c_.kept->stories.at(id)));
      else {
        for (std::size_t k = 0; k < seg.fresh.size(); ++k)
          if (seg.fresh[k] && !seg.Gone(k)) add(id, seg.leafSpans[k].first, seg.leafSpans[k].second + 1);
        for (const KeptSegment::Row& row : seg.rows)
          if (row.kept < 0) add(id, row.start, row.end);
      }
    }
  }
}

void Writer::WriteKept(std::uint32_t id, const Story& st, const std::vector<KeptSegment>& plan, const KeptStory& ks, xmlNodePtr parent) {
  std::vector<std::pair<int, xmlNodePtr>> open;  // the sections open, from the outermost
  std::size_t done = 0;                          // the blocks before it are written or passed
  auto target = [&] { return open.empty() ? parent : open.back().second; };
  auto reach = [&](const std::vector<int>& chain) {
    std::size_t same = 0;
    while (same < open.size() && same < chain.size() && open[same].first == chain[same]) ++same;
    open.resize(same);
    for (std::size_t k = same; k < chain.size(); ++k) {
      xmlNodePtr w = AddXml(target(), ks.wrappers[static_cast<std::size_t>(chain[k])]);
      if (!w) break;
      open.emplace_back(chain[k], w);
    }
  };
  // the elements that made no text, where they were
  auto empties = [&](std::size_t upTo) {
    for (; done < upTo; ++done) {
      const KeptView b = ks.View(done);
      if (!b.ends.empty() || b.parts) continue;
      reach(b.wrappers);
      AddXml(target(), b.xml);
    }
  };
  for (const KeptSegment& seg : plan) {
    if (seg.Kept()) {
      const KeptView b = ks.View(seg.block);
      if (seg.block >= done) empties(seg.block);
      done = std::max(done, seg.block + 1);
      reach(b.wrappers);
      open_ = OpenList{};
      xmlNodePtr node = AddXml(target(), b.xml);
      if (!node) {
        WriteRange(id, st, seg.start, seg.end, target());
        continue;
      }
      // the kept element's paragraphs and rows, found before any changes
      std::vector<xmlNodePtr> leaves, rows;
      for (const KeptLeaf& leaf : b.leaves) leaves.push_back(ElementAt(node, ks.Path(leaf)));
      for (const KeptRow& row : b.rows) rows.push_back(ElementAt(node, ks.Path(row)));
      for (std::size_t k = 0; k < leaves.size() && k < seg.fresh.size(); ++k) {
        if (!leaves[k]) continue;
        if (seg.Gone(k)) {
          if (b.leaves[k].paragraph) RemoveLeaf(leaves[k], node);
        } else if (seg.fresh[k]) {
          ReplaceLeaf(id, st, leaves[k], b.leaves[k], seg.leafSpans[k]);
        }
      }
      if (!seg.rows.empty()) KeptRows(id, st, seg, rows, node);
      open_ = OpenList{};
      continue;
    }
    WriteRange(id, st, seg.start, FreshEnd(st, seg, ks), target());
  }
  empties(ks.blocks.size());
}

// Where a stretch written from the model ends: before the empty paragraph the reader ended the
// story with, while it is as it was.
long Writer::FreshEnd(const Story& st, const KeptSegment& seg, const KeptStory& ks) const {
  const long n = static_cast<long>(st.text.size());
  const Element& last = st.text[static_cast<std::size_t>(n - 1)];
  if (seg.end == n && ks.addedEnd && last.obj == ks.addedEnd && (n == 1 || st.text[static_cast<std::size_t>(n - 2)].IsParagraphEnd()) &&
      !last.fmt && !last.extra && !last.align && last.rev == kNoRev && s_.names[last.para] == "Normal")
    return n - 1;
  return seg.end;
}

// A kept paragraph (or empty cell) whose text changed, written from the model in its place; the
// paragraphs added before it go with it, a numbered one in a list item of its own.
void Writer::ReplaceLeaf(std::uint32_t id, const Story& st, xmlNodePtr node, const KeptLeaf& leaf, std::pair<long, long> span) {
  xmlNodePtr fresh = El(kKz, "fresh");
  xmlAddNextSibling(node, fresh);
  const bool lists = noLists_;
  noLists_ = true;
  std::vector<bool> items;
  for (long a = span.first; a <= span.second;) {
    long m = a;
    while (m < span.second && !st.text[static_cast<std::size_t>(m)].IsParagraphEnd()) ++m;
    WriteParagraph(id, st, a, m, fresh);
    const Element& mark = st.text[static_cast<std::size_t>(m)];
    const List* l = mark.extra ? c_.FindList(c_.Extra(mark).list) : nullptr;
    items.push_back(l && !l->outline && !c_.Extra(mark).unnumbered);
    a = m + 1;
  }
  noLists_ = lists;
  MergeLeaf(node, leaf.paragraph, fresh, items);
  xmlUnlinkNode(fresh);
  xmlFreeNode(fresh);
}

// A kept table's rows: those the model no longer has go, its new ones are written where they are
// (in the place of a row that went, else after the kept row before them).
void Writer::KeptRows(std::uint32_t id, const Story& st, const KeptSegment& seg, const std::vector<xmlNodePtr>& rows, xmlNodePtr table) {
  xmlNodePtr after = nullptr;   // the row the next new one follows
  std::size_t passed = 0;       // kept rows before it
  for (std::size_t k = 0; k < seg.rows.size(); ++k) {
    const KeptSegment::Row& row = seg.rows[k];
    if (row.kept >= 0) {
      passed = static_cast<std::size_t>(row.kept) + 1;
      after = rows[static_cast<std::size_t>(row.kept)];
      continue;
    }
    // a gone row in its place
    xmlNodePtr place = nullptr;
    for (std::size_t r = passed; r < rows.size() && !place; ++r) {
      if (!seg.rowsGone[r]) break;
      if (rows[r]) place = rows[r];
      passed = r + 1;
    }
    if (place) after = place;
    xmlNodePtr scratch = El(kKz, "fresh");
    WriteRows(id, st, row.start, row.end, scratch);
    xmlNodePtr written = scratch->children;
    if (!written) {
      xmlFreeNode(scratch);
      continue;
    }
    xmlUnlinkNode(written);
    xmlFreeNode(scratch);
    if (after) {
      after = xmlAddNextSibling(after, written);
    } else {
      xmlNodePtr first = nullptr;
      for (xmlNodePtr r : rows)
        if (r && !first) first = r;
      after = first ? xmlAddPrevSibling(first, written) : xmlAddChild(table, written);
    }
  }
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (seg.rowsGone[r] && rows[r]) {
      xmlUnlinkNode(rows[r]);
      xmlFreeNode(rows[r]);
    }
}

}  // namespace office::word
