#include "page_layout.h"

#include <QFontMetricsF>
#include <QTextCharFormat>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "content_rules.h"
#include "layout_keys.h"
#include "win/roman_numerals.h"

namespace office::word::layout {

namespace {

// A list number as drawn: the bullets of the Symbol font that lists from Word use (in its private
// characters) as the characters they show.
QString Shown(const std::string& label) {
  QString out = QString::fromUtf8(label.data(), static_cast<int>(label.size()));
  static const std::pair<char16_t, char16_t> kSymbols[] = {{0xF0B7, 0x2022}, {0xF0A7, 0x25AA}, {0xF0D8, 0x27A2},
                                                           {0xF076, 0x2756}, {0xF0FC, 0x2713}, {0xF0A8, 0x25A1}};
  for (auto [from, to] : kSymbols) out.replace(QChar(from), QChar(to));
  return out;
}

// The blocks of the last layout under one kind of key, each taken at most once: a key's blocks are
// tried in order from the first not taken yet, so many equal paragraphs cost one look each.
class Pool {
 public:
  Pool(std::vector<Block>& old, std::vector<char>& taken) : old_(old), taken_(taken) {}
  void Add(std::size_t key, std::size_t i) { byKey_[key].items.push_back(i); }
  // The first block of the key that fits, marked taken (null when none).
  template <typename Fits>
  Block* Take(std::size_t key, Fits&& fits) {
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return nullptr;
    Candidates& c = it->second;
    while (c.next < c.items.size() && taken_[c.items[c.next]]) ++c.next;
    for (std::size_t k = c.next; k < c.items.size(); ++k) {
      const std::size_t i = c.items[k];
      if (taken_[i] || !fits(old_[i])) continue;
      taken_[i] = 1;
      return &old_[i];
    }
    return nullptr;
  }

 private:
  struct Candidates {
    std::vector<std::size_t> items;
    std::size_t next = 0;
  };
  std::vector<Block>& old_;
  std::vector<char>& taken_;
  std::unordered_map<std::size_t, Candidates> byKey_;
};

// Builds the blocks of one story.
class Builder {
 public:
  Builder(const Content& c, const ViewOptions& v, Fonts& fonts, const std::vector<Geometry>& geometry)
      : c_(c), s_(c.state()), view_(v), fonts_(fonts), geometry_(geometry), epoch_(Epoch(c.state(), v)) {}
  std::size_t epoch() const { return epoch_; }

  // The positions of [start, end] as they are, with the results of their fields and the numbers of
  // their note references (counted as MakeParagraph counts them).
  // mark -1: a piece of a paragraph, whose mark is at style; numbered: the mark whose list number
  // the block shows (-1 none).
  std::size_t RawKey(std::uint32_t story, const office::word::Story& st, long start, long end, long mark, int section,
                     long numbered, long style = -1) {
    Hash h;
    h.Add(static_cast<std::uint64_t>(epoch_));
    h.Add(Of(section).columnLeft());
    h.Add(Of(section).columnWidth());
    if (mark < 0) {
      h.Add(std::uint64_t{0x91ECE});
      mark = style >= 0 ? style : end;
    }
    if (mark != end) {
      const Element& m = st.text[static_cast<std::size_t>(mark)];
      h.Add(static_cast<std::uint64_t>(m.para) | static_cast<std::uint64_t>(m.align) << 32 | static_cast<std::uint64_t>(m.extra) << 40);
    }
    if (numbered >= 0)
      if (auto num = c_.ListNumberAt(story, numbered)) h.Add(num->label);
    for (long pos = start; pos <= end; ++pos) {
      const Element& e = st.text[static_cast<std::size_t>(pos)];
      h.Add(static_cast<std::uint64_t>(e.c) | static_cast<std::uint64_t>(e.rev) << 32 | static_cast<std::uint64_t>(e.align) << 40 |
            static_cast<std::uint64_t>(e.extra) << 48);
      h.Add(static_cast<std::uint64_t>(e.fmt) | static_cast<std::uint64_t>(e.para) << 32);
      if (e.c == kField) {
        auto it = s_.fields.find(e.obj);
        if (it != s_.fields.end()) {
          h.Add(it->second.result);
          h.Add(it->second.code);
        }
      } else if (e.c == kPicture) {
        h.Add(static_cast<std::uint64_t>(e.obj));
        auto it = s_.pictures.find(e.obj);
        if (it != s_.pictures.end()) {
          h.Add(it->second.width);
          h.Add(it->second.height);
        }
      } else if (e.c == kNoteRef) {
        auto it = s_.notes.find(e.obj);
        const int type = it != s_.notes.end() ? it->second.type : kFootnotes;
        h.Add(static_cast<std::uint64_t>(++notes_[type]) << 8 | static_cast<std::uint64_t>(type));
      }
    }
    return h.h;
  }

