// Number formats as ODF data styles (number:number-style, number:percentage-style,
// number:date-style, number:time-style, number:text-style), each section its own style joined by
// style:map conditions. The code itself is kept as kz:format-code on the main style, so that our
// own files give back every code exactly; a file of another program gives the code the elements
// describe.
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "number_format_tokens.h"
#include "odf_common.h"
#include "office/excel/number_format.h"
#include "office/excel/odf_spreadsheet.h"

namespace office::excel::odf {

namespace {

// The namespace of every number: element and attribute written and read here; Named matches only
// elements in it.
constexpr const char* kNsNumber = "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0";

using nf::Tok;
using nf::Token;

xmlNodePtr NumberChild(xmlNodePtr parent, const char* name) { return Child(parent, kNsNumber, "number", name); }

void NumberAttr(xmlNodePtr n, const char* name, const std::string& v) { Attr(n, kNsNumber, "number", name, v); }

// Adds no element for empty text, so flushing an empty run leaves nothing behind.
void TextChild(xmlNodePtr parent, const std::string& text) {
  if (text.empty()) return;
  xmlNodePtr t = NumberChild(parent, "text");
  xmlNodeAddContent(t, BAD_CAST XmlSafeText(text).c_str());
}

bool Has(const std::vector<Token>& t, Tok k) {
  return std::any_of(t.begin(), t.end(), [k](const Token& x) { return x.kind == k; });
}

bool IsDatePart(Tok k) {
  return k == Tok::Year || k == Tok::Month || k == Tok::Day || k == Tok::Hour || k == Tok::Minute || k == Tok::Second ||
         k == Tok::AmPm || k == Tok::Elapsed;
}

// Date and time tokens become elements. The text of every other token gathers into a run, which is
// flushed as one number:text before the next element and at the end. So d/m/yy gives day, text
// "/", month, text "/", year.
void WriteDateParts(xmlNodePtr style, const std::vector<Token>& t) {
  std::string text;
  auto flush = [&] {
    TextChild(style, text);
    text.clear();
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Token& k = t[i];
    xmlNodePtr e = nullptr;
    switch (k.kind) {
      case Tok::Year:
        flush();
        e = NumberChild(style, "year");
        // yy writes the short year; yyy and yyyy write the long one.
        if (k.count >= 3) NumberAttr(e, "style", "long");
        break;
      case Tok::Month:
        flush();
        e = NumberChild(style, "month");
        // Three or more m's are a month name. Two (mm) and four (mmmm) are long, so m and mmm stay
        // short.
        if (k.count >= 3) NumberAttr(e, "textual", "true");
        // the first letter (mmmmm) as the abbreviation, as LibreOffice writes it
        if (k.count == 2 || k.count == 4) NumberAttr(e, "style", "long");
        break;
      case Tok::Day:
        flush();
        // ddd and longer name the weekday. dd, dddd and longer are long; d and ddd are short.
        e = NumberChild(style, k.count >= 3 ? "day-of-week" : "day");
        if (k.count == 2 || k.count >= 4) NumberAttr(e, "style", "long");
        break;
      case Tok::Hour:
      case Tok::Minute:
      case Tok::Second:
      case Tok::Elapsed: {
        flush();
        // An elapsed token takes its unit from its own text, and any text other than h or m is
        // written as seconds.
        std::string unit = k.kind == Tok::Hour ? "h" : k.kind == Tok::Minute ? "m" : k.kind == Tok::Second ? "s" : k.text;
        e = NumberChild(style, unit == "h" ? "hours" : unit == "m" ? "minutes" : "seconds");
        if (k.count >= 2) NumberAttr(e, "style", "long");
        // Fractional seconds: ss.00 has a Point and then two Digits, so decimal-places is 2. The
        // digits are consumed, and the final ++i steps onto the last one so that the loop's own
        // increment passes it. A point with no digits after it stays, and is written as text.
        if (unit == "s" && i + 1 < t.size() && t[i + 1].kind == Tok::Point) {
          int places = 0;
          while (i + 2 < t.size() && t[i + 2].kind == Tok::Digit) ++places, ++i;
          if (places) {
            NumberAttr(e, "decimal-places", std::to_string(places));
            ++i;
          }
        }
        break;
      }
      case Tok::AmPm:
        flush();
        // Every AM/PM token is written as the one am-pm element, whatever its text.
        NumberChild(style, "am-pm");
        break;
      default: text += k.text; break;
    }
  }
  flush();
}

// One section as a data style element named name.
xmlNodePtr WriteSection(xmlNodePtr parent, const std::string& name, const std::string& section) {
  // The element is chosen in this order: any @ makes a text style; else any date or time part (a
  // date style when year, month or day is present, otherwise a time style); else a percent sign;
  // else a plain number style.
  std::vector<Token> t = nf::Tokens(section);
  const char* element = "number-style";
  if (Has(t, Tok::Text)) element = "text-style";
  else if (std::any_of(t.begin(), t.end(), [](const Token& k) { return IsDatePart(k.kind); }))
    element = Has(t, Tok::Year) || Has(t, Tok::Month) || Has(t, Tok::Day) ? "date-style" : "time-style";
  else if (Has(t, Tok::Percent)) element = "percentage-style";
  xmlNodePtr style = NumberChild(parent, element);
  Attr(style, kNsStyle, "style", "name", name);
  // Literal runs between the @ tokens become number:text, and each @ becomes a
  // number:text-content.
  if (std::strcmp(element, "text-style") == 0) {
    std::string text;
    for (const Token& k : t) {
      if (k.kind != Tok::Text) {
        text += k.text;
        continue;
      }
      TextChild(style, text);
      text.clear();
      NumberChild(style, "text-content");
    }
    TextChild(style, text);
    return style;
  }
  if (std::strcmp(element, "date-style") == 0 || std::strcmp(element, "time-style") == 0) {
    // Elapsed time is marked by truncate-on-overflow false, which SectionCode reads back as
    // brackets round the first time part.
    if (Has(t, Tok::Elapsed)) Attr(style, kNsNumber, "number", "truncate-on-overflow", "false");
    WriteDateParts(style, t);
    return style;
  }
  // For a fraction, the tokens before the first digit are leading text. min-integer-digits is
  // written only when there is a whole part, which is how SectionCode tells # ?/? from ?/?.
  if (nf::FractionParts f; nf::FractionOf(t, &f)) {
    std::string before;
    std::size_t first = 0;
    while (first < f.numerator && t[first].kind != Tok::Digit) before += t[first++].text;
    TextChild(style, before);
    xmlNodePtr n = NumberChild(style, "fraction");
    if (f.whole) NumberAttr(n, "min-integer-digits", std::to_string(f.wholeZeros));
    // the text between the whole number and the fraction, other than a space
    std::string between;
    std::size_t lastWhole = first;
    for (std::size_t i = first; i < f.numerator; ++i)
      if (t[i].kind == Tok::Digit) lastWhole = i;
    // Only literal tokens after the whole part's last digit count. A single space is the reader's
    // default delimiter, so it is left unwritten.
    for (std::size_t i = lastWhole + 1; f.whole && i < f.numerator; ++i)
      if (t[i].kind == Tok::Literal) between += t[i].text;
    if (!between.empty() && between != " ") Attr(n, kNsLoExt, "loext", "integer-fraction-delimiter", between);
    NumberAttr(n, "min-numerator-digits", std::to_string(f.numeratorDigits));
    // A fixed denominator (as in # ?/8) is written as its value; otherwise only the denominator's
    // digit count is written.
    if (f.denominator) NumberAttr(n, "denominator-value", std::to_string(f.denominator));
    else NumberAttr(n, "min-denominator-digits", std::to_string(f.denominatorDigits));
    std::string after = f.after;
    for (std::size_t i = f.end; i < t.size(); ++i)
      if (t[i].kind == Tok::Literal) after += t[i].text;
    TextChild(style, after);
    return style;
  }
  // a number: the text before it, the number, the text after it
  std::size_t first = t.size(), last = 0, expo = t.size();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == Tok::Exponent && expo == t.size()) expo = i;
    if ((t[i].kind == Tok::Digit || t[i].kind == Tok::Point) && i < expo) {
      first = std::min(first, i);
      last = i;
    }
  }
  // text among the integer digits is embedded in the number
  std::size_t intEnd = last + 1;
  for (std::size_t i = first; i <= last && i < t.size(); ++i)
    if (t[i].kind == Tok::Point) {
      intEnd = i;
      break;
    }
  // A literal strictly inside the integer part, after its first digit, is embedded text rather
  // than text before or after the number.
  auto embeddedText = [&](std::size_t i) { return t[i].kind == Tok::Literal && i > first && i < intEnd && first < t.size(); };
  std::string before, after;
  // The remaining literals and percent signs go before the number when they come ahead of the
  // first digit, otherwise after it. With no digits at all, every one of them lands in before.
  for (std::size_t i = 0; i < t.size(); ++i) {
    if ((t[i].kind != Tok::Literal && t[i].kind != Tok::Percent) || embeddedText(i)) continue;
    (i < first ? before : after) += t[i].text;
  }
  TextChild(style, before);
  if (first < t.size()) {
    int minInt = 0, decimals = 0, minDecimals = 0, scale = 0;
    bool grouping = false, fraction = false;
    // Counting over the span: #,##0.0# gives minInt 1, decimals 2, minDecimals 1 and grouping,
    // since only a comma before the point groups.
    for (std::size_t i = first; i <= last; ++i) {
      if (t[i].kind == Tok::Point) fraction = true;
      else if (t[i].kind == Tok::Digit && fraction) ++decimals, minDecimals += t[i].text == "0";
      else if (t[i].kind == Tok::Digit) minInt += t[i].text == "0";
      else if (t[i].kind == Tok::Comma && !fraction) grouping = true;
    }
    // Commas right after the last digit scale the value down by a thousand each. 0.0,, has scale 2
    // and display-factor 1000000; three or more commas write 1000000000.
    for (std::size_t j = last + 1; j < t.size() && t[j].kind == Tok::Comma; ++j) ++scale;
    xmlNodePtr n = NumberChild(style, expo < t.size() ? "scientific-number" : "number");
    NumberAttr(n, "decimal-places", std::to_string(decimals));
    NumberAttr(n, "min-decimal-places", std::to_string(minDecimals));
    NumberAttr(n, "min-integer-digits", std::to_string(minInt));
    int intPlaces = 0;
    bool hash = false;
    // When the mantissa's integer part has more than one placeholder and includes a #, as in
    // ##0.0E+0, the exponent steps by that count (exponent-interval 3).
    for (std::size_t i = first; i <= last && t[i].kind != Tok::Point; ++i)
      if (t[i].kind == Tok::Digit) ++intPlaces, hash = hash || t[i].text == "#";
    if (expo < t.size() && hash && intPlaces > 1) NumberAttr(n, "exponent-interval", std::to_string(intPlaces));
    // text among the integer digits, at its place counted from the right
    int place = 0;
    // Walking the integer part from the right, each embedded literal gets the number of digits to
    // its right. In 000-00-0000 the dashes sit at positions 4 and 6.
    for (std::size_t i = intEnd; i-- > first;) {
      if (t[i].kind == Tok::Digit) ++place;
      else if (embeddedText(i)) {
        xmlNodePtr e = NumberChild(n, "embedded-text");
        NumberAttr(e, "position", std::to_string(place));
        xmlNodeAddContent(e, BAD_CAST XmlSafeText(t[i].text).c_str());
      }
    }
    if (grouping) NumberAttr(n, "grouping", "true");
    if (scale) NumberAttr(n, "display-factor", scale == 1 ? "1000" : scale == 2 ? "1000000" : "1000000000");
    if (expo < t.size()) {
      int digits = 0;
      // min-exponent-digits counts the Digit tokens right after the exponent token.
      for (std::size_t i = expo + 1; i < t.size() && t[i].kind == Tok::Digit; ++i) ++digits;
      NumberAttr(n, "min-exponent-digits", std::to_string(digits));
    }
  }
  TextChild(style, after);
  return style;
}

