// What formulas refer to: column letters and sheet names as addresses write them, the areas of a
// name's formula, references following deleted cells, and addresses written alone.
#include <algorithm>

#include <cctype>

#include "office/excel/formula.h"
#include "win/casefold.h"

namespace office::excel {

std::string ColumnLetters(int col) {
  std::string s;
  while (col > 0) {
    int m = (col - 1) % 26;
    s.insert(s.begin(), static_cast<char>('A' + m));
    col = (col - 1) / 26;
  }
  return s;
}

bool SheetNameNeedsQuotes(const std::string& name) {
  if (name.empty()) return true;
  if (std::isdigit(static_cast<unsigned char>(name[0]))) return true;
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
          static_cast<unsigned char>(c) >= 0x80))
      return true;
  }
  // A name that reads as a cell reference ("AB12", "R1C1") needs them too.
  std::size_t i = 0;
  while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i]))) ++i;
  std::size_t j = i;
  while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
  if (i > 0 && i <= 3 && j > i && j == name.size()) return true;
  std::string up = win::UpperCaseName(name);
  return up[0] == 'R' || up[0] == 'C' ? (up.size() == 1 || std::isdigit(static_cast<unsigned char>(up[1])) ||
                                         up[1] == 'C' || up[1] == '[')
                                      : false;
}

