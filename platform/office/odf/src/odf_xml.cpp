// libxml2 helpers and the value texts of the document file.
#include "odf_xml.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "office/document_file.h"

namespace office::odfxml {

namespace {

struct Prefix {
  const char* uri;
  const char* prefix;
};
constexpr Prefix kPrefixes[] = {
    {ns::kOffice, "office"}, {ns::kStyle, "style"}, {ns::kText, "text"},   {ns::kTable, "table"},
    {ns::kDraw, "draw"},     {ns::kFo, "fo"},       {ns::kSvg, "svg"},     {ns::kNumber, "number"},
    {ns::kMeta, "meta"},     {ns::kConfig, "config"}, {ns::kXlink, "xlink"}, {ns::kDc, "dc"},
    {ns::kOf, "of"},         {ns::kKitra, "kz"},
};

const char* UsualPrefix(const char* uri) {
  for (const auto& p : kPrefixes) {
    if (std::strcmp(p.uri, uri) == 0) return p.prefix;
  }
  return "ns";
}

bool Digits(std::string_view s, std::size_t pos, std::size_t n, int* out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

bool Is(const xmlNode* node, const char* uri, const char* local) {
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         xmlStrEqual(node->ns->href, X(uri)) && xmlStrEqual(node->name, X(local));
}

xmlNodePtr Child(xmlNodePtr parent, const char* uri, const char* local) {
  if (!parent) return nullptr;
  for (xmlNodePtr c = parent->children; c; c = c->next) {
    if (Is(c, uri, local)) return c;
  }
  return nullptr;
}

bool Attr(const xmlNode* node, const char* uri, const char* local, std::string* value) {
  if (!node) return false;
  xmlChar* v = xmlGetNsProp(node, X(local), X(uri));
  if (!v) {
    value->clear();
    return false;
  }
  value->assign(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return true;
}

std::string AttrOr(const xmlNode* node, const char* uri, const char* local, std::string def) {
  std::string v;
  return Attr(node, uri, local, &v) ? v : def;
}

std::string TextOf(const xmlNode* node) {
  xmlChar* t = xmlNodeGetContent(node);
  if (!t) return {};
  std::string s(reinterpret_cast<const char*>(t));
  xmlFree(t);
  return s;
}

xmlNsPtr RootNs(xmlDocPtr doc, const char* uri) {
  xmlNodePtr root = xmlDocGetRootElement(doc);
  for (xmlNsPtr n = root->nsDef; n; n = n->next) {
    if (n->href && xmlStrEqual(n->href, X(uri))) return n;
  }
  // Declare it with its usual prefix, or a numbered one when that prefix is taken.
  std::string prefix = UsualPrefix(uri);
  for (int i = 1;; ++i) {
    bool taken = false;
    for (xmlNsPtr n = root->nsDef; n; n = n->next) {
      if (n->prefix && xmlStrEqual(n->prefix, X(prefix))) taken = true;
    }
    if (!taken) break;
    prefix = std::string(UsualPrefix(uri)) + std::to_string(i);
  }
  return xmlNewNs(root, X(uri), X(prefix));
}

xmlNodePtr NewElement(xmlDocPtr doc, const char* uri, const char* local) {
  return xmlNewDocNode(doc, RootNs(doc, uri), X(local), nullptr);
}

void SetAttr(xmlDocPtr doc, xmlNodePtr node, const char* uri, const char* local, const std::string& value) {
  xmlSetNsProp(node, RootNs(doc, uri), X(local), X(value));
}

std::string FormatIsoDate(com::Date date) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!date.ToParts(&y, &mo, &d, &h, &mi, &s)) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
  return buf;
}

bool ParseIsoDate(std::string_view t, com::Date* date) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!Digits(t, 0, 4, &y) || t.size() < 10 || t[4] != '-' || !Digits(t, 5, 2, &mo) || t[7] != '-' ||
      !Digits(t, 8, 2, &d)) {
    return false;
  }
  if (t.size() > 10) {
    if (t[10] != 'T' || !Digits(t, 11, 2, &h) || t.size() < 16 || t[13] != ':' || !Digits(t, 14, 2, &mi)) {
      return false;
    }
    if (t.size() > 16 && t[16] == ':' && !Digits(t, 17, 2, &s)) return false;
  }
  if (y < 100 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
  *date = com::Date::FromParts(y, mo, d, h, mi, s);
  return true;
}

std::string FormatDurationMinutes(long minutes) {
  if (minutes < 0) minutes = 0;
  return "PT" + std::to_string(minutes / 60) + "H" + std::to_string(minutes % 60) + "M0S";
}

bool ParseDurationMinutes(std::string_view t, long* minutes) {
  if (t.empty() || t[0] != 'P') return false;
  double total = 0;  // seconds
  bool inTime = false;
  std::size_t i = 1;
  while (i < t.size()) {
    if (t[i] == 'T') {
      inTime = true;
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.')) ++i;
    if (i == start || i >= t.size()) return false;
    double v = 0;
    if (!ParseDouble(t.substr(start, i - start), &v)) return false;
    char unit = t[i++];
    if (!inTime && unit == 'Y') total += v * 365 * 86400;
    else if (!inTime && unit == 'M') total += v * 30 * 86400;
    else if (!inTime && unit == 'D') total += v * 86400;
    else if (inTime && unit == 'H') total += v * 3600;
    else if (inTime && unit == 'M') total += v * 60;
    else if (inTime && unit == 'S') total += v;
    else return false;
    if (total > 1e15) return false;
  }
  *minutes = static_cast<long>(total / 60);
  return true;
}

std::string FormatDouble(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

bool ParseDouble(std::string_view text, double* value) {
  if (text.empty()) return false;
  const char* b = text.data();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, text.data() + text.size(), *value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace office::odfxml