// Literal text as a code holds it: the characters Excel shows as they are, else quoted.
// A comma is plain in a date, a percent sign in a percentage.
std::string Literal(const std::string& text, bool percent, bool date) {
  // Quoting goes by the whole run. If any character is outside plain, the whole text is quoted and
  // its double quotes are escaped, so kg is written as "kg" while " - " stays bare.
  static const char* plain = "$-+/():!^&'~{}<>= ";
  bool quote = false;
  for (char c : text)
    if (!std::strchr(plain, c) && !(percent && c == '%') && !(date && c == ',')) quote = true;
  if (text.empty() || !quote) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\\\"") : std::string(1, c);
  return out + "\"";
}

// An absent attribute reads as an empty string, the same as an empty one.
std::string Prop(xmlNodePtr n, const char* href, const char* name) {
  xmlChar* v = xmlGetNsProp(n, BAD_CAST name, BAD_CAST href);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

bool Named(xmlNodePtr n, const char* local) {
  return n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kNsNumber) &&
         xmlStrEqual(n->name, BAD_CAST local);
}

std::string Content(xmlNodePtr n) {
  xmlChar* c = xmlNodeGetContent(n);
  std::string s = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return s;
}

// Absent or empty gives def. Any other value is read by atoi (0 for non-digits) and clamped to
// 0..30, which bounds the placeholder strings built from it.
int IntProp(xmlNodePtr n, const char* name, int def) {
  std::string v = Prop(n, kNsNumber, name);
  return v.empty() ? def : std::clamp(std::atoi(v.c_str()), 0, 30);
}

