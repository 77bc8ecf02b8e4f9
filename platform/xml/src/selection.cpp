// Selection: XPath 1.0 through libxml2, and the older pattern language translated to XPath.
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "internal.h"
#include "win/ascii_case.h"

namespace xml {

// Builds an XPath string literal for any text. Single quotes are used when the text has no ', and
// double quotes when it has no ". When the text has both kinds, it is split at each ' and becomes
// a concat() call. For example, a'b"c gives concat('a', "'", 'b"c'). Because both kinds are
// present, concat always gets at least two arguments.
std::string Literal(std::string_view text) {
  if (text.find('\'') == std::string_view::npos) return "'" + std::string(text) + "'";
  if (text.find('"') == std::string_view::npos) return "\"" + std::string(text) + "\"";
  // Both quote kinds: concat('...', "'", '...').
  std::string out = "concat(";
  bool first = true;
  size_t pos = 0;
  // The <= lets the loop run once more after a trailing ', though that empty last part is skipped.
  // The loop only ends through the npos break.
  while (pos <= text.size()) {
    size_t q = text.find('\'', pos);
    std::string_view part = text.substr(pos, q == std::string_view::npos ? std::string_view::npos : q - pos);
    if (!part.empty()) {
      if (!first) out += ", ";
      out += "'" + std::string(part) + "'";
      first = false;
    }
    if (q == std::string_view::npos) break;
    if (!first) out += ", ";
    out += "\"'\"";
    first = false;
    pos = q + 1;
  }
  return out + ")";
}

namespace {

// Declared [[noreturn]], so the parser functions that end in an error branch need no return after
// it.
[[noreturn]] void SyntaxError(std::string_view pattern, const std::string& what) {
  detail::Fail("Invalid pattern: " + what + " in \"" + std::string(pattern) + "\".");
}

enum class Tok {
  End,
  Name,      // QName, maybe with "*" local part ("p:*")
  Number,
  String,
  Variable,  // $name
  DollarOp,  // $eq$ and friends (text holds the name)
  Slash,
  DoubleSlash,
  Dot,
  DotDot,
  At,
  Star,
  LBracket,
  RBracket,
  LParen,
  RParen,
  Pipe,
  Bang,
  Comma,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  AndAnd,
  OrOr,
  Minus,
};

struct Token {
  Tok kind = Tok::End;
  std::string text;
};

// Any byte with the high bit set counts as a name character, so a UTF-8 name passes one byte at a
// time.
bool NameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }
bool NameChar(char c) {
  return NameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

// Turns a pattern into tokens and always appends one End token, which Peek and Next rely on.
// Strings have no escapes: the next matching quote closes them. A number greedily takes digits and
// dots, so "1.2.3" becomes one token. A ':' that is not part of a prefixed name falls to the
// switch and is rejected.
std::vector<Token> Tokenize(std::string_view p) {
  std::vector<Token> out;
  size_t i = 0;
  auto push = [&](Tok k, std::string t = {}) { out.push_back(Token{k, std::move(t)}); };
  while (i < p.size()) {
    char c = p[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      size_t e = p.find(c, i + 1);
      if (e == std::string_view::npos) SyntaxError(p, "unterminated string");
      push(Tok::String, std::string(p.substr(i + 1, e - i - 1)));
      i = e + 1;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && i + 1 < p.size() && std::isdigit(static_cast<unsigned char>(p[i + 1])))) {
      size_t s = i;
      while (i < p.size() && (std::isdigit(static_cast<unsigned char>(p[i])) || p[i] == '.')) ++i;
      push(Tok::Number, std::string(p.substr(s, i - s)));
      continue;
    }
    // "$name$" becomes a DollarOp with its name lowercased, so "$EQ$" gives "eq". "$name" becomes
    // a Variable that keeps its case.
    if (c == '$') {
      size_t s = ++i;
      while (i < p.size() && NameChar(p[i])) ++i;
      std::string name(p.substr(s, i - s));
      if (name.empty()) SyntaxError(p, "'$' without a name");
      if (i < p.size() && p[i] == '$') {
        ++i;
        name = win::ToAsciiLower(name);
        push(Tok::DollarOp, name);
      } else {
        push(Tok::Variable, name);
      }
      continue;
    }
    if (NameStart(c)) {
      size_t s = i;
      while (i < p.size() && NameChar(p[i])) ++i;
      // Joins "p:name" and "p:*" into one Name token. A "::" is never joined, so axis syntax such
      // as "child::x" fails on the ':'.
      if (i + 1 < p.size() && p[i] == ':' && p[i + 1] != ':' && (NameStart(p[i + 1]) || p[i + 1] == '*')) {
        ++i;
        if (p[i] == '*')
          ++i;
        else
          while (i < p.size() && NameChar(p[i])) ++i;
      }
      push(Tok::Name, std::string(p.substr(s, i - s)));
      continue;
    }
    // The two-character operators are tested before the one-character switch, so "//" is never
    // read as two Slashes or ".." as two Dots. ".5" was already read as a number above.
    auto two = [&](std::string_view t) { return p.substr(i, 2) == t; };
    if (two("//")) { push(Tok::DoubleSlash); i += 2; continue; }
    if (two("..")) { push(Tok::DotDot); i += 2; continue; }
    if (two("!=")) { push(Tok::Ne); i += 2; continue; }
    if (two("<=")) { push(Tok::Le); i += 2; continue; }
    if (two(">=")) { push(Tok::Ge); i += 2; continue; }
    if (two("&&")) { push(Tok::AndAnd); i += 2; continue; }
    if (two("||")) { push(Tok::OrOr); i += 2; continue; }
    switch (c) {
      case '/': push(Tok::Slash); break;
      case '.': push(Tok::Dot); break;
      case '@': push(Tok::At); break;
      case '*': push(Tok::Star); break;
      case '[': push(Tok::LBracket); break;
      case ']': push(Tok::RBracket); break;
      case '(': push(Tok::LParen); break;
      case ')': push(Tok::RParen); break;
      case '|': push(Tok::Pipe); break;
      case '!': push(Tok::Bang); break;
      case ',': push(Tok::Comma); break;
      case '=': push(Tok::Eq); break;
      case '<': push(Tok::Lt); break;
      case '>': push(Tok::Gt); break;
      case '-': push(Tok::Minus); break;
      default: SyntaxError(p, std::string("unexpected character '") + c + "'");
    }
    ++i;
  }
  push(Tok::End);
  return out;
}

const char* kUpper = "'ABCDEFGHIJKLMNOPQRSTUVWXYZ'";
const char* kLower = "'abcdefghijklmnopqrstuvwxyz'";

// Wraps an expression in translate() so that ASCII capitals become lowercase. This is used by the
// $ieq$-style comparisons. For example, "@a" gives translate(@a, 'ABC…Z', 'abc…z').
std::string Lowered(const std::string& e) { return std::string("translate(") + e + ", " + kUpper + ", " + kLower + ")"; }

// Recursive descent over the pattern language, writing the XPath equivalent.
class PatternParser {
 public:
  // pattern_ is a view and is only used for error text. The pattern must outlive the parser, which
  // holds in TranslatePattern.
  explicit PatternParser(std::string_view pattern) : pattern_(pattern), toks_(Tokenize(pattern)) {}

