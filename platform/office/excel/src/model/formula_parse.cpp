// Formula parsing (A1, R1C1, OpenFormula) into the node tree, and writing the tree back.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "com/variant.h"
#include "office/excel/formula.h"
#include "win/ascii_case.h"
#include "win/casefold.h"

namespace office::excel {

namespace {

// Expr, Unary and Primary each hold a Depth guard, and one parenthesis passes through all three,
// so about 133 nested parentheses reach this limit and fail with "nested too deeply".
constexpr int kMaxDepth = 400;  // parser levels (three per parenthesis)
// Levels of the tree, operator chains included: as many as the evaluator computes. Writing and
// following a formula recurse over its tree.
constexpr int kMaxHeight = 1500;

// Bytes of 0x80 and above count as name characters, so a multi-byte UTF-8 sequence stays inside
// one name; unlike IsNameStart this also takes digits, '.' and '?'.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '\\' || c == '?' ||
         static_cast<unsigned char>(c) >= 0x80;
}
// Digits and '.' cannot start a name, so text starting with them goes to the number (or A1 row)
// path in Primary.
bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '\\' || static_cast<unsigned char>(c) >= 0x80;
}

// Letters and digits as a cell reference has them (A65537, IW1), or R1C1's R, C and R<n>C<n>: no
// name, as Excel allows none such.
bool LooksLikeReference(const std::string& up) {
  // Takes upper-cased text. Example: "IW1" has 2 letters then digits to the end, so it passes the
  // first test; "R5" passes it too (1 letter, 1 digit).
  std::size_t i = 0;
  while (i < up.size() && std::isalpha(static_cast<unsigned char>(up[i]))) ++i;
  std::size_t j = i;
  while (j < up.size() && std::isdigit(static_cast<unsigned char>(up[j]))) ++j;
  if (i >= 1 && i <= 3 && j > i && j == up.size()) return true;
  if (up == "R" || up == "C") return true;  // R1C1's current row or column
  // Example: "R1C1" fails the first test (digits stop before 'C'), then R, digits, C and digits to
  // the end give true; "RC" passes the same way with no digits.
  if (up.empty() || up[0] != 'R') return false;
  std::size_t k = 1;
  while (k < up.size() && std::isdigit(static_cast<unsigned char>(up[k]))) ++k;
  if (k < up.size() && up[k] == 'C') {
    ++k;
    while (k < up.size() && std::isdigit(static_cast<unsigned char>(up[k]))) ++k;
    return k == up.size();
  }
  return false;
}

// Functions OpenFormula names otherwise than Excel (its own CEILING and FLOOR round otherwise).
const struct {
  const char* odf;
  const char* excel;
} kOdfNames[] = {{"COM.MICROSOFT.CEILING", "CEILING"}, {"COM.MICROSOFT.FLOOR", "FLOOR"}};

// Matches the OpenFormula name without regard to case; any other name is returned unchanged.
std::string FromOdfName(const std::string& name) {
  for (const auto& k : kOdfNames)
    if (win::NamesEqualNoCase(name, k.odf)) return k.excel;
  return name;
}
// Exact, case-sensitive match against the text stored in the Func node; other names pass through
// unchanged.
std::string ToOdfName(const std::string& name) {
  for (const auto& k : kOdfNames)
    if (name == k.excel) return k.odf;
  return name;
}

// Thrown by Parser::Fail and caught only in ParseFormula, which copies why into the caller's error
// string.
struct ParseError {
  std::string why;
};

// Recursive descent, loosest to tightest: Unions, comparison (Expr), Concat, Additive, Term,
// Power, Unary, Postfix (%), Intersections, Spans, Primary. So "-2^2" parses as (-2)^2, because
// Power reads its operands through Unary.
class Parser {
 public:
  Parser(const std::string& text, Notation n, const Book& book, const Sheet* sheet, int row, int col)
      : s_(text), n_(n), book_(book), sheet_(sheet), row_(row), col_(col) {}

  // After the top union only blanks may remain. For example "1)" stops at ')' and fails with
  // "unexpected text".
  std::unique_ptr<Node> Top() {
    auto node = Unions();
    Space();
    if (p_ != s_.size()) Fail("unexpected text");
    return node;
  }

 private:
  // Held by reference: the text must outlive the parser, as ParseFormula's parameter does.
  const std::string& s_;
  Notation n_;
  const Book& book_;
  // May be null; OdfRef then takes id 0 as the formula's own sheet.
  const Sheet* sheet_;  // the sheet the formula stands on
  // The cell the formula stands on: the base for R1C1 relative offsets.
  int row_, col_;
  // Cursor into s_. Callers that look ahead save it and restore it when their guess fails.
  std::size_t p_ = 0;
  int depth_ = 0;
  // Keyed by raw node pointer while the nodes are owned by the tree under construction; leaves
  // never enter it and count as height 1.
  std::unordered_map<const Node*, int> heights_;  // of the nodes with operands