// The code of one data style element (its own section, without its maps).
std::string SectionCode(xmlNodePtr style) {
  // Each child element appends its piece of code in document order. number:text keeps its literal
  // through Literal, with % bare in a percentage style and the comma bare in a date or time style.
  const bool percent = Named(style, "percentage-style");
  const bool date = Named(style, "date-style") || Named(style, "time-style");
  const bool elapsed = Prop(style, kNsNumber, "truncate-on-overflow") == "false";
  bool elapsedDone = false;
  std::string out;
  int parts = 0;
  bool general = false;
  for (xmlNodePtr c = style->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const bool longStyle = Prop(c, kNsNumber, "style") == "long";
    ++parts;
    if (Named(c, "text")) {
      out += Literal(Content(c), percent, date);
      --parts;
    } else if (Named(c, "currency-symbol")) {
      out += Literal(Content(c), false, false);
    } else if (Named(c, "text-content")) {
      out += "@";
    } else if (Named(c, "number") || Named(c, "scientific-number")) {
      const bool scientific = Named(c, "scientific-number");
      const std::string places = Prop(c, kNsNumber, "decimal-places");
      const int minInt = IntProp(c, "min-integer-digits", 0);
      const bool grouping = Prop(c, kNsNumber, "grouping") == "true";
      // A number with no decimal-places attribute, no grouping and at most one required integer
      // digit stands for General. General is added at the end of the section, not in place.
      if (places.empty() && !scientific && !grouping && minInt <= 1) {
        general = true;  // no fixed decimals: the standard format
        continue;
      }
      const int decimals = IntProp(c, "decimal-places", 0);
      const int minDecimals = std::min(decimals, IntProp(c, "min-decimal-places", decimals));
      // an exponent of a multiple of n has n integer placeholders ("##0.0E+0")
      const int interval = scientific ? IntProp(c, "exponent-interval", 0) : 0;
      // Integer placeholders: with grouping there are at least four, so that a comma falls in
      // (#,##0). Otherwise there is at least one, and enough for minInt and the exponent interval.
      // The last minInt of them become 0.
      std::string whole(static_cast<std::size_t>(grouping ? std::max(4, minInt) : std::max({1, minInt, interval})), '#');
      for (int k = 0; k < minInt; ++k) whole[whole.size() - 1 - static_cast<std::size_t>(k)] = '0';
      // text among the integer digits, each at its place from the right ("000-00-0000")
      std::vector<std::pair<int, std::string>> embedded;
      for (xmlNodePtr e = c->children; e; e = e->next)
        if (e->type == XML_ELEMENT_NODE && Named(e, "embedded-text"))
          embedded.emplace_back(IntProp(e, "position", 0), Content(e));
      std::sort(embedded.begin(), embedded.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      // Embedded texts are placed by position only when there is no grouping. A position past the
      // placeholders is padded with # up to it. Positions 4 and 6 over 000000000 give 000-00-0000.
      if (!embedded.empty() && !grouping) {
        std::string placed;
        int place = 0;
        std::size_t next = 0;
        for (std::size_t k = whole.size(); k-- > 0;) {
          while (next < embedded.size() && embedded[next].first == place) placed.insert(0, Literal(embedded[next++].second, false, false));
          placed.insert(placed.begin(), whole[k]);
          ++place;
        }
        for (; next < embedded.size(); ++next) {
          while (place < embedded[next].first) placed.insert(placed.begin(), '#'), ++place;
          placed.insert(0, Literal(embedded[next].second, false, false));
        }
        whole = placed;
      }
      // Grouping puts a comma before every third character from the right, so ###0 becomes #,##0.
      if (grouping) {
        std::string g;
        for (std::size_t k = 0; k < whole.size(); ++k) {
          if (k > 0 && (whole.size() - k) % 3 == 0) g += ',';
          g += whole[k];
        }
        whole = g;
      }
      out += whole;
      if (decimals > 0) out += "." + std::string(static_cast<std::size_t>(minDecimals), '0') +
                               std::string(static_cast<std::size_t>(decimals - minDecimals), '#');
      const std::string factor = Prop(c, kNsNumber, "display-factor");
      // Other display-factor values add no scaling commas.
      if (factor == "1000") out += ",";
      else if (factor == "1000000") out += ",,";
      else if (factor == "1000000000") out += ",,,";
      // The exponent takes min-exponent-digits zeros (2 when absent, at least 1) after a fixed E+.
      if (scientific) out += "E+" + std::string(static_cast<std::size_t>(std::max(1, IntProp(c, "min-exponent-digits", 2))), '0');
    } else if (Named(c, "fraction")) {
      // "# ?/?": the whole number where it has its digits, the numerator's and the denominator's
      if (!Prop(c, kNsNumber, "min-integer-digits").empty()) {
        const int zeros = IntProp(c, "min-integer-digits", 0);
        const std::string delimiter = Prop(c, kNsLoExt, "integer-fraction-delimiter");
        out += (zeros ? std::string(static_cast<std::size_t>(zeros), '0') : std::string("#")) +
               (delimiter.empty() ? std::string(" ") : Literal(delimiter, false, false));
      }
      out += std::string(static_cast<std::size_t>(std::max(1, IntProp(c, "min-numerator-digits", 1))), '?') + "/";
      if (IntProp(c, "denominator-value", 0) > 0) {
        out += Prop(c, kNsNumber, "denominator-value");
      } else {
        int digits = std::max(1, IntProp(c, "min-denominator-digits", 1));
        const std::string most = Prop(c, kNsNumber, "max-denominator-value");
        if (!most.empty()) digits = std::max(digits, static_cast<int>(most.size()));
        out += std::string(static_cast<std::size_t>(std::min(digits, 4)), '?');
      }
    } else if (Named(c, "year")) {
      out += longStyle ? "yyyy" : "yy";
    } else if (Named(c, "month")) {
      const bool textual = Prop(c, kNsNumber, "textual") == "true";
      out += textual ? (longStyle ? "mmmm" : "mmm") : (longStyle ? "mm" : "m");
    } else if (Named(c, "day")) {
      out += longStyle ? "dd" : "d";
    } else if (Named(c, "day-of-week")) {
      out += longStyle ? "dddd" : "ddd";
    } else if (Named(c, "hours") || Named(c, "minutes") || Named(c, "seconds")) {
      std::string unit = Named(c, "hours") ? "h" : Named(c, "minutes") ? "m" : "s";
      std::string part = longStyle ? unit + unit : unit;
      // Only the first hours, minutes or seconds part is bracketed as elapsed time; later ones
      // stay plain.
      if (elapsed && !elapsedDone) part = "[" + part + "]";
      elapsedDone = true;
      out += part;
      if (unit == "s") {
        int places = IntProp(c, "decimal-places", 0);
        if (places) out += "." + std::string(static_cast<std::size_t>(places), '0');
      }
    } else if (Named(c, "am-pm")) {
      out += "AM/PM";
    } else if (Named(c, "boolean")) {
      // A boolean style reads as General. Elements not listed add nothing.
      general = true;
    } else {
      --parts;
    }
  }
  // General alone is the whole section; otherwise it follows the section's other pieces.
  if (general && out.empty()) return kGeneral;
  if (general) out += kGeneral;
  return out;
}

}  // namespace

