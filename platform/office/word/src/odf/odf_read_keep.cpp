// Reading a flat ODF text document: each top-level element of a story kept, with its digests.
#include "odf_read.h"

namespace office::word {

// The elements of a story's parent (office:text, a header, a section in them) as blocks; the
// sections' elements as the blocks' wrappers.
void Reader::TopBlocks(xmlNodePtr parent, Builder& b, bool body) {
  KeptStory& ks = kept_->stories[b.id];
  std::vector<BlockSpans>& spans = spans_[b.id];
  for (xmlNodePtr n = parent->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || Is(n, kKz, "word") || (body && IsBodyDeclaration(n))) continue;
    if (Is(n, kText, "section")) {
      const std::size_t blocks = ks.blocks.size();
      const std::size_t positions = b.text.size();
      xmlNodePtr shallow = xmlCopyNode(n, 2);
      ks.wrappers.push_back(NodeXml(shallow));
      xmlFreeNode(shallow);
      wrappers_.push_back(static_cast<int>(ks.wrappers.size() - 1));
      TopBlocks(n, b, false);
      wrappers_.pop_back();
      if (b.text.size() == positions) {
        // a section without text is kept whole
        ks.blocks.resize(blocks);
        spans.resize(std::min(spans.size(), blocks));
        KeptBlock kb;
        kb.xml = NodeXml(n);
        kb.wrappers = wrappers_;
        ks.blocks.push_back(std::move(kb));
        spans.push_back(BlockSpans{0, 0, {}, {}});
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
    KeptBlock kb;
    kb.xml = NodeXml(n);
    kb.wrappers = wrappers_;
    BlockSpans bs{start, static_cast<long>(b.text.size()), {}, {}};
    if (bs.end > bs.start) {
      for (std::size_t k = 0; k < leaves_.size(); ++k) {
        KeptLeaf leaf;
        leaf.path = leafPaths_[k].first;
        leaf.paragraph = leafPaths_[k].second;
        kb.leaves.push_back(leaf);
        bs.leaves.push_back(leaves_[k]);
      }
      if (Is(n, kTableNs, "table")) bs.rows = rowPaths_;
    }
    ks.blocks.push_back(std::move(kb));
    spans.push_back(std::move(bs));
  }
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
    if (!st || spans.size() != ks.blocks.size()) {
      ks.blocks.clear();
      continue;
    }
    bool partsGoOn = false;  // the block before ends with a part before a page break
    std::vector<long> ends;
    for (std::size_t k = 0; k < ks.blocks.size(); ++k) {
      KeptBlock& kb = ks.blocks[k];
      const BlockSpans& bs = spans[k];
      kb.parts = partsGoOn;
      // the paragraph ends of the block and its leaves, in one pass
      ends.clear();
      auto leafEnds = [&](const LeafSpan& l) {
        return std::upper_bound(ends.begin(), ends.end(), l.last) - std::lower_bound(ends.begin(), ends.end(), l.start);
      };
      long from = bs.start, to = bs.end;
      for (const LeafSpan& l : bs.leaves) from = std::min(from, l.start), to = std::max(to, l.last + 1);
      long pos = from;
      st->text.Visit(static_cast<std::size_t>(from), static_cast<std::size_t>(to), [&](const Element& e) {
        if (e.IsParagraphEnd()) ends.push_back(pos);
        ++pos;
      });
      partsGoOn = !kb.leaves.empty() && kb.leaves.back().paragraph && bs.leaves.size() == kb.leaves.size() &&
                  leafEnds(bs.leaves.back()) == 0;
      kb.parts = kb.parts || partsGoOn;
      if (kb.parts) continue;
      if (bs.end <= bs.start) continue;
      std::size_t row = 0;
      for (const long at : ends) {
        if (at < bs.start || at >= bs.end) continue;
        const Element e = st->text[static_cast<std::size_t>(at)];
        if (row < bs.rows.size() && bs.rows[row].second == at)
          kb.rows.push_back(KeptRow{bs.rows[row++].first, kb.ends.size()});
        kb.ends.emplace_back(e.c, e.obj);
        kb.endDigests.push_back(EndDigest(c_, e));
      }
      if (kb.rows.size() != bs.rows.size()) kb.rows.clear();
      kb.structure = TablesDigest(c_, id, bs.start, bs.end);
      // the parts of a paragraph before its page breaks (elements of their own without an end) go
      // with the part that ends it: its digest is the whole paragraph's
      long partsFrom = -1;
      for (std::size_t i = 0; i < kb.leaves.size(); ++i) {
        const LeafSpan& l = bs.leaves[i];
        kb.leaves[i].ends = static_cast<int>(leafEnds(l));
        if (kb.leaves[i].paragraph && kb.leaves[i].ends == 0) {
          if (partsFrom < 0) partsFrom = l.start;
          continue;
        }
        kb.leaves[i].digest = ContentDigest(c_, id, partsFrom >= 0 ? partsFrom : l.start, l.last, &anchors);
        partsFrom = -1;
      }
      // an end without an id of its own is not found again; one that two ends have, neither
      for (std::size_t j = 0; j < kb.ends.size(); ++j)
        if (const std::uint32_t obj = kb.ends[j].second) ks.byEnd.push_back({obj, {k, j}});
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
    // read once, seldom grown again: the room kept for growth goes
    ks.byEnd.shrink_to_fit();
    ks.blocks.shrink_to_fit();
  }
}

}  // namespace office::word