  [[noreturn]] void Fail(const std::string& why) { throw ParseError{why}; }
  // Peek and Eat call this first, so blanks between tokens are dropped. The one exception is the
  // space intersection operator, which Intersections reads from s_ directly.
  void Space() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t')) ++p_;
  }
  char Peek() {
    Space();
    return p_ < s_.size() ? s_[p_] : '\0';
  }
  // A prefix match at p_ after blanks; callers try longer operators first.
  bool Eat(std::string_view t) {
    Space();
    if (s_.compare(p_, t.size(), t) == 0) {
      p_ += t.size();
      return true;
    }
    return false;
  }
  // RAII counter: each guarded level adds one to depth_ and removes it on return.
  struct Depth {
    Parser& p;
    explicit Depth(Parser& q) : p(q) {
      if (++p.depth_ > kMaxDepth) p.Fail("nested too deeply");
    }
    ~Depth() { --p.depth_; }
  };

  // A node with its operands: refused when it makes the tree too tall.
  std::unique_ptr<Node> Grown(std::unique_ptr<Node> n) {
    // Height is the tallest operand plus one. Example: 1+2 gets 2; wrapped as (1+2) it stays 2.
    int h = 0;
    for (const auto& a : n->args) {
      auto it = heights_.find(a.get());
      h = std::max(h, it == heights_.end() ? 1 : it->second);
    }
    // parentheses do not count: writing a formula in another notation may add some
    if (n->kind != Node::Paren) ++h;
    if (h > kMaxHeight) Fail("nested too deeply");
    heights_[n.get()] = h;
    return n;
  }

  std::unique_ptr<Node> Bin(std::string op, std::unique_ptr<Node> l, std::unique_ptr<Node> r) {
    auto n = std::make_unique<Node>();
    n->kind = Node::Binary;
    n->text = std::move(op);
    n->args.push_back(std::move(l));
    n->args.push_back(std::move(r));
    return Grown(std::move(n));
  }

  // Expressions joined by the union operator: the whole formula, or the inside of parentheses.
  std::unique_ptr<Node> Unions() {
    // Function arguments are parsed with Expr, not Unions, so in A1 and R1C1 a comma there parts
    // the arguments. A union inside an argument must be parenthesized, as in SUM((A1,B1)).
    auto node = Expr();
    const char join = n_ == Notation::ODF ? '~' : ',';
    while (Peek() == join) {
      ++p_;
      node = Joined(std::move(node), Expr());
    }
    return node;
  }
  std::unique_ptr<Node> Joined(std::unique_ptr<Node> l, std::unique_ptr<Node> r) {
    auto u = std::make_unique<Node>();
    u->kind = Node::Union;
    u->args.push_back(std::move(l));
    u->args.push_back(std::move(r));
    return Grown(std::move(u));
  }
  std::unique_ptr<Node> Expr() {
    Depth d(*this);
    auto l = Concat();
    for (;;) {
      std::string op;
      // Two-character operators come first, so "<=" is not read as "<" followed by an operand
      // starting with "=".
      for (const char* o : {"<=", ">=", "<>", "=", "<", ">"}) {
        if (Eat(o)) {
          op = o;
          break;
        }
      }
      if (op.empty()) return l;
      // Folds to the left: "1<2<3" becomes (1<2)<3.
      l = Bin(op, std::move(l), Concat());
    }
  }
  std::unique_ptr<Node> Concat() {
    auto l = Additive();
    while (Eat("&")) l = Bin("&", std::move(l), Additive());
    return l;
  }
  std::unique_ptr<Node> Additive() {
    auto l = Term();
    for (;;) {
      // '+' and '-' here are binary; a sign at the start of an operand is taken by Unary inside
      // Term.
      char c = Peek();
      if (c != '+' && c != '-') return l;
      ++p_;
      l = Bin(std::string(1, c), std::move(l), Term());
    }
  }
  std::unique_ptr<Node> Term() {
    auto l = Power();
    for (;;) {
      char c = Peek();
      if (c != '*' && c != '/') return l;
      ++p_;
      l = Bin(std::string(1, c), std::move(l), Power());
    }
  }
  // Folds to the left as well: 2^3^2 becomes (2^3)^2.
  std::unique_ptr<Node> Power() {
    auto l = Unary();
    while (Eat("^")) l = Bin("^", std::move(l), Unary());
    return l;
  }
  // Each sign recurses with its own Depth guard, so a long run such as "----1" counts toward
  // kMaxDepth.
  std::unique_ptr<Node> Unary() {
    Depth d(*this);
    char c = Peek();
    if (c == '-' || c == '+') {
      ++p_;
      auto n = std::make_unique<Node>();
      n->kind = Node::Unary;
      n->text = std::string(1, c);
      // Reads the operand through Unary, not Power, so the sign binds tighter than '^'.
      n->args.push_back(Unary());
      return Grown(std::move(n));
    }
    auto n = Postfix();
    return n;
  }
  // '%' binds tighter than a sign: "-5%" becomes Unary(-, Percent(5)).
  std::unique_ptr<Node> Postfix() {
    auto n = Intersections();
    while (Eat("%")) {
      auto q = std::make_unique<Node>();
      q->kind = Node::Percent;
      q->args.push_back(std::move(n));
      n = Grown(std::move(q));
    }
    return n;
  }

  std::unique_ptr<Node> Op(Node::Kind kind, std::unique_ptr<Node> l, std::unique_ptr<Node> r) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->args.push_back(std::move(l));
    n->args.push_back(std::move(r));
    return Grown(std::move(n));
  }
  // The intersection operator: "!" in OpenFormula; in A1 and R1C1 a space between two operands.
  std::unique_ptr<Node> Intersections() {
    auto l = Spans();
    for (;;) {
      if (n_ == Notation::ODF) {
        if (Peek() != '!') return l;
        ++p_;
      } else {
        // Only literal spaces count here. A space is an operator only when text follows it that
        // can start a reference or name ('$', a quote, '(' or a name start). So "A1 B1"
        // intersects, while "A1 -B1" leaves the '-' to Additive.
        std::size_t q = p_;
        while (q < s_.size() && s_[q] == ' ') ++q;
        if (q == p_ || q >= s_.size()) return l;
        char c = s_[q];
        if (!(IsNameStart(c) || c == '$' || c == '\'' || c == '(')) return l;
        p_ = q;
      }
      l = Op(Node::Intersect, std::move(l), Spans());
    }
  }
  // The range operator between operands that are not both plain addresses (Name1:Name2).
  std::unique_ptr<Node> Spans() {
    // Takes a ':' that TryRef left over. For example "A1:B2:C3" becomes Span(Reference A1:B2,
    // Reference C3), and "Name1:Name2" becomes Span of two names.
    auto l = Primary();
    for (;;) {
      std::size_t save = p_;
      if (Peek() != ':') {
        // Peek skipped blanks. Restoring p_ hands them back, so Intersections can still see a
        // space operator.
        p_ = save;
        return l;
      }
      ++p_;
      l = Op(Node::Span, std::move(l), Primary());
    }
  }

  std::unique_ptr<Node> Primary() {
    Depth d(*this);
    char c = Peek();
    // Peek gives '\0' at the end of the text, so this is an operator with nothing after it, as in
    // "1+".
    if (c == '\0') Fail("missing operand");
    if (c == '(') {
      ++p_;
      auto n = std::make_unique<Node>();
      n->kind = Node::Paren;
      n->args.push_back(Unions());
      if (!Eat(")")) Fail("missing )");
      return Grown(std::move(n));
    }
    if (c == '"') return StringLit();
    if (c == '#') return ErrorLit();
    if (n_ == Notation::ODF && c == '[') return OdfRef();
    // In A1 a leading digit may start a whole-row range such as "1:3". A lone "5" is refused by
    // TryRef and falls through to NumberLit, as does ".5".
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      if (n_ == Notation::A1) {
        if (auto r = TryRef(0)) return r;
      }
      return NumberLit();
    }
    // A sheet prefix: 'quoted name'! or name!
    std::size_t save = p_;
    // Sheet id 0 means unqualified: the reference or name belongs to the formula's own sheet.
    int sheet = 0;
    if (n_ != Notation::ODF) {
      std::string sname;
      if (c == '\'') {
        sname = Quoted('\'');
      } else {
        // An unquoted prefix is taken only when a '!' follows its name characters; otherwise p_
        // stays put and the text is read as a reference or name below.
        std::size_t q = p_;
        while (q < s_.size() && (IsNameChar(s_[q]) || s_[q] == '$')) ++q;
        if (q < s_.size() && s_[q] == '!') {
          sname = s_.substr(p_, q - p_);
          p_ = q;
        }
      }
      // A quoted prefix, even an empty '', must be followed by '!' and name an existing sheet.
      if (!sname.empty() || c == '\'') {
        if (p_ >= s_.size() || s_[p_] != '!') Fail("missing ! after sheet name");
        ++p_;
        Sheet* sh = book_.sheetByName(sname);
        if (!sh) Fail("unknown sheet");
        sheet = sh->id();
        // A reference is tried before a sheet-level name, so 'Dec'!A1 is a cell and 'Dec'!Profit a
        // name.
        if (auto r = TryRef(sheet)) return r;
        // a name of that sheet ('Dec'!Profit)
        if (p_ >= s_.size() || !IsNameStart(s_[p_])) Fail("missing reference after sheet name");
        auto n = SheetName(sheet);
        return n;
      }
    } else if (c == '\'') {
      // OpenFormula writes a sheet's name of another sheet as 'Sheet'!Name
      std::string sname = Quoted('\'');
      Sheet* sh = book_.sheetByName(sname);
      if (!sh || p_ >= s_.size() || s_[p_] != '!') Fail("bad sheet name");
      ++p_;
      if (p_ >= s_.size() || !IsNameStart(s_[p_])) Fail("missing name after sheet name");
      return SheetName(sh->id());
    }
    if (n_ != Notation::ODF) {
      // With no sheet prefix, TryRef leaves p_ unchanged when it finds no reference, so the name
      // scan below starts at the same place.
      if (auto r = TryRef(0)) return r;  // ODF writes references in brackets only
    }
    p_ = save;
    if (!IsNameStart(c)) Fail("unexpected character");
    std::size_t q = p_;
    while (q < s_.size() && IsNameChar(s_[q])) ++q;
    std::string name = s_.substr(p_, q - p_);
    p_ = q;
    std::size_t afterName = p_;
    // Peek skips blanks, so "SUM (1)" is still a call; Render relies on this when it adds
    // parentheses around a name before "(".
    if (Peek() == '(') {
      ++p_;
      auto f = std::make_unique<Node>();
      f->kind = Node::Func;
      // built-in names upper-cased; a workbook's own function keeps the case it was written in
      if (n_ == Notation::ODF) name = FromOdfName(name);
      f->text = IsBuiltInFunction(name) ? win::UpperCaseName(name) : name;
      const char sep = n_ == Notation::ODF ? ';' : ',';
      if (Peek() != ')') {
        for (;;) {
          // An empty slot, whether before a separator or before ')', becomes a Str node with num
          // -1, which Render writes as nothing. Example: "IF(A1,,2)" has three arguments, the
          // middle one omitted.
          if (Peek() == sep || Peek() == ')') {
            auto e = std::make_unique<Node>();
            e->kind = Node::Str;  // an omitted argument
            e->num = -1;
            f->args.push_back(std::move(e));
          } else {
            f->args.push_back(Expr());
          }
          if (Peek() == sep) {
            ++p_;
            continue;
          }
          break;
        }
      }
      if (!Eat(")")) Fail("missing )");
      return Grown(std::move(f));
    }
    // Peek moved past blanks; p_ goes back so that "Name B1" still reaches Intersections as a
    // space operator.
    p_ = afterName;  // the blanks after a name may be an operator
    std::string up = win::UpperCaseName(name);
    // Compared without regard to case and only when no '(' follows; TRUE() would have become a
    // call above.
    if (up == "TRUE" || up == "FALSE") {
      auto b = std::make_unique<Node>();
      b->kind = Node::Bool;
      b->num = up == "TRUE" ? 1 : 0;
      return b;
    }
    // Text shaped like a reference that TryRef refused is past the grid. Example: in "A9999999"
    // the 7-digit row fails A1End, so the text lands here and fails rather than becoming a name.
    if (LooksLikeReference(up)) Fail("reference past the grid");
    auto n = std::make_unique<Node>();
    n->kind = Node::NameRef;
    n->text = name;
    return n;
  }

  // Callers have checked that a name start follows, so the name here is never empty.
  std::unique_ptr<Node> SheetName(int sheet) {
    std::size_t q = p_;
    while (q < s_.size() && IsNameChar(s_[q])) ++q;
    std::string name = s_.substr(p_, q - p_);
    if (LooksLikeReference(win::UpperCaseName(name))) Fail("reference past the grid");
    p_ = q;
    auto n = std::make_unique<Node>();
    n->kind = Node::NameRef;
    n->text = name;
    n->ref.sheet = sheet;
    return n;
  }

  // Expects p_ on the opening quote; a doubled quote inside gives one quote, so 'It''s' yields
  // It's. Reaching the end without a closing quote fails.
  std::string Quoted(char q) {
    ++p_;
    std::string out;
    for (;;) {
      if (p_ >= s_.size()) Fail("unterminated quote");
      char ch = s_[p_++];
      if (ch == q) {
        if (p_ < s_.size() && s_[p_] == q) {
          out += q;
          ++p_;
          continue;
        }
        return out;
      }
      out += ch;
    }
  }
  std::unique_ptr<Node> StringLit() {
    auto n = std::make_unique<Node>();
    n->kind = Node::Str;
    n->text = Quoted('"');
    return n;
  }
  std::unique_ptr<Node> ErrorLit() {
    // Each error text is compared without regard to case as a prefix at p_; the first one that
    // matches wins.
    for (int code : {xlErrNull, xlErrDiv0, xlErrValue, xlErrRef, xlErrName, xlErrNum, xlErrNA}) {
      std::string t = ErrorText(code);
      if (s_.size() - p_ >= t.size() && win::NamesEqualNoCase(s_.substr(p_, t.size()), t)) {
        p_ += t.size();
        auto n = std::make_unique<Node>();
        n->kind = Node::Err;
        n->num = code;
        return n;
      }
    }
    Fail("bad error value");
  }
  std::unique_ptr<Node> NumberLit() {
    // Digits, an optional fraction, then an exponent only when a digit follows the 'e' and its
    // sign.
    std::size_t q = p_;
    while (q < s_.size() && std::isdigit(static_cast<unsigned char>(s_[q]))) ++q;
    if (q < s_.size() && s_[q] == '.') {
      ++q;
      while (q < s_.size() && std::isdigit(static_cast<unsigned char>(s_[q]))) ++q;
    }
    if (q < s_.size() && (s_[q] == 'e' || s_[q] == 'E')) {
      std::size_t e = q + 1;
      if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
      if (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) {
        q = e;
        while (q < s_.size() && std::isdigit(static_cast<unsigned char>(s_[q]))) ++q;
      }
    }
    std::string t = s_.substr(p_, q - p_);
    if (t == ".") Fail("bad number");
    p_ = q;
    // A letter right after the number fails. So "1e" ends at 'e' and is refused, rather than being
    // split into 1 and a name.
    if (p_ < s_.size() && IsNameStart(s_[p_])) Fail("bad number");
    auto n = std::make_unique<Node>();
    n->kind = Node::Num;
    n->num = std::strtod(t.c_str(), nullptr);
    // strtod overflows to infinity for text such as "1e999"; that is refused here.
    if (!std::isfinite(n->num)) Fail("number out of range");
    return n;
  }

  // A1: [$]COL[$]ROW, [$]ROW:[$]ROW, [$]COL:[$]COL. R1C1: R[n]C[n] and its parts.
  bool A1End(std::size_t& q, RefEnd& e, bool& hasCol, bool& hasRow) {
    // Advances q on success. On failure q goes back to start, so the caller may try another
    // reading.
    hasCol = hasRow = false;
    std::size_t start = q;
    bool colAbs = false, rowAbs = false;
    if (q < s_.size() && s_[q] == '$') {
      colAbs = true;
      ++q;
    }
    std::size_t l = q;
    while (q < s_.size() && std::isalpha(static_cast<unsigned char>(s_[q])) && q - l < 4) ++q;
    if (q > l) {
      int c = ColumnOfLetters(std::string_view(s_).substr(l, q - l));
      // ColumnOfLetters gives 0 for letters it rejects; the text is then no reference.
      if (c == 0) {
        q = start;
        return false;
      }
      e.col = c;
      e.colAbs = colAbs;
      hasCol = true;
    } else if (colAbs) {
      rowAbs = true;  // "$5": the $ was the row's
    }
    if (hasCol && q < s_.size() && s_[q] == '$') {
      rowAbs = true;
      ++q;
    }
    std::size_t d = q;
    while (q < s_.size() && std::isdigit(static_cast<unsigned char>(s_[q]))) ++q;
    if (q > d) {
      // Runs of more than six digits are set past the grid before atol, so a very long row cannot
      // overflow the long.
      long r = q - d > 6 ? GridRows() + 1 : std::atol(s_.substr(d, q - d).c_str());
      if (r < 1 || r > GridRows()) {
        q = start;
        return false;
      }
      e.row = static_cast<int>(r);
      e.rowAbs = rowAbs;
      hasRow = true;
    } else if (rowAbs && hasCol) {
      q = start;
      return false;
    }
    if (!hasCol && !hasRow) {
      q = start;
      return false;
    }
    return true;
  }
  bool R1C1Part(std::size_t& q, char letter, int base, int limit, int& value, bool& abs, bool& has) {
    has = false;
    // Returns true with has false when the letter is absent. A bare "R" or "C" means the base row
    // or column itself.
    if (q >= s_.size() || win::AsciiUpper(s_[q]) != letter) return true;
    ++q;
    has = true;
    abs = false;
    value = base;
    if (q < s_.size() && s_[q] == '[') {
      std::size_t e = s_.find(']', q);
      if (e == std::string::npos) return false;
      char* end = nullptr;
      std::string num = s_.substr(q + 1, e - q - 1);
      long off = std::strtol(num.c_str(), &end, 10);
      // an offset past the grid reaches no cell from anywhere
      if (num.empty() || *end || off < -limit || off > limit) return false;
      value = static_cast<int>(base + off);
      q = e + 1;
    } else if (q < s_.size() && std::isdigit(static_cast<unsigned char>(s_[q]))) {
      std::size_t d = q;
      while (q < s_.size() && std::isdigit(static_cast<unsigned char>(s_[q]))) ++q;
      // Absolute form: "R10" gives row 10. Runs of more than six digits are forced past the limit,
      // as in A1End.
      value = q - d > 6 ? limit + 1 : std::atoi(s_.substr(d, q - d).c_str());
      abs = true;
    }
    return value >= 1 && value <= limit;
  }
  bool R1C1End(std::size_t& q, RefEnd& e, bool& hasCol, bool& hasRow) {
    std::size_t start = q;
    bool okR = R1C1Part(q, 'R', row_, GridRows(), e.row, e.rowAbs, hasRow);
    // The column is read only after a good row part, and always after it, so "C1R1" parses only as
    // far as "C1".
    bool okC = okR && R1C1Part(q, 'C', col_, GridColumns(), e.col, e.colAbs, hasCol);
    if (!okR || !okC || (!hasRow && !hasCol)) {
      q = start;
      return false;
    }
    return true;
  }

  // Returns nullptr when the text here is no reference; p_ then only moves past leading blanks.
  std::unique_ptr<Node> TryRef(int sheet) {
    Space();
    std::size_t q = p_;
    Ref ref;
    ref.sheet = sheet;
    bool hc = false, hr = false;
    auto end = [&](std::size_t& at, RefEnd& e, bool& c, bool& r) {
      return n_ == Notation::R1C1 ? R1C1End(at, e, c, r) : A1End(at, e, c, r);
    };
    if (!end(q, ref.a, hc, hr)) return nullptr;
    // A following name character, '(' or '!' means the text is a name, a call or a sheet prefix.
    // Example: R1C1 "Rate" parses "R" then stops at 'a' and is refused.
    if (q < s_.size() && (IsNameChar(s_[q]) || s_[q] == '(' || s_[q] == '!')) return nullptr;
    ref.b = ref.a;
    bool hc2 = hc, hr2 = hr;
    if (q < s_.size() && s_[q] == ':') {
      std::size_t q2 = q + 1;
      RefEnd b;
      // If the second end fails, the ':' stays unread and Spans may take it as an operator.
      if (end(q2, b, hc2, hr2) && !(q2 < s_.size() && (IsNameChar(s_[q2]) || s_[q2] == '('))) {
        // Both ends must carry the same parts. Example: "A1:3" pairs a cell with a row and fails.
        if (hc2 != hc || hr2 != hr) Fail("mixed range");
        ref.b = b;
        ref.range = true;
        q = q2;
      }
    }
    if (!hc || !hr) {
      // In A1 a whole row or column needs a range ("3:3"). R1C1 allows "R3" alone as a whole row,
      // keeping range false.
      if (n_ == Notation::A1 && !ref.range) return nullptr;  // "A" or "5" alone is no reference
      ref.wholeRows = !hc;
      ref.wholeCols = !hr;
      ref.range = ref.range || n_ == Notation::A1;
    }
    Normalize(ref);
    p_ = q;
    auto n = std::make_unique<Node>();
    n->kind = Node::Reference;
    n->ref = ref;
    return n;
  }

  // Swaps each axis on its own, with its absolute flags. Example: "A3:B1" starts with rows 3 and
  // 1, swaps them, and ends as A1:B3.
  static void Normalize(Ref& r) {
    if (r.a.row > r.b.row) std::swap(r.a.row, r.b.row), std::swap(r.a.rowAbs, r.b.rowAbs);
    if (r.a.col > r.b.col) std::swap(r.a.col, r.b.col), std::swap(r.a.colAbs, r.b.colAbs);
  }

  // [.A1], [.A1:.B2], [$Sheet1.$A$1:.$B$2], ['My Sheet'.A1], [.$5:.$9], [.A:.B], [#REF!]
  std::unique_ptr<Node> OdfRef() {
    // The first pass finds the closing ']', skipping quoted sheet names, since they may hold ']'
    // or doubled quotes.
    ++p_;
    std::size_t close = p_;
    while (close < s_.size() && s_[close] != ']') {
      if (s_[close] == '\'') {
        ++close;
        while (close < s_.size() && !(s_[close] == '\'' && (close + 1 >= s_.size() || s_[close + 1] != '\''))) {
          close += s_[close] == '\'' ? 2 : 1;
        }
      }
      ++close;
    }
    if (close >= s_.size()) Fail("missing ]");
    Ref ref;
    auto endOf = [&](std::size_t& q, RefEnd& e, bool& hc, bool& hr, int& sheet) {
      if (q < s_.size() && s_[q] == '$') ++q;
      if (q < s_.size() && s_[q] != '.') {
        std::string name;
        if (s_[q] == '\'') {
          // Quoted works at p_, so p_ is moved to q for the call and then put back; the cursor
          // stays at the bracket's start until the end.
          std::size_t save = p_;
          p_ = q;
          name = Quoted('\'');
          q = p_;
          p_ = save;
        } else {
          std::size_t st = q;
          while (q < s_.size() && s_[q] != '.' && s_[q] != ']') ++q;
          name = s_.substr(st, q - st);
        }
        Sheet* sh = book_.sheetByName(name);
        if (!sh) Fail("unknown sheet");
        sheet = sh->id();
      }
      if (q >= s_.size() || s_[q] != '.') Fail("bad reference");
      ++q;
      // A "#REF!" end marks the whole reference bad; wholeRows and wholeCols are then left unset.
      if (s_.compare(q, 5, "#REF!") == 0) {
        q += 5;
        ref.bad = true;
        return true;
      }
      return A1End(q, e, hc, hr);
    };
    std::size_t q = p_;
    bool hc = false, hr = false, hc2 = false, hr2 = false;
    int sheet = 0, sheet2 = 0;
    if (!endOf(q, ref.a, hc, hr, sheet)) Fail("bad reference");
    ref.sheet = sheet;
    ref.b = ref.a;
    hc2 = hc;
    hr2 = hr;
    if (q < close && s_[q] == ':') {
      ++q;
      if (!endOf(q, ref.b, hc2, hr2, sheet2)) Fail("bad reference");
      // a range over several sheets: the model holds one sheet per reference
      const int own = sheet_ ? sheet_->id() : 0;
      // An unqualified first end stands for the formula's own sheet. Example: [.A1:$Other.B2]
      // fails unless Other is that sheet.
      if (sheet2 && sheet2 != (sheet ? sheet : own)) Fail("3-D reference");
      ref.range = true;
    }
    // The parsed ends must reach exactly to the ']' found earlier; anything else inside the
    // brackets fails.
    if (q != close) Fail("bad reference");
    if (!ref.bad) {
      if (hc != hc2 || hr != hr2) Fail("mixed range");
      ref.wholeRows = !hc;
      ref.wholeCols = !hr;
    }
    Normalize(ref);
    p_ = close + 1;
    auto n = std::make_unique<Node>();
    n->kind = Node::Reference;
    n->ref = ref;
    // "~" joins areas: references and named expressions.
    while (Eat("~")) n = Joined(std::move(n), Primary());
    return n;
  }
};

