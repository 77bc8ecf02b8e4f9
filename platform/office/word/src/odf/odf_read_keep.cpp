// Reading a flat ODF text document: each top-level element of a story kept, with its digests.
#include "odf_read.h"

namespace office::word {

// The elements of a story's parent (office:text, a header, a section in them) as blocks; the
// sections' elements as the blocks' wrappers.
void Reader::TopBlocks(xmlNodePtr parent, Builder& b, bool body) {
  KeptStory& ks = kept_->stories[b.id];
  std::vector<BlockSpans>& spans = spans_[b.id];
  std::vector<LeafSpan>& leafSpans = leafSpans_[b.id];
  for (xmlNodePtr n = parent->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || Is(n, kKz, "word") || (body && IsBodyDeclaration(n))) continue;
    if (Is(n, kText, "section")) {
      const KeptStory::Sizes held = ks.Held();
      const std::size_t positions = b.text.size();
      xmlNodePtr shallow = xmlCopyNode(n, 2);
      ks.wrappers.push_back(NodeXml(shallow));
      xmlFreeNode(shallow);
      wrappers_.push_back(static_cast<int>(ks.wrappers.size() - 1));
      TopBlocks(n, b, false);
      wrappers_.pop_back();
      if (b.text.size() == positions) {
        // a section without text is kept whole
        ks.TakeBack(held);
        spans.resize(std::min(spans.size(), held.blocks));
        leafSpans.resize(std::min(leafSpans.size(), held.leaves));
        ks.blocks.push_back(KeepXml(ks, n));
        spans.push_back(BlockSpans{0, 0, {}});
      }
      continue;
    }
    const long start = static_cast<long>(b.text.size());
    blockRoot_ = n;
    leaves_.clear();
    leafPaths_.clear();
    rowPaths_.clear();
    Block(n, b, 0);
    blockRoot_ = nullptr;
    KeptBlock kb = KeepXml(ks, n);
    BlockSpans bs{start, static_cast<long>(b.text.size()), {}};
    if (bs.end > bs.start) {
      for (std::size_t k = 0; k < leaves_.size(); ++k) {
        KeptLeaf leaf;
        static_cast<KeptPath&>(leaf) = ks.AddPath(leafPaths_[k].first);
        leaf.paragraph = leafPaths_[k].second;
        ks.leaves.push_back(leaf);
        leafSpans.push_back(leaves_[k]);
      }
      if (Is(n, kTableNs, "table")) bs.rows = rowPaths_;
    }
    kb.leavesSize = static_cast<std::uint32_t>(ks.leaves.size() - kb.leavesAt);
    ks.blocks.push_back(kb);
    spans.push_back(std::move(bs));
  }
}

// A block of element n: its XML added to the story's, in the sections being read.
KeptBlock Reader::KeepXml(KeptStory& ks, xmlNodePtr n) const {
  KeptBlock kb;
  kb.xmlAt = ks.xml.size();
  AppendNodeXml(n, ks.xml);
  kb.xmlSize = ks.xml.size() - kb.xmlAt;
  kb.chain = ks.Chain(wrappers_);
  kb.endsAt = static_cast<std::uint32_t>(ks.ends.size());
  kb.leavesAt = static_cast<std::uint32_t>(ks.leaves.size());
  kb.rowsAt = static_cast<std::uint32_t>(ks.rows.size());
  return kb;
}

// Where a paragraph of the block being read is: the element indices down from the block.
void Reader::Leaf(xmlNodePtr node, long start, long last, bool paragraph) {
  if (!blockRoot_) return;
  leaves_.push_back(LeafSpan{start, last});
  leafPaths_.emplace_back(PathOf(node), paragraph);
}

std::vector<int> Reader::PathOf(xmlNodePtr node) const {
  std::vector<int> path;
  for (xmlNodePtr n = node; n && n != blockRoot_; n = n->parent) {
    int index = 0;
    for (xmlNodePtr k = n->prev; k; k = k->prev) index += k->type == XML_ELEMENT_NODE;
    path.insert(path.begin(), index);
  }
  return path;
}

