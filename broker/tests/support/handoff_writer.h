// The writer side of the hand-off file, as the main application writes it: the trimmed text with
// right single quotation marks as "'", em dashes as "-" and double quotes as "|", written as one
// quoted field followed by CR LF. An empty text writes nothing.
#pragma once
#include <string>

#include "vb/strings.h"

namespace handoff_test {

inline std::string EncodeHandOffFile(const std::string& selection) {
  std::string text = vb::Trim(selection);
  if (text.empty()) return {};
  text = vb::Replace(text, "\xE2\x80\x99", "'");
  text = vb::Replace(text, "\xE2\x80\x94", "-");
  text = vb::Replace(text, "\"", "|");
  return "\"" + text + "\"\r\n";
}

}  // namespace handoff_test
