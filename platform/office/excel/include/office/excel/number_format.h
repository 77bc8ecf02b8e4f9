// Excel's number format codes: a cell's value as its format shows it.
//
//   FormatValue(Value::Num(1234.5), "#,##0.00")      -> "1,234.50"
//   FormatValue(Value::Num(-2), "0.0;(0.0)")         -> "(2.0)"
//   FormatValue(Value::Day(46371), "mm/dd/yy")       -> "12/15/26"
//   FitValue(v, code, 40, measure)                   -> "####" when the number is wider than 40
//
// A code has up to four sections (positive;negative;zero;text). Digits (0 # ?), the decimal point,
// the thousands separator (a comma between digits; trailing commas divide by 1,000), percent,
// scientific notation (E+ E-), literal text ("..." \x and the characters Excel takes as they are),
// spacers (_x, one space) and fills (*x, dropped), dates and times of the serial (y m d h s, AM/PM,
// A/P, [h] [m] [s] elapsed, fractions of a second), "@" for the text and "General". Colours,
// conditions and locales in brackets are skipped. Dates are the model's serials (com::Date).
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "office/excel/model.h"

namespace office::excel {

constexpr const char* kGeneral = "General";

bool IsGeneralFormat(const std::string& code);
// The section for positive numbers shows a date or a time.
bool IsDateFormat(const std::string& code);
// The code is the text format "@".
bool IsTextFormat(const std::string& code);
// The format Excel gives a cell in General when a date is written into it: "m/d/yyyy", with
// " h:mm" for a time of day, "h:mm" for a time alone.
std::string DateFormatFor(double serial);

// The value as the code shows it; nullopt for a number the code cannot show (a negative date).
// Text, logical values and errors are shown as General shows them unless a section is for text.
std::optional<std::string> FormatValue(const Value& v, const std::string& code);

// What a cell width wide shows: text as FormatValue makes it; a number that does not fit shows
// fewer decimals in General (then scientific notation), else as many "#" as fit. measure gives a
// text's width in the unit of width.
std::string FitValue(const Value& v, const std::string& code, double width,
                     const std::function<double(const std::string&)>& measure);

// The width of a text in pixels in the standard font at a size, as the model estimates it
// without a screen (a digit is 7 pixels at 10 points).
double EstimatedTextWidth(const std::string& text, double points);
// Pixels of a cell's width that its text cannot use.
constexpr double kCellMargins = 2;

}  // namespace office::excel
