// Helpers of the ODF reader and writer.
#pragma once
#include <libxml/tree.h>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "office/document_file.h"
#include "office/excel/model.h"

namespace office::excel::odf {

// An element of the namespace and local name; an attribute's value; the first child element so named.
bool Is(xmlNodePtr n, const char* href, const char* name);
std::optional<std::string> Get(xmlNodePtr n, const char* href, const char* name);
std::string GetOr(xmlNodePtr n, const char* href, const char* name, const std::string& def = {});
xmlNodePtr First(xmlNodePtr parent, const char* href, const char* name);

xmlNsPtr Ns(xmlNodePtr node, const char* href, const char* prefix);
xmlNodePtr Child(xmlNodePtr parent, const char* href, const char* prefix, const char* name);
void Attr(xmlNodePtr node, const char* href, const char* prefix, const char* name, const std::string& value);
std::string Pt(double points);
std::string Number(double v);
std::string DateValue(double serial);
// The data styles of number formats, each written once into parent (office:styles), beside the
// file's own (written back apart, under their names).
class DataStyles {
 public:
  explicit DataStyles(xmlNodePtr parent, const std::vector<FileDataStyle>& file = {});
  // The data style's name for a code ("" for General).
  std::string For(const std::string& code);
  // The same for a style that named the file's data style fileName: that one while the code is
  // still the one read from it.
  std::string Keep(const std::string& fileName, const std::string& code);

 private:
  xmlNodePtr parent_;
  std::map<std::string, std::string> names_;
  std::map<std::string, std::string> file_;  // the file's data styles' codes by name
  int next_ = 0;
};
bool IsDataStyle(xmlNodePtr node);

constexpr const char* kNsCalcExt = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
constexpr const char* kNsLoExt = "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0";
constexpr const char* kNsXlink = "http://www.w3.org/1999/xlink";

// An element as XML text (its prefixes those of the file's root), for keeping what the model does
// not read.
std::string Dump(xmlNodePtr node);
// The attributes of node but those named in known ({namespace, local name}; a namespace alone
// stands for all of its attributes).
std::vector<ForeignAttr> OtherAttrs(xmlNodePtr node, const std::vector<std::pair<const char*, const char*>>& known);
void SetAttrs(xmlNodePtr node, const std::vector<ForeignAttr>& attrs);
// Parses kept XML in the place of parent's children (before `before`, else at the end); the
// elements added. Text that no longer parses is dropped.
std::vector<xmlNodePtr> AddXml(xmlNodePtr parent, const std::string& xml, xmlNodePtr before = nullptr);
// What a table:table-cell holds beyond the model's value (read as value) and plain text; null for
// nothing more.
std::shared_ptr<const CellExtra> CellExtraOf(xmlNodePtr cell, const Value& value);
// Every data style of the file, with the code the model reads from it.
std::vector<FileDataStyle> ReadDataStyles(xmlNodePtr styles, xmlNodePtr automatic);

// A length of a file ("0.5in", "12pt", "1cm") in points.
double Length(const std::string& s);
// A cell style's format; its number format by the codes of the data styles (by name).
Format ReadFormat(xmlNodePtr style, const std::map<std::string, std::string>& dataStyles);
// A row style of a height alone: its properties element holds only the attributes named (and a
// break-before of auto); nothing else is in the style.
bool SizeOnly(xmlNodePtr style, const char* properties, std::initializer_list<const char*> size);
// The frame's one embedded image, where the frame is a picture of the model (not a chart, an
// object, a linked image or one with other forms of itself); null for another drawing.
xmlNodePtr PictureImage(xmlNodePtr frame);

// A cell style's properties; its number format as a data style of data (the file's data style
// fileDataStyle while the format is still its code).
void WriteFormat(xmlNodePtr style, const Format& f, DataStyles& data, const std::string& fileDataStyle = {});
// Takes a style element's data style name away; the name.
std::string TakeDataStyle(xmlNodePtr style);
// Sets the data style of a style element made from the file's XML for code (none: none): the one
// it names while the code is still that data style's.
void KeepDataStyle(xmlNodePtr style, const std::optional<std::string>& code, DataStyles& data);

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