  // The paragraph [start, end] whose style and alignment are its mark's (a part that a section break
  // ends takes those of the paragraph end after it).
  // A piece is a part of a long paragraph that goes on in the next block (its end is a character);
  // the first piece (or the whole paragraph) shows the paragraph's list number. Its key (a hash of
  // what it shows) is left in made_.
  std::unique_ptr<Paragraph> MakeParagraph(std::uint32_t story, long start, long end, double x, double width, long markAt = -1,
                                           bool piece = false, bool first = true) {
    const Story& st = s_.stories.at(story);
    if (markAt < 0) markAt = end;
    auto p = std::make_unique<Paragraph>();
    p->story = story;
    p->start = start;
    p->end = end;
    p->piece = piece;
    // its indents and the room above and below it; a list paragraph: indented as its level says,
    // its number left of its first line
    const ParaSpacing room = ParagraphSpacing(c_, st.text[static_cast<std::size_t>(markAt)]);
    bool listed = false;
    if (const Element& me = st.text[static_cast<std::size_t>(markAt)]; me.extra && !s_.lists.empty()) {
      if (const ParaExtra& xx = c_.Extra(me); xx.list && c_.FindList(xx.list)) {
        const ListLevel lv = ListLevelOf(c_, xx);
        const double indent = std::clamp(lv.indent * kPxPerPt, 0.0, std::max(0.0, width - 24));
        x += indent;
        width -= indent;
        p->rare().hanging = std::clamp(lv.hanging * kPxPerPt, 0.0, indent + 96);
        if (first)
          if (auto num = c_.ListNumberAt(story, markAt)) p->rare().label = Shown(num->label);
        listed = true;
      }
    }
    {
      // indents into the margins (negative) at most a page's width, and a line at least 24 wide
      auto bound = [](double v, double room) { return std::max(-816.0, std::min(v, std::max(0.0, room - 24))); };
      const double left = listed ? 0 : bound(*room.left * kPxPerPt, width);
      x += left;
      width -= left;
      width -= bound(*room.right * kPxPerPt, width);
      if (!listed && first) p->firstIndent = bound(*room.firstLine * kPxPerPt, width);
      // a piece goes on from the one before it: the room above is the first piece's, below the last's
      if (first) p->spaceBefore = *room.before * kPxPerPt;
      if (!piece) p->spaceAfter = *room.after * kPxPerPt;
    }
    const ParaKeeps keeps = ParagraphKeeps(c_, st.text[static_cast<std::size_t>(markAt)]);
    // a first line never stands alone at a page's foot, as other programs lay it out
    if (first) p->orphans = static_cast<std::int8_t>(std::clamp(*keeps.orphans, 2, 127));
    if (!piece) {
      p->widows = static_cast<std::int8_t>(std::clamp(*keeps.widows, 0, 127));
      p->keepNext = *keeps.withNext;
      p->keepTogether = first && *keeps.together;
    }
    p->x = x;
    p->width = width;
    QString text;
    // model position - start -> text index, made at the first position whose index is not its own
    std::vector<int> index;
    auto indexAt = [&](long pos) {
      const int at = static_cast<int>(text.size());
      const auto i = static_cast<std::size_t>(pos - start);
      if (index.empty() && at != static_cast<int>(i)) {
        index.resize(static_cast<std::size_t>(end - start + 2));
        for (std::size_t k = 0; k < i; ++k) index[k] = static_cast<int>(k);
      }
      if (!index.empty()) index[i] = at;
    };
    const std::uint32_t para = st.text[static_cast<std::size_t>(markAt)].para;
    p->alignment = static_cast<std::int8_t>(ParagraphAlignment(c_, st.text[static_cast<std::size_t>(markAt)]));
    const auto [lineRule, lineSpacing] = ParagraphLineSpacing(c_, st.text[static_cast<std::size_t>(markAt)]);
    p->lineRule = static_cast<std::int8_t>(lineRule);
    p->lineSpacing = lineSpacing;
    Hash h;
    h.Add(static_cast<std::uint64_t>(p->lineRule));
    h.Add(p->lineSpacing);
    h.Add(x);
    h.Add(width);
    h.Add(static_cast<std::uint64_t>(para));
    h.Add(static_cast<std::uint64_t>(p->alignment));
    h.Add(p->label().toStdString());
    h.Add(p->hanging());
    h.Add(static_cast<std::uint64_t>(piece));
    h.Add(p->spaceBefore);
    h.Add(p->spaceAfter);
    h.Add(p->firstIndent);
    const Fonts::Info* runFont = nullptr;
    int runKind = -1, runStart = 0;
    bool markRun = false;
    auto flush = [&] {
      if (runFont && text.size() > runStart) {
        // one format for all runs of a font, kind and mark: its data shared, not a copy for each run
        const int kind = (runKind + 1) * 2 + (markRun ? 1 : 0);
        auto made = runFont->formats.find(kind);
        if (made == runFont->formats.end()) {
          QTextCharFormat f;
          f.setFont(runFont->font);
          const bool inserted = runKind > 0 && (runKind & kInserted), deleted = runKind > 0 && (runKind & kDeleted);
          f.setForeground(deleted ? QColor(192, 0, 0) : inserted ? QColor(0, 0, 192) : runFont->color);
          if (markRun) {
            // the paragraph mark takes no room: alignment and underlines end with the text
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            f.setFontLetterSpacing(-QFontMetricsF(runFont->font).horizontalAdvance(QChar(' ')));
          } else {
            if (runFont->underline) f.setUnderlineStyle(UnderlineStyleOf(runFont->underline));
            if (inserted) f.setFontUnderline(true);
            if (deleted) f.setFontStrikeOut(true);
            if (runFont->hidden) f.setUnderlineStyle(QTextCharFormat::DotLine);
          }
          f.setProperty(kPitchProperty, runFont->pitch);
          f.setProperty(kAscentProperty, runFont->ascent);
          made = runFont->formats.emplace(kind, f).first;
        }
        p->formats.push_back({runStart, static_cast<int>(text.size()) - runStart, made->second});
      }
      runStart = static_cast<int>(text.size());
    };
    // text of a position in its font; in small capitals, its lower-case letters as the smaller
    // font's capitals
    auto put = [&](const QString& what, const Fonts::Info& fi) {
      if (!fi.small) {
        text += what;
        return;
      }
      for (const QChar ch : what) {
        const bool lower = ch.isLower() && ch.toUpper() != ch;
        const Fonts::Info* in = lower ? fi.small.get() : &fi;
        if (in != runFont) {
          flush();
          runFont = in;
        }
        text += lower ? ch.toUpper() : ch;
      }
    };
    // a note's text starts with its number
    if (!noteLabel_.isEmpty() && start == 0 && story != kMainStory && !s_.stories.at(story).text.empty()) {
      const Fonts::Info& fi = fonts_.Of(story, 0, st.text[0], para);
      text = noteLabel_;
      p->formats.push_back({0, static_cast<int>(noteLabel_.size()), Raised(fi)});
      runStart = static_cast<int>(text.size());
      h.Add(noteLabel_.toStdString());
    }
    bool allHidden = true;
    for (long pos = start; pos <= end; ++pos) {
      const Element& e = st.text[static_cast<std::size_t>(pos)];
      indexAt(pos);
      const Fonts::Info& fi = fonts_.Of(story, pos, e, para);
      const bool mark = pos == end && !piece;
      const bool left = (fi.hidden && !view_.showHiddenText) || ((e.rev & kDeleted) && !view_.showRevisions);
      allHidden = allHidden && left;
      if (mark && allHidden && e.c == kParaMark) {
        p->hidden = true;
        h.Add(std::uint64_t{0xD1DE});
      }
      if (!mark && left) {
        h.Add(std::uint64_t{0xFFFF});
        continue;
      }
      if ((&fi != runFont && fi.small.get() != runFont) || e.rev != runKind || mark) {
        flush();
        runFont = &fi;
        runKind = e.rev;
        markRun = mark;
      }
      h.Add(static_cast<std::uint64_t>(e.c) << 8 | e.rev);
      h.Add(static_cast<std::uint64_t>(fi.hash));
      if (mark && e.c == kSectionBreak) {
        text += QChar(' ');  // the section's end: what follows is placed as the next section starts
        continue;
      }
      switch (e.c) {
        case kParaMark:
        case kCellMark:
        case kRowMark: text += QChar(' '); break;
        case kPageBreak:
        case kSectionBreak:
          p->rare().pageBreaks.push_back(static_cast<int>(text.size()));
          text += QChar(QChar::LineSeparator);
          break;
        case kLineBreak: text += QChar(QChar::LineSeparator); break;
        case kField: {
          auto it = s_.fields.find(e.obj);
          std::string shown;
          if (it != s_.fields.end()) shown = view_.showFieldCodes ? "{" + it->second.code + "}" : it->second.result;
          if (page_.number && !view_.showFieldCodes && PageFieldKind(s_, e))
            shown = std::to_string(PageFieldKind(s_, e) == 1 ? page_.number : page_.count);
          for (char& ch : shown)
            if (ch == '\r' || ch == '\a') ch = ' ';
          h.Add(shown);
          put(QString::fromUtf8(shown.data(), static_cast<int>(shown.size())), fi);
          break;
        }
        case kPicture: {
          flush();
          const int at = static_cast<int>(text.size());
          text += QChar(0xA0);
          auto it = s_.pictures.find(e.obj);
          double w = 12, hgt = 12;
          if (it != s_.pictures.end()) {
            w = it->second.width > 0 ? it->second.width * kPxPerPt : w;
            hgt = it->second.height > 0 ? it->second.height * kPxPerPt : hgt;
          }
          h.Add(static_cast<std::uint64_t>(e.obj));
          h.Add(w);
          h.Add(hgt);
          // the picture's box: a space as tall as the picture, widened to its width
          QFont f = fi.font;
          f.setPixelSize(std::max(1, static_cast<int>(std::lround(hgt / 1.15))));
          f.setLetterSpacing(QFont::AbsoluteSpacing, w - QFontMetricsF(f).horizontalAdvance(QChar(0xA0)));
          QTextCharFormat cf;
          cf.setFont(f);
          p->formats.push_back({at, 1, cf});
          p->rare().pictures.push_back({at, e.obj, w, hgt, pos - start});
          runStart = static_cast<int>(text.size());
          break;
        }
        case kNoteRef: {
          auto it = s_.notes.find(e.obj);
          const int type = it != s_.notes.end() ? it->second.type : kFootnotes;
          const QString number = NoteLabel(type, ++notes_[type]);
          h.Add(number.toStdString());
          flush();
          const int at = static_cast<int>(text.size());
          text += number;
          // the reference mark is raised, as Word draws it
          if (type != kComments) p->formats.push_back({at, static_cast<int>(number.size()), Raised(fi)});
          if (type == kFootnotes && story == kMainStory && it != s_.notes.end())
            p->rare().noteRefs.emplace_back(at, e.obj);
          runStart = static_cast<int>(text.size());
          break;
        }
        default:
          if (e.c == '\t')
            text += QChar('\t');
          else if (e.c < 32)
            text += QChar(' ');
          else
            put(QString::fromUcs4(&e.c, 1), fi);
          break;
      }
    }
    flush();
    indexAt(end + 1);
    // a text index for each position, as most paragraphs have: none kept
    if (!index.empty()) p->rare().index = std::move(index);
    // the paragraph's tab stops, looked up only where it has tabs
    if (text.contains(QChar('\t')))
      for (const TabStop& t : ParagraphTabs(c_, st.text[static_cast<std::size_t>(markAt)])) {
        static const QTextOption::TabType kTypes[] = {QTextOption::LeftTab, QTextOption::CenterTab, QTextOption::RightTab,
                                                      QTextOption::DelimiterTab};
        const QTextOption::TabType type = kTypes[std::clamp(t.alignment, 0, 3)];
        p->rare().tabs.append(
            QTextOption::Tab(t.position * kPxPerPt, type, type == QTextOption::DelimiterTab ? QChar('.') : QChar()));
        h.Add(t.position);
        h.Add(static_cast<std::uint64_t>(t.alignment));
      }
    made_ = h.h;
    p->SetText(text);
    // held at their size: the room they grew into goes
    p->formats.squeeze();
    p->Settle();
    return p;
  }

