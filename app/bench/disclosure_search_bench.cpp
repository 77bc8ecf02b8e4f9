// Word's file search as the disclosure search runs it (all the words of the keyword, in the text of
// the files of one folder matching "*.rdf") over 2,000 example documents of about 20 KB each,
// against grep -l -i over the same files. Best of repeated runs of each; prints the ratio.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/dispatch.h"
#include "e2e/harness.h"
#include "testing/temp_prefix.h"
#include "testing/timed_run.h"
#include "ui/app.h"
#include "vb/error.h"
#include "win/paths.h"

namespace {

constexpr int kFiles = 2000;
constexpr int kRuns = 5;
const std::string kFolder = "C:\\Bench\\Examples\\";

std::string Example(int i) {
  const std::string filler =
      "The entity reports its operations in one segment and the notes to the financial statements describe the "
      "significant accounting policies followed in their preparation.";
  // one in fifty holds the keyword, in its middle
  const std::size_t paragraphs = 19500 / (filler.size() + 18);
  std::string body;
  for (std::size_t p = 0; p < paragraphs; ++p)
    body += "<text:p>" +
            (p == paragraphs / 2 && i % 50 == 0 ? std::string("Derivative instruments are reported at fair value.")
                                                : filler) +
            "</text:p>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n<office:body><office:text>\n" +
         body + "</office:text></office:body></office:document>\n";
}

// grep -l -i, its output discarded.
void Grep(const std::string& folder, const std::vector<std::string>& files) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> args = {"grep", "-l", "-i", "-e", "derivative", "--"};
    for (const std::string& f : files) args.push_back(folder + "/" + f);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    execvp("grep", argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

int main() {
  e2e::PrivateBus();
  ui::Application();
  testing_support::TempPrefix prefix;
  if (!prefix.runSetup(false)) std::printf("kitra-setup reported failures (a deliverable may be unbuilt)\n");
  const std::string folder = win::HostPath(kFolder);
  std::filesystem::create_directories(folder);
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Example%05d.rdf", i);
    names.push_back(name);
    std::ofstream(folder + "/" + name, std::ios::binary) << Example(i);
  }
  const double grep = testing_support::BestWallSeconds(kRuns, [&] { Grep(folder, names); });

  com::Object word = com::CreateObject("Word.Application");
  double search = 0;
  long found = 0;
  try {
    search = testing_support::BestWallSeconds(kRuns, [&] {
      com::Object fs = word.Get("FileSearch").ToObject();
      fs.Call("NewSearch");
      fs.Let("LookIn", kFolder);
      fs.Let("SearchSubFolders", false);
      fs.Let("TextOrProperty", std::string("derivative"));
      fs.Let("MatchTextExactly", false);
      fs.Let("FileName", std::string("*.rdf"));
      found = fs.Call("Execute", 1, 1, true).ToLong();
    });
  } catch (const vb::Error& e) {
    std::printf("Word's file search is not available: %ld %s\n", e.number(), e.description().c_str());
    word.Call("Quit", false);
    return 0;
  }
  word.Call("Quit", false);
  std::printf("%d files of about 20 KB, %ld found: Word's file search %.1f ms, grep -l %.1f ms, ratio %.2f\n", kFiles,
              found, search * 1000, grep * 1000, search / grep);
  return 0;
}