// rows (whole rows) drops the column part and cols (whole columns) drops the row part. In R1C1 a
// relative end is an offset from row/col. Example: base row 5 and row 3 give "R[-2]"; row 5 gives
// "R".
std::string RenderEnd(const RefEnd& e, bool rows, bool cols, Notation n, int row, int col) {
  std::string out;
  if (n == Notation::R1C1) {
    if (!cols) out += e.rowAbs ? "R" + std::to_string(e.row)
                               : (e.row == row ? "R" : "R[" + std::to_string(e.row - row) + "]");
    if (!rows) out += e.colAbs ? "C" + std::to_string(e.col)
                               : (e.col == col ? "C" : "C[" + std::to_string(e.col - col) + "]");
    return out;
  }
  if (!rows) out += (e.colAbs ? "$" : "") + ColumnLetters(e.col);
  if (!cols) out += (e.rowAbs ? "$" : "") + std::to_string(e.row);
  return out;
}

std::string OdfSheet(const std::string& name) {
  // A name is left bare only if it is non-empty and all letters, digits and underscores; an empty
  // name becomes ''.
  bool plain = !name.empty();
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') plain = false;
  }
  if (plain) return name;
  std::string q = "'";
  for (char c : name) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

void Render(const Node& n, Notation nt, const Book& book, const Sheet* sheet, int row, int col, std::string& out);