  // The blocks of [from, to) (block edges; to -1: the story's end), taking over the shaping of old
  // ones that show the same.
  // Blocks of the main text start in `section`; each section break ends a block and its section.
  // markAfter: where the range ends inside a paragraph, the position of that paragraph's end (or of
  // the section break that ends its part), found by the caller (-1: found here).
  std::vector<Block> Blocks(std::uint32_t story, std::vector<Block>& old, long from = 0, long to = -1, int section = 0,
                            long markAfter = -1) {
    // the old blocks whose shaping can be taken over, by what they show and by their positions;
    // one taken either way is taken for both
    std::vector<char> taken(old.size(), 0);
    Pool pool(old, taken), raws(old, taken);
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (old[i].shaped()) pool.Add(old[i].key, i);
      if (old[i].paragraph && old[i].paragraph->shaped) raws.Add(old[i].raw, i);
    }
    std::vector<Block> out;
    const office::word::Story* st = c_.findStory(story);
    if (!st) return out;
    const long n = static_cast<long>(st->text.size());
    const long last = to < 0 ? n : std::min(to, n);
    std::vector<TableView> tables = c_.Tables(story, from, last);
    std::size_t ti = 0;
    long segStart = -1, segEnd = -1, segMark = -1;
    bool segSection = false, breakAfter = false;
    for (long pos = from; pos < last;) {
      while (ti < tables.size() && tables[ti].start < pos) ++ti;
      Block b;
      bool sectionEnds = false;
      if (ti < tables.size() && tables[ti].start == pos && !tables[ti].rows.empty()) {
        b = Table(story, tables[ti], section);
        pos = tables[ti].end;
      } else {
        // the paragraph (or its part before a section break) that pos is in, found once for all its pieces
        if (pos > segEnd) {
          auto ends = [&](long at) {
            const Element& e = st->text[static_cast<std::size_t>(at)];
            return e.IsParagraphEnd() || e.c == kSectionBreak;
          };
          segStart = pos;
          segEnd = pos;
          // up to the range's end first: past it, the paragraph's mark is known to the caller
          while (segEnd < n - 1 && segEnd < last - 1 && !ends(segEnd)) ++segEnd;
          long markFrom = -1;
          if (!ends(segEnd) && markAfter >= 0) markFrom = markAfter;
          else
            while (segEnd < n - 1 && !ends(segEnd)) ++segEnd;
          segMark = markFrom >= 0 ? markFrom : segEnd;
          segSection = markFrom < 0 && st->text[static_cast<std::size_t>(segEnd)].c == kSectionBreak;
          if (segSection || markFrom >= 0)
            while (segMark < n - 1 && !st->text[static_cast<std::size_t>(segMark)].IsParagraphEnd()) ++segMark;
        }
        long end = segEnd;
        const long mark = segMark;
        // a long paragraph is laid out in pieces, one block each; so is a part of one up to a block
        // kept from the last layout
        bool piece = false;
        if (end >= last) {
          end = last - 1;
          piece = true;
        }
        if (end - pos + 1 > kPieceLength) {
          end = PieceEnd(*st, pos);
          piece = true;
        }
        sectionEnds = segSection && !piece;
        const bool first = pos == segStart;
        b.start = pos;
        b.end = end + 1;
        // an unchanged paragraph of the last layout is taken as it is, not built again
        std::map<int, int> notesBefore = notes_;
        b.raw = RawKey(story, *st, pos, end, piece ? -1 : mark, section, first ? mark : -1, mark);
        if (Block* o = raws.Take(b.raw, [&](const Block& o) { return o.paragraph && o.end - o.start == b.end - b.start; })) {
          b.paragraph = std::move(o->paragraph);
          b.paragraph->start = pos;
          b.paragraph->end = end;
          b.key = o->key;
        }
        if (!b.paragraph) {
          notes_ = std::move(notesBefore);
          b.paragraph = MakeParagraph(story, pos, end, Of(section).columnLeft(), Of(section).columnWidth(), mark, piece, first);
          b.key = made_;
        }
        // a page break before it, or after the paragraph before it (of the main text)
        const auto [before, after] = story == kMainStory ? ParagraphPageBreaks(c_, st->text[static_cast<std::size_t>(mark)])
                                                         : std::pair<bool, bool>{false, false};
        b.paragraph->breakBefore = first && (before || breakAfter);
        breakAfter = after && !piece;
        pos = end + 1;
      }
      // the same content shaped before: keep its shaping
      if (!b.shaped())
        if (Block* o = pool.Take(b.key, [&](const Block& o) {
              return (o.paragraph || !o.rows.empty()) && o.end - o.start == b.end - b.start && o.shaped();
            }))
          Adopt(*o, b);
      b.ForEachParagraph([](Paragraph& p) {
        if (!p.shaped) p.height = p.Estimate();
      });
      b.section = section;
      if (sectionEnds) section = std::min(section + 1, std::max(0, static_cast<int>(s_.sections.size()) - 1));
      out.push_back(std::move(b));
    }
    return out;
  }

