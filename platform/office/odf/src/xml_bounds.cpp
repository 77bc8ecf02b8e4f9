#include "office/xml_bounds.h"

#include <cstring>

namespace office::odfxml {

namespace {

constexpr std::string_view kComment = "--";
constexpr std::string_view kCData = "[CDATA[";

}  // namespace

bool BoundsScanner::Feed(std::string_view piece) {
  if (failed_) return false;
  const char* p = piece.data();
  const char* const end = p + piece.size();
  while (p < end) {
    switch (state_) {
      case State::Text: {
        const void* lt = std::memchr(p, '<', static_cast<std::size_t>(end - p));
        if (!lt) return true;
        p = static_cast<const char*>(lt) + 1;
        state_ = State::Open;
        break;
      }
      case State::Open: {
        const char c = *p;
        if (c == '/') {
          if (depth_ > 0) --depth_;
          state_ = State::EndTag;
          ++p;
        } else if (c == '?') {
          state_ = State::Pi;
          last_ = 0;
          ++p;
        } else if (c == '!') {
          state_ = State::Bang;
          matched_ = 0;
          ++p;
        } else {
          // a start tag: its attributes are its '=' outside quoted values
          state_ = State::Tag;
          attributes_ = 0;
          quote_ = 0;
          last_ = 0;
        }
        break;
      }
      case State::Bang: {
        // "<!--" or "<![CDATA[", told apart by their first character (kept in last_)
        const char c = *p++;
        const std::string_view want = last_ == '-' ? kComment : kCData;
        if (matched_ == 0 && (c == '-' || c == '[')) {
          last_ = c;
          matched_ = 1;
        } else if (matched_ > 0 && c == want[matched_]) {
          if (++matched_ == want.size()) {
            state_ = last_ == '-' ? State::Comment : State::CData;
            matched_ = 0;
          }
        } else {
          state_ = c == '>' ? State::Text : State::Skip;
        }
        break;
      }
      case State::Comment:
      case State::CData: {
        const char dash = state_ == State::Comment ? '-' : ']';
        const char c = *p++;
        if (c == dash) {
          if (matched_ < 2) ++matched_;
        } else if (c == '>' && matched_ == 2) {
          state_ = State::Text;
        } else {
          matched_ = 0;
        }
        break;
      }
      case State::Pi: {
        // a processing instruction ends at "?>" only: what it holds is neither tags nor attributes
        const char c = *p++;
        if (c == '>' && last_ == '?') state_ = State::Text;
        last_ = c;
        break;
      }
      case State::Skip:
      case State::EndTag: {
        const void* gt = std::memchr(p, '>', static_cast<std::size_t>(end - p));
        if (!gt) return true;
        p = static_cast<const char*>(gt) + 1;
        state_ = State::Text;
        break;
      }
      case State::Tag: {
        const char d = *p++;
        if (quote_) {
          if (d == quote_) quote_ = 0;
        } else if (d == '"' || d == '\'') {
          quote_ = d;
        } else if (d == '=') {
          if (++attributes_ > kMaxAttributes) return !(failed_ = true);
        } else if (d == '>') {
          if (last_ != '/' && ++depth_ > kMaxDepth) return !(failed_ = true);
          state_ = State::Text;
        }
        last_ = d;
        break;
      }
    }
  }
  return true;
}

bool WithinBounds(std::string_view xml) { return BoundsScanner().Feed(xml); }

}  // namespace office::odfxml
