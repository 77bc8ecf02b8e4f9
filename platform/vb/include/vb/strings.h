// VB's string functions on UTF-8 text (the ANSI code page of this platform).
//
// Positions and lengths count characters, as VB does, not bytes: a valid UTF-8 sequence is one
// character, every byte of an invalid sequence is one character of its own (so any byte string
// survives unchanged). Positions are 1-based. Invalid arguments raise 5 (Invalid procedure call or
// argument) as VB does: a start below 1, a negative length or count.
//
// vbTextCompare compares without regard to case (ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters); vbBinaryCompare compares characters by their code.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

constexpr int vbBinaryCompare = 0;
constexpr int vbTextCompare = 1;

// Blanks (U+0020) only; tabs and other white space stay.
std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);

// Number of characters.
long Len(std::string_view s);

// InStr([start,] string1, string2[, compare]): position of string2 in string1 from start; 0 when
// not found, when string1 is empty or start is beyond its end; start when string2 is empty.
long InStr(std::string_view string1, std::string_view string2);
long InStr(long start, std::string_view string1, std::string_view string2, int compare = vbBinaryCompare);
// InStrRev(string1, string2[, start[, compare]]): the last occurrence ending at or before start
// (-1: the end); 0 when not found or start is beyond the end; start when string2 is empty.
long InStrRev(std::string_view string1, std::string_view string2, long start = -1,
              int compare = vbBinaryCompare);

// Mid(s, start[, length]): "" when start is beyond the end.
std::string Mid(std::string_view s, long start);
std::string Mid(std::string_view s, long start, long length);
std::string Left(std::string_view s, long length);
std::string Right(std::string_view s, long length);

// Replace(expression, find, replacement[, start[, count[, compare]]]): the result begins at start
// (VB returns the part from start on); count -1 replaces all. An empty find or count 0 gives the
// expression from start unchanged; start beyond the end gives "".
std::string Replace(std::string_view expression, std::string_view find, std::string_view replacement,
                    long start = 1, long count = -1, int compare = vbBinaryCompare);

std::string UCase(std::string_view s);
std::string LCase(std::string_view s);

std::string Space(long number);
// String(number, character): the first character of the text repeated; with a code, Chr(code Mod 256).
std::string String(long number, std::string_view character);
std::string String(long number, int charCode);

// -1, 0 or 1.
int StrComp(std::string_view string1, std::string_view string2, int compare = vbBinaryCompare);

// Split(expression[, delimiter[, limit[, compare]]]): "" gives no elements; an empty delimiter gives
// the whole expression; limit -1 splits everywhere, else the last element holds the rest.
std::vector<std::string> Split(std::string_view expression, std::string_view delimiter = " ", long limit = -1,
                               int compare = vbBinaryCompare);
std::string Join(const std::vector<std::string>& list, std::string_view delimiter = " ");

std::string StrReverse(std::string_view s);

// Chr and Asc in the ANSI code page (Windows-1252 characters as their Unicode form: Chr(146) is
// U+2019); ChrW and AscW with Unicode code points. Asc of a character outside Windows-1252 gives 63 ("?").
std::string Chr(long charCode);
std::string ChrW(long charCode);
int Asc(std::string_view s);
long AscW(std::string_view s);

}  // namespace vb
