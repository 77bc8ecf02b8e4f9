/*
 * Implements the string functions over UTF-8 text. Counting and indexing use the Units of utf8.h
 * rather than bytes, so positions are 1-based character positions and each invalid byte counts as
 * one character. Searches run on code-point vectors from CompareForm, case-folded unless binary
 * comparison is asked for. Unit indexes are mapped back to byte ranges through offsets and slice,
 * so results copy the original bytes unchanged. Bad arguments raise 5.
 */
#include "vb/strings.h"

#include <algorithm>

#include "utf8.h"
#include "vb/error.h"

namespace vb {

using detail::Units;

namespace {

// Start positions are 1-based, so 0 or below raises 5.
void CheckStart(long start) {
  if (start < 1) Raise(5);
}

// Index (0-based, in units) of the first match of needle in hay at or after from; npos when none.
std::size_t FindUnits(const std::vector<char32_t>& hay, const std::vector<char32_t>& needle, std::size_t from) {
  // needle.size() is checked first so that hay.size() - needle.size() cannot wrap. A from past the
  // last possible match start returns npos without searching.
  if (needle.size() > hay.size() || from > hay.size() - needle.size()) return std::string::npos;
  auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(), needle.begin(), needle.end());
  if (it == hay.end()) return std::string::npos;
  return static_cast<std::size_t>(it - hay.begin());
}

// Binary compare keeps the code points as they are. Any other compare value folds each one through
// FoldCase, which leaves raw bytes unchanged, so they match only themselves.
std::vector<char32_t> CompareForm(const Units& u, int compare) {
  if (compare == vbBinaryCompare) return u.cps;
  std::vector<char32_t> folded(u.cps.size());
  for (std::size_t i = 0; i < u.cps.size(); ++i) folded[i] = detail::FoldCase(u.cps[i]);
  return folded;
}

// Only the space character is trimmed, not tabs or other white space.
std::string TrimLeft(std::string_view s) {
  std::size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t i = s.find_last_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(0, i + 1));
}

}  // namespace

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }
std::string LTrim(std::string_view s) { return TrimLeft(s); }
std::string RTrim(std::string_view s) { return TrimRight(s); }

long Len(std::string_view s) { return static_cast<long>(detail::CharCount(s)); }

long InStr(std::string_view string1, std::string_view string2) { return InStr(1, string1, string2); }

long InStr(long start, std::string_view string1, std::string_view string2, int compare) {
  CheckStart(start);
  Units hay(string1);
  std::size_t from = static_cast<std::size_t>(start - 1);
  // A start one past the end is allowed. With an empty string2 it returns start: InStr(4, "abc",
  // "") is 4, but InStr(5, "abc", "") is 0. An empty string1 gives 0 even when string2 is empty.
  if (hay.size() == 0 || from > hay.size()) return 0;
  if (string2.empty()) return start;
  Units needle(string2);
  std::size_t pos = FindUnits(CompareForm(hay, compare), CompareForm(needle, compare), from);
  return pos == std::string::npos ? 0 : static_cast<long>(pos + 1);
}

long InStrRev(std::string_view string1, std::string_view string2, long start, int compare) {
  // -1 means search from the end; 0 and values below -1 raise 5.
  if (start == 0 || start < -1) Raise(5);
  Units hay(string1);
  long length = static_cast<long>(hay.size());
  if (start == -1) start = length;
  if (start > length || length == 0) return 0;
  if (string2.empty()) return start;
  Units needle(string2);
  std::vector<char32_t> h = CompareForm(hay, compare);
  std::vector<char32_t> n = CompareForm(needle, compare);
  // A match must end at or before position start. For "abcabc", "bc" and start 6, last is 4, the
  // scan finds "bc" at index 4, and the result is 5. A needle longer than start makes last
  // negative, so the result is 0.
  long last = start - static_cast<long>(n.size());  // latest 0-based start of a match
  for (long i = last; i >= 0; --i) {
    if (std::equal(n.begin(), n.end(), h.begin() + i)) return i + 1;
  }
  return 0;
}