  // The whole input must form one union; leftover tokens such as a stray ']' are an error.
  std::string Translate() {
    std::string out = Union();
    if (Peek().kind != Tok::End) Error("unexpected text after the pattern");
    return out;
  }

 private:
  // Looking past the end returns the last token, which is always End.
  const Token& Peek(size_t ahead = 0) const {
    size_t i = pos_ + ahead;
    return i < toks_.size() ? toks_[i] : toks_.back();
  }
  // Never moves past the End token. It returns a copy, so the text stays valid after further
  // advances.
  Token Next() { return toks_[pos_ < toks_.size() - 1 ? pos_++ : pos_]; }
  bool Accept(Tok k) {
    if (Peek().kind != k) return false;
    ++pos_;
    return true;
  }
  void Expect(Tok k, const char* what) {
    if (!Accept(k)) Error(std::string("expected ") + what);
  }
  [[noreturn]] void Error(const std::string& what) const { SyntaxError(pattern_, what); }

  bool IsDollar(const char* name) const { return Peek().kind == Tok::DollarOp && Peek().text == name; }
  bool IsWord(const char* word) const {
    return Peek().kind == Tok::Name && Peek().text == word;
  }

  // This is the top level: paths joined by '|' or $union$. Boolean conditions appear only inside
  // brackets and parentheses, through Or.
  std::string Union() {
    std::string out = Path();
    while (Accept(Tok::Pipe) || (IsDollar("union") && Accept(Tok::DollarOp))) out += " | " + Path();
    return out;
  }

