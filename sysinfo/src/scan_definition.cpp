#include "sysinfo/scan_definition.h"

#include "sysinfo/text.h"
#include "win/ascii_case.h"

namespace sysinfo {

std::optional<std::vector<std::string>> ReadTextLines(std::string_view path, std::size_t maxBytes) {
  std::string data;
  if (!ReadFileBounded(path, maxBytes, &data)) return std::nullopt;
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t lf = data.find('\n', pos);
    std::size_t end = lf == std::string::npos ? data.size() : lf;
    std::size_t cut = end;
    if (lf != std::string::npos && cut > pos && data[cut - 1] == '\r') --cut;
    lines.push_back(data.substr(pos, cut - pos));
    if (lf == std::string::npos) break;
    pos = lf + 1;
  }
  return lines;
}

void AddUniqueText(std::vector<std::string>& list, std::string_view text) {
  for (const std::string& t : list)
    if (win::EqualAsciiNoCase(t, text)) return;
  list.emplace_back(text);
}

namespace {

bool DotsOnly(std::string_view component) {
  return !component.empty() && component.find_first_not_of(". ") == std::string_view::npos &&
         component.find('.') != std::string_view::npos;
}

}  // namespace

bool StaysBelow(std::string_view relative) {
  if (!relative.empty() && (relative[0] == '\\' || relative[0] == '/')) return false;
  if (relative.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = relative.size();
    if (DotsOnly(relative.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos && !DotsOnly(name);
}

std::optional<std::vector<std::string>> ReadSearchFolders(std::string_view path, std::string_view programFiles,
                                                          std::string_view product, std::string_view windows,
                                                          std::string_view system, std::vector<std::string>* refused) {
  auto lines = ReadTextLines(path);
  if (!lines) return std::nullopt;
  std::vector<std::string> folders;
  std::string base;
  for (const std::string& raw : *lines) {
    std::string line = TrimWhite(raw);
    if (StartsWith(line, "[")) {
      base.clear();
      if (win::EqualAsciiNoCase(line, "[Common Files Paths]")) {
        base = std::string(programFiles) + "Common Files\\";
      } else {
        std::string_view folder;
        bool known = true;
        if (win::EqualAsciiNoCase(line, "[Product Paths]"))
          folder = product;
        else if (win::EqualAsciiNoCase(line, "[Windows Paths]"))
          folder = windows;
        else if (win::EqualAsciiNoCase(line, "[Windows System Paths]"))
          folder = system;
        else if (win::EqualAsciiNoCase(line, "[Programs Files]"))
          folder = programFiles;
        else known = false;
        if (known) {
          base = std::string(folder);
          if (!base.empty()) AddUniqueText(folders, base);
        }
      }
      continue;
    }
    if (StartsWith(line, "//") || line.empty() || base.empty()) continue;
    std::string name;
    LineKind(line, &name);  // the keyword is no part of the path
    if (!StaysBelow(name)) {
      if (refused) refused->push_back(line);
      continue;
    }
    AddUniqueText(folders, base + line);
  }
  return folders;
}

long FindSection(const std::vector<std::string>& lines, std::string_view header) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (win::EqualAsciiNoCase(lines[i], header)) return long(i + 1);
  return -1;
}

std::optional<std::vector<std::string>> ReadSectionLines(std::string_view path, std::string_view header) {
  auto lines = ReadTextLines(path);
  if (!lines) return std::nullopt;
  std::vector<std::string> out;
  long start = FindSection(*lines, header);
  if (start < 0) return out;
  for (std::size_t i = std::size_t(start); i < lines->size(); ++i) {
    const std::string& line = (*lines)[i];
    if (!line.empty() && line[0] == '[') break;
    if (line.empty() || StartsWith(line, "//")) continue;
    out.push_back(line);
  }
  return out;
}

int LineKind(std::string_view line, std::string* name) {
  std::size_t brace = line.size() > 1 ? line.find('{', 1) : std::string_view::npos;
  if (brace == std::string_view::npos) {
    if (name) *name = std::string(line);
    return 0;
  }
  if (name) *name = std::string(line.substr(0, brace));
  std::string keyword = win::ToAsciiLower(line.substr(brace));
  if (keyword.find("view") != std::string::npos) return 1;
  if (keyword.find("list") != std::string::npos) return 2;
  return 0;
}

}  // namespace sysinfo