// Whether the text of an operand of a reference operator ends with a name.
bool EndsWithName(const Node& n) {
  // Follows the right operand down a chain of intersections and ranges to the text written last.
  const Node* x = &n;
  while ((x->kind == Node::Intersect || x->kind == Node::Span) && !x->args.empty()) x = x->args.back().get();
  return x->kind == Node::NameRef;
}

// An operand in parentheses where its text alone would read back otherwise: in OpenFormula the union
// "~" binds tighter than every other operator, elsewhere the union "," looser, and inside an argument
// list it would part the arguments.
// The operands of the intersection and range operators, which bind tighter still, are put in
// parentheses unless they are references, names or calls. In OpenFormula a range or intersection
// joined by "~" is put in parentheses too: a reference reads the "~" after it as its own.
void RenderOperand(const Node& n, bool ofUnion, Notation nt, const Book& book, const Sheet* sheet, int row, int col,
                   std::string& out, bool ofReference = false) {
  // Under a reference operator, only references, names, calls, parentheses and ranges go bare.
  // Example: Span(Intersect(a,b), c) writes "(a b):c". Under a union, OpenFormula wraps operator
  // nodes. Elsewhere, only a non-OpenFormula union is wrapped, as in SUM((A1,B1)).
  bool paren = ofReference ? !(n.kind == Node::Reference || n.kind == Node::NameRef || n.kind == Node::Func ||
                               n.kind == Node::Paren || (n.kind == Node::Span && ofReference))
               : ofUnion ? nt == Notation::ODF && (n.kind == Node::Unary || n.kind == Node::Binary || n.kind == Node::Percent ||
                                                   n.kind == Node::Span || n.kind == Node::Intersect)
                         : (nt != Notation::ODF && n.kind == Node::Union);
  if (paren) out += "(";
  Render(n, nt, book, sheet, row, col, out);
  if (paren) out += ")";
}