// file_ maps each of the file's data style names to the code read from it; a later entry with the
// same name replaces an earlier one.
DataStyles::DataStyles(xmlNodePtr parent, const std::vector<FileDataStyle>& file) : parent_(parent) {
  for (const FileDataStyle& f : file) file_[f.name] = f.code;
}

// The file's style is reused only while the format's code is unchanged from what was read;
// otherwise a style is written, or reused, by code.
std::string DataStyles::Keep(const std::string& fileName, const std::string& code) {
  auto it = file_.find(fileName);
  if (it != file_.end() && it->second == code) return fileName;
  return For(code);
}

// Empty and General codes get no data style, and the caller then writes the code in
// kz:number-format. Each other code is written once, with its name cached in names_.
std::string DataStyles::For(const std::string& code) {
  if (code.empty() || IsGeneralFormat(code)) return {};
  auto it = names_.find(code);
  if (it != names_.end()) return it->second;
  // a name no style of the file has (nor the sections of ours: "N1P0")
  std::string name;
  // A name is skipped while any file style's name begins with it. So N1 is passed over for a file
  // holding N12 or N1P0, which keeps both the main name and its section names free.
  do {
    name = "N" + std::to_string(++next_);
  } while (std::any_of(file_.begin(), file_.end(),
                       [&](const auto& f) { return f.first.compare(0, name.size(), name) == 0; }));
  std::vector<std::string> sections = nf::Sections(code);
  // Up to four sections are used. All but the last are written as name+P+index and mapped from the
  // main style by condition; the last is the main style. So 0;(0) gives N1P0 for value()>=0 and
  // main N1 for the rest.
  if (sections.size() > 4) sections.resize(4);
  static const std::vector<std::vector<const char*>> conditions = {
      {}, {"value()>=0"}, {"value()>0", "value()<0"}, {"value()>0", "value()<0", "value()=0"}};
  const auto& cond = conditions[sections.size() - 1];
  for (std::size_t i = 0; i + 1 < sections.size(); ++i)
    WriteSection(parent_, name + "P" + std::to_string(i), sections[i]);
  xmlNodePtr main = WriteSection(parent_, name, sections.back());
  // The full code on the main style lets ReadDataStyles take it back unchanged, without rebuilding
  // it from the elements.
  Attr(main, kNsKitra, "kz", "format-code", code);
  for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
    xmlNodePtr map = Child(main, kNsStyle, "style", "map");
    Attr(map, kNsStyle, "style", "condition", cond[i]);
    Attr(map, kNsStyle, "style", "apply-style-name", name + "P" + std::to_string(i));
  }
  return names_[code] = name;
}

