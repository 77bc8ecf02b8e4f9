// office:meta and the variable declarations, read into Metadata and written from it.
#include <cstdio>

#include "odf_xml.h"
#include "office/document_file.h"

namespace office::odfxml {

namespace {

enum class Form { Text, Keywords, Date, Duration, Cycles };

struct Slot {
  int index;
  const char* uri;
  const char* local;
  Form form;
};

// The built-in properties that have an ODF element, in the order they are written.
constexpr Slot kSlots[] = {
    {builtin::AppName, ns::kMeta, "generator", Form::Text},
    {builtin::Title, ns::kDc, "title", Form::Text},
    {builtin::Comments, ns::kDc, "description", Form::Text},
    {builtin::Subject, ns::kDc, "subject", Form::Text},
    {builtin::Keywords, ns::kMeta, "keyword", Form::Keywords},
    {builtin::Author, ns::kMeta, "initial-creator", Form::Text},
    {builtin::LastAuthor, ns::kDc, "creator", Form::Text},
    {builtin::TimeCreated, ns::kMeta, "creation-date", Form::Date},
    {builtin::TimeLastSaved, ns::kDc, "date", Form::Date},
    {builtin::TimeLastPrinted, ns::kMeta, "print-date", Form::Date},
    {builtin::Revision, ns::kMeta, "editing-cycles", Form::Cycles},
    {builtin::TotalEditingTime, ns::kMeta, "editing-duration", Form::Duration},
};

struct Statistic {
  int index;
  const char* attr;
};
constexpr Statistic kStatistics[] = {
    {builtin::Pages, "page-count"},
    {builtin::Paragraphs, "paragraph-count"},
    {builtin::Words, "word-count"},
    {builtin::CharactersWithSpaces, "character-count"},
    {builtin::Characters, "non-whitespace-character-count"},
};

bool HasSlot(int index) {
  for (const auto& s : kSlots) {
    if (s.index == index) return true;
  }
  for (const auto& s : kStatistics) {
    if (s.index == index) return true;
  }
  return index == builtin::Template;
}

bool IsCount(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// meta:value-type and text of a typed value.
const char* ValueType(PropertyType t) {
  switch (t) {
    case PropertyType::Boolean: return "boolean";
    case PropertyType::Date: return "date";
    case PropertyType::Number:
    case PropertyType::Float: return "float";
    case PropertyType::String: break;
  }
  return "string";
}

std::string ValueText(PropertyType t, const com::Variant& v) {
  switch (t) {
    case PropertyType::Boolean: return v.ToBool() ? "true" : "false";
    case PropertyType::Date: return FormatIsoDate(v.ToDate());
    case PropertyType::Number: return std::to_string(v.ToLong());
    case PropertyType::Float: return FormatDouble(v.ToDouble());
    case PropertyType::String: break;
  }
  return v.ToString();
}

// A typed value from its text; false when the text is not of the type.
bool ParseValue(PropertyType t, const std::string& text, com::Variant* out) {
  switch (t) {
    case PropertyType::Boolean:
      if (text == "true" || text == "1") *out = com::Variant(true);
      else if (text == "false" || text == "0") *out = com::Variant(false);
      else return false;
      return true;
    case PropertyType::Date: {
      com::Date d;
      if (!ParseIsoDate(text, &d)) return false;
      *out = com::Variant(d);
      return true;
    }
    case PropertyType::Number:
    case PropertyType::Float: {
      double d = 0;
      if (!ParseDouble(text, &d)) return false;
      if (t == PropertyType::Float) {
        *out = com::Variant(d);
        return true;
      }
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) return false;
      *out = com::Variant::Long(static_cast<std::int32_t>(d));
      return true;
    }
    case PropertyType::String: break;
  }
  *out = com::Variant(text);
  return true;
}

// Type of an element with meta:value-type (and our kz:property-type for whole numbers).
PropertyType TypeOf(xmlNodePtr node) {
  std::string vt = AttrOr(node, ns::kMeta, "value-type", "string");
  if (vt == "boolean") return PropertyType::Boolean;
  if (vt == "date") return PropertyType::Date;
  if (vt == "float") {
    return AttrOr(node, ns::kKitra, "property-type") == "number" ? PropertyType::Number : PropertyType::Float;
  }
  return PropertyType::String;
}

// A named typed value element: the name attribute, meta:value-type, kz:property-type for whole
// numbers, the text.
xmlNodePtr TypedElement(xmlDocPtr doc, const char* uri, const char* local, const char* nameUri,
                        const std::string& name, PropertyType type, const com::Variant& value) {
  xmlNodePtr e = NewElement(doc, uri, local);
  SetAttr(doc, e, nameUri, "name", name);
  if (type != PropertyType::String) SetAttr(doc, e, ns::kMeta, "value-type", ValueType(type));
  if (type == PropertyType::Number) SetAttr(doc, e, ns::kKitra, "property-type", "number");
  xmlNodeAddContent(e, X(ValueText(type, value)));
  return e;
}

// Template link: Windows path <-> file URL.
std::string PathToUrl(const std::string& path) {
  std::string out;
  bool drive = path.size() >= 2 && path[1] == ':';
  if (drive) out = "file:///";
  for (unsigned char c : path) {
    if (c == '\\') c = '/';
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == ':' ||
        c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string UrlToPath(const std::string& url) {
  std::string s = url;
  bool file = s.rfind("file:///", 0) == 0;
  if (file) s = s.substr(8);
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  if (file && out.size() >= 2 && out[1] == ':') {
    for (char& c : out) {
      if (c == '/') c = '\\';
    }
  }
  return out;
}

void Remove(xmlNodePtr node) {
  xmlUnlinkNode(node);
  xmlFreeNode(node);
}

}  // namespace

void ReadMeta(xmlNodePtr meta, Metadata* out) {
  std::string keywords;
  xmlNodePtr next = nullptr;
  for (xmlNodePtr c = meta->children; c; c = next) {
    next = c->next;
    if (c->type != XML_ELEMENT_NODE) continue;
    bool known = true;
    const Slot* slot = nullptr;
    for (const auto& s : kSlots) {
      if (Is(c, s.uri, s.local)) slot = &s;
    }
    if (slot) {
      std::string text = TextOf(c);
      com::Variant v;
      switch (slot->form) {
        case Form::Text:
        case Form::Cycles: v = com::Variant(text); break;
        case Form::Keywords:
          keywords += (keywords.empty() ? "" : " ") + text;
          v = com::Variant(keywords);
          break;
        case Form::Date: {
          com::Date d;
          if (ParseIsoDate(text, &d)) v = com::Variant(d);
          break;
        }
        case Form::Duration: {
          long m = 0;
          if (ParseDurationMinutes(text, &m) && m <= 2147483647L) v = com::Variant::Long(static_cast<std::int32_t>(m));
          break;
        }
      }
      if (!v.IsEmpty()) out->SetBuiltIn(slot->index, v);
    } else if (Is(c, ns::kMeta, "template")) {
      out->SetTemplatePath(UrlToPath(AttrOr(c, ns::kXlink, "href")));
    } else if (Is(c, ns::kMeta, "document-statistic")) {
      for (const auto& s : kStatistics) {
        std::string text;
        if (Attr(c, ns::kMeta, s.attr, &text) && IsCount(text)) out->SetBuiltIn(s.index, com::Variant(std::stoi(text)));
      }
    } else if (Is(c, ns::kMeta, "user-defined")) {
      std::string name = AttrOr(c, ns::kMeta, "name");
      PropertyType type = TypeOf(c);
      com::Variant v;
      if (!ParseValue(type, TextOf(c), &v)) {
        type = PropertyType::String;
        v = com::Variant(TextOf(c));
      }
      std::string link;
      bool linked = Attr(c, ns::kKitra, "link-source", &link);
      // A second property of a name already read is dropped, as Office keeps names unique.
      out->AddCustom(name, type, v, linked, link);
    } else if (Is(c, ns::kKitra, "property")) {
      int index = BuiltInIndex(AttrOr(c, ns::kKitra, "name"));
      com::Variant v;
      if (index > 0 && ParseValue(BuiltInType(index), TextOf(c), &v)) out->SetBuiltIn(index, v);
    } else if (Is(c, ns::kKitra, "variables")) {
      for (xmlNodePtr v = c->children; v; v = v->next) {
        if (Is(v, ns::kKitra, "variable")) {
          out->SetVariable(AttrOr(v, ns::kKitra, "name"), AttrOr(v, ns::kKitra, "value"));
        }
      }
    } else {
      known = false;
    }
    if (known) Remove(c);
  }
}

std::vector<xmlNodePtr> WriteMeta(xmlDocPtr doc, xmlNodePtr meta, const Metadata& in, bool spreadsheet) {
  std::vector<xmlNodePtr> added;
  auto add = [&](xmlNodePtr e) {
    xmlAddChild(meta, e);
    added.push_back(e);
  };
  std::vector<bool> written(builtin::Count + 1, false);
  for (const auto& s : kSlots) {
    com::Variant v = in.BuiltIn(s.index);
    if (v.IsEmpty()) continue;
    std::string text;
    switch (s.form) {
      case Form::Text:
      case Form::Keywords: text = v.ToString(); break;
      case Form::Cycles:
        text = v.ToString();
        if (!IsCount(text) || text == "0") continue;  // written as kz:property
        break;
      case Form::Date: text = FormatIsoDate(v.ToDate()); break;
      case Form::Duration: text = FormatDurationMinutes(v.ToLong()); break;
    }
    xmlNodePtr e = NewElement(doc, s.uri, s.local);
    xmlNodeAddContent(e, X(text));
    add(e);
    written[s.index] = true;
  }
  if (!in.templatePath().empty()) {
    xmlNodePtr e = NewElement(doc, ns::kMeta, "template");
    SetAttr(doc, e, ns::kXlink, "type", "simple");
    SetAttr(doc, e, ns::kXlink, "actuate", "onRequest");
    SetAttr(doc, e, ns::kXlink, "href", PathToUrl(in.templatePath()));
    SetAttr(doc, e, ns::kXlink, "title", in.TemplateName());
    add(e);
  }
  xmlNodePtr stats = nullptr;
  for (const auto& s : kStatistics) {
    com::Variant v = in.BuiltIn(s.index);
    if (v.IsEmpty() || v.ToLong() < 0) continue;
    if (!stats) stats = NewElement(doc, ns::kMeta, "document-statistic");
    SetAttr(doc, stats, ns::kMeta, s.attr, std::to_string(v.ToLong()));
    written[s.index] = true;
  }
  if (stats) add(stats);
  for (const auto& p : in.custom()) {
    xmlNodePtr e = TypedElement(doc, ns::kMeta, "user-defined", ns::kMeta, p->name, p->type, p->value);
    if (p->linkToContent) SetAttr(doc, e, ns::kKitra, "link-source", p->linkSource);
    add(e);
  }
  for (int i = 1; i <= builtin::Count; ++i) {
    if (written[i] || i == builtin::Template) continue;
    if (HasSlot(i) && !(i == builtin::Revision)) continue;
    com::Variant v = in.BuiltIn(i);
    if (v.IsEmpty()) continue;
    add(TypedElement(doc, ns::kKitra, "property", ns::kKitra, BuiltInName(i), BuiltInType(i), v));
  }
  if (spreadsheet && !in.variables().empty()) {
    xmlNodePtr vars = NewElement(doc, ns::kKitra, "variables");
    for (const auto& v : in.variables()) {
      xmlNodePtr e = NewElement(doc, ns::kKitra, "variable");
      SetAttr(doc, e, ns::kKitra, "name", v.name);
      SetAttr(doc, e, ns::kKitra, "value", v.value);
      xmlAddChild(vars, e);
    }
    add(vars);
  }
  return added;
}

void ReadTextVariables(xmlNodePtr text, Metadata* out) {
  xmlNodePtr next = nullptr;
  for (xmlNodePtr c = text->children; c; c = next) {
    next = c->next;
    if (!Is(c, ns::kText, "user-field-decls")) continue;
    for (xmlNodePtr d = c->children; d; d = d->next) {
      if (!Is(d, ns::kText, "user-field-decl")) continue;
      std::string value;
      if (!Attr(d, ns::kOffice, "string-value", &value)) {
        // Other value types keep their value text.
        for (const char* a : {"value", "date-value", "time-value", "boolean-value"}) {
          if (Attr(d, ns::kOffice, a, &value)) break;
        }
      }
      out->SetVariable(AttrOr(d, ns::kText, "name"), value);
    }
    Remove(c);
  }
}

xmlNodePtr WriteTextVariables(xmlDocPtr doc, xmlNodePtr text, const Metadata& in) {
  if (in.variables().empty()) return nullptr;
  xmlNodePtr decls = NewElement(doc, ns::kText, "user-field-decls");
  for (const auto& v : in.variables()) {
    xmlNodePtr d = NewElement(doc, ns::kText, "user-field-decl");
    SetAttr(doc, d, ns::kOffice, "value-type", "string");
    SetAttr(doc, d, ns::kOffice, "string-value", v.value);
    SetAttr(doc, d, ns::kText, "name", v.name);
    xmlAddChild(decls, d);
  }
  // After the declarations that come before it in office:text.
  xmlNodePtr after = nullptr;
  for (xmlNodePtr c = text->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (Is(c, ns::kOffice, "forms") || Is(c, ns::kText, "tracked-changes") || Is(c, ns::kText, "variable-decls") ||
        Is(c, ns::kText, "sequence-decls")) {
      after = c;
    } else {
      break;
    }
  }
  if (after) {
    xmlAddNextSibling(after, decls);
  } else if (text->children) {
    xmlAddPrevSibling(text->children, decls);
  } else {
    xmlAddChild(text, decls);
  }
  return decls;
}

}  // namespace office::odfxml
