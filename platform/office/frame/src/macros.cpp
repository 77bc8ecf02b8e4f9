#include "office/macros.h"

#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "com/dispatch.h"
#include "office/document_file.h"
#include "office/xml_bounds.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/recordfile.h"
#include "names.h"

namespace office {

namespace {
using namespace names;

constexpr const char* kNs = "urn:kitra:office";


bool IsKz(const xmlNode* n, const char* local) {
  return n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
         xmlStrcmp(n->ns->href, reinterpret_cast<const xmlChar*>(kNs)) == 0 &&
         xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(local)) == 0;
}

std::string Attr(xmlNode* n, const char* name, bool* present = nullptr) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (present) *present = v != nullptr;
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

xmlNode* FindMacros(xmlNode* n) {
  for (; n; n = n->next) {
    if (IsKz(n, "macros")) return n;
    if (xmlNode* inner = FindMacros(n->children)) return inner;
  }
  return nullptr;
}

com::Variant Typed(const std::string& text, const std::string& type) {
  if (EqualAsciiNoCase(type, "Long")) return com::Variant::Long(static_cast<std::int32_t>(std::atol(text.c_str())));
  if (EqualAsciiNoCase(type, "Double")) return com::Variant(std::atof(text.c_str()));
  if (EqualAsciiNoCase(type, "Boolean"))
    return com::Variant(EqualAsciiNoCase(text, "True") || text == "-1" || text == "1");
  return com::Variant(text);
}

}  // namespace

std::string MacroLogPath(Host kind) { return HostDataFile(kind, "macro calls.log"); }

bool LoadMacroFile(const std::string& windowsPath, MacroFile* out, std::string* error) {
  *out = MacroFile();
  out->path = windowsPath;
  std::size_t slash = windowsPath.find_last_of("\\/");
  out->name = slash == std::string::npos ? windowsPath : windowsPath.substr(slash + 1);
  std::size_t dot = out->name.rfind('.');
  out->title = dot == std::string::npos ? out->name : out->name.substr(0, dot);
  std::string data;
  if (win::GetFileSize(windowsPath) > kMaxFileBytes || !win::ReadFileBytes(windowsPath, &data)) {
    *error = "cannot read " + windowsPath;
    return false;
  }
  if (!odfxml::WithinBounds(data)) {
    *error = out->name + " is not a macro file";
    return false;
  }
  xmlDoc* doc = xmlReadMemory(data.data(), static_cast<int>(data.size()), nullptr, "UTF-8",
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    *error = out->name + " is not a macro file";
    return false;
  }
  const bool found = ReadMacros(xmlDocGetRootElement(doc), out);
  xmlFreeDoc(doc);
  if (!found) *error = out->name + " is not a macro file";
  return found;
}

bool ReadMacros(const void* xmlRoot, MacroFile* out) {
  xmlNode* macros = FindMacros(const_cast<xmlNode*>(static_cast<const xmlNode*>(xmlRoot)));
  if (!macros) return false;
  if (std::string t = Attr(macros, "title"); !t.empty()) out->title = t;
  for (xmlNode* n = macros->children; n; n = n->next) {
    if (!IsKz(n, "macro")) continue;
    Macro m;
    m.name = Attr(n, "name");
    if (m.name.empty()) continue;
    bool returns = false, raises = false, property = false;
    std::string value = Attr(n, "return", &returns), number = Attr(n, "raise", &raises);
    m.property = Attr(n, "property", &property);
    if (raises) {
      m.effect = Macro::Effect::Raise;
      m.number = std::atol(number.c_str());
      m.description = Attr(n, "description");
    } else if (returns) {
      m.effect = Macro::Effect::Return;
      m.value = Typed(value, Attr(n, "type"));
    } else if (property) {
      m.effect = Macro::Effect::Property;
    }
    out->macros.push_back(m);
  }
  out->valid = true;
  return true;
}

const Macro* FindMacro(const MacroFile& file, const std::string& name) {
  std::string last = name;
  if (std::size_t dot = name.rfind('.'); dot != std::string::npos) last = name.substr(dot + 1);
  for (const Macro& m : file.macros)
    if (EqualAsciiNoCase(m.name, name) || EqualAsciiNoCase(m.name, last)) return &m;
  return nullptr;
}

com::Variant RunMacro(Host kind, const MacroFile& file, const Macro& macro, const std::vector<com::Variant>& args,
                      const PropertyReader& property) {
  std::vector<std::string> fields = {win::AppTitle() + "[" + std::to_string(getpid()) + "]", file.name, macro.name};
  for (const com::Variant& a : args) {
    std::string text;
    try {
      text = a.IsObject() ? "<" + (a.IsNothing() ? std::string("Nothing") : a.ToObject()->TypeName()) + ">" : a.ToString();
    } catch (const vb::Error&) {
      text = "<?>";
    }
    fields.push_back(text);
  }
  win::records::AppendLine(MacroLogPath(kind), fields);
  if (macro.effect == Macro::Effect::Raise) throw vb::Error(macro.number, file.title, macro.description);
  if (macro.effect == Macro::Effect::Property) return property ? property(macro.property) : com::Variant();
  return macro.value;
}

std::vector<MacroCall> ReadMacroCalls(Host kind) {
  std::vector<MacroCall> out;
  for (const auto& f : win::records::ReadLines(MacroLogPath(kind))) {
    if (f.size() < 3) continue;
    MacroCall c{f[0], f[1], f[2], {f.begin() + 3, f.end()}};
    out.push_back(c);
  }
  return out;
}

}  // namespace office