  // Accepts "||", $or$ or the bare word "or". A Name "or" that follows a value is therefore always
  // taken as the operator.
  std::string Or() {
    std::string out = And();
    while (true) {
      if (Accept(Tok::OrOr) || (IsDollar("or") && Accept(Tok::DollarOp)) || (IsWord("or") && Accept(Tok::Name)))
        out += " or " + And();
      else
        return out;
    }
  }

  std::string And() {
    std::string out = Not();
    while (true) {
      if (Accept(Tok::AndAnd) || (IsDollar("and") && Accept(Tok::DollarOp)) || (IsWord("and") && Accept(Tok::Name)))
        out += " and " + Not();
      else
        return out;
    }
  }

  // $not$ recurses, so "$not$ $not$ x" gives not(not(x)). $any$ is dropped and $all$ is rejected.
  std::string Not() {
    if (IsDollar("not")) {
      Next();
      return "not(" + Not() + ")";
    }
    if (IsDollar("any")) Next();
    if (IsDollar("all")) Error("$all$ is not supported");
    return Comparison();
  }

  // Reads at most one operator, so comparisons do not chain. In "a = b = c", the second '=' is
  // left for the caller and fails at the closing bracket.
  std::string Comparison() {
    std::string left = Value();
    const Token& t = Peek();
    std::string op;
    bool fold = false;
    switch (t.kind) {
      case Tok::Eq: op = "="; break;
      case Tok::Ne: op = "!="; break;
      case Tok::Lt: op = "<"; break;
      case Tok::Le: op = "<="; break;
      case Tok::Gt: op = ">"; break;
      case Tok::Ge: op = ">="; break;
      // Dollar names that are not comparisons, such as "and" or "or", leave op empty. The value
      // then returns alone, and And or Or consumes the name.
      case Tok::DollarOp: {
        std::string n = t.text;
        if (!n.empty() && n[0] == 'i' && n != "ieq" && n != "ine" && n != "ilt" && n != "ile" && n != "igt" &&
            n != "ige")
          break;
        // For $ieq$, fold is set and n becomes "eq". The output is then translate(left…) =
        // translate(right…).
        if (n.size() == 3 && n[0] == 'i') {
          fold = true;
          n = n.substr(1);
        }
        if (n == "eq") op = "=";
        else if (n == "ne") op = "!=";
        else if (n == "lt") op = "<";
        else if (n == "le") op = "<=";
        else if (n == "gt") op = ">";
        else if (n == "ge") op = ">=";
        break;
      }
      default: break;
    }
    if (op.empty()) return left;
    Next();
    std::string right = Value();
    if (fold) return Lowered(left) + " " + op + " " + Lowered(right);
    return left + " " + op + " " + right;
  }

  // A '-' is accepted only directly before a number. A Name followed by '(' is a method call
  // unless it is a node test; anything else parses as a path.
  std::string Value() {
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::String: return Literal(Next().text);
      case Tok::Number: return Next().text;
      case Tok::Minus: {
        Next();
        if (Peek().kind != Tok::Number) Error("expected a number after '-'");
        return "-" + Next().text;
      }
      case Tok::Variable: return "$" + Next().text;
      case Tok::LParen: {
        Next();
        std::string inner = Or();
        Expect(Tok::RParen, "')'");
        return "(" + inner + ")";
      }
      case Tok::Name:
        if (Peek(1).kind == Tok::LParen && !IsNodeTest(t.text)) return Function();
        return Path();
      default: return Path();
    }
  }

  static bool IsNodeTest(const std::string& n) {
    return n == "text" || n == "comment" || n == "pi" || n == "node" || n == "textnode" || n == "cdata" ||
           n == "element" || n == "attribute";
  }

  // Only not() takes an argument; every other method takes none. index() is zero-based, so it is 0
  // on the first node.
  std::string Function() {
    std::string name = Next().text;
    Expect(Tok::LParen, "'('");
    if (name == "not") {
      std::string inner = Or();
      Expect(Tok::RParen, "')'");
      return "not(" + inner + ")";
    }
    Expect(Tok::RParen, "')'");
    if (name == "end") return "last()";
    if (name == "index") return "(position() - 1)";
    if (name == "nodeName") return "name()";
    if (name == "value") return "string(.)";
    if (name == "number") return "number(.)";
    Error("unknown method " + name + "()");
  }