void Render(const Node& n, Notation nt, const Book& book, const Sheet* sheet, int row, int col, std::string& out) {
  switch (n.kind) {
    case Node::Num: out += com::FormatNumber(n.num); break;
    case Node::Str:
      // An omitted argument writes nothing, leaving "F(1,,2)".
      if (n.num < 0) break;  // omitted argument
      out += '"';
      for (char c : n.text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
      break;
    case Node::Bool: out += n.num ? "TRUE" : "FALSE"; break;
    case Node::Err: out += ErrorText(static_cast<int>(n.num)); break;
    case Node::NameRef: {
      // A sheet id that sheetById cannot find writes the name unqualified.
      const Sheet* qualifier = n.ref.sheet ? book.sheetById(n.ref.sheet) : nullptr;
      // OpenFormula always quotes the sheet name here, doubling any quote inside it.
      if (qualifier && nt == Notation::ODF) {
        std::string q = "'";
        for (char c : qualifier->name()) q += c == '\'' ? std::string("''") : std::string(1, c);
        out += q + "'!";
      } else if (qualifier) {
        out += QuoteSheetName(qualifier->name()) + "!";
      }
      out += n.text;
      break;
    }
    case Node::Reference: {
      const Ref& r = n.ref;
      const Sheet* other = r.sheet ? book.sheetById(r.sheet) : nullptr;
      if (nt == Notation::ODF) {
        out += '[';
        // A bad OpenFormula reference is written as "[#REF!]", without its sheet.
        if (r.bad) {
          out += "#REF!]";
          break;
        }
        if (other) out += "$" + OdfSheet(other->name());
        // OpenFormula ends are always A1-style, and "$" marks the sheet as absolute. RenderEnd in
        // A1 ignores row and col.
        out += "." + RenderEnd(r.a, r.wholeRows, r.wholeCols, Notation::A1, row, col);
        if (r.range || !(r.a.row == r.b.row && r.a.col == r.b.col))
          out += ":." + RenderEnd(r.b, r.wholeRows, r.wholeCols, Notation::A1, row, col);
        out += ']';
        break;
      }
      // The sheet prefix is written even before "#REF!".
      if (other) out += QuoteSheetName(other->name()) + "!";
      if (r.bad) {
        out += "#REF!";
        break;
      }
      out += RenderEnd(r.a, r.wholeRows, r.wholeCols, nt, row, col);
      // A1 writes the second end for every range and whole row or column, even when both ends are
      // equal: row 2 alone gives "2:2". R1C1 drops the second end when it matches the first, so
      // whole row 2 gives "R2", not "R2:R2".
      if ((r.range || r.wholeRows || r.wholeCols) && !(nt == Notation::R1C1 && !(r.wholeRows || r.wholeCols) && r.a.row == r.b.row &&
                       r.a.col == r.b.col && r.a.rowAbs == r.b.rowAbs && r.a.colAbs == r.b.colAbs)) {
        std::string second = RenderEnd(r.b, r.wholeRows, r.wholeCols, nt, row, col);
        std::string first = RenderEnd(r.a, r.wholeRows, r.wholeCols, nt, row, col);
        if (!(nt == Notation::R1C1 && second == first)) out += ":" + second;
      }
      break;
    }
    case Node::Func: {
      out += (nt == Notation::ODF ? ToOdfName(n.text) : n.text) + "(";
      const char* sep = nt == Notation::ODF ? ";" : ",";
      for (std::size_t i = 0; i < n.args.size(); ++i) {
        if (i) out += sep;
        RenderOperand(*n.args[i], false, nt, book, sheet, row, col, out);
      }
      out += ")";
      break;
    }
    case Node::Unary:
      out += n.text;
      RenderOperand(*n.args[0], false, nt, book, sheet, row, col, out);
      break;
    case Node::Percent:
      RenderOperand(*n.args[0], false, nt, book, sheet, row, col, out);
      out += "%";
      break;
    case Node::Paren:
      out += "(";
      Render(*n.args[0], nt, book, sheet, row, col, out);
      out += ")";
      break;
    case Node::Binary:
      // Grouping comes from the Paren nodes the parser keeps, so apart from a union no parentheses
      // are added around operands here.
      RenderOperand(*n.args[0], false, nt, book, sheet, row, col, out);
      out += n.text;
      RenderOperand(*n.args[1], false, nt, book, sheet, row, col, out);
      break;
    case Node::Union:
      RenderOperand(*n.args[0], true, nt, book, sheet, row, col, out);
      out += nt == Notation::ODF ? "~" : ",";
      RenderOperand(*n.args[1], true, nt, book, sheet, row, col, out);
      break;
    case Node::Intersect:
    case Node::Span: {
      std::string left, right;
      RenderOperand(*n.args[0], true, nt, book, sheet, row, col, left, true);
      RenderOperand(*n.args[1], true, nt, book, sheet, row, col, right, true);
      // in A1 and R1C1 a name, a space and "(" read as a call: the name goes in parentheses
      if (n.kind == Node::Intersect && nt != Notation::ODF && !right.empty() && right[0] == '(' && EndsWithName(*n.args[0]))
        left = "(" + left + ")";
      out += left;
      out += n.kind == Node::Span ? ":" : nt == Notation::ODF ? "!" : " ";
      out += right;
      break;
    }
  }
}

}  // namespace

