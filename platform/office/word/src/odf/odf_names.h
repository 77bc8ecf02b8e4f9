// Names and value forms of the model's ODF (internal).
#pragma once
#include <libxml/tree.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "office/document_file.h"
#include "office/word/model.h"

namespace office::word::odfnames {

constexpr const char* kOffice = office::ns::kOffice;
constexpr const char* kStyle = office::ns::kStyle;
constexpr const char* kText = office::ns::kText;
constexpr const char* kTableNs = office::ns::kTable;
constexpr const char* kDraw = office::ns::kDraw;
constexpr const char* kFo = office::ns::kFo;
constexpr const char* kSvg = office::ns::kSvg;
constexpr const char* kXlink = office::ns::kXlink;
constexpr const char* kDc = office::ns::kDc;
constexpr const char* kKz = office::ns::kKitra;
constexpr const char* kNumberNs = office::ns::kNumber;

inline const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// A style name as an ODF style:name (NCName: other characters as _xx_ hex), and back.
std::string EncodeName(std::string_view name);
std::string DecodeName(std::string_view name);
const char* FamilyOf(int styleType);
// Numbers as the shortest text that reads back the same.
std::string Num(double v);
// Word's colour (0xBBGGRR) as "#rrggbb" and back.
std::string ColorText(std::int32_t color);
bool ParseColor(std::string_view text, std::int32_t* color);
// Lengths in points from "12pt", "1in", "2.54cm", "25.4mm".
bool ParseLength(std::string_view text, double* points);
std::string Base64(std::string_view data);
std::string Unbase64(std::string_view text);
// A salted SHA-256 of a protection password ("salt$hex"); Matches checks one.
std::string PasswordKey(std::string_view password);
bool PasswordMatches(std::string_view key, std::string_view password);
// An underline (WdUnderline) as ODF draws it: style:text-underline-style, a bold width, a double
// type, and words only (style:text-underline-mode skip-white-space). Null for none or an unknown value.
struct UnderlineForm {
  int value;
  const char* style;
  bool bold, twice, words;
};
const UnderlineForm* UnderlineOf(int value);
// The underline nearest to what ODF's attributes say (0 none).
int UnderlineFrom(std::string_view style, std::string_view width, std::string_view type, std::string_view mode);
// A paragraph alignment (WdParagraphAlignment) as fo:text-align and fo:text-align-last, and back
// (-1 for a text that is none).
const char* AlignText(int alignment);
bool AlignLastJustified(int alignment);
int AlignFrom(std::string_view align, std::string_view last);
constexpr const char* kXmlNs = "http://www.w3.org/XML/1998/namespace";
constexpr const char* kLoExt = "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0";

// An element of a namespace and local name; an attribute's value (false / def when missing); an
// element's text; a whole decimal number (def when the text is none).
bool Is(const xmlNode* n, const char* uri, const char* local);
bool Attr(const xmlNode* n, const char* uri, const char* local, std::string* out);
std::string AttrOr(const xmlNode* n, const char* uri, const char* local, std::string def = {});
std::string TextOf(const xmlNode* n);
long ToLong(const std::string& s, long def);

// What the model reads of a style element: its font (style:text-properties) and alignment
// (fo:text-align of style:paragraph-properties); a level of a text:list-style.
Font ReadTextProperties(xmlNodePtr style);
std::optional<int> ReadParagraphAlignment(xmlNodePtr style);
// style:tab-stops of a style's paragraph properties, or none where it has none.
std::optional<std::vector<TabStop>> ReadTabStops(xmlNodePtr style);
// fo:line-height (a percentage or a length) or style:line-height-at-least of a style's paragraph
// properties, as a WdLineSpacing and its points.
std::optional<std::pair<int, double>> ReadLineSpacing(xmlNodePtr style);
// fo:margin-top, -bottom, -left, -right (or fo:margin) and fo:text-indent of a style's paragraph
// properties, as lengths; the others unset. Written back by WriteParaSpacing.
ParaSpacing ReadParaSpacing(xmlNodePtr style);
// fo:widows, fo:orphans (0 to 99 lines), fo:keep-with-next and fo:keep-together ("always" or "auto";
// style:keep-together too) of a style's paragraph properties; the others unset.
ParaKeeps ReadParaKeeps(xmlNodePtr style);
// fo:break-before and fo:break-after of a style's paragraph properties: whether each is "page".
std::pair<bool, bool> ReadPageBreaks(xmlNodePtr style);
ListLevel ReadListLevel(xmlNodePtr level);
// An automatic text style that our own saves write (again from the model at each save): marked as
// ours, or named as earlier saves named them ("KT" and a number).
bool IsOwnTextStyle(const std::string& name, xmlNodePtr style);
bool IsOldOwnTextStyle(const std::string& name, const std::string& family);
// A page layout of the file by name (null when none); the page size, orientation and margins it
// gives (what it lacks or holds out of range stays as it was); whether two sections' pages are
// the same.
xmlNodePtr FindPageLayout(office::DocumentFile& f, const std::string& name);
void ReadPageLayout(xmlNodePtr layout, Section& sec);
bool SamePage(const Section& a, const Section& b);
// The field's keyword (upper case) and first argument.
std::string FieldKeyword(const std::string& code);
std::string FieldArgument(const std::string& code);

}  // namespace office::word::odfnames