  // Only element, attribute and pi take an optional name, as a string or a Name. For example,
  // attribute("id") gives @id, element() gives *, and pi("x") gives processing-instruction('x').
  std::string NodeTest(const std::string& name) {
    Expect(Tok::LParen, "'('");
    std::string arg;
    if (name == "element" || name == "attribute" || name == "pi") {
      if (Peek().kind == Tok::String || Peek().kind == Tok::Name) arg = Next().text;
    }
    Expect(Tok::RParen, "')'");
    if (name == "text" || name == "textnode" || name == "cdata") return "text()";
    if (name == "comment") return "comment()";
    if (name == "node") return "node()";
    if (name == "pi") return arg.empty() ? "processing-instruction()" : "processing-instruction(" + Literal(arg) + ")";
    if (name == "element") return arg.empty() ? "*" : arg;
    return arg.empty() ? "@*" : "@" + arg;  // attribute()
  }

  // Used after a leading '/' to decide whether the '/' stands alone for the root.
  bool StepStarts() const {
    switch (Peek().kind) {
      case Tok::Name:
      case Tok::Star:
      case Tok::At:
      case Tok::Dot:
      case Tok::DotDot: return true;
      default: return false;
    }
  }

  // A lone "/" selects the root. A leading "//" must be followed by a step. A trailing "!method()"
  // wraps the whole path, so "a/b!nodeName()" gives name(a/b).
  std::string Path() {
    std::string out;
    if (Accept(Tok::Slash)) {
      out = "/";
      if (!StepStarts()) return out;
    } else if (Accept(Tok::DoubleSlash)) {
      out = "//";
    }
    out += Step();
    while (true) {
      if (Accept(Tok::Slash))
        out += "/" + Step();
      else if (Accept(Tok::DoubleSlash))
        out += "//" + Step();
      else
        break;
    }
    if (Accept(Tok::Bang)) {
      if (Peek().kind != Tok::Name) Error("expected a method after '!'");
      std::string m = Next().text;
      Expect(Tok::LParen, "'('");
      Expect(Tok::RParen, "')'");
      if (m == "nodeName") return "name(" + out + ")";
      if (m == "value" || m == "text") return "string(" + out + ")";
      if (m == "number") return "number(" + out + ")";
      Error("unknown method " + m + "()");
    }
    return out;
  }

  std::string Step() {
    std::string out;
    // The reference stays valid because toks_ is never changed after construction.
    const Token& t = Peek();
    if (Accept(Tok::Dot)) {
      out = ".";
    } else if (Accept(Tok::DotDot)) {
      out = "..";
    } else if (Accept(Tok::At)) {
      if (Accept(Tok::Star))
        out = "@*";
      else if (Peek().kind == Tok::Name)
        out = "@" + Next().text;
      else
        Error("expected an attribute name after '@'");
    } else if (Accept(Tok::Star)) {
      out = "*";
    } else if (t.kind == Tok::Name) {
      std::string name = Next().text;
      if (Peek().kind == Tok::LParen) {
        if (!IsNodeTest(name)) Error("unknown node test " + name + "()");
        out = NodeTest(name);
      } else {
        out = name;
      }
    } else {
      Error("expected a step");
    }
    // A predicate holding only a number selects by zero-based position. For example, item[0]
    // becomes item[1] and item[2] becomes item[3]. "[-1]" starts with Minus, so it goes through Or
    // unchanged. "[1.5]" is rejected.
    while (Accept(Tok::LBracket)) {
      // A bare number picks by position, counted from 0.
      if (Peek().kind == Tok::Number && Peek(1).kind == Tok::RBracket) {
        std::string n = Next().text;
        Next();
        if (n.find('.') != std::string::npos) Error("a position must be a whole number");
        out += "[" + std::to_string(std::stoll(n) + 1) + "]";
        continue;
      }
      out += "[" + Or() + "]";
      Expect(Tok::RBracket, "']'");
    }
    return out;
  }

  std::string_view pattern_;
  std::vector<Token> toks_;
  size_t pos_ = 0;
};

// The data pointer is the message string that Context stores as userData. Only the first error is
// kept, with trailing line breaks removed.
void CollectXPathError(void* data, xmlErrorPtr err) {
  auto* msg = static_cast<std::string*>(data);
  if (err && err->message && msg->empty()) {
    *msg = err->message;
    while (!msg->empty() && (msg->back() == '\n' || msg->back() == '\r')) msg->pop_back();
  }
}