std::string Mid(std::string_view s, long start) {
  CheckStart(start);
  Units u(s);
  std::size_t from = static_cast<std::size_t>(start - 1);
  if (from >= u.size()) return {};
  // offsets[from] turns the unit index into a byte offset, so the tail is copied byte for byte.
  return std::string(s.substr(u.offsets[from]));
}

std::string Mid(std::string_view s, long start, long length) {
  CheckStart(start);
  if (length < 0) Raise(5);
  Units u(s);
  std::size_t from = static_cast<std::size_t>(start - 1);
  if (from >= u.size()) return {};
  // The end is clamped to the text, so a length past the end takes the rest.
  std::size_t to = std::min(u.size(), from + static_cast<std::size_t>(length));
  return std::string(u.slice(s, from, to));
}

std::string Left(std::string_view s, long length) {
  if (length < 0) Raise(5);
  Units u(s);
  std::size_t to = std::min(u.size(), static_cast<std::size_t>(length));
  return std::string(u.slice(s, 0, to));
}

std::string Right(std::string_view s, long length) {
  if (length < 0) Raise(5);
  Units u(s);
  std::size_t n = std::min(u.size(), static_cast<std::size_t>(length));
  // When length exceeds the text, n equals the size, the slice starts at 0 and the whole text is
  // returned.
  return std::string(u.slice(s, u.size() - n, u.size()));
}

std::string Replace(std::string_view expression, std::string_view find, std::string_view replacement, long start,
                    long count, int compare) {
  if (count < -1) Raise(5);
  CheckStart(start);
  Units u(expression);
  std::size_t from = static_cast<std::size_t>(start - 1);
  // Only the text from start on is returned, with the part before start dropped. A start past the
  // end gives "".
  if (from >= u.size()) return {};
  std::string_view rest = expression.substr(u.offsets[from]);
  // An empty find or a count of 0 returns that tail unchanged.
  if (find.empty() || count == 0) return std::string(rest);
  Units r(rest);
  Units f(find);
  std::vector<char32_t> h = CompareForm(r, compare);
  std::vector<char32_t> n = CompareForm(f, compare);
  std::string out;
  out.reserve(rest.size());
  std::size_t pos = 0;
  long done = 0;
  // A count of -1 replaces every match; a positive count stops after that many. Each search
  // resumes after the previous match, so matches never overlap: "aaa" with find "aa" gets one
  // replacement.
  while (count == -1 || done < count) {
    std::size_t hit = FindUnits(h, n, pos);
    if (hit == std::string::npos) break;
    out.append(r.slice(rest, pos, hit));
    out.append(replacement);
    pos = hit + n.size();
    ++done;
  }
  // pos is a unit index into rest, so offsets turns it into the byte offset of the unreplaced
  // tail.
  out.append(rest.substr(r.offsets[pos]));
  return out;
}

std::string UCase(std::string_view s) {
  Units u(s);
  std::string out;
  out.reserve(s.size());
  // Case mapping is one code point to one, and raw bytes come back out as the same bytes.
  for (char32_t c : u.cps) detail::AppendUnit(out, detail::UpperCase(c));
  return out;
}

std::string LCase(std::string_view s) {
  Units u(s);
  std::string out;
  out.reserve(s.size());
  // Lower case reuses the folding used for text comparison.
  for (char32_t c : u.cps) detail::AppendUnit(out, detail::FoldCase(c));
  return out;
}

std::string Space(long number) {
  if (number < 0) Raise(5);
  return std::string(static_cast<std::size_t>(number), ' ');
}

std::string String(long number, std::string_view character) {
  if (number < 0 || character.empty()) Raise(5);
  Units u(character);
  // Only the first character is repeated, so String(3, "ab") gives "aaa".
  std::string_view one = u.slice(character, 0, 1);
  std::string out;
  out.reserve(one.size() * static_cast<std::size_t>(number));
  for (long i = 0; i < number; ++i) out.append(one);
  return out;
}

