/*
 * Classifies free-text US address lines: it counts words, maps state names to two-letter codes,
 * tests whether a line is a street address or a city-state-zip line, and splits the latter into
 * city, state and zip. Most tests work on copies made by CollapseBlanks, and the city-state-zip
 * tests turn commas into blanks first. IsAddressLine and IsCszLine call each other: IsAddressLine
 * calls IsCszLine with excludeAddressLines false, so the two never recurse. The tables are
 * searched in order and the first hit decides.
 */
#include "kzmcommon/address.h"

#include <array>
#include <cstddef>

#include "kzmcommon/textutil.h"
#include "win/ascii_case.h"

namespace kzmcommon {
namespace {

// One row of kStates: the spelling matched by its first eight characters, and the two-letter code
// returned for it.
struct StateRow {
  const char* name;
  const char* code;
};

// Searched in this order; Maine, Maryland, Massachusetts and Michigan appear twice, as they always did.
constexpr StateRow kStates[] = {
    {"Alabama", "AL"}, {"Alaska", "AK"}, {"Arizona", "AZ"}, {"Arkansas", "AR"}, {"California", "CA"},
    {"Colorado", "CO"}, {"Connecticut", "CT"}, {"Delaware", "DE"},
    {"DistColumbia", "DC"}, {"Dist Columbia", "DC"}, {"Dist.Columbia", "DC"}, {"Dist. Columbia", "DC"},
    {"District of Columbia", "DC"},
    {"Florida", "FL"}, {"Georgia", "GA"}, {"Guam", "GU"}, {"Hawaii", "HI"}, {"Idaho", "ID"},
    {"Illinois", "IL"}, {"Indiana", "IN"}, {"Iowa", "IA"}, {"Kansas", "KS"}, {"Kentucky", "KY"},
    {"Louisiana", "LA"}, {"Maine", "ME"}, {"Maryland", "MD"}, {"Massachusetts", "MA"},
    {"Michigan", "MI"}, {"Missouri", "MO"}, {"Montana", "MT"},
    {"Maine", "ME"}, {"Maryland", "MD"}, {"Massachusetts", "MA"}, {"Michigan", "MI"},
    {"Minnesota", "MN"}, {"Mississippi", "MS"}, {"Nebraska", "NE"}, {"Nevada", "NV"},
    {"NewHampshire", "NH"}, {"New Hampshire", "NH"}, {"NewJersey", "NJ"}, {"New Jersey", "NJ"},
    {"NewMexico", "NM"}, {"New Mexico", "NM"}, {"NewYork", "NY"}, {"New York", "NY"},
    {"NCarolina", "NC"}, {"N Carolina", "NC"}, {"N.Carolina", "NC"}, {"N. Carolina", "NC"},
    {"NorthCarolina", "NC"}, {"North Carolina", "NC"},
    {"NDakota", "ND"}, {"N Dakota", "ND"}, {"N.Dakota", "ND"}, {"N. Dakota", "ND"},
    {"NorthDakota", "ND"}, {"North Dakota", "ND"},
    {"Ohio", "OH"}, {"Oklahoma", "OK"}, {"Oregon", "OR"}, {"Pennsylvania", "PA"},
    {"PuertoRico", "PR"}, {"Puerto Rico", "PR"}, {"RhodeIsland", "RI"}, {"Rhode Island", "RI"},
    {"SCarolina", "SC"}, {"S Carolina", "SC"}, {"S.Carolina", "SC"}, {"S. Carolina", "SC"},
    {"SouthCarolina", "SC"}, {"South Carolina", "SC"},
    {"SDakota", "SD"}, {"S Dakota", "SD"}, {"S.Dakota", "SD"}, {"S. Dakota", "SD"},
    {"SouthDakota", "SD"}, {"South Dakota", "SD"},
    {"Tennessee", "TN"}, {"Texas", "TX"}, {"Utah", "UT"}, {"Vermont", "VT"}, {"Virginia", "VA"},
    {"VirginIslands", "VI"}, {"Virgin Islands", "VI"}, {"Washington", "WA"},
    {"WVirginia", "WV"}, {"W Virginia", "WV"}, {"W.Virginia", "WV"}, {"W. Virginia", "WV"},
    {"WestVirginia", "WV"}, {"West Virginia", "WV"},
    {"Wisconsin", "WI"}, {"Wyoming", "WY"},
};
static_assert(std::size(kStates) == 94);

// State names of more than one word, as SplitCsz looks for them at the end of a line.
constexpr const char* kMultiWordStates[] = {
    "Dist Columbia", "Dist. Columbia", "District of Columbia", "New Hampshire", "New Jersey",
    "New Mexico", "New York", "N Carolina", "N. Carolina", "North Carolina", "N Dakota",
    "N. Dakota", "North Dakota", "Puerto Rico", "Rhode Island", "S Carolina", "S. Carolina",
    "South Carolina", "S Dakota", "S. Dakota", "South Dakota", "Virgin Islands", "W Virginia",
    "W. Virginia", "West Virginia",
};
static_assert(std::size(kMultiWordStates) == 25);

// Unit and route words first (kUnitWordCount of them), then street suffixes, full and short form.
constexpr std::size_t kUnitWordCount = 17;
// IsAddressLine stops at the first word found in table order, so a word listed twice (LOOP among
// the unit words and again among the suffixes) counts at its first place; indexes below
// kUnitWordCount take the unit-word branch.
constexpr const char* kAddressWords[] = {
    "#", "DEPARTMENT", "DEPT", "HARBOR", "HBR", "HIGHWAY", "HWY", "INTERSTATE", "LOOP", "ROUTE",
    "RT", "RURAL", "RR", "SUITE", "STE", "APARTMENT", "APT",
    "ALLEY", "ALY", "FORKS", "FRKS", "PINES", "PNES", "ANNEX", "ANX", "FORT", "FT", "PLACE", "PL",
    "ARCADE", "ARC", "FREEWAY", "FWY", "PLAINS", "PLNS", "AVENUE", "AVE", "GARDENS", "GDNS", "PLAZA",
    "PLZ", "BAYOU", "BYU", "GATEWAY", "GTWY", "POINT", "PT", "BEACH", "BCH", "GLEN", "GLN", "PORT",
    "PRT", "BEND", "BND", "GREEN", "GRN", "PRAIRIE", "PR", "BLUFF", "BLF", "GROVE", "GRV", "RADIAL",
    "RADL", "BOTTOM", "BTM", "RANCH", "RNCH", "BOULEVARD", "BLVD", "HAVEN", "HVN", "RAPIDS", "RPDS",
    "BRANCH", "BR", "HEIGHTS", "HTS", "REST", "RST", "BRIDGE", "BRG", "RIDGE", "RDG", "BROOK", "BRK",
    "HILL", "HL", "RIVER", "RIV", "BURG", "BG", "HILLS", "HLS", "ROAD", "RD", "BYPASS", "BYP",
    "HOLLOW", "HOLW", "CAMP", "CP", "INLET", "INLT", "ROW", "ROW", "CANYON", "CYN", "RUN", "RUN",
    "CAPE", "CPE", "ISLAND", "IS", "SHOAL", "SHOAL", "CAUSEWAY", "CSWY", "ISLANDS", "ISS", "SHOALS",
    "SHOALS", "CENTER", "CTR", "ISLE", "ISLE", "SHORE", "SHORE", "CIRCLE", "CIR", "JUNCTION", "JCT",
    "SHORES", "SHORES", "CLIFFS", "CLFS", "KEY", "KY", "SPRING", "SPG", "CLUB", "CLB", "KNOLLS",
    "KNLS", "SPRINGS", "SPGS", "CORNER", "COR", "LAKE", "LK", "SPUR", "SPUR", "CORNERS", "CORS",
    "LAKES", "LKS", "SQUARE", "SQ", "COURSE", "CRSE", "LANDING", "LNDG", "STATION", "STA", "COURT",
    "CT", "LANE", "LN", "STRAVENUE", "STRA", "COURTS", "CTS", "LIGHT", "LGT", "STREAM", "STRM", "COVE",
    "CV", "LOAF", "LF", "STREET", "ST", "CREEK", "CRK", "LOCKS", "LCKS", "CRESCENT", "CRES", "LODGE",
    "LDG", "SUMMITT", "SMT", "CROSSING", "XING", "LOOP", "LOOP", "TERRACE", "TER", "DALE", "DL",
    "MALL", "MALL", "TRACE", "TRCE", "DAM", "DAM", "MANOR", "MNR", "TRACK", "TRAK", "DIVIDE", "DIV",
    "MEADOWS", "MDWS", "TRAIL", "TRL", "DRIVE", "DR", "MILL", "ML", "TRAILER", "TRLR", "ESTATES",
    "EST", "MILLS", "MLS", "TUNNEL", "TUNL", "EXPRESSWAY", "EXPY", "MISSION", "MSN", "TURNPIKE",
    "TPKE", "EXTENSION", "EXT", "MOUNT", "MT", "UNION", "UN", "FALL", "FALL", "MOUNTAIN", "MTN",
    "VALLEY", "VLY", "FALLS", "FLS", "NECK", "NCK", "VIADUCT", "VIA", "FERRY", "FRY", "VIEW", "VW",
    "FIELD", "FLD", "ORCHARD", "ORCH", "VILLAGE", "VLG", "FIELDS", "FLDS", "OVAL", "OVAL", "VILLE",
    "VL", "FLATS", "FLT", "PARK", "PARK", "VISTA", "VIS", "FORD", "FRD", "PARKWAY", "PKWY", "WALK",
    "WALK", "FOREST", "FRST", "PASS", "PASS", "WAY", "WAY", "FORGE", "FRG", "PATH", "PATH", "WELLS",
    "WLS", "FORK", "FRK", "PIKE", "PIKE",
};
static_assert(std::size(kAddressWords) == 297);

// ASCII only: bytes outside a-z, A-Z and 0-9, including those above 127, are never letters or
// digits and are not case-folded.
char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// strnicmp(a, b, 8) == 0: the first eight characters agree, a text that ends early agreeing only
// with one that ends at the same place.
bool SameFirstEight(std::string_view a, std::string_view b) {
  // Example: "Washingtn" matches "Washington" (both begin "Washingt"), but "Mich" does not match
  // "Michigan", since "Mich" ends after four characters and "Michigan" does not.
  for (std::size_t i = 0; i < 8; ++i) {
    bool endA = i >= a.size(), endB = i >= b.size();
    if (endA || endB) return endA == endB;
    if (Up(a[i]) != Up(b[i])) return false;
  }
  return true;
}

// Commas become blanks before collapsing, so "Springfield,IL,62701" has three words;
// CollapseBlanks also drops a ";" comment and trims.
std::string CommasToBlanksCollapsed(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == ',') c = ' ';
  return CollapseBlanks(s);
}

// The length of the digit run ending just before index end: for "IL 62701" and end 8 it is 5; 0
// when end is 0 or s[end-1] is not a digit.
std::size_t TrailingDigits(std::string_view s, std::size_t end) {
  std::size_t n = 0;
  while (n < end && IsDigit(s[end - 1 - n])) ++n;
  return n;
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The address-word test on the upper-cased, punctuation-blanked copy.
bool WordOccurs(const std::string& text, std::string_view word) {
  // First form: a blank, the word, then a blank, TAB or the end of the text; only the first place
  // " WORD" occurs is checked, so "100 MAIN ST" matches ST.
  std::string before(1, ' ');
  before.append(word);
  std::size_t pos = text.find(before);
  if (pos != std::string::npos) {
    std::size_t after = pos + before.size();
    if (after == text.size() || IsBlankOrTab(text[after])) return true;
  }
  // Second form: the word and a blank, at the very start or behind a blank or TAB, which catches a
  // leading word as in "APT 4B".
  std::string afterForm(word);
  afterForm.push_back(' ');
  pos = text.find(afterForm);
  return pos != std::string::npos && (pos == 0 || IsBlankOrTab(text[pos - 1]));
}

bool DigitFrom(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i)
    if (IsDigit(text[i])) return true;
  return false;
}

// A post-office box followed somewhere by a number, in capital letters only. The number may start
// right after the blank behind BOX, so that a one-digit box counts.
bool HasNumberedPoBox(std::string_view text) {
  std::size_t pos = text.find(" BOX ");
  if (pos != std::string_view::npos && DigitFrom(text, pos + 5)) return true;
  if (text.substr(0, 4) == "BOX " && DigitFrom(text, 4)) return true;
  // Only the first capital P is tried, with blanks and dots after it skipped, so "P.O. Box 12" and
  // "PO 12" both count.
  pos = text.find('P');
  if (pos != std::string_view::npos) {
    std::size_t i = pos + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '.')) ++i;
    if (i < text.size() && text[i] == 'O' && DigitFrom(text, i + 1)) return true;
  }
  return false;
}

}  // namespace