// Discards libxml2's generic error output; EvaluateXPath installs it before each evaluation.
void Silent(void*, const char*, ...) {}

}  // namespace

// Each call tokenizes and parses the pattern from scratch; nothing is cached here.
std::string TranslatePattern(std::string_view pattern) { return PatternParser(pattern).Translate(); }

namespace detail {

namespace {

// One evaluation context per thread, reused by every query (a new context registers every XPath
// function again), and the queries compiled once.
class XPathEvaluator {
 public:
  // As a thread_local, the evaluator runs this when its thread ends. It frees every cached
  // compiled expression before the context.
  ~XPathEvaluator() {
    for (auto& [text, comp] : compiled_) xmlXPathFreeCompExpr(comp);
    if (ctxt_) xmlXPathFreeContext(ctxt_);
  }

  // The context is created on first use and afterwards only retargeted to the new doc and node.
  // contextSize and proximityPosition are reset so that nothing from an earlier evaluation carries
  // over.
  xmlXPathContextPtr Context(xmlDocPtr doc, xmlNodePtr node, std::string* message) {
    if (!ctxt_) ctxt_ = xmlXPathNewContext(doc);
    if (!ctxt_) Fail("Out of memory.");
    ctxt_->doc = doc;
    ctxt_->node = node;
    ctxt_->error = CollectXPathError;
    ctxt_->userData = message;
    ctxt_->contextSize = -1;
    ctxt_->proximityPosition = -1;
    return ctxt_;
  }

  // Variables and namespaces go after every query.
  void Reset() {
    // Clears variables and namespaces so that none leak into the next query. userData is cleared
    // because it pointed at a string local to EvaluateXPath.
    xmlXPathRegisteredVariablesCleanup(ctxt_);
    xmlXPathRegisteredNsCleanup(ctxt_);
    ctxt_->userData = nullptr;
    ctxt_->doc = nullptr;
    ctxt_->node = nullptr;
  }

  // Null when the expression does not compile (the error went to the context).
  xmlXPathCompExprPtr Compiled(const std::string& expression) {
    // The cache is keyed by the exact expression text. Failed compiles are never cached, so their
    // error is reported again on every call.
    if (auto it = compiled_.find(expression); it != compiled_.end()) return it->second;
    xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(ctxt_, X(expression));
    if (!comp) return nullptr;
    // When 512 entries are reached, the whole cache is freed before the new one is inserted. The
    // returned pointer is therefore always still alive.
    if (compiled_.size() >= kLimit) {
      for (auto& [text, c] : compiled_) xmlXPathFreeCompExpr(c);
      compiled_.clear();
    }
    compiled_.emplace(expression, comp);
    return comp;
  }

