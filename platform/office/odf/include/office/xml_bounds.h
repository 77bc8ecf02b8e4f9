// A bound on what the parser is given: elements with more attributes or deeper nesting than any
// document of the hosts holds are refused before the parse, whose work grows with their square.
#pragma once
#include <cstddef>
#include <string_view>

namespace office::odfxml {

constexpr std::size_t kMaxAttributes = 256;  // per element, namespace declarations included
constexpr std::size_t kMaxDepth = 256;

// False when an element of the text carries more than kMaxAttributes attributes or lies deeper than
// kMaxDepth. Reads the text once; text that is not XML passes (the parser refuses it).
bool WithinBounds(std::string_view xml);

}  // namespace office::odfxml
