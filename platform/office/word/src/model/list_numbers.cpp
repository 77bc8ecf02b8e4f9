// The numbers of list paragraphs as their list styles label them.
#include <algorithm>
#include <array>
#include <map>

#include "content_rules.h"
#include "win/roman_numerals.h"

namespace office::word {

namespace {

// This is the fallback level: a "." suffix, an indent of 36 points per level (level 3 gives 108),
// and an 18-point hanging indent.
ListLevel PlainLevel(int level) {
  ListLevel l;
  l.suffix = ".";
  l.indent = 36.0 * level;
  l.hanging = 18;
  return l;
}

// When the style lacks the level, the plain level is written into scratch. The returned reference
// then lives only as long as the caller's scratch.
const ListLevel& LevelOf(const ListStyle* style, int level, ListLevel& scratch) {
  if (style && level >= 1 && level <= static_cast<int>(style->levels.size()))
    return style->levels[static_cast<std::size_t>(level - 1)];
  scratch = PlainLevel(level);
  return scratch;
}

}  // namespace

ListLevel ListLevelOf(const Content& c, const ParaExtra& x) {
  const List* l = c.FindList(x.list);
  ListLevel scratch;
  // The level is clamped to 1..10. A missing list or style gives the plain level.
  return LevelOf(l ? c.FindListStyle(l->style) : nullptr, std::clamp(x.level, 1, 10), scratch);
}

std::string FormatListNumber(int value, const std::string& format, bool letterSync) {
  if (format.empty()) return {};
  // Zero and negative values print as decimal whatever the format.
  if (value <= 0) return std::to_string(value);
  if (format == "a" || format == "A") {
    const char base = format == "a" ? 'a' : 'A';
    if (letterSync)
      return std::string(static_cast<std::size_t>((value - 1) / 26 + 1), static_cast<char>(base + (value - 1) % 26));
    std::string out;  // a .. z, aa, ab, ...
    // This is bijective base 26. For 28, 27%26 gives 'b', then n=1 gives 'a' in front, so the
    // result is "ab".
    for (int n = value; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>(base + (n - 1) % 26));
    return out;
  }
  // Roman numerals are used only below 4000. Larger values and other formats print as decimal.
  if ((format == "i" || format == "I") && value < 4000) return win::RomanNumeral(value, format == "I");
  return std::to_string(value);
}

std::vector<Content::ListNumber> NumberLists(const Content& c, const Story& st) {
  std::vector<Content::ListNumber> out;
  const State& s = c.state();
  if (s.lists.empty()) return out;
  // Each list id keeps its own counters. Index k holds level k+1's current value and whether that
  // level has begun.
  struct Counters {
    std::array<int, 10> value{};
    std::array<bool, 10> started{};
  };
  std::map<std::uint32_t, Counters> counters;
  const long n = static_cast<long>(st.text.size());
  for (long pos = 0; pos < n; ++pos) {
    const Element& e = st.text[static_cast<std::size_t>(pos)];
    if (!e.extra || !e.IsParagraphEnd() || e.c == kRowMark) continue;
    const ParaExtra& x = c.Extra(e);
    const List* list = x.list ? c.FindList(x.list) : nullptr;
    if (!list) continue;
    const ListStyle* style = c.FindListStyle(list->style);
    const int level = std::clamp(x.level, 1, 10);
    Content::ListNumber num;
    num.mark = pos;
    num.list = list->id;
    num.level = level;
    ListLevel scratch;
    const ListLevel& lv = LevelOf(style, level, scratch);
    num.kind = lv.kind;
    Counters& ctr = counters[list->id];
    // An unnumbered paragraph is recorded without a value or label and leaves the counters
    // untouched.
    if (x.unnumbered) {
      out.push_back(std::move(num));
      continue;
    }
    // Indices level..9 are the deeper levels 2..10 below this one. Clearing them makes a later
    // deeper paragraph begin again from its start.
    for (int k = level; k < 10; ++k) ctr.started[static_cast<std::size_t>(k)] = false;
    int& v = ctr.value[static_cast<std::size_t>(level - 1)];
    if (x.restart >= 0)
      v = x.restart;
    else if (ctr.started[static_cast<std::size_t>(level - 1)])
      ++v;
    else
      v = lv.start;
    ctr.started[static_cast<std::size_t>(level - 1)] = true;
    // Higher levels not yet begun take their start values so labels can show them. For example, a
    // first paragraph at level 2 with starts of 1 gets "1.1".
    for (int k = 1; k < level; ++k)
      if (!ctr.started[static_cast<std::size_t>(k - 1)]) {
        ListLevel sk;
        ctr.value[static_cast<std::size_t>(k - 1)] = LevelOf(style, k, sk).start;
        ctr.started[static_cast<std::size_t>(k - 1)] = true;
      }
    num.value = v;
    auto numberOf = [&](int k) {
      ListLevel sk;
      const ListLevel& l = LevelOf(style, k, sk);
      return FormatListNumber(ctr.value[static_cast<std::size_t>(k - 1)], l.format, l.letterSync);
    };
    if (lv.kind == ListLevel::kBullet) {
      num.label = lv.bullet;
    } else if (lv.kind == ListLevel::kNumber) {
      if (!lv.pattern.empty()) {
        // "%1%.%2%." : each level's number in its own format
        const std::string& p = lv.pattern;
        // At level 2 with values 3 and 1 and formats "1" and "a", this gives "3.a.". References
        // above the current level add nothing, and a malformed % is copied as written.
        for (std::size_t i = 0; i < p.size(); ++i) {
          if (p[i] == '%') {
            std::size_t j = i + 1;
            while (j < p.size() && p[j] >= '0' && p[j] <= '9') ++j;
            if (j < p.size() && p[j] == '%' && j > i + 1) {
              const int k = std::atoi(p.substr(i + 1, j - i - 1).c_str());
              if (k >= 1 && k <= level) num.label += numberOf(k);
              i = j;
              continue;
            }
          }
          num.label += p[i];
        }
      } else {
        num.label = lv.prefix;
        // At least one level is shown. For level 3 with displayLevels 2, levels 2 and 3 are joined
        // by '.', then wrapped in the prefix and suffix.
        const int from = std::max(1, level - std::max(1, lv.displayLevels) + 1);
        for (int k = from; k <= level; ++k) {
          if (k > from) num.label += '.';
          num.label += numberOf(k);
        }
        num.label += lv.suffix;
      }
    }
    out.push_back(std::move(num));
  }
  return out;
}

}  // namespace office::word