 private:
  static constexpr size_t kLimit = 512;
  xmlXPathContextPtr ctxt_ = nullptr;
  std::unordered_map<std::string, xmlXPathCompExprPtr> compiled_;
};

// True for a plain ASCII name without prefix ("Name", "Item-2"): as XPath, it selects the element children
// of that name in no namespace.
// Per ASCII byte: 1 a name may start with it, 2 it may only follow; other bytes as std::isalpha says.
constexpr std::array<unsigned char, 128> kNameBytes = [] {
  std::array<unsigned char, 128> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = 1;
  t['_'] = 1;
  for (int c = '0'; c <= '9'; ++c) t[c] = 2;
  t['-'] = t['.'] = 2;
  return t;
}();

bool PlainChildName(std::string_view e) {
  if (e.empty()) return false;
  // Bytes of 0x80 and above go to std::isalpha, whose answer depends on the current C locale.
  auto kind = [](unsigned char c) -> unsigned char { return c < 0x80 ? kNameBytes[c] : (std::isalpha(c) ? 1 : 0); };
  if (kind(static_cast<unsigned char>(e[0])) != 1) return false;
  for (unsigned char c : e)
    if (kind(c) == 0) return false;
  return true;
}

// True when expression is a plain child name and context can have children: then the expression
// selects the children IsPlainChild accepts.
bool PlainChildQuery(xmlNodePtr context, std::string_view expression) {
  // Only elements, documents and fragments have children that the fast path can walk.
  return context && PlainChildName(expression) &&
         (context->type == XML_ELEMENT_NODE || context->type == XML_DOCUMENT_NODE ||
          context->type == XML_DOCUMENT_FRAG_NODE);
}

// name is not empty (PlainChildName)
bool IsPlainChild(xmlNodePtr c, std::string_view name) {
  // Only elements with no namespace match. Comparing the first byte rejects most names quickly.
  // The terminator check after strncmp keeps "Item" from matching "Items".
  if (c->type != XML_ELEMENT_NODE || c->ns || !c->name) return false;
  const char* n = reinterpret_cast<const char*>(c->name);
  return n[0] == name[0] && std::strncmp(n, name.data(), name.size()) == 0 && n[name.size()] == '\0';
}

}  // namespace

// Returns false and leaves *first unchanged when the fast path does not apply. Otherwise it
// returns true, with *first set to the first match or to null. The loop stops at the first match.
bool FirstPlainChild(xmlNodePtr context, std::string_view expression, xmlNodePtr* first) {
  if (!PlainChildQuery(context, expression)) return false;
  *first = nullptr;
  for (xmlNodePtr c = context->children; c && !*first; c = c->next)
    if (IsPlainChild(c, expression)) *first = c;
  return true;
}

std::vector<xmlNodePtr> EvaluateXPath(xmlDocPtr doc, xmlNodePtr context, const std::string& expression,
                                      const Variables& variables, const std::string& namespaces) {
  // The fast path never calls libxml2, so variables and namespaces play no part in it. Results
  // come in document order among the direct children.
  if (PlainChildQuery(context, expression)) {
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr c = context->children; c; c = c->next)
      if (IsPlainChild(c, expression)) out.push_back(c);
    return out;
  }
  InitLibrary();
  xmlSetGenericErrorFunc(nullptr, Silent);
  // One evaluator per thread, so its context and cache are never shared between threads.
  thread_local XPathEvaluator evaluator;
  std::string message;
  xmlXPathContextPtr ctxt = evaluator.Context(doc, context, &message);
  // Calls Reset when the function returns and while unwinding, so the context never keeps this
  // query's variables, namespaces or message pointer.
  struct ResetAfter {
    XPathEvaluator& e;
    ~ResetAfter() { e.Reset(); }
  } reset{evaluator};
  // Every variable is bound as an XPath string.
  for (const auto& [name, value] : variables)
    xmlXPathRegisterVariable(ctxt, X(name), xmlXPathNewString(X(value)));
  // SelectionNamespaces: xmlns:p='uri' xmlns:q="uri2"
  size_t pos = 0;
  // Parses declarations such as "xmlns:p='urn:a' xmlns:q=\"urn:b\"", which gives p→urn:a and
  // q→urn:b. The character right after '=' closes the value. A default "xmlns=" without a prefix
  // is not matched. Parsing stops at the first malformed entry, and earlier entries stay
  // registered.
  while ((pos = namespaces.find("xmlns:", pos)) != std::string::npos) {
    size_t eq = namespaces.find('=', pos);
    if (eq == std::string::npos || eq + 1 >= namespaces.size()) break;
    std::string prefix = namespaces.substr(pos + 6, eq - pos - 6);
    char q = namespaces[eq + 1];
    size_t end = namespaces.find(q, eq + 2);
    if (end == std::string::npos) break;
    std::string uri = namespaces.substr(eq + 2, end - eq - 2);
    xmlXPathRegisterNs(ctxt, X(prefix), X(uri));
    pos = end + 1;
  }
  xmlXPathCompExprPtr comp = evaluator.Compiled(expression);
  xmlXPathObjectPtr result = comp ? xmlXPathCompiledEval(comp, ctxt) : nullptr;
  // A compile or evaluation failure uses the first libxml2 message if one was caught, or a generic
  // one otherwise.
  if (!result) Fail(message.empty() ? "Invalid XPath expression: " + expression : message + ": " + expression);
  std::vector<xmlNodePtr> out;
  // Numbers, strings and booleans are rejected; the object is freed first because Fail does not
  // return.
  if (result->type != XPATH_NODESET) {
    xmlXPathFreeObject(result);
    Fail("Expression does not evaluate to a node-set.");
  }
  if (result->nodesetval)
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlNodePtr n = result->nodesetval->nodeTab[i];
      // Namespace nodes are left out of the result.
      if (n->type != XML_NAMESPACE_DECL) out.push_back(n);
    }
  xmlXPathFreeObject(result);
  return out;
}

}  // namespace detail
}  // namespace xml
