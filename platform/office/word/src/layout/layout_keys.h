// What the print layout's blocks are keyed by, and the fonts they take (internal): a hash of what a
// block shows, the resolved font of each paragraph style and format, the epoch of what the styles,
// formats, list styles and view settings mean together, the list numbers of a story, and where a
// long paragraph's pieces end.
#pragma once
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QTextCharFormat>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "page_layout.h"

namespace office::word::layout {

struct Hash {
  std::size_t h = 1469598103934665603ull;
  void Add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (i * 8)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  void Add(std::string_view s) {
    Add(s.size());
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
  }
  void Add(double d) { Add(static_cast<std::uint64_t>(std::llround(d * 64))); }
};

inline QColor WordColor(std::int32_t c) {
  if (c < 0) return Qt::black;  // automatic
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A font's single line spacing by its own metrics (the ascender, descender and line gap of its hhea
// table, or its OS/2 typographic ones where it asks for those: 1.15 em for Times New Roman, as Word
// spaces it), and its ascent with the gap above it; in ems.
struct LineMetrics {
  double pitch = 1.15, ascent = 0.9;
};
LineMetrics LineMetricsOf(const QFont& font);

// The size of the capitals small capitals draw lower-case letters as, to the font's.
constexpr double kSmallCapsScale = 0.8;

// Property of a text format: the pitch and ascent of its font's lines (pixels).
constexpr int kPitchProperty = QTextFormat::UserProperty + 1;
constexpr int kAscentProperty = QTextFormat::UserProperty + 2;

// The resolved font of each (paragraph style, format) pair met, for one Update.
class Fonts {
 public:
  struct Info {
    QFont font;
    QColor color;
    bool hidden = false;
    int underline = 0;  // WdUnderline
    std::size_t hash = 0;
    double pitch = 0, ascent = 0;  // a single-spaced line of it and its ascent (pixels)
    // The character formats made of it, by revision kind and whether for a paragraph mark.
    mutable std::map<int, QTextCharFormat> formats;
    // Of small capitals: the font its lower-case letters are drawn in as capitals (its lines as
    // high as the whole font's), else null.
    std::unique_ptr<Info> small;
  };
  explicit Fonts(const Content& c) : c_(c) {}
  const Info& Of(std::uint32_t /*story*/, long /*pos*/, const Element& e, std::uint32_t para) {
    std::uint64_t key = (static_cast<std::uint64_t>(para) << 32) | e.fmt;
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    Font f = c_.EffectiveFormatFont(para, e.fmt);
    Info info;
    const std::string name = f.name.value_or("Times New Roman");
    info.font = QFont(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    const double size = f.size.value_or(10);
    info.font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * kPxPerPt))));
    info.font.setBold(f.bold.value_or(false));
    info.font.setItalic(f.italic.value_or(false));
    info.color = WordColor(f.color.value_or(kColorAutomatic));
    info.hidden = f.hidden.value_or(false);
    info.underline = f.underline.value_or(0);
    // the room between letters after each of them, as other programs draw it
    const double spacing = f.spacing.value_or(0) * kPxPerPt;
    if (spacing != 0) info.font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    const LineMetrics m = LineMetricsOf(info.font);
    info.pitch = m.pitch * info.font.pixelSize();
    info.ascent = m.ascent * info.font.pixelSize();
    Hash h;
    h.Add(name);
    h.Add(size);
    h.Add(static_cast<std::uint64_t>(info.font.bold() | info.font.italic() << 1 | info.hidden << 2));
    h.Add(static_cast<std::uint64_t>(info.color.rgb()));
    h.Add(static_cast<std::uint64_t>(info.underline));
    h.Add(spacing);
    if (f.smallCaps.value_or(false)) {
      // lower-case letters as capitals at four fifths of the size
      info.small = std::make_unique<Info>();
      Info& small = *info.small;
      small.font = info.font;
      // a size of whole pixels, its letters as far apart as the size's own would be
      const double px = size * kSmallCapsScale * kPxPerPt;
      const int whole = std::max(1, static_cast<int>(std::lround(px)));
      small.font.setPixelSize(whole);
      if (spacing != 0) {
        // one kind of spacing a font: the size's own advance as far as an average letter goes
        const double own =
            std::abs(px - whole) > 0.01 ? (px / whole - 1) * QFontMetricsF(small.font).averageCharWidth() : 0;
        small.font.setLetterSpacing(QFont::AbsoluteSpacing, spacing + own);
      } else if (std::abs(px - whole) > 0.01) {
        small.font.setLetterSpacing(QFont::PercentageSpacing, 100 * px / whole);
      }
      small.color = info.color;
      small.hidden = info.hidden;
      small.underline = info.underline;
      small.pitch = info.pitch;
      small.ascent = info.ascent;
      h.Add(std::uint64_t{0x5CA95});
      small.hash = h.h;
    }
    info.hash = h.h;
    return cache_.emplace(key, std::move(info)).first->second;
  }

 private:
  const Content& c_;
  std::unordered_map<std::uint64_t, Info> cache_;
};

