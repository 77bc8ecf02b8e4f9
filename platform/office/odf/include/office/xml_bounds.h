// A bound on what the parser is given: elements with more attributes or deeper nesting than any
// document of the hosts holds are refused before the parse, whose work grows with their square.
#pragma once
#include <cstddef>
#include <string_view>

namespace office::odfxml {

constexpr std::size_t kMaxAttributes = 256;  // per element, namespace declarations included
constexpr std::size_t kMaxDepth = 256;

// The same check on a text given in pieces, each checked before the parser is given it. Feed is
// false from the piece that holds the first element out of bounds on.
class BoundsScanner {
 public:
  bool Feed(std::string_view piece);

 private:
  enum class State { Text, Open, Bang, Comment, CData, Pi, Skip, EndTag, Tag };
  State state_ = State::Text;
  std::size_t depth_ = 0;
  std::size_t attributes_ = 0;
  std::size_t matched_ = 0;  // of "--" / "[CDATA[" after "<!", of "-->" / "]]>" inside
  char quote_ = 0;
  char last_ = 0;            // the tag's (or processing instruction's) previous character
  bool failed_ = false;
};

// False when an element of the text carries more than kMaxAttributes attributes or lies deeper than
// kMaxDepth. Reads the text once; text that is not XML passes (the parser refuses it).
bool WithinBounds(std::string_view xml);

}  // namespace office::odfxml