 private:
  static QTextCharFormat Raised(const Fonts::Info& fi) {
    QTextCharFormat f;
    f.setFont(fi.font);
    f.setForeground(fi.color);
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    f.setSuperScriptBaseline(33);  // a third of the font's height up, as Word raises note marks
    f.setProperty(kPitchProperty, fi.pitch);
    f.setProperty(kAscentProperty, fi.ascent);
    return f;
  }

 public:
  // The number a note's reference shows: footnotes 1, 2, 3, endnotes i, ii, iii, comments [1].
  static QString NoteLabel(int type, int n) {
    if (type == kEndnotes) return QString::fromStdString(win::RomanNumeral(n));
    if (type == kComments) return QStringLiteral("[%1]").arg(n);
    return QString::number(n);
  }
  QString noteLabel_;  // the number the note story being built starts with

 private:
  // Moves the shaping of an equal block of the last layout into b (its positions are b's).
  static void Adopt(Block& o, Block& b) {
    std::vector<Paragraph*> from, to;
    o.ForEachParagraph([&](Paragraph& p) { from.push_back(&p); });
    b.ForEachParagraph([&](Paragraph& p) { to.push_back(&p); });
    if (from.size() != to.size()) return;
    for (std::size_t i = 0; i < from.size(); ++i) {
      to[i]->shaped = std::move(from[i]->shaped);
      to[i]->TakeLabelShaping(*from[i]);
      to[i]->lines = std::move(from[i]->lines);
      to[i]->height = from[i]->height;
    }
  }

