// Registry files in text form: REGEDIT4 (and the "Windows Registry Editor Version 5.00" form, UTF-16
// or UTF-8) read into the store in one transaction, and keys written out as REGEDIT4.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "registry_store.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/utf8_text.h"

namespace win {
namespace {

using regstore::Path;

struct Op {
  enum Kind { kKey, kDeleteKey, kSet, kDeleteValue } kind = kKey;
  HKEY root = 0;
  Path path;
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// UTF-16LE bytes as UTF-8 (an odd last byte is dropped, a lone surrogate becomes U+FFFD).
std::string Utf16ToUtf8(std::string_view bytes) {
  std::string out;
  size_t n = bytes.size() / 2;
  auto unit = [&](size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8;
  };
  for (size_t i = 0; i < n; ++i) {
    unsigned u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool ParseHexNumber(std::string_view s, DWORD* out) {
  if (s.empty() || s.size() > 8) return false;
  DWORD v = 0;
  for (char c : s) {
    int d = HexDigitValue(c);
    if (d < 0) return false;
    v = v << 4 | static_cast<DWORD>(d);
  }
  *out = v;
  return true;
}

// Comma-separated bytes of one or two hex digits; blanks around them and a final comma are allowed.
bool ParseHexBytes(std::string_view s, std::string* out) {
  out->clear();
  s = Trim(s);
  if (s.empty()) return true;
  size_t i = 0;
  while (true) {
    size_t j = s.find(',', i);
    std::string_view tok = Trim(s.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (tok.empty()) {
      if (j == std::string_view::npos) return !out->empty();  // trailing comma
      return false;
    }
    if (tok.size() > 2) return false;
    DWORD v;
    if (!ParseHexNumber(tok, &v)) return false;
    out->push_back(static_cast<char>(v));
    if (j == std::string_view::npos) return true;
    i = j + 1;
  }
}

// A quoted text at s[*pos] ("..." with \\ and \" escapes); *pos ends after the closing quote.
// Any other backslash is kept as it is, as older files write paths with single backslashes.
bool ParseQuoted(std::string_view s, size_t* pos, std::string* out) {
  out->clear();
  size_t i = *pos;
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out->push_back(s[i + 1]);
      i += 2;
      continue;
    }
    out->push_back(c);
    ++i;
  }
  return false;
}

bool OnlyCommentLeft(std::string_view rest) {
  rest = Trim(rest);
  return rest.empty() || rest.front() == ';';
}

class Parser {
 public:
  explicit Parser(std::string_view text) { SplitLines(text); }

  // What regedit passes over and imports the rest without: a value whose name or data it cannot
  // read, a key past the registry's limits with its values. Each as "line N: why".
  std::vector<std::string> skipped;

  bool Parse(std::vector<Op>* ops, std::string* error) {
    size_t i = 0;
    while (i < lines_.size() && Trim(lines_[i]).empty()) ++i;
    if (i == lines_.size()) return Fail(0, "the file is empty", error);
    std::string_view head = Trim(lines_[i]);
    if (head == "REGEDIT4") {
      unicode_ = false;
    } else if (head == "Windows Registry Editor Version 5.00") {
      unicode_ = true;
    } else {
      return Fail(i, "not a registry file (REGEDIT4 expected)", error);
    }
    bool haveKey = false, keyDeleted = false, keySkipped = false;
    HKEY root = 0;
    Path path;
    for (++i; i < lines_.size(); ++i) {
      std::string_view line = Trim(lines_[i]);
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        size_t close = line.rfind(']');
        if (close == std::string_view::npos || close == 0) return Fail(i, "key line without ']'", error);
        if (!OnlyCommentLeft(line.substr(close + 1))) return Fail(i, "text after the key name", error);
        std::string_view name = line.substr(1, close - 1);
        keyDeleted = !name.empty() && name.front() == '-';
        if (keyDeleted) name.remove_prefix(1);
        std::string sub;
        if (!SplitRegistryPath(name, &root, &sub) || !IsServedRoot(root))
          return Fail(i, "unknown root key in [" + std::string(name) + "]", error);
        path = regstore::SplitPath(sub);
        if (keyDeleted && path.empty()) return Fail(i, "a root key cannot be deleted", error);
        haveKey = true;
        keySkipped = regstore::CheckKeyPath(path) != ERROR_SUCCESS;
        if (keySkipped) {
          Skip(i, path.size() > regstore::kMaxKeyDepth ? "key nested deeper than 512 levels"
                                                      : "key name longer than 255 characters");
          continue;
        }
        Op op;
        op.kind = keyDeleted ? Op::kDeleteKey : Op::kKey;
        op.root = root;
        op.path = path;
        ops->push_back(std::move(op));
        continue;
      }
      if (line.front() != '"' && line.front() != '@')
        return Fail(i, "unexpected text \"" + std::string(line.substr(0, 40)) + "\"", error);
      if (!haveKey || keyDeleted) return Fail(i, "value outside a key", error);
      Op op;
      op.root = root;
      op.path = path;
      size_t pos = 0;
      if (line.front() == '@') {
        pos = 1;
      } else if (!ParseQuoted(line, &pos, &op.name)) {
        Skip(i, "unterminated value name");
        continue;
      }
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
      if (pos >= line.size() || line[pos] != '=') {
        Skip(i, "'=' expected after the value name");
        continue;
      }
      ++pos;
      std::string_view rest = Trim(line.substr(pos));
      size_t first = i;
      std::string why;
      const bool read = ParseData(rest, &i, &op, &why);  // past its continuation lines either way
      if (keySkipped) continue;
      if (!read) {
        Skip(first, why);
      } else if (op.name.size() > regstore::kMaxValueNameLength) {
        Skip(first, "value name longer than 16,383 characters");
      } else {
        ops->push_back(std::move(op));
      }
    }
    return true;
  }

 private:
  static bool IsServedRoot(HKEY root) {
    return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE || root == HKEY_USERS ||
           root == HKEY_CURRENT_CONFIG;
  }

  void SplitLines(std::string_view text) {
    size_t i = 0;
    while (i <= text.size()) {
      size_t j = text.find('\n', i);
      if (j == std::string_view::npos) j = text.size();
      std::string_view l = text.substr(i, j - i);
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      lines_.push_back(l);
      i = j + 1;
    }
  }

  void Skip(size_t line, const std::string& what) {
    skipped.push_back("line " + std::to_string(line + 1) + ": " + what);
  }

  static bool Fail(size_t line, const std::string& what, std::string* error) {
    if (error) *error = "line " + std::to_string(line + 1) + ": " + what;
    return false;
  }

  // Parses the data after "=", reading continuation lines of hex data; *line moves past them.
  bool ParseData(std::string_view rest, size_t* line, Op* op, std::string* error) {
    auto fail = [&](const std::string& what) {
      if (error) *error = what;
      return false;
    };
    if (rest == "-") {
      op->kind = Op::kDeleteValue;
      return true;
    }
    op->kind = Op::kSet;
    if (!rest.empty() && rest.front() == '"') {
      size_t pos = 0;
      if (!ParseQuoted(rest, &pos, &op->data)) return fail("unterminated string");
      if (!OnlyCommentLeft(rest.substr(pos))) return fail("text after the string");
      op->type = REG_SZ;
      op->data.push_back('\0');
      return true;
    }
    if (StartsWithAsciiNoCase(rest, "dword:")) {
      DWORD v;
      if (!ParseHexNumber(Trim(rest.substr(6)), &v)) return fail("bad dword value");
      op->type = REG_DWORD;
      op->data.assign({static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)});
      return true;
    }
    if (StartsWithAsciiNoCase(rest, "hex")) {
      std::string_view r = rest.substr(3);
      DWORD type = REG_BINARY;
      if (!r.empty() && r.front() == '(') {
        size_t close = r.find(')');
        if (close == std::string_view::npos || !ParseHexNumber(r.substr(1, close - 1), &type))
          return fail("bad hex type");
        r.remove_prefix(close + 1);
      }
      if (r.empty() || r.front() != ':') return fail("':' expected after hex");
      r.remove_prefix(1);
      std::string bytes(Trim(r));
      while (!bytes.empty() && bytes.back() == '\\') {
        bytes.pop_back();
        if (++*line >= lines_.size()) return fail("continuation at the end of the file");
        bytes += Trim(lines_[*line]);
      }
      if (!ParseHexBytes(bytes, &op->data)) return fail("bad hex data");
      if (unicode_ && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ))
        op->data = Utf16ToUtf8(op->data);  // the Unicode form writes these as UTF-16
      op->type = type;
      return true;
    }
    return fail("unknown value form");
  }