// Currency and boolean styles are recognised when reading, though For never writes them.
bool IsDataStyle(xmlNodePtr n) {
  for (const char* e : {"number-style", "percentage-style", "currency-style", "date-style", "time-style", "text-style",
                        "boolean-style"})
    if (Named(n, e)) return true;
  return false;
}

// Styles of both parents are gathered, office:styles first. elements maps names to elements, and a
// later one of the same name wins. out keeps one entry per element, with its XML and whether it
// came from office:styles.
std::vector<FileDataStyle> ReadDataStyles(xmlNodePtr styles, xmlNodePtr automatic) {
  std::map<std::string, xmlNodePtr> elements;
  std::vector<FileDataStyle> out;
  for (xmlNodePtr parent : {styles, automatic}) {
    for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next) {
      if (!IsDataStyle(c)) continue;
      elements[Prop(c, kNsStyle, "name")] = c;
      out.push_back(FileDataStyle{Prop(c, kNsStyle, "name"), {}, Dump(c), parent == styles});
    }
  }
  std::map<std::string, std::string> codes;
  for (const auto& [name, e] : elements) {
    std::string code = Prop(e, kNsKitra, "format-code");
    // Without a kz:format-code the code is rebuilt. Each style:map's target section comes in map
    // order, followed by ";", and then the element's own section. The conditions are not read, and
    // maps naming no known style are skipped.
    if (code.empty()) {
      // the mapped sections in order, then this one
      for (xmlNodePtr m = e->children; m; m = m->next) {
        if (m->type != XML_ELEMENT_NODE || !m->ns || !xmlStrEqual(m->ns->href, BAD_CAST kNsStyle) ||
            !xmlStrEqual(m->name, BAD_CAST "map"))
          continue;
        auto target = elements.find(Prop(m, kNsStyle, "apply-style-name"));
        if (target != elements.end()) code += SectionCode(target->second) + ";";
      }
      code += SectionCode(e);
    }
    // A code over 255 characters is replaced by General.
    codes[name] = code.size() > 255 ? std::string(kGeneral) : code;
  }
  // Entries that share a name all get the code built for that name.
  for (FileDataStyle& f : out) f.code = codes[f.name];
  return out;
}

}  // namespace office::excel::odf
