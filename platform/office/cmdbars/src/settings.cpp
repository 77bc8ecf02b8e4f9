// The settings file: the non-temporary bars and controls, one line each, fields separated by tabs.
//   KitraCommandBars 1
//   B name nameLocal type position visible enabled builtIn left top width height protection
//   C depth type id caption tag onAction parameter tooltip shortcut description action enabled
//     visible beginGroup builtIn state style faceId face mask popupLink
// A control of depth d > 1 is on the bar of the last popup of depth d - 1 above it; popupLink names
// a listed bar that is the popup's bar (the built-in menus).
#include <map>

#include "model.h"
#include "win/recordfile.h"

namespace office::detail {
namespace {

constexpr const char* kMagic = "KitraCommandBars";
constexpr const char* kVersion = "1";

bool Unescape(std::string_view s, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      *out += s[i];
      continue;
    }
    if (++i == s.size()) return false;
    switch (s[i]) {
      case '\\': *out += '\\'; break;
      case 't': *out += '\t'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case '0': *out += '\0'; break;
      default: return false;
    }
  }
  return true;
}

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string r;
  for (unsigned char b : bytes) {
    r += digits[b >> 4];
    r += digits[b & 15];
  }
  return r;
}

bool Unhex(std::string_view s, std::string* out) {
  if (s.size() % 2) return false;
  out->clear();
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int hi = val(s[i]), lo = val(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> r;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    r.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return r;
    start = tab + 1;
  }
}

bool Int(std::string_view s, int* out) {
  if (s.empty() || s.size() > 11) return false;
  std::size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (s[0] == '-') v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

bool Bool(std::string_view s, bool* out) {
  if (s != "0" && s != "1") return false;
  *out = s == "1";
  return true;
}

void WriteControls(const Bar& bar, int depth, std::string* out) {
  for (const auto& c : bar.controls) {
    if (c->temporary || c->deleted) continue;
    std::string link = c->popup && c->popup->listed ? c->popup->name : std::string();
    std::vector<std::string> f = {"C", std::to_string(depth), std::to_string(c->type), std::to_string(c->id),
                                  c->caption, c->tag, c->onAction, c->parameter, c->tooltip, c->shortcut,
                                  c->description, c->action, c->enabled ? "1" : "0", c->visible ? "1" : "0",
                                  c->beginGroup ? "1" : "0", c->builtIn ? "1" : "0", std::to_string(c->state),
                                  std::to_string(c->style), std::to_string(c->faceId), Hex(c->face), Hex(c->mask),
                                  link};
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (i) *out += '\t';
      *out += i >= 19 && i <= 20 ? f[i] : win::records::Escape(f[i]);
    }
    *out += '\n';
    if (c->popup && !c->popup->listed && depth < 16) WriteControls(*c->popup, depth + 1, out);
  }
}

}  // namespace

std::string SerializeBars(const std::vector<std::shared_ptr<Bar>>& bars) {
  std::string out = std::string(kMagic) + "\t" + kVersion + "\n";
  for (const auto& b : bars) {
    if (b->temporary || b->deleted) continue;
    std::vector<std::string> f = {"B", b->name, b->nameLocal, std::to_string(b->type), std::to_string(b->position),
                                  b->visible ? "1" : "0", b->enabled ? "1" : "0", b->builtIn ? "1" : "0",
                                  std::to_string(b->left), std::to_string(b->top), std::to_string(b->width),
                                  std::to_string(b->height), std::to_string(b->protection)};
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (i) out += '\t';
      out += win::records::Escape(f[i]);
    }
    out += '\n';
    WriteControls(*b, 1, &out);
  }
  return out;
}

bool ParseBars(const std::string& text, std::vector<std::shared_ptr<Bar>>* result) {
  std::vector<std::shared_ptr<Bar>> bars;
  std::vector<std::pair<std::shared_ptr<Control>, std::string>> links;
  std::vector<std::shared_ptr<Bar>> stack;  // stack[d - 1]: the bar of depth d
  std::size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) return false;  // a cut file
    std::string_view line(text.data() + pos, nl - pos);
    pos = nl + 1;
    std::vector<std::string_view> f = Split(line);
    if (first) {
      if (f.size() != 2 || f[0] != kMagic || f[1] != kVersion) return false;
      first = false;
      continue;
    }
    if (f[0] == "B") {
      if (f.size() != 13) return false;
      auto b = std::make_shared<Bar>();
      if (!Unescape(f[1], &b->name) || !Unescape(f[2], &b->nameLocal) || !Int(f[3], &b->type) ||
          !Int(f[4], &b->position) || !Bool(f[5], &b->visible) || !Bool(f[6], &b->enabled) ||
          !Bool(f[7], &b->builtIn) || !Int(f[8], &b->left) || !Int(f[9], &b->top) || !Int(f[10], &b->width) ||
          !Int(f[11], &b->height) || !Int(f[12], &b->protection))
        return false;
      if (b->name.empty() || b->type < 0 || b->type > 2 || b->position < 0 || b->position > 5) return false;
      bars.push_back(b);
      stack = {b};
    } else if (f[0] == "C") {
      if (f.size() != 22 || stack.empty()) return false;
      auto c = std::make_shared<Control>();
      int depth = 0;
      std::string link;
      if (!Int(f[1], &depth) || depth < 1 || static_cast<std::size_t>(depth) > stack.size() || !Int(f[2], &c->type) ||
          !Int(f[3], &c->id) || !Unescape(f[4], &c->caption) || !Unescape(f[5], &c->tag) ||
          !Unescape(f[6], &c->onAction) || !Unescape(f[7], &c->parameter) || !Unescape(f[8], &c->tooltip) ||
          !Unescape(f[9], &c->shortcut) || !Unescape(f[10], &c->description) || !Unescape(f[11], &c->action) ||
          !Bool(f[12], &c->enabled) || !Bool(f[13], &c->visible) || !Bool(f[14], &c->beginGroup) ||
          !Bool(f[15], &c->builtIn) || !Int(f[16], &c->state) || !Int(f[17], &c->style) || !Int(f[18], &c->faceId) ||
          !Unhex(f[19], &c->face) || !Unhex(f[20], &c->mask) || !Unescape(f[21], &link))
        return false;
      stack.resize(static_cast<std::size_t>(depth));
      c->parent = stack.back();
      stack.back()->controls.push_back(c);
      if (c->type == msoControlPopup) {
        if (!link.empty()) {
          links.emplace_back(c, link);
        } else {
          auto pb = std::make_shared<Bar>();
          pb->name = pb->nameLocal = c->caption;
          pb->type = msoBarTypePopup;
          pb->position = msoBarPopup;
          pb->visible = false;
          pb->listed = false;
          pb->builtIn = c->builtIn;
          pb->owner = c;
          c->popup = pb;
          if (depth < 16) stack.push_back(pb);
        }
      }
    } else {
      return false;
    }
  }
  if (first) return false;
  for (auto& [c, name] : links) {
    for (const auto& b : bars)
      if (b->name == name && b->type == msoBarTypePopup && b->owner.expired()) {
        b->owner = c;
        c->popup = b;
        break;
      }
    if (!c->popup) return false;
  }
  *result = std::move(bars);
  return true;
}

}  // namespace office::detail
