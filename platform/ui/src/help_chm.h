// A compiled help file read through chmlib: its pages, the options its compiler stored (title,
// default topic, contents and index files, language), its context-number table, and the sitemap lists
// of its contents and index.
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

  const std::string& Title() const { return title_; }  // UTF-8
  const std::string& DefaultTopic() const { return defaultTopic_; }  // without a leading "/"
  const std::string& ContentsFile() const { return contentsFile_; }
  const std::string& IndexFile() const { return indexFile_; }
  // The language the file was compiled for (a Windows locale ID, 0 when it names none), and the ANSI
  // code page of that language, in which its pages, title and lists are written unless they say.
  std::uint32_t Language() const { return language_; }
  const char* CodePage() const;
  // The topic a context number maps to, empty when the file does not map it.
  std::string TopicOfContext(std::uint32_t context) const;
  // The stored object a topic names: as written, else percent-decoded ("page%201.htm"); the topic
  // as written when the file holds neither.
  std::string StoredTopic(const std::string& topic) const;
  // A page, stylesheet or sitemap as UTF-8: in the encoding its byte-order mark or <meta> charset
  // gives, else as UTF-8 when it is valid UTF-8, else in the file's code page.
  std::string Text(std::string_view bytes) const;

 private:
  ChmArchive(chmFile* file, std::uint64_t fileSize) : file_(file), fileSize_(fileSize) {}
  void ReadSystem();
  void ReadWindows(const std::string& defaultWindow);
  bool Holds(const std::string& path) const;
  chmFile* file_;
  std::uint64_t fileSize_;
  std::string title_, defaultTopic_, contentsFile_, indexFile_;
  std::uint32_t language_ = 0;
};

// Text in the named encoding (one of the names of the <meta> charset, "windows-1252", "Shift_JIS"...)
// as UTF-8; as Windows-1252 when the name is unknown.
std::string DecodeAs(std::string_view bytes, const char* encoding);

// One entry of a contents (.hhc) or index (.hhk) list.
using SitemapEntry = HelpEntry;
std::vector<SitemapEntry> ParseSitemap(std::string_view html);

}  // namespace ui::help