  std::vector<std::string_view> lines_;
  bool unicode_ = false;
};

// Windows-1252 text as UTF-8; the five bytes it leaves undefined stand for the C1 controls of
// their value, as Windows converts them.
std::string FromWindows1252(std::string_view s) {
  static const unsigned short kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
  }
  return out;
}

std::string DecodeText(std::string_view text) {
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE)
    return Utf16ToUtf8(text.substr(2));
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") return std::string(text.substr(3));
  // REGEDIT4 text is in the ANSI code page: a file that is not UTF-8 is Windows-1252
  if (!IsValidUtf8(text)) return FromWindows1252(text);
  return std::string(text);
}

// --- export ---------------------------------------------------------------------------------------

std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

bool PlainString(const regstore::Value& v) {
  if (v.type != REG_SZ || v.data.empty() || v.data.back() != '\0') return false;
  for (size_t i = 0; i + 1 < v.data.size(); ++i) {
    char c = v.data[i];
    if (c == '\0' || c == '\r' || c == '\n') return false;
  }
  return true;
}

void WriteValue(const regstore::Value& v, std::string& out) {
  std::string line = v.name.empty() ? "@=" : "\"" + Escape(v.name) + "\"=";
  if (PlainString(v)) {
    out += line + "\"" + Escape(std::string_view(v.data).substr(0, v.data.size() - 1)) + "\"\r\n";
    return;
  }
  if (v.type == REG_DWORD && v.data.size() == 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(v.data.data());
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x",
                  unsigned(b[0]) | unsigned(b[1]) << 8 | unsigned(b[2]) << 16 | unsigned(b[3]) << 24);
    out += line + buf + "\r\n";
    return;
  }
  if (v.type == REG_BINARY) {
    line += "hex:";
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
    line += buf;
  }
  for (size_t i = 0; i < v.data.size(); ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(static_cast<unsigned char>(v.data[i])));
    line += buf;
    if (i + 1 < v.data.size()) {
      line += ',';
      if (line.size() > 76) {
        out += line + "\\\r\n";
        line = "  ";
      }
    }
  }
  out += line + "\r\n";
}

