// The collections' cache: what Count and Item of the story's collections read, made once a change.
#include <algorithm>
#include <cctype>

#include "content_rules.h"
#include "win/ascii_case.h"

namespace office::word {

// One record per story id: each collection starts empty and is built on its first request, and
// CacheOf swaps in a fresh record once the story's text changes. A caller that still holds a
// shared_ptr from the old record keeps that old list.
struct Content::StoryCache {
  // What the cache was made from: a story whose text changed is cached again.
  std::uint64_t stamp = 0;
  // The text length is compared along with the stamp, so a change in length alone also makes the
  // cache be built again.
  std::size_t size = 0;
  std::shared_ptr<const UnitSpans> paragraphs, words, sentences;
  std::shared_ptr<const std::vector<TableView>> tables;
  std::shared_ptr<const ObjectSpots> fields, pictures;
  std::shared_ptr<const std::vector<ListNumber>> lists;
};

namespace {

bool IsWordChar(char32_t c) {
  // Apostrophe and underscore count as word characters, and ASCII follows isalnum. Past ASCII,
  // only code points above 0xBF and below 0xF0000 count, so é (0xE9) joins a word while U+00A0
  // does not.
  return c == '\'' || c == '_' || (c < 128 ? std::isalnum(static_cast<int>(c)) != 0 : c > 0xBF && c < 0xF0000);
}

// Word's words: a run of letters, or one other mark, with the blanks after it; a paragraph end alone.
Content::UnitSpans WordsOf(const Story& st) {
  Content::UnitSpans out;
  const long b = static_cast<long>(st.text.size());
  long i = 0;
  while (i < b) {
    long j = i;
    char32_t c = st.text[i].c;
    // A paragraph end is tested first, so it always forms a span of its own and never takes
    // trailing blanks.
    if (st.text[i].IsParagraphEnd()) {
      out.emplace_back(i, i + 1);
      i = i + 1;
      continue;
    }
    if (IsWordChar(c)) {
      while (j < b && IsWordChar(st.text[j].c)) ++j;
    } else {
      // Any other mark takes exactly one character. For example, "Hi, you" gives "Hi" [0,2), ", "
      // [2,4) and "you" [4,7).
      ++j;
    }
    while (j < b && (st.text[j].c == ' ' || st.text[j].c == 0xA0)) ++j;
    out.emplace_back(i, j);
    i = j;
  }
  return out;
}

// Sentences: up to a full stop, exclamation or question mark followed by blanks, or a paragraph end.
Content::UnitSpans SentencesOf(const Story& st) {
  Content::UnitSpans out;
  const long b = static_cast<long>(st.text.size());
  long i = 0;
  while (i < b) {
    long j = i;
    while (j < b) {
      char32_t c = st.text[j].c;
      if (st.text[j].IsParagraphEnd()) {
        ++j;
        break;
      }
      ++j;
      // The mark ends a sentence only when a space follows, so "3.14" stays whole. A mark at the
      // story's very end does not close anything, and the span runs on to the end.
      if ((c == '.' || c == '!' || c == '?') && j < b && st.text[j].c == ' ') {
        while (j < b && st.text[j].c == ' ') ++j;
        break;
      }
    }
    out.emplace_back(i, j);
    i = j;
  }
  return out;
}

// Paragraphs up to each paragraph end (the last up to the story's end); those of row marks left out.
Content::UnitSpans ParagraphsOf(const Story& st) {
  Content::UnitSpans out;
  const long n = static_cast<long>(st.text.size());
  long start = 0;
  for (long k = 0; k < n; ++k) {
    // The last character closes the final paragraph even when it is not a paragraph end.
    if (!st.text[k].IsParagraphEnd() && k + 1 < n) continue;
    // A row mark's paragraph is dropped, but start still moves past it, so the next paragraph
    // begins after the row mark.
    if (st.text[k].c != kRowMark) out.emplace_back(start, k + 1);
    start = k + 1;
  }
  return out;
}

// Positions come out in ascending order, each paired with the element's object.
Content::ObjectSpots SpotsOf(const Story& st, char32_t kind) {
  Content::ObjectSpots out;
  for (std::size_t i = 0; i < st.text.size(); ++i)
    if (st.text[i].c == kind) out.emplace_back(static_cast<long>(i), st.text[i].obj);
  return out;
}

// Builds the value only while the slot is empty and returns the same pointer afterwards. Because
// slots live in StoryCache, a new record forces a rebuild.
template <typename T, typename Make>
std::shared_ptr<const T> Kept(std::shared_ptr<const T>& slot, Make make) {
  if (!slot) slot = std::make_shared<const T>(make());
  return slot;
}

}  // namespace

Content::StoryCache& Content::CacheOf(const Story& st, std::uint32_t id) const {
  auto& slot = caches_[id];
  if (!slot || slot->stamp != st.text.stamp() || slot->size != st.text.size()) {
    slot = std::make_shared<StoryCache>();
    slot->stamp = st.text.stamp();
    slot->size = st.text.size();
  }
  return *slot;
}

std::shared_ptr<const Content::UnitSpans> Content::UnitIndex(std::uint32_t id, int unit) const {
  const Story* st = findStory(id);
  // An unknown story gets a new empty list that is not cached.
  if (!st) return std::make_shared<const UnitSpans>();
  StoryCache& x = CacheOf(*st, id);
  if (unit == wdWord) return Kept(x.words, [st] { return WordsOf(*st); });
  if (unit == wdSentence) return Kept(x.sentences, [st] { return SentencesOf(*st); });
  // Any unit other than word or sentence falls through to paragraphs.
  return Kept(x.paragraphs, [st] { return ParagraphsOf(*st); });
}

std::shared_ptr<const std::vector<TableView>> Content::TableIndex(std::uint32_t id) const {
  const Story* st = findStory(id);
  if (!st) return std::make_shared<const std::vector<TableView>>();
  return Kept(CacheOf(*st, id).tables, [this, id] { return Tables(id); });
}

std::shared_ptr<const Content::ObjectSpots> Content::ObjectIndex(std::uint32_t id, char32_t kind) const {
  const Story* st = findStory(id);
  if (!st) return std::make_shared<const ObjectSpots>();
  StoryCache& x = CacheOf(*st, id);
  // Every kind except kPicture is stored in the fields slot.
  return Kept(kind == kPicture ? x.pictures : x.fields, [st, kind] { return SpotsOf(*st, kind); });
}

std::shared_ptr<const std::vector<Content::ListNumber>> Content::ListIndex(std::uint32_t id) const {
  const Story* st = findStory(id);
  if (!st) return std::make_shared<const std::vector<ListNumber>>();
  return Kept(CacheOf(*st, id).lists, [this, st] { return NumberLists(*this, *st); });
}

std::optional<Content::ListNumber> Content::ListNumberAt(std::uint32_t story, long mark) const {
  // With no lists defined, this returns before ListIndex builds anything.
  if (s_.lists.empty()) return std::nullopt;
  auto all = ListIndex(story);
  // A binary search is valid because NumberLists records marks in rising position order.
  auto it = std::partition_point(all->begin(), all->end(), [mark](const ListNumber& n) { return n.mark < mark; });
  if (it == all->end() || it->mark != mark) return std::nullopt;
  return *it;
}

std::shared_ptr<const std::vector<std::string>> Content::BookmarkOrder() const {
  // The result is kept in bookmarkOrder_, not in a story's cache, so no text stamp governs when it
  // is rebuilt.
  return Kept(bookmarkOrder_, [this] {
    std::vector<std::string> names;
    for (auto& b : s_.bookmarks) names.push_back(b.name);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return win::ToAsciiLower(a) < win::ToAsciiLower(b); });
    return names;
  });
}

}  // namespace office::word
