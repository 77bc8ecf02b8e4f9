// Small libxml2 helpers of the document file (internal).
#pragma once
#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <vector>

#include "com/variant.h"
#include "office/metadata.h"

namespace office::odfxml {

inline const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// An element in namespace uri with local name local.
bool Is(const xmlNode* node, const char* uri, const char* local);
// The first element child of that name, or null.
xmlNodePtr Child(xmlNodePtr parent, const char* uri, const char* local);
// An attribute's value in a namespace ("" and false when absent).
bool Attr(const xmlNode* node, const char* uri, const char* local, std::string* value);
std::string AttrOr(const xmlNode* node, const char* uri, const char* local, std::string def = {});
// Text content of an element.
std::string TextOf(const xmlNode* node);
// The namespace of uri declared on the document's root (declared there when missing).
xmlNsPtr RootNs(xmlDocPtr doc, const char* uri);
// A new element (not linked) in the namespace of uri.
xmlNodePtr NewElement(xmlDocPtr doc, const char* uri, const char* local);
void SetAttr(xmlDocPtr doc, xmlNodePtr node, const char* uri, const char* local, const std::string& value);

// Dates as ODF writes them ("2004-05-01T10:20:30", local time) and durations ("PT1H5M0S").
std::string FormatIsoDate(com::Date date);
bool ParseIsoDate(std::string_view text, com::Date* date);
std::string FormatDurationMinutes(long minutes);
bool ParseDurationMinutes(std::string_view text, long* minutes);
// A number as its shortest exact text, and back.
std::string FormatDouble(double value);
bool ParseDouble(std::string_view text, double* value);

// office:meta <-> Metadata. ReadMeta takes the elements it knows out of the meta node (and, for
// spreadsheets, kz:variables); WriteMeta appends them and returns what it added, for removal after
// the file is written.
void ReadMeta(xmlNodePtr meta, Metadata* out);
std::vector<xmlNodePtr> WriteMeta(xmlDocPtr doc, xmlNodePtr meta, const Metadata& in, bool spreadsheet);
// text:user-field-decls of office:text <-> the variables.
void ReadTextVariables(xmlNodePtr text, Metadata* out);
xmlNodePtr WriteTextVariables(xmlDocPtr doc, xmlNodePtr text, const Metadata& in);

}  // namespace office::odfxml