// Whole rows widen to columns 1 to GridColumns(), and whole columns to rows 1 to GridRows().
Rect Ref::rect() const {
  Rect r{a.row, a.col, b.row, b.col};
  if (wholeRows) r.c1 = 1, r.c2 = GridColumns();
  if (wholeCols) r.r1 = 1, r.r2 = GridRows();
  return r;
}

std::shared_ptr<Formula> ParseFormula(const std::string& text, Notation notation, const Book& book,
                                      const Sheet* sheet, int row, int col, std::string* error) {
  try {
    // Text may be at most kMaxFormulaLength minus one characters; OpenFormula text is not checked.
    if (notation != Notation::ODF && text.size() + 1 > kMaxFormulaLength) throw ParseError{"formula too long"};
    Parser p(text, notation, book, sheet, row, col);
    auto f = std::make_shared<Formula>();
    f->root = p.Top();
    return f;
  } catch (const ParseError& e) {
    if (error) *error = e.why;
    // Any parse failure returns null; the reason is written only when error is non-null.
    return nullptr;
  }
}

std::string RenderFormula(const Formula& f, Notation notation, const Book& book, const Sheet* sheet, int row,
                          int col) {
  std::string out;
  if (f.root) {
    Render(*f.root, notation, book, sheet, row, col, out);
  } else {
    // kept as the file wrote it: its text, whatever the notation
    out = f.kept;
    // "of:=" loses both prefixes, in that order.
    if (out.compare(0, 3, "of:") == 0) out.erase(0, 3);
    if (!out.empty() && out[0] == '=') out.erase(0, 1);
  }
  return out;
}

std::string FormatRect(const Rect& r, bool rowAbs, bool colAbs, bool r1c1, int baseRow, int baseCol) {
  Notation n = r1c1 ? Notation::R1C1 : Notation::A1;
  // A rect spanning every column renders as whole rows. Whole columns are chosen only when it is
  // not also whole rows, so the full grid renders as rows.
  bool rows = r.c1 == 1 && r.c2 == GridColumns();
  bool cols = r.r1 == 1 && r.r2 == GridRows() && !rows;
  // Both ends share the same absolute flags.
  RefEnd a{r.r1, r.c1, rowAbs, colAbs}, b{r.r2, r.c2, rowAbs, colAbs};
  std::string first = RenderEnd(a, rows, cols, n, baseRow, baseCol);
  // A single cell gives one end. Example: rows 2 to 4 across all columns give "2:4" in A1.
  if (!rows && !cols && r.r1 == r.r2 && r.c1 == r.c2) return first;
  std::string second = RenderEnd(b, rows, cols, n, baseRow, baseCol);
  // In R1C1 equal texts collapse: whole row 2 absolute gives "R2", not "R2:R2".
  if (r1c1 && first == second) return first;
  return first + ":" + second;
}

}  // namespace office::excel
