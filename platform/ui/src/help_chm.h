// A compiled help file read through chmlib: its pages, the options its compiler stored (title,
// default topic, contents and index files), its context-number table, and the sitemap lists of
// its contents and index.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/htmlhelp.h"

struct chmFile;

namespace ui::help {

class ChmArchive {
 public:
  // nullptr when the file cannot be opened or is no compiled help file.
  static std::unique_ptr<ChmArchive> Open(const std::string& hostPath);
  ~ChmArchive();
  ChmArchive(const ChmArchive&) = delete;
  ChmArchive& operator=(const ChmArchive&) = delete;

  // A stored object by its path inside the file ("/a/b.htm" or "a/b.htm", letter case ignored).
  bool Read(std::string_view path, std::string* out) const;

  const std::string& Title() const { return title_; }
  const std::string& DefaultTopic() const { return defaultTopic_; }  // without a leading "/"
  const std::string& ContentsFile() const { return contentsFile_; }
  const std::string& IndexFile() const { return indexFile_; }
  // The topic a context number maps to, empty when the file does not map it.
  std::string TopicOfContext(std::uint32_t context) const;

 private:
  ChmArchive(chmFile* file, std::uint64_t fileSize) : file_(file), fileSize_(fileSize) {}
  void ReadSystem();
  chmFile* file_;
  std::uint64_t fileSize_;
  std::string title_, defaultTopic_, contentsFile_, indexFile_;
};

// One entry of a contents (.hhc) or index (.hhk) list.
using SitemapEntry = HelpEntry;
std::vector<SitemapEntry> ParseSitemap(std::string_view html);

}  // namespace ui::help