std::string String(long number, int charCode) {
  // charCode is reduced to 0..255 with a non-negative remainder: -1 gives 255, and 321 gives 65.
  int code = charCode % 256;
  if (code < 0) code += 256;
  return String(number, Chr(code));
}

int StrComp(std::string_view string1, std::string_view string2, int compare) {
  Units a(string1);
  Units b(string2);
  std::vector<char32_t> x = CompareForm(a, compare);
  std::vector<char32_t> y = CompareForm(b, compare);
  // The vectors compare lexicographically by code point. A prefix of the other string is the
  // smaller one, and raw bytes, which lie above every code point, sort after all text.
  if (x < y) return -1;
  if (y < x) return 1;
  return 0;
}

std::vector<std::string> Split(std::string_view expression, std::string_view delimiter, long limit, int compare) {
  if (limit < -1) Raise(5);
  std::vector<std::string> out;
  // An empty expression gives an empty list, not one empty element.
  if (expression.empty() || limit == 0) return out;
  // With no delimiter, or a limit of 1, the whole expression is the only element.
  if (delimiter.empty() || limit == 1) {
    out.emplace_back(expression);
    return out;
  }
  Units u(expression);
  Units d(delimiter);
  std::vector<char32_t> h = CompareForm(u, compare);
  std::vector<char32_t> n = CompareForm(d, compare);
  std::size_t pos = 0;
  // With a limit, the loop stops after limit-1 pieces, so the last piece takes the rest,
  // delimiters included: Split("a,b,c", ",", 2) gives "a" and "b,c".
  while (limit == -1 || static_cast<long>(out.size()) < limit - 1) {
    std::size_t hit = FindUnits(h, n, pos);
    if (hit == std::string::npos) break;
    out.emplace_back(u.slice(expression, pos, hit));
    pos = hit + n.size();
  }
  // The text after the last delimiter is always added, so a trailing delimiter yields a final
  // empty element.
  out.emplace_back(expression.substr(u.offsets[pos]));
  return out;
}

std::string Join(const std::vector<std::string>& list, std::string_view delimiter) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out.append(delimiter);
    out.append(list[i]);
  }
  return out;
}

std::string StrReverse(std::string_view s) {
  Units u(s);
  std::string out;
  out.reserve(s.size());
  // Units are reversed as whole byte sequences, so multi-byte characters and raw bytes stay
  // intact.
  for (std::size_t i = u.size(); i > 0; --i) out.append(u.slice(s, i - 1, i));
  return out;
}

std::string Chr(long charCode) {
  if (charCode < 0 || charCode > 255) Raise(5);
  std::string out;
  // The code is read as a Windows-1252 byte and written out as that character's UTF-8 form.
  detail::AppendUnit(out, detail::FromAnsi(static_cast<unsigned char>(charCode)));
  return out;
}

std::string ChrW(long charCode) {
  if (charCode < -32768 || charCode > 0x10FFFF) Raise(5);
  // Negative codes are taken as 16-bit values, so -1 becomes 65535.
  if (charCode < 0) charCode += 65536;
  std::string out;
  detail::AppendUnit(out, static_cast<char32_t>(charCode));
  return out;
}

int Asc(std::string_view s) {
  if (s.empty()) Raise(5);
  Units u(s);
  // Gives the Windows-1252 code of the first character, the byte value of a raw byte, or 63 when
  // the character has no Windows-1252 form.
  return detail::ToAnsi(u.cps[0]);
}

long AscW(std::string_view s) {
  if (s.empty()) Raise(5);
  Units u(s);
  char32_t c = u.cps[0];
  // A raw byte gives its byte value (0..255); any other character gives its code point.
  if (detail::IsRawByte(c)) return detail::RawByteValue(c);
  return static_cast<long>(c);
}

}  // namespace vb