std::string JoinPath(const Path& p) {
  std::string s;
  for (const auto& c : p) {
    if (!s.empty()) s += '\\';
    s += c;
  }
  return s;
}

void ExportKey(HKEY root, const Path& p, std::string& out) {
  out += "[" + RootKeyName(root);
  if (!p.empty()) out += "\\" + JoinPath(p);
  out += "]\r\n";
  for (const auto& v : regstore::Values(root, p)) WriteValue(v, out);
  out += "\r\n";
  for (const auto& sub : regstore::SubKeys(root, p)) {
    Path child = p;
    child.push_back(sub);
    ExportKey(root, child, out);
  }
}

}  // namespace

bool RegImportText(std::string_view text, std::string* error, std::vector<std::string>* skipped) {
  std::string decoded = DecodeText(text);
  std::vector<Op> ops;
  Parser parser(decoded);
  if (!parser.Parse(&ops, error)) return false;
  if (skipped) *skipped = parser.skipped;
  LONG rc = regstore::Run(true, [&]() -> LONG {
    for (const Op& op : ops) {
      switch (op.kind) {
        case Op::kKey: {
          bool created;
          regstore::CreateKey(op.root, op.path, &created);
          break;
        }
        case Op::kDeleteKey:
          regstore::DeleteKey(op.root, op.path, true);  // a missing key is no error
          break;
        case Op::kSet:
          regstore::SetValue(op.root, op.path, op.name, op.type, op.data);
          break;
        case Op::kDeleteValue:
          regstore::DeleteValue(op.root, op.path, op.name);
          break;
      }
    }
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) {
    if (error) *error = "the registry store could not be written (error " + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

bool RegImportFile(std::string_view windowsOrHostPath, std::string* error, std::vector<std::string>* skipped) {
  std::string data;
  bool read = false;
  if (!windowsOrHostPath.empty() && windowsOrHostPath.front() == '/') {
    std::ifstream in{std::string(windowsOrHostPath), std::ios::binary};
    if (in) {
      std::ostringstream ss;
      ss << in.rdbuf();
      data = ss.str();
      read = !in.bad();
    }
  } else {
    read = ReadFileBytes(windowsOrHostPath, &data);
  }
  if (!read) {
    if (error) *error = "cannot read " + std::string(windowsOrHostPath);
    return false;
  }
  std::string why;
  if (!RegImportText(data, &why, skipped)) {
    if (error) *error = std::string(windowsOrHostPath) + ": " + why;
    return false;
  }
  return true;
}

std::string RegExportText(HKEY root, std::string_view subKey) {
  std::string out = "REGEDIT4\r\n\r\n";
  if (!regstore::IsKnownRoot(root)) return out;
  Path p = regstore::SplitPath(subKey);
  regstore::Run(false, [&]() -> LONG {
    out = "REGEDIT4\r\n\r\n";
    if (regstore::KeyExists(root, p)) ExportKey(root, regstore::StoredPath(root, p), out);
    return ERROR_SUCCESS;
  });
  return out;
}

}  // namespace win