std::string QuoteSheetName(const std::string& name) {
  if (!SheetNameNeedsQuotes(name)) return name;
  std::string q = "'";
  for (char c : name) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

namespace {
// The names being followed, and what following them may still visit: a name that refers to itself
// through others, or names that refer to each other without end, give no areas.
struct Following {
  std::vector<const DefinedName*> names;
  long budget = 1'000'000;  // nodes visited
  int depth = 0;
};
constexpr int kMaxFollowDepth = 1500;

bool CollectRefs(const Node& n, const Book& book, const Sheet* own, std::vector<std::pair<Sheet*, Rect>>* out,
                 Following& following) {
  if (--following.budget < 0 || following.depth >= kMaxFollowDepth) return false;
  ++following.depth;
  struct Up {
    int& depth;
    ~Up() { --depth; }
  } up{following.depth};
  if (n.kind == Node::Union) {
    return CollectRefs(*n.args[0], book, own, out, following) && CollectRefs(*n.args[1], book, own, out, following);
  }
  if (n.kind == Node::Paren) return CollectRefs(*n.args[0], book, own, out, following);
  if (n.kind == Node::Intersect || n.kind == Node::Span) {
    std::vector<std::pair<Sheet*, Rect>> a, b;
    if (!CollectRefs(*n.args[0], book, own, &a, following) || !CollectRefs(*n.args[1], book, own, &b, following) || a.empty() || b.empty())
      return false;
    for (const auto& x : a)
      for (const auto& y : b)
        if (x.first != y.first) return false;
    if (n.kind == Node::Span) {
      Rect r = a.front().second;
      for (const auto* list : {&a, &b})
        for (const auto& [s, y] : *list)
          r = Rect{std::min(r.r1, y.r1), std::min(r.c1, y.c1), std::max(r.r2, y.r2), std::max(r.c2, y.c2)};
      out->emplace_back(a.front().first, r);
      return true;
    }
    bool any = false;
    for (const auto& [s, x] : a) {
      for (const auto& [t, y] : b) {
        Rect r{std::max(x.r1, y.r1), std::max(x.c1, y.c1), std::min(x.r2, y.r2), std::min(x.c2, y.c2)};
        if (r.r1 > r.r2 || r.c1 > r.c2) continue;
        out->emplace_back(s, r);
        any = true;
      }
    }
    return any;
  }
  if (n.kind == Node::Reference && !n.ref.bad) {
    Sheet* s = n.ref.sheet ? book.sheetById(n.ref.sheet) : const_cast<Sheet*>(own);
    if (n.ref.sheet && !s) return false;
    out->emplace_back(s, n.ref.rect());
    return true;
  }
  if (n.kind == Node::NameRef) {
    auto* dn = const_cast<Book&>(book).lookup(n.text, n.ref.sheet ? n.ref.sheet : own ? own->id() : 0);
    if (!dn || !dn->refersTo || !dn->refersTo->root) return false;
    if (std::find(following.names.begin(), following.names.end(), dn) != following.names.end()) return false;
    // the name's formula stays alive while it is followed
    std::shared_ptr<Formula> f = dn->refersTo;
    following.names.push_back(dn);
    const bool ok = CollectRefs(*f->root, book, own, out, following);
    following.names.pop_back();
    return ok;
  }
  return false;
}

// Moves the span lo..hi of one axis after from..to of it went; false when all of it went.
bool CutSpan(int& lo, int& hi, int from, int to) {
  const int count = to - from + 1;
  if (lo >= from && hi <= to) return false;
  if (lo > to) lo -= count;
  else if (lo >= from) lo = from;
  if (hi > to) hi -= count;
  else if (hi >= from) hi = from - 1;
  return lo <= hi;
}

void Shift(Node& n, int formulaSheet, int sheetId, const Rect& area, bool up) {
  for (auto& a : n.args) Shift(*a, formulaSheet, sheetId, area, up);
  if (n.kind != Node::Reference || n.ref.bad) return;
  Ref& r = n.ref;
  if ((r.sheet ? r.sheet : formulaSheet) != sheetId) return;
  // whole columns stay when rows go, whole rows when columns go
  if (up ? r.wholeCols : r.wholeRows) return;
  Rect x = r.rect();
  if (up ? (x.c1 < area.c1 || x.c2 > area.c2) : (x.r1 < area.r1 || x.r2 > area.r2)) return;
  int& a = up ? r.a.row : r.a.col;
  int& b = up ? r.b.row : r.b.col;
  if (!CutSpan(a, b, up ? area.r1 : area.c1, up ? area.r2 : area.c2)) r.bad = true;
}
}  // namespace

bool FormulaAreas(const Formula& f, const Book& book, const Sheet* own, std::vector<std::pair<Sheet*, Rect>>* out) {
  Following following;
  return f.root && CollectRefs(*f.root, book, own, out, following);
}

void ShiftRows(Formula& f, int formulaSheet, int sheetId, int r1, int r2) {
  ShiftCells(f, formulaSheet, sheetId, Rect{r1, 1, r2, GridColumns()}, true);
}

void ShiftCells(Formula& f, int formulaSheet, int sheetId, const Rect& area, bool up) {
  if (f.root) Shift(*f.root, formulaSheet, sheetId, area, up);
}

bool CutRect(Rect& x, const Rect& area, bool up) {
  if (x.c1 == 1 && x.c2 == GridColumns() && x.r1 == 1 && x.r2 == GridRows()) return true;
  if (up ? (x.c1 < area.c1 || x.c2 > area.c2) : (x.r1 < area.r1 || x.r2 > area.r2)) return true;
  return up ? CutSpan(x.r1, x.r2, area.r1, area.r2) : CutSpan(x.c1, x.c2, area.c1, area.c2);
}

bool ParseAddress(const std::string& text, const Book& book, bool r1c1, Address* out, int baseRow, int baseCol) {
  std::string t = text;
  if (!t.empty() && t[0] == '=') t.erase(0, 1);
  auto f = ParseFormula(t, r1c1 ? Notation::R1C1 : Notation::A1, book, book.active(), baseRow, baseCol);
  if (!f) return false;
  std::vector<std::pair<Sheet*, Rect>> areas;
  // Unqualified references come back without a sheet: they belong to the caller's.
  if (!FormulaAreas(*f, book, nullptr, &areas)) return false;
  out->sheet = nullptr;
  out->rects.clear();
  for (auto& [s, r] : areas) {
    if (s && out->sheet && s != out->sheet) return false;
    if (s) out->sheet = s;
    out->rects.push_back(r);
  }
  return !out->rects.empty();
}

}  // namespace office::excel
