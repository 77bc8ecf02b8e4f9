// The fields of a date picker's display and the keys that edit them, as the common control takes
// them. The format's letters make the fields (d dd day, ddd dddd weekday, M MM MMM MMMM month, y yy
// yyy yyyy year, h hh H HH hour, m mm minute, s ss second, t tt AM/PM; '...' and other characters
// are shown as they are). One field is selected at a time:
// - digits fill the selected field: the first digit shows at once and waits for a second when it
//   can start a two-digit value (1 in a month, 0-3 in a day), else it completes the field; a second
//   digit completes it; a two-digit value out of the field's range is refused (the field keeps what
//   it shows). A completed field moves the selection to the next field.
// - the year takes its digits as typed (shown so) and completes at four (two for yy); a year left
//   with one or two digits is read in the two-digit window 1930-2029, with three as typed; a year
//   outside MinDate..MaxDate is refused.
// - a separator (any character of the format's literals) and Right move to the next field, Left
//   to the previous; Right and Left wrap around, a separator stops at the last field; a separator
//   right after the selection moved on by itself (or by a separator) is taken as that move.
// - Up and Down step the selected field, wrapping within it (the month does not carry into the
//   year); Home and End give it its lowest and highest value; A and P choose the half of the day.
// A day past the end of its month is the month's last day; a date outside MinDate..MaxDate is
// the nearest one inside.
#pragma once
#include <string>
#include <vector>

namespace ui::dtp {

enum class Field { Literal, Day, Weekday, Month, Year, Hour12, Hour24, Minute, Second, AmPm };

struct Token {
  Field field = Field::Literal;
  int width = 0;     // the pattern's letters: dd 2, MMMM 4
  std::string text;  // a literal's text
};
std::vector<Token> ParseFormat(const std::string& format);

// A field as shown: its characters in the text.
struct Shown {
  int start = 0;
  int length = 0;
};

class Editor {
 public:
  explicit Editor(double value);

  // A new format selects its first field.
  void SetFormat(const std::string& format);
  // The value comes into the new range.
  void SetRange(double min, double max);
  // Digits typed into a field are dropped unless the value stays the same.
  void SetValue(double value);
  double Value() const { return value_; }
  double Min() const { return min_; }
  double Max() const { return max_; }

  // The display: with typing, the year's digits as typed so far; the fields' places in it.
  std::string Text(bool typing, std::vector<Shown>* fields = nullptr) const;
  int Fields() const { return static_cast<int>(fields_.size()); }
  int Selected() const { return selected_; }
  bool Typing() const { return !typed_.empty(); }

  // The keys; each is true when it changed the value.
  bool Select(int field);
  bool Digit(int digit);
  bool Separator(char c);
  bool Next();
  bool Previous();
  bool Step(int delta);
  bool Home();
  bool End();
  bool Letter(char c);
  // The field is left: a year's digits typed so far are taken.
  bool Finish();

 private:
  Field Selection() const;
  bool Set(double value);
  bool SetField(Field field, int v);
  bool TakeYear();
  void Advance();

  std::vector<Token> tokens_;
  std::vector<int> fields_;  // the tokens that are fields
  double value_;
  double min_, max_;
  int selected_ = 0;
  std::string typed_;     // digits typed into the selected field, not yet complete
  bool advanced_ = false;  // the selection moved on by itself at the last key
};

}  // namespace ui::dtp