  Block Table(std::uint32_t story, const TableView& t, int section) {
    const double column = Of(section).columnWidth();
    const Story& st = s_.stories.at(story);
    Block b;
    b.start = t.start;
    b.end = t.end;
    Hash h;
    h.Add(std::uint64_t{0x7AB1E});
    // column edges: preferred widths in points or percent, the rest shared by the automatic ones
    const int columns = std::max(1, t.ColumnCount());
    std::vector<double> widths(static_cast<std::size_t>(columns), 0);
    auto props = s_.tables.find(t.id);
    double fixed = 0;
    int automatic = 0;
    for (int i = 0; i < columns; ++i) {
      double w = 0;
      if (props != s_.tables.end() && i < static_cast<int>(props->second.columns.size())) {
        auto [value, type] = props->second.columns[static_cast<std::size_t>(i)];
        if (type == 3) w = value * kPxPerPt;
        if (type == 2) w = value * column / 100;
      }
      widths[static_cast<std::size_t>(i)] = w;
      if (w > 0) fixed += w;
      else ++automatic;
    }
    const double share = automatic ? std::max(24.0, (column - fixed) / automatic) : 0;
    h.Add(Of(section).columnLeft());
    for (double& w : widths) {
      if (w <= 0) w = share;
      h.Add(w);
    }
    if (props != s_.tables.end()) b.headingRows = props->second.headingRows;
    h.Add(static_cast<std::uint64_t>(b.headingRows));
    for (const TableView::Row& r : t.rows) {
      Row row;
      row.start = r.start;
      row.end = r.end;
      double x = Of(section).columnLeft();
      for (std::size_t ci = 0; ci < r.cells.size(); ++ci) {
        const TableView::Cell& tc = r.cells[ci];
        Cell cell;
        cell.start = tc.start;
        cell.end = tc.end;
        cell.left = x;
        x += ci < widths.size() ? widths[ci] : share;
        // a row with fewer cells: its last cell takes the rest of the table's width
        if (ci + 1 == r.cells.size() && ci + 1 < widths.size())
          for (std::size_t k = ci + 1; k < widths.size(); ++k) x += widths[k];
        cell.right = x;
        auto shade = s_.cells.find(tc.obj);
        if (shade != s_.cells.end()) cell.shading = shade->second.shading;
        h.Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.shading)));
        const double inner = std::max(8.0, cell.right - cell.left - 2 * kCellPadding);
        for (long pos = tc.start; pos < tc.end;) {
          long end = pos;
          while (end < tc.end - 1 && !st.text[static_cast<std::size_t>(end)].IsParagraphEnd()) ++end;
          cell.paragraphs.push_back(MakeParagraph(story, pos, end, cell.left + kCellPadding, inner));
          h.Add(static_cast<std::uint64_t>(made_));
          pos = end + 1;
        }
        row.cells.push_back(std::move(cell));
      }
      h.Add(std::uint64_t{0xE0F});
      b.rows.push_back(std::move(row));
    }
    b.key = h.h;
    return b;
  }

  const Geometry& Of(int section) const {
    static const Geometry plain;
    return section >= 0 && section < static_cast<int>(geometry_.size()) ? geometry_[static_cast<std::size_t>(section)] : plain;
  }

  const Content& c_;
  const State& s_;
  ViewOptions view_;
  Fonts& fonts_;
  const std::vector<Geometry>& geometry_;

 public:
  // The page a header or footer is built for: its page fields show its number (0: their results).
  struct {
    int number = 0, count = 0;
  } page_;

 private:
  std::size_t epoch_;
  std::size_t made_ = 0;      // the key of what the last paragraph made shows
  std::map<int, int> notes_;  // note references numbered by type
};

// Moves a block's positions by d.
void ShiftBlock(Block& b, long d) {
  b.start += d;
  b.end += d;
  b.ForEachParagraph([d](Paragraph& p) {
    p.start += d;
    p.end += d;
  });
  for (Row& r : b.rows) {
    r.start += d;
    r.end += d;
    for (Cell& c : r.cells) {
      c.start += d;
      c.end += d;
    }
  }
}

}  // namespace

bool PageLayout::updateMain(const Content& content, const ViewOptions& view) {
  const State& s = content.state();
  const office::word::Story* main = content.findStory(kMainStory);
  if (!main || blocks_.empty() || !(view == view_) || !s.notes.empty() || s.fields != fields_ ||
      s.pictures != shown_ || s.cells != cells_ || s.tables != tables_ || s.sections != sections_)
    return false;
  Fonts fonts(content);
  Builder builder(content, view, fonts, geometry_);
  if (builder.epoch() != epoch_) return false;
  // numbers that changed may be anywhere after the edit
  if (Labels(content, kMainStory) != labels_) return false;
  const auto [front, back] = main->text.CommonEnds(text_);
  const long oldN = static_cast<long>(text_.size()), delta = static_cast<long>(main->text.size()) - oldN;
  // kept: the blocks wholly in the unchanged front, and those after the unchanged back's first mark
  std::size_t first = 0, last = blocks_.size();
  while (first < blocks_.size() && blocks_[first].end <= static_cast<long>(front)) ++first;
  while (last > first && blocks_[last - 1].start > oldN - static_cast<long>(back)) --last;
  // a part of a paragraph that a section break ends takes its style from the paragraph's end
  auto endsSection = [this](const Block& b) { return b.paragraph && text_[static_cast<std::size_t>(b.end - 1)].c == kSectionBreak; };
  while (first > 0 && endsSection(blocks_[first - 1])) --first;
  // the pieces of a paragraph whose mark the edit reached take its style again
  auto piece = [](const Block& b) { return b.paragraph && b.paragraph->piece; };
  if (first > 0 && piece(blocks_[first - 1]) &&
      std::any_of(blocks_.begin() + static_cast<std::ptrdiff_t>(first), blocks_.begin() + static_cast<std::ptrdiff_t>(last),
                  [&](const Block& b) { return !piece(b); }))
    while (first > 0 && piece(blocks_[first - 1])) --first;
  const long from = first ? blocks_[first - 1].end : 0;
  const long to = (last < blocks_.size() ? blocks_[last].start : oldN) + delta;
  if (to < from) return false;
  // a section break added or taken away moves every section after it
  auto breaks = [](const StoryText& t, long a, long b) {
    long n = 0;
    for (long i = a; i < b; ++i) n += t[static_cast<std::size_t>(i)].c == kSectionBreak;
    return n;
  };
  if (breaks(text_, from, to - delta) != breaks(main->text, from, to)) return false;
  const int section = first ? blocks_[first - 1].section + (endsSection(blocks_[first - 1]) ? 1 : 0) : 0;
  // paragraphs before it that keep with the next move with it
  const std::size_t kept = KeptFrom(blocks_, first, tallestPage());
  const double top = kept ? blocks_[kept - 1].bottom : 0;
  const double bottom = blocks_[last - 1].bottom;
  const int page = blocks_[last - 1].lastPage;
  std::vector<Block> old(std::make_move_iterator(blocks_.begin() + static_cast<std::ptrdiff_t>(first)),
                         std::make_move_iterator(blocks_.begin() + static_cast<std::ptrdiff_t>(last)));
  // what was shaped is shaped again at once, so that what follows moves only when heights change
  const bool shaped = std::all_of(old.begin(), old.end(), [](const Block& b) { return b.shaped(); });
  // a range that ends inside a paragraph: that paragraph's end is where its last kept block ends
  long markAfter = -1;
  if (last < blocks_.size() && piece(blocks_[last]))
    for (std::size_t i = last; i < blocks_.size(); ++i)
      if (!piece(blocks_[i])) {
        markAfter = blocks_[i].end - 1 + delta;
        break;
      }
  std::vector<Block> built = builder.Blocks(kMainStory, old, from, to, section, markAfter);
  if (shaped)
    for (Block& b : built) b.Shape();
  for (std::size_t i = last; i < blocks_.size(); ++i) ShiftBlock(blocks_[i], delta);
  // the blocks before `first` stay shaped; where the placed part ends after the blocks built again
  next_ = std::min(next_, first);
  const std::ptrdiff_t grown = static_cast<std::ptrdiff_t>(built.size()) - static_cast<std::ptrdiff_t>(last - first);
  if (frontier_ >= last)
    frontier_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(frontier_) + grown);
  else if (frontier_ > first)
    frontier_ = first;
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(first), blocks_.begin() + static_cast<std::ptrdiff_t>(last));
  // grown by a little at a time, not doubled
  if (const std::size_t need = blocks_.size() + built.size(); need > blocks_.capacity())
    blocks_.reserve(need + need / 16 + 16);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(built.begin()),
                 std::make_move_iterator(built.end()));
  const std::size_t settle = first + built.size();
  place(first, settle, bottom, page);
  const bool settled = settle >= blocks_.size() || (settle > 0 && blocks_[settle - 1].bottom == bottom);
  if (settled) changed_ = std::make_pair(top, std::max(bottom, settle > 0 ? blocks_[settle - 1].bottom : bottom));
  else changed_ = std::make_pair(top, height());
  return true;
}

