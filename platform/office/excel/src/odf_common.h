// Helpers of the ODF reader and writer.
#pragma once
#include <libxml/tree.h>
#include <string>

#include "office/excel/model.h"

namespace office::excel::odf {

xmlNsPtr Ns(xmlNodePtr node, const char* href, const char* prefix);
xmlNodePtr Child(xmlNodePtr parent, const char* href, const char* prefix, const char* name);
void Attr(xmlNodePtr node, const char* href, const char* prefix, const char* name, const std::string& value);
std::string Pt(double points);
std::string Number(double v);
std::string DateValue(double serial);
void WriteFormat(xmlNodePtr style, const Format& f);

// A cell style's name as an XML name ("Normal" is "Default"; other characters as _xx_).
inline std::string StyleName(const std::string& name) {
  if (name.empty() || name == "Normal") return "Default";
  std::string out;
  static const char* hex = "0123456789abcdef";
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80 || (i > 0 && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
    if (ok) out += static_cast<char>(c);
    else out += std::string("_") + hex[c >> 4] + hex[c & 15] + "_";
  }
  return out;
}

}  // namespace office::excel::odf