// The paragraph ends and digests of the kept blocks, from the model as read.
void Reader::KeepDigests() {
  for (auto& [id, ks] : kept_->stories) {
    const Story* st = c_.findStory(id);
    const AnchorIndex anchors(c_, id);
    const std::vector<BlockSpans>& spans = spans_[id];
    const std::vector<LeafSpan>& leafSpans = leafSpans_[id];
    if (!st || spans.size() != ks.blocks.size() || leafSpans.size() != ks.leaves.size()) {
      ks.TakeBack({});
      continue;
    }
    bool partsGoOn = false;  // the block before ends with a part before a page break
    std::vector<long> ends;
    for (std::size_t k = 0; k < ks.blocks.size(); ++k) {
      KeptBlock& kb = ks.blocks[k];
      const BlockSpans& bs = spans[k];
      // its leaves, and where each is in the model
      const std::span<KeptLeaf> leaves = std::span<KeptLeaf>(ks.leaves).subspan(kb.leavesAt, kb.leavesSize);
      const std::span<const LeafSpan> where = std::span<const LeafSpan>(leafSpans).subspan(kb.leavesAt, kb.leavesSize);
      kb.endsAt = static_cast<std::uint32_t>(ks.ends.size());
      kb.rowsAt = static_cast<std::uint32_t>(ks.rows.size());
      kb.parts = partsGoOn;
      // the paragraph ends of the block and its leaves, in one pass
      ends.clear();
      auto leafEnds = [&](const LeafSpan& l) {
        return std::upper_bound(ends.begin(), ends.end(), l.last) - std::lower_bound(ends.begin(), ends.end(), l.start);
      };
      long from = bs.start, to = bs.end;
      for (const LeafSpan& l : where) from = std::min(from, l.start), to = std::max(to, l.last + 1);
      long pos = from;
      st->text.Visit(static_cast<std::size_t>(from), static_cast<std::size_t>(to), [&](const Element& e) {
        if (e.IsParagraphEnd()) ends.push_back(pos);
        ++pos;
      });
      partsGoOn = !leaves.empty() && leaves.back().paragraph && leafEnds(where.back()) == 0;
      kb.parts = kb.parts || partsGoOn;
      if (kb.parts) continue;
      if (bs.end <= bs.start) continue;
      std::size_t row = 0;
      for (const long at : ends) {
        if (at < bs.start || at >= bs.end) continue;
        const Element e = st->text[static_cast<std::size_t>(at)];
        if (row < bs.rows.size() && bs.rows[row].second == at) {
          KeptRow r;
          static_cast<KeptPath&>(r) = ks.AddPath(bs.rows[row++].first);
          r.mark = static_cast<std::uint32_t>(ks.ends.size() - kb.endsAt);
          ks.rows.push_back(r);
        }
        ks.ends.push_back(KeptEnd{e.c, e.obj, EndDigest(c_, e)});
      }
      kb.endsSize = static_cast<std::uint32_t>(ks.ends.size() - kb.endsAt);
      kb.rowsSize = static_cast<std::uint32_t>(ks.rows.size() - kb.rowsAt);
      if (kb.rowsSize != bs.rows.size()) {
        ks.rows.resize(kb.rowsAt);
        kb.rowsSize = 0;
      }
      kb.structure = TablesDigest(c_, id, bs.start, bs.end);
      // the parts of a paragraph before its page breaks (elements of their own without an end) go
      // with the part that ends it: its digest is the whole paragraph's
      long partsFrom = -1;
      for (std::size_t i = 0; i < leaves.size(); ++i) {
        const LeafSpan& l = where[i];
        leaves[i].ends = static_cast<int>(leafEnds(l));
        if (leaves[i].paragraph && leaves[i].ends == 0) {
          if (partsFrom < 0) partsFrom = l.start;
          continue;
        }
        leaves[i].digest = ContentDigest(c_, id, partsFrom >= 0 ? partsFrom : l.start, l.last, &anchors);
        partsFrom = -1;
      }
      // an end without an id of its own is not found again; one that two ends have, neither
      for (std::size_t j = 0; j < kb.endsSize; ++j)
        if (const std::uint32_t obj = ks.ends[kb.endsAt + j].obj) ks.byEnd.push_back({obj, {k, j}});
    }
    std::stable_sort(ks.byEnd.begin(), ks.byEnd.end(), [](const auto& a, const auto& b) { return a.obj < b.obj; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ks.byEnd.size(); ++i) {
      if (kept && ks.byEnd[kept - 1].obj == ks.byEnd[i].obj)
        ks.byEnd[kept - 1].at = {static_cast<std::size_t>(-1), 0};
      else
        ks.byEnd[kept++] = ks.byEnd[i];
    }
    ks.byEnd.resize(kept);
    ks.Trim();
  }
}

}  // namespace office::word