// "  12   Main St ; note" gives 3: the comment and the extra blanks go before the blanks are
// counted.
int WordCount(std::string_view text) {
  std::string s = CollapseBlanks(text);
  if (s.empty()) return 0;
  int blanks = 0;
  for (char c : s)
    if (c == ' ') ++blanks;
  return blanks + 1;
}

// Rows are tried in order; a two-character text is compared with the code, and any text with the
// name's first eight characters, so "il", "Illinois" and "ILLINOIS, USA" all give "IL".
std::string StateCode(std::string_view text) {
  std::string s = CollapseBlanks(text);
  for (const StateRow& row : kStates) {
    if (s.size() == 2 && Up(s[0]) == row.code[0] && Up(s[1]) == row.code[1]) return row.code;
    if (SameFirstEight(s, row.name)) return row.code;
  }
  // No row matched: the first two characters, upper-cased and padded with blanks, e.g. "Ontario"
  // gives "ON" and an empty text two blanks.
  std::string code = s.substr(0, 2);
  while (code.size() < 2) code.push_back(' ');
  return win::ToAsciiUpper(code);
}

bool IsCszLine(std::string_view text, bool excludeAddressLines) {
  if (excludeAddressLines && IsAddressLine(text)) return false;
  std::string s = CommasToBlanksCollapsed(text);
  // At least three words, six characters and a leading letter: "Springfield IL 62701" passes, "IL
  // 62701" does not.
  if (WordCount(s) < 3 || s.size() < 6 || !IsLetter(s[0])) return false;
  // The final digit run must be exactly five long (six digits fail), or four digits behind one
  // separator and five more digits, as in "62701-1234".
  std::size_t n = TrailingDigits(s, s.size());
  if (n == 5) return true;
  if (n != 4 || s.size() < 5) return false;
  return TrailingDigits(s, s.size() - 5) == 5;
}

