// Application.FileSearch: the files of a folder (and its sub-folders) whose name matches a pattern
// and whose text or properties hold the words searched for.
//
// Words are runs of characters between blanks and punctuation, compared ignoring case. Without
// MatchTextExactly a file matches when each word searched for matches some word of it, in any order;
// with it, the words must follow one another as given. In a word searched for, "?" stands for one
// character and "*" for any run of characters.
#include <algorithm>
#include <memory>

#include "internal.h"
#include "office/document_file.h"
#include "office/office_constants.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/paths.h"

namespace office::word {

namespace {

// Blanks and control characters, table, section and field marks, and the no-break space all
// separate words. ASCII letters, digits, apostrophe, hyphen and underscore join a word, and any
// other ASCII character separates. Every character above 0x7F except 0xA0 belongs to a word. In a
// search pattern, ? and * are kept as word characters.
bool Separator(char32_t c, bool pattern) {
  if (pattern && (c == '?' || c == '*')) return false;
  if (c <= ' ' || c == kCellMark || c == kRowMark || c == kSectionBreak || c == kField || c == 0xA0) return true;
  if (c < 0x80) return !(std::isalnum(static_cast<int>(c)) || c == '\'' || c == '-' || c == '_');
  return false;
}

// Each kept character goes through AsciiLower before it is added. Example: "Don't stop-now!" gives
// don't and stop-now.
std::vector<std::u32string> Words(std::u32string_view text, bool pattern) {
  std::vector<std::u32string> out;
  std::u32string w;
  for (char32_t c : text) {
    if (Separator(c, pattern)) {
      if (!w.empty()) out.push_back(std::move(w));
      w.clear();
    } else {
      w += win::AsciiLower(c);
    }
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}

// "?" one character, "*" any run (iterative, with the last star to fall back to).
bool WildMatch(const std::u32string& p, const std::u32string& s) {
  // star keeps the place of the last *, and mark keeps the text position it was tried at. On a
  // mismatch the star takes one more character and the match resumes after it. Example: a*c
  // against abbc: the star takes nothing, then b, then bb, until c meets c.
  std::size_t i = 0, j = 0, star = std::u32string::npos, mark = 0;
  while (j < s.size()) {
    if (i < p.size() && (p[i] == '?' || p[i] == s[j])) {
      ++i;
      ++j;
    } else if (i < p.size() && p[i] == '*') {
      star = i++;
      mark = j;
    } else if (star != std::u32string::npos) {
      i = star + 1;
      j = ++mark;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i] == '*') ++i;
  return i == p.size();
}

// An empty search list matches every file, so a blank TextOrProperty keeps every file the name
// patterns find. Example: searching big dog in "big red dog" matches without MatchTextExactly, but
// with it only "big dog" side by side matches.
bool TextMatches(const std::vector<std::u32string>& words, const std::vector<std::u32string>& want, bool exact) {
  if (want.empty()) return true;
  if (!exact) {
    for (const auto& p : want)
      if (std::none_of(words.begin(), words.end(), [&](const std::u32string& w) { return WildMatch(p, w); })) return false;
    return true;
  }
  for (std::size_t at = 0; at + want.size() <= words.size(); ++at) {
    std::size_t k = 0;
    while (k < want.size() && WildMatch(want[k], words[at + k])) ++k;
    if (k == want.size()) return true;
  }
  return false;
}

// The searchable text of a document: every story, then the text of its properties.
std::u32string SearchText(const std::string& path) {
  std::u32string out;
  try {
    auto file = office::DocumentFile::Load(path, office::Host::Word);
    Content c;
    ReadDocument(c, *file);
    for (const auto& [id, story] : c.state().stories) {
      out += Decode(c.Text(id, 0, c.Length(id)));
      out += U' ';
    }
    // Built-in properties are read by index from 1 to Count, and only string values are added to
    // the text.
    for (int i = 1; i <= office::builtin::Count; ++i) {
      com::Variant v = file->meta().BuiltIn(i);
      if (v.IsString()) out += Decode(v.ToString()) + U' ';
    }
    for (const auto& p : file->meta().custom())
      if (p->value.IsString()) out += Decode(p->value.ToString()) + U' ';
  } catch (const vb::Error&) {
    // not a document the host reads: no text to match
  }
  return out;
}

struct Found {
  std::string path, name;
  std::uint64_t size;
  win::FileTime written;
};

// Holds the settings written through the FileSearch properties. found keeps the paths from the
// last Execute, and FoundFiles reads them.
struct Search {
  std::string lookIn, fileName, text;
  bool subFolders = false, exact = false;
  std::vector<std::string> found;

  // Each pattern is listed separately, and a file that several patterns match is kept once, by
  // full path. Folders are skipped here. Sub-folders come from a separate "*" listing that skips .
  // and .., so a folder's own files come before those of its sub-folders.
  void Collect(const std::string& folder, const std::vector<std::string>& patterns, std::vector<Found>& out) const {
    for (const std::string& pattern : patterns)
      for (const win::FindData& f : win::FindFiles(folder + "\\" + pattern)) {
        if (f.attributes & win::FILE_ATTRIBUTE_DIRECTORY) continue;
        std::string path = folder + "\\" + f.name;
        if (std::any_of(out.begin(), out.end(), [&](const Found& o) { return o.path == path; })) continue;
        out.push_back({path, f.name, f.size, f.lastWrite});
      }
    if (!subFolders) return;
    for (const win::FindData& f : win::FindFiles(folder + "\\*"))
      if ((f.attributes & win::FILE_ATTRIBUTE_DIRECTORY) && f.name != "." && f.name != "..")
        Collect(folder + "\\" + f.name, patterns, out);
  }

  long Execute(int sortBy, int sortOrder) {
    found.clear();
    std::string folder = win::FullPathName(lookIn.empty() ? win::GetCurrentDirectory() : lookIn);
    while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    if (folder.empty()) return 0;
    std::vector<std::string> patterns;
    // FileName is split at ';'. Leading blanks are dropped, as is any folder part up to the last
    // backslash. Example: "*.doc; C:\x\*.txt" gives *.doc and *.txt. Running the loop while at <=
    // size handles the last piece, and an empty piece is skipped.
    std::string rest = fileName.empty() ? "*.*" : fileName;
    for (std::size_t at = 0; at <= rest.size();) {
      std::size_t semi = rest.find(';', at);
      if (semi == std::string::npos) semi = rest.size();
      std::string p = rest.substr(at, semi - at);
      p.erase(0, p.find_first_not_of(' '));
      if (!p.empty()) patterns.push_back(p.substr(p.find_last_of('\\') == std::string::npos ? 0 : p.find_last_of('\\') + 1));
      at = semi + 1;
    }
    std::vector<Found> files;
    Collect(folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder, patterns, files);
    std::vector<std::u32string> want = Words(Decode(text), true);
    // Every candidate file is loaded and its words are tested.
    std::erase_if(files, [&](const Found& f) { return !TextMatches(Words(SearchText(f.path), false), want, exact); });
    // The lowercased name comes before the path. The \x01 separator makes a name that is a prefix
    // of another sort before it, whatever their paths.
    auto key = [](const Found& f) { return win::ToAsciiLower(f.name) + '\x01' + f.path; };
    // Size or last write time decides first when chosen. Ties, and any other SortBy value, fall
    // back to the name and path key. Descending reverses the whole list, ties included.
    std::stable_sort(files.begin(), files.end(), [&](const Found& a, const Found& b) {
      if (sortBy == msoSortBySize && a.size != b.size) return a.size < b.size;
      if (sortBy == msoSortByLastModified && a.written != b.written) return a.written < b.written;
      return key(a) < key(b);
    });
    if (sortOrder == msoSortOrderDescending) std::reverse(files.begin(), files.end());
    for (const Found& f : files) found.push_back(f.path);
    return static_cast<long>(found.size());
  }
};

}  // namespace

com::Object NewFileSearch() {
  auto s = std::make_shared<Search>();
  auto fs = std::make_shared<com::DispatchBase>("FileSearch");
  struct Text {
    const char* name;
    std::string Search::*m;
  };
  // Each property reads and writes its member of the shared Search through a member pointer.
  for (Text t : {Text{"LookIn", &Search::lookIn}, Text{"FileName", &Search::fileName}, Text{"TextOrProperty", &Search::text}}) {
    auto m = t.m;
    fs->AddProperty(t.name, [s, m](com::Args&) { return com::Variant((*s).*m); },
                    [s, m](com::Args&, const com::Variant& v) { (*s).*m = v.ToString(); });
  }
  struct Flag {
    const char* name;
    bool Search::*m;
  };
  for (Flag f : {Flag{"SearchSubFolders", &Search::subFolders}, Flag{"MatchTextExactly", &Search::exact}}) {
    auto m = f.m;
    fs->AddProperty(f.name, [s, m](com::Args&) { return com::Variant((*s).*m); },
                    [s, m](com::Args&, const com::Variant& v) { (*s).*m = v.ToBool(); });
  }
  fs->AddMethod("NewSearch", [s](com::Args&) {
    *s = Search();
    return com::Variant();
  });
  // Returns the number of files found; only the first two arguments reach Execute.
  fs->AddMethod("Execute", [s](com::Args& a) { return com::Variant::Long(s->Execute(a.Long(0), a.Long(1))); },
                {"Optional SortBy As Long = 1", "Optional SortOrder As Long = 1", "Optional AlwaysAccurate As Boolean = True"});
  // FoundFiles is built once and shares s, so it always shows the latest Execute.
  auto files = std::make_shared<com::DispatchBase>("FoundFiles");
  files->AddProperty("Count", [s](com::Args&) { return com::Variant::Long(static_cast<std::int32_t>(s->found.size())); });
  files->AddMethod("Item", [s](com::Args& a) {
    long i = a.Long(0);
    // Item is 1-based; any other index raises SubscriptOutOfRange.
    if (i < 1 || i > static_cast<long>(s->found.size())) com::RaiseError(com::err::SubscriptOutOfRange);
    return com::Variant(s->found[static_cast<std::size_t>(i - 1)]);
  }, {"Index As Long"});
  files->SetDefaultMember("Item");
  files->SetEnumerator([s] {
    std::vector<com::Variant> out;
    for (const auto& f : s->found) out.emplace_back(f);
    return out;
  });
  fs->AddProperty("FoundFiles", [files](com::Args&) { return com::Variant(com::Object(files)); });
  return com::Object(fs);
}

}  // namespace office::word