void PageLayout::Update(const Content& content, const ViewOptions& view) {
  const std::vector<PlacedShape> shapesBefore = shapes_;
  const int pagesBefore = pageCount();
  auto sideKeys = [this] {
    std::vector<std::size_t> keys;
    for (const auto& [which, blocks] : sides_) {
      keys.push_back(static_cast<std::size_t>(which.first) << 8 | static_cast<std::size_t>(which.second));
      for (const Block& b : blocks) keys.push_back(b.key);
    }
    return keys;
  };
  const std::vector<std::size_t> sidesBefore = sideKeys();
  const std::vector<Page> pagesWere = pages_;
  changed_.reset();
  const State& s = content.state();
  const bool kept = updateMain(content, view);
  if (!kept) {
    sections_ = s.sections;
    geometry_.clear();
    for (std::size_t k = 0; k < std::max<std::size_t>(1, s.sections.size()); ++k) geometry_.push_back(Geometry::Of(s, k));
  }
  Fonts fonts(content);
  Builder builder(content, view, fonts, geometry_);
  if (!kept) {
    std::vector<Block> old;
    if (view == view_) old = std::move(blocks_);
    view_ = view;
    blocks_ = builder.Blocks(kMainStory, old);
    blocks_.shrink_to_fit();  // one block a paragraph: no room left over for more
    frontier_ = next_ = shapedSince_ = 0;
  }
  if (const office::word::Story* main = content.findStory(kMainStory)) text_ = main->text;
  epoch_ = builder.epoch();
  labels_ = Labels(content, kMainStory);
  if (!kept) {
    fields_ = s.fields;
    shown_ = s.pictures;
    cells_ = s.cells;
    tables_ = s.tables;
  }
  // headers and footers are few lines: shaped at once, for each section in its column; one with
  // page fields for each page it is on
  perPage_.clear();
  content_ = &content;
  std::map<std::pair<int, int>, std::vector<Block>> was = std::move(sides_);
  sides_.clear();
  for (std::size_t k = 0; k < s.sections.size(); ++k) {
    for (int type : {kPrimaryHeader, kPrimaryFooter, kFirstPageHeader, kFirstPageFooter, kEvenPagesHeader, kEvenPagesFooter}) {
      const int sec = static_cast<int>(k);
      if (!HeaderFooterInUse(s.sections[k], type)) continue;
      const auto& shown = s.sections[static_cast<std::size_t>(HeaderFooterSource(s, sec, type))].headersFooters;
      auto it = shown.find(type);
      if (it == shown.end() || !s.stories.count(it->second) || HeaderFooterLeftOut(s, it->second)) continue;
      std::vector<Block> before = std::move(was[{sec, type}]);
      std::vector<Block>& out = sides_[{sec, type}];
      Builder b(content, view, fonts, geometry_);
      out = b.Blocks(it->second, before, 0, -1, sec);
      for (Block& blk : out) blk.Shape();
      PlaceAll(out, 0, nullptr, geometry_);
      const Story& st = s.stories.at(it->second);
      if (std::any_of(st.text.begin(), st.text.end(), [&](const Element& e) { return PageFieldKind(s, e) != 0; }))
        perPage_[{sec, type}];
    }
  }
  // the notes, numbered in the order of their references, in the last section's column
  footnotes_.clear();
  endnotes_.clear();
  if (!s.notes.empty())
    if (const office::word::Story* main = content.findStory(kMainStory)) {
      const int last = blocks_.empty() ? 0 : blocks_.back().section;
      std::map<int, int> count;
      for (std::size_t i = 0; i < main->text.size(); ++i) {
        const Element& e = main->text[i];
        if (e.c != kNoteRef) continue;
        auto it = s.notes.find(e.obj);
        if (it == s.notes.end()) continue;
        const int type = it->second.type;
        const QString label = Builder::NoteLabel(type, ++count[type]);
        if ((type != kFootnotes && type != kEndnotes) || !s.stories.count(it->second.story)) continue;
        Builder nb(content, view, fonts, geometry_);
        nb.noteLabel_ = label;
        std::vector<Block> none;
        std::vector<Block> made = nb.Blocks(it->second.story, none, 0, -1, last);
        for (Block& b : made) {
          b.Shape();
          b.section = last;
        }
        if (type == kEndnotes) {
          endnotes_.insert(endnotes_.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
        } else {
          PlaceAll(made, 0, nullptr, geometry_);
          Footnote f;
          f.id = e.obj;
          f.blocks = std::move(made);
          footnotes_.push_back(std::move(f));
        }
      }
    }
  // the room each page's header and footer take
  bool roomChanged = false;
  for (std::size_t k = 0; k < geometry_.size(); ++k) {
    Geometry& g = geometry_[k];
    static const int kHeaders[] = {kPrimaryHeader, kFirstPageHeader, kEvenPagesHeader};
    static const int kFooters[] = {kPrimaryFooter, kFirstPageFooter, kEvenPagesFooter};
    for (int kind = 0; kind < 3; ++kind)
      for (bool head : {true, false}) {
        auto it = sides_.find({static_cast<int>(k), head ? kHeaders[kind] : kFooters[kind]});
        const double h = it == sides_.end() || it->second.empty() ? 0 : it->second.back().bottom;
        double& to = head ? g.headerHeight[kind] : g.footerHeight[kind];
        roomChanged = roomChanged || to != h;
        to = h;
      }
  }
  for (const auto& [id, pic] : content.state().pictures)
    if (!pictures_.count(id)) pictures_[id] = QImage::fromData(reinterpret_cast<const uchar*>(pic.data.data()),
                                                               static_cast<int>(pic.data.size()));
  floating_.clear();
  for (const Shape& sh : content.state().shapes) {
    if (!sh.visible || sh.anchorStory != kMainStory) continue;
    floating_.push_back(sh);
    auto& img = shapeImages_[sh.id];
    if (img.isNull() && !sh.picture.data.empty())
      img = QImage::fromData(reinterpret_cast<const uchar*>(sh.picture.data.data()),
                             static_cast<int>(sh.picture.data.size()));
    floating_.back().picture.data.clear();
  }
  if (kept && !roomChanged) placeShapes();
  else place(0);
  // what the band leaves out: headers and footers, floating shapes, pages
  bool shapesSame = shapes_.size() == shapesBefore.size();
  for (std::size_t i = 0; shapesSame && i < shapes_.size(); ++i)
    shapesSame = shapes_[i].id == shapesBefore[i].id && shapes_[i].rect == shapesBefore[i].rect;
  bool pagesSame = pageCount() == pagesBefore;
  for (std::size_t i = 0; pagesSame && i < pages_.size(); ++i)
    pagesSame = pages_[i].top == pagesWere[i].top && pages_[i].section == pagesWere[i].section;
  if (sideKeys() != sidesBefore || !shapesSame || !pagesSame) changed_.reset();
}

void PageLayout::place(std::size_t from, std::size_t settle, double settledY, int settledPage, std::size_t until) {
  const std::size_t pages = pages_.size();
  const std::size_t n = blocks_.size();
  from = KeptFrom(blocks_, from, tallestPage());
  if (footnotes_.empty() && endnotes_.empty()) {
    const Placed done =
        PlaceAll(blocks_, from, &pages_, geometry_, settle, settledY, settledPage, nullptr, nullptr, until);
    blocksPlaced_ += done.stop - std::min(from, done.stop);
    if (from <= frontier_) {
      // from the part placed as it is: it reaches as far as this placing went, or to the end when
      // it met the run after it where that run was placed from (not at the run's first block)
      if (done.stop >= n)
        frontier_ = n;
      else if (done.settled)
        frontier_ = frontier_ < done.stop ? n : frontier_;
      else
        frontier_ = done.stop;
    }
  } else {
    frontier_ = n;
    blocksPlaced_ += n + endnotes_.size();
    // notes take room on the pages after them: all is placed again
    FootnoteRoom room;
    for (const Footnote& f : footnotes_) room.heights[f.id] = f.height();
    PlaceAll(blocks_, 0, &pages_, geometry_, SIZE_MAX, 0, 0, &room, &endnotes_);
    // each page's footnotes stacked up to the foot of its body
    std::map<std::uint32_t, int> pageOf(room.placed.begin(), room.placed.end());
    std::vector<double> stack(pages_.size(), 0);
    for (Footnote& f : footnotes_) {
      auto it = pageOf.find(f.id);
      f.page = it == pageOf.end() || it->second >= pageCount() ? -1 : it->second;
      if (f.page >= 0) stack[static_cast<std::size_t>(f.page)] += f.height();
    }
    for (Footnote& f : footnotes_) {
      if (f.page < 0) continue;
      const Page& p = pages_[static_cast<std::size_t>(f.page)];
      const bool first = f.page == 0 || pages_[static_cast<std::size_t>(f.page) - 1].section != p.section;
      double& left = stack[static_cast<std::size_t>(f.page)];
      f.top = p.top + geometry(p.section).BodyBottom(first, f.page + 1) - left;
      left -= f.height();
    }
  }
  if (pages_.size() != pages)
    for (auto& [which, made] : perPage_) made.clear();  // their page counts
  placeShapes();
}

void PageLayout::placeShapes() {
  shapes_.clear();
  for (const Shape& sh : floating_) {
    const Paragraph* p = ParagraphOf(sh.anchor);
    const double top = p ? p->top : pages_.front().top + geometry(0).top;
    const double left = p ? p->x : geometry(0).columnLeft();
    shapes_.push_back({sh.id, QRectF(left + sh.left * kPxPerPt, top + sh.top * kPxPerPt,
                                     std::max(1.0, sh.width * kPxPerPt), std::max(1.0, sh.height * kPxPerPt))});
  }
}

const Geometry& PageLayout::geometry(int section) const {
  static const Geometry plain;
  return section >= 0 && section < static_cast<int>(geometry_.size()) ? geometry_[static_cast<std::size_t>(section)] : plain;
}

Geometry PageLayout::pageGeometry(int page) const {
  const int sec = this->page(page).section;
  return geometry(sec).OnPage(page == 0 || pages_[static_cast<std::size_t>(page) - 1].section != sec);
}

double PageLayout::tallestPage() const {
  double h = 0;
  for (const Geometry& g : geometry_) h = std::max(h, g.height);
  return h;
}

double PageLayout::widestPage() const {
  double w = 0;
  for (const Page& p : pages_) w = std::max(w, geometry(p.section).width);
  return w;
}

double PageLayout::height() const { return pages_.back().top + pageGeometry(pageCount() - 1).height + kPageGap; }

const std::vector<Block>& PageLayout::header(int page) const { return side(true, page); }
const std::vector<Block>& PageLayout::footer(int page) const { return side(false, page); }

const std::vector<Block>& PageLayout::side(bool header, int page) const {
  static const std::vector<Block> none;
  if (page < 0 || page >= pageCount()) return none;
  const int sec = pages_[static_cast<std::size_t>(page)].section;
  if (sec < 0 || sec >= static_cast<int>(sections_.size())) return none;
  const bool first = page == 0 || pages_[static_cast<std::size_t>(page) - 1].section != sec;
  const int type = PageHeaderFooterType(sections_[static_cast<std::size_t>(sec)], header, first, page + 1);
  auto it = sides_.find({sec, type});
  if (it == sides_.end()) return none;
  auto fields = perPage_.find({sec, type});
  if (fields == perPage_.end() || !content_) return it->second;
  auto made = fields->second.find(page);
  if (made != fields->second.end()) return made->second;
  // the story as it was at the last Update
  const State& s = content_->state();
  if (static_cast<std::size_t>(sec) >= s.sections.size()) return it->second;
  const auto& shown = s.sections[static_cast<std::size_t>(HeaderFooterSource(s, sec, type))].headersFooters;
  auto story = shown.find(type);
  if (story == shown.end() || !s.stories.count(story->second)) return it->second;
  Fonts fonts(*content_);
  Builder b(*content_, view_, fonts, geometry_);
  b.page_.number = page + 1;
  b.page_.count = pageCount();
  std::vector<Block> old;
  std::vector<Block> blocks = b.Blocks(story->second, old, 0, -1, sec);
  for (Block& blk : blocks) blk.Shape();
  PlaceAll(blocks, 0, nullptr, geometry_);
  return fields->second.emplace(page, std::move(blocks)).first->second;
}

double PageLayout::footerHeight(int page) const {
  const std::vector<Block>& f = footer(page);
  return f.empty() ? 0 : f.back().bottom;
}

bool PageLayout::ShapeRange(double top, double bottom) {
  bool moved = false;
  for (std::size_t i = BlockAt(top); i < blocks_.size() && blocks_[i].top < bottom; ++i) {
    if (blocks_[i].shaped()) continue;
    blocks_[i].Shape();
    place(i);
    moved = true;
  }
  return moved;
}

bool PageLayout::ShapeSome(int count) {
  const std::size_t n = blocks_.size();
  std::size_t first = n, shaped = 0;
  for (; next_ < n && count > 0; ++next_) {
    if (blocks_[next_].shaped()) continue;
    blocks_[next_].Shape(false);
    first = std::min(first, next_);
    --count;
    ++shaped;
  }
  while (next_ < n && blocks_[next_].shaped()) ++next_;
  if (first == n) {
    if (frontier_ >= n) return false;
    place(frontier_);
    return true;
  }
  // what was shaped placed after the part placed as it is, up to the next block not shaped yet;
  // what follows is placed again only now and then (so each block about a fixed number of times),
  // and once all are shaped
  const std::size_t from = std::min(frontier_, first);
  if (next_ >= n) {
    place(from);
    return true;
  }
  const Block& after = blocks_[next_ - 1];
  place(from, next_, after.bottom, after.lastPage, next_);
  shapedSince_ += shaped;
  if (frontier_ < n && shapedSince_ * 4 >= n - frontier_) {
    place(frontier_);
    shapedSince_ = 0;
  }
  return true;
}

void PageLayout::Trim(double top, double bottom) {
  for (Block& b : blocks_)
    if (b.bottom <= top || b.top >= bottom)
      b.ForEachParagraph([](Paragraph& p) {
        if (p.shaped.kept()) p.shaped.Drop();
      });
}

std::size_t PageLayout::BlockAt(double y) const {
  // the part placed as it is, then the run after it (whose first block may begin above the part's end)
  auto search = [&](std::size_t a, std::size_t b) {
    auto it = std::partition_point(blocks_.begin() + static_cast<std::ptrdiff_t>(a),
                                   blocks_.begin() + static_cast<std::ptrdiff_t>(b),
                                   [y](const Block& blk) { return blk.bottom <= y; });
    return static_cast<std::size_t>(it - blocks_.begin());
  };
  const std::size_t split = std::min(frontier_, blocks_.size());
  if (split > 0 && split < blocks_.size() && y >= blocks_[split - 1].bottom) return search(split, blocks_.size());
  return search(0, split < blocks_.size() && split > 0 ? split : blocks_.size());
}

const QImage& PageLayout::PictureImage(std::uint32_t id) const {
  static const QImage none;
  auto it = pictures_.find(id);
  return it == pictures_.end() ? none : it->second;
}

const QImage& PageLayout::ShapeImage(std::uint32_t id) const {
  static const QImage none;
  auto it = shapeImages_.find(id);
  return it == shapeImages_.end() ? none : it->second;
}

const Paragraph* PageLayout::ParagraphOf(long pos) const {
  auto it = std::partition_point(blocks_.begin(), blocks_.end(), [pos](const Block& b) { return b.end <= pos; });
  if (it == blocks_.end()) return nullptr;
  if (it->paragraph) return it->paragraph.get();
  for (const Row& r : it->rows)
    for (const Cell& c : r.cells)
      for (const auto& p : c.paragraphs)
        if (pos >= p->start && pos <= p->end) return p.get();
  return nullptr;
}

}  // namespace office::word::layout