CszParts SplitCsz(std::string_view text) {
  CszParts parts;
  std::string s = CommasToBlanksCollapsed(text);
  if (s.empty()) return parts;

  // zip: five digits at the end of the last word, else the whole last word.
  std::size_t lastBlank = s.rfind(' ');
  std::size_t wordStart = lastBlank == std::string::npos ? 0 : lastBlank + 1;
  std::size_t zipStart = wordStart;
  // Example: "Springfield, IL 62701" collapses to "Springfield IL 62701"; zipStart 15 gives zip
  // "62701", rest "Springfield IL", state "IL" and city "Springfield". A ZIP+4 or a six-digit zip
  // has no five-digit tail, so the whole last word becomes the zip.
  if (TrailingDigits(s, s.size()) == 5) zipStart = s.size() - 5;
  parts.zip = s.substr(zipStart);
  // The blank before the zip goes with it; a state glued to its zip ("IL62701") keeps its letters.
  std::size_t restEnd = zipStart;
  if (restEnd > 0 && s[restEnd - 1] == ' ') --restEnd;
  std::string rest = s.substr(0, restEnd);
  if (rest.empty()) return parts;

  // state: the last word, or a state name of several words at the end.
  std::size_t stateStart = rest.rfind(' ');
  stateStart = stateStart == std::string::npos ? 0 : stateStart + 1;
  // The first multi-word name that ends the rest on a word boundary wins: "Raleigh North Carolina"
  // gives stateStart 8 and city "Raleigh", not the state "Carolina".
  for (const char* name : kMultiWordStates) {
    std::string_view n(name);
    if (rest.size() < n.size()) continue;
    std::size_t at = rest.size() - n.size();
    if ((at == 0 || rest[at - 1] == ' ') && win::EqualAsciiNoCase(std::string_view(rest).substr(at), n)) {
      stateStart = at;
      break;
    }
  }
  // StateCode also takes unknown names, so the state is then the text's first two letters,
  // upper-cased.
  parts.state = StateCode(rest.substr(stateStart));
  std::size_t cityEnd = stateStart;
  if (cityEnd > 0 && rest[cityEnd - 1] == ' ') --cityEnd;
  parts.city = rest.substr(0, cityEnd);
  return parts;
}

