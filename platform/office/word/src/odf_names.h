// Names and value forms of the model's ODF (internal).
#pragma once
#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "office/document_file.h"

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
// The field's keyword (upper case) and first argument.
std::string FieldKeyword(const std::string& code);
std::string FieldArgument(const std::string& code);

}  // namespace office::word::odfnames
