#include "testing/pdf.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testing_support {

namespace {

namespace fs = std::filesystem;

// Runs a program with its standard output into outFile; true when it ended with 0.
bool Run(std::vector<std::string> args, const std::string& outFile) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&io, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0].c_str(), &io, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempFile() {
  std::string tmpl = (fs::temp_directory_path() / "kitra-pdf-XXXXXX").string();
  int fd = ::mkstemp(tmpl.data());
  if (fd >= 0) ::close(fd);
  return tmpl;
}

}  // namespace

std::vector<std::string> PdfFiles(const std::string& hostFolder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(hostFolder, ec))
    if (e.path().extension() == ".pdf") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> NewPdfFiles(const std::string& hostFolder, std::vector<std::string>* seen) {
  std::vector<std::string> now = PdfFiles(hostFolder), added;
  for (const std::string& f : now)
    if (std::find(seen->begin(), seen->end(), f) == seen->end()) added.push_back(f);
  *seen = std::move(now);
  return added;
}

std::vector<std::string> PdfPageTexts(const std::string& hostPath) {
  std::vector<std::string> pages;
  const std::string out = TempFile();
  if (Run({"pdftotext", "-layout", "-enc", "UTF-8", hostPath, "-"}, out)) {
    std::string text = Slurp(out);
    std::size_t at = 0;
    for (std::size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1) pages.push_back(text.substr(at, ff - at));
  }
  ::unlink(out.c_str());
  return pages;
}

int PdfPageCount(const std::string& hostPath) {
  const std::string out = TempFile();
  int count = -1;
  if (Run({"pdfinfo", hostPath}, out)) {
    std::istringstream lines(Slurp(out));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Pages:", 0) == 0) count = std::atoi(line.c_str() + 6);
  }
  ::unlink(out.c_str());
  return count;
}

bool PdfPagePng(const std::string& hostPath, int page, int dpi, const std::string& pngPath) {
  std::string stem = pngPath.size() > 4 && pngPath.substr(pngPath.size() - 4) == ".png" ? pngPath.substr(0, pngPath.size() - 4) : pngPath;
  const std::string out = TempFile();
  bool ok = Run({"pdftoppm", "-png", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l", std::to_string(page),
                 "-singlefile", hostPath, stem},
                out);
  ::unlink(out.c_str());
  return ok && fs::exists(stem + ".png");
}

std::string Squeezed(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

namespace {

std::string Attribute(const std::string& tag, const char* name) {
  const std::string key = std::string(" ") + name + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size(), end = tag.find('"', start);
  return end == std::string::npos ? std::string() : tag.substr(start, end - start);
}

// The text of pdftotext's HTML: its entities as characters.
std::string Unescaped(const std::string& s) {
  static const std::pair<const char*, char> kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    for (const auto& [e, c] : kEntities)
      if (s.compare(i, std::strlen(e), e) == 0) {
        out += c;
        i += std::strlen(e);
        done = true;
        break;
      }
    if (!done) out += s[i++];
  }
  return out;
}

}  // namespace

std::vector<PdfPage> PdfPages(const std::string& hostPath) {
  std::vector<PdfPage> pages;
  const std::string out = TempFile();
  if (Run({"pdftotext", "-bbox", "-enc", "UTF-8", hostPath, "-"}, out)) {
    const std::string html = Slurp(out);
    for (std::size_t at = 0; (at = html.find('<', at)) != std::string::npos;) {
      const std::size_t close = html.find('>', at);
      if (close == std::string::npos) break;
      const std::string tag = html.substr(at, close - at + 1);
      if (tag.rfind("<page ", 0) == 0) {
        PdfPage p;
        p.width = std::atof(Attribute(tag, "width").c_str());
        p.height = std::atof(Attribute(tag, "height").c_str());
        pages.push_back(std::move(p));
      } else if (tag.rfind("<word ", 0) == 0 && !pages.empty()) {
        const std::size_t end = html.find("</word>", close);
        PdfWord w;
        w.text = Unescaped(html.substr(close + 1, end == std::string::npos ? 0 : end - close - 1));
        w.xMin = std::atof(Attribute(tag, "xMin").c_str());
        w.yMin = std::atof(Attribute(tag, "yMin").c_str());
        w.xMax = std::atof(Attribute(tag, "xMax").c_str());
        w.yMax = std::atof(Attribute(tag, "yMax").c_str());
        pages.back().words.push_back(std::move(w));
      }
      at = close + 1;
    }
  }
  ::unlink(out.c_str());
  return pages;
}

}  // namespace testing_support
