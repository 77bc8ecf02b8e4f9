#include "linkopener/reference_link.h"

#include "vb/strings.h"

namespace linkopener {
namespace {

std::string JoinRange(const LinkParts& parts, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < parts.size(); ++i) {
    if (i > from) out += '_';
    out += parts[i];
  }
  return out;
}

bool IsAicpa(const LinkParts& parts) { return parts.size() > 1 && parts[1] == kAicpaCollection; }

}  // namespace

bool IsReferenceLink(std::string_view text) { return text.substr(0, kLinkPrefix.size()) == kLinkPrefix; }

LinkParts SplitLinkParts(std::string_view link) {
  LinkParts parts;
  std::string cur;
  for (char c : link) {
    if (c == '_' || c == ' ') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

std::string LibraryIdentifier(const LinkParts& parts) {
  std::size_t end = 3;
  while (end < parts.size() && parts[end] != kSeparatorPart) ++end;
  return JoinRange(parts, 3, end);
}

std::string WebIdentifier(const LinkParts& parts) {
  std::size_t from = 3;
  for (std::size_t i = 3; i < parts.size(); ++i)
    if (parts[i] == kSeparatorPart) from = i + 1;
  return JoinRange(parts, from, parts.size());
}

std::string AicpaLibraryBookCode(const LinkParts& parts) {
  if (parts.size() < 3) return {};
  const std::string& book = parts[2];
  if (book == "PS") return "PROFSTDS";
  if (book == "SOP" || book == "TPA") return "TPA";
  if (book == "Guide") {
    std::string id = parts.size() > 3 ? parts[3] : std::string();
    return vb::Left(id, 3) + vb::Mid(id, 5, 3);
  }
  return {};
}

bool IsEnabledOnWeb(const LinkParts& parts) { return parts.size() >= 5 || IsAicpa(parts); }

std::optional<LibraryRequest> BuildLibraryRequest(LinkParts parts) {
  if (parts.size() < 3) return std::nullopt;
  if (parts[2] == "MIF" || parts[2] == "MIF96") parts[2] = "MFQ";
  if (IsAicpa(parts)) {
    if (parts[2] == "Guide" && parts.size() < 4) return std::nullopt;
    return LibraryRequest{"AA", AicpaLibraryBookCode(parts), LibraryIdentifier(parts)};
  }
  if (parts.size() < 4) return std::nullopt;
  return LibraryRequest{parts[1], parts[2], parts[3]};
}

std::optional<std::string> BuildWebAddress(LinkParts parts, std::string_view host) {
  if (parts.size() < 3) return std::nullopt;
  if (parts[2] == "MFQ") parts[2] = "MIF";
  const std::string h(host);
  if (IsAicpa(parts))
    return "http://" + h + "/app/find?linkType=kzm_aicpa&uid=" + PercentEncode(WebIdentifier(parts));
  if (parts.size() < 5) return std::nullopt;
  const std::string& cite = parts[4];
  return "http://" + h + "/app/find?cite=KZM" + PercentEncode(parts[2]) + ":" + PercentEncode(vb::Left(cite, 8)) +
         PercentEncode(vb::Mid(cite, 17, 7));
}

std::string PercentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace linkopener