inline void AddFont(Hash& h, const Font& f) {
  h.Add(f.name.value_or("\x01"));
  h.Add(f.size.value_or(-1));
  h.Add(std::uint64_t{static_cast<std::uint64_t>(f.bold.value_or(2)) | static_cast<std::uint64_t>(f.italic.value_or(2)) << 2 |
                      static_cast<std::uint64_t>(f.hidden.value_or(2)) << 4});
  h.Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(f.color.value_or(kUndefined))));
  h.Add(static_cast<std::uint64_t>(f.underline.value_or(-1) + 1));
  h.Add(static_cast<std::uint64_t>(f.smallCaps.value_or(2)));
  h.Add(f.spacing.value_or(-1e9));
}

// How Qt draws an underline: the nearest of its own styles.
inline QTextCharFormat::UnderlineStyle UnderlineStyleOf(int underline) {
  switch (underline) {
    case wdUnderlineNone: return QTextCharFormat::NoUnderline;
    case wdUnderlineDotted:
    case wdUnderlineDottedHeavy: return QTextCharFormat::DotLine;
    case wdUnderlineDash:
    case wdUnderlineDashHeavy:
    case wdUnderlineDashLong:
    case wdUnderlineDashLongHeavy: return QTextCharFormat::DashUnderline;
    case wdUnderlineDotDash:
    case wdUnderlineDotDashHeavy: return QTextCharFormat::DashDotLine;
    case wdUnderlineDotDotDash:
    case wdUnderlineDotDotDashHeavy: return QTextCharFormat::DashDotDotLine;
    case wdUnderlineWavy:
    case wdUnderlineWavyHeavy:
    case wdUnderlineWavyDouble: return QTextCharFormat::WaveUnderline;
    default: return QTextCharFormat::SingleUnderline;
  }
}

// What the styles, formats and view settings mean together: a paragraph whose positions are the
// same under the same epoch looks the same.
inline std::size_t Epoch(const State& s, const ViewOptions& v) {
  Hash h;
  h.Add(std::uint64_t{static_cast<std::uint64_t>(v.showHiddenText) | static_cast<std::uint64_t>(v.showFieldCodes) << 1 |
                      static_cast<std::uint64_t>(v.showRevisions) << 2});
  for (const Style& st : s.styles) {
    h.Add(st.name);
    h.Add(st.base);
    AddFont(h, st.font);
    h.Add(static_cast<std::uint64_t>(st.alignment.value_or(-1) + 1));
    // what else of it the layout uses: line spacing, room, page breaks, keeps, tab stops
    h.Add(static_cast<std::uint64_t>(st.lineSpacing ? st.lineSpacing->first + 1 : 0));
    h.Add(st.lineSpacing ? st.lineSpacing->second : 0.0);
    for (const std::optional<double>& v :
         {st.spacing.before, st.spacing.after, st.spacing.left, st.spacing.right, st.spacing.firstLine}) {
      h.Add(static_cast<std::uint64_t>(v.has_value()));
      h.Add(v.value_or(0));
    }
    h.Add(static_cast<std::uint64_t>(st.breakBefore | st.breakAfter << 1));
    h.Add(static_cast<std::uint64_t>(st.keeps.widows.value_or(-1) + 1) |
          static_cast<std::uint64_t>(st.keeps.orphans.value_or(-1) + 1) << 8 |
          static_cast<std::uint64_t>(st.keeps.withNext.value_or(2)) << 16 |
          static_cast<std::uint64_t>(st.keeps.together.value_or(2)) << 18);
    if (st.tabs)
      for (const TabStop& t : *st.tabs) {
        h.Add(t.position);
        h.Add(static_cast<std::uint64_t>(t.alignment));
      }
  }
  for (const CharFormat& f : s.formats) {
    h.Add(f.charStyle);
    AddFont(h, f.font);
  }
  for (const std::string& n : s.names) h.Add(n);
  for (const ListStyle& ls : s.listStyles) {
    h.Add(ls.name);
    for (const ListLevel& l : ls.levels) {
      h.Add(static_cast<std::uint64_t>(l.kind) | static_cast<std::uint64_t>(l.start) << 8 | static_cast<std::uint64_t>(l.displayLevels) << 40);
      h.Add(l.format + '\x1f' + l.prefix + '\x1f' + l.suffix + '\x1f' + l.pattern + '\x1f' + l.bullet);
      h.Add(l.indent);
      h.Add(l.hanging);
    }
  }
  for (const List& l : s.lists) {
    h.Add(static_cast<std::uint64_t>(l.id));
    h.Add(l.style);
  }
  return h.h;
}

// The list numbers of a story in order.
inline std::vector<std::string> Labels(const Content& c, std::uint32_t story) {
  std::vector<std::string> out;
  if (c.state().lists.empty()) return out;
  for (const Content::ListNumber& n : *c.ListIndex(story)) out.push_back(n.label);
  return out;
}

// A paragraph longer than this is laid out in pieces of about this many positions, each a block of
// its own: a piece is shaped when it comes into sight, at a cost of its own length, whatever the
// paragraph's.
constexpr long kPieceLength = 2048;

// The last position of the piece that starts at pos: after the last blank in its last quarter, so
// that no word is cut where the text has blanks.
inline long PieceEnd(const office::word::Story& st, long pos) {
  const long cut = pos + kPieceLength - 1;
  for (long j = cut; j > cut - kPieceLength / 4; --j) {
    const char32_t c = st.text[static_cast<std::size_t>(j)].c;
    if (c == ' ' || c == '\t') return j;
  }
  return cut;
}

}  // namespace office::word::layout