bool IsAddressLine(std::string_view text) {
  if (WordCount(text) < 2) return false;
  // The upper-cased copy turns ".", "-" and "," into blanks, so "APT.4" splits into words; the
  // original text stays for the PO-box and digit tests, where case matters.
  std::string u = win::ToAsciiUpper(text);
  for (char& c : u)
    if (c == '.' || c == '-' || c == ',') c = ' ';
  std::size_t found = std::size(kAddressWords);
  for (std::size_t i = 0; i < std::size(kAddressWords); ++i) {
    if (WordOccurs(u, kAddressWords[i])) {
      found = i;
      break;
    }
  }
  // A unit or route word decides alone: "Suite 200" is an address line (two words fail the
  // city-state-zip test), but "Harbor Springs MI 49740" is not, since it passes that test.
  if (found < kUnitWordCount) return !IsCszLine(text, false);
  // The PO-box test runs only when no listed word was found; a suffix word sends the line straight
  // to the digit test.
  if (found == std::size(kAddressWords) && HasNumberedPoBox(text)) return true;

  // A digit anywhere and a letter in the last word are needed: "123 Main Street" and "12 Elm 4B"
  // pass, but "Springfield IL 62701" and "Main Street 12" fail.
  bool digit = false;
  for (char c : text)
    if (IsDigit(c)) digit = true;
  if (!digit) return false;
  std::string collapsed = CollapseBlanks(text);
  std::size_t lastBlank = collapsed.rfind(' ');
  std::string_view last = std::string_view(collapsed).substr(lastBlank == std::string::npos ? 0 : lastBlank + 1);
  for (char c : last)
    if (IsLetter(c)) return true;
  return false;
}

}  // namespace kzmcommon
